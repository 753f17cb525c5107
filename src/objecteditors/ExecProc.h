#pragma once
// TfrmExec: runs a stored procedure or function (or a member of a package) with argument
// values typed into a grid, then lists what the program wrote through DBMS_OUTPUT and
// every parameter's value after the call.
#include "shell/BaseClassMDIForm.h"

#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QWidget;

// One row of SYS.ALL_ARGUMENTS.
struct TArgumentsInfo {
    QString Overload;
    int Position = 0;
    int Sequence = 0;
    QString ArgumentName;
    QString DataType;
    QString DefaultValue;
    QString InOut;
    int DataLevel = 0;
    int DataLength = 0;
    int DataPrecision = 0;
    int DataScale = 0;
    QString TypeOwner;
    QString TypeName;
    QString TypeSubname;
};

struct TExecMember {
    QString Name;
    QString Overload;
};

class TfrmExec : public TfrmBaseClassMDIForm {
public:
    TfrmExec(QWidget* owner, const QString& objectOwner, const QString& objectName, int objectType);
    ~TfrmExec() override;

    QString FOwnerName;
    QString FObjectName;
    int FObjectType = 0;
    QString FMemberName;
    QList<TArgumentsInfo> FArguments;
    QList<TExecMember> FMembers;

    QWidget* pnlButtons;
    QPushButton* btnGo;
    QPushButton* btnDebug;
    QPushButton* btnClose;
    QLineEdit* InpOwnerName;
    QLineEdit* InpObjectName;
    QWidget* pnlObj;
    QComboBox* cmbProcFunc;
    QTableWidget* ParamGrid;
    QPlainTextEdit* txtOutput;
    QSplitter* HSplit;

    bool ReadArguments();
    bool ReadMembers();
    bool ReadMemberArguments(const QString& owner, const QString& package, const QString& overload,
                             const QString& member);
    void FillGrid();
    void cmbProcFuncCloseUp();
    // Runs the program; false when the database refused it (the output stays as it was).
    bool btnGoClick();
    void btnDebugClick();
    // The name the program is called by: owner and name quoted, the member for a package.
    QString CallName() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool FShownOnce = false;
};

namespace zelvar::objecteditors {
// Registers TfrmExec with the main window's openers.
void registerExecWindow();
} // namespace zelvar::objecteditors

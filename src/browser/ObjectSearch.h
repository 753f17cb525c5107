#pragma once
// TfrmObjectSearch: finds the database objects of one owner whose generated definition
// script holds a search string. The candidates come from SYS.ALL_OBJECTS by type, name
// prefix, status and date bounds; each candidate's script is generated and searched.
// Found objects can be opened, recompiled and scripted; the conditions can be saved to
// and read from condition files (.CON).
#include "shell/BaseClassMDIForm.h"

#include <QList>
#include <QStringList>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QToolButton;
class TInpDate;
class TListViewEx;

// One candidate object (texts cut to their widths in the 8-bit form).
struct TObjectSearchHit {
    QString Owner;       // 30
    QString ObjectName;  // 30
    QString ObjectType;  // 20
    QString LastDdlTime; // 20
    QString Created;     // 20
    QString Timestamp;   // 20
};

class TfrmObjectSearch : public TfrmBaseClassMDIForm {
public:
    static constexpr int kTypeCount = 21;

    explicit TfrmObjectSearch(QWidget* owner = nullptr);
    ~TfrmObjectSearch() override;

    // Starts a search, or stops the one that runs.
    void btnReferenceClick();
    void ClearConditions();
    // Reads or writes a condition file; false when it could not be read or written.
    bool ReadConditionFile(const QString& fileName);
    bool WriteConditionFile(const QString& fileName);
    void btnReadConditionClick();
    void btnWriteConditionClick();
    // Opens the selected rows (fromMenu: a synonym opens its target's data).
    void OpenSelected(bool fromMenu);
    void RecompileSelected();
    void ShowScriptOfSelected();
    bool Running() const;

    QToolButton* btnClose;
    QToolButton* btnReference;
    QToolButton* btnClearCondition;
    QToolButton* btnReadCondition;
    QToolButton* btnWriteCondition;
    QToolButton* btnHelp;
    QToolButton* btnSelectAll;
    QToolButton* btnSetObject[kTypeCount];
    QWidget* pnlCondition;
    QComboBox* cmbOwnerName;
    QLineEdit* InpObjectName;
    QComboBox* cmbStatus;
    TInpDate* InpCreatedFrom;
    TInpDate* InpCreatedTo;
    TInpDate* InpTimestampFrom;
    TInpDate* InpTimestampTo;
    QComboBox* cmbWord;
    QCheckBox* cbMatchCase;
    QCheckBox* cbWholeWord;
    QLabel* pnlIndicator;
    QProgressBar* ProgressBar;
    TListViewEx* lvResult;
    QMenu* ResultPopup;
    QAction* Open1;
    QAction* Recompile1;
    QMenu* ScriptMenu;
    QAction* ShowScript1;
    QAction* CopyScript1;
    QAction* PrintScript1;
    QAction* FileScript1;
    QAction* Copy1;
    QAction* ListCopy1;
    QAction* Help1;

    QList<TObjectSearchHit> Candidates;
    QStringList WordHistory;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void Search();
    void ReadCandidates(int code, const QString& owner);
    void UpdateMenu();
    void ShowHelp();
    QString DateBound(TInpDate* input) const;

    bool FStop = false;
    bool FSelectAll = false;
    bool FDestroyed = false;
    QString FSaveFolder;
};

namespace zelvar::browser {
// The script the object search looks in for an object of the type code; search: the
// fixed options of the search, else the user's script options. Empty for a type
// without a script.
QStringList objectSearchScript(const QString& owner, const QString& name, int code, bool search);
// A name prefix typed by the user as a LIKE value with "\" as the escape: the letters
// upper-cased and "%" added; a "\" that escapes nothing stands for itself.
QString objectNameLikeValue(const QString& text);
// The file dialogs of the condition files: answers the file name, empty when cancelled.
// Tests set their own; an empty handler restores the file dialogs.
using ConditionFileDialog = std::function<QString(QWidget* owner, bool save, const QString& folder)>;
ConditionFileDialog setConditionFileDialog(ConditionFileDialog handler);
// Registers TfrmObjectSearch with the window openers.
void registerObjectSearchWindow();
} // namespace zelvar::browser

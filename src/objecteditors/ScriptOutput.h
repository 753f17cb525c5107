#pragma once
// TfrmScriptOutput: the modal DDL script output dialog. For the objects of its list
// (type code, name and owner per line) it writes their DDL scripts, joined in list
// order, to one script file, and for tables their rows as INSERT statements inside
// that script or in a separate data file. The options are kept in [DefOutput].
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

class TfrmScriptOutput : public QDialog {
public:
    explicit TfrmScriptOutput(QWidget* owner = nullptr);
    ~TfrmScriptOutput() override;

    // The object lines "type code,name,owner" (not copied, not owned).
    void SetObjectList(const QStringList* objects) { FObjectList = objects; }
    void SetOwnerName(const QString& owner) { FOwnerName = owner; }

    QLabel* lblScriptName;
    QLineEdit* InpScriptName;
    QToolButton* btnFolderDialog1;
    QGroupBox* gbOutputOption;
    QStackedWidget* pgOptions;
    QWidget* tabOutTable;
    QWidget* tabOutView;
    QCheckBox* cbAddGrant;
    QCheckBox* cbAddIndex;
    QCheckBox* cbOutputData;
    QRadioButton* rbAddScript;
    QRadioButton* rbFileOut;
    QLineEdit* InpDataFileName;
    QPushButton* btnFolderDialog2;
    QCheckBox* cbAddDefOff;
    QCheckBox* cbAddCommit;
    QCheckBox* cbAddColumn;
    QCheckBox* cbAddForce;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    void cbOutputDataClick();
    void rbAddScriptClick();
    // Tag 1 the script file, tag 2 the data file.
    void btnFolderDialog1Click(int tag);
    void btnOKClick();
    void btnHelpClick();

    // The data file name derived from a script file name: its folder (or the script
    // folder), its name up to the first "." with "_DAT", its extension.
    static QString DataFileNameOf(const QString& scriptName);

    int CurrentTypeCode() const { return FTypeCode; }
    QString CurrentObjectName() const { return FObjectName; }
    QString CurrentOwner() const { return FObjectOwner; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // Splits one object line into the current type, name and owner.
    bool takeLine(const QString& line);
    // Runs the generator of the current object into lines; false when a table, view or
    // cluster could not be read (the reader has logged it).
    bool generate(bool withData, QStringList& lines);
    bool askOverwrite(const QString& fileName);

    const QStringList* FObjectList = nullptr;
    QString FOwnerName;
    int FTypeCode = -1;
    QString FObjectName;
    QString FObjectOwner;
    QStringList FOutput;
    bool FShown = false;
};

extern TfrmScriptOutput* frmScriptOutput;

namespace zelvar::objecteditors {
// Registers TfrmScriptOutput ("OutputObjectScripts") with the window openers.
void registerScriptOutputDialog();
} // namespace zelvar::objecteditors

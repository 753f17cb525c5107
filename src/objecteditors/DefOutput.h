#pragma once
// TfrmDefOutput: the modal table definition workbook output. For the tables and views it
// is given it fills a template workbook through TExcel: an optional object list and,
// per object, definition sheets with the header, storage, primary key, indexes,
// columns, foreign keys and triggers. Where each value goes comes from a definition
// file (.DEF, an INI text) that also names the template workbook.
#include "objecteditors/DefOutputLayout.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TExcel;
struct TForeignKeyInfo;
struct TTriggerDefInfo;

// One table or view of the output, all texts.
struct TExcelObjectInfo {
    QString ObjectName;
    QString Owner;
    QString ObjectType; // "TABLE" or "VIEW"
    QString Tablespace;
    QString PctFree;
    QString PctUsed;
    QString Initial;
    QString Next;
    QString Created;
    QString LastDdl;
    QString Comments;
};

// A sheet made by a run: the name its copy got and the name it is to have.
struct TSheetNameInfo {
    QString CopyName;
    QString WantedName;
};

class TfrmDefOutput : public QDialog {
public:
    // The objects are not copied and must outlive the dialog.
    TfrmDefOutput(QWidget* owner, const QList<TExcelObjectInfo>* objects);
    ~TfrmDefOutput() override;

    // On: the list layout with creation and last DDL times ([ObjectList1], sheet
    // "OBJECTLIST1"); off: with tablespace and storage ([ObjectList2], "OBJECTLIST2").
    void SetWithDetails(bool value) { FWithDetails = value; }

    QLineEdit* OutputFileName;
    QToolButton* btnFolderDialog;
    QLineEdit* InpDefFile;
    QPushButton* btnDefDialog;
    QGroupBox* gbOption;
    QCheckBox* cbObjectList;
    QCheckBox* cbTableDef;
    QWidget* pnlStatus;
    QLabel* lblStatus;
    QLabel* imgStatus;
    QProgressBar* ProgressBar;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    TExcel* Excel;

    void btnFolderDialogClick();
    void btnDefDialogClick();
    void btnOKClick();
    void btnHelpClick();

    // The sheet name the workbook format accepts for a wanted name: the characters
    // [ ] : * ? / \ become "_", outer apostrophes go, and the name is cut so that it
    // and the suffix fit in 31 characters.
    static QString SheetNameOf(const QString& name, const QString& suffix = QString());
    // A file name part for an object name: the characters a path cannot hold become "_".
    static QString FileNameOf(const QString& objectName);

    // Cell layout of a definition file section: its keys' integers (-1 when absent).
    using Section = zelvar::objecteditors::DefOutputSection;

    bool Running() const { return FRunning; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void LoadLayout(const QString& definitionFile);
    // The template workbook the definition file names: the .xlsx form of an absent
    // .XLS name; empty, after a message, when it cannot be used.
    QString TemplatePath(const QString& definitionFile);
    void setRunning(bool running);
    bool MakeSheet(const QString& templateSheet, const QString& wantedName);
    void put(int row, int column, const QVariant& value);
    void OutputObjectList();
    void OutputTableDefinitions();
    void OutputTable(const TExcelObjectInfo& object);
    bool Save(const QString& fileName);

    const QList<TExcelObjectInfo>* FObjects;
    bool FWithDetails = false;
    bool FShown = false;
    bool FRunning = false;
    bool FCancel = false;
    QList<TSheetNameInfo> FSheetNames;
    QList<TForeignKeyInfo>* FForeignKeys;
    QList<TTriggerDefInfo>* FTriggers;
    Section FList, FHeader, FPrimaryKey, FIndex, FColumn, FForeignKey, FTrigger;
};

// The dialog while its opener shows it.
extern TfrmDefOutput* frmDefOutput;

namespace zelvar::objecteditors {
// Registers "TfrmDefOutput": args.lines hold eleven texts per object (the fields of
// TExcelObjectInfo in order), args.typeCode 1 chooses the layout with details.
void registerDefOutputDialog();
} // namespace zelvar::objecteditors

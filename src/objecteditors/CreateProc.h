#pragma once
// TfrmCreateProc: the editor of a stored program unit (procedure, function, package,
// package body, object type, type body, trigger). The whole text goes to the database
// as one CREATE statement; the unit's compile errors are then read back from the
// dictionary and listed under the text, where a double click jumps to the error.
#include "shell/SubClassMDIForm.h"

#include <memory>

class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEditorEx;
class TOCIQuery;

class TfrmCreateProc : public TfrmSubClassMDIForm {
public:
    TfrmCreateProc(QWidget* owner, const QString& objectOwner, const QString& objectName, int objectType,
                   const QString& mode);
    ~TfrmCreateProc() override;

    bool FCompiled = false;
    QString FOldOwner;
    QString FOldName;
    bool FMarks[10] = {};
    // The last search and replace texts and options (bit 0: forward), and the caret
    // place saved when the find or replace dialog opened.
    QString FFindText;
    QString FReplaceText;
    unsigned FFindOptions = 1;
    bool FHasFindStart = false;
    int FFindStartRow = 0;
    int FFindStartCol = 0;

    QPushButton* btnCompile;
    QPushButton* btnGo;
    QPushButton* btnGrant;
    QToolButton* btnShowEditorButton;
    QWidget* pnlButtons;
    QWidget* pnlEditor;
    TEditorEx* SQLText;
    QMenu* EditorPopup;
    QSplitter* VSplit;
    QWidget* pnlErrors;
    QTreeWidget* lvErrors;
    QStatusBar* StatusBar;
    QLabel* Status;
    QLabel* lblStatusText;

    void FormShow();
    void InitForMode();
    void LoadSource();
    // Reads the unit's compile errors; false when the read failed (nothing changed).
    bool ReadCompileErrors();
    void MakeNewSource();
    void RenameInSource();
    void InpOwnerNameExit();
    // Sends the text; false when the database refused the statement.
    bool btnCompileClick();
    void btnGoClick();
    void btnGrantClick();
    void btnHelpClick();
    void btnShowEditorButtonClick();
    void lvErrorsDblClick(QTreeWidgetItem* item);
    void UpdateCommandStates();
    // Find (tag 0) or replace (tag 1) through the find dialog; the next and previous hit;
    // the go-to-line dialog.
    void Find1Click(int tag);
    void FindAgain(bool forward);
    void JumpRow1Click();
    // Shows or hides the pop-up's items by the text, the selection and the find text.
    void EditorPopupPopup();
    void ApplyEditorSettings();
    void SetMark(int n);
    int GetMarkCount() const;
    TEditorEx* ActiveEditor() const;
    bool CloseQuery() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildEditorPopup();
    bool SQLTextKeyDown(QKeyEvent* key);
    void setStatus(int image, const QString& text);
    std::unique_ptr<TOCIQuery> qyProc;
    bool FCloseAsked = false;
    bool FLoading = false;
    bool FShownOnce = false;
};

namespace zelvar::objecteditors {
// Registers TfrmCreateProc with the main window's openers.
void registerStoredProgramEditor();
} // namespace zelvar::objecteditors

#pragma once
// TfrmCreateProc: the editor of a stored program unit (procedure, function, package,
// package body, object type, type body, trigger). The whole text goes to the database
// as one CREATE statement; the unit's compile errors are then read back from the
// dictionary and listed under the text, where a double click jumps to the error.
// Around it a full text editor: two panes on one text, bookmarks, find and replace,
// case and character-kind conversions, key macros and the TELO.CPY source copies
// (CreateProcCommands.cpp).
#include "shell/SubClassMDIForm.h"

#include <QPointer>
#include <functional>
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
    QMenu* SourceConv1 = nullptr;
    QMenu* Macro1 = nullptr;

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
    // The bookmark submenus: set items checked, jump items enabled by the marks set.
    void SetRowMarks1Click();
    void ApplyEditorSettings();
    // Toggles bookmark n on the active pane's caret row.
    void SetMark(int n);
    void JumpMark(int n);
    void Next1Click();
    void Prior1Click();
    void ClearMarks1Click();
    int GetMarkCount() const;
    bool IsRowMark(unsigned rowMarks) const;
    // The focused pane (the first when none has the focus) and the other one.
    TEditorEx* ActiveEditor() const;
    TEditorEx* SecondEditor() const;
    bool IsSplit() const { return !FSecondPane.isNull(); }
    void Split1Click();
    void SplitPanes();
    void UnsplitPanes();

    // Editing commands on the active pane.
    void Undo1Click();
    void Redo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    void SavePoint1Click();
    void JumpHome1Click();
    void JumpEnd1Click();
    void TabIndent1Click();
    void TabUnIndent1Click();
    void btnUpperCaseClick();
    void btnLowerCaseClick();
    void btnChangeCaseClick();
    void btnInitCapClick();
    void ConvCharKind1Click();
    void SQLConvert1Click();
    void SQLConvert2Click();
    void ConvToTab2Click();
    void ConvToSpace2Click();
    void SelCount1Click();
    void Comment1Click();
    void UnComment1Click();
    void EditProhibit1Click();
    void ChangeViewMark1Click();
    void ChangeParenMark1Click();
    void BeginRec1Click();
    void Execute1Click();
    void SaveToFile1Click();
    void LoadFromFile1Click();
    void ShowPropertie1Click();
    void Option1Click();
    void BuildSourceConvMenu();
    bool CloseQuery() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildEditorPopup();
    void buildEditorButtons();
    void attachPane(TEditorEx* pane);
    TEditorEx* paneOf(QObject* watched) const;
    void SQLTextEnter(TEditorEx* pane);
    void SQLTextChange();
    bool SQLTextKeyDown(TEditorEx* pane, QKeyEvent* key);
    // The window's command of a key on a pane; run it when asked. False for other keys.
    bool EditorCommandKey(TEditorEx* pane, QKeyEvent* key, bool run);
    // Replaces the active pane's selection by its conversion (when it differs) and
    // selects the result.
    void convertSelection(const std::function<QString(const QString&)>& convert);
    void clearAllMarks();
    void setStatus(int image, const QString& text);
    std::unique_ptr<TOCIQuery> qyProc;
    QPointer<TEditorEx> FSecondPane;
    QPointer<QSplitter> FPaneSplitter;
    bool FCloseAsked = false;
    bool FLoading = false;
    bool FShownOnce = false;
};

namespace zelvar::objecteditors {
// Registers TfrmCreateProc with the main window's openers.
void registerStoredProgramEditor();
} // namespace zelvar::objecteditors

#pragma once
// The find-and-replace dialog TfrmSchRep with its histories in TELO.CFG, the find and
// replace loops over any TEditorEx pane (TfrmReplace asks at each hit), and the
// go-to-line dialog TfrmJumpRow.
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;
class QWidget;
class TEditorEx;
class TNumberEdit;

// The bits of a search options word.
enum : unsigned {
    soptForward = 1,
    soptMatchCase = 2,
    soptWholeWord = 4,
    soptNoMatchZenkaku = 8,
    soptReplaceTab = 16,
    soptReplaceLoop = 32,
    soptReplaceConfirm = 64,
    soptIncludeCRLF = 384,
};

// Dialog results beyond QDialog's Accepted (1) and Rejected (0).
enum : int { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };

class TfrmSchRep : public QDialog {
public:
    explicit TfrmSchRep(QWidget* owner = nullptr);

    QTabBar* tabSchRep;
    QLabel* lblSearchValue;
    QComboBox* cmbSearchValue;
    QLabel* lblReplaceValue;
    QComboBox* cmbReplaceValue;
    QComboBox* cmbDirection;
    QWidget* pnlOption;
    QCheckBox* cbMatchCase;
    QCheckBox* cbWholeWord;
    QCheckBox* cbNoMatchZenkaku;
    QCheckBox* cbIncludeCRLF;
    QCheckBox* cbReplaceConfirm;
    QLabel* lblOption;
    QPushButton* btnOption;
    QPushButton* btnNext;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    // The texts accepted by the last btnNextClick and the tab it was on.
    QString AcceptedSearch;
    QString AcceptedReplace;
    int AcceptedTab = 0;
    // mrOk or mrCancel.
    int ModalResult = mrCancel;

    void FormCreate();
    void FormShow();
    void tabSchRepChange();
    void cmbDirectionCloseUp();
    void cbMatchCaseClick();
    void btnOptionClick();
    void btnNextClick();
    void btnHelpClick();
    void cmbSearchValueCloseUp();
    void cmbReplaceValueCloseUp();

    void LoadOptions();
    void SaveOptions();
    void ApplyOptionPanelSize();
    void ShowTabControls();
    void ShowOptionSummary();
    void RememberEntries();
    void AddSearchHistoryEntry(const QString& text);
    void AddReplaceHistoryEntry(const QString& text);
    unsigned GetSearchOptions() const;

protected:
    void showEvent(QShowEvent* event) override;
};

class TfrmReplace : public QDialog {
public:
    explicit TfrmReplace(QWidget* owner = nullptr);
    QPushButton* btnReplace;
    QPushButton* bntNext;
    QPushButton* btnReplaceAll;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* btnCancel;
    int ModalResult = mrCancel;
};

class TfrmJumpRow : public QDialog {
public:
    // The row number is 1-based.
    TfrmJumpRow(QWidget* owner, int rowNo);
    QLabel* lblRowNo;
    TNumberEdit* InpRowNo;
    QPushButton* btnJump;
    QPushButton* btnCancel;
    int RowNo;
    int ModalResult = mrCancel;
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

namespace zelvar::components {

// Runs the dialog modally and gives its modal result (mrOk, mrCancel, mrYes ...). Tests
// install a runner that works the dialog's controls instead; an empty one restores exec.
using ModalRunner = std::function<int(QDialog& dialog)>;
ModalRunner setModalRunner(ModalRunner runner);
int runModal(QDialog& dialog);

// Opens TfrmSchRep on the tab with the find text; true when accepted, with the tab,
// the texts and the options word; else the options are 0 and the replace text empty.
bool ShowSearchReplaceDialog(int& Tab, QString& FindText, unsigned& Options, QString& ReplaceText,
                             QWidget* Owner = nullptr);
// Finds the next or previous hit from the caret; a miss beeps and says so.
void FindInEditor(TEditorEx* Editor, const QString& Text, unsigned Options);
// Replaces hits one by one (asking in TfrmReplace while bit 64 is set) or all at once;
// returns the number of replacements, also reported in a message box.
int ReplaceInEditor(TEditorEx* Editor, const QString& Text, const QString& Replacement, unsigned Options);
// Asks a search (tab 0) or a replacement (tab 1) with TfrmSchRep, the pane's selection
// proposed, and runs it on the pane; the find text becomes the search highlight of the
// pane and of Other (when given). FindText, ReplaceText and Options are the window's
// remembered ones and take what was asked. False when cancelled; else Tab is the tab the
// dialog ended on and Replaced the number of replacements made.
bool FindOrReplaceAsked(TEditorEx* Editor, TEditorEx* Other, int& Tab, QString& FindText, QString& ReplaceText,
                        unsigned& Options, int& Replaced, QWidget* Owner);
// Asks a row number with TfrmJumpRow (the caret's row proposed) and puts the caret at the
// start of that row, kept inside the text, with the row about the middle of the view;
// false when cancelled.
bool JumpToRowAsked(TEditorEx* Editor, QWidget* Owner);
// Where TfrmReplace of the given size goes for a caret at the screen point with the row
// height, on a screen of the given width.
QPoint replaceDialogPosition(const QPoint& caret, int rowHeight, const QSize& form, int screenWidth);

} // namespace zelvar::components

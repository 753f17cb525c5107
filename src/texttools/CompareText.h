#pragma once
// TfrmCompareText: compares the texts of two SQL editors line by line and shows them
// side by side (or one above the other) in two code views, aligned row by row, with
// added, deleted and changed lines coloured; a list of the differences, moves to the
// next and previous difference, coupled scrolling, and a difference report to print
// or save. There is at most one such window; the left text is the editor that asked
// ("file1", "(-)"), the right the editor chosen there ("file2", "(+)").
#include "shell/BaseClassMDIForm.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolButton;
class TCodeEdit;
class TDiff;

class TfrmCompareText : public TfrmBaseClassMDIForm {
public:
    explicit TfrmCompareText(QWidget* owner = nullptr);
    ~TfrmCompareText() override;

    // Loads both editors' texts and captions into the views.
    void LoadEditorTexts();
    // Hashes, compares and shows the result (nothing when a side has no line).
    void CompareTexts();
    // The report of the rows shown.
    QStringList BuildReport() const;
    // Writes the report to the file (a backup first, when asked); false when it
    // cannot be written.
    bool WriteReport(const QString& fileName);

    void btnCancelClick();
    void NextDifference();
    void PriorDifference();
    void cmbDiffCloseUp(int index);
    void btnPrintReportClick();
    void btnSaveReportClick();
    void btnHorizontallyClick();
    void btnReLoadClick();
    void btnOptionClick();
    void Copy1Click();
    void UpdateButtons();

    QToolButton* btnCompare;
    QToolButton* btnCancel;
    QToolButton* btnNext;
    QToolButton* btnPrior;
    QToolButton* btnPrintReport;
    QToolButton* btnSaveReport;
    QToolButton* btnHorizontally;
    QToolButton* btnReLoad;
    QToolButton* btnOption;
    QToolButton* btnJumpEditor1;
    QToolButton* btnJumpEditor2;
    QToolButton* btnEnd;
    QCheckBox* cbxSpace;
    QCheckBox* cbxUpperCase;
    QCheckBox* cbxDiffsOnly;
    QComboBox* cmbDiff;
    QLabel* lblFile1;
    QLabel* lblFile2;
    QWidget* pnlMain;
    QWidget* pnlLeft;
    QWidget* pnlRight;
    QSplitter* Splitter;
    QStatusBar* StatusBar;
    QLabel* StatusPanels[4];
    QMenu* EditorPopup;
    QAction* Compare1;
    QAction* Next1;
    QAction* Prior1;
    QAction* Copy1;
    QAction* Option1;
    TCodeEdit* View1;
    TCodeEdit* View2;
    TDiff* Diff;

    QList<QByteArray> Text1;
    QList<QByteArray> Text2;
    QStringList DiffStarts;
    QStringList Report;
    QString Caption1;
    QString Caption2;
    QColor NormalColor;
    bool Compared = false;
    int CarriedLine = -1;
    bool Running() const { return FRunning; }
    bool SideBySide() const { return FSideBySide; }

    bool CloseQuery() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void ShowResult();
    void TakeEditors();
    TCodeEdit* ActiveView() const;
    void ViewScroll(TCodeEdit* view);
    void ViewEnter(TCodeEdit* view);
    void ViewExit(TCodeEdit* view);
    void ViewCaretMoved(TCodeEdit* view);
    void ApplyLayout();
    void SetLegend();

    QPointer<QWidget> FLeftEditor;
    QPointer<QWidget> FRightEditor;
    bool FRunning = false;
    bool FShown = false;
    bool FSideBySide = true;
    bool FDestroyed = false;
};

namespace zelvar::texttools {
// The save dialog of the report: answers the file name, empty when cancelled. Tests
// set their own; an empty handler restores the file dialog.
using ReportSaveDialog = std::function<QString(QWidget* owner, const QString& folder)>;
ReportSaveDialog setReportSaveDialog(ReportSaveDialog handler);

// The lines of a text as a list of lines holds them: CR LF, LF or CR end a line, and
// a line end at the very end adds no empty line.
QStringList splitTextLines(const QString& text);

// Registers TfrmCompareText with the window openers.
void registerCompareTextWindow();
} // namespace zelvar::texttools

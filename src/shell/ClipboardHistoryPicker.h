#pragma once
// TfrmClipCatcher "クリップボード履歴": the modal window in which the user picks one
// text of the clipboard history. The list shows the entries with their capture
// times; the read-only preview shows the selected entry's text.
#include <QDialog>

class QAction;
class QMenu;
class QPushButton;
class TEditorEx;
class TListViewEx;
class TWinSplit;

class TfrmClipCatcher : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClipCatcher(QWidget* owner = nullptr);
    ~TfrmClipCatcher() override;

    TListViewEx* lvClipCatcher;
    TWinSplit* WinSplit;
    TEditorEx* SQLText;
    QPushButton* btnSelect;
    QPushButton* btnCancel;
    QMenu* EditorPopup;
    QAction* Copy1;
    QAction* SelectAll1;
    QAction* Option1;

    // Whether an entry is selected (its text is in the preview).
    bool SelectedEntry() const;

    void FormShow();
    void lvClipCatcherChange();
    void lvClipCatcherDblClick();
    void SQLTextDblClick();
    void EditorPopupPopup();
    void Copy1Click();
    void SelectAll1Click();
    void Option1Click();
    // Column widths after filling and resizing.
    void FitColumns();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FShown = false;
};

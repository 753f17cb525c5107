#pragma once
// TfrmSQLHistory: the SQL execution history (SQLLOG.IDX and one file per entry) as a
// list with a preview of the chosen entry; entries can be filtered by connection,
// copied as commented script blocks, added to the favourites and deleted from the
// index. Each list item carries the index of its entry, so that entries of the same
// second are told apart.
#include <QDialog>
#include <QStringList>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidgetItem;
class TEditorEx;
class TListViewEx;
class TWinSplit;

class TfrmSQLHistory : public QDialog {
public:
    explicit TfrmSQLHistory(QWidget* owner);

    TListViewEx* lvSQLLog;
    TWinSplit* WinSplit;
    TEditorEx* SQLText;
    QPushButton* btnSelect;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QMenu* SQLLogPopup;
    QAction* AllUser2;
    QAction* LogonUser2;
    QAction* AddFavorites2;
    QAction* CopySQL2;
    QAction* Delete2;
    QAction* SelectAll2;
    QMenu* EditorPopup;
    QAction* Copy1;
    QAction* SelectAll1;
    QAction* Option1;

    // The history index of the selected (current) item; -1 when none is selected.
    int SelectedLogIndex() const;
    // The history index an item stands for.
    static int LogIndexOf(const QTreeWidgetItem* item);

    void FillLogList();
    // The statement of a history file on one line, as the formatter lays it out.
    static QString FormatLogText(const QString& fileName);
    void ArrangePanes();
    void lvSQLLogChange();
    // The selected entries in list order, each as "/* time connection */", its lines, "/".
    QStringList CollectSelectedSql() const;
    void CopySQL2Click();
    void AddFavorites2Click();
    void Delete2Click();
    void FilterClick(int tag);
    void SQLLogPopupPopup();
    void EditorPopupPopup();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FShown = false;
};

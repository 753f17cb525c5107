#pragma once
// The SQL editor's side pane: collapsed to a strip, at its normal width or widened to
// almost the whole window, with four pages (the SQL explorer, the favourites, the object
// view and the SQL guide). The two file trees list the SQL files of their folder and are
// refilled by their folder monitors; their pop-up runs, opens, deletes (to the desktop
// trash) and renames files.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QDialog;
class QLabel;
class QMenu;
class QAction;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDirMonitor;
class TFileOperator;
class TFolderDialog;
class TfrmSQLEditor;
class TObjectViewPage;
class TSqlGuidePage;

// Pane states, as the tags of btnShowTeloWindow and btnCloseTeloWindow hold them.
enum : int { psCollapsed = 1, psNormal = 2, psWidened = 3 };

class TSidePane : public QWidget {
public:
    explicit TSidePane(TfrmSQLEditor* editor);
    ~TSidePane() override;

    TfrmSQLEditor* Editor;
    QSplitter* VSplitter1 = nullptr; // between the editor and the pane
    QLabel* lblTeloTitle;
    QToolButton* btnShowTeloWindow;
    QToolButton* btnCloseTeloWindow;
    QToolButton* btnExplorer;
    QToolButton* btnFavorites;
    QToolButton* btnObjectView;
    QToolButton* btnTemplate;
    QButtonGroup* PageButtons;
    QStackedWidget* pcTeloWindow;
    QWidget* tabExplorer;
    QWidget* tabFavorites;
    TObjectViewPage* tabObjectView;
    TSqlGuidePage* tabSQLGuide;
    QTreeWidget* SQLExplorer;
    QTreeWidget* Favorites;
    QMenu* ExplorerPopup;
    QAction* RunSQL1;
    QAction* StartExplorer1;
    QAction* ChangeRoot1;
    QAction* AddFavorites1;
    QAction* Refresh1;
    QAction* DeleteFile1;
    QAction* RenameFile1;
    TDirMonitor* FolderMonitor1;
    TDirMonitor* FolderMonitor2;
    TFileOperator* FileOperator;
    TFolderDialog* FolderDialog;

    // The folder the SQL explorer lists.
    QString ExplorerRoot;
    // The page shown, 1 to 4.
    int CurrentPage = 1;
    // Whether each page was filled once (explorer, favourites, owner combo, guide).
    bool Filled[4] = {false, false, false, false};

    int PaneState() const;
    // The width the pane was given last.
    int PaneWidth() const { return FWidth; }
    bool ContentsVisible() const { return FContentsVisible; }

    void SelectSidePage(int page);
    void btnPageClick(int tag);
    void btnShowTeloWindowClick();
    void btnCloseTeloWindowClick();
    void ShiftCtrl2();
    void ShiftCtrl3();
    void SetSidePaneContentsVisible(bool visible);
    void SetSidePaneComboWidths();
    void VSplitter1Moved();

    void FillFileTree(QTreeWidget* tree);
    // The folder of the tree shown on the current page (explorer root or favourites).
    QString PageFolder() const;
    QTreeWidget* PageTree() const;
    static bool IsFileNode(const QTreeWidgetItem* item);
    void TreeDblClick(QTreeWidgetItem* item);
    void ExplorerPopupPopup();
    void RunSQL1Click();
    void StartExplorer1Click();
    void ChangeRoot1Click();
    void AddFavorites1Click();
    void Refresh1Click();
    void DeleteFile1Click();
    void RenameFile1Click();
    // The in-place edit of a file node ended with the new text.
    void TreeEdited(QTreeWidgetItem* item, const QString& oldText, const QString& newText);

private:
    void setWidth(int width);
    void applyColumnWidths();
    int FWidth = 30;
    bool FContentsVisible = false;
    bool FEditing = false;
};

namespace zelvar::sqleditor {

// Builds the side pane of a new editor window (its creation) and prepares it when the
// window is shown.
void createSidePane(TfrmSQLEditor* editor);
void showSidePane(TfrmSQLEditor* editor);
// Registers the history, favourites and file-history deletion dialogs with the openers.
void registerSideWindows();

// Runs a modal dialog of the side pane and the file commands and gives its result.
// Tests put another runner in its place; an empty one restores exec().
using SideDialogRunner = std::function<int(QDialog* dialog)>;
SideDialogRunner setSideDialogRunner(SideDialogRunner runner);
int runSideDialog(QDialog* dialog);

// Opens a folder in the desktop's file manager. Tests record the folder instead.
using FolderOpener = std::function<void(const QString& folder)>;
FolderOpener setFolderOpener(FolderOpener opener);

// The accelerator of recent-file entry i: "0" to "9", "A" to "J", then none.
QString FileHistoryKey(int index);

} // namespace zelvar::sqleditor

#pragma once
// TfrmSetupFavorite: registers an SQL text as a favourite (one file per favourite in
// the favourites folder), and renames and deletes the favourites listed beside it.
#include <QDialog>
#include <QStringList>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDirMonitor;
class TEditorEx;
class TFileOperator;

class TfrmSetupFavorite : public QDialog {
public:
    TfrmSetupFavorite(QWidget* owner, const QStringList& lines);

    TEditorEx* SQLText;
    QLineEdit* InpFavoriteName;
    QPushButton* btnAddFavorite;
    QTreeWidget* Favorites;
    QPushButton* btnRename;
    QPushButton* btnDelete;
    QPushButton* btnOK;
    QPushButton* btnHelp;
    QMenu* EditorPopup;
    QAction* Copy1;
    QAction* SelectAll1;
    QAction* Option1;
    TFileOperator* FileOperator;
    TDirMonitor* DirMonitor;
    bool Loaded = false;

    // The file of a favourite name.
    static QString FavoritePath(const QString& name);
    void FillFavoritesTree();
    void btnAddFavoriteClick();
    void FavoritesClick();
    void UpdateButtons();
    void btnRenameClick();
    void FavoritesEdited(QTreeWidgetItem* item, const QString& oldText, const QString& newText);
    void btnDeleteClick();
    void EditorPopupPopup();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isFavoriteNode(const QTreeWidgetItem* item) const;
    void boldSelectedNodes();
    QStringList FLines;
    bool FFilling = false;
    bool FShown = false;
};

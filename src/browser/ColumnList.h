#pragma once
// TfrmColumnList: the MDI window "カラム･リスト". A tree of owners with their tables, views
// and synonyms (folders filled when opened), and for the selected object its columns with
// type and comment; from there the column copy dialog, the comments editor and the
// clipboard commands.
#include "shell/BaseClassMDIForm.h"

#include <QStringList>

class QAction;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TListViewEx;

class TfrmColumnList : public TfrmBaseClassMDIForm {
public:
    // Node images of ObjectTree.
    enum NodeImage {
        niOwner = 0,
        niLogonOwner = 1,
        niFolder = 2,
        niFolderOpen = 3,
        niTable = 4,
        niView = 5,
        niSynonym = 6
    };

    explicit TfrmColumnList(QWidget* owner = nullptr);
    ~TfrmColumnList() override;

    QToolButton* btnEnd;
    QToolButton* btnColumnCopy;
    QToolButton* btnCommentsEditor;
    QToolButton* btnHelp;
    QSplitter* Splitter;
    QTreeWidget* ObjectTree;
    TListViewEx* ColumnListView;
    QMenu* ColumnPopup;
    QMenu* TreePopup;
    QAction* ColumnCopy2;
    QAction* CommentsEditor1;
    QAction* CopyTableName1;
    QAction* Copy2;
    QAction* ListCopy2;
    QAction* Help1;
    QAction* Help2;

    void SetOwnerName(const QString& owner) { FOwnerName = owner; }
    void SetObjectName(const QString& name) { FObjectName = name; }
    void SetObjectType(const QString& typeName) { FObjectType = typeName; }
    // Shows the wanted object: nothing when it is shown, a reselection within the same
    // owner and folder, a rebuilt tree otherwise.
    void LocateObject();

    // The shown object.
    QString ShownOwner() const { return FShownOwner; }
    QString ShownName() const { return FShownName; }
    // How often the tree was rebuilt (for the window's own checks of needless work).
    int RebuildCount() const { return FRebuildCount; }

    QTreeWidgetItem* OwnerNode(const QString& owner) const;
    QTreeWidgetItem* FolderNode(const QString& owner, const QString& typeName) const;
    // Refills a folder node from the dictionary.
    void FillFolder(QTreeWidgetItem* folder);
    void ObjectTreeChange(QTreeWidgetItem* node);

    void ColumnCopyClick();
    void CommentsEditorClick();
    void CopyTableNameClick();
    void CopyClick();
    void ListCopyClick();
    void HelpClick();
    void UpdateCommands();

private:
    void FormCreate();
    void FormDestroy();
    void rebuildTree();
    // The window's caption, also on its task bar tab.
    void setCaption(const QString& caption);
    QTreeWidgetItem* findChild(QTreeWidgetItem* folder, const QString& name) const;
    bool objectNodeSelected() const;
    int nodeImage(const QTreeWidgetItem* node) const;

    QStringList FOwnerList;
    QString FOwnerName;
    QString FObjectName;
    QString FObjectType;
    QString FShownOwner;
    QString FShownFolderCaption;
    QString FShownName;
    int FRebuildCount = 0;
    bool FFilling = false;
    bool FDestroyed = false;
};

namespace zelvar::browser {
// The caption of the type's folder ("テーブル", "ビュー", "シノニム"); empty for another type.
QString columnListFolderCaption(const QString& typeName);
// Registers TfrmColumnList with the window openers (one instance).
void registerColumnListWindow();
} // namespace zelvar::browser

#pragma once
// The query designer's diagram: the scroll area TQBArea holding one floating table
// window (TQBTable) per table, view or synonym of the query, each with its owner-drawn
// field list (TQBLbx), and the join lines (TQBLink) drawn between two fields.
//
// QueryDesigner.cpp: the area, the table windows and their field lists;
// JoinLine.cpp: join lines, their layout, drawing and hit testing;
// JoinDialogs.cpp: the join-properties and new-join dialogs.
#include "components/FloatingWindow.h"
#include "components/ListControls.h"
#include "core/DictionaryRecords.h"

#include <QCursor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QPolygon>
#include <QScrollArea>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QAbstractButton;
class QRadioButton;
class TfrmSQLEditor;
class TQBArea;
class TQBTable;
class TQBLink;

// One foreign-key column of a table of the diagram with the parent key column it
// refers to.
struct TParentsKeyInfo {
    uint8_t Valid = 1;
    QString ChildOwner, ChildTable, ChildColumn;
    QString ParentOwner, ParentTable, ParentColumn;
};

// The field list of a table window: "*" and then one item per column.
class TQBLbx : public TListBoxEx {
    Q_OBJECT
public:
    explicit TQBLbx(TQBTable* table);
    TQBTable* Table() const;
    int SelIndex = -1;
    QList<int> BoldMarks;
    bool IsBold(int index) const { return index >= 0 && index < BoldMarks.size() && BoldMarks[index] == 1; }
    void Mark(int index);
    void Unmark(int index);
    // The list's one selected item, -1 when none or several are selected.
    int CurrentItem() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
};

// A table, view or synonym of the diagram.
class TQBTable : public TFloatingWindow {
    Q_OBJECT
public:
    explicit TQBTable(TQBArea* area);
    ~TQBTable() override;

    QString OwnerName, TableName, FullTableName, AliasName;
    int ObjectType = 0;
    QList<TTableDefInfo> TableDef;
    TQBLbx* FieldList;
    QStringList PrimaryKeyNames;
    int LastLeft = 0, LastTop = 0;
    int MaxTextWidth = 0;
    bool TableActive = false;
    // The synonym's target, filled for object type 15 when found.
    QString TargetOwner, TargetName;

    TQBArea* Area() const;
    // Fills the window for the object and shows it. An empty placement height means
    // automatic size. Throws std::runtime_error when the window has no area parent.
    void Setup(const QString& owner, const QString& name, const QRect& placement, int topIndex,
               int objectType);
    // Checks the parent: a scroll area, or none.
    void SetParent(QWidget* parent);
    // Loads the fields under the Emphasis setting; false after a failed read.
    bool LoadFields(const QString& owner, const QString& name);
    void RemarkPrimaryKey();

    // Field-drop join: the source list's current item onto the target item.
    void FieldDragDrop(QObject* source, int targetIndex);
    static bool FieldDragAccepted(QObject* source);

    void Activate();
    void CaptionClick();
    void CaptionDblClick();
    void Deactivate();

protected:
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

// The diagram area on pnlDiagram.
class TQBArea : public QScrollArea {
    Q_OBJECT
public:
    TQBArea(QWidget* parent, TfrmSQLEditor* editor);
    ~TQBArea() override;

    TfrmSQLEditor* Editor() const { return FEditor; }
    // The canvas that holds the table windows and join lines.
    QWidget* Canvas() const { return widget(); }

    QList<TParentsKeyInfo> ParentKeys;
    QString LastActiveTable;
    QLabel* LinkInfo = nullptr; // the editor's lblLinkInfo, when there is one

    // Children in creation order.
    QList<TQBTable*> Tables() const;
    QList<TQBLink*> Links() const;
    int TableCount() const { return Tables().size(); }
    int LinkCount() const { return Links().size(); }

    TQBTable* FindTable(const QString& fullName) const;
    TQBTable* ActiveTable() const;
    TQBLink* SelectedLink() const;
    QString FieldDataType(const QString& fullName, const QString& fieldName) const;
    void RelayoutLinks(TQBTable* table);
    void RemoveTable(TQBTable* table);
    void RemoveAllTables();
    QPoint NextTablePosition() const;
    void AlignTables();

    // Names for a new table window.
    QString UniqueFullName(const QString& name) const;
    QString MakeAlias(const QString& fullName) const;

    // Creates and sets up a table window; none when Setup failed.
    TQBTable* AddTable(const QString& owner, const QString& name, const QRect& placement, int objectType);

    // Object drops from the browser's list (tag 98) or the side pane's (tag 99).
    bool ObjectDragAccepted(QObject* source) const;
    void ObjectDragDrop(QObject* source, const QPoint& point);

    void DeselectLinks();
    void DeactivateTables();
    void SelectOnly(TQBTable* table);

    // Join lines.
    TQBLink* CreateLink(TQBTable* table1, TQBTable* table2, int fieldIndex2, int fieldIndex1);
    void RemoveSelectedLink();
    void RemoveLinksOf(TQBTable* table);
    void ShowLinkProperties(TQBLink* link);
    void ShowNewLinkDialog();

    // One message per parent-key record, for the diagnostic listing.
    QStringList ParentKeyListing() const;
    void ShowParentKeys() const;

    void DesignModified();
    void RefreshTablePickList();

    QMenu* pmQBArea;
    QMenu* pmQBTable;
    QMenu* pmQBLink;
    // Removes the grid rows of a table (installed by the design grid).
    std::function<void(const QString& fullName)> OnRemoveGridRows;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    void unmarkEnd(TQBLink* link, TQBTable* table, int index);
    void closeAllClick();
    TfrmSQLEditor* FEditor;
};

// The title bar's font and the diagram's texts.
QFont designerFont(int pointSize = 9);
// The program's drag cursors 6 ("TBLSNGL"), 7 ("TBLMLTI") and 9 ("LINKTO").
QCursor designerDragCursor(int number);

namespace zelvar::sqleditor {
// Builds pnlDiagram, the area and lblLinkInfo inside the editor's design view.
void createDesignView(TfrmSQLEditor* editor);
} // namespace zelvar::sqleditor

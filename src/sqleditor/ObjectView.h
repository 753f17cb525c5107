#pragma once
// The object view page of the SQL editor's side pane: an owner's tables, views or
// synonyms with their comments, the columns of the chosen one with type, key mark and
// comment, names put into the editor by a double click, and the filter's history.
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QSplitter;
class QTreeWidget;
class TListViewEx;
class TfrmSQLEditor;

class TObjectViewPage : public QWidget {
public:
    TObjectViewPage(TfrmSQLEditor* editor, QWidget* parent);

    TfrmSQLEditor* Editor;
    QComboBox* cmbOwner;
    QComboBox* cmbObjectType;
    QLabel* lblFilter;
    QComboBox* cmbFilter;
    TListViewEx* ObjectListView;
    QSplitter* HSplitter4;
    TListViewEx* ColumnListView;
    QMenu* ColumnListPopup;
    QAction* ColumnCopy4;
    QAction* Copy4;
    QAction* ListCopy4;

    // What the list shows: owner index, type index (-1 none), filter text.
    int OwnerIndex = -1;
    int TypeIndex = -1;
    QString FilterText;
    // The object whose columns are shown.
    QString ShownObject;
    // Set when the owner combo is to be refilled the next time the page is selected.
    bool OwnerRefill = false;

    void FillOwnerCombo();
    void cmbOwnerCloseUp();
    // Enter in the filter box.
    void cmbFilterEnter();
    void cmbFilterDropDown();
    void cmbFilterCloseUp(const QString& chosen);
    void FillObjectList(const QString& owner, const QString& filter, int typeCode);
    void AddObjectFilterHistory();
    void ObjectListViewChange();
    void FillColumnList();
    void ColumnListPopupPopup();
    void ColumnCopy4Click();
    void Copy4Click();
    void ListCopy4Click();
    // Keys of both lists; true when handled.
    bool ObjectListViewKeyDown(QTreeWidget* list, int key, Qt::KeyboardModifiers shift);
    void ColumnListViewDblClickEx(QTreeWidget* list, Qt::KeyboardModifiers shift);
    void CollectSelectedColumns();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FChanging = false;
};

namespace zelvar::sqleditor {
// The dictionary query of the object view for a type code (0 tables, 2 views, 15
// synonyms): the owner is the bind variable OWNER and a non-empty filter the bind
// variable FILTER ("%" + filter + "%").
QString BuildObjectListSql(int typeCode, const QString& filter);
// The type code of an index of the type combo (0 table, 1 view, 2 synonym), -1 for none.
int objectViewTypeCode(int typeIndex);
} // namespace zelvar::sqleditor

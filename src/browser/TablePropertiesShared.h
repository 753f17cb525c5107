#pragma once
// What the table view's definition page and the table and view property windows share:
// report-style lists, the constraint texts, the storage page, the column hand-over to
// the SQL statement dialog, revoking grants, the plan tree's object commands and saving
// a plan file, and the modal runner of the property dialogs.
#include "core/DictionaryRecords.h"
#include "core/StorageReaders.h"
#include "platform/ExplainPlanFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QDialog;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TTreeList;
class TTreeNode;

namespace zelvar::browser {

// The hourglass for the life of the object.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A read-only report list with several rows selectable; columns as (caption, width),
// a width of 0 stretching the last column. Grid lines follow [Default] ShowGridLines.
QTreeWidget* makeReportList(QWidget* parent, const char* name, const QList<QPair<QString, int>>& columns);
// Centres the texts of a column.
void centreColumn(QTreeWidget* list, int column);
// The " オブジェクト権限 " page of the property windows: the grant list (its GRANT OPTION
// column of the given width, 0 for the rest) and the grant button, added to the page control.
QWidget* addGrantPage(QTabWidget* pages, QTreeWidget*& lvGrant, QPushButton*& btnGrant, int optionWidth);
// Adds an item with the texts and the image (an object image index; 255 none).
QTreeWidgetItem* addListItem(QTreeWidget* list, const QStringList& texts, int image);
// The image index kept with an item.
int itemImage(const QTreeWidgetItem* item);
// The object images (object type codes and the few list images) for a tree list.
QList<QPixmap> objectImagePixmaps();

// "PRIMARY KEY", "FOREIGN KEY", "CHECK", "UNIQUE" or the type letter itself.
QString constraintTypeText(const QString& type);
// 22 to 25 for P, R, C and U; 255 for any other type.
int constraintImage(const QString& type);
// The content of a constraint from ConstraintList: its key columns, its FOREIGN KEY
// clause, nothing for "V" and "O", the search condition otherwise.
QString constraintContent(const TTableConstraintInfo& c);
// The first record of each constraint name, in list order.
QList<TTableConstraintInfo> firstConstraintRecords(const QList<TTableConstraintInfo>& list);
// "○" for "ENABLED", "×" for "DISABLED", the status itself otherwise.
QString stateMark(const QString& status);

// Fills a column list from ColumnDefList. The table view and the view properties window
// show (type, size, null, default, comment); the table properties window shows the
// comment second: (comment, type, size, null, default).
enum class ColumnLayout { Definition, TableProperties, ViewProperties };
void fillColumnList(QTreeWidget* list, const QList<TTableDefInfo>& columns, ColumnLayout layout);
// Refills a grant list from ObjectGrantList.
void fillGrantList(QTreeWidget* list, const QList<TObjectGrantInfo>& grants);
// Ctrl+A selects every item of the list; with copies, Ctrl+C and Ctrl+L copy captions
// and the list text through the main window.
void installListKeys(QTreeWidget* list, bool copies);

// The storage page: the standard page of a table with a tablespace and the page of a
// temporary table, one of them shown.
class TStoragePage : public QWidget {
public:
    explicit TStoragePage(QWidget* parent);
    QStackedWidget* pages;
    QWidget* tabStandard;
    QWidget* tabTmpTable;
    QLineEdit *InpTableSpace, *InpPctFree, *InpPctUsed, *InpIniTrans, *InpMaxTrans, *InpInitialExtent,
        *InpNextExtent, *InpMinExtents, *InpMaxExtents, *InpPctIncrease, *InpFreeLists, *InpFreeListGroups,
        *InpBufferPool;
    QCheckBox* cbCacheStandard;
    QCheckBox* cbLogging;
    QCheckBox* cbCacheTmpTable1;
    QRadioButton* rbDeleteRows;
    QRadioButton* rbPreserveRows;
    QPushButton* btnTableSpace;
    // Shows the values of TableStorage on the page that fits the table.
    void fill(const TTableSpaceInfo& info, bool temporary);
    bool temporaryShown() const;
    // The tablespace dialog in mode "E" for the shown tablespace, the logon user and server.
    void showTablespace(QWidget* owner) const;
};

// Empties ColumnRecList, hands over the selected columns of the list (name in column 0,
// data type in column typeColumn) and shows the SQL statement dialog modally.
void showColumnCopy(QWidget* owner, QTreeWidget* columns, int typeColumn, const QString& objectOwner,
                    const QString& objectName);
// Asks the revoke dialog and revokes the selected grants of the list; false when the
// dialog was not confirmed.
bool revokeSelectedGrants(QWidget* owner, QTreeWidget* grants, int typeCode, const QString& objectOwner,
                          const QString& objectName);
// Whether the revoke dialog is registered.
QStringList revokeDialogClasses();

// The owner and name of a plan node's object ("OWNER.NAME" cut at the first ".").
void planNodeObject(const TTreeNode* node, QString& owner, QString& name);
// Whether the node is a VIEW (3) or INDEX (5) operation.
bool planNodeHasObject(const TTreeNode* node);
// The property window of a plan node's object: a table's, else a view's; nothing else.
void showPlanObjectProperties(const TTreeNode* node);
// Opens the plan node's table or view in the table view.
void openPlanObject(const TTreeNode* node);

// Saves a plan: asks a file name (an empty name preset in the SQL folder, or the last
// name's file part) and writes the upper-cased path. The name chosen is kept in lastName.
bool savePlanFile(QWidget* parent, QString& lastName, const QStringList& lines,
                  const QList<TExplainRow>& rows);
// The file dialog of savePlanFile: returns the chosen path, empty for Cancel. Tests
// replace it; the previous one is returned.
using PlanFileDialog = std::function<QString(QFileDialog& dialog)>;
PlanFileDialog setPlanFileDialog(PlanFileDialog dialog);

// Runs a property dialog modally (exec by default); tests replace it.
using PropertyDialogRunner = std::function<int(QDialog* dialog)>;
PropertyDialogRunner setPropertyDialogRunner(PropertyDialogRunner runner);
int runPropertyDialog(QDialog* dialog);

// Opens a registered modal dialog by class name with the object; 0 when it is not there.
int runNamedDialog(const QString& className, QWidget* owner, const QString& objectOwner,
                   const QString& objectName, int typeCode, QStringList* edited = nullptr,
                   const QStringList& lines = {}, bool flag = false);

} // namespace zelvar::browser

// The object lists of the browser: the column sets, the list SELECTs by server version
// and detail option, the row readers, the constraint and dictionary lists, the
// owner-data model, the sort and the type-ahead search.
#include "browser/ObjectList.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

namespace zelvar::browser {

namespace {

// Lets pending window messages run during a list load (Esc, scrolling, painting).
// Asking the event loop at every row costs more than reading the row, so it is asked
// every few milliseconds, which keeps the window just as responsive.
class MessagePump {
public:
    // Called once per row by the readers, straight before they test FCancelLoad. An invalid timer
    // marks the first call, so a short list also gets one round of messages.
    void operator()()
    {
        // The first row lets the messages run at once, then every 10 ms.
        if (timer_.isValid() && timer_.elapsed() < 10) return;
        // Handlers run inside this call and can change the state of the form between two rows,
        // which is how a cancel gets through. The timer restarts after they return, so time spent
        // in them does not count towards the next 10 ms.
        QCoreApplication::processEvents();
        timer_.start();
    }

private:
    QElapsedTimer timer_;
};

// %1 and %2 take column names. The searched values stay binds, so each statement completed with
// this text needs both OWNER and OBJECT_NAME set before it is opened.
const QString kWhere = QStringLiteral(" WHERE %1 LIKE(:OWNER) AND UPPER(%2) LIKE UPPER(:OBJECT_NAME)");

// The DATAn aliases are the contract with the reader and the columns: DATAn lands in Fields[n - 1]
// and is shown in column n - 1. A new column must therefore go into the same place here, in
// columnsOf() and in the count given to dataNames(). The division by 1024 turns the extent sizes
// from bytes into kilobytes.
const QString T1 = QStringLiteral(
    "/* Zelvar */ SELECT\r\n  B.TABLE_NAME DATA1,\r\n  B.OWNER DATA2,\r\n  'TABLE' DATA3,\r\n  "
    "B.TABLESPACE_NAME "
    "DATA4,\r\n  B.PCT_FREE DATA5,\r\n  B.PCT_USED DATA6,\r\n  B.INITIAL_EXTENT/1024 DATA7,\r\n  "
    "B.NEXT_EXTENT/1024 "
    "DATA8,\r\n  B.NUM_ROWS DATA9,\r\n  B.AVG_ROW_LEN DATA10,\r\n  B.BACKED_UP DATA11,\r\n  C.COMMENTS "
    "DATA12\r\nFROM\r\n  ALL_TABLES B,\r\n  ALL_TAB_COMMENTS C\r\nWHERE\r\n  B.OWNER = C.OWNER AND\r\n  "
    "B.TABLE_NAME "
    "= C.TABLE_NAME AND\r\n  B.OWNER LIKE :OWNER and\r\n  UPPER(B.TABLE_NAME) LIKE UPPER(:OBJECT_NAME)");
// A partition is listed as name.subname. TIMESTAMP is text and can hold '0000-00-00:00:00:00',
// which TO_DATE would reject, so DECODE puts LAST_DDL_TIME in its place before GREATEST picks the
// later of the two dates.
const QString T2 = QStringLiteral(
    "/* Zelvar */ SELECT B.OBJECT_NAME || DECODE(B.SUBOBJECT_NAME , NULL, NULL, '.' || B.SUBOBJECT_NAME) "
    "DATA1, "
    "B.OWNER DATA2, B.OBJECT_TYPE DATA3, B.STATUS DATA4, B.CREATED DATA5,\r\nGREATEST(B.LAST_DDL_TIME, "
    "TO_DATE(DECODE(B.TIMESTAMP, '0000-00-00:00:00:00', TO_CHAR(B.LAST_DDL_TIME, 'YYYY-MM-DD:HH24:MI:SS'), "
    "B.TIMESTAMP), 'yyyy-mm-dd:hh24:mi:ss')) DATA6, C.COMMENTS DATA7\r\nFROM ALL_OBJECTS B, ALL_TAB_COMMENTS "
    "C\r\nWHERE B.OWNER = C.OWNER AND B.OBJECT_NAME = C.TABLE_NAME AND B.OWNER LIKE(:OWNER) AND "
    "B.OBJECT_TYPE "
    "LIKE(:OBJECT_TYPE) AND UPPER(B.OBJECT_NAME) LIKE (UPPER(:OBJECT_NAME)) AND\r\nB.OBJECT_ID NOT IN "
    "(SELECT "
    "PURGE_OBJECT FROM USER_RECYCLEBIN)");
// The database-wide recycle bin is readable by DBA logons only; other logons read
// their own (USER_RECYCLEBIN), so that the list does not fail for them.
const QString T3 = QStringLiteral(
    "/* Zelvar */ SELECT B.OBJECT_NAME DATA1,B.OWNER DATA2,B.OBJECT_TYPE DATA3,B.STATUS DATA4,B.CREATED "
    "DATA5,TO_DATE(B.TIMESTAMP,'yyyy-mm-dd:hh24:mi:ss') DATA6, C.COMMENTS DATA7 FROM ALL_OBJECTS "
    "B,ALL_TAB_COMMENTS "
    "C WHERE B.OWNER = C.OWNER AND B.OBJECT_NAME = C.TABLE_NAME AND B.OWNER LIKE(:OWNER) AND B.OBJECT_TYPE "
    "LIKE(:OBJECT_TYPE) AND UPPER(B.OBJECT_NAME) LIKE UPPER(:OBJECT_NAME) AND B.OBJECT_ID NOT IN (SELECT "
    "PURGE_OBJECT FROM %1)");
// The general statement for one object type. It gives six fields and no comment, and it does not
// exclude the recycle bin itself; readRows() drops those names. The ESCAPE clause lets a backslash
// in the pattern make a following % or _ literal.
const QString T4 = QStringLiteral("/* Zelvar */ SELECT\r\n  OBJECT_NAME DATA1,\r\n  OWNER DATA2,\r\n  "
                                  "OBJECT_TYPE DATA3,\r\n  STATUS DATA4,\r\n  "
                                  "CREATED DATA5,\r\n  TO_DATE(TIMESTAMP,'yyyy-mm-dd:hh24:mi:ss') "
                                  "DATA6\r\nFROM\r\n  ALL_OBJECTS\r\nWHERE\r\n  "
                                  "OWNER LIKE(:OWNER) AND\r\n  OBJECT_TYPE LIKE(:OBJECT_TYPE) AND\r\n  "
                                  "UPPER(OBJECT_NAME) LIKE UPPER(:OBJECT_NAME) "
                                  "ESCAPE '\\'");
// Ends at FROM on purpose: withWhere() adds the condition, because the owner and name columns are
// called differently from view to view. The statements below without a WHERE work the same way.
const QString T5 = QStringLiteral("/* Zelvar */ SELECT\r\n  INDEX_NAME DATA1,\r\n  OWNER DATA2,\r\n  'INDEX' "
                                  "DATA3,\r\n  TABLE_NAME DATA4,\r\n  "
                                  "TABLE_OWNER DATA5,\r\n  TABLE_TYPE DATA6,\r\n  TABLESPACE_NAME DATA7,\r\n "
                                  " STATUS DATA8\r\nFROM\r\n  ALL_INDEXES");
const QString T6 = QStringLiteral(
    "/* Zelvar */ SELECT\r\n  TRIGGER_NAME DATA1,\r\n  OWNER DATA2,\r\n  'TRIGGER' DATA3,\r\n  TRIGGER_TYPE "
    "DATA4,\r\n  TRIGGERING_EVENT DATA5,\r\n  TABLE_NAME DATA6,\r\n  TABLE_OWNER DATA7,\r\n  STATUS "
    "DATA8\r\nFROM\r\n  ALL_TRIGGERS");
// The numbers are converted to text by the server because sequence limits can have up to 28
// digits, far more than an int holds. The reader takes them as strings.
const QString T7 = QStringLiteral(
    "/* Zelvar */ SELECT\r\n  SEQUENCE_NAME DATA1,\r\n  SEQUENCE_OWNER DATA2,\r\n  'SEQUENCE' DATA3,\r\n  "
    "TO_CHAR(LAST_NUMBER) DATA4,\r\n  TO_CHAR(MIN_VALUE) DATA5,\r\n  TO_CHAR(MAX_VALUE) DATA6,\r\n  "
    "TO_CHAR(INCREMENT_BY) DATA7,\r\n  CYCLE_FLAG DATA8,\r\n  ORDER_FLAG DATA9,\r\n  TO_CHAR(CACHE_SIZE) "
    "DATA10\r\nFROM\r\n  ALL_SEQUENCES");
const QString T8 = QStringLiteral(
    "/* Zelvar */ SELECT\r\n  CLUSTER_NAME DATA1,\r\n  OWNER DATA2,\r\n  'CLUSTER' DATA3,\r\n  CLUSTER_TYPE "
    "DATA4,\r\n  TABLESPACE_NAME DATA5,\r\n  PCT_FREE DATA6,\r\n  PCT_USED DATA7\r\nFROM\r\n  ALL_CLUSTERS");
const QString T9 = QStringLiteral("/* Zelvar */ SELECT\r\n  SYNONYM_NAME DATA1,\r\n  OWNER DATA2,\r\n  "
                                  "'SYNONYM' DATA3,\r\n  TABLE_NAME DATA4,\r\n "
                                  " TABLE_OWNER DATA5,\r\n  DB_LINK DATA6\r\nFROM\r\n  ALL_SYNONYMS");
// Brings its own WHERE, so it is returned as it stands; passing it through withWhere() would give
// a second WHERE and a syntax error.
const QString T10 = QStringLiteral(
    "/* Zelvar */ SELECT\r\n  MVIEW_NAME DATA1,\r\n  OWNER DATA2,\r\n  'MATERIALIZED VIEW' DATA3,\r\n  "
    "UPDATABLE "
    "DATA4,\r\n  REFRESH_MODE DATA5,\r\n  REFRESH_METHOD DATA6,\r\n  LAST_REFRESH_DATE DATA7\r\nFROM\r\n  "
    "ALL_MVIEWS\r\nWHERE\r\n  OWNER LIKE :OWNER AND\r\n  UPPER(MVIEW_NAME) LIKE UPPER(:OBJECT_NAME)");
// A log is listed, and filtered, by the name of its master table. The name of the log table itself
// is the fourth field.
const QString T11 = QStringLiteral(
    "/* Zelvar */ SELECT\r\n  MASTER DATA1,\r\n  LOG_OWNER DATA2,\r\n  'MATERIALIZED VIEW LOG' DATA3,\r\n  "
    "LOG_TABLE "
    "DATA4\r\nFROM\r\n  SYS.DBA_MVIEW_LOGS\r\nWHERE\r\n  LOG_OWNER LIKE :OWNER AND\r\n  UPPER(MASTER) LIKE "
    "UPPER(:OBJECT_NAME)");
const QString T12 = QStringLiteral(
    "/* Zelvar */ SELECT RNAME DATA1,ROWNER DATA2,'REFRESH GROUP' DATA3,NEXT_DATE DATA4,INTERVAL DATA5 FROM "
    "ALL_REFRESH");
const QString T13 = QStringLiteral("/* Zelvar */ SELECT DB_LINK DATA1,OWNER DATA2,'DATABASE LINK' "
                                   "DATA3,USERNAME DATA4,HOST DATA5,CREATED DATA6 "
                                   "FROM ALL_DB_LINKS");
// The list over all types. ALL_OBJECTS comes first and its aliases name the columns of the whole
// union; each further branch must give six values of matching types in the same order. Sources
// without a status supply blanks, and those without a creation or change time repeat another date
// in both places. :OBJECT_TYPE limits the first branch alone.
const QString T14 = QStringLiteral(
    "/* Zelvar */ SELECT OBJECT_NAME||DECODE(SUBOBJECT_NAME,NULL,NULL,'.'||SUBOBJECT_NAME) DATA1,OWNER "
    "DATA2,OBJECT_TYPE DATA3,STATUS DATA4,CREATED DATA5,TO_DATE(TIMESTAMP,'yyyy-mm-dd:hh24:mi:ss') DATA6 "
    "FROM "
    "ALL_OBJECTS WHERE OWNER LIKE(:OWNER) AND OBJECT_TYPE LIKE(:OBJECT_TYPE)\r\nAND UPPER(OBJECT_NAME) LIKE "
    "UPPER(:OBJECT_NAME) ESCAPE '\\'\r\nUNION ALL\r\nSELECT NAME,OWNER,'MATERIALIZED VIEW','  ',LAST_REFRESH,"
    "LAST_REFRESH FROM ALL_SNAPSHOTS WHERE OWNER LIKE(:OWNER) AND UPPER(NAME) LIKE "
    "UPPER(:OBJECT_NAME)\r\nUNION "
    "ALL\r\nSELECT MASTER,LOG_OWNER,'MATERIALIZED VIEW LOG','  ',CURRENT_SNAPSHOTS,CURRENT_SNAPSHOTS FROM "
    "USER_SNAPSHOT_LOGS WHERE LOG_OWNER LIKE(:OWNER) AND UPPER(MASTER) LIKE UPPER(:OBJECT_NAME)\r\nUNION "
    "ALL\r\nSELECT DB_LINK, OWNER,'DATABASE LINK','  ',CREATED,CREATED FROM ALL_DB_LINKS WHERE OWNER "
    "LIKE(:OWNER) AND UPPER(DB_LINK) LIKE UPPER(:OBJECT_NAME)\r\nUNION ALL\r\nSELECT RNAME,ROWNER,'REFRESH "
    "GROUP','  ',NEXT_DATE,NEXT_DATE FROM ALL_REFRESH WHERE ROWNER LIKE(:OWNER) AND UPPER(RNAME) LIKE "
    "UPPER(:OBJECT_NAME)");

// The select must not have a WHERE of its own. The owner and name arguments go into the SQL text
// as they are, so pass literal column names here and never typed text.
QString withWhere(const QString& select, const char* owner, const char* name)
{
    return select + kWhere.arg(QLatin1String(owner), QLatin1String(name));
}

// Takes the list kind as SetupListColumns() has mapped it, where -1 is the general set. The order
// must follow the DATAn order of the matching statement, since a column shows the field with its
// own index. A width of -1 asks for a width computed from the view.
std::vector<ListColumn> columnsOf(int kind, bool tableList)
{
    auto col = [](const char* c, int w, bool r = false) { return ListColumn{QString::fromUtf8(c), w, r}; };
    std::vector<ListColumn> cols;
    // The dictionary list has just a name and a comment, so it leaves before the owner and type
    // columns are added.
    if (kind == 99) return {col("オブジェクト名", 175), col("コメント", -1)};
    cols = {col("オブジェクト名", 175), col("所有者", 100), col("タイプ", 100)};
    std::vector<ListColumn> more;
    switch (kind) {
    case 0:
        more = {col("表領域", 120),          col("空き領域", 80, true),   col("使用領域", 80, true),
                col("初期サイズ", 80, true), col("次のサイズ", 80, true), col("行数", 80, true),
                col("レコード長", 80, true), col("バックアップ", 80),     col("コメント", 200)};
        break;
    case 1:
        more = {col("テーブル名", 120), col("テーブル所有者", 100), col("テーブルタイプ", 100),
                col("表領域", 120), col("状態", 80)};
        break;
    case 12:
        more = {col("トリガータイプ", 135), col("イベント", 200), col("テーブル名", 100),
                col("テーブル所有者", 100), col("使用", 80)};
        break;
    case 13:
        more = {col("最終番号", 80, true),  col("最小値", 80, true), col("最大値", 80, true),
                col("増分", 50, true),      col("サイクル", 80),     col("順序生成", 80),
                col("キャッシュ", 80, true)};
        break;
    case 14:
        more = {col("クラスタタイプ", 100), col("表領域", 120), col("空き領域", 80, true),
                col("使用領域", 80, true)};
        break;
    case 15:
        more = {col("テーブル名", 100), col("テーブル所有者", 100), col("ＤＢリンク", 100)};
        break;
    case 16:
        more = {col("変更可能", 120), col("更新属性", 120), col("更新方法", 100), col("更新日時", 120)};
        break;
    case 17:
        more = {col("ログテーブル名", 175)};
        break;
    case 18:
        more = {col("次回更新日", 175), col("間隔", 175)};
        break;
    case 19:
        more = {col("ユーザーＩＤ", 175), col("接続先名", 175), col("作成日", 120)};
        break;
    case 98:
        more = {col("テーブル名", 100), col("状態", 80)};
        break;
    // Status, created and changed fill fields 3 to 5. The comment column, field 6, is added for
    // tables listed without details; on servers before 10 that field is never read and the column
    // stays empty.
    default:
        more = {col("状態", 80), col("作成日時", 120), col("更新日時", 120)};
        if (tableList) more.push_back(col("コメント", -1));
        break;
    }
    cols.insert(cols.end(), more.begin(), more.end());
    return cols;
}

// Sub-items shown after the caption, by list kind.
int subItemCount(int kind)
{
    // The result is the highest column index that data() gives text for. Kind 13 has 10 columns,
    // so it needs 9. If a kind gets another column and this number is not raised with it, the new
    // column can stay blank.
    switch (kind) {
    case 0:
        return 11;
    case 13:
        return 9;
    case 1:
    case 12:
    case 16:
        return 7;
    case 14:
        return 6;
    case 15:
    case 19:
        return 5;
    case 17:
    case 18:
    case 98:
        return 4;
    case 99:
        return 1;
    default:
        return 6;
    }
}

// The red status cell of a list kind: column and the text that makes it red.
std::pair<int, QString> statusCell(int kind)
{
    // The column is the index of the status in the field order of that kind: for indexes the
    // status is DATA8, hence 7. The text is compared exactly, including case.
    switch (kind) {
    case 1:
        return {7, QStringLiteral("INVALID")};
    case 12:
        return {7, QStringLiteral("DISABLED")};
    case 98:
        return {4, QStringLiteral("DISABLED")};
    case -1:
        return {3, QStringLiteral("INVALID")};
    // Column -1 equals no real column, so these kinds never get a red cell.
    default:
        return {-1, QString()};
    }
}

// Takes the words made by ConstraintTypeWord(), not the letters from the database. Words without
// an image of their own here, such as the view check option, go to the general lookup.
int objectListsConstraintImage(const QString& word)
{
    if (word == QLatin1String("PRIMARY KEY")) return otPrimaryKey;
    if (word == QLatin1String("FOREIGN KEY")) return otForeignKey;
    if (word == QLatin1String("CHECK")) return otCheck;
    if (word == QLatin1String("UNIQUE")) return otUnique;
    return ObjectTypeCodeOf(word);
}

} // namespace

// Picks the statement for a type, where -1 means all types. The choice fixes two things elsewhere:
// which binds exist, mirrored in NeedsObjectTypeBind(), and how many DATAn fields there are,
// mirrored in LoadObjects(). Change the three together.
QString BuildObjectListSql(int Type)
{
    if (OptDetails) {
        switch (Type) {
        case 0:
            return T1;
        case 1:
            return withWhere(T5, "OWNER", "INDEX_NAME");
        case 12:
            return withWhere(T6, "OWNER", "TRIGGER_NAME");
        case 13:
            return withWhere(T7, "SEQUENCE_OWNER", "SEQUENCE_NAME");
        case 14:
            return withWhere(T8, "OWNER", "CLUSTER_NAME");
        case 15:
            return withWhere(T9, "OWNER", "SYNONYM_NAME");
        default:
            break;
        }
    } else if (Type == 0) {
        // Must be tested before the 10 flag: with both flags set, the other order would pick T3.
        if (Server11OrLater) return T2;
        if (Server10OrLater)
            return T3.arg(IsDbaUser ? QStringLiteral("SYS.DBA_RECYCLEBIN")
                                    : QStringLiteral("USER_RECYCLEBIN"));
        return T4;
    }
    // Reached by types without a special detail statement and, with details off, by everything but
    // tables. Types 16 to 19 have their own views in either mode.
    switch (Type) {
    case 16:
        return T10;
    case 17:
        return T11;
    case 18:
        return withWhere(T12, "ROWNER", "RNAME");
    case 19:
        return withWhere(T13, "OWNER", "DB_LINK");
    default:
        break;
    }
    // With details off, indexes (1) and types 12 to 15 also end here and are told apart by the
    // OBJECT_TYPE bind. What remains, such as -1, gets the union.
    if (Type >= 0 && Type <= 20) return T4;
    return T14;
}

// True exactly for the statements that contain :OBJECT_TYPE, which are T2, T3, T4 and T14. The
// conditions repeat the choices of BuildObjectListSql(): type 1 gets T5 with details on, so no
// bind, and T4 with details off, so a bind.
bool NeedsObjectTypeBind(int Type)
{
    if (Type >= 16 && Type <= 19) return false;
    if (OptDetails && (Type == 0 || Type == 1 || (Type >= 12 && Type <= 15))) return false;
    return true;
}

// Turns the CONSTRAINT_TYPE letter of ALL_CONSTRAINTS into the word shown in the type column. A
// letter not known here is returned unchanged, so the row still shows something.
QString ConstraintTypeWord(const QString& Letter)
{
    if (Letter == QLatin1String("C")) return QStringLiteral("CHECK");
    if (Letter == QLatin1String("U")) return QStringLiteral("UNIQUE");
    if (Letter == QLatin1String("P")) return QStringLiteral("PRIMARY KEY");
    if (Letter == QLatin1String("R")) return QStringLiteral("FOREIGN KEY");
    if (Letter == QLatin1String("V")) return QStringLiteral("CHECK OPTION(VIEW)");
    if (Letter == QLatin1String("O")) return QStringLiteral("READ ONLY(VIEW)");
    return Letter;
}

// Leaves out constraints of dropped tables in the recycle bin and the read-only marks of views
// (letter O). The check option of views (V) stays in the list.
bool ListsConstraint(const QString& Name, const QString& Letter)
{
    return !IsRecycleBinName(Name) && ConstraintTypeWord(Letter) != QLatin1String("READ ONLY(VIEW)");
}

// --- The owner-data model ------------------------------------------------------------

void ObjectListModel::setItemCount(int count)
{
    beginResetModel();
    itemCount = count;
    endResetModel();
}

// Columns and kind change inside one reset, because data() uses the kind to decide which fields,
// images and red cells belong to the columns.
void ObjectListModel::setColumns(std::vector<ListColumn> cols, int listKind)
{
    beginResetModel();
    columns = std::move(cols);
    kind = listKind;
    endResetModel();
}

// The row must be valid; data() checks that first. Kind 99 fills two fields only, so there is no
// type in Fields[2] and all its rows share one image.
int ObjectListModel::imageOf(int row) const
{
    if (kind == 99) return dictionaryImage;
    const QString& type = (*records)[row]->Fields[2];
    return kind == 98 ? objectListsConstraintImage(type) : ObjectTypeCodeOf(type);
}

// The list is flat: a valid parent is a row, and rows have no children.
int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : itemCount;
}

int ObjectListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // Both limits matter: itemCount says what may be shown, the vector size says what exists.
    // Either can be the smaller one while a list is being loaded or cleared.
    if (!records || row < 0 || row >= itemCount || row >= static_cast<int>(records->size())) return {};
    const int col = index.column();
    const TSchemaObject& rec = *(*records)[row];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (col == 0) return rec.Fields[0];
        // The limit of 12 matches the widest list, tables with details, which fills Fields[0] to
        // Fields[11].
        if (col <= subItemCount(kind) && col < 12) return rec.Fields[col];
        return {};
    case Qt::DecorationRole:
        if (col == 0) return objectIcon(imageOf(row));
        return {};
    case Qt::UserRole + 1: // the image index that list readers take (ImageIndexRole)
        if (col == 0) return imageOf(row);
        return {};
    case Qt::TextAlignmentRole:
        if (col < static_cast<int>(columns.size()) && columns[col].right)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        if (!showInvalid) return {};
        const auto [statusCol, text] = statusCell(kind);
        // For a constraint list this is column 4 holding DISABLED; for the general list it is
        // column 3 holding INVALID.
        if (col == statusCol && rec.Fields[col] == text) return QBrush(Qt::red);
        return {};
    }
    default:
        return {};
    }
}

QVariant ObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size()))
        return {};
    if (role == Qt::DisplayRole) return columns[section].caption;
    if (role == Qt::TextAlignmentRole && columns[section].right)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// Reports changed contents without a reset, for use after the records were reordered in place. The
// selection stays on its row numbers, so SortByColumn() moves it itself. An empty list sends
// nothing, as it has no valid corner indexes.
void ObjectListModel::refreshAll()
{
    if (itemCount > 0) emit dataChanged(index(0, 0), index(itemCount - 1, qMax(0, columnCount() - 1)));
}

} // namespace zelvar::browser

using namespace zelvar::browser;

// --- Loading -------------------------------------------------------------------------------

void TfrmObjectList::ClearSchemaObjects()
{
    // The count goes to 0 before the records are freed, so that a repaint cannot ask for a row
    // whose record is gone.
    FModel->setItemCount(0);
    FSchemaObjects.clear();
}

// Brings the list back to its state before a load, including the sort memory: with FSortImage at
// -1 the next header click sorts ascending whatever the column.
void TfrmObjectList::ClearObjectList()
{
    ClearSchemaObjects();
    // A view has no selection model until it has been given a model.
    if (lvReport->selectionModel()) lvReport->selectionModel()->clearSelection();
    lblStatus->clear();
    FSortCaption.clear();
    FSortColumn = 0;
    FSortImage = -1;
    lvReport->header()->setSortIndicatorShown(false);
    // The loaders test this flag but do not reset it. Left set after a cancelled load, it would
    // end the next one before its first record.
    FCancelLoad = false;
}

void TfrmObjectList::SetupListColumns(int Kind)
{
    int kind = Kind;
    // These are the kinds with a column set of their own; the detail kinds count only while
    // details are on. The test must agree with BuildObjectListSql(), or the fields would appear
    // under the wrong captions.
    const bool own = Kind == 98 || Kind == 99 || (Kind >= 16 && Kind <= 19) ||
                     (OptDetails && (Kind == 0 || Kind == 1 || (Kind >= 12 && Kind <= 15)));
    if (!own) kind = -1;
    lvObject->setUpdatesEnabled(false);
    // The comment column depends on the type asked for, not on the mapped kind: tables without
    // details become kind -1 but still get it.
    FModel->setColumns(columnsOf(kind, Kind == 0), kind);
    FListKind = kind;
    QHeaderView* header = lvReport->header();
    header->setVisible(true);
    for (int i = 0; i < static_cast<int>(FModel->columns.size()); ++i) {
        const int w = FModel->columns[i].width;
        // Set after setColumns(), since the header sections must exist first. A width of -1
        // becomes the viewport width less 170, at least 50: a viewport of 800 gives 630, one of
        // 200 gives 50.
        lvReport->setColumnWidth(i, w > 0 ? w : qMax(50, lvReport->viewport()->width() - 170));
    }
    lvObject->setUpdatesEnabled(true);
    lvObject->update();
}

// Builds the LIKE pattern from the filter box. For EMP it gives %EMP% when OptFilterType1 is 2 and
// EMP% otherwise; an empty box gives %, which matches each name. Typed % and _ are passed on and
// act as wildcards.
QString TfrmObjectList::namePattern() const
{
    const QString text = cmbObjectFilter->currentText();
    if (text.isEmpty()) return QStringLiteral("%");
    if (OptFilterType1 == 2) return QLatin1Char('%') + text + QLatin1Char('%');
    return text + QLatin1Char('%');
}

// Works out type and owner from the selected tree node and keeps them with the name pattern in
// FItemType, FListOwner and FListName, from which LoadObjects() runs the query. Without a selected
// node nothing changes.
void TfrmObjectList::LoadObjectList()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node) return;
    const int image = node->data(0, Qt::UserRole).toInt();
    const bool schemaNode = image == 34 || image == 35;
    QTreeWidgetItem* parent = node->parent();
    int type = -1;
    QString owner = QStringLiteral("%");
    if (image == 31) {
        type = -1;
    } else if (OptTreeShow) {
        if (schemaNode) {
            type = -1;
            owner = node->text(0);
        } else {
            type = ObjectTypeCodeOfCaption(node->text(0));
            owner = parent ? parent->text(0) : QStringLiteral("%");
        }
    } else if (schemaNode) {
        type = parent ? ObjectTypeCodeOfCaption(parent->text(0)) : -1;
        owner = node->text(0);
    } else {
        type = ObjectTypeCodeOfCaption(node->text(0));
    }
    // 255 is the lookup's answer for a caption that is no object type; the list then covers all
    // types.
    if (type == 255) type = -1;
    FItemType = type;
    FListOwner = owner;
    FListName = namePattern();
    SetupListColumns(type);
    LoadObjects();
}

// Leaves the shared ObjQuery open on the first row for the reader. A database error is logged and
// gives false, so the caller need not catch it.
bool TfrmObjectList::OpenObjectList(int Type, const QString& Owner, const QString& Name)
{
    TOCIQuery* q = dmMain->ObjQuery;
    try {
        q->Close();
        q->SQL.SetText(BuildObjectListSql(Type));
        q->ParamByName(QStringLiteral("OWNER"))->SetAsString(Owner);
        q->ParamByName(QStringLiteral("OBJECT_NAME"))->SetAsString(Name);
        // Type -1 binds %, so that LIKE accepts each object type. Statements without this
        // parameter are left alone.
        if (NeedsObjectTypeBind(Type))
            q->ParamByName(QStringLiteral("OBJECT_TYPE"))
                ->SetAsString(Type == -1 ? QStringLiteral("%") : ObjectTypeName(Type));
        q->Open();
        return true;
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ一覧取得(SELECT)"), e.Message());
        return false;
    }
}

// Appends one record per row until the end or a cancel; rows read before a cancel are kept. Names
// go to the fields by position, so their order decides the columns. intFrom and intTo are field
// indexes from 0, both included, for values to be read as integers.
void TfrmObjectList::readRows(TOCIQuery& q, const QStringList& names, bool skipRecycleBin, int intFrom,
                              int intTo)
{
    // The fields are looked up once, before the loop, which saves a search by name for each value
    // of each row.
    std::vector<TField*> fields;
    fields.reserve(names.size());
    for (const QString& n : names)
        fields.push_back(q.FieldByName(n));
    MessagePump pump;
    while (!q.Eof()) {
        pump();
        if (FCancelLoad) break;
        // The first name must be the object name. The query has to move on before continue, or the
        // loop would stay on this row for ever.
        if (skipRecycleBin && IsRecycleBinName(fields[0]->AsString())) {
            q.Next();
            continue;
        }
        auto rec = std::make_unique<TSchemaObject>();
        for (size_t i = 0; i < fields.size(); ++i) {
            const int field = static_cast<int>(i);
            if (field >= intFrom && field <= intTo) {
                const int v = fields[i]->AsInteger();
                // A zero is shown as an empty cell.
                rec->Fields[i] = v == 0 ? QString() : QString::number(v);
            } else {
                rec->Fields[i] = fields[i]->AsString();
            }
        }
        // The model's count is still 0 here, so a repaint from the message pump does not show a
        // half-read list.
        FSchemaObjects.push_back(std::move(rec));
        q.Next();
    }
}

namespace {

QStringList dataNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("DATA%1").arg(i);
    return names;
}

} // namespace

void TfrmObjectList::LoadObjects()
{
    // A drop target (the query designer) reads the listed owner and type from the views.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(lvReport), static_cast<QAbstractItemView*>(lvIcons)}) {
        view->setProperty("ListOwner", FListOwner);
        view->setProperty("ListObjectType", FItemType);
    }
    // A failed open returns before anything is cleared, so the earlier records stay in memory.
    if (!OpenObjectList(FItemType, FListOwner, FListName)) return;
    ClearSchemaObjects();
    TOCIQuery& q = *dmMain->ObjQuery;
    try {
        // Each branch reads as many fields as its statement has aliases. For tables with details,
        // 8 and 9 are DATA9 and DATA10, the row count and the row length. In the last branch
        // tables have a seventh field, the comment, from server 10 on, because T2 and T3 supply it
        // and T4 does not.
        const int t = FItemType;
        if (OptDetails && t == 0)
            readRows(q, dataNames(12), true, 8, 9);
        else if (OptDetails && t == 1)
            readRows(q, dataNames(8), true);
        else if (OptDetails && t == 12)
            readRows(q, dataNames(8), false);
        else if (OptDetails && t == 13)
            readRows(q, dataNames(10), false);
        else if (OptDetails && t == 14)
            readRows(q, dataNames(7), false);
        else if (OptDetails && t == 15)
            readRows(q, dataNames(6), false);
        else if (t == 16)
            readRows(q, dataNames(7), false);
        else if (t == 17)
            readRows(q, dataNames(4), false);
        else if (t == 18)
            readRows(q, dataNames(5), false);
        else if (t == 19)
            readRows(q, dataNames(6), false);
        else
            readRows(q, dataNames(t == 0 && (Server10OrLater || Server11OrLater) ? 7 : 6), true);
    } catch (const EDatabaseError& e) {
        // An error while fetching ends the reading only; the rows read so far are still sorted and
        // shown below.
        WriteEventLog(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ一覧取得(SELECT)"), e.Message());
    }
    // Sorting comes before setItemCount(), so the views first see the rows in their final order.
    SortRecords(0, true);
    FSortColumn = 0;
    // In this form 40 stands for ascending and 39 for descending. With column 0 recorded as
    // ascending, a first click on its header turns the order round.
    FSortImage = 40;
    lvReport->header()->setSortIndicatorShown(true);
    lvReport->header()->setSortIndicator(0, Qt::AscendingOrder);
    FModel->setItemCount(static_cast<int>(FSchemaObjects.size()));
}

// Lists constraints for the schema given by the tree, or for all owners if the selection names
// none. Unlike the object lists, the WHERE clause is built from the conditions that apply.
void TfrmObjectList::LoadConstraintList()
{
    SetupListColumns(98);
    QTreeWidgetItem* node = selectedNode();
    QString owner;
    if (node) {
        const int image = node->data(0, Qt::UserRole).toInt();
        if (OptTreeShow) {
            if (node->parent()) {
                const int pImage = node->parent()->data(0, Qt::UserRole).toInt();
                if (pImage == 34 || pImage == 35) owner = node->parent()->text(0);
            }
        } else if (image == 34 || image == 35) {
            owner = node->text(0);
        }
    }
    const QString filter = cmbObjectFilter->currentText();
    QStringList conditions;
    // With a schema and a filter both set, the clause becomes OWNER = :OWNER AND CONSTRAINT_NAME
    // LIKE :PATTERN; with neither there is no WHERE at all. The binds further down repeat the same
    // two tests and must stay in step with them.
    if (!owner.isEmpty()) conditions << QStringLiteral("OWNER = :OWNER");
    if (!filter.isEmpty()) conditions << QStringLiteral("CONSTRAINT_NAME LIKE :PATTERN");
    QString sql = QStringLiteral("/* Zelvar */ SELECT CONSTRAINT_NAME DATA1,OWNER DATA2,\r\nCONSTRAINT_TYPE "
                                 "DATA3,TABLE_NAME DATA4,STATUS "
                                 "DATA5\r\nFROM SYS.ALL_CONSTRAINTS");
    if (!conditions.isEmpty()) sql += QStringLiteral("\r\nWHERE ") + conditions.join(QStringLiteral(" AND "));
    // Orders by name and then by type letter. The list is shown in this order, without a call to
    // SortRecords().
    sql += QStringLiteral("\r\nORDER BY 1,3");
    TOCIQuery* q = dmMain->ObjQuery;
    try {
        q->Close();
        q->SQL.SetText(sql);
        if (!owner.isEmpty()) q->ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
        if (!filter.isEmpty()) q->ParamByName(QStringLiteral("PATTERN"))->SetAsString(namePattern());
        q->Open();
        ClearSchemaObjects();
        const std::vector<TField*> f = {
            q->FieldByName(QStringLiteral("DATA1")), q->FieldByName(QStringLiteral("DATA2")),
            q->FieldByName(QStringLiteral("DATA3")), q->FieldByName(QStringLiteral("DATA4")),
            q->FieldByName(QStringLiteral("DATA5"))};
        MessagePump pump;
        while (!q->Eof()) {
            pump();
            if (FCancelLoad) break;
            const QString name = f[0]->AsString();
            const QString letter = f[2]->AsString();
            if (ListsConstraint(name, letter)) {
                auto rec = std::make_unique<TSchemaObject>();
                rec->Fields[0] = name;
                rec->Fields[1] = f[1]->AsString();
                // The word is stored rather than the letter, because imageOf() picks the icon from
                // this field.
                rec->Fields[2] = ConstraintTypeWord(letter);
                rec->Fields[3] = f[3]->AsString();
                rec->Fields[4] = f[4]->AsString();
                FSchemaObjects.push_back(std::move(rec));
            }
            q->Next();
        }
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("制約一覧取得(SELECT)"), e.Message());
    }
    // Taken from the vector and not from a counter, so it is also right after a cancel or an error
    // part-way.
    FModel->setItemCount(static_cast<int>(FSchemaObjects.size()));
}

// The pattern selects the dictionary views on the server; the filter box then narrows them here,
// row by row and without regard to case.
void TfrmObjectList::LoadDictionaryList(const QString& Caption, const QString& Pattern)
{
    SetupListColumns(99);
    // A caption without a node code (255) gets image 27. The image applies to the whole list, as
    // kind 99 has no type field.
    FModel->dictionaryImage = DictionaryNodeCode(Caption) == 255 ? 27 : DictionaryNodeCode(Caption);
    const QString filter = cmbObjectFilter->currentText().toUpper();
    TOCIQuery* q = dmMain->ObjQuery;
    try {
        q->Close();
        q->SQL.SetText(
            QStringLiteral("/* Zelvar */ SELECT TABLE_NAME DATA1,COMMENTS DATA2 FROM DICTIONARY\r\n"
                           "WHERE TABLE_NAME LIKE :TABLE_NAME ORDER BY TABLE_NAME"));
        q->ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(Pattern);
        q->Open();
        ClearSchemaObjects();
        TField* name = q->FieldByName(QStringLiteral("DATA1"));
        TField* comment = q->FieldByName(QStringLiteral("DATA2"));
        MessagePump pump;
        while (!q->Eof()) {
            pump();
            if (FCancelLoad) break;
            const QString n = name->AsString();
            const QString upper = n.toUpper();
            // With the filter TAB, USER_TABLES matches if OptFilterType1 is 2, which searches
            // inside the name; otherwise the name must begin with TAB.
            const bool match =
                filter.isEmpty() || (OptFilterType1 == 2 ? upper.contains(filter) : upper.startsWith(filter));
            if (match) {
                auto rec = std::make_unique<TSchemaObject>();
                rec->Fields[0] = n;
                rec->Fields[1] = comment->AsString();
                FSchemaObjects.push_back(std::move(rec));
            }
            q->Next();
        }
    } catch (const EDatabaseError& e) {
        WriteEventLog(1, QStringLiteral("ﾃﾞｨｸｼｮﾅﾘ一覧取得(SELECT)"), e.Message());
    }
    FModel->setItemCount(static_cast<int>(FSchemaObjects.size()));
}

// --- Sorting and finding -------------------------------------------------------------------

void TfrmObjectList::SortRecords(int Field, bool Ascending)
{
    const auto before = [Field, Ascending](const std::unique_ptr<TSchemaObject>& a,
                                           const std::unique_ptr<TSchemaObject>& b) {
        const int c = QString::compare(a->Fields[Field], b->Fields[Field], Qt::CaseSensitive);
        // Equal fields give false in both directions, as std::sort requires. Writing the
        // descending case as "not less" would break that rule.
        return Ascending ? c < 0 : c > 0;
    };
    // the lists' statements mostly give their rows in this order already: one pass sees it
    if (!std::is_sorted(FSchemaObjects.begin(), FSchemaObjects.end(), before))
        std::sort(FSchemaObjects.begin(), FSchemaObjects.end(), before);
}

// Returns the first match in the present order, ignoring case, or -1. An empty text matches the
// first row of a list that has rows.
int TfrmObjectList::FindObjectByPrefix(const QString& Text) const
{
    const QString upper = Text.toUpper();
    for (int i = 0; i < FModel->itemCount; ++i)
        if (FSchemaObjects[i]->Fields[0].toUpper().startsWith(upper)) return i;
    return -1;
}

// Acts in view style 4 and on a list with rows; otherwise the click is ignored and the stored sort
// state stays as it was.
void TfrmObjectList::SortByColumn(int Column)
{
    if (FViewStyle != 4 || FModel->itemCount == 0) return;
    QList<int> selected = SelectedItems();
    if (selected.isEmpty()) selected = {0};
    // Rows are selected by number, and the sort gives the numbers to other records. The name is
    // therefore kept here and searched again afterwards; with nothing selected, the first row
    // stands in.
    FSortCaption = FSchemaObjects[selected.first()]->Fields[0];
    lvReport->selectionModel()->clearSelection();
    // A new column starts ascending, and the same column alternates: after 40 comes 39, then 40
    // again. This must be worked out before the two fields are overwritten below.
    const bool ascending = FSortColumn != Column || FSortImage == -1 || FSortImage == 39;
    FSortColumn = Column;
    FSortImage = ascending ? 40 : 39;
    lvReport->header()->setSortIndicatorShown(true);
    lvReport->header()->setSortIndicator(Column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Records have sortable fields up to index 11, the same limit as in data().
    if (Column < 12) SortRecords(Column, ascending);
    FModel->refreshAll();
    const int found = FindObjectByPrefix(FSortCaption);
    if (found >= 0) SelectItem(found, true);
    lvReport->setFocus();
    lvReport->viewport()->update();
}

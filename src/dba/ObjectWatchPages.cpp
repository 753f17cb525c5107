// The analyses of the object watch window: each reads its statement and fills its list.
// A database error is written to the event log with the page's tag; the list keeps the
// rows read before it.
#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/InstanceReaders.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/StorageAdmin.h"
#include "dba/ObjectWatchWindow.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/Format.h"
#include "shell/BookmarkBar.h"
#include "shell/WindowOpeners.h"

#include <QComboBox>
#include <QStyle>
#include <cmath>

using zelvar::core::fieldText;

namespace {

// The image source may be unset; the rows then get an empty icon and the lists still work.
QIcon objectImage(int image)
{
    const auto& images = zelvar::shell::bookmarkImages();
    return images ? images(image) : QIcon();
}

// The new item belongs to the list. A negative image means no icon and no stored index; otherwise
// the index is kept in the item's data beside the icon, so that it can be read back later.
QTreeWidgetItem* addRow(TListViewEx* list, const QStringList& texts, int image)
{
    auto* item = new QTreeWidgetItem(list, texts);
    if (image >= 0) {
        item->setData(0, zelvar::shell::ImageIndexRole, image);
        item->setIcon(0, objectImage(image));
    }
    return item;
}

// Runs one of the data module's watch queries with its parameters and hands every row
// to fill; the query is closed again afterwards. False after a database error, which
// is logged with the tag.
bool runWatchQuery(TOCIQuery* q, const QStringList& values, const QString& tag,
                   const std::function<void(TOCIQuery&)>& fill)
{
    // Without a data module the callers pass null, and the page stays empty with no entry in the
    // log.
    if (!q) return false;
    bool ok = true;
    try {
        // A query still open from an earlier run is closed before its parameters change.
        q->Close();
        // Values are bound by position, and the loop ends with the shorter of the two lists.
        // Surplus values are ignored, while a parameter without a value keeps whatever it held
        // before.
        for (int i = 0; i < values.size() && i < q->Params().Count(); ++i)
            q->Params().Items(i)->SetAsString(values[i]);
        q->Open();
        for (; !q->Eof(); q->Next())
            fill(*q);
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, tag, e.Message());
        ok = false;
    }
    // Reached after a complete run and after a logged database error alike, so the shared query
    // does not stay open in either case.
    q->Close();
    return ok;
}

// The number is the page's index in lvAnalyze, so a log entry leads back to the list it belongs
// to.
QString pageTag(int page)
{
    return QStringLiteral("ｵﾌﾞｼﾞｪｸﾄの分析(%1)").arg(page);
}

// Oracle stores unquoted names in upper case, so the logon name is raised to match the owner
// columns of the dictionary.
QString owner()
{
    return CurrentUser.toUpper();
}

} // namespace

// Shows the storage figures per table and partition, with the arithmetic left to the query. The
// other pages that use runWatchQuery have the same shape: clear the list, then let the lambda turn
// one query row into one list row.
void TfrmObjectWatch::AnalyzeWasteful()
{
    TListViewEx* list = lvAnalyze[1];
    // Painting is off while the rows are added, which avoids flicker and repeated redraws. It
    // needs the matching call at the end, or the list would stay frozen.
    list->setUpdatesEnabled(false);
    list->clear();
    runWatchQuery(dmMain ? dmMain->AnaQuery1 : nullptr, {owner()}, pageTag(1), [&](TOCIQuery& q) {
        const QString table = fieldText(q, QStringLiteral("TABLE_NAME"));
        // This return leaves just the lambda: the row is skipped and runWatchQuery goes on with
        // the next one.
        if (IsRecycleBinName(table)) return;
        auto* item =
            addRow(list,
                   {table, fieldText(q, QStringLiteral("PARTITION_NAME")),
                    fieldText(q, QStringLiteral("AVG_ROW_LEN")), fieldText(q, QStringLiteral("NUM_ROWS")),
                    fieldText(q, QStringLiteral("ROWS_PER_BLOCK")), fieldText(q, QStringLiteral("KB")),
                    fieldText(q, QStringLiteral("EMPTY_KB")), fieldText(q, QStringLiteral("USED_KB")),
                    fieldText(q, QStringLiteral("EST_KB"))},
                   0);
        // Columns 0 and 1 are names; the seven figures in columns 2 to 8 are right-aligned so that
        // their digits line up.
        for (int c = 2; c < 9; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    });
    list->setUpdatesEnabled(true);
}

// The analysis states of table, partition and index are shown as the query delivers them; nothing
// is judged here. Recycle bin tables are skipped as on the first page.
void TfrmObjectWatch::AnalyzeStatistics()
{
    TListViewEx* list = lvAnalyze[2];
    list->setUpdatesEnabled(false);
    list->clear();
    runWatchQuery(dmMain ? dmMain->AnaQuery2 : nullptr, {owner()}, pageTag(2), [&](TOCIQuery& q) {
        const QString table = fieldText(q, QStringLiteral("TABLE_NAME"));
        if (IsRecycleBinName(table)) return;
        addRow(list,
               {table, fieldText(q, QStringLiteral("PARTITION_NAME")),
                fieldText(q, QStringLiteral("INDEX_NAME")), fieldText(q, QStringLiteral("TABLE_OWNER")),
                fieldText(q, QStringLiteral("INDEX_OWNER")),
                fieldText(q, QStringLiteral("TABLE_ANALYZE_STAT")),
                fieldText(q, QStringLiteral("PART_ANALYZE_STAT")),
                fieldText(q, QStringLiteral("INDEX_ANALYZE_STAT"))},
               0);
    });
    list->setUpdatesEnabled(true);
}

// The tablespaces of the table and of the partition stay in separate columns, because the two can
// differ.
void TfrmObjectWatch::AnalyzeNoIndex()
{
    TListViewEx* list = lvAnalyze[3];
    list->setUpdatesEnabled(false);
    list->clear();
    runWatchQuery(dmMain ? dmMain->AnaQuery3 : nullptr, {owner()}, pageTag(3), [&](TOCIQuery& q) {
        addRow(list,
               {fieldText(q, QStringLiteral("TABLE_NAME")), fieldText(q, QStringLiteral("PARTITION_NAME")),
                fieldText(q, QStringLiteral("TABLESPACE_NAME")),
                fieldText(q, QStringLiteral("PARTITION_TS"))},
               0);
    });
    list->setUpdatesEnabled(true);
}

void TfrmObjectWatch::AnalyzeIndexColumns()
{
    TListViewEx* list = lvAnalyze[4];
    list->setUpdatesEnabled(false);
    list->clear();
    // The owner is passed twice because binding goes by position and this query takes it in two
    // places.
    runWatchQuery(dmMain ? dmMain->AnaQuery4 : nullptr, {owner(), owner()}, pageTag(4), [&](TOCIQuery& q) {
        const QString table = fieldText(q, QStringLiteral("TABLE_NAME"));
        if (IsRecycleBinName(table)) return;
        addRow(list,
               {table, fieldText(q, QStringLiteral("INDEX_NAME")),
                fieldText(q, QStringLiteral("COLUMN_NAME")), fieldText(q, QStringLiteral("COLUMN_POSITION")),
                fieldText(q, QStringLiteral("INDEX_TYPE")), fieldText(q, QStringLiteral("UNIQUENESS"))},
               0);
    });
    list->setUpdatesEnabled(true);
}

// The type text serves twice, as a column and as the source of the icon, so objects of mixed types
// can be told apart in one list.
void TfrmObjectWatch::AnalyzeInvalid()
{
    TListViewEx* list = lvAnalyze[5];
    list->setUpdatesEnabled(false);
    list->clear();
    runWatchQuery(dmMain ? dmMain->AnaQuery5 : nullptr, {owner()}, pageTag(5), [&](TOCIQuery& q) {
        const QString type = fieldText(q, QStringLiteral("OBJECT_TYPE"));
        addRow(list,
               {fieldText(q, QStringLiteral("OBJECT_NAME")), type, fieldText(q, QStringLiteral("STATUS"))},
               ObjectTypeCodeOf(type));
    });
    list->setUpdatesEnabled(true);
}

void TfrmObjectWatch::AnalyzeResources()
{
    TListViewEx* list = lvAnalyze[6];
    list->setUpdatesEnabled(false);
    list->clear();
    // This query takes no parameters, hence the empty value list.
    runWatchQuery(dmMain ? dmMain->AnaQuery6 : nullptr, {}, pageTag(6), [&](TOCIQuery& q) {
        const QString name = fieldText(q, QStringLiteral("RESOURCE_NAME"));
        QString description;
        // The description does not come from the database: it is looked up by resource name and
        // returned through the second argument.
        ResourceLimitDescription(name, description);
        auto* item = addRow(list,
                            {name, fieldText(q, QStringLiteral("NOW")), fieldText(q, QStringLiteral("MAX")),
                             fieldText(q, QStringLiteral("INIT")), description},
                            -1);
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    });
    list->setUpdatesEnabled(true);
}

// Works in two passes: the first collects the segments of the chosen type, the second asks for the
// unused space of each. The three statements give their columns the same aliases, so one reader
// serves them all, and the literal OBJECT_TYPE is later passed on to GetUnusedSpace. A choice
// other than INDEX or CLUSTER is treated as TABLE.
void TfrmObjectWatch::AnalyzeHighWater()
{
    TListViewEx* list = lvAnalyze[7];
    list->setUpdatesEnabled(false);
    list->clear();
    const QString type = cmbObjectType->currentText();
    QString sql;
    int image = 0;
    if (type == QStringLiteral("INDEX")) {
        sql = QStringLiteral(
            "/* Zelvar */ SELECT INDEX_NAME OBJECT_NAME,OWNER,'INDEX' OBJECT_TYPE,TABLESPACE_NAME "
            "FROM SYS.ALL_INDEXES  WHERE OWNER=:OWNER");
        image = 1;
    } else if (type == QStringLiteral("CLUSTER")) {
        sql = QStringLiteral(
            "/* Zelvar */ SELECT CLUSTER_NAME OBJECT_NAME,OWNER,'CLUSTER' OBJECT_TYPE,TABLESPACE_NAME "
            "FROM SYS.ALL_CLUSTERS WHERE OWNER=:OWNER");
        image = 14;
    } else {
        sql = QStringLiteral(
            "/* Zelvar */ SELECT TABLE_NAME OBJECT_NAME,OWNER,'TABLE' OBJECT_TYPE,TABLESPACE_NAME "
            "FROM SYS.ALL_TABLES WHERE OWNER=:OWNER");
    }
    // the rows first: the space of each is read with a statement of its own
    QList<QStringList> rows;
    zelvar::core::runReader(2, pageTag(7), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(q, sql, {QStringLiteral("OWNER")}, {owner()});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QStringList row{
                fieldText(q, QStringLiteral("OBJECT_NAME")), fieldText(q, QStringLiteral("OWNER")),
                fieldText(q, QStringLiteral("OBJECT_TYPE")), fieldText(q, QStringLiteral("TABLESPACE_NAME"))};
            // The dictionary leaves the tablespace empty for partitioned objects, among others,
            // which have no single segment to measure, so such rows are dropped here together with
            // recycle bin objects.
            if (row[3].isEmpty() || IsRecycleBinName(row[0])) continue;
            rows << row;
        }
    });
    auto number = [](double v) { return FormatFloat(QStringLiteral("#,##0"), v); };
    // The row is copied on purpose, as the figures are appended to it for display while the
    // collected list stays as it was read.
    for (QStringList row : rows) {
        TUnusedSpaceInfo info;
        // If the space cannot be read, the object is still listed with its four texts and its
        // figure columns stay blank.
        if (GetUnusedSpace(row[1], row[0], row[2], QString(), info)) {
            // Percentage of blocks below the unused part: with 128 blocks in total and 32 unused
            // it is 96 * 100 / 128 = 75. A total of zero gives 0 and avoids the division.
            const double used =
                info.TotalBlocks == 0
                    ? 0
                    : std::round((info.TotalBlocks - info.UnusedBlocks) * 100 / info.TotalBlocks);
            row << number(used) << number(info.TotalBlocks) << number(info.TotalBytes / 1024)
                << number(info.UnusedBlocks) << number(info.UnusedBytes / 1024) << number(info.LastUsedBlock);
        }
        auto* item = addRow(list, row, image);
        // Columns 4 to 9 are the six figures appended above.
        for (int c = 4; c < 10; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    list->setUpdatesEnabled(true);
}

// Reads the user's segments into FExtents and leaves the display to FillExtentList, so the list
// can be drawn again without another query. The statement sorts by number of extents, and that
// order carries through to the rows.
void TfrmObjectWatch::AnalyzeExtents()
{
    FExtents.clear();
    zelvar::core::runReader(2, QStringLiteral("エクステント情報取得"), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT SEGMENT_NAME,SEGMENT_TYPE,BYTES,EXTENTS,"
                           "MAX_EXTENTS FROM USER_SEGMENTS ORDER BY EXTENTS DESC"),
            {}, {});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TWatchExtentsInfo info;
            info.SegmentName = fieldText(q, QStringLiteral("SEGMENT_NAME"));
            info.SegmentType = fieldText(q, QStringLiteral("SEGMENT_TYPE"));
            info.Bytes = zelvar::core::fieldFloat(q, QStringLiteral("BYTES"));
            info.Extents = zelvar::core::fieldFloat(q, QStringLiteral("EXTENTS"));
            info.MaxExtents = zelvar::core::fieldFloat(q, QStringLiteral("MAX_EXTENTS"));
            FExtents << info;
        }
    });
    FillExtentList();
}

// Draws from FExtents alone and needs no database access, so it can be called repeatedly.
void TfrmObjectWatch::FillExtentList()
{
    TListViewEx* list = lvAnalyze[8];
    list->setUpdatesEnabled(false);
    list->clear();
    for (const TWatchExtentsInfo& info : FExtents) {
        // Filtered at display time; FExtents itself still holds the recycle bin segments.
        if (IsRecycleBinName(info.SegmentName)) continue;
        // Oracle reports 2147483645 for a segment without an extent limit. A double holds this
        // whole number exactly, so the equality test is reliable.
        const QString max = info.MaxExtents == 2147483645.0
                                ? QStringLiteral("UNLIMITED")
                                : FormatFloat(QStringLiteral("##0"), info.MaxExtents);
        auto* item = addRow(list,
                            {info.SegmentName, info.SegmentType, FormatByteSizeInt(info.Bytes),
                             FormatFloat(QStringLiteral("##0"), info.Extents), max},
                            ObjectTypeCodeOf(info.SegmentType));
        for (int c = 2; c < 5; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // many extents: the segment is fragmented
        const QColor colour = info.Extents >= 5 ? QColor(Qt::red) : QColor(Qt::black);
        for (int c = 0; c < 5; ++c)
            item->setForeground(c, colour);
    }
    list->setUpdatesEnabled(true);
}

void TfrmObjectWatch::AnalyzeCacheAdvice()
{
    TListViewEx* list = lvAnalyze[9];
    list->setUpdatesEnabled(false);
    list->clear();
    zelvar::core::runReader(2, QStringLiteral("ｷｬｯｼｭ･ｱﾄﾞﾊﾞｲｽ取得(SELECT)"), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(q,
                                    QStringLiteral("/* Zelvar */ SELECT NAME A1,SIZE_FOR_ESTIMATE A2,\r\n"
                                                   "ESTD_PHYSICAL_READ_FACTOR A3 FROM V$DB_CACHE_ADVICE"),
                                    {}, {});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // The factor is kept as text because it is both shown and compared. Just the exact
            // text 1 earns the coloured background below; 0.98 or 1.02 does not. The loop does not
            // stop at a match, so several rows can be marked.
            const QString factor = fieldText(q, QStringLiteral("A3"));
            auto* item = addRow(
                list, {fieldText(q, QStringLiteral("A1")), fieldText(q, QStringLiteral("A2")), factor}, -1);
            // addRow was given -1 and set no icon, so the drive symbol from the window's style is
            // put in here.
            item->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            // the row of the cache as it is now
            if (factor == QStringLiteral("1"))
                for (int c = 0; c < 3; ++c)
                    item->setBackground(c, QColor(0xFF, 0xDE, 0xAD));
        }
    });
    list->setUpdatesEnabled(true);
}

// Follows the pattern of the extents page: the records go into FCache first and FillCacheList
// draws them. After a database error the rows read up to then are still drawn. The WHERE clause
// limits the cache to stored program units.
void TfrmObjectWatch::AnalyzeCachedPrograms()
{
    FCache.clear();
    zelvar::core::runReader(2, QStringLiteral("PL/SQLｵﾌﾞｼﾞｪｸﾄ取得(SELECT)"), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(q,
                                    QStringLiteral("/* Zelvar */ SELECT OWNER,NAME,TYPE,SHARABLE_MEM,\r\n"
                                                   "LOADS,LOCKS, PINS, KEPT\r\n"
                                                   "FROM V$DB_OBJECT_CACHE\r\n"
                                                   "WHERE TYPE IN ('PACKAGE', 'PACKAGE BODY', 'FUNCTION', "
                                                   "'PROCEDURE')\r\n"
                                                   "ORDER BY SHARABLE_MEM DESC"),
                                    {}, {});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TCacheInfo info;
            info.Owner = fieldText(q, QStringLiteral("OWNER"));
            info.Name = fieldText(q, QStringLiteral("NAME"));
            info.Type = fieldText(q, QStringLiteral("TYPE"));
            info.SharableMem = zelvar::core::fieldFloat(q, QStringLiteral("SHARABLE_MEM"));
            info.Loads = zelvar::core::fieldInt(q, QStringLiteral("LOADS"));
            info.Locks = zelvar::core::fieldInt(q, QStringLiteral("LOCKS"));
            info.Pins = zelvar::core::fieldInt(q, QStringLiteral("PINS"));
            info.Kept = fieldText(q, QStringLiteral("KEPT"));
            FCache << info;
        }
    });
    FillCacheList();
}

// Rows keep the order of FCache, which is largest memory first from the statement. The size column
// holds formatted text, so the order could not be recovered reliably by comparing the cells.
void TfrmObjectWatch::FillCacheList()
{
    TListViewEx* list = lvAnalyze[10];
    list->setUpdatesEnabled(false);
    list->clear();
    for (const TCacheInfo& info : FCache) {
        auto* item = addRow(list,
                            {info.Name, info.Owner, info.Type, FormatByteSizeInt(info.SharableMem),
                             FormatFloat(QStringLiteral("##0"), info.Loads),
                             FormatFloat(QStringLiteral("##0"), info.Locks), info.Kept},
                            ObjectTypeCodeOf(info.Type));
        for (int c = 3; c < 6; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    list->setUpdatesEnabled(true);
}

// Lists the indexes under usage monitoring, narrowed by the choice in cmbUsed. An index that has
// never been monitored does not appear in V$OBJECT_USAGE, so its absence here says nothing about
// its use.
void TfrmObjectWatch::AnalyzeIndexUsage()
{
    TListViewEx* list = lvAnalyze[11];
    list->setUpdatesEnabled(false);
    list->clear();
    QString sql = QStringLiteral("/* Zelvar */ SELECT TABLE_NAME,INDEX_NAME,MONITORING,\r\n"
                                 "USED,START_MONITORING,END_MONITORING FROM V$OBJECT_USAGE");
    // Index 1 keeps the unused indexes and 2 the used ones. Any other value, including -1 for no
    // selection, adds no condition.
    const int used = cmbUsed->currentIndex();
    if (used == 1)
        sql += QStringLiteral("\r\nWHERE USED='NO'");
    else if (used == 2)
        sql += QStringLiteral("\r\nWHERE USED='YES'");
    // Appended after the optional condition, because SQL requires ORDER BY to follow WHERE.
    sql += QStringLiteral("\r\nORDER BY TABLE_NAME");
    zelvar::core::runReader(2, QStringLiteral("不要な索引取得(SELECT)"), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(q, sql, {}, {});
        q.Open();
        // Anything other than YES, an empty field included, is shown as the dash.
        const QString yes = QStringLiteral("YES"), mark = QStringLiteral("○"), none = QStringLiteral("－");
        for (; !q.Eof(); q.Next())
            addRow(list,
                   {fieldText(q, QStringLiteral("TABLE_NAME")), fieldText(q, QStringLiteral("INDEX_NAME")),
                    fieldText(q, QStringLiteral("MONITORING")) == yes ? mark : none,
                    fieldText(q, QStringLiteral("USED")) == yes ? mark : none,
                    fieldText(q, QStringLiteral("START_MONITORING")),
                    fieldText(q, QStringLiteral("END_MONITORING"))},
                   0);
    });
    list->setUpdatesEnabled(true);
}

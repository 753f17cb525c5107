// The readers of the session monitor's pages: the five lists of the upper half and the
// eight detail pages of the session selected there.
#include "dba/SessionMonitor.h"

#include "components/EditorEx.h"
#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "shell/BookmarkBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <functional>

namespace {

// Runs one read on the data module's dictionary query. A database error goes to the event
// log with the tag and gives false; the rows read before it stay in the list.
bool readPage(const QString& tag, const QString& sql, const QList<std::pair<QString, QVariant>>& binds,
              const std::function<void(TOCIQuery&)>& eachRow)
{
    // Without a data module there is nothing to read from, and the false comes back with no entry
    // in the event log, unlike a database error.
    TOCIQuery* q = dmMain ? dmMain->DicQuery : nullptr;
    if (!q) return false;
    try {
        // The same DicQuery serves every reader that goes through here, so it is closed before its
        // SQL is replaced. For the same reason eachRow must not start another readPage: that would
        // take away the cursor the loop below is standing on.
        q->Close();
        q->SQL.SetText(sql);
        // An int is bound as an integer and every other type as text, so a 64-bit value handed in
        // as a QVariant would reach the server as a string. The names carry no leading colon.
        for (const auto& [name, value] : binds) {
            if (value.typeId() == QMetaType::Int)
                q->ParamByName(name)->SetAsInteger(value.toInt());
            else
                q->ParamByName(name)->SetAsString(value.toString());
        }
        q->Open();
        for (; !q->Eof(); q->Next())
            eachRow(*q);
        q->Close();
        return true;
    } catch (const EDatabaseError& e) {
        // The shared query is closed on failure too, so the next reader does not find it open.
        // Only EDatabaseError is caught; any other exception passes on to the caller.
        q->Close();
        WriteEventLog(2, tag, e.Message());
        return false;
    }
}

// Gives an empty string both for NULL and for a column the result does not have. A name that
// differs from the alias in the SQL therefore shows as a blank cell, not as an error.
QString text(const TOCIQuery& q, const char* name)
{
    const TField* f = q.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Like text(), but a column of binary type is formatted by FormatRawValue. It looks at the type
// the field reports, so a raw column the SQL has already turned into text with RAWTOHEX is taken
// as it is.
QString rawText(const TOCIQuery& q, const char* name)
{
    QString t;
    if (const TField* f = q.FindField(QString::fromLatin1(name))) {
        if (f->IsNull()) return QString();
        if (f->DataType() == ftBytes || f->DataType() == ftVarBytes)
            FormatRawValue(f, t);
        else
            t = f->AsString();
    }
    return t;
}

// NULL and a missing column both come back as 0, so a caller cannot tell them from a real zero.
int64_t number(const TOCIQuery& q, const char* name)
{
    const TField* f = q.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// The caption goes to column 0 and sub item k to column k + 1, so the order of the strings at each
// call has to follow the column headings. The item is created with the list as its parent, which
// appends it and makes the list its owner.
QTreeWidgetItem* sessionMonitorPagesAddRow(TListViewEx* list, const QString& caption,
                                           const QStringList& subItems)
{
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, caption);
    for (int k = 0; k < subItems.size(); ++k)
        item->setText(k + 1, subItems[k]);
    return item;
}

// Pads to 12 places on the left so that comparing the captions as text gives the order of the
// numbers: 9 becomes eleven blanks and a 9, and so sorts before 142, which gets nine blanks.
// Unpadded, "142" would come before "9".
QString sidText(int64_t sid)
{
    return QString::asprintf("%12lld", static_cast<long long>(sid));
}

// The same padding with 5 places. A longer number is not cut, but it no longer lines up or sorts
// with the shorter ones.
QString serialText(int64_t serial)
{
    return QString::asprintf("%5lld", static_cast<long long>(serial));
}

// The file name of a program path (either separator).
QString programFile(const QString& path)
{
    // A separator that does not occur gives -1, so the larger index is the last separator of
    // either kind. For C:\bin\sqlplus.exe that is 6, and the text from 7 on is sqlplus.exe. A name
    // without separators comes back whole, and a path ending in one gives an empty string.
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return at < 0 ? path : path.mid(at + 1);
}

// LoadSessionList picks from these by FFilterColumn and puts the name straight into the SQL text,
// since a column cannot be a bind variable. Its range check uses the literal 6, so it has to
// change along with the number of entries.
const char* const filterColumns[] = {"s.USERNAME", "s.SCHEMANAME", "s.OSUSER",
                                     "s.MACHINE",  "s.TERMINAL",   "s.PROGRAM"};

// The image of a row in the upper lists: 2 the program's own session, else 0.
int rowImage(int64_t sid)
{
    return IsOwnSession(int(sid)) ? 2 : 0;
}

// Fills a list inside its begin/end update, emptied first.
struct ListFill {
    TListViewEx* list;
    explicit ListFill(TListViewEx* l) : list(l)
    {
        // Blocking the signals keeps the list's handlers from running while it is emptied and half
        // filled. clear() deletes the items, so pointers to rows of the earlier fill are invalid
        // from here on.
        list->setUpdatesEnabled(false);
        list->blockSignals(true);
        list->clear();
    }
    // Runs when the reader's scope ends, after a failed read or an exception as well, so the list
    // cannot stay frozen or silent. Whatever a reader does to the list before it returns still
    // happens with the signals blocked.
    ~ListFill()
    {
        list->blockSignals(false);
        list->setUpdatesEnabled(true);
    }
};

} // namespace

// Turns the two-letter lock type into words by an exact, case-sensitive match and returns an
// unknown type unchanged. The blocking flag only picks the other spelling: TT reads "Temp Table"
// in the list of all locks and "Temp TABLE" in the list of blocking locks.
QString TfrmSessionInfo::LockTypeText(const QString& type, bool blocking)
{
    static const QList<std::array<const char*, 3>> types = {
        {"MR", "Media Recovery", "Media Recovery"},
        {"RT", "Redo Thread", "Redo Thread"},
        {"UN", "User Name", "USER Name"},
        {"TX", "Transaction", "Transaction"},
        {"TM", "DML", "DML"},
        {"UL", "PL/SQL User Lock", "PL/SQL USER LOCK"},
        {"DX", "Distributed Xaction", "Distributed Xaction"},
        {"CF", "Control File", "Control FILE"},
        {"IS", "Instance State", "Instance State"},
        {"FS", "File Set", "FILE SET"},
        {"IR", "Instance Recovery", "Instance Recovery"},
        {"ST", "Disk Space Transaction", "Disk SPACE Transaction"},
        {"TS", "Temp Segment", "Temp Segment"},
        {"IV", "Library Cache Invalidation", "Library Cache Invalidation"},
        {"LS", "Log Start or Switch", "LOG START OR Switch"},
        {"RW", "Row Wait", "ROW Wait"},
        {"SQ", "Sequence Number", "Sequence Number"},
        {"TE", "Extend Table", "Extend TABLE"},
        {"TT", "Temp Table", "Temp TABLE"},
    };
    for (const auto& t : types)
        if (type == QLatin1String(t[0])) return QString::fromLatin1(blocking ? t[2] : t[1]);
    return type;
}

// The mode number is the index into the name tables, so their order is fixed: "3" gives "Row-X
// (SX)", or "ROW-X (SX)" with blocking set. Held and requested modes share this scale.
QString TfrmSessionInfo::LockModeText(const QString& mode, bool blocking)
{
    static const char* const all[] = {"None",  "Null",          "Row-S (SS)", "Row-X (SX)",
                                      "Share", "S/Row-X (SSX)", "Exclusive"};
    static const char* const block[] = {"None",  "NULL",          "ROW-S (SS)", "ROW-X (SX)",
                                        "SHARE", "S/ROW-X (SSX)", "EXCLUSIVE"};
    bool ok = false;
    const int m = mode.trimmed().toInt(&ok);
    // Keeps the index inside the seven names. Text that is no number, including the empty string a
    // NULL arrives as, is shown as it came.
    if (!ok || m < 0 || m > 6) return mode;
    return QString::fromLatin1(blocking ? block[m] : all[m]);
}

// --- the upper pages ------------------------------------------------------------------------

void TfrmSessionInfo::LoadSessionList()
{
    // The quoted aliases are the names that text() and number() look up below, so an alias and its
    // lookup must change together. The outer join to V_$PROCESS keeps sessions that have no
    // process row. The statement ends inside its WHERE clause so that further conditions can be
    // appended with AND.
    QString sql = QStringLiteral(
        "/* Zelvar */ SELECT si.SID \"SID\", s.STATUS \"Status\", s.SERIAL# \"Serial#\", s.COMMAND "
        "\"Command\", "
        "s.TYPE \"Type\", s.USERNAME \"DB User\", s.SCHEMANAME \"Schemaname\", s.OSUSER \"Client User\", "
        "s.SERVER \"Server\", s.MACHINE \"Machine\", s.MODULE \"Module\", s.CLIENT_INFO \"Client Info\", "
        "s.TERMINAL \"Terminal\", s.PROGRAM \"Program\", p.PROGRAM \"O.S. Program\", s.LOGON_TIME \"Connect "
        "Time\", s.LAST_CALL_ET \"Last Call ET\", LOCKWAIT \"Lock Wait\", si.PHYSICAL_READS \"Physical "
        "Reads\", "
        "si.BLOCK_GETS \"Block Gets\", si.CONSISTENT_GETS \"Consistent Gets\", si.BLOCK_CHANGES \"Block "
        "Changes\", si.CONSISTENT_CHANGES \"Consistent Changes\", s.PROCESS \"Process\", p.SPID \"SPID\", "
        "p.PID "
        "\"PID\", s.AUDSID \"Audsid\", RAWTOHEX(s.SQL_ADDRESS) \"Address\", s.SQL_HASH_VALUE \"SQL Hash\", "
        "s.ACTION \"Action\"\r\n"
        "FROM SYS.V_$SESSION s, SYS.V_$PROCESS p, SYS.V_$SESS_IO si\r\n"
        "WHERE s.PADDR = p.ADDR(+) AND\r\n"
        "si.SID(+) = s.SID");
    QList<std::pair<QString, QVariant>> binds;
    const QString filterText = cbFilter2->currentText();
    // The filter matches anywhere in the column and ignores case: "scott" on column 0 finds every
    // USERNAME containing SCOTT. The typed text is bound, so a quote in it does no harm to the
    // statement, while % and _ still act as wildcards. Rows where the column is NULL drop out.
    if (FFilterOn && FFilterColumn >= 0 && FFilterColumn < 6 && !filterText.isEmpty()) {
        sql += QStringLiteral("\r\nAND UPPER(%1) LIKE '%' || UPPER(:FILTER) || '%'")
                   .arg(QLatin1String(filterColumns[FFilterColumn]));
        binds.append({QStringLiteral("FILTER"), filterText});
    }
    // A checked box takes the sessions of that kind out of the list.
    if (cbBackground->isChecked()) sql += QStringLiteral("\r\nAND s.TYPE <> 'BACKGROUND'");
    if (cbInactive->isChecked()) sql += QStringLiteral("\r\nAND s.STATUS <> 'INACTIVE'");
    // The sort clause has to come after the optional conditions. It names the quoted aliases, so
    // it sorts by the full program path and not by the shortened name shown in the list.
    sql += QStringLiteral("\r\nORDER BY \"Program\", \"Type\"");
    ListFill fill(lvSession);
    // Remembers the first row of the program's own session while reading, so that it can be
    // selected once the list is complete.
    QTreeWidgetItem* own = nullptr;
    readPage(QStringLiteral("ｾｯｼｮﾝ情報取得(SELECT)"), sql, binds, [&](TOCIQuery& q) {
        const int64_t sid = number(q, "SID");
        const QString status = text(q, "Status");
        QString command;
        GetSqlCommandName(int(number(q, "Command")), command);
        auto* item = sessionMonitorPagesAddRow(
            lvSession, sidText(sid),
            {serialText(number(q, "Serial#")), status, text(q, "DB User"), text(q, "Schemaname"),
             text(q, "Client User"), text(q, "Machine"), text(q, "Terminal"), programFile(text(q, "Program")),
             command, text(q, "Connect Time"),
             QString::asprintf("%5lld", static_cast<long long>(number(q, "Last Call ET")))});
        // A killed session shows image 1 even if it is the program's own; it is then not
        // remembered for selection either. The number is also stored under UserRole, where it can
        // be read back without comparing icons.
        const int image = status == QLatin1String("KILLED") ? 1 : rowImage(sid);
        item->setData(0, Qt::UserRole, image);
        item->setIcon(0, SessionImage(image));
        if (image == 2 && !own) own = item;
        // The own session turns blue across all columns and takes precedence over the red for
        // active ones, which colours just column 2, the status.
        if (IsOwnSession(int(sid))) {
            for (int k = 0; k < lvSession->columnCount(); ++k)
                item->setForeground(k, Qt::blue);
        } else if (status == QLatin1String("ACTIVE"))
            item->setForeground(2, Qt::red);
    });
    // The list still has its signals blocked here, because fill lives until the method returns.
    // Its own signals therefore do not announce this selection, and a caller that depends on it
    // has to act by itself. When the filter has hidden the own session, no row is current.
    if (own) {
        lvSession->setCurrentItem(own);
        own->setSelected(true);
    } else
        lvSession->setCurrentItem(nullptr);
}

void TfrmSessionInfo::LoadAllLocks()
{
    // LMODE > 1 leaves out the modes None and Null, so a session that merely waits for a lock does
    // not appear here. The outer join to DBA_OBJECTS keeps locks whose ID1 is no object number;
    // for them the DECODE gives NULL, where plain concatenation would leave a lone dot.
    const QString sql = QStringLiteral(
        "/* Zelvar */ SELECT lk.SID \"SID\", s.SERIAL# \"Serial#\", s.USERNAME \"User Name\", s.OSUSER \"OS "
        "User\", s.PROGRAM \"Program\", RAWTOHEX(s.SQL_ADDRESS) \"Address\", s.SQL_HASH_VALUE \"Sql Hash\", "
        "lk.TYPE \"Lock Type\", lk.LMODE \"Lock Mode\", lk.REQUEST \"Request Type\", TO_CHAR(lk.ID1) \"Lock "
        "ID1\", TO_CHAR(lk.ID2) \"Lock ID2\", s.USERNAME \"DB User\", DECODE(ao.OBJECT_NAME, NULL, NULL, "
        "ao.OWNER || '.' || ao.OBJECT_NAME) \"Object Name\"\r\n"
        "FROM (SELECT SID, TYPE, LMODE, REQUEST, ID1, ID2 FROM SYS.V_$LOCK WHERE LMODE > 1) lk,\r\n"
        "(SELECT USERNAME, OSUSER, PROGRAM, SERIAL#, SQL_ADDRESS, SQL_HASH_VALUE, SID FROM SYS.V_$SESSION) "
        "s,\r\n"
        "SYS.DBA_OBJECTS ao\r\n"
        "WHERE lk.LMODE > 1 AND s.USERNAME IS NOT NULL AND lk.SID = s.sid AND ao.OBJECT_ID (+) = lk.ID1\r\n"
        "ORDER BY 1");
    ListFill fill(lvLockInfo);
    readPage(QStringLiteral("ﾛｯｸ情報取得(SELECT)"), sql, {}, [&](TOCIQuery& q) {
        const int64_t sid = number(q, "SID");
        // The two lock ids arrive as text through TO_CHAR and are turned into 64-bit numbers and
        // back, so an empty value shows as 0.
        auto* item = sessionMonitorPagesAddRow(
            lvLockInfo, sidText(sid),
            {serialText(number(q, "Serial#")), text(q, "User Name"), text(q, "OS User"), text(q, "Program"),
             text(q, "Address"), text(q, "Sql Hash"), LockTypeText(text(q, "Lock Type"), false),
             LockModeText(text(q, "Lock Mode"), false), LockModeText(text(q, "Request Type"), false),
             QString::number(text(q, "Lock ID1").toLongLong()),
             QString::number(text(q, "Lock ID2").toLongLong()), text(q, "DB User"), text(q, "Object Name")});
        item->setIcon(0, SessionImage(rowImage(sid)));
    });
}

void TfrmSessionInfo::LoadObjectAccess()
{
    // ptype is written without quotes, so Oracle reports it in upper case and the lookup below
    // asks for PTYPE. The quoted aliases keep their exact spelling, "Terninal Name" included, and
    // must be the same in both places. ORDER BY 3 sorts by the third column, the user name.
    const QString sql = QStringLiteral(
        "/* Zelvar */ SELECT a.SID \"SID\", a.SERIAL# \"Serial#\", a.USERNAME \"User\", a.USERNAME \"DB "
        "User\", "
        "a.OSUSER \"OS User\", a.STATUS \"Status\", a.TERMINAL \"Terninal Name\", a.TYPE ptype, b.OWNER "
        "\"Schema\", b.OBJECT \"Object\", b.TYPE \"Object Type\", a.SQL_HASH_VALUE \"Sql Hash\"\r\n"
        "FROM SYS.V_$SESSION a, SYS.V_$ACCESS b\r\n"
        "WHERE a.SID = b.SID AND b.TYPE <> 'NON-EXISTENT' AND b.OWNER IS NOT NULL AND b.OWNER <> 'SYSTEM' "
        "AND "
        "b.OWNER <> 'SYS'\r\n"
        "ORDER BY 3");
    ListFill fill(lvAccess);
    readPage(QStringLiteral("ｱｸｾｽ情報取得(SELECT)"), sql, {}, [&](TOCIQuery& q) {
        const int64_t sid = number(q, "SID");
        auto* item = sessionMonitorPagesAddRow(
            lvAccess, sidText(sid),
            {serialText(number(q, "Serial#")), text(q, "User"), text(q, "DB User"), text(q, "OS User"),
             text(q, "Status"), text(q, "Terninal Name"), text(q, "PTYPE"), text(q, "Schema"),
             text(q, "Object"), text(q, "Object Type"), text(q, "Sql Hash")});
        item->setIcon(0, SessionImage(rowImage(sid)));
    });
}

void TfrmSessionInfo::LoadBlockingLocks()
{
    // Pairs each blocking lock hk with the requests wk on the same type, ID1 and ID2: if session
    // 10 holds a lock that 20 and 30 wait for, there are two rows, 10/20 and 10/30. A holder
    // without a waiter gives no row, because wk.REQUEST != 0 rejects the NULLs of the outer join.
    // The object comes from the row the waiting session is stuck on.
    const QString sql = QStringLiteral(
        "/* Zelvar */ SELECT bs.SID \"SID\", bs.SERIAL# \"Serial#\", ws.SERIAL# \"Waiting Serial#\", "
        "bs.USERNAME "
        "\"Blocking Oracle User\", bs.USERNAME \"DB User\", ws.USERNAME \"Waiting Oracle User\", ws.USERNAME "
        "\"Waiting DB User\", bs.SID \"Block SID\", ws.SID \"Wait SID\", RAWTOHEX(bs.SQL_ADDRESS) "
        "\"Address\", "
        "RAWTOHEX(ws.SQL_ADDRESS) \"Waiting Address\", bs.SQL_HASH_VALUE \"Sql Hash\", ws.SQL_HASH_VALUE "
        "\"Waiting SQL Hash\", bs.PROGRAM \"Blocking App\", ws.PROGRAM \"Waiting App\", bs.MACHINE "
        "\"Blocking "
        "Machine\", ws.MACHINE \"Waiting Machine\", bs.OSUSER \"Blocking OS User\", ws.OSUSER \"Waiting OS "
        "User\", hk.TYPE \"Lock Type\", wk.TYPE \"Waiting Lock Type\", hk.LMODE \"Lock Mode\", wk.LMODE "
        "\"Waiting Lock Mode\", hk.REQUEST \"Lock Request\", wk.REQUEST \"Waiting Lock Request\", "
        "TO_CHAR(hk.ID1) \"Lock ID1\", TO_CHAR(hk.ID2) \"Lock ID2\", U.NAME \"UserName\", O.NAME "
        "\"ObjectName\"\r\n"
        "FROM SYS.V_$LOCK hk, SYS.V_$SESSION bs, SYS.V_$LOCK wk, SYS.V_$SESSION ws, SYS.OBJ$ o, SYS.USER$ "
        "u\r\n"
        "WHERE hk.BLOCK = 1\r\n"
        "AND hk.LMODE != 0\r\n"
        "AND hk.LMODE != 1\r\n"
        "AND wk.REQUEST != 0\r\n"
        "AND wk.TYPE (+) = hk.TYPE AND wk.ID1 (+) = hk.ID1 AND wk.ID2 (+) = hk.ID2\r\n"
        "AND hk.SID = bs.SID (+) AND wk.SID = ws.SID (+)\r\n"
        "AND ws.ROW_WAIT_OBJ# = o.obj#(+)\r\n"
        "AND o.OWNER# = u.USER#(+)\r\n"
        "ORDER BY bs.SID, ws.SID");
    ListFill fill(lvBlocklock);
    readPage(QStringLiteral("ﾌﾞﾛｯｸ･ﾛｯｸ情報取得(SELECT)"), sql, {}, [&](TOCIQuery& q) {
        // SID is the blocking session, so the image marks the rows where the program's own session
        // is the one holding others up.
        const int64_t sid = number(q, "SID");
        auto* item = sessionMonitorPagesAddRow(lvBlocklock, sidText(sid),
                                               {serialText(number(q, "Serial#")),
                                                text(q, "Waiting Serial#"),
                                                text(q, "Blocking Oracle User"),
                                                text(q, "DB User"),
                                                text(q, "Waiting Oracle User"),
                                                text(q, "Waiting DB User"),
                                                text(q, "Block SID"),
                                                text(q, "Wait SID"),
                                                text(q, "Address"),
                                                text(q, "Waiting Address"),
                                                text(q, "Sql Hash"),
                                                text(q, "Waiting SQL Hash"),
                                                text(q, "Blocking App"),
                                                text(q, "Waiting App"),
                                                text(q, "Blocking Machine"),
                                                text(q, "Waiting Machine"),
                                                text(q, "Blocking OS User"),
                                                text(q, "Waiting OS User"),
                                                LockTypeText(text(q, "Lock Type"), true),
                                                LockTypeText(text(q, "Waiting Lock Type"), true),
                                                LockModeText(text(q, "Lock Mode"), true),
                                                LockModeText(text(q, "Waiting Lock Mode"), true),
                                                LockModeText(text(q, "Lock Request"), true),
                                                LockModeText(text(q, "Waiting Lock Request"), true),
                                                text(q, "Lock ID1"),
                                                text(q, "Lock ID2"),
                                                text(q, "UserName"),
                                                text(q, "ObjectName")});
        item->setIcon(0, SessionImage(rowImage(sid)));
    });
}

void TfrmSessionInfo::LoadRollbackUse()
{
    // The inner joins leave only sessions with a transaction in a rollback segment. LAST_CALL_ET
    // counts seconds, and dividing by 86400 turns it into days for the date arithmetic: 3600 gives
    // 1/24 of a day, so "Last Call" is one hour ago.
    const QString sql = QStringLiteral(
        "/* Zelvar */ SELECT s.SID \"SID\", s.SERIAL# \"Serial#\", r.NAME \"RBS\", t.STATUS \"Trans "
        "Status\", "
        "s.STATUS \"Status\", t.PTX \"Parallel?\", t.START_TIME \"Trans START Time\", SYSDATE - "
        "(s.last_call_et / "
        "86400) \"Last Call\", s.USERNAME \"Oracle User\", s.MACHINE \"Machine\", s.PROGRAM \"Program\", "
        "s.MODULE \"Module\", s.OSUSER \"OS User\", t.UBABLK \"Block ID\", t.USED_UBLK \"Undo blocks Used\", "
        "t.NOUNDO \"Noundo Trans\", t.USED_UREC \"Undo Records\", t.LOG_IO \"Logical IO\", t.PHY_IO "
        "\"Physical "
        "IO\", t.CR_GET \"Consistent Gets\", t.CR_CHANGE \"Consistent Change\", s.AUDSID \"Audsid\", "
        "s.USERNAME "
        "\"DB User\", s.SQL_HASH_VALUE \"Sql Hash\"\r\n"
        "FROM SYS.V_$SESSION s, SYS.V_$TRANSACTION t, SYS.V_$ROLLNAME r\r\n"
        "WHERE s.TADDR = t.ADDR AND t.XIDUSN = r.USN");
    ListFill fill(lvRollbackSegment);
    readPage(QStringLiteral("ﾛｰﾙﾊﾞｯｸｾｸﾞﾒﾝﾄ情報取得(SELECT)"), sql, {}, [&](TOCIQuery& q) {
        const int64_t sid = number(q, "SID");
        QStringList values{serialText(number(q, "Serial#"))};
        // Fields 0 and 1 are SID and Serial#, already formatted above, so the rest starts at 2.
        // The values are taken by position, which makes the order of the select list the order of
        // the columns here. A NULL still adds an empty string, otherwise the values after it would
        // move one column to the left.
        for (int k = 2; k < q.FieldCount(); ++k)
            values << (q.Fields(k)->IsNull() ? QString() : q.Fields(k)->AsString());
        auto* item = sessionMonitorPagesAddRow(lvRollbackSegment, sidText(sid), values);
        item->setIcon(0, SessionImage(rowImage(sid)));
    });
}

// --- the lower pages ------------------------------------------------------------------------

bool TfrmSessionInfo::LoadOpenCursors(int sid)
{
    ListFill fill(lvCursor);
    return readPage(QStringLiteral("ﾛｸﾞﾌｧｲﾙ取得(SELECT)"),
                    QStringLiteral("/* Zelvar */ SELECT * FROM V$OPEN_CURSOR WHERE SID=:SID"),
                    {{QStringLiteral("SID"), sid}}, [&](TOCIQuery& q) {
                        // The statement's first 60 characters on one row: its line breaks as
                        // blanks.
                        QString sqlText = text(q, "SQL_TEXT");
                        // The pair is replaced first so that a Windows line end becomes one blank;
                        // the single replacements after it would make two. Tabs are treated the
                        // same way.
                        sqlText.replace(QLatin1String("\r\n"), QLatin1String(" "));
                        sqlText.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
                        sessionMonitorPagesAddRow(lvCursor, rawText(q, "SADDR"),
                                                  {text(q, "USER_NAME"), rawText(q, "ADDRESS"),
                                                   text(q, "HASH_VALUE"), sqlText});
                    });
}

bool TfrmSessionInfo::LoadSqlHistory(int sid)
{
    // Reads into a local list first, so a failed read leaves the old rows and FStatements as they
    // were. The readers that fill straight from a query have emptied their list by then.
    QList<TSQLHistory> read;
    if (!GetSessionSqlHistory(sid, read)) return false;
    // The rows below are added in the order of FStatements, and ReadStatementText takes an index
    // into it, so the two must be replaced together. The statement text is cleared because it
    // belonged to a row that is about to go.
    FStatements = read;
    SQLText->setText(QString());
    ListFill fill(lvSQLText);
    for (const TSQLHistory& h : FStatements) {
        // Pads the counters to 8 places, for the same reason as sidText.
        auto n = [](int64_t v) { return QString::asprintf("%8lld", static_cast<long long>(v)); };
        auto* item = sessionMonitorPagesAddRow(lvSQLText, h.SqlText,
                                               {h.FirstLoadTime, n(h.RowsProcessed), n(h.Executions),
                                                h.OptimizerMode, n(h.Loads), n(h.DiskReads), n(h.BufferGets),
                                                h.HashValue, h.Address, h.SqlId});
        item->setIcon(0, SessionImage(3));
    }
    return true;
}

bool TfrmSessionInfo::LoadSessionStatistics(int sid)
{
    ListFill fill(lvStatistics);
    // The filter is applied here and not in the SQL: every statistic of the session is fetched,
    // and names without the typed text are skipped. Both sides are in upper case, so case does not
    // matter, and an empty filter lets all rows through.
    const QString filter = InpFilter->text().toUpper();
    // A fixed locale groups the digits the same way on every machine: 1234567 shows as 1,234,567.
    const QLocale locale(QLocale::English);
    return readPage(QStringLiteral("ﾛｸﾞﾌｧｲﾙ取得(SELECT)"),
                    QStringLiteral("/* Zelvar */ SELECT NAMES.NAME,STATS.STATISTIC#,STATS.VALUE\n"
                                   "FROM V$SESSTAT STATS,V$STATNAME NAMES\n"
                                   "WHERE STATS.SID=:SID AND NAMES.STATISTIC#=STATS.STATISTIC#\n"
                                   "ORDER BY STATS.STATISTIC#"),
                    {{QStringLiteral("SID"), sid}}, [&](TOCIQuery& q) {
                        const QString name = text(q, "NAME");
                        if (!filter.isEmpty() && !name.toUpper().contains(filter)) return;
                        auto* item =
                            sessionMonitorPagesAddRow(lvStatistics, name,
                                                      {locale.toString(qlonglong(number(q, "STATISTIC#"))),
                                                       locale.toString(qlonglong(number(q, "VALUE")))});
                        item->setIcon(0, SessionImage(4));
                    });
}

bool TfrmSessionInfo::LoadUsedObjects(int sid, bool include)
{
    // The join gives each accessed name its entry in ALL_OBJECTS, so objects the connected user
    // has no access to do not appear. Owner, name and type must all match, because one name can
    // stand for several kinds of object.
    QString sql = QStringLiteral("/* Zelvar */ SELECT A.OBJECT,A.OWNER,A.TYPE,B.OBJECT_ID\n"
                                 "FROM V$ACCESS A,ALL_OBJECTS B\n"
                                 "WHERE A.OWNER=B.OWNER AND A.OBJECT=B.OBJECT_NAME\n"
                                 "AND A.TYPE=B.OBJECT_TYPE AND A.SID=:SID");
    // With include set, the objects of PUBLIC and SYS are left out; without it they are listed
    // too.
    if (include) sql += QStringLiteral("\nAND A.OWNER <> 'PUBLIC' AND A.OWNER <> 'SYS'");
    ListFill fill(lvUsedObjects);
    return readPage(
        QStringLiteral("使用中ｵﾌﾞｼﾞｪｸﾄ取得(SELECT)"), sql, {{QStringLiteral("SID"), sid}}, [&](TOCIQuery& q) {
            auto* item = sessionMonitorPagesAddRow(lvUsedObjects, text(q, "OBJECT"), {text(q, "OWNER")});
            // The type code is kept with the row and also picks the image. If no image source has
            // been set, the row simply stays without an icon.
            const int type = ObjectTypeCodeOf(text(q, "TYPE"));
            item->setData(0, Qt::UserRole, type);
            // the main window's small object images
            if (const auto& images = zelvar::shell::bookmarkImages()) item->setIcon(0, images(type));
        });
}

namespace {

// One row per column of the first row: the column's name and its value.
bool loadColumnRows(TListViewEx* list, const QString& tag, const QString& sql, int sid, int serial)
{
    // Turns a record on its side, so it works for any set of columns; that is what lets the
    // callers use SELECT * and show whatever columns the server's view has. Both :SID and :SERIAL
    // are bound, so a statement passed in has to name both.
    ListFill fill(list);
    bool first = true;
    return readPage(tag, sql, {{QStringLiteral("SID"), sid}, {QStringLiteral("SERIAL"), serial}},
                    [&](TOCIQuery& q) {
                        // Further rows are still fetched but ignored, as their columns would
                        // otherwise be appended as a second block under the same names.
                        if (!first) return;
                        first = false;
                        for (int k = 0; k < q.FieldCount(); ++k) {
                            const TField* f = q.Fields(k);
                            QString value;
                            // The same treatment as rawText, but by position, since the column
                            // names are not known beforehand.
                            if (f->IsNull())
                                value.clear();
                            else if (f->DataType() == ftBytes || f->DataType() == ftVarBytes)
                                FormatRawValue(f, value);
                            else
                                value = f->AsString();
                            sessionMonitorPagesAddRow(list, f->FieldName(), {value});
                        }
                    });
}

} // namespace

// Oracle gives a SID to a new session once the old one has ended, so the serial number is needed
// to be sure of the same session. If that one is gone, the list is empty and the result is still
// true: false means that the read failed.
bool TfrmSessionInfo::LoadSessionRow(int sid, int serial)
{
    return loadColumnRows(
        lvSessionInfo, QStringLiteral("ｾｯｼｮﾝ情報取得(SELECT)"),
        QStringLiteral("/* Zelvar */ SELECT * FROM V$SESSION WHERE SID=:SID AND SERIAL#=:SERIAL"), sid,
        serial);
}

// The process is reached through the session's PADDR, and P.* keeps the session's own columns out
// of the list. The hint makes Oracle join in the order of the FROM clause, the session first.
bool TfrmSessionInfo::LoadProcessRow(int sid, int serial)
{
    return loadColumnRows(lvProcessInfo, QStringLiteral("ﾌﾟﾛｾｽ情報取得(SELECT)"),
                          QStringLiteral("/* Zelvar */ SELECT /*+ ORDERED USE_HASH(S P) */ P.*\n"
                                         "FROM V$SESSION S, V$PROCESS P\n"
                                         "WHERE S.SID=:SID AND S.SERIAL#=:SERIAL AND S.PADDR = P.ADDR"),
                          sid, serial);
}

// Looks up by SID alone, without the serial number. There is no ORDER BY, so the events come in
// whatever order the server returns them.
bool TfrmSessionInfo::LoadSessionEvents(int sid)
{
    ListFill fill(lvEventInfo);
    return readPage(QStringLiteral("ｲﾍﾞﾝﾄ情報取得(SELECT)"),
                    QStringLiteral("/* Zelvar */ SELECT SID,EVENT,TOTAL_WAITS,TOTAL_TIMEOUTS,\n"
                                   "TIME_WAITED,AVERAGE_WAIT,MAX_WAIT,TIME_WAITED_MICRO\n"
                                   "FROM V$SESSION_EVENT WHERE SID=:SID"),
                    {{QStringLiteral("SID"), sid}}, [&](TOCIQuery& q) {
                        sessionMonitorPagesAddRow(lvEventInfo, text(q, "SID"),
                                                  {text(q, "EVENT"), text(q, "TOTAL_WAITS"),
                                                   text(q, "TOTAL_TIMEOUTS"), text(q, "TIME_WAITED"),
                                                   text(q, "AVERAGE_WAIT"), text(q, "MAX_WAIT")});
                    });
}

// Each of the three wait parameters comes as a label, a number and raw bytes; the raw ones go
// through rawText so that binary data is formatted and not taken as text.
bool TfrmSessionInfo::LoadSessionWaits(int sid)
{
    ListFill fill(lvWaitInfo);
    return readPage(QStringLiteral("待機情報取得(SELECT)"),
                    QStringLiteral("/* Zelvar */ SELECT SID,SEQ#,EVENT,P1TEXT,P1,P1RAW,\n"
                                   "P2TEXT,P2,P2RAW,P3TEXT,P3,P3RAW,WAIT_TIME,SECONDS_IN_WAIT,\n"
                                   "STATE FROM V$SESSION_WAIT WHERE SID=:SID"),
                    {{QStringLiteral("SID"), sid}}, [&](TOCIQuery& q) {
                        sessionMonitorPagesAddRow(lvWaitInfo, text(q, "SID"),
                                                  {text(q, "SEQ#"), text(q, "EVENT"), text(q, "P1TEXT"),
                                                   text(q, "P1"), rawText(q, "P1RAW"), text(q, "P2TEXT"),
                                                   text(q, "P2"), rawText(q, "P2RAW"), text(q, "P3TEXT"),
                                                   text(q, "P3"), rawText(q, "P3RAW"), text(q, "WAIT_TIME"),
                                                   text(q, "SECONDS_IN_WAIT"), text(q, "STATE")});
                    });
}

// Fetches the full text of the statement at this index of FStatements, the list LoadSqlHistory
// filled last. An index outside it, such as -1 for no selection, gives false and leaves the text
// untouched.
bool TfrmSessionInfo::ReadStatementText(int row, QString& text)
{
    if (row < 0 || row >= FStatements.size()) return false;
    const TSQLHistory& h = FStatements[row];
    // From version 10 on the SQL id alone identifies a statement. Older servers, and entries
    // without an id, are looked up by hash value and address together.
    if (IsVersion10OrLater(ServerVersion) && !h.SqlId.isEmpty()) return GetSqlTextById(h.SqlId, text);
    return GetSqlTextByHash(h.HashValue, h.Address, text);
}

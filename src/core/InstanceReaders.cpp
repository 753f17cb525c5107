/*
 * Reads the V$ views of the connected Oracle instance: a session's cursors, statement texts,
 * statistics, versions, parameters and the parts of a trace file's name. The reading functions
 * hand runReader a lambda that prepares a constant query, opens it and takes the fields; those
 * that return bool pass on its result. GetSystemStatistics keeps its state in SysStatList between
 * calls, so a building call belongs before the refreshing ones. Server10OrLater and Server9OrLater
 * choose the query and the form of the file name.
 */
#include "core/InstanceReaders.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/ExplainPlan.h"
#include "oci/OCIDataSet.h"

#include <utility>

using namespace zelvar::core;

namespace {

// Selects the same columns as kSqlHistory8 plus SQL_ID. One loop in GetSessionSqlHistory reads
// both results by name, so an alias such as LOADFIRST or NUMROWS has to be changed in both
// queries. The join with V$OPEN_CURSOR limits the statements to those the session :SID has open.
const QString kSqlHistory10 =
    QStringLiteral("/* Zelvar */ SELECT A.SQL_TEXT,A.SQL_ID,A.FIRST_LOAD_TIME LOADFIRST,\r\n"
                   "A.ROWS_PROCESSED NUMROWS,A.EXECUTIONS NUMEXE,A.OPTIMIZER_MODE OPT, A.LOADS,\r\n"
                   "A.DISK_READS,A.BUFFER_GETS,C.ADDRESS,C.HASH_VALUE,A.COMMAND_TYPE\r\n"
                   "FROM V$SQLAREA A, V$OPEN_CURSOR C\r\n"
                   "WHERE A.ADDRESS=C.ADDRESS AND A.HASH_VALUE=C.HASH_VALUE AND C.SID=:SID\r\n"
                   "ORDER BY A.FIRST_LOAD_TIME DESC");
const QString kSqlHistory8 =
    QStringLiteral("/* Zelvar */ SELECT A.SQL_TEXT,A.FIRST_LOAD_TIME LOADFIRST,\r\n"
                   "A.ROWS_PROCESSED NUMROWS,A.EXECUTIONS NUMEXE,A.OPTIMIZER_MODE OPT, A.LOADS,\r\n"
                   "A.DISK_READS,A.BUFFER_GETS,C.ADDRESS,C.HASH_VALUE,A.COMMAND_TYPE\r\n"
                   "FROM V$SQLAREA A, V$OPEN_CURSOR C\r\n"
                   "WHERE A.ADDRESS=C.ADDRESS AND A.HASH_VALUE=C.HASH_VALUE AND C.SID=:SID\r\n"
                   "ORDER BY A.FIRST_LOAD_TIME DESC");
// The view stores a statement in pieces, one per row, and readSqlText simply joins the rows, so
// ORDER BY PIECE is what keeps the text in sequence. The parameters are named by number to fit the
// names readSqlText generates.
const QString kSqlTextByHash = QStringLiteral("/* Zelvar */ SELECT SQL_TEXT FROM V$SQLTEXT_WITH_NEWLINES\r\n"
                                              "WHERE HASH_VALUE=:1 AND ADDRESS=:2 ORDER BY PIECE");
const QString kSqlTextById = QStringLiteral("/* Zelvar */ SELECT SQL_TEXT FROM V$SQLTEXT\r\n"
                                            "WHERE SQL_ID = :1 ORDER BY PIECE");
const QString kSysStat = QStringLiteral("/* Zelvar */ SELECT STATISTIC#,CLASS,NAME,VALUE FROM V$SYSSTAT");
const QString kBanners = QStringLiteral("/* Zelvar */ SELECT BANNER FROM V$VERSION");
const QString kParameter =
    QStringLiteral("/* Zelvar */ SELECT VALUE \"Value\" FROM V$PARAMETER WHERE NAME=:parameter");
const QString kInstanceName = QStringLiteral("/* Zelvar */ SELECT INSTANCE_NAME FROM V$INSTANCE");
const QString kSpid = QStringLiteral("/* Zelvar */ SELECT SPID FROM V$PROCESS WHERE ADDR=\r\n"
                                     "(SELECT PADDR FROM V$SESSION WHERE SID=:SID AND SERIAL#=:SERIAL)");
const QString kUserDumpDest =
    QStringLiteral("/* Zelvar */ SELECT VALUE FROM V$PARAMETER WHERE NAME='user_dump_dest'");

// An empty result gives 0. The 64-bit read matters for counters and hash values that do not fit
// into an int.
int64_t fieldInt64(const TOCIQuery& q, const QString& name)
{
    if (q.IsEmpty()) return 0;
    return q.FieldByName(name)->AsLargeInt();
}

// Line breaks of any kind (CR LF, LF, CR) as CR LF.
QString withCrLf(QString text)
{
    // CR LF is reduced first; otherwise its CR and LF would each become a line break. "a\r\nb\rc"
    // turns into "a\nb\rc", then "a\nb\nc" and finally "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Binds values[0] to :1, values[1] to :2 and so on, so the order of the values has to follow the
// placeholders in sql.
bool readSqlText(const QString& sql, const QStringList& values, QString& Text)
{
    return runReader(2, QStringLiteral("SQLﾃｷｽﾄ取得(SELECT)"), [&](TOCIQuery& q) {
        QStringList names;
        for (qsizetype i = 0; i < values.size(); ++i)
            names << QString::number(i + 1);
        prepareReader(q, sql, names, values);
        q.Open();
        QString text;
        for (; !q.Eof(); q.Next())
            text += withCrLf(fieldText(q, QStringLiteral("SQL_TEXT")));
        // Assigned only after the last row, so an error while fetching leaves the caller's text as
        // it was; a query without rows sets it to empty.
        Text = text;
    });
}

// Keys have to be written in upper case, because ResourceLimitDescription compares them with an
// upper-cased name. The descriptions are decoded as UTF-8.
const std::pair<const char*, const char*> kResourceLimitDescriptions[] = {
    {"DISTRIBUTED_TRANSACTIONS", "現在実行されている分散トランザクション数"},
    {"DML_LOCKS", "DML操作が行われているロック数"},
    {"ENQUEUE_LOCKS", "Oracleで取得しているエンキューロック数"},
    {"ENQUEUE_RESOURCES", "ロックしているエンキュー数"},
    {"MAX_ROLLBACK_SEGMENTS", "現在使用可能なロールバックセグメント数"},
    {"MTS_MAX_SERVERS", "NET8の共有サーバーの使用数"},
    {"PARALLEL_MAX_SERVERS", "並列処理を行っているプロセス数"},
    {"PROCESSES", "Oracleに接続しているＯＳ上のプロセス数"},
    {"SESSIONS", "Oracleに接続しているセッション数"},
    {"TRANSACTIONS", "現在実行されているトランザクション数"},
};

} // namespace

// Cursors is cleared only once the query is open, so a failure to open keeps the previous list,
// while one during fetching leaves the rows read up to then.
bool GetSessionSqlHistory(int Sid, QList<TSQLHistory>& Cursors)
{
    return runReader(2, QStringLiteral("SQL実行履歴取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, Server10OrLater ? kSqlHistory10 : kSqlHistory8, {}, {});
        // The session number is bound as an integer through ParamByName, which has to happen after
        // prepareReader and before Open.
        q.ParamByName(QStringLiteral("SID"))->SetAsInteger(Sid);
        q.Open();
        Cursors.clear();
        for (; !q.Eof(); q.Next()) {
            TSQLHistory h;
            h.SqlText = fieldText(q, QStringLiteral("SQL_TEXT"));
            // Needs the same condition as the choice of the query, since kSqlHistory8 does not
            // select SQL_ID.
            if (Server10OrLater) h.SqlId = fieldText(q, QStringLiteral("SQL_ID"));
            // Oracle puts a slash between date and time, so "2001-02-03/04:05:06" becomes
            // "2001-02-03 04:05:06".
            h.FirstLoadTime =
                fieldText(q, QStringLiteral("LOADFIRST")).replace(QLatin1Char('/'), QLatin1Char(' '));
            h.RowsProcessed = fieldInt64(q, QStringLiteral("NUMROWS"));
            h.Executions = fieldInt64(q, QStringLiteral("NUMEXE"));
            h.OptimizerMode = fieldText(q, QStringLiteral("OPT"));
            h.Loads = fieldInt64(q, QStringLiteral("LOADS"));
            h.DiskReads = fieldInt64(q, QStringLiteral("DISK_READS"));
            h.BufferGets = fieldInt64(q, QStringLiteral("BUFFER_GETS"));
            // Hash value and address are kept as text, the form in which GetSqlTextByHash takes
            // them to fetch the full statement.
            h.HashValue = QString::number(fieldInt64(q, QStringLiteral("HASH_VALUE")));
            FormatRawValue(q.FieldByName(QStringLiteral("ADDRESS")), h.Address);
            h.CommandType = fieldInt(q, QStringLiteral("COMMAND_TYPE"));
            Cursors.append(h);
        }
    });
}

// Writes at most the first ten bytes as lower-case hex digits, so the bytes 0A FF give "0aff" and
// an address of eight bytes gives 16 digits. A missing field or a large object gives an empty
// text. A value that reads as one NUL character is caught first and gives "000000".
void FormatRawValue(const TField* Field, QString& Text)
{
    Text.clear();
    if (!Field) return;
    const QString asText = Field->AsString();
    if (asText.size() == 1 && asText[0].unicode() == 0) {
        Text = QStringLiteral("000000");
        return;
    }
    if (Field->IsBlob()) return;
    // The pack hands over the value's own bytes (no length prefix), so they are
    // written whole.
    Text = QString::fromLatin1(Field->AsBytes().left(10).toHex());
}

bool GetSqlTextByHash(const QString& HashValue, const QString& Address, QString& Text)
{
    return readSqlText(kSqlTextByHash, {HashValue, Address}, Text);
}

bool GetSqlTextById(const QString& SqlId, QString& Text)
{
    return readSqlText(kSqlTextById, {SqlId}, Text);
}

// With Build the list is emptied and filled from scratch; without it known statistics are updated
// in place. A statistic that goes from 100 to 130 between two calls ends with Delta 30 and Value
// 130.
bool GetSystemStatistics(bool Build)
{
    return runReader(2, QStringLiteral("ｼｽﾃﾑ統計情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kSysStat, {}, {});
        q.Open();
        // Comes after Open, so a query that cannot be opened leaves the old list in place.
        if (Build) ClearSysStatList();
        for (; !q.Eof(); q.Next()) {
            const int number = fieldInt(q, QStringLiteral("STATISTIC#"));
            const int64_t value = fieldInt64(q, QStringLiteral("VALUE"));
            // Item k normally holds statistic k; a number not seen before (an instance
            // that added statistics) is appended rather than indexed past the list.
            TSysStatInfo* item = nullptr;
            // Tries the position equal to the number first and searches the whole list only when
            // another statistic sits there. The pointer leads into SysStatList, and append may
            // move the elements, so it is looked up anew for each row and used up before any
            // append.
            if (!Build) {
                if (number >= 0 && number < SysStatList.size() && SysStatList[number].StatisticNo == number)
                    item = &SysStatList[number];
                else
                    for (TSysStatInfo& s : SysStatList)
                        if (s.StatisticNo == number) {
                            item = &s;
                            break;
                        }
            }
            if (item) {
                // The difference has to be taken before Value is overwritten, or it would come out
                // as 0.
                item->Delta = value - item->Value;
                item->Value = value;
                continue;
            }
            TSysStatInfo s;
            s.StatisticNo = number;
            s.Class = fieldInt(q, QStringLiteral("CLASS"));
            s.Name = fieldText(q, QStringLiteral("NAME")).left(64);
            s.Value = value;
            // There is no earlier reading to compare with, so the whole value counts as the
            // difference.
            s.Delta = value;
            SysStatList.append(s);
        }
    });
}

// Adds to Banners without clearing it, so a caller that reuses a list has to empty it first.
bool GetVersionBanners(QStringList& Banners)
{
    return runReader(2, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kBanners, {}, {});
        q.Open();
        for (; !q.Eof(); q.Next())
            Banners.append(fieldText(q, QStringLiteral("BANNER")));
    });
}

void GetParameterValue(const QString& Name, QString& Value)
{
    // Cleared up front, because no result is returned: after a failed read the caller finds an
    // empty value, not an old one.
    Value.clear();
    runReader(2, QStringLiteral("初期化ﾊﾟﾗﾒｰﾀ(") + Name + QStringLiteral(")のﾌﾞﾛｯｸ･ｻｲｽﾞ取得(SELECT)"),
              [&](TOCIQuery& q) {
                  prepareReader(q, kParameter, {QStringLiteral("parameter")}, {Name});
                  q.Open();
                  Value = fieldText(q, QStringLiteral("Value"));
              });
}

void GetInstanceName(QString& Name)
{
    Name.clear();
    runReader(2, QStringLiteral("SID取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kInstanceName, {}, {});
        q.Open();
        Name = fieldText(q, QStringLiteral("INSTANCE_NAME"));
    });
}

// Finds the server process of the session and builds the file name from its id. Process id "1234"
// in instance orcl gives "orcl_ora_1234.trc" with Server9OrLater and "Ora01234.trc" before that.
// FileName stays empty when no process id is found.
void GetTraceFileName(int Sid, int Serial, QString& FileName)
{
    FileName.clear();
    QString spid;
    runReader(2, QStringLiteral("SPID取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kSpid, {}, {});
        q.ParamByName(QStringLiteral("SID"))->SetAsInteger(Sid);
        q.ParamByName(QStringLiteral("SERIAL"))->SetAsInteger(Serial);
        q.Open();
        spid = fieldText(q, QStringLiteral("SPID")).trimmed();
    });
    if (spid.isEmpty()) return;
    if (dmMain && dmMain->DB->ClientIsEmbedded()) {
        // The embedded server names the file after the process id as V$PROCESS shows it.
        QString instance;
        GetInstanceName(instance);
        FileName = instance + QStringLiteral("_ora_") + spid + QStringLiteral(".trc");
        return;
    }
    bool ok = false;
    // Short process ids are decimal; longer ones are read as hexadecimal from their
    // second character on.
    const qlonglong number = spid.size() <= 4 ? spid.toLongLong(&ok, 10) : spid.mid(1).toLongLong(&ok, 16);
    // Thrown outside runReader, so an id that is no number reaches the caller as an exception and
    // not as an empty name.
    if (!ok || number < 0)
        throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(spid), 0);
    if (Server9OrLater) {
        QString instance;
        GetInstanceName(instance);
        FileName = instance + QStringLiteral("_ora_") + QString::number(number) + QStringLiteral(".trc");
    } else {
        FileName = QStringLiteral("Ora") + QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')) +
                   QStringLiteral(".trc");
    }
}

bool GetUserDumpDest(QString& Folder)
{
    return runReader(2, QStringLiteral("ﾄﾚｰｽ･ﾌｧｲﾙ格納ﾌｫﾙﾀﾞ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kUserDumpDest, {}, {});
        q.Open();
        // Without a row Folder keeps what the caller put in, as it is not cleared beforehand.
        if (!q.IsEmpty()) Folder = fieldText(q, QStringLiteral("VALUE"));
    });
}

// The name is compared without regard to case; one that is not in the table gives an empty text.
void ResourceLimitDescription(const QString& ResourceName, QString& Text)
{
    Text.clear();
    const QString name = ResourceName.toUpper();
    for (const auto& [key, description] : kResourceLimitDescriptions)
        if (name == QLatin1String(key)) {
            Text = QString::fromUtf8(description);
            return;
        }
}

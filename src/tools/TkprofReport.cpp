/*
 * Turns a SQL trace file into a printed report of its statements and, on request, a script of the
 * recorded statements. parseTkprofArguments fills the options, then runTkprof drives the rest:
 * readTrace collects statements and their figures into a TraceContents, the listed ones are
 * filtered, sorted and cut, and the report is built as one list of lines that is written at the
 * end. A database session is opened just when explain= is given; it supplies user names and
 * execution plans. The parse, execute and fetch figures sit at indexes 0, 1 and 2 of a statement's
 * calls, an order that reading, sorting and printing share.
 */
#include "tools/TkprofReport.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "oci/OCIStatement.h"
#include "tools/ToolFiles.h"
#include "tools/ToolQueries.h"
#include "tools/ToolSession.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace zelvar::tools {

namespace {

// The most read of one trace line at a time: a longer line (or a file without line feeds)
// is read in pieces of this size, so a huge line never comes into memory whole.
constexpr qint64 kTraceLineBytes = qint64(1) << 20;

// The accepted sort= words. Apart from userid, each is a three-letter call (prs, exe, fch)
// followed by the figure, and sortValue splits them at that point, so a new key needs a matching
// branch there or it sorts as 0.
const QStringList& sortKeys()
{
    static const QStringList keys = {
        QStringLiteral("prscnt"), QStringLiteral("prscpu"), QStringLiteral("prsela"),
        QStringLiteral("prsdsk"), QStringLiteral("prsqry"), QStringLiteral("prscu"),
        QStringLiteral("prsmis"), QStringLiteral("execnt"), QStringLiteral("execpu"),
        QStringLiteral("exeela"), QStringLiteral("exedsk"), QStringLiteral("exeqry"),
        QStringLiteral("execu"),  QStringLiteral("exerow"), QStringLiteral("exemis"),
        QStringLiteral("fchcnt"), QStringLiteral("fchcpu"), QStringLiteral("fchela"),
        QStringLiteral("fchdsk"), QStringLiteral("fchqry"), QStringLiteral("fchcu"),
        QStringLiteral("fchrow"), QStringLiteral("userid")};
    return keys;
}

// Reads a YES/NO option in either letter case. On a bad value it fills error, returns false and
// leaves *out as it was.
bool yesNo(const QString& key, const QString& value, bool* out, QString* error)
{
    if (value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        *out = true;
    else if (value.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        *out = false;
    else {
        *error = QStringLiteral("invalid value '%1' for %2= (YES or NO)").arg(value, key.toLower());
        return false;
    }
    return true;
}

// A plan table's name as [schema.]table of plain identifiers: it goes into the SQL text.
bool plainTableName(const QString& name)
{
    // Each part is a letter and up to 29 more characters, 30 in total, with at most one dot:
    // "app.plan_table" passes, while "a.b.c", a quoted name or an empty value does not.
    // explainPlan pastes the name into its SQL unquoted and relies on this check having been made.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}(\\.[A-Za-z][A-Za-z0-9_$#]{0,29})?$"));
    return re.match(name).hasMatch();
}

// The value of "key=" in a trace record ("c=12,e=30,..." or "len=5 dep=0 ..."), -1 without it.
int64_t recordValue(const QString& line, const QString& key)
{
    qsizetype at = 0;
    while ((at = line.indexOf(key + u'=', at)) >= 0) {
        // A match counts just at the start of the line or after a comma, space or colon, so a
        // short key is not found inside a longer one. Looking for "r" in "EXEC #3:c=12,cr=7,r=2"
        // passes over "cr=7", because a "c" stands before the "r", and returns 2.
        if (at == 0 || line[at - 1] == u',' || line[at - 1] == u' ' || line[at - 1] == u':') {
            qsizetype k = at + key.size() + 1;
            const qsizetype start = k;
            while (k < line.size() && line[k].isDigit())
                ++k;
            // A key with no digit right after its "=" ends the search with -1, the same answer as
            // a missing key. The callers that add figures up clamp this to 0.
            if (k == start) return -1;
            return line.mid(start, k - start).toLongLong();
        }
        at += key.size();
    }
    return -1;
}

// The cursor number of "#n" at the start of a record ("EXEC #3:...").
int cursorNumber(const QString& line)
{
    // Takes the digits after the first "#": "EXEC #3:c=0" gives 3. No "#", or no digit after it,
    // gives -1.
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0) return -1;
    qsizetype k = hash + 1;
    while (k < line.size() && line[k].isDigit())
        ++k;
    return k > hash + 1 ? line.mid(hash + 1, k - hash - 1).toInt() : -1;
}

// The widths add up to 80 characters, the length of kRule and kStars, so the numbers line up under
// the headings of callTable; change them together. cpu and elapsed are held in microseconds and
// printed in seconds: 1234567 becomes 1.23. The widths are minimums, so a larger number pushes the
// rest of its line to the right instead of being cut.
QString figuresLine(const QString& call, const CallFigures& f)
{
    return QString::asprintf("%-7s%7lld%10.2f%11.2f%11lld%11lld%11lld%12lld", call.toLatin1().constData(),
                             (long long)f.count, double(f.cpu) / 1e6, double(f.elapsed) / 1e6,
                             (long long)f.disk, (long long)f.query, (long long)f.current, (long long)f.rows);
}

const QString kRule =
    QStringLiteral("------- ------  -------- ---------- ---------- ---------- ----------  ----------");
const QString kStars = QString(80, u'*');

// Lays out the three calls and their sum. It expects parse, execute and fetch in that order, and
// serves both single statements and the overall totals.
QStringList callTable(const std::array<CallFigures, 3>& calls)
{
    CallFigures total;
    for (const CallFigures& c : calls)
        total += c;
    return {
        QStringLiteral("call     count       cpu    elapsed       disk      query    current        rows"),
        kRule,
        figuresLine(QStringLiteral("Parse"), calls[0]),
        figuresLine(QStringLiteral("Execute"), calls[1]),
        figuresLine(QStringLiteral("Fetch"), calls[2]),
        kRule,
        figuresLine(QStringLiteral("total"), total)};
}

// Names the goal number taken from a record's "og" field. Every number other than 2, 3 and 4 comes
// out as ALL_ROWS; runTkprof leaves the line out when no positive goal was recorded.
QString optimizerMode(int goal)
{
    switch (goal) {
    case 2:
        return QStringLiteral("FIRST_ROWS");
    case 3:
        return QStringLiteral("RULE");
    case 4:
        return QStringLiteral("CHOOSE");
    default:
        return QStringLiteral("ALL_ROWS");
    }
}

// Gives the raw figure a sort key stands for; times stay in microseconds. "exeela" picks calls[1]
// by its first three letters and elapsed by the rest.
int64_t sortValue(const TracedStatement& s, const QString& key)
{
    // This must come before the prefix test: "userid" starts with neither "prs" nor "exe" and
    // would otherwise be taken for a fetch key.
    if (key == QLatin1String("userid")) return s.userId;
    const int call = key.startsWith(QLatin1String("prs")) ? 0 : key.startsWith(QLatin1String("exe")) ? 1 : 2;
    const CallFigures& f = s.calls[size_t(call)];
    const QString what = key.mid(3);
    if (what == QLatin1String("cnt")) return f.count;
    if (what == QLatin1String("cpu")) return f.cpu;
    if (what == QLatin1String("ela")) return f.elapsed;
    if (what == QLatin1String("dsk")) return f.disk;
    if (what == QLatin1String("qry")) return f.query;
    if (what == QLatin1String("cu")) return f.current;
    if (what == QLatin1String("row")) return f.rows;
    if (what == QLatin1String("mis")) return call == 0 ? s.parseMisses : s.executeMisses;
    return 0;
}

// Decides by the first word whether a statement is sent to EXPLAIN PLAN. Leading blanks and
// opening parentheses are skipped, so "(SELECT ..." qualifies, and the word must end there; PL/SQL
// blocks and DDL do not match.
bool explainable(const QString& text)
{
    static const QRegularExpression first(
        QStringLiteral("^\\s*\\(*\\s*(SELECT|WITH|INSERT|UPDATE|DELETE|MERGE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return first.match(text).hasMatch();
}

// The plan lines of one statement from the plan table, or the server's error.
QStringList explainPlan(TOCIDatabase& db, const QString& table, const QString& text, int number)
{
    const QString id = QStringLiteral("TKPROF$%1").arg(number);
    // Without table=, the INTO clause is left out and the server uses its default plan table,
    // while the deletes and the query still need a name and so use PLAN_TABLE.
    const QString into = table.isEmpty() ? QString() : QStringLiteral(" INTO ") + table;
    const QString planTable = table.isEmpty() ? QStringLiteral("PLAN_TABLE") : table;
    QStringList out;
    try {
        // Rows left under the same id, for instance by an interrupted run, would mix with the new
        // plan, since the ids start again at TKPROF$1 in each run. They are removed first, and
        // this plan's own rows are deleted once they have been read.
        zelvar::oci::Statement clear(&db);
        clear.prepare(QStringLiteral("DELETE FROM %1 WHERE STATEMENT_ID = '%2'").arg(planTable, id));
        clear.execute();
        zelvar::oci::Statement explain(&db);
        // The three texts go through a single arg() call because it replaces the markers in one
        // pass. With chained calls, a "%1" inside the traced SQL, as in LIKE '%1', would be taken
        // for a marker itself.
        explain.prepare(QStringLiteral("EXPLAIN PLAN SET STATEMENT_ID = '%1'%2 FOR %3").arg(id, into, text));
        explain.execute();
        const QList<QStringList> rows =
            queryRows(db, QStringLiteral(
                              "SELECT ID, PARENT_ID, OPERATION, OPTIONS, OBJECT_NAME, OBJECT_TYPE, OPTIMIZER "
                              "FROM %1 WHERE STATEMENT_ID = '%2' ORDER BY ID")
                              .arg(planTable, id));
        zelvar::oci::Statement done(&db);
        done.prepare(QStringLiteral("DELETE FROM %1 WHERE STATEMENT_ID = '%2'").arg(planTable, id));
        done.execute();
        QHash<QString, int> depth;
        out << QStringLiteral("Execution Plan")
            << QStringLiteral("---------------------------------------------------");
        for (const QStringList& r : rows) {
            // The indent is one more than the parent's, and a row without a parent starts at 0.
            // ORDER BY ID matters here: a parent has a lower ID than its children, so its depth is
            // already in the hash. IDs 0, 1 (parent 0) and 2 (parent 1) are indented by 0, 1 and 2
            // spaces.
            const int level = r.value(1).isNull() ? 0 : depth.value(r.value(1), 0) + 1;
            depth.insert(r.value(0), level);
            QString line = QString(level, u' ') + r.value(2);
            if (level == 0 && !r.value(6).isEmpty()) line += QStringLiteral("   MODE: ") + r.value(6);
            if (!r.value(3).isEmpty()) line += QStringLiteral(" (") + r.value(3) + u')';
            if (!r.value(4).isEmpty()) {
                line += QStringLiteral(" OF '") + r.value(4) + u'\'';
                if (!r.value(5).isEmpty()) line += QStringLiteral(" (") + r.value(5) + u')';
            }
            out << line;
        }
    } catch (const EDatabaseError& e) {
        // The assignment replaces whatever was gathered, so the report shows the server's message
        // in place of the plan and goes on with the next statement.
        out = QStringList{QStringLiteral("error during execute of EXPLAIN PLAN statement"), e.Message()};
    }
    return out;
}

} // namespace

// Adds field by field. A figure added to CallFigures must be added here too, or it will be missing
// from aggregated statements and from the totals.
CallFigures& CallFigures::operator+=(const CallFigures& o)
{
    count += o.count;
    cpu += o.cpu;
    elapsed += o.elapsed;
    disk += o.disk;
    query += o.query;
    current += o.current;
    rows += o.rows;
    return *this;
}

// Words without "=" are the trace file and then the output file; the others are options and may
// stand anywhere among them. Options are stored as they are read, so after a false return *o may
// be partly filled, with the two file names not yet set.
bool parseTkprofArguments(const QStringList& words, TkprofOptions* o, QString* error)
{
    QStringList files;
    for (const QString& word : words) {
        // The word is split at its first "=", so a later one stays in the value, as an explain=
        // password may need.
        const qsizetype eq = word.indexOf(u'=');
        if (eq < 0) {
            if (files.size() >= 2) {
                *error = QStringLiteral("unexpected argument '%1'").arg(word);
                return false;
            }
            files << word;
            continue;
        }
        const QString key = word.left(eq).trimmed().toLower();
        QString value = word.mid(eq + 1).trimmed();
        if (key == QLatin1String("explain")) {
            o->explain = value;
        } else if (key == QLatin1String("table")) {
            if (!plainTableName(value)) {
                *error = QStringLiteral("invalid table name '%1' for table= (schema.table)").arg(value);
                return false;
            }
            o->table = value;
        } else if (key == QLatin1String("sys")) {
            if (!yesNo(key, value, &o->sys, error)) return false;
        } else if (key == QLatin1String("aggregate")) {
            if (!yesNo(key, value, &o->aggregate, error)) return false;
        } else if (key == QLatin1String("waits")) {
            bool waits = true; // the server writes no wait records
            // The value is checked for YES or NO and then dropped, so the option is accepted
            // without changing the report.
            if (!yesNo(key, value, &waits, error)) return false;
        } else if (key == QLatin1String("sort")) {
            // Both "sort=(prsela,exeela)" and "sort=prsela,exeela" are accepted. The list is
            // cleared next, so a repeated sort= replaces the earlier one instead of adding to it.
            if (value.startsWith(u'(') && value.endsWith(u')')) value = value.mid(1, value.size() - 2);
            o->sort.clear();
            for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
                const QString k = part.trimmed().toLower();
                if (!sortKeys().contains(k)) {
                    *error = QStringLiteral("invalid sort option '%1'").arg(part.trimmed());
                    return false;
                }
                o->sort << k;
            }
        } else if (key == QLatin1String("print")) {
            bool ok = false;
            const int n = value.toInt(&ok);
            // 0 is allowed and lists no statement at all. Negative numbers are refused because
            // runTkprof takes a negative print as no limit.
            if (!ok || n < 0) {
                *error = QStringLiteral("invalid value '%1' for print= (a number)").arg(value);
                return false;
            }
            o->print = n;
        } else if (key == QLatin1String("record")) {
            o->record = value;
        } else if (key == QLatin1String("insert")) {
            *error = QStringLiteral("insert= is not supported: no SQL script of the figures is written");
            return false;
        } else {
            *error = QStringLiteral("unknown option '%1'").arg(word.left(eq));
            return false;
        }
    }
    if (files.size() < 2) {
        *error =
            files.isEmpty() ? QStringLiteral("no trace file given") : QStringLiteral("no output file given");
        return false;
    }
    o->traceFile = files[0];
    // The dot is looked for in the last part of the path: "v1.2/report" becomes "v1.2/report.prf",
    // while "report.txt" stays as it is.
    o->outputFile = files[1];
    // a name without an extension gets the report's
    if (!QFileInfo(o->outputFile).fileName().contains(u'.')) o->outputFile += QStringLiteral(".prf");
    return true;
}

// Reads the trace in one pass, appending to *c, which must come in fresh, with firstTime negative.
// A PARSING IN CURSOR record ties a cursor number to a statement, and later PARSE, EXEC and FETCH
// records find their statement through that number. Returns false when the file cannot be opened
// or holds no known record.
bool readTrace(const QString& file, bool aggregate, TraceContents* c, QString* error)
{
    QFile in(file);
    if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("could not open trace file %1").arg(file);
        return false;
    }
    QHash<int, int> open;       // cursor number -> statement index
    QHash<QString, int> byText; // aggregation key -> statement index
    bool records = false;
    // The figures of one call record. A field the record lacks reads as -1 and is raised to 0, so
    // that it does not lower a sum.
    auto figures = [](const QString& line) {
        CallFigures f;
        f.count = 1;
        f.cpu = std::max<int64_t>(0, recordValue(line, QStringLiteral("c")));
        f.elapsed = std::max<int64_t>(0, recordValue(line, QStringLiteral("e")));
        f.disk = std::max<int64_t>(0, recordValue(line, QStringLiteral("p")));
        f.query = std::max<int64_t>(0, recordValue(line, QStringLiteral("cr")));
        f.current = std::max<int64_t>(0, recordValue(line, QStringLiteral("cu")));
        f.rows = std::max<int64_t>(0, recordValue(line, QStringLiteral("r")));
        return f;
    };
    // The first time is kept from the first record that carries one, and the last is overwritten
    // each time; runTkprof takes the difference as the elapsed time.
    auto noteTime = [c](const QString& line) {
        const int64_t tim = recordValue(line, QStringLiteral("tim"));
        if (tim < 0) return;
        if (c->firstTime < 0) c->firstTime = tim;
        c->lastTime = tim;
    };
    // One buffer for every line: a line's text is decoded from it, so reading costs no
    // allocation of the longest line's size per line.
    std::vector<char> buffer(size_t(kTraceLineBytes) + 1);
    auto nextLine = [&](QString* line) {
        // The count includes the line feed, so a blank line inside a statement gives 1 and is kept
        // as an empty text, while 0 or less means the end of the file or a read error. readLine
        // also stores a closing zero byte, hence the extra byte in the buffer.
        const qint64 n = in.readLine(buffer.data(), qint64(buffer.size()));
        if (n <= 0) return false;
        qint64 size = n;
        while (size > 0 && (buffer[size_t(size - 1)] == '\n' || buffer[size_t(size - 1)] == '\r'))
            --size;
        *line = QString::fromUtf8(buffer.data(), size);
        ++c->lines;
        return true;
    };
    QString line;
    while (nextLine(&line)) {
        if (line.startsWith(QLatin1String("*** SESSION ID:("))) {
            ++c->sessions;
            records = true;
        } else if (line.startsWith(QLatin1String("PARSING IN CURSOR #"))) {
            records = true;
            noteTime(line);
            QStringList text;
            QString t;
            // The lines up to the end marker are the SQL text and are consumed here, so a text
            // line that looks like a record is not taken for one. If the file ends first, the text
            // read so far is kept.
            while (nextLine(&t)) {
                if (t == QLatin1String("END OF STMT")) break;
                text << t;
            }
            TracedStatement s;
            s.text = text.join(u'\n');
            s.depth = int(std::max<int64_t>(0, recordValue(line, QStringLiteral("dep"))));
            s.userId = std::max<int64_t>(0, recordValue(line, QStringLiteral("uid")));
            ++c->cursors;
            // Aggregation joins statements with the same depth, user and text. The same SQL run by
            // user 5 at depth 0 ("0/5/...") and by SYS at depth 1 ("1/0/...") stays two entries.
            const QString key = QString::number(s.depth) + u'/' + QString::number(s.userId) + u'/' + s.text;
            // Without aggregation the lookup is skipped, so each parsed cursor gets an entry of
            // its own.
            int index = aggregate ? byText.value(key, -1) : -1;
            if (index < 0) {
                index = int(c->statements.size());
                c->statements << s;
                byText.insert(key, index);
            } else {
                ++c->statements[index].cursors;
            }
            // Cursor numbers are reused within a trace. The insert replaces the old link, so the
            // records that follow count for the newly parsed statement.
            open.insert(cursorNumber(line), index);
        } else if (line.startsWith(QLatin1String("PARSE #")) || line.startsWith(QLatin1String("EXEC #")) ||
                   line.startsWith(QLatin1String("FETCH #"))) {
            records = true;
            // Time is noted before the cursor lookup, so a record whose cursor is unknown still
            // counts towards the elapsed time though its figures are skipped.
            noteTime(line);
            const auto it = open.constFind(cursorNumber(line));
            if (it == open.constEnd()) continue; // a cursor parsed before the trace began
            TracedStatement& s = c->statements[it.value()];
            const int call = line.startsWith(u'P') ? 0 : line.startsWith(u'E') ? 1 : 2;
            s.calls[size_t(call)] += figures(line);
            const int64_t miss = std::max<int64_t>(0, recordValue(line, QStringLiteral("mis")));
            if (call == 0) s.parseMisses += miss;
            if (call == 1) s.executeMisses += miss;
            // The last positive goal wins; a record without "og" leaves the earlier one in place.
            if (const int64_t og = recordValue(line, QStringLiteral("og")); og > 0) s.optimizerGoal = int(og);
        }
    }
    if (!records) {
        *error = QStringLiteral("%1 is not a trace file: it holds no trace records").arg(file);
        return false;
    }
    return true;
}

// Orders by the sum of the chosen figures, largest first; the keys are not compared one after
// another. With prsela and exeela, 100 + 300 = 400 goes before 250 + 100 = 350. The sort is
// stable, so equal sums keep the order of the trace, as does an empty key list.
void sortStatements(QList<TracedStatement>& statements, const QStringList& keys)
{
    if (keys.isEmpty()) return;
    std::stable_sort(statements.begin(), statements.end(),
                     [&](const TracedStatement& a, const TracedStatement& b) {
                         int64_t x = 0, y = 0;
                         for (const QString& k : keys) {
                             x += sortValue(a, k);
                             y += sortValue(b, k);
                         }
                         return x > y;
                     });
}

// Returns 0 when the output is written, or 1 with *error set. The trace is read before any logon,
// so an unreadable trace fails without a connection being made.
int runTkprof(const TkprofOptions& o, QString* error)
{
    // The report and the record file are written over: never over the trace they are made of
    // (the same file under another name or through a link included).
    const QString traceFile = QFileInfo(o.traceFile).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. A new target therefore matches
    // nothing, and a missing trace skips this test and is reported by readTrace instead.
    for (const QString& target : {o.outputFile, o.record})
        if (!target.isEmpty() && !traceFile.isEmpty() && QFileInfo(target).canonicalFilePath() == traceFile) {
            *error = QStringLiteral("%1 is the trace file: the output would overwrite it").arg(target);
            return 1;
        }
    TraceContents trace;
    if (!readTrace(o.traceFile, o.aggregate, &trace, error)) return 1;

    // Stays null without explain=; the later tests of db leave out the user names, the plans and
    // the EXPLAIN counts.
    std::unique_ptr<TOCIDatabase> db;
    if (!o.explain.isEmpty()) {
        LogonDetails logon;
        if (!parseLogon(o.explain, &logon, error)) return 1;
        // "EXPLAIN=user[@server]": the password is the first line of standard input, so that it
        // never stands on a command line that every local user can list
        if (!logon.hasPassword && !logon.user.isEmpty()) {
            char line[4096];
            if (std::fgets(line, sizeof line, stdin)) {
                // fgets keeps the line end, which would otherwise become part of the password.
                QByteArray bytes(line);
                while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                    bytes.chop(1);
                logon.password = QString::fromUtf8(bytes);
            }
            logon.hasPassword = true;
        }
        db = logOn(logon, error);
        if (!db) return 1;
    }

    QStringList out;
    out << QString()
        << QStringLiteral("TKPROF: Release 1.0.0.0.0 - Production on %1")
               .arg(QLocale::c().toString(QDateTime::currentDateTime(),
                                          QStringLiteral("ddd MMM d HH:mm:ss yyyy")))
        << QString();
    const QString sortText = o.sort.isEmpty() ? QStringLiteral("default") : o.sort.join(QStringLiteral("  "));
    out << QStringLiteral("Trace file: ") + o.traceFile << QStringLiteral("Sort options: ") + sortText
        << QString() << kStars << QStringLiteral("count    = number of times OCI procedure was executed")
        << QStringLiteral("cpu      = cpu time in seconds executing")
        << QStringLiteral("elapsed  = elapsed time in seconds executing")
        << QStringLiteral("disk     = number of physical reads of buffers from disk")
        << QStringLiteral("query    = number of buffers gotten for consistent read")
        << QStringLiteral("current  = number of buffers gotten in current mode (usually for update)")
        << QStringLiteral("rows     = number of rows processed by the fetch or execute call") << kStars;

    // the user names the EXPLAIN session can read
    QHash<int64_t, QString> userNames;
    if (db) {
        for (const QStringList& r : queryRows(*db, QStringLiteral("SELECT USER_ID, USERNAME FROM ALL_USERS")))
            userNames.insert(r.value(0).toLongLong(), r.value(1));
    }

    QList<TracedStatement> listed;
    for (const TracedStatement& s : trace.statements)
        if (o.sys || s.userId != 0) listed << s;
    // The order of steps matters: SYS statements are dropped first unless sys=yes, then the rest
    // is sorted and cut, so print=10 with sort=exeela shows the ten slowest executions of the
    // chosen statements.
    sortStatements(listed, o.sort);
    if (o.print >= 0 && listed.size() > o.print) listed = listed.mid(0, o.print);

    int explained = 0;
    for (const TracedStatement& s : listed) {
        out << QString() << s.text << QString() << QString();
        out << callTable(s.calls) << QString();
        out << QStringLiteral("Misses in library cache during parse: %1").arg(s.parseMisses);
        if (s.executeMisses > 0)
            out << QStringLiteral("Misses in library cache during execute: %1").arg(s.executeMisses);
        if (s.optimizerGoal > 0) out << QStringLiteral("Optimizer mode: ") + optimizerMode(s.optimizerGoal);
        // User id 0 is SYS. Another user shows as a number, with the name added when the session
        // could read it, such as "42  (APP)".
        QString user = s.userId == 0 ? QStringLiteral("SYS") : QString::number(s.userId);
        if (s.userId != 0 && userNames.contains(s.userId))
            user += QStringLiteral("  (") + userNames.value(s.userId) + u')';
        if (s.depth > 0) user += QStringLiteral("     (recursive depth: %1)").arg(s.depth);
        out << QStringLiteral("Parsing user id: ") + user;
        if (db && explainable(s.text)) {
            // The raised count also numbers the plan's id, TKPROF$1 for the first, and is printed
            // in the closing summary.
            out << QString() << explainPlan(*db, o.table, s.text, ++explained);
        }
        out << QString() << kStars;
    }

    // the totals cover every statement of the trace
    std::array<CallFigures, 3> totals[2];
    int64_t misses[2][2] = {{0, 0}, {0, 0}};
    int cursors[2] = {0, 0};
    for (const TracedStatement& s : trace.statements) {
        const int recursive = s.depth > 0 ? 1 : 0;
        for (size_t k = 0; k < 3; ++k)
            totals[recursive][k] += s.calls[k];
        misses[recursive][0] += s.parseMisses;
        misses[recursive][1] += s.executeMisses;
        cursors[recursive] += s.cursors;
    }
    for (int recursive = 0; recursive < 2; ++recursive) {
        out << QString() << QString()
            << (recursive ? QStringLiteral("OVERALL TOTALS FOR ALL RECURSIVE STATEMENTS")
                          : QStringLiteral("OVERALL TOTALS FOR ALL NON-RECURSIVE STATEMENTS"))
            << QString() << callTable(totals[recursive]) << QString()
            << QStringLiteral("Misses in library cache during parse: %1").arg(misses[recursive][0]);
        if (misses[recursive][1] > 0)
            out << QStringLiteral("Misses in library cache during execute: %1").arg(misses[recursive][1]);
    }
    const int unique = int(trace.statements.size());
    out << QString() << QString::asprintf("%5d  user  SQL statements in session.", cursors[0])
        << QString::asprintf("%5d  internal SQL statements in session.", cursors[1])
        << QString::asprintf("%5d  SQL statements in session.", cursors[0] + cursors[1]);
    if (db)
        out << QString::asprintf("%5d  statement%s EXPLAINed in this session.", explained,
                                 explained == 1 ? "" : "s");
    out << kStars << QStringLiteral("Trace file: ") + o.traceFile
        << QStringLiteral("Sort options: ") + sortText << QString()
        << QString::asprintf("%8d  session%s in tracefile.", trace.sessions, trace.sessions == 1 ? "" : "s")
        << QString::asprintf("%8d  user  SQL statements in trace file.", cursors[0])
        << QString::asprintf("%8d  internal SQL statements in trace file.", cursors[1])
        << QString::asprintf("%8d  SQL statements in trace file.", cursors[0] + cursors[1])
        << QString::asprintf("%8d  unique SQL statements in trace file.", unique);
    if (db) {
        out << QString::asprintf("%8d  SQL statements EXPLAINed using schema:", explained)
            << QStringLiteral("           ") + (o.table.isEmpty() ? QStringLiteral("PLAN_TABLE") : o.table);
        if (o.table.isEmpty()) out << QStringLiteral("             Default table was used.");
    }
    // Trace times are in microseconds and the division drops the fraction: 5000000 to 12400000
    // gives 7 seconds. A trace without times, or whose last time lies before its first, gives 0.
    const int64_t seconds = trace.firstTime >= 0 && trace.lastTime >= trace.firstTime
                                ? (trace.lastTime - trace.firstTime) / 1000000
                                : 0;
    out << QString::asprintf("%8d  lines in trace file.", trace.lines)
        << QString::asprintf("%8lld  elapsed seconds in trace file.", (long long)seconds) << QString();

    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure before
    // that leaves an earlier report untouched.
    QSaveFile report(o.outputFile);
    if (!openOwnerOnly(report) || report.write(out.join(u'\n').toUtf8()) < 0 || !report.commit()) {
        *error = QStringLiteral("could not open output file %1").arg(o.outputFile);
        return 1;
    }
    // The record file holds the statements of depth 0 in trace order; sys applies to it but sort
    // and print do not. It is written after the report is committed, so a failure here returns 1
    // with the report already in place.
    if (!o.record.isEmpty()) {
        QStringList recorded;
        for (const TracedStatement& s : trace.statements)
            // a block's text ends in its own ";" already
            if (s.depth == 0 && (o.sys || s.userId != 0))
                recorded << (s.text.trimmed().endsWith(u';') ? s.text : s.text + u';');
        QSaveFile file(o.record);
        if (!openOwnerOnly(file) || file.write((recorded.join(u'\n') + u'\n').toUtf8()) < 0 ||
            !file.commit()) {
            *error = QStringLiteral("could not open record file %1").arg(o.record);
            return 1;
        }
    }
    return 0;
}

} // namespace zelvar::tools

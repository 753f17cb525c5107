#pragma once
// The trace formatter: reads a session's SQL trace file (PARSING IN CURSOR, PARSE, EXEC and
// FETCH records) and writes the report: per statement its text, the parse/execute/fetch
// table (count, cpu, elapsed, disk, query, current, rows), the library cache misses, the
// optimizer mode, the parsing user and with EXPLAIN= the execution plan; then the overall
// totals of the non-recursive and the recursive statements and the summary.
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace zelvar::tools {

struct TkprofOptions {
    QString traceFile;
    QString outputFile;
    QString explain; // logon of the EXPLAIN= user (empty: no plans); without a password it is
                     // read from the first line of standard input
    QString table;   // TABLE=: the plan table (empty: the default PLAN_TABLE)
    bool sys = true; // SYS=NO leaves out the statements parsed as SYS
    bool aggregate = true;
    QStringList sort; // SORT= keys, lower case, in order
    int print = -1;   // PRINT=: the first n statements only (-1 all)
    QString record;   // RECORD=: the non-recursive statements are written to this file
};

// Reads the command-line words ("tracefile outputfile key=value ..."). False with a message
// for an unknown or malformed option or missing files.
bool parseTkprofArguments(const QStringList& words, TkprofOptions* options, QString* error);

// The figures of one call kind of a statement.
struct CallFigures {
    int64_t count = 0, cpu = 0, elapsed = 0, disk = 0, query = 0, current = 0, rows = 0;
    CallFigures& operator+=(const CallFigures& o);
};

struct TracedStatement {
    QString text;
    int depth = 0;
    int64_t userId = 0;
    int optimizerGoal = 0;
    std::array<CallFigures, 3> calls; // parse, execute, fetch
    int64_t parseMisses = 0, executeMisses = 0;
    int cursors = 1; // PARSING IN CURSOR records folded into it
};

struct TraceContents {
    QList<TracedStatement> statements; // in the order of their first appearance
    int sessions = 0;
    int cursors = 0; // PARSING IN CURSOR records
    int lines = 0;
    int64_t firstTime = -1, lastTime = -1; // tim= values (microseconds)
};

// Reads the trace; false with a message when the file cannot be read or holds no trace
// records.
bool readTrace(const QString& file, bool aggregate, TraceContents* contents, QString* error);

// Orders the statements by the sum of the sort keys, largest first (kept in trace order
// without keys).
void sortStatements(QList<TracedStatement>& statements, const QStringList& keys);

// Writes the report; the exit status (0, or 1 with a message in error).
int runTkprof(const TkprofOptions& options, QString* error);

} // namespace zelvar::tools

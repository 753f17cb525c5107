#pragma once
// SQL trace: while a session's trace is on, each statement's parse, execute and fetch calls
// are measured and written to the session's trace file in the server's trace layout
// (PARSING IN CURSOR with the text, then PARSE, EXEC and FETCH lines with cpu and elapsed
// microseconds, pages read from the file, page gets, library cache misses and rows).
// While the trace is off a statement checks one flag per call and measures nothing.
#include <cstdint>
#include <memory>
#include <string>

namespace zelvar::embedded {

struct SessionCore;

// What one call cost: CPU time of the thread and elapsed time (microseconds), the pages the
// connection read from the database file and the pages it got (from its cache or the file).
struct TraceFigures {
    int64_t cpu = 0, elapsed = 0, disk = 0, gets = 0;
    TraceFigures& operator+=(const TraceFigures& o);
    TraceFigures operator+(const TraceFigures& o) const { return TraceFigures(*this) += o; }
    TraceFigures operator-(const TraceFigures& o) const;
};

// Measures one call from start() on.
class TraceClock {
public:
    void start(SessionCore& s);
    bool running() const { return running_; }
    void stop() { running_ = false; }
    // The figures since start().
    TraceFigures figures(SessionCore& s) const;

private:
    bool running_ = false;
    TraceFigures at_;
};

// A statement's cursor in the trace file, shared by the statement and its query cursor.
struct TracedCursor;

// The trace of one statement: construct it where the parse begins, call parsed() where it
// ends, and the call hooks around each execute; a query's cursor reports its fetch calls
// through fetchTrace().
class StatementTrace {
public:
    explicit StatementTrace(SessionCore& s);
    ~StatementTrace();
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    // The parse has ended: the text, its command code (V$SQLAREA's), and whether its page
    // gets are in current mode (DML) rather than consistent mode.
    void parsed(const std::string& sql, int commandType, bool currentMode);
    // The statement is translated for SQLite (a miss in the library cache): measured
    // while an object of this type lives.
    class Translation {
    public:
        explicit Translation(StatementTrace& t);
        ~Translation();

    private:
        StatementTrace& t_;
        TraceClock clock_;
    };
    // Around an execute call: rows is what the call processed (0 for a query); a call that
    // fails is ended inside the handler of its exception.
    void executeStarts();
    void executeEnds(uint64_t rows);
    void executeFails();
    // The fetch trace a new query cursor takes: null while the session is not traced.
    std::shared_ptr<TracedCursor> fetchTrace();

private:
    void writeCall(const char* call, const TraceFigures& f, bool miss, uint64_t rows);
    bool ensureCursor();

    SessionCore& s_;
    const std::string* sql_ = nullptr; // the statement's own text
    int commandType_ = 0;
    bool currentMode_ = false;
    std::shared_ptr<TracedCursor> cursor_;
    TraceClock parseClock_, callClock_;
    TraceFigures parse_, translation_; // translation_: what the execute call under way spent on it
    bool parsePending_ = false, translated_ = false, executed_ = false;
};

// A query cursor's part: the rows and figures of the client's fetch call under way.
void fetchStarts(TracedCursor& c);
void fetchRow(TracedCursor& c);
// The fetch call has ended: its FETCH line is written (nothing when no fetch was under way).
void fetchEnds(TracedCursor& c);

// Switches the session's SQL trace on (into file, of the instance named) or off, from any
// thread (it uses none of the target's connection). The file is opened for appending (made
// readable by its owner only when new; a link at its name is not followed) and gets the
// session's heading; a file that cannot be written leaves the trace empty.
void switchSqlTrace(SessionCore& target, const std::string& file, const std::string& instance, bool on);
// The folder trace files go to: user_dump_dest when it names a folder that exists (the
// configured value given), else the folder "trace" beside the database file, made when
// create and missing. Without a trailing slash.
std::string traceFolderOf(const std::string& databaseFile, const std::string& configured, bool create);

} // namespace zelvar::embedded

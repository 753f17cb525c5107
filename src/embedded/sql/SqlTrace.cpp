// SQL trace of a session: the statements' calls measured and written to its trace file.
#include "embedded/sql/SqlTrace.h"

#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvar::embedded {

// Measures the parse, execute and fetch calls of a session's statements and appends their lines to
// its trace file. StatementTrace reads a TraceClock at both ends of a call; a query's fetch calls
// go through the TracedCursor it shares. Both reach the file through emit, which numbers the
// cursor and writes its text ahead of its first line. switchSqlTrace raises the output's
// generation, so live cursors introduce themselves again afterwards. A cursor refers to its
// session and locks traceMutex when destroyed, so it must go before the session and not while its
// thread holds that mutex.
struct TracedCursor {
    explicit TracedCursor(SessionCore& session) : s(session) {}
    ~TracedCursor()
    {
        std::lock_guard<std::mutex> lock(s.traceMutex);
        // Frees the number for reuse, but only in the file it was given for: after a switch the
        // same number may belong to another cursor.
        if (number > 0 && generation == s.traceOutput.generation) s.traceOutput.cursors.erase(number);
    }
    SessionCore& s;
    int number = 0;                   // in the trace file of generation
    uint64_t generation = UINT64_MAX; // the switch on its text was written under
    int depth = 0, og = 1, commandType = 0;
    bool currentMode = false;
    std::string text, user;
    TraceClock fetchClock;
    uint64_t fetchRows = 0;
};

namespace {

// Counts the calling thread's time only, so both readings of a measurement must come from the same
// thread.
int64_t cpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The steady clock keeps elapsed times right when the wall clock is set during a call.
int64_t steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The trace's timestamps: microseconds of the wall clock.
int64_t wallMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads without resetting (the last argument 0), so the counter keeps growing and a call's share
// is the difference of two readings. No connection or a failed query counts as 0.
int64_t cacheCounter(sqlite3* db, int which)
{
    int current = 0, highest = 0;
    if (!db || sqlite3_db_status(db, which, &current, &highest, 0) != SQLITE_OK) return 0;
    return current;
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop goes on from what was accepted.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The optimizer goal of the trace lines: 1 ALL_ROWS, 2 FIRST_ROWS, 3 RULE, 4 CHOOSE.
int optimizerGoal(SessionCore& s)
{
    std::string mode;
    if (auto it = s.parameters.find("optimizer_mode"); it != s.parameters.end())
        mode = it->second;
    else if (auto rows = queryRows(s, "SELECT VALUE FROM \"SYS.PARAM$\" WHERE NAME = 'optimizer_mode'");
             !rows.empty())
        mode = rows[0].str(0);
    mode = upperAscii(mode);
    // A prefix test, so FIRST_ROWS_10 gives 2 as well. An unknown or absent mode falls through to
    // 1.
    if (mode.rfind("FIRST_ROWS", 0) == 0) return 2;
    if (mode == "RULE") return 3;
    if (mode == "CHOOSE") return 4;
    return 1;
}

int64_t userId(SessionCore& s, const std::string& user)
{
    auto rows = queryRows(s, "SELECT USER_ID FROM \"SYS.USER$\" WHERE USERNAME = ?1", {Value::text(user)});
    return rows.empty() ? 0 : rows[0].num(0);
}

// Page gets go into one column only: 12 gets show as cr=0,cu=12 in current mode and as cr=12,cu=0
// otherwise. tim is the moment the line is made, which is after the call has ended.
std::string figuresText(const char* call, int number, const TraceFigures& f, bool currentMode, bool miss,
                        uint64_t rows, int depth, int og)
{
    char line[320];
    std::snprintf(line, sizeof line,
                  "%s #%d:c=%lld,e=%lld,p=%lld,cr=%lld,cu=%lld,mis=%d,r=%llu,dep=%d,og=%d,tim=%lld\n", call,
                  number, (long long)f.cpu, (long long)f.elapsed, (long long)f.disk,
                  (long long)(currentMode ? 0 : f.gets), (long long)(currentMode ? f.gets : 0), miss ? 1 : 0,
                  (unsigned long long)rows, depth, og, (long long)wallMicros());
    return line;
}

// Writes lines of the cursor (made by lines from its number), its text first when the trace
// file does not have it yet. False when the session is not traced.
template <class Lines> bool emit(TracedCursor& c, Lines lines)
{
    SessionCore& s = c.s;
    // Held from the generation test to the write, so a switch cannot close the file in between.
    // The lines callback runs under it and must not lock traceMutex itself.
    std::lock_guard<std::mutex> lock(s.traceMutex);
    SessionCore::TraceOutput& out = s.traceOutput;
    if (out.fd < 0) return false;
    std::string text;
    if (c.generation != out.generation) {
        // The lowest free number is taken: with 1 and 3 in use the cursor becomes 2.
        int number = 1;
        while (out.cursors.count(number))
            ++number;
        out.cursors.insert(number);
        c.number = number;
        c.generation = out.generation;
        const uint32_t hash = uint32_t(std::hash<std::string>{}(c.text) & 0xffffffffu);
        char head[256];
        const int64_t uid = userId(s, c.user);
        std::snprintf(head, sizeof head,
                      "=====================\nPARSING IN CURSOR #%d len=%zu dep=%d uid=%lld oct=%d lid=%lld "
                      "tim=%lld hv=%u ad='%08x'\n",
                      number, c.text.size(), c.depth, (long long)uid, c.commandType, (long long)uid,
                      (long long)wallMicros(), hash, hash);
        // The text is joined outside the fixed buffer, so its length is not bound by head's 256
        // bytes.
        text = head + c.text + "\nEND OF STMT\n";
    }
    text += lines(c.number);
    writeAll(out.fd, text);
    return true;
}

} // namespace

SessionCore::TraceOutput::~TraceOutput()
{
    if (fd >= 0) ::close(fd);
}

TraceFigures& TraceFigures::operator+=(const TraceFigures& o)
{
    cpu += o.cpu;
    elapsed += o.elapsed;
    disk += o.disk;
    gets += o.gets;
    return *this;
}

// Each figure stops at 0, so taking 500 from 450 gives 0 and no negative number reaches the file.
TraceFigures TraceFigures::operator-(const TraceFigures& o) const
{
    TraceFigures r;
    r.cpu = std::max<int64_t>(0, cpu - o.cpu);
    r.elapsed = std::max<int64_t>(0, elapsed - o.elapsed);
    r.disk = std::max<int64_t>(0, disk - o.disk);
    r.gets = std::max<int64_t>(0, gets - o.gets);
    return r;
}

void TraceClock::start(SessionCore& s)
{
    running_ = true;
    at_.cpu = cpuMicros();
    at_.elapsed = steadyMicros();
    at_.disk = cacheCounter(s.db, SQLITE_DBSTATUS_CACHE_MISS);
    // A page request is either a hit or a miss, so the gets are the sum of both; disk must be read
    // first.
    at_.gets = cacheCounter(s.db, SQLITE_DBSTATUS_CACHE_HIT) + at_.disk;
}

// Leaves the clock running; a clock that was not started gives zeros.
TraceFigures TraceClock::figures(SessionCore& s) const
{
    if (!running_) return {};
    TraceFigures now;
    now.cpu = cpuMicros();
    now.elapsed = steadyMicros();
    now.disk = cacheCounter(s.db, SQLITE_DBSTATUS_CACHE_MISS);
    now.gets = cacheCounter(s.db, SQLITE_DBSTATUS_CACHE_HIT) + now.disk;
    return now - at_;
}

StatementTrace::StatementTrace(SessionCore& s) : s_(s)
{
    if (s_.tracing) parseClock_.start(s_);
}

StatementTrace::~StatementTrace()
{
    // a statement parsed but never run (a describe, a check) still shows its parse
    if (parsePending_ && ensureCursor()) writeCall("PARSE", parse_, translated_, 0);
}

void StatementTrace::parsed(const std::string& sql, int commandType, bool currentMode)
{
    // Only the address is kept, so the caller's string must live as long as ensureCursor may still
    // need it. It is set before the clock test so that a trace switched on later can still build
    // its cursor.
    sql_ = &sql;
    commandType_ = commandType;
    currentMode_ = currentMode;
    if (!parseClock_.running()) return;
    parse_ = parseClock_.figures(s_);
    parseClock_.stop();
    parsePending_ = true;
    cursor_ = std::make_shared<TracedCursor>(s_);
    // The length and hash in the trace are those of the text hidePasswords returns, not of the
    // statement as given.
    cursor_->text = hidePasswords(sql);
    cursor_->commandType = commandType;
    cursor_->currentMode = currentMode;
    cursor_->depth = s_.running;
    cursor_->user = s_.user;
    cursor_->og = optimizerGoal(s_);
}

// Builds the cursor late when the trace was off during the parse; such a statement gets its text
// and EXEC or FETCH lines but no PARSE line. False when the trace is off or parsed() was not
// called.
bool StatementTrace::ensureCursor()
{
    if (!s_.tracing) return false;
    if (!cursor_) {
        if (!sql_) return false;
        cursor_ = std::make_shared<TracedCursor>(s_);
        cursor_->text = hidePasswords(*sql_);
        cursor_->commandType = commandType_;
        cursor_->currentMode = currentMode_;
        cursor_->depth = std::max(0, s_.running - 1);
        cursor_->user = s_.user;
        cursor_->og = optimizerGoal(s_);
    }
    return true;
}

StatementTrace::Translation::Translation(StatementTrace& t) : t_(t)
{
    if (t_.s_.tracing) clock_.start(t_.s_);
}

// Must run before executeEnds for its time to count as part of that call, since the running call
// clock decides where the figures go.
StatementTrace::Translation::~Translation()
{
    if (!clock_.running()) return;
    // within an execute call it is part of the call's figures; else (a describe) of the parse's
    (t_.callClock_.running() ? t_.translation_ : t_.parse_) += clock_.figures(t_.s_);
    t_.translated_ = true;
}

void StatementTrace::executeStarts()
{
    translation_ = {};
    // A translation made before the first execute, as by a describe, must still show as mis=1 on
    // the pending PARSE line, so the flag is kept until then.
    if (!parsePending_) translated_ = false;
    callClock_.stop();
    if (!s_.tracing) return;
    // the text goes first, before what the call runs in its turn (a block's statements)
    if (ensureCursor()) emit(*cursor_, [](int) { return std::string(); });
    // Started after the text is written, so that finding the user's id and writing are not charged
    // to the call.
    callClock_.start(s_);
}

// Needs cursor_ set, so callers go through ensureCursor first. The call's first letter tells EXEC
// from PARSE.
void StatementTrace::writeCall(const char* call, const TraceFigures& f, bool miss, uint64_t rows)
{
    TracedCursor& c = *cursor_;
    // a parse reads the dictionary in consistent mode; a DML statement's execute gets its pages current
    const bool current = c.currentMode && call[0] == 'E';
    emit(c, [&](int number) { return figuresText(call, number, f, current, miss, rows, c.depth, c.og); });
}

void StatementTrace::executeEnds(uint64_t rows)
{
    if (!callClock_.running()) return;
    TraceFigures call = callClock_.figures(s_);
    callClock_.stop();
    if (!ensureCursor()) return;
    bool miss = translated_;
    // With 200 microseconds of parse, 300 of translation and 900 for the whole call, PARSE shows
    // e=500 and EXEC e=600. On later executes a translation stays in EXEC, which then carries
    // mis=1. The PARSE line thus comes after the lines of statements the first execute ran.
    if (parsePending_) {
        // the translation a first execute made belongs to the parse, as the deferred parse it is
        writeCall("PARSE", parse_ + translation_, translated_, 0);
        call = call - translation_;
        parsePending_ = false;
        miss = false;
    }
    writeCall("EXEC", call, miss, rows);
    translation_ = {};
    translated_ = false;
}

// Must be called while the exception is being handled, or current_exception gives nothing and err
// is 0, as it is for an exception other than OraError.
void StatementTrace::executeFails()
{
    if (!callClock_.running()) return;
    int errorCode = 0;
    try {
        if (auto failure = std::current_exception()) std::rethrow_exception(failure);
    } catch (const OraError& e) {
        errorCode = e.code;
    } catch (...) {
    }
    // Ends the call first, so the ERROR line follows an EXEC line with r=0.
    executeEnds(0);
    if (!cursor_) return;
    emit(*cursor_, [&](int number) {
        return "ERROR #" + std::to_string(number) + ":err=" + std::to_string(errorCode) +
               " tim=" + std::to_string(wallMicros()) + "\n";
    });
}

// The shared ownership keeps the cursor's number taken until both the statement and the query
// cursor have let go of it.
std::shared_ptr<TracedCursor> StatementTrace::fetchTrace()
{
    if (!ensureCursor()) return nullptr;
    return cursor_;
}

void fetchStarts(TracedCursor& c)
{
    // Repeated starts within one fetch call keep the first reading and the row count; three
    // fetchRow calls before fetchEnds give r=3.
    if (!c.fetchClock.running() && c.s.tracing) {
        c.fetchClock.start(c.s);
        c.fetchRows = 0;
    }
}

void fetchRow(TracedCursor& c)
{
    ++c.fetchRows;
}

void fetchEnds(TracedCursor& c)
{
    if (!c.fetchClock.running()) return;
    const TraceFigures f = c.fetchClock.figures(c.s);
    c.fetchClock.stop();
    emit(c, [&](int number) {
        return figuresText("FETCH", number, f, false, false, c.fetchRows, c.depth, c.og);
    });
}

void switchSqlTrace(SessionCore& target, const std::string& file, const std::string& instance, bool on)
{
    std::lock_guard<std::mutex> lock(target.traceMutex);
    SessionCore::TraceOutput& out = target.traceOutput;
    // Switching on again to the open file changes nothing. If the last open failed, fd is -1 and
    // the open is tried again.
    if (on && target.traceFile == file && out.fd >= 0) return;
    if (out.fd >= 0) ::close(out.fd);
    out.fd = -1;
    out.cursors.clear();
    // Makes every live cursor's generation stale, so its next line is preceded by its text under a
    // new number.
    ++out.generation;
    target.traceFile = on ? file : std::string();
    target.tracing = on;
    if (!on) return;
    out.fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // a dump folder that cannot be written leaves the trace empty, as the server's does
    if (out.fd < 0) return;
    std::string head;
    struct stat info {};
    // Only an empty file gets the file heading; one reopened for appending gets just another
    // session line.
    if (::fstat(out.fd, &info) == 0 && info.st_size == 0) {
        head = "Trace file " + file + "\n" + target.database->versionText() + "\nInstance name: " + instance +
               "\nUnix process id: " + std::to_string(::getpid()) + "\n\n";
    }
    head += "*** SESSION ID:(" + std::to_string(target.sid) + "." + std::to_string(target.serial) + ") " +
            nowText() + "\n";
    writeAll(out.fd, head);
}

std::string traceFolderOf(const std::string& databaseFile, const std::string& configured, bool create)
{
    const size_t slash = databaseFile.rfind('/');
    const std::string dataFolder =
        slash == std::string::npos ? std::string(".") : databaseFile.substr(0, slash);
    // a relative folder lies in the data folder, whatever folder the traced session's client runs in
    std::string dir = configured;
    if (!dir.empty() && dir[0] != '/') dir = dataFolder + "/" + dir;
    struct stat info {};
    // For /data/x.db and "dump" this tests /data/dump and falls back to /data/trace. The path is
    // returned whether or not the folder could be made.
    if (dir.empty() || ::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        dir = dataFolder + "/trace";
        if (create) ::mkdir(dir.c_str(), 0700);
    }
    // Stops at one character, so the root folder stays "/".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

} // namespace zelvar::embedded

// The statements of the embedded server: translated, prepared, bound and run, with DML through
// its triggers.

#include "embedded/EngineInternal.h"
#include "embedded/dictionary/IndexUsage.h"
#include "embedded/plsql/PlsqlCheck.h"
#include "embedded/plsql/Triggers.h"
#include "embedded/sql/SqlCommands.h"
#include "embedded/sql/SqlTokenizer.h"
#include "embedded/sql/SqlTrace.h"
#include "embedded/sql/StatementShapes.h"
#include "embedded/sql/Translator.h"
#include "embedded/storage/Storage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <strings.h>
#include <thread>

namespace zelvar::embedded {

namespace {

// The foreign key an INSERT or UPDATE violated ("OWNER.NAME"; empty when none is found):
// SQLite names no key, so the statement runs again with the keys deferred inside a savepoint,
// the table's rows are checked against their keys, and everything is undone.
std::string violatedForeignKey(SessionCore& s, sqlite3_stmt* st, const ObjectRef& target)
{
    auto exec = [&](const char* sql) { return sqlite3_exec(s.db, sql, nullptr, nullptr, nullptr); };
    std::vector<std::string> columns;
    if (exec("SAVEPOINT zv_fk_probe") != SQLITE_OK) return {};
    exec("PRAGMA defer_foreign_keys = ON");
    sqlite3_reset(st);
    int rc = sqlite3_step(st);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) {
        sqlite3_stmt* check = nullptr;
        const std::string sql = "PRAGMA foreign_key_check(" + quoteIdent(target.phys) + ")";
        int fkid = -1;
        if (sqlite3_prepare_v2(s.db, sql.c_str(), -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            fkid = sqlite3_column_int(check, 3);
        sqlite3_finalize(check);
        const std::string list = "PRAGMA foreign_key_list(" + quoteIdent(target.phys) + ")";
        if (fkid >= 0 && sqlite3_prepare_v2(s.db, list.c_str(), -1, &check, nullptr) == SQLITE_OK) {
            while (sqlite3_step(check) == SQLITE_ROW)
                if (sqlite3_column_int(check, 0) == fkid)
                    columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(check, 3)));
        }
        sqlite3_finalize(check);
    }
    exec("ROLLBACK TO zv_fk_probe");
    exec("RELEASE zv_fk_probe");
    exec("PRAGMA defer_foreign_keys = OFF");
    if (columns.empty()) return {};
    std::string joined;
    for (const std::string& c : columns)
        joined += (joined.empty() ? "" : ",") + c;
    auto rows = queryRows(s,
                          "SELECT C.CONSTRAINT_NAME FROM \"SYS.CON$\" C WHERE C.OWNER=?1 AND C.TABLE_NAME=?2 "
                          "AND C.CONSTRAINT_TYPE='R' AND (SELECT GROUP_CONCAT(COLUMN_NAME, ',') FROM (SELECT "
                          "K.COLUMN_NAME FROM \"SYS.CCOL$\" K WHERE K.OWNER=C.OWNER AND "
                          "K.CONSTRAINT_NAME=C.CONSTRAINT_NAME ORDER BY K.POSITION))=?3",
                          {Value::text(target.owner), Value::text(target.name), Value::text(joined)});
    return rows.empty() ? std::string() : target.owner + "." + rows[0].str(0);
}

// The SQLite text of an INSERT ... VALUES (...) that writes `rows` rows in one statement: the
// tuple repeated, row k taking parameters ?(k*params+1) .. ?(k*params+params) where the text
// has ?1 .. ?params. Empty when the text has any other form: parameters outside the tuple or
// not numbered, anything after the tuple, comments.
std::string multiRowInsertText(const std::string& sql, int params, int rows)
{
    // where a quoted part starting at i ends (one past its closing quote; npos when open)
    auto quotedEnd = [&](size_t i) {
        const char close = sql[i] == '[' ? ']' : sql[i];
        for (size_t j = i + 1; j < sql.size(); ++j)
            if (sql[j] == close) {
                if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                    ++j; // a doubled quote
                    continue;
                }
                return j + 1;
            }
        return std::string::npos;
    };
    auto isQuote = [](char c) { return c == '\'' || c == '"' || c == '`' || c == '['; };
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    // the head: up to the VALUES keyword at the top level, with no parameter in it
    size_t at = 0, values = std::string::npos;
    int depth = 0;
    while (at < sql.size() && values == std::string::npos) {
        const char c = sql[at];
        if (isQuote(c)) {
            at = quotedEnd(at);
            if (at == std::string::npos) return {};
            continue;
        }
        if (c == '?' || c == ':' || c == '@' || (c == '-' && at + 1 < sql.size() && sql[at + 1] == '-') ||
            (c == '/' && at + 1 < sql.size() && sql[at + 1] == '*'))
            return {};
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0 && (at == 0 || !isWord(sql[at - 1])) && sql.compare(at, 6, "VALUES") == 0 &&
            (at + 6 == sql.size() || !isWord(sql[at + 6])))
            values = at;
        ++at;
    }
    if (values == std::string::npos) return {};
    at = values + 6;
    while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at])))
        ++at;
    if (at >= sql.size() || sql[at] != '(') return {};
    // the tuple: the text between its parameters, and their numbers
    std::vector<std::string> parts(1);
    std::vector<int> numbers;
    depth = 0;
    size_t end = std::string::npos;
    for (size_t i = at; i < sql.size() && end == std::string::npos;) {
        const char c = sql[i];
        if (isQuote(c)) {
            const size_t j = quotedEnd(i);
            if (j == std::string::npos) return {};
            parts.back().append(sql, i, j - i);
            i = j;
            continue;
        }
        if (c == ':' || c == '@' || (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') ||
            (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*'))
            return {};
        // a subquery (which may read the table) sees the rows before its own only row by row
        if ((c == 'S' || c == 's') && (i == 0 || !isWord(sql[i - 1])) && sql.size() - i >= 6 &&
            strncasecmp(sql.c_str() + i, "SELECT", 6) == 0 && (i + 6 == sql.size() || !isWord(sql[i + 6])))
            return {};
        if (c == '?') {
            size_t j = i + 1;
            int n = 0;
            while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j])) && n <= params)
                n = n * 10 + (sql[j++] - '0');
            if (n < 1 || n > params) return {};
            numbers.push_back(n);
            parts.emplace_back();
            i = j;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) end = i;
        parts.back() += c;
        ++i;
    }
    if (end == std::string::npos) return {};
    for (size_t i = end + 1; i < sql.size(); ++i)
        if (!std::isspace(static_cast<unsigned char>(sql[i]))) return {};
    std::string out = sql.substr(0, values + 6);
    out.reserve(out.size() + size_t(rows) * (end - at + 8 * numbers.size() + 2));
    for (int k = 0; k < rows; ++k) {
        out += k ? ", " : " ";
        for (size_t p = 0; p < parts.size(); ++p) {
            out += parts[p];
            if (p < numbers.size()) {
                out += '?';
                out += std::to_string(k * params + numbers[p]);
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- Statement

// The last row of a table that a statement writes (OCI_ATTR_ROWID), watched while it runs.
struct RowidWatch {
    RowidWatch(sqlite3* db, const std::string& table) : db(db), table(&table)
    {
        sqlite3_update_hook(
            db,
            [](void* ctx, int, const char*, const char* table, sqlite3_int64 rowid) {
                auto* w = static_cast<RowidWatch*>(ctx);
                if (*w->table == table) {
                    w->rowid = rowid;
                    w->seen = true;
                }
            },
            this);
    }
    ~RowidWatch()
    {
        if (!stopped) stop();
    }
    void stop()
    {
        sqlite3_update_hook(db, nullptr, nullptr);
        stopped = true;
    }
    RowidWatch(const RowidWatch&) = delete;
    RowidWatch& operator=(const RowidWatch&) = delete;

    sqlite3* db;
    const std::string* table;
    sqlite3_int64 rowid = 0;
    bool stopped = false;
    bool seen = false;
};

enum class Kind { Query, Insert, Update, Delete, Block, Explain, Commit, Rollback, Savepoint, Command };

// The shape of the last INSERT freed on this thread: the next shape fills its lists, whose
// room (a value is large) stays allocated from statement to statement.
thread_local StatementShape spareShape;

class StatementImpl : public Statement {
public:
    StatementImpl(std::shared_ptr<SessionCore> core, std::string sql)
        : core_(std::move(core)), sql_(std::move(sql)), hidden_(passwordsHidden(sql_)),
          shownHash_(std::hash<std::string>{}(shown()))
    {
        {
            std::lock_guard<std::recursive_mutex> lock(core_->mutex);
            tokens_.swap(core_->spareTokens);
        }
        tokenize(sql_, tokens_);
        for (const Token& t : tokens_)
            if (t.kind == Token::Bind &&
                std::find(bindNames_.begin(), bindNames_.end(), t.text) == bindNames_.end())
                bindNames_.push_back(t.text);
        values_.resize(bindNames_.size());
        classify();
        trace_.parsed(sql_, commandType(),
                      kind_ == Kind::Insert || kind_ == Kind::Update || kind_ == Kind::Delete || type_ == 16);
    }

    ~StatementImpl() override
    {
        // The list's room goes to the session's next statement, unless a call of another
        // thread holds the session (a statement freed while it runs) or the list is large.
        constexpr size_t keptTokens = 1024;
        if (shape_ && shape_->values.capacity() <= 64 && shape_->key.capacity() <= 4096)
            spareShape = std::move(*shape_);
        if (tokens_.capacity() > keptTokens || !core_->mutex.try_lock()) return;
        tokens_.clear();
        if (tokens_.capacity() > core_->spareTokens.capacity()) core_->spareTokens.swap(tokens_);
        core_->mutex.unlock();
    }

    uint16_t statementType() const override { return type_; }
    const std::vector<std::string>& bindNames() const override { return bindNames_; }

    void bind(const std::string& name, const Value& v) override
    {
        std::string n = name;
        if (!n.empty() && n[0] == ':') n.erase(0, 1);
        n = upperAscii(n);
        for (size_t k = 0; k < bindNames_.size(); ++k)
            if (bindNames_[k] == n) {
                values_[k] = v;
                return;
            }
        throw OraError(1036, "ORA-01036: illegal variable name/number");
    }

    void bind(int position, const Value& v) override
    {
        if (position < 1 || size_t(position) > values_.size())
            throw OraError(1036, "ORA-01036: illegal variable name/number");
        values_[size_t(position - 1)] = v;
    }

    Value* bindSlot(int position) override
    {
        return position < 1 || size_t(position) > values_.size() ? nullptr : &values_[size_t(position - 1)];
    }

    const std::vector<ColumnInfo>& columns() override
    {
        static const std::vector<ColumnInfo> none;
        if (kind_ != Kind::Query) return none;
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (!prepared_ || prepared_->generation != core_->database->ddlGeneration) translate();
        return prepared_->columns;
    }

    std::unique_ptr<Cursor> execute(bool* withInfo, OraError* info) override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        // A break that came while nothing ran does not cancel a new call; one that came
        // while a block ran (between its statements) does cancel the block's next one, and
        // one that came between the rows of an array execute its next row.
        const bool callStarts = !array_ || array_->firstRow;
        if (core_->running == 0 && callStarts) core_->interrupted = false;
        RunningGuard g(*core_);
        if (withInfo) *withInfo = false;
        if (core_->killed) throwKilled(*core_);
        if (core_->ended) throw OraError(3114, "ORA-03114: not connected to ORACLE");
        ++runNow();
        rows_ = 0;
        counter() = 0;
        trace_.executeStarts();
        if (!array_) sessionCallStarts(*core_, shownHash_, commandType(), shown());
        std::unique_ptr<Cursor> cursor;
        try {
            if (callStarts) holdUntilBroken();
            if (array_) array_->firstRow = false;
            cursor = runAtomically(withInfo, info);
        } catch (...) {
            if (!array_) sessionCallEnds(*core_, 0);
            trace_.executeFails();
            // a session killed during the call loses its transaction with it
            if (!core_->killed) throw;
            core_->rollback();
            throwKilled(*core_);
        }
        trace_.executeEnds(kind_ == Kind::Query ? 0 : kind_ == Kind::Block ? 1 : rows_);
        if (array_) {
            array_->rows += rows_;
            return cursor;
        }
        sessionCallEnds(*core_, rows_);
        callEnds(rows_);
        return cursor;
    }

    void arrayBegins() override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        array_.emplace();
        rowid_.reset();
        lastRowid_.clear();
        sessionCallStarts(*core_, shownHash_, commandType(), shown());
    }

    void arrayEnds() override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (!array_) return;
        const uint64_t rows = array_->rows;
        array_.reset();
        sessionCallEnds(*core_, rows);
        callEnds(rows);
    }

    bool bindInPlace(int position, const char* text) override
    {
        if (!filling_ || position < 1 || size_t(position) > inPlace_.size()) return false;
        inPlace_[size_t(position - 1)] = text;
        return true;
    }

    int executeRows(int rows, const std::function<void(int)>& fill) override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (!array_ || array_->firstRow || kind_ != Kind::Insert || rows < 2) return -1;
        std::shared_ptr<Prepared> p = prepared_;
        if (!p || p->triggered || !p->stmt || !p->returningInto.empty()) return -1;
        // what the first row's run would report, or a translation to renew: the rows take that path
        if (core_->killed || core_->ended || core_->interrupted || core_->transactionLost ||
            p->generation != core_->database->ddlGeneration)
            return 0;
        const int params = sqlite3_bind_parameter_count(p->stmt->stmt);
        // as many rows as SQLite takes parameters in one statement
        rows = int(std::min<int64_t>(rows, sqlite3_limit(core_->db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) /
                                               std::max(params, 1)));
        if (rows < 2) return -1;
        sqlite3_stmt* st = rowsStatement(*p, rows);
        if (!st) return -1;
        const int own = int(values_.size());
        const std::vector<Value>& lifted = liftedValues();
        RunningGuard g(*core_);
        ++runNow();
        rows_ = 0;
        counter() = 0;
        if (chunk_.size() < size_t(rows)) chunk_.resize(size_t(rows));
        const bool hadTransaction = core_->inTransaction();
        const uint64_t endsBefore = core_->transactionEnds;
        bool savepoint = false;
        int failed = SQLITE_OK; // SQLite's result where a step failed
        trace_.executeStarts();
        std::optional<RowidWatch> watch;
        try {
            sqlite3_reset(st);
            // The connection's own lock is taken once for a row's binds: each bind takes it again,
            // which for the thread that already holds it is a count, not an atomic exchange.
            struct ConnectionHeld {
                sqlite3_mutex* m;
                explicit ConnectionHeld(sqlite3* db) : m(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m); }
                ~ConnectionHeld() { sqlite3_mutex_leave(m); }
            };
            // each row's values in a set of their own, bound in place until the statement is reset
            for (int k = 0; k < rows; ++k) {
                std::vector<Value>& row = chunk_[size_t(k)];
                row.resize(values_.size());
                values_.swap(row);
                inPlace_.assign(size_t(own), nullptr);
                filling_ = true;
                try {
                    fill(k);
                } catch (...) {
                    filling_ = false;
                    values_.swap(row);
                    throw;
                }
                filling_ = false;
                values_.swap(row);
                const int base = k * params;
                const ConnectionHeld held(core_->db);
                for (int j = 0; j < own; ++j)
                    if (const char* text = inPlace_[size_t(j)])
                        sqlite3_bind_text(st, base + j + 1, text, -1, SQLITE_STATIC);
                    else
                        bindValue(st, base + j + 1, row[size_t(j)], true);
                for (int j = own; j < params; ++j)
                    bindValue(st, base + j + 1, lifted[size_t(j - own)], true);
            }
            core_->beginWrite();
            sessionChangesTable(*core_, p->target.phys);
            // a failing row undoes the rows before it in the statement, whatever made it fail
            static const std::string takeSavepoint = "SAVEPOINT zv_rows";
            static const std::string releaseSavepoint = "RELEASE zv_rows";
            if ((failed = core_->step(takeSavepoint)) != SQLITE_OK) throw 0;
            savepoint = true;
            watch.emplace(core_->db, p->target.phys);
            const int rc = stepStatement(st, true);
            watch->stop();
            if (rc != SQLITE_DONE) {
                failed = rc;
                throw 0;
            }
            rows_ = uint64_t(sqlite3_changes64(core_->db));
            sqlite3_reset(st);
            if ((failed = core_->step(releaseSavepoint)) != SQLITE_OK) throw 0;
        } catch (...) {
            watch.reset();
            sqlite3_reset(st);
            if (core_->inTransaction()) {
                if (!hadTransaction)
                    sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
                else if (savepoint && sqlite3_exec(core_->db, "ROLLBACK TO zv_rows; RELEASE zv_rows", nullptr,
                                                   nullptr, nullptr) != SQLITE_OK)
                    sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            rows_ = 0;
            trace_.executeFails();
            // The rows go again one by one, which finds the failing row and keeps those before it,
            // while the transaction is still there. Where SQLite ended it (a full or failing disk
            // rolls all of it back), the earlier rows and the transaction's earlier work are gone:
            // the array fails, and the session refuses to go on with the transaction.
            if (!core_->noteLostTransaction(hadTransaction, endsBefore)) return 0;
            if (failed == SQLITE_OK) throw OraError(2091, "ORA-02091: transaction rolled back");
            const OraError e = mapSqliteError(*core_, failed, "", &tokens_, &sql_, type_, &p->target);
            throw OraError(e.code, e.message + "\nORA-02091: transaction rolled back");
        }
        if (watch->seen && rows_ > 0) {
            rowid_ = watch->rowid;
            lastRowid_.clear();
        }
        trace_.executeEnds(rows_);
        array_->rows += rows_;
        return rows;
    }

    // The SQL area and the call statistics count a call that ran.
    void callEnds(uint64_t rows)
    {
        // the SQL area keeps what ran (command codes as V$SQLAREA gives them)
        core_->database->recordSql(*core_, shown(), shownHash_, commandType(), rows);
        DatabaseImpl& db = *core_->database;
        db.countCall(CallStat::UserCalls);
        db.countCall(CallStat::Parses);
        db.countCall(CallStat::Executes);
        if (kind_ == Kind::Query) db.countCall(CallStat::Queries);
        if (kind_ == Kind::Commit) db.countCall(CallStat::Commits);
        if (kind_ == Kind::Rollback) db.countCall(CallStat::Rollbacks);
    }

    // ZELVAR_SERVER_HOLD names a text: a statement that contains it waits at its start until
    // a break (or a kill) ends it, as a sleeping call does. Tests cancel a statement at a
    // known point with it, where one that runs on its own could end before the break.
    void holdUntilBroken()
    {
        const char* hold = std::getenv("ZELVAR_SERVER_HOLD");
        if (!hold || !*hold || sql_.find(hold) == std::string::npos) return;
        while (!core_->interrupted && !core_->killed)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (core_->killed) throwKilled(*core_);
        core_->checkInterrupt();
    }

    // The command code V$SQLAREA gives the statement.
    int commandType() const
    {
        switch (kind_) {
        case Kind::Query:
            return 3;
        case Kind::Insert:
            return 2;
        case Kind::Update:
            return 6;
        case Kind::Delete:
            return 7;
        case Kind::Block:
            return 47;
        case Kind::Explain:
            return 50;
        case Kind::Commit:
            return 44;
        case Kind::Rollback:
            return 45;
        case Kind::Savepoint:
            return 46;
        case Kind::Command:
            return commandTypeOf(tokens_);
        }
        return 0;
    }

    // Runs the statement so that a failure undoes only what the statement itself did: a
    // statement that began the transaction ends it again (SQLite's write lock covers the whole
    // database, so keeping it would make every other session's write wait), and a block,
    // which runs several statements, goes back to a savepoint taken before it. Earlier work
    // of the transaction stays, with its lock. A single SQLite statement already undoes its
    // own changes when it fails.
    std::unique_ptr<Cursor> runAtomically(bool* withInfo, OraError* info)
    {
        if (kind_ == Kind::Commit || kind_ == Kind::Rollback) return run(withInfo, info); // they end it
        core_->refuseLostTransaction();
        if (kind_ == Kind::Command) return run(withInfo, info); // it manages the transaction itself
        const bool hadTransaction = core_->inTransaction();
        const uint64_t endsBefore = core_->transactionEnds;
        const bool savepoint = hadTransaction && kind_ == Kind::Block;
        static const std::string takeSavepoint = "SAVEPOINT zv_statement";
        static const std::string releaseSavepoint = "RELEASE zv_statement";
        if (savepoint) {
            const int rc = core_->step(takeSavepoint);
            if (rc != SQLITE_OK) core_->fail(rc);
        }
        try {
            auto cursor = run(withInfo, info);
            if (savepoint && core_->inTransaction()) core_->step(releaseSavepoint);
            return cursor;
        } catch (const OraError& e) {
            // SQLite rolled back the whole transaction (a full or failing disk): the error says
            // so, and the session refuses to go on with it
            if (undoStatement(hadTransaction, savepoint, endsBefore))
                throw OraError(e.code, e.message + "\nORA-02091: transaction rolled back", e.offset);
            throw;
        } catch (...) {
            undoStatement(hadTransaction, savepoint, endsBefore);
            throw;
        }
    }

    // What a failed statement did undone (see runAtomically); true when the transaction it
    // found is lost with it.
    bool undoStatement(bool hadTransaction, bool savepoint, uint64_t endsBefore)
    {
        if (core_->inTransaction()) {
            if (!hadTransaction)
                sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            else if (savepoint && sqlite3_exec(core_->db, "ROLLBACK TO zv_statement; RELEASE zv_statement",
                                               nullptr, nullptr, nullptr) != SQLITE_OK)
                // the block ended the transaction it found (COMMIT inside): what it did after that
                // is its own; else the savepoint could not be gone back to, and the transaction
                // is lost
                sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return core_->noteLostTransaction(hadTransaction, endsBefore);
    }

    std::unique_ptr<Cursor> run(bool* withInfo, OraError* info)
    {
        switch (kind_) {
        case Kind::Query:
            return runQuery();
        case Kind::Insert:
            if (tokens_[1].is("ALL") || tokens_[1].is("FIRST")) {
                runMultiTableInsert();
                return nullptr;
            }
            runDml();
            return nullptr;
        case Kind::Update:
        case Kind::Delete:
            runDml();
            return nullptr;
        case Kind::Commit:
            refuseTransactionControlInTrigger("COMMIT");
            core_->commit();
            return nullptr;
        case Kind::Rollback:
            refuseTransactionControlInTrigger("ROLLBACK");
            runRollback();
            return nullptr;
        case Kind::Savepoint: {
            if (!tokens_[1].isName()) throw OraError(900, "ORA-00900: invalid SQL statement");
            // a read-only transaction keeps its snapshot: its savepoints mark no changes
            if (!core_->readOnlyTransaction || !core_->inTransaction()) core_->beginWrite();
            core_->exec("SAVEPOINT " + quoteIdent(tokens_[1].text));
            return nullptr;
        }
        case Kind::Block:
            executeBlock(*core_, sql_, tokens_, bindNames_, values_);
            return nullptr;
        case Kind::Explain:
            rows_ = explainPlan(*core_, sql_, tokens_);
            return nullptr;
        case Kind::Command:
            core_->shapeCache.entries.clear(); // it may change what a translation depends on
            if (tokens_[0].is("CALL")) {
                executeCall(*core_, sql_, tokens_, bindNames_, values_);
                return nullptr;
            }
            if (tokens_[0].is("MERGE")) {
                rows_ = executeMerge(*core_, sql_, tokens_, bindNames_, values_);
                return nullptr;
            }
            rows_ = executeCommand(*core_, sql_, tokens_, withInfo, info);
            return nullptr;
        }
        return nullptr;
    }

    uint64_t rowCount() const override
    {
        return kind_ == Kind::Query ? (counter_ ? *counter_ : ownCounter_) : rows_;
    }
    std::string lastRowid() const override { return rowid_ ? rowidText(*rowid_) : lastRowid_; }
    std::optional<int64_t> lastRowidNumber() const override { return rowid_; }
    std::vector<std::string> returningInto() override
    {
        if (kind_ != Kind::Insert && kind_ != Kind::Update && kind_ != Kind::Delete) return {};
        if (kind_ == Kind::Insert && (tokens_[1].is("ALL") || tokens_[1].is("FIRST"))) return {}; // none
        if (shape()) return {}; // a shape has no RETURNING: its translation waits for the run
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (!prepared_ || prepared_->generation != core_->database->ddlGeneration) translate();
        return prepared_->returningInto;
    }
    const std::vector<std::vector<Value>>& returnedRows() const override { return returned_; }

    Value outValue(const std::string& name) const override
    {
        std::string n = upperAscii(name);
        if (!n.empty() && n[0] == ':') n.erase(0, 1);
        for (size_t k = 0; k < bindNames_.size(); ++k)
            if (bindNames_[k] == n) return values_[k];
        return {};
    }

    // The SQLite text of a query or DML statement.
    std::string sqliteText()
    {
        check();
        return prepared_ ? prepared_->sqliteSql : std::string();
    }

    // Translates and prepares without running (queries and DML).
    // DDL: the statements that DBMS_SQL.PARSE runs at once
    bool definesObjects() const
    {
        static const std::set<std::string> ddl = {"CREATE",  "DROP",    "ALTER",    "TRUNCATE", "RENAME",
                                                  "COMMENT", "GRANT",   "REVOKE",   "ANALYZE",  "PURGE",
                                                  "AUDIT",   "NOAUDIT", "FLASHBACK"};
        return kind_ == Kind::Command && tokens_[0].kind == Token::Ident && ddl.count(tokens_[0].text);
    }

    void check()
    {
        if (kind_ == Kind::Insert && (tokens_[1].is("ALL") || tokens_[1].is("FIRST")))
            return; // checked as it runs
        if (kind_ == Kind::Query || kind_ == Kind::Insert || kind_ == Kind::Update || kind_ == Kind::Delete)
            translate();
        else if (kind_ == Kind::Command) {
            static const std::set<std::string> commands = {
                "CREATE", "DROP",  "ALTER",   "TRUNCATE",  "RENAME", "COMMENT", "GRANT", "REVOKE", "ANALYZE",
                "PURGE",  "AUDIT", "NOAUDIT", "FLASHBACK", "SET",    "LOCK",    "MERGE", "CALL"};
            if (tokens_[0].kind != Token::Ident || !commands.count(tokens_[0].text))
                throw OraError(900, "ORA-00900: invalid SQL statement");
        }
    }

private:
    void classify()
    {
        size_t i = 0;
        while (tokens_[i].is("("))
            ++i;
        const Token& t = tokens_[i];
        std::string w = t.kind == Token::Ident ? t.text : "";
        if (w == "SELECT" || w == "WITH") {
            kind_ = Kind::Query;
            type_ = 1;
        } else if (w == "INSERT") {
            kind_ = Kind::Insert;
            type_ = 4;
        } else if (w == "UPDATE") {
            kind_ = Kind::Update;
            type_ = 2;
        } else if (w == "DELETE") {
            kind_ = Kind::Delete;
            type_ = 3;
        } else if (w == "BEGIN" || w == "DECLARE") {
            kind_ = Kind::Block;
            type_ = w == "BEGIN" ? 8 : 9;
        } else if (w == "EXPLAIN") {
            kind_ = Kind::Explain;
            type_ = 15;
        } else if (w == "COMMIT") {
            kind_ = Kind::Commit;
            type_ = 21;
        } else if (w == "ROLLBACK") {
            kind_ = Kind::Rollback;
            type_ = 17;
        } else if (w == "SAVEPOINT") {
            kind_ = Kind::Savepoint;
            type_ = 0;
        } else {
            kind_ = Kind::Command;
            type_ = w == "CREATE"  ? 5
                    : w == "DROP"  ? 6
                    : w == "ALTER" ? 7
                    : w == "CALL"  ? 10
                    : w == "MERGE" ? 16
                                   : 0;
        }
    }

    // keep: where a query keeps the read transaction of its translation until its own first
    // step, so that it runs in the same one instead of beginning another.
    void translate(std::optional<CachedStatement>* keep = nullptr)
    {
        StatementTrace::Translation traced(trace_);
        lifted_ = false;
        translatedAt_.reset();
        syncTemporaryTables(*core_);
        if (core_->inTransaction() && sqlite3_txn_state(core_->db, "main") == SQLITE_TXN_WRITE)
            translatedAt_ = dataVersion(); // the session's own write transaction: nobody changes the file
        // The dictionary lookups of the translation share one read transaction: each on its
        // own would take and drop the file's shared locks, system calls on a lock that every
        // session of the process contends for. A statement that has stepped to its first row
        // and is not reset keeps the transaction open (after the copies of the temporary
        // tables are made, which may need to drop a table).
        std::optional<CachedStatement> own;
        std::optional<CachedStatement>& snapshot = keep ? *keep : own;
        if (!core_->inTransaction()) {
            snapshot.emplace(*core_, "SELECT 1 FROM sqlite_master");
            if (sqlite3_step(snapshot->stmt) != SQLITE_ROW) snapshot.reset();
        }
        // Within that read transaction the dictionary stays as it is: its lookups may be
        // answered from the session's cache, as long as nothing changed the file since the
        // cache was filled (outside a transaction the session has no changes of its own).
        struct DictionaryScope {
            SessionCore::DictionaryCache& cache;
            bool was;
            ~DictionaryScope() { cache.open = was; }
        } dictionaryScope{core_->dictionaryCache, core_->dictionaryCache.open};
        core_->dictionaryCache.open = false;
        if (snapshot && !core_->batch) {
            unsigned version = 0;
            SessionCore::DictionaryCache& cache = core_->dictionaryCache;
            const uint64_t generation = core_->database->ddlGeneration;
            if (sqlite3_file_control(core_->db, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK) {
                translatedAt_ = version;
                if (version != cache.dataVersion || generation != cache.generation) {
                    cache.rows.clear();
                    cache.dataVersion = version;
                    cache.generation = generation;
                }
                cache.open = true;
            }
        }
        auto p = std::make_shared<Prepared>();
        p->generation = core_->database->ddlGeneration;
        Translator tr(*core_, sql_, tokens_, bindNames_);
        size_t e = endIndex(tokens_);
        while (e > 0 && tokens_[e - 1].is(";"))
            --e;
        size_t b = 0;
        switch (kind_) {
        case Kind::Query:
            p->sqliteSql = tr.query(b, e, true);
            p->forUpdate = tr.forUpdate;
            p->nowait = tr.nowait;
            break;
        case Kind::Insert:
            p->sqliteSql = tr.insert(b, e);
            break;
        case Kind::Update:
            p->sqliteSql = tr.update(b, e);
            break;
        case Kind::Delete:
            p->sqliteSql = tr.remove(b, e);
            break;
        default:
            break;
        }
        p->returningInto = tr.returningInto;
        if (kind_ != Kind::Query) {
            size_t i = 1;
            if (tokens_[i].is("INTO") || tokens_[i].is("FROM")) ++i;
            p->target = tr.lookup(tokens_[i + 1].is(".") ? &tokens_[i].text : nullptr,
                                  tokens_[i + 1].is(".") ? tokens_[i + 2].text : tokens_[i].text);
            p->triggered = tableHasTriggers(*core_, p->target);
        }
        if (std::getenv("ZELVAR_SERVER_TRACE")) std::fprintf(stderr, "sql: %s\n", p->sqliteSql.c_str());
        if (p->triggered && p->target.type == "VIEW") {
            prepared_ = p; // only its INSTEAD OF triggers change a view
            return;
        }
        prepareSqlite(*p, tr);
        prepared_ = p;
    }

    void prepareSqlite(Prepared& p, Translator& tr)
    {
        sqlite3_stmt* st = nullptr;
        int rc = prepareStatement(core_->db, p.sqliteSql, 0, &st);
        if (rc != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(core_->db);
            if (std::getenv("ZELVAR_SERVER_TRACE"))
                std::fprintf(stderr, "sqlite: %s\n  in: %s\n", msg.c_str(), p.sqliteSql.c_str());
            sqlite3_finalize(st);
            throw mapSqliteError(*core_, rc, msg, &tokens_, &sql_, type_, &p.target);
        }
        p.stmt = std::make_shared<SqliteStmt>(st);
        if (kind_ != Kind::Query) return;
        noteIndexReads(*core_, p.sqliteSql);
        int n = sqlite3_column_count(st);
        p.visible = n;
        if (tr.hiddenRowid) {
            p.lobRowidColumn = n - 1;
            p.lobTable = *tr.hiddenRowid;
            p.visible = n - 1;
            n = n - 1;
        }
        for (int i = 0; i < n; ++i) {
            const char* decl = sqlite3_column_decltype(st, i);
            std::string name = sqlite3_column_name(st, i) ? sqlite3_column_name(st, i) : "";
            ColumnInfo c;
            TypeHint h = TypeHint::Unknown;
            auto hit = tr.hints.find(name);
            if (hit != tr.hints.end()) h = hit->second;
            if (h == TypeHint::Rowid) {
                c.dataType = dtRowid;
                c.dataSize = 18;
            } else if (decl && *decl) {
                c = describeDeclType(decl);
                const char* tab = sqlite3_column_table_name(st, i);
                const char* col = sqlite3_column_origin_name(st, i);
                if (tab && col) {
                    int notNull = 0, pk = 0, autoinc = 0;
                    const char* dt = nullptr;
                    const char* coll = nullptr;
                    if (sqlite3_table_column_metadata(core_->db, nullptr, tab, col, &dt, &coll, &notNull, &pk,
                                                      &autoinc) == SQLITE_OK)
                        c.nullable = !notNull;
                }
            } else if (auto exact = tr.exactTypes.find(name);
                       exact != tr.exactTypes.end() && !exact->second.empty()) {
                c = describeDeclType(exact->second); // a literal's CHAR(n), a CAST's type, USER
            } else {
                switch (h) {
                case TypeHint::Number:
                    c = describeDeclType("NUMBER");
                    break;
                case TypeHint::Date:
                    c = describeDeclType("DATE");
                    break;
                case TypeHint::Timestamp:
                    c = describeDeclType("TIMESTAMP(6)");
                    break;
                case TypeHint::Clob:
                    c = describeDeclType("CLOB");
                    break;
                case TypeHint::Blob:
                    c = describeDeclType("BLOB");
                    break;
                default:
                    c = describeDeclType("VARCHAR2(4000)");
                    break;
                }
            }
            c.name = name;
            p.columns.push_back(c);
            // columns whose type neither SQLite nor the translator knows take it from the first row
            // an interval expression takes its kind (and so its describe) from the first value
            p.hints.push_back((decl && *decl) || (h != TypeHint::Unknown && h != TypeHint::Interval)
                                  ? TypeHint::Text
                                  : TypeHint::Unknown);
        }
    }

    // inPlace: the statement runs to its end (and is reset) before the values change, so
    // their texts need not be copied (a DML statement; a query's cursor reads on later).
    // The literals that a shared translation takes as parameters after the statement's own.
    const std::vector<Value>& liftedValues() const
    {
        static const std::vector<Value> none;
        return lifted_ && shape_ ? shape_->values : none;
    }

    void bindAll(sqlite3_stmt* st, bool inPlace = false)
    {
        sqlite3_reset(st);
        const int count = sqlite3_bind_parameter_count(st);
        // parameters left unbound below would keep the values of the last run
        const std::vector<Value>& lifted = liftedValues();
        if (values_.size() + lifted.size() < size_t(count)) sqlite3_clear_bindings(st);
        for (int k = 1; k <= count && size_t(k) <= values_.size(); ++k)
            bindValue(st, k, values_[size_t(k - 1)], inPlace);
        // the literals a shared translation takes as parameters follow the statement's own
        for (size_t k = 0; k < lifted.size() && int(values_.size() + k) < count; ++k)
            bindValue(st, int(values_.size() + k + 1), lifted[k], inPlace);
    }

    std::unique_ptr<Cursor> runQuery()
    {
        // The read transaction of a fresh translation carries on into the query's first step:
        // beginning and ending each of the two goes through SQLite's process-wide locks of the
        // log's shared memory, which every session's queries contend for.
        std::optional<CachedStatement> snapshot;
        if (!prepared_ || prepared_->generation != core_->database->ddlGeneration) translate(&snapshot);
        auto p = prepared_;
        if (p->forUpdate) {
            snapshot.reset(); // the write transaction begins on the newest data
            core_->beginWrite(p->nowait);
        }
        bindAll(p->stmt->stmt);
        shareCounts();
        auto cursor = startCursor(core_, p, counter_, *runNow_, runNow_, trace_.fetchTrace());
        snapshot.reset();
        // expression columns of unknown type take the type of the first value
        sqlite3_stmt* st = p->stmt->stmt;
        if (sqlite3_stmt_busy(st)) {
            for (size_t i = 0; i < p->columns.size(); ++i) {
                if (p->hints[i] != TypeHint::Unknown) continue;
                std::string name = p->columns[i].name;
                switch (sqlite3_column_type(st, int(i))) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    p->columns[i] = describeDeclType("NUMBER");
                    break;
                case SQLITE_TEXT: {
                    std::string v(reinterpret_cast<const char*>(sqlite3_column_text(st, int(i))));
                    DateParts dp;
                    bool daySecond = false;
                    int64_t amount = 0;
                    if (looksLikeDate(v) && parseDateText(v, dp))
                        p->columns[i] = describeDeclType(dp.timestamp ? "TIMESTAMP(6)" : "DATE");
                    else if ((v[0] == '+' || v[0] == '-') && intervalText(v, daySecond, amount))
                        p->columns[i] =
                            describeDeclType(daySecond ? "DAY_TO_SECOND(9,9)" : "YEAR_TO_MONTH(9)");
                    break;
                }
                case SQLITE_BLOB:
                    p->columns[i] = describeDeclType("RAW(2000)");
                    break;
                default:
                    break;
                }
                p->columns[i].name = name;
            }
        }
        return cursor;
    }

    // INSERT ALL|FIRST [WHEN condition THEN] INTO table [(columns)] [VALUES (values)] ... [ELSE INTO ...]
    // subquery: each INTO clause becomes an INSERT ... SELECT over the subquery, its rows those its
    // condition takes (with FIRST, those no earlier condition took), all inside one savepoint.
    void runMultiTableInsert()
    {
        const std::vector<Token>& t = tokens_;
        const size_t end = endIndex(t);
        const bool first = t[1].is("FIRST");
        auto text = [&](size_t b, size_t e) { return sql_.substr(t[b].pos, t[e].pos - t[b].pos); };
        auto skip = [&](size_t k) { // past a parenthesized group
            for (int depth = 0; k < end; ++k) {
                if (t[k].is("(")) ++depth;
                if (t[k].is(")") && --depth == 0) return k + 1;
            }
            return k;
        };
        struct Into {
            std::string target, values, condition;
        };
        std::vector<Into> intos;
        std::string condition;            // the current WHEN's condition ("ELSE" after ELSE)
        std::vector<std::string> earlier; // the conditions of the WHENs before it
        auto noneOf = [&](size_t count) { // none of the first count conditions holds
            std::string out;
            for (size_t n = 0; n < count; ++n)
                out += (out.empty() ? "" : " AND ") + std::string("CASE WHEN ") + earlier[n] +
                       " THEN 1 ELSE 0 END = 0";
            return out;
        };
        bool conditional = false;
        size_t k = 2, query = end;
        while (k < end) {
            if (t[k].is("WHEN")) {
                conditional = true;
                size_t then = k + 1;
                while (then < end && !t[then].is("THEN"))
                    then = t[then].is("(") ? skip(then) : then + 1;
                if (then >= end)
                    throw OraError(905, "ORA-00905: missing keyword", charOffset(sql_, t[k].pos));
                if (!condition.empty()) earlier.push_back(condition);
                condition = text(k + 1, then);
                k = then + 1;
                continue;
            }
            if (t[k].is("ELSE")) {
                if (!condition.empty()) earlier.push_back(condition);
                condition = "ELSE";
                ++k;
                continue;
            }
            if (t[k].is("INTO")) {
                size_t b = k + 1, e = b;
                while (e < end && !t[e].is("VALUES") && !t[e].is("INTO") && !t[e].is("WHEN") &&
                       !t[e].is("ELSE") && !t[e].is("SELECT") && !t[e].is("WITH"))
                    e = t[e].is("(") ? skip(e) : e + 1;
                Into into;
                into.target = text(b, e);
                if (e < end && t[e].is("VALUES")) {
                    const size_t close = skip(e + 1);
                    into.values = text(e + 2, close - 1);
                    e = close;
                }
                std::string where;
                if (conditional && condition == "ELSE") {
                    where = earlier.empty() ? "1 = 1" : noneOf(earlier.size());
                } else if (conditional) {
                    const std::string before = first ? noneOf(earlier.size()) : std::string();
                    where = (before.empty() ? std::string() : before + " AND ") + "(" + condition + ")";
                }
                into.condition = where;
                intos.push_back(std::move(into));
                k = e;
                continue;
            }
            if (t[k].is("SELECT") || t[k].is("WITH") || t[k].is("(")) {
                query = k;
                break;
            }
            throw OraError(925, "ORA-00925: missing INTO keyword", charOffset(sql_, t[k].pos));
        }
        if (intos.empty() || query >= end)
            throw OraError(intos.empty() ? 925 : 928,
                           intos.empty() ? "ORA-00925: missing INTO keyword"
                                         : "ORA-00928: missing SELECT keyword",
                           charOffset(sql_, t[std::min(k, end)].pos));
        const std::string subquery = text(query, end);
        core_->beginWrite();
        core_->exec("SAVEPOINT zv_multi_insert");
        uint64_t total = 0;
        try {
            for (const Into& into : intos) {
                const std::string statement =
                    "INSERT INTO " + into.target + " SELECT " +
                    (into.values.empty() ? std::string("*") : into.values) + " FROM (" + subquery + ")" +
                    (into.condition.empty() ? std::string() : " WHERE " + into.condition);
                auto st = prepareOn(*core_, statement);
                for (const std::string& name : st->bindNames())
                    for (size_t n = 0; n < bindNames_.size() && n < values_.size(); ++n)
                        if (bindNames_[n] == name) st->bind(name, values_[n]);
                st->execute();
                total += st->rowCount();
            }
        } catch (...) {
            sqlite3_exec(core_->db, "ROLLBACK TO zv_multi_insert; RELEASE zv_multi_insert", nullptr, nullptr,
                         nullptr);
            throw;
        }
        core_->exec("RELEASE zv_multi_insert");
        rows_ = total;
    }

    unsigned dataVersion() const
    {
        unsigned version = 0;
        sqlite3_file_control(core_->db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
        return version;
    }

    // The statement's shape when its translation may be shared: an INSERT the session sent
    // itself (not one of stored code or a trigger, whose rights and mutating tables differ).
    const StatementShape* sharedShape() { return core_->running != 1 || core_->batch ? nullptr : shape(); }

    const StatementShape* shape()
    {
        if (kind_ != Kind::Insert) return nullptr;
        if (!shape_) {
            shape_.emplace(std::move(spareShape));
            if (!insertShape(sql_, tokens_, *shape_)) shape_->key.clear();
        }
        return shape_->key.empty() ? nullptr : &*shape_;
    }

    bool shapesCurrent(unsigned version) const
    {
        const SessionCore::ShapeCache& cache = core_->shapeCache;
        return version == cache.dataVersion && cache.generation == core_->database->ddlGeneration &&
               cache.user == core_->user && cache.schema == core_->schema && cache.isDba == core_->isDba;
    }

    // Takes the translation an earlier statement of the same shape made, when the session has
    // one that is still valid (checked in the write transaction the statement runs in, which
    // shows every other connection's changes).
    bool reuseShape()
    {
        const StatementShape* shape = sharedShape();
        if (!shape) return false;
        SessionCore::ShapeCache& cache = core_->shapeCache;
        auto it = cache.entries.find(shape->key);
        if (it == cache.entries.end()) return false;
        syncTemporaryTables(*core_);
        core_->beginWrite();
        if (!shapesCurrent(dataVersion())) {
            cache.entries.clear();
            return false;
        }
        prepared_ = it->second;
        lifted_ = true;
        translatedAt_.reset();
        return true;
    }

    // Translates the statement; one with a shape is translated with its literals as
    // parameters, and the translation kept for the next statements of that shape. Any failure
    // of that form is left to the plain translation, which reports it as the text stands.
    void translateShape()
    {
        const StatementShape* shape = sharedShape();
        if (!shape) return translate();
        std::vector<Token> tokens = tokens_;
        std::vector<std::string> names = bindNames_;
        liftLiterals(*shape, tokens_, bindNames_);
        try {
            translate();
        } catch (...) {
            tokens_.swap(tokens);
            bindNames_.swap(names);
            return translate();
        }
        tokens_.swap(tokens);
        bindNames_.swap(names);
        if (prepared_->triggered || !prepared_->stmt)
            return translate(); // triggers run the statement as written
        lifted_ = true;
        const std::optional<unsigned> at = translatedAt_;
        core_->beginWrite();
        const unsigned version = dataVersion();
        if (!at || *at != version || prepared_->generation != core_->database->ddlGeneration) return;
        SessionCore::ShapeCache& cache = core_->shapeCache;
        if (!shapesCurrent(version) || cache.entries.size() >= SessionCore::ShapeCache::size) {
            cache.entries.clear();
            cache.dataVersion = version;
            cache.generation = prepared_->generation;
            cache.user = core_->user;
            cache.schema = core_->schema;
            cache.isDba = core_->isDba;
        }
        cache.entries.emplace(shape->key, prepared_);
    }

    void runDml()
    {
        if (!prepared_ || prepared_->generation != core_->database->ddlGeneration)
            if (!reuseShape()) translateShape();
        auto p = prepared_;
        core_->beginWrite();
        sessionChangesTable(*core_, p->target.phys);
        if (p->triggered && !triggersSuppressed()) {
            returned_.clear();
            const DmlEvent event = kind_ == Kind::Insert   ? DmlEvent::Insert
                                   : kind_ == Kind::Update ? DmlEvent::Update
                                                           : DmlEvent::Delete;
            std::string rowid = lastRowid();
            if (auto n = runTriggeredDml(*core_, event, sql_, tokens_, bindNames_, values_, p->target,
                                         p->triggers, rowid, returned_)) {
                rows_ = *n;
                if (!rowid.empty() || !array_) {
                    rowid_.reset();
                    lastRowid_ = rowid;
                }
                return;
            }
        }
        if (!p->stmt) throw OraError(1732, "ORA-01732: data manipulation operation not legal on this view");
        sqlite3_stmt* st = p->stmt->stmt;
        bindAll(st, true);
        RowidWatch watch(core_->db, p->target.phys);
        // RETURNING gives a row for each row written
        returned_.clear();
        int rc = stepStatement(st, true);
        while (rc == SQLITE_ROW && !p->returningInto.empty()) {
            std::vector<Value> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row.push_back(columnValue(st, c));
            returned_.push_back(std::move(row));
            rc = sqlite3_step(st);
        }
        watch.stop();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            std::string msg = sqlite3_errmsg(core_->db);
            sqlite3_reset(st);
            if ((type_ == 2 || type_ == 4) &&
                msg.find("FOREIGN KEY constraint failed") != std::string::npos) {
                if (std::string key = violatedForeignKey(*core_, st, p->target); !key.empty())
                    throw OraError(2291, "ORA-02291: integrity constraint (" + key +
                                             ") violated - parent key not found");
            }
            throw mapSqliteError(*core_, rc, msg, &tokens_, &sql_, type_, &p->target);
        }
        rows_ = uint64_t(sqlite3_changes64(core_->db));
        // (its text is made when asked for: an array execute asks once, for its last row)
        if (watch.seen && rows_ > 0) {
            rowid_ = watch.rowid;
            lastRowid_.clear();
        } else if (!array_) {
            rowid_.reset();
            lastRowid_.clear();
        }
        sqlite3_reset(st);
    }

    // The statement of p that writes `rows` rows at once, made the first time it is asked for;
    // nullptr when p has no such form or SQLite refuses it (too many parameters).
    sqlite3_stmt* rowsStatement(Prepared& p, int rows)
    {
        for (const auto& [count, made] : p.rowsStmts)
            if (count == rows) return made->stmt;
        if (p.rowsForm < 0) return nullptr;
        const int params = sqlite3_bind_parameter_count(p.stmt->stmt);
        if (p.rowsForm == 0) {
            p.rowsForm = -1;
            if (params != int(values_.size() + liftedValues().size())) return nullptr;
            // A key of the table that its own rows refer to is checked row by row: a group, checked
            // as one statement, would let a row refer to one that comes after it.
            if (p.target.type != "TABLE" ||
                !queryRows(*core_,
                           "SELECT 1 FROM \"SYS.CON$\" C, \"SYS.CON$\" K WHERE C.OWNER=?1 AND "
                           "C.TABLE_NAME=?2 AND C.CONSTRAINT_TYPE='R' AND K.OWNER=C.R_OWNER AND "
                           "K.CONSTRAINT_NAME=C.R_CONSTRAINT_NAME AND K.OWNER=?1 AND K.TABLE_NAME=?2",
                           {Value::text(p.target.owner), Value::text(p.target.name)})
                     .empty())
                return nullptr;
            p.rowsForm = 1;
        }
        const std::string text = multiRowInsertText(p.sqliteSql, params, rows);
        if (text.empty()) {
            p.rowsForm = -1;
            return nullptr;
        }
        sqlite3_stmt* st = nullptr;
        if (prepareStatement(core_->db, text, 0, &st) != SQLITE_OK) {
            sqlite3_finalize(st);
            p.rowsForm = -1;
            return nullptr;
        }
        if (p.rowsStmts.size() >= 10) p.rowsStmts.erase(p.rowsStmts.begin());
        p.rowsStmts.emplace_back(rows, std::make_shared<SqliteStmt>(st));
        return st;
    }

    void runRollback()
    {
        // ROLLBACK [WORK] [TO [SAVEPOINT] name]
        size_t i = 1;
        if (tokens_[i].is("WORK")) ++i;
        if (tokens_[i].is("TO")) {
            ++i;
            if (tokens_[i].is("SAVEPOINT")) ++i;
            if (!tokens_[i].isName()) throw OraError(900, "ORA-00900: invalid SQL statement");
            std::string name = tokens_[i].text;
            int rc = core_->inTransaction()
                         ? sqlite3_exec(core_->db, ("ROLLBACK TO " + quoteIdent(name)).c_str(), nullptr,
                                        nullptr, nullptr)
                         : SQLITE_ERROR;
            if (rc != SQLITE_OK)
                throw OraError(1086, "ORA-01086: savepoint '" + name +
                                         "' never established in this session or is invalid");
            return;
        }
        core_->rollback();
    }

    std::shared_ptr<SessionCore> core_;
    std::string sql_;
    // The text as the SQL area and the session views show it (passwords hidden) and its
    // hash, made once: an array DML runs the statement once a row. Only a text that names
    // a password is copied.
    std::optional<std::string> hidden_;
    const std::string& shown() const { return hidden_ ? *hidden_ : sql_; }
    uint64_t shownHash_ = 0;
    std::vector<Token> tokens_;
    std::vector<std::string> bindNames_;
    std::vector<Value> values_;
    Kind kind_ = Kind::Command;
    uint16_t type_ = 0;
    std::shared_ptr<Prepared> prepared_;
    std::optional<StatementShape> shape_; // an INSERT's shape, once asked for (empty key: none)
    bool lifted_ = false; // the translation in prepared_ takes the literals of shape_ as parameters
    std::optional<unsigned> translatedAt_; // the file's data version the last translation read
    uint64_t rows_ = 0;
    std::vector<std::vector<Value>> returned_;
    std::string lastRowid_;
    std::optional<int64_t> rowid_; // the last row written as a number, in place of lastRowid_
    // the array execute under way: its rows so far
    struct ArrayCall {
        uint64_t rows = 0;
        bool firstRow = true;
    };
    std::optional<ArrayCall> array_;
    std::vector<std::vector<Value>> chunk_; // the values of each row that executeRows binds at once
    // the texts of the row executeRows fills that are bound where the client keeps them
    std::vector<const char*> inPlace_;
    bool filling_ = false;
    // The rows a query's cursor has fetched and the number of the statement's run, which its
    // cursors share: kept in the statement until it opens its first cursor (a DML statement
    // never does), in storage of their own from then on.
    std::shared_ptr<uint64_t> counter_;
    std::shared_ptr<uint64_t> runNow_;
    uint64_t ownCounter_ = 0;
    uint64_t ownRunNow_ = 0;
    uint64_t& counter() { return counter_ ? *counter_ : ownCounter_; }
    uint64_t& runNow() { return runNow_ ? *runNow_ : ownRunNow_; }
    void shareCounts()
    {
        if (counter_) return;
        counter_ = std::make_shared<uint64_t>(ownCounter_);
        runNow_ = std::make_shared<uint64_t>(ownRunNow_);
    }
    StatementTrace trace_{*core_}; // last: its parse measure begins after the other members
};

} // namespace

std::unique_ptr<Statement> prepareOn(SessionCore& s, const std::string& sql)
{
    return std::make_unique<StatementImpl>(s.shared_from_this(), sql);
}

std::string translatedSql(SessionCore& s, const std::string& sql)
{
    StatementImpl st(s.shared_from_this(), sql);
    return st.sqliteText();
}

bool parseOnly(SessionCore& s, const std::string& sql)
{
    StatementImpl st(s.shared_from_this(), sql);
    st.check();
    return st.definesObjects();
}

uint64_t runOn(SessionCore& s, const std::string& sql, const std::vector<Value>& binds)
{
    auto st = prepareOn(s, sql);
    for (size_t k = 0; k < binds.size(); ++k)
        st->bind(int(k + 1), binds[k]);
    auto cursor = st->execute();
    if (cursor) {
        std::vector<Value> row;
        while (cursor->next(row)) {
        }
    }
    return st->rowCount();
}

} // namespace zelvar::embedded

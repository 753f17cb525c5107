// Anonymous PL/SQL blocks: declarations, assignments (also to binds), SQL with
// SELECT ... INTO, IF/LOOP/FOR/WHILE, exception handlers, and the supplied
// packages the program calls (DBMS_OUTPUT, DBMS_SQL, DBMS_LOB, DBMS_SPACE,
// DBMS_SHARED_POOL, ...). Expressions are evaluated natively where PlsqlExpr covers them,
// else by the SQL engine.

#include "embedded/plsql/AutonomousTransactions.h"
#include "embedded/plsql/LibraryCache.h"
#include "embedded/plsql/SuppliedPackages.h"
#include "embedded/sql/Translator.h"
#include "embedded/plsql/PlsqlTree.h"
#include "embedded/sql/Decimal.h"
#include "embedded/plsql/PlsqlExpr.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace zelvar::embedded {

namespace {

using PlsqlToks = std::vector<Token>;

// Deepest nesting of blocks, IF, LOOP and calls of stored procedures on one thread.
// The interpreter recurses once per level (and evaluates expressions through the SQL
// engine at the innermost one). A level costs about 1 KB of stack; 50 levels leave room
// for a statement nested to the translator's limit on a 256 KB thread stack.
constexpr int maxBlockNesting = 50;
thread_local int blockNesting = 0;

// The callers' connections of the autonomous units running now, by the units' connections.
std::mutex autonomousMutex;
std::map<sqlite3*, sqlite3*> autonomousCallers;

// A unit declared PRAGMA AUTONOMOUS_TRANSACTION: its session works on a connection of its own
// while it runs, so that its COMMIT and ROLLBACK end only its own work and it sees its caller's
// uncommitted changes no more than another session would. The file has one writer at a time:
// a write while the caller holds uncommitted changes is a deadlock (ORA-00060, the caller's
// locks are the unit's). Work left open at the unit's end is rolled back (ORA-06519), and
// with an unhandled error.
class AutonomousTransaction {
public:
    explicit AutonomousTransaction(SessionCore& s)
        : s_(s), own_(s.database->openConnection(&s)), caller_(s.db)
    {
        swapState();
        std::lock_guard lock(autonomousMutex);
        autonomousCallers[own_] = caller_;
    }
    ~AutonomousTransaction()
    {
        if (!own_) return;
        try {
            s_.rollback();
        } catch (const OraError&) {
        }
        restore();
    }
    AutonomousTransaction(const AutonomousTransaction&) = delete;
    AutonomousTransaction& operator=(const AutonomousTransaction&) = delete;

    void finish()
    {
        const bool open = s_.inTransaction();
        if (open) s_.rollback();
        restore();
        if (open) throw OraError(6519, "ORA-06519: active autonomous transaction detected and rolled back");
    }

private:
    // Exchanges what belongs to a connection and its transaction between the session and here.
    void swapState()
    {
        std::swap(s_.db, other_);
        std::swap(s_.statementCache, statementCache_);
        std::swap(s_.dictionaryCache, dictionaryCache_);
        std::swap(s_.temporaryCopies, temporaryCopies_);
        std::swap(s_.temporarySynced, temporarySynced_);
        std::swap(s_.transactionStart, transactionStart_);
        std::lock_guard lock(s_.changedMutex);
        std::swap(s_.changedTables, changedTables_);
        s_.tablesChanged();
    }
    void restore()
    {
        for (auto& [text, st] : s_.statementCache)
            sqlite3_finalize(st);
        s_.statementCache.clear();
        swapState();
        {
            std::lock_guard lock(autonomousMutex);
            autonomousCallers.erase(own_);
        }
        sqlite3_close_v2(own_);
        own_ = nullptr;
        if (s_.database->registry) s_.database->registry->publishTransaction(s_);
    }

    SessionCore& s_;
    sqlite3* own_;
    sqlite3* caller_;
    sqlite3* other_ = own_; // the connection the session does not use now
    std::map<std::string, sqlite3_stmt*> statementCache_;
    SessionCore::DictionaryCache dictionaryCache_;
    std::map<std::string, SessionCore::TemporaryCopy> temporaryCopies_;
    uint64_t temporarySynced_ = UINT64_MAX;
    std::string transactionStart_;
    std::set<std::string> changedTables_;
};

// Control flow inside the interpreter.
struct ExitLoop {};
struct ReturnFromBlock {};

struct Var {
    Value v;
    std::string type;                    // upper-case base type
    bool record = false;                 // a %ROWTYPE record or a cursor FOR loop's row
    std::map<std::string, Value> fields; // a record's fields by name
    // A collection (nested table, VARRAY, associative array indexed 1, 2, ...): its elements
    // from index 1, of the type above, records when recordItems.
    bool collection = false, indexBy = false, recordItems = false;
    std::vector<Var> items;
};

// A stored procedure or function found in its unit's source.
struct PlsqlParam {
    std::string name, type;
    bool in = true, out = false;
    size_t defaultB = 0, defaultE = 0; // default expression, tokens of the source
};
struct PlsqlSubprogram {
    std::string source;
    std::shared_ptr<const plsql::Unit> tree; // the unit's
    PlsqlToks toks;
    std::vector<PlsqlParam> params;
    size_t bodyAt = 0; // first token after IS/AS
};

// The call's arguments as the overloads are told apart: the count of the positional ones
// and the names of the named ones.
struct CallShape {
    size_t positional = 0;
    std::vector<std::string> names;
    bool known = false; // false: any declaration fits (the first is taken)
    // the kinds of the arguments' values when known ('N' number, 'T' text, 'D' date, '?'), of
    // the positional ones and of the named ones; empty: not compared
    std::vector<char> positionalKinds, namedKinds;
};

// The kind of values a parameter's declared type takes ('?' for the others).
char kindOfType(const std::string& type)
{
    static const std::set<std::string> numbers = {
        "NUMBER",         "INTEGER",       "INT",          "PLS_INTEGER", "BINARY_INTEGER", "NATURAL",
        "POSITIVE",       "FLOAT",         "DECIMAL",      "DEC",         "NUMERIC",        "REAL",
        "SIMPLE_INTEGER", "BINARY_DOUBLE", "BINARY_FLOAT", "SMALLINT"};
    static const std::set<std::string> texts = {"VARCHAR2", "VARCHAR", "CHAR", "NCHAR", "NVARCHAR2",
                                                "CLOB",     "NCLOB",   "LONG", "STRING"};
    if (numbers.count(type)) return 'N';
    if (texts.count(type)) return 'T';
    if (type == "DATE" || type == "TIMESTAMP") return 'D';
    return '?';
}

// The kind of a value: a datetime is a text "YYYY-MM-DD HH:MM:SS[.FFFFFF]".
char kindOfValue(const Value& v)
{
    if (v.kind == Value::Integer || v.kind == Value::Real) return 'N';
    if (v.kind != Value::Text) return '?';
    return looksLikeDate(v.s) ? 'D' : 'T';
}

bool fitsCall(const std::vector<PlsqlParam>& params, const CallShape& call)
{
    if (!call.known) return true;
    if (call.positional > params.size()) return false;
    auto kindFits = [&](size_t p, const std::vector<char>& kinds, size_t k) {
        if (k >= kinds.size() || kinds[k] == '?') return true;
        const char want = kindOfType(params[p].type);
        return want == '?' || want == kinds[k];
    };
    std::vector<bool> given(params.size(), false);
    for (size_t p = 0; p < call.positional; ++p) {
        if (!kindFits(p, call.positionalKinds, p)) return false;
        given[p] = true;
    }
    for (size_t k = 0; k < call.names.size(); ++k) {
        const std::string& n = call.names[k];
        size_t p = 0;
        while (p < params.size() && params[p].name != n)
            ++p;
        if (p >= params.size() || given[p]) return false;
        if (!kindFits(p, call.namedKinds, k)) return false;
        given[p] = true;
    }
    for (size_t p = 0; p < params.size(); ++p)
        if (!given[p] && !params[p].defaultB) return false;
    return true;
}

// "(a IN NUMBER, b OUT VARCHAR2 := 'x')" at k (the "("): the parameters; k moves past ")".
std::vector<PlsqlParam> parameterList(const PlsqlToks& toks, const Translator& tr, size_t& k)
{
    std::vector<PlsqlParam> out;
    if (!toks[k].is("(")) return out;
    size_t close = tr.matching(k);
    for (auto [y, x] : tr.splitTop(k + 1, close, ",")) {
        if (y >= x) continue;
        PlsqlParam prm;
        prm.name = toks[y++].text;
        if (toks[y].is("IN")) ++y;
        if (toks[y].is("OUT")) {
            prm.out = true;
            prm.in = toks[y - 1].is("IN");
            ++y;
        }
        if (toks[y].is("NOCOPY")) ++y;
        prm.type = toks[y].text;
        for (size_t z = y; z < x; ++z)
            if (toks[z].is(":=") || toks[z].is("DEFAULT")) {
                prm.defaultB = z + 1;
                prm.defaultE = x;
            }
        out.push_back(prm);
    }
    k = close + 1;
    return out;
}

// A value given to a variable or parameter of the type: texts become numbers or dates, numbers
// texts, as PL/SQL converts them.
Value coerce(SessionCore& s, const Value& v, const std::string& type)
{
    if (v.isNull()) return v;
    bool numeric = type == "NUMBER" || type == "INTEGER" || type == "PLS_INTEGER" ||
                   type == "BINARY_INTEGER" || type == "FLOAT" || type == "NATURAL" || type == "POSITIVE" ||
                   type == "SIMPLE_INTEGER";
    // a number given to a number variable stays as it is (but a fraction to an integer type)
    if (numeric && (v.kind == Value::Integer || (v.kind == Value::Real && (type == "NUMBER" || type == "FLOAT"))))
        return v;
    if (numeric && v.kind == Value::Text) {
        char* endp = nullptr;
        double d = std::strtod(v.s.c_str(), &endp);
        if (!endp || *endp)
            throw OraError(6502,
                           "ORA-06502: PL/SQL: numeric or value error: character to number conversion error");
        // a NUMBER keeps every digit (a long number is held as its digits)
        if (type == "NUMBER")
            if (auto exact = Decimal::parse(v.s)) return decimalValue(std::move(*exact));
        if (d == double(int64_t(d))) return Value::integer(int64_t(d));
        return Value::real(d);
    }
    if (numeric && v.kind == Value::Real && type != "NUMBER" && type != "FLOAT")
        return Value::integer(int64_t(v.d < 0 ? v.d - 0.5 : v.d + 0.5));
    if ((type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "CLOB" || type == "LONG") &&
        (v.kind == Value::Integer || v.kind == Value::Real)) {
        Value out = Value::text(valueText(v));
        return out;
    }
    // a text given to a DATE or TIMESTAMP is read as the session reads dates
    // (NLS_DATE_FORMAT, NLS_TIMESTAMP_FORMAT); a datetime keeps its instant
    const bool timestamp = type.rfind("TIMESTAMP", 0) == 0;
    if ((type == "DATE" || timestamp) && v.kind == Value::Text) {
        DateParts p;
        if (!parseDateText(v.s, p)) p = parseDate(v.s, timestamp ? s.nlsTimestampFormat : s.nlsDateFormat);
        p.timestamp = timestamp;
        if (!timestamp) p.nanos = 0;
        return Value::text(dateText(p));
    }
    return v;
}

// Reads the source of a stored unit and finds "kind name [(parameters)] [RETURN type] IS|AS" in it;
// of overloaded declarations, the first whose parameters fit the call.
bool loadSubprogram(SessionCore& s, const std::string& owner, const std::string& unit,
                    const std::string& type, const char* kind, const std::string& name, PlsqlSubprogram& out,
                    const CallShape& call = {})
{
    noteProgramLoad(s, owner, unit, type);
    for (const Row& r :
         queryRows(s, "SELECT TEXT FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3 ORDER BY LINE",
                   {Value::text(owner), Value::text(unit), Value::text(type)}))
        out.source += r.str(0);
    // the unit's tree, read once and kept in the library cache, holds its tokens
    out.tree = unitTree(type, out.source);
    out.toks = out.tree->tokens;
    const PlsqlToks& toks = out.toks;
    Translator tr(s, out.source, toks, {});
    for (size_t start = 0; start < endIndex(toks); ++start) {
        size_t k = start;
        for (; k < endIndex(toks); ++k)
            if (toks[k].is(kind) &&
                (toks[k + 1].text == name || (toks[k + 2].is(".") && toks[k + 3].text == name)))
                break;
        if (k >= endIndex(toks)) return false;
        start = k;
        out.params.clear();
        k += toks[k + 2].is(".") ? 4 : 2;
        out.params = parameterList(toks, tr, k);
        while (k < endIndex(toks) && !toks[k].is("IS") && !toks[k].is("AS") && !toks[k].is(";"))
            ++k; // RETURN type of a function
        if (k >= endIndex(toks)) return false;
        if (toks[k].is(";")) continue; // a forward declaration
        if (!fitsCall(out.params, call)) continue;
        out.bodyAt = k + 1;
        return true;
    }
    return false;
}

// Whether a stored unit runs with its caller's rights: AUTHID CURRENT_USER in its heading (for a
// package body, in the heading of its package).
bool invokerRights(SessionCore& s, const std::string& owner, const std::string& unit, const std::string& type,
                   const PlsqlToks& unitToks)
{
    PlsqlToks packageToks;
    const PlsqlToks* heading = &unitToks;
    if (type == "PACKAGE BODY") {
        std::string package;
        for (const Row& r : queryRows(s,
                                      "SELECT TEXT FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND "
                                      "TYPE='PACKAGE' ORDER BY LINE",
                                      {Value::text(owner), Value::text(unit)}))
            package += r.str(0);
        packageToks = tokenize(package);
        heading = &packageToks;
    }
    const PlsqlToks& t = *heading;
    for (size_t k = 0; k + 1 < endIndex(t) && !t[k].is("IS") && !t[k].is("AS"); ++k)
        if (t[k].is("AUTHID")) return t[k + 1].is("CURRENT_USER");
    return false;
}

class Block : private PlsqlScope {
public:
    Block(SessionCore& s, const std::string& sql, const PlsqlToks& t,
          const std::vector<std::string>& bindNames, std::vector<Value>& binds)
        : s_(s), sql_(sql), t_(t), bindNames_(bindNames), binds_(binds), tr_(s, sql, t, bindNames)
    {
        ++blocksRunning();
    }
    ~Block()
    {
        // the cursor variables live as long as the outermost run that may hold them
        if (--blocksRunning() == 0) refCursors().clear();
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    void run()
    {
        size_t i = 0;
        size_t end = endIndex(t_);
        while (end > 0 && (t_[end - 1].is(";") || t_[end - 1].is("/")))
            --end;
        try {
            block(i);
        } catch (const ReturnFromBlock&) {
        }
        endAutonomous();
        if (i < end) syntax(i);
    }

    // Runs a stored procedure's body (tokens from its declarations on) with its parameters;
    // returns the parameters' values after the run.
    std::map<std::string, Var> runProcedure(size_t bodyAt, std::map<std::string, Var> parameters)
    {
        size_t i = bodyAt;
        outParameters_ = &parameters;
        try {
            block(i, true, parameters);
        } catch (const ReturnFromBlock&) {
        }
        endAutonomous();
        return parameters;
    }

    Value evalAt(size_t b, size_t e) { return eval(b, e); }

    // Runs a stored function's body; its RETURN gives the value.
    Value runFunction(size_t bodyAt, std::map<std::string, Var> parameters, const std::string& name)
    {
        runProcedure(bodyAt, std::move(parameters));
        if (!returned_)
            throw OraError(6503, "ORA-06503: PL/SQL: Function returned without value\nORA-06512: at \"" +
                                     name + "\"");
        return returnValue_;
    }

private:
    // The end of a unit of its own transaction: the caller's connection comes back.
    void endAutonomous()
    {
        // the kept statements belong to the unit's own connection, which ends here
        if (autonomous_) keptStatements_.clear();
        if (auto unit = std::move(autonomous_)) unit->finish();
    }

    // ------------------------------------------------------------ errors

    int lineOf(size_t i) const
    {
        int line = 1;
        size_t pos = i < t_.size() ? t_[i].pos : sql_.size();
        for (size_t k = 0; k < pos && k < sql_.size(); ++k)
            if (sql_[k] == '\n') ++line;
        return line;
    }
    int columnOf(size_t i) const
    {
        size_t pos = i < t_.size() ? t_[i].pos : sql_.size();
        size_t start = sql_.rfind('\n', pos == 0 ? 0 : pos - 1);
        start = start == std::string::npos || pos == 0 ? 0 : start + 1;
        return charOffset(sql_, pos) - charOffset(sql_, start) + 1;
    }
    [[noreturn]] void syntax(size_t i) const
    {
        std::string sym = i < endIndex(t_) ? t_[i].raw : "end-of-file";
        throw OraError(6550,
                       "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                           std::to_string(columnOf(i)) + ":\nPLS-00103: Encountered the symbol \"" + sym +
                           "\"",
                       charOffset(sql_, i < t_.size() ? t_[i].pos : sql_.size()));
    }
    [[noreturn]] void wrongArguments(size_t i, const std::string& name) const
    {
        throw OraError(6550,
                       "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                           std::to_string(columnOf(i)) +
                           ":\nPLS-00306: wrong number or types of arguments in call to '" + name + "'",
                       charOffset(sql_, t_[i].pos));
    }
    [[noreturn]] void undeclared(size_t i, const std::string& name) const
    {
        throw OraError(6550,
                       "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                           std::to_string(columnOf(i)) + ":\nPLS-00201: identifier '" + name +
                           "' must be declared",
                       charOffset(sql_, t_[i].pos));
    }
    void expect(size_t& i, const char* w)
    {
        if (!t_[i].is(w)) syntax(i);
        ++i;
    }

    // ------------------------------------------------------------ variables

    Var* find(const std::string& name)
    {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto f = it->find(name);
            if (f != it->end()) return &f->second;
        }
        return nullptr;
    }
    size_t bindIndex(const std::string& name) const
    {
        for (size_t k = 0; k < bindNames_.size(); ++k)
            if (bindNames_[k] == name) return k;
        return bindNames_.size();
    }
    Value coerce(const Value& v, const std::string& type) { return embedded::coerce(s_, v, type); }
    void assign(size_t at, const Token& target, const Value& v)
    {
        if (target.kind == Token::Bind) {
            size_t k = bindIndex(target.text);
            if (k < binds_.size()) binds_[k] = v;
            return;
        }
        Var* var = find(target.text);
        if (!var) undeclared(at, target.text);
        var->v = coerce(v, var->type);
    }
    Value valueOf(size_t at, const Token& tk)
    {
        if (tk.kind == Token::Bind) {
            size_t k = bindIndex(tk.text);
            return k < binds_.size() ? binds_[k] : Value();
        }
        Var* var = find(tk.text);
        if (!var) undeclared(at, tk.text);
        return var->v;
    }

    // ------------------------------------------------------------ structure

    // Index just past the END [IF|LOOP|CASE] that closes the construct opened at i.
    size_t closing(size_t i) const
    {
        int depth = 0;
        for (size_t k = i; k < endIndex(t_); ++k) {
            const Token& tk = t_[k];
            if (tk.is("(")) {
                k = tr_.matching(k);
                continue;
            }
            if (tk.kind != Token::Ident) continue;
            bool afterEnd = k > 0 && t_[k - 1].is("END");
            if ((tk.text == "BEGIN" || tk.text == "IF" || tk.text == "LOOP" || tk.text == "CASE") &&
                !afterEnd)
                ++depth;
            else if (tk.text == "END") {
                --depth;
                if (t_[k + 1].is("IF") || t_[k + 1].is("LOOP") || t_[k + 1].is("CASE")) ++k;
                if (depth == 0) return k + 1;
            }
        }
        return endIndex(t_);
    }
    // Index of the ';' that ends a simple statement starting at i.
    size_t semicolon(size_t i) const
    {
        for (size_t k = i; k < endIndex(t_); ++k) {
            if (t_[k].is("(")) {
                k = tr_.matching(k);
                continue;
            }
            if (t_[k].is(";")) return k;
        }
        syntax(endIndex(t_));
    }
    // Skips one statement at i.
    void skipStatement(size_t& i) const
    {
        const Token& tk = t_[i];
        if (tk.is("IF") || tk.is("LOOP") || tk.is("BEGIN") || tk.is("CASE")) {
            i = closing(i);
        } else if (tk.is("FOR") || tk.is("WHILE")) {
            size_t k = i;
            while (k < endIndex(t_) && !t_[k].is("LOOP"))
                ++k;
            i = closing(k);
        } else if (tk.is("DECLARE")) {
            size_t k = i;
            while (k < endIndex(t_) && !t_[k].is("BEGIN"))
                ++k;
            i = closing(k);
        } else {
            i = semicolon(i);
        }
        while (i < endIndex(t_) && !t_[i].is(";"))
            ++i; // label after END
        if (t_[i].is(";")) ++i;
    }

    // ------------------------------------------------------------ blocks

    // A block from DECLARE or BEGIN; a stored procedure's body starts with its declarations.
    void block(size_t& i, bool declarationsFirst = false, std::map<std::string, Var> parameters = {})
    {
        scopes_.push_back(std::move(parameters));
        scopesChanged();
        struct Pop {
            std::vector<std::map<std::string, Var>>& v;
            uint64_t& stamp;
            ~Pop()
            {
                v.pop_back();
                ++stamp;
            }
        } pop{scopes_, scopeStamp_};
        if (t_[i].is("DECLARE") || declarationsFirst) {
            if (!declarationsFirst) ++i;
            declarations(i);
        }
        expect(i, "BEGIN");
        size_t bodyStart = i;
        // find EXCEPTION and END of this block
        size_t k = i, excAt = 0;
        while (k < endIndex(t_) && !t_[k].is("END") && !t_[k].is("EXCEPTION"))
            skipStatement(k);
        if (t_[k].is("EXCEPTION")) {
            excAt = k;
            size_t h = k + 1;
            while (h < endIndex(t_) && !t_[h].is("END")) {
                if (t_[h].is("WHEN")) {
                    while (h < endIndex(t_) && !t_[h].is("THEN"))
                        ++h;
                    ++h;
                    continue;
                }
                skipStatement(h);
            }
            k = h;
        }
        if (!t_[k].is("END")) syntax(k);
        size_t endAt = k;
        try {
            i = bodyStart;
            statements(i, excAt ? excAt : endAt);
        } catch (const OraError& e) {
            if (!excAt) throw;
            if (!handle(excAt + 1, endAt, e)) throw;
        }
        if (outParameters_ && scopes_.size() == 1) {
            for (auto& [name, var] : *outParameters_)
                var = scopes_.front()[name];
            scopesChanged();
        }
        i = endAt + 1;
        if (i < endIndex(t_) && t_[i].isName()) ++i; // END label
        if (t_[i].is(";")) ++i;
    }

    // Runs the handler that matches e; false when none does.
    bool handle(size_t b, size_t e, const OraError& err)
    {
        static const std::map<std::string, int> named = {
            {"NO_DATA_FOUND", 1403},       {"TOO_MANY_ROWS", 1422},  {"DUP_VAL_ON_INDEX", 1},
            {"ZERO_DIVIDE", 1476},         {"INVALID_NUMBER", 1722}, {"VALUE_ERROR", 6502},
            {"TIMEOUT_ON_RESOURCE", 51},   {"INVALID_CURSOR", 1001}, {"LOGIN_DENIED", 1017},
            {"CURSOR_ALREADY_OPEN", 6511}, {"CASE_NOT_FOUND", 6592}};
        size_t i = b;
        while (i < e) {
            if (!t_[i].is("WHEN")) syntax(i);
            ++i;
            bool match = false;
            while (!t_[i].is("THEN")) {
                if (t_[i].is("OTHERS"))
                    match = true;
                else if (t_[i].kind == Token::Ident && !t_[i].is("OR")) {
                    auto n = named.find(t_[i].text);
                    if (n != named.end() && n->second == err.code) match = true;
                }
                ++i;
                if (i >= e) syntax(i);
            }
            ++i;
            size_t hb = i;
            while (i < e && !t_[i].is("WHEN"))
                skipStatement(i);
            if (match) {
                int savedCode = sqlCode_;
                std::string savedMsg = sqlErrm_;
                sqlCode_ = err.code == 1403 ? 100 : -err.code;
                sqlErrm_ = err.message;
                current_ = err;
                size_t h = hb;
                try {
                    statements(h, i);
                } catch (...) {
                    sqlCode_ = savedCode;
                    sqlErrm_ = savedMsg;
                    throw;
                }
                sqlCode_ = savedCode;
                sqlErrm_ = savedMsg;
                return true;
            }
        }
        return false;
    }

    void declarations(size_t& i)
    {
        while (i < endIndex(t_) && !t_[i].is("BEGIN")) {
            // the unit runs in a transaction of its own from here to its end
            if (t_[i].is("PRAGMA") && t_[i + 1].is("AUTONOMOUS_TRANSACTION") && !autonomous_) {
                keptStatements_.clear(); // prepared on the caller's connection
                autonomous_ = std::make_unique<AutonomousTransaction>(s_);
            }
            if (t_[i].is("PRAGMA") || t_[i].is("CURSOR") || t_[i].is("TYPE") || t_[i].is("SUBTYPE")) {
                if (t_[i].is("CURSOR")) {
                    cursorDeclaration(i);
                    continue;
                }
                if (t_[i].is("TYPE")) collectionTypeDeclaration(i);
                i = semicolon(i) + 1;
                continue;
            }
            if (t_[i].is("PROCEDURE") || t_[i].is("FUNCTION")) {
                localDeclaration(i);
                continue;
            }
            if (!t_[i].isName()) syntax(i);
            std::string name = t_[i].text;
            ++i;
            if (t_[i].is("CONSTANT")) ++i;
            if (!t_[i].isName()) syntax(i);
            Var var;
            var.type = t_[i].text;
            // %TYPE / %ROWTYPE and sizes
            size_t k = i + 1;
            while (k < endIndex(t_) && !t_[k].is(";") && !t_[k].is(":=") && !t_[k].is("DEFAULT")) {
                if (t_[k].is("(")) k = tr_.matching(k);
                ++k;
            }
            if (t_[i + 1].is("%") || (t_[i + 1].is(".") && k > i + 2)) var.type = "ANY";
            if (t_[i + 1].is("%") && t_[i + 2].is("ROWTYPE")) var.record = true;
            if (var.type == "BOOLEAN") var.type = "NUMBER";
            auto collectionType = collectionTypes_.find(var.type);
            if (collectionType != collectionTypes_.end() && k == i + 1) {
                const CollectionType& ct = collectionType->second;
                var.collection = true;
                var.indexBy = ct.indexBy;
                var.recordItems = ct.recordItems;
                var.type = ct.itemType;
                i = k;
                if (t_[i].is(":=") || t_[i].is("DEFAULT")) {
                    // the type's constructor: NAME(element, ...)
                    const size_t e = semicolon(i);
                    if (!(t_[i + 1].text == collectionType->first && t_[i + 2].is("(") &&
                          tr_.matching(i + 2) + 1 == e))
                        syntax(i + 1);
                    for (auto [b, x] : arguments(i + 2)) {
                        Var item;
                        item.type = var.type;
                        item.v = coerce(eval(b, x), var.type);
                        var.items.push_back(item);
                    }
                    i = e;
                }
                scopes_.back()[name] = var;
                scopesChanged();
                expect(i, ";");
                continue;
            }
            i = k;
            if (t_[i].is(":=") || t_[i].is("DEFAULT")) {
                size_t e = semicolon(i);
                var.v = coerce(eval(i + 1, e), var.type);
                i = e;
            }
            if (var.type == "CLOB" && var.v.isNull()) var.v = Value();
            scopes_.back()[name] = var;
            scopesChanged();
            expect(i, ";");
        }
    }

    void statements(size_t& i, size_t end)
    {
        while (i < end) {
            s_.checkInterrupt();
            statement(i);
        }
    }

    void statement(size_t& i)
    {
        const Token& tk = t_[i];
        size_t at = i;
        if (blockNesting >= maxBlockNesting)
            throw OraError(6550,
                           "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                               std::to_string(columnOf(i)) +
                               ":\nPLS-00123: program too large: blocks and statements nested more than " +
                               std::to_string(maxBlockNesting) + " levels deep",
                           charOffset(sql_, tk.pos));
        ++blockNesting;
        struct Leave {
            ~Leave() { --blockNesting; }
        } leave;
        try {
            // the shapes of an assignment and an IF are read once (a loop runs them again)
            if (Shape* shape = shapeAt(i)) {
                if (shape->kind == Shape::Assign) return assignment(i, *shape);
                return cachedIf(i, *shape);
            }
            if (tk.is("BEGIN") || tk.is("DECLARE")) return block(i);
            if (tk.is("NULL") && t_[i + 1].is(";")) {
                i += 2;
                return;
            }
            if (tk.is("IF")) return ifStatement(i);
            if (tk.is("LOOP") || tk.is("WHILE") || tk.is("FOR")) return loop(i);
            if (tk.is("EXIT")) {
                size_t e = semicolon(i);
                bool leave = true;
                if (t_[i + 1].is("WHEN")) leave = condition(i + 2, e);
                i = e + 1;
                if (leave) throw ExitLoop{};
                return;
            }
            if (tk.is("RETURN")) {
                size_t e = semicolon(i);
                if (e > i + 1) returnValue_ = eval(i + 1, e);
                returned_ = true;
                if (outParameters_ && !scopes_.empty()) {
                    for (auto& [name, var] : *outParameters_)
                        var = scopes_.front()[name];
                    scopesChanged();
                }
                throw ReturnFromBlock{};
            }
            if (tk.is("RAISE")) {
                size_t e = semicolon(i);
                if (e == i + 1) throw current_;
                static const std::map<std::string, std::pair<int, const char*>> named = {
                    {"NO_DATA_FOUND", {1403, "ORA-01403: no data found"}},
                    {"TOO_MANY_ROWS",
                     {1422, "ORA-01422: exact fetch returns more than requested number of rows"}},
                    {"ZERO_DIVIDE", {1476, "ORA-01476: divisor is equal to zero"}},
                    {"VALUE_ERROR", {6502, "ORA-06502: PL/SQL: numeric or value error"}},
                    {"DUP_VAL_ON_INDEX", {1, "ORA-00001: unique constraint violated"}}};
                auto n = named.find(t_[i + 1].text);
                if (n == named.end())
                    throw OraError(6510, "ORA-06510: PL/SQL: unhandled user-defined exception");
                throw OraError(n->second.first, n->second.second);
            }
            if (tk.is("EXECUTE") && t_[i + 1].is("IMMEDIATE")) return executeImmediate(i);
            if (tk.is("SELECT") || tk.is("INSERT") || tk.is("UPDATE") || tk.is("DELETE") || tk.is("COMMIT") ||
                tk.is("ROLLBACK") || tk.is("SAVEPOINT") || tk.is("LOCK") || tk.is("MERGE") || tk.is("WITH"))
                return sqlStatement(i);
            if (tk.is("CASE")) return caseStatement(i);
            if (tk.is("OPEN") && t_[i + 1].isName()) return openStatement(i);
            if (tk.is("FETCH") && t_[i + 1].isName()) return fetchStatement(i);
            if (tk.is("CLOSE") && t_[i + 1].isName()) return closeStatement(i);
            // a collection's element: within its elements, or the next one of an associative array
            if (tk.isName() && t_[i + 1].is("(") && find(tk.text) && find(tk.text)->collection &&
                t_[tr_.matching(i + 1) + 1].is(":=")) {
                Var& coll = *find(tk.text);
                const size_t close = tr_.matching(i + 1), e = semicolon(i);
                const Value index = eval(i + 2, close);
                const Value v = coerce(eval(close + 2, e), coll.type);
                if (coll.indexBy && !index.isNull() && toInt(index) == int64_t(coll.items.size()) + 1) {
                    Var item;
                    item.type = coll.type;
                    coll.items.push_back(item);
                } else if (coll.indexBy && !index.isNull() &&
                           (toInt(index) < 1 || toInt(index) > int64_t(coll.items.size())))
                    throw OraError(3001, "ORA-03001: unimplemented feature: an associative array with gaps",
                                   charOffset(sql_, t_[i].pos));
                collectionItem(coll, index).v = v;
                i = e + 1;
                return;
            }
            // a record's field
            if (tk.isName() && t_[i + 1].is(".") && t_[i + 2].isName() && t_[i + 3].is(":=")) {
                Var* rec = find(tk.text);
                if (rec && rec->record) {
                    size_t e = semicolon(i);
                    rec->fields[t_[i + 2].text] = eval(i + 4, e);
                    i = e + 1;
                    return;
                }
            }
            // assignment
            if ((tk.kind == Token::Bind || tk.isName()) && t_[i + 1].is(":=")) {
                size_t e = semicolon(i);
                Value v = eval(i + 2, e);
                assign(i, tk, v);
                i = e + 1;
                return;
            }
            if (tk.isName()) return call(i);
            syntax(i);
        } catch (OraError& e) {
            // an error of a statement names its line, as the server does
            if (e.code != 6550 && e.message.find("ORA-06512") == std::string::npos) {
                std::string msg = e.message + "\nORA-06512: at line " + std::to_string(lineOf(at));
                OraError wrapped(e.code, msg, e.offset);
                throw wrapped;
            }
            throw;
        }
    }

    // ------------------------------------------------------------ statement shapes

    // An expression's tree as a statement keeps it (see treeOf).
    struct KeptTree {
        const PlsqlExpr* node = nullptr;
        bool read = false;
    };

    // What an assignment or an IF at a token is, read on its first run.
    struct Shape {
        enum Kind : uint8_t { Assign, If } kind = Assign;
        size_t end = 0; // Assign: the ";"; If: past END IF
        // If: the conditions' tokens and the statements they guard; the ELSE part last, with
        // an empty condition
        struct Branch {
            size_t condB = 0, condE = 0, bodyB = 0, bodyE = 0;
            KeptTree tree;
        };
        std::vector<Branch> branches;
        // Assign: the value's tree; where the target resolved (as PlsqlExpr::slot), and whether
        // it is a NUMBER (which takes any number as it is) or a text (any text)
        KeptTree tree;
        Var* target = nullptr;
        uint64_t targetStamp = 0;
        bool numberTarget = false, textTarget = false;
    };

    // The shape of the statement at i; nullptr for other statements (run as they read).
    Shape* shapeAt(size_t i)
    {
        if (shapeIndex_.empty()) shapeIndex_.assign(t_.size(), 0);
        uint32_t& slot = shapeIndex_[i];
        if (slot == 1) return nullptr;
        if (slot > 1) return &shapes_[slot - 2];
        slot = 1;
        const Token& tk = t_[i];
        Shape shape;
        if (tk.is("IF")) {
            shape.kind = Shape::If;
            if (!ifShape(i, shape)) return nullptr;
        } else if ((tk.kind == Token::Bind || tk.isName()) && t_[i + 1].is(":=")) {
            // the keywords statement() takes before an assignment
            static const std::set<std::string, std::less<>> keywords = {
                "BEGIN",  "DECLARE", "NULL",     "IF",     "LOOP",     "WHILE",   "FOR",   "EXIT",
                "RETURN", "RAISE",   "EXECUTE",  "SELECT", "INSERT",   "UPDATE",  "DELETE", "COMMIT",
                "ROLLBACK", "SAVEPOINT", "LOCK", "MERGE",  "WITH",     "CASE",    "OPEN",  "FETCH",
                "CLOSE"};
            if (tk.kind == Token::Ident && keywords.count(tk.text)) return nullptr;
            shape.kind = Shape::Assign;
            shape.end = semicolon(i);
        } else {
            return nullptr;
        }
        shapes_.push_back(std::move(shape));
        slot = uint32_t(shapes_.size() + 1);
        return &shapes_.back();
    }

    // An IF's branches as ifStatement finds them; false (nothing kept) when its text is not
    // as expected, which ifStatement then reports as it reads it.
    bool ifShape(size_t i, Shape& shape) const
    {
        try {
            const size_t endIf = closing(i);
            size_t k = i;
            while (k < endIf) {
                const Token& tk = t_[k];
                if (tk.is("IF") || tk.is("ELSIF")) {
                    size_t thenAt = k + 1;
                    while (!t_[thenAt].is("THEN")) {
                        if (t_[thenAt].is("(")) thenAt = tr_.matching(thenAt);
                        if (t_[thenAt].is("CASE")) thenAt = caseEnd(thenAt, endIf);
                        ++thenAt;
                        if (thenAt >= endIf) return false;
                    }
                    size_t body = thenAt + 1, b = body;
                    while (b < endIf - 2 && !t_[b].is("ELSIF") && !t_[b].is("ELSE") &&
                           !(t_[b].is("END") && t_[b + 1].is("IF")))
                        skipStatement(b);
                    shape.branches.push_back({k + 1, thenAt, body, b, {}});
                    k = b;
                } else if (tk.is("ELSE")) {
                    size_t e = k + 1;
                    while (e < endIf - 2 && !(t_[e].is("END") && t_[e + 1].is("IF")))
                        skipStatement(e);
                    shape.branches.push_back({0, 0, k + 1, e, {}});
                    k = e;
                } else
                    break; // END IF
            }
            shape.end = endIf;
            return true;
        } catch (const OraError&) {
            return false;
        }
    }

    void assignment(size_t& i, Shape& shape)
    {
        const Token& tk = t_[i];
        Value v = eval(i + 2, shape.end, &shape.tree);
        if (tk.kind == Token::Bind) {
            assign(i, tk, v);
        } else {
            if (shape.targetStamp != scopeStamp_) {
                shape.target = find(tk.text);
                shape.targetStamp = scopeStamp_;
                const std::string type = shape.target ? shape.target->type : std::string();
                shape.numberTarget = type == "NUMBER" || type == "FLOAT";
                shape.textTarget =
                    type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "CLOB" || type == "LONG";
            }
            if (!shape.target) undeclared(i, tk.text);
            if ((shape.numberTarget && (v.kind == Value::Integer || v.kind == Value::Real)) ||
                (shape.textTarget && v.kind == Value::Text))
                shape.target->v = std::move(v); // what coerce gives it
            else
                shape.target->v = coerce(v, shape.target->type);
        }
        i = shape.end + 1;
    }

    void cachedIf(size_t& i, Shape& shape)
    {
        for (Shape::Branch& br : shape.branches)
            if (!br.condE || condition(br.condB, br.condE, &br.tree)) {
                size_t x = br.bodyB;
                statements(x, br.bodyE);
                break;
            }
        i = shape.end;
        if (!t_[i].is(";")) syntax(i);
        ++i;
    }

    // The END of the CASE expression at k (the THEN of its WHEN parts is not the IF's); limit when
    // it has none before.
    size_t caseEnd(size_t k, size_t limit) const
    {
        int depth = 0;
        for (; k < limit; ++k) {
            if (t_[k].is("(")) {
                k = tr_.matching(k);
                continue;
            }
            if (t_[k].is("CASE"))
                ++depth;
            else if (t_[k].is("END") && --depth == 0)
                return k;
        }
        return limit;
    }

    void ifStatement(size_t& i)
    {
        size_t endIf = closing(i);
        size_t k = i;
        bool done = false;
        while (k < endIf) {
            const Token& tk = t_[k];
            if (tk.is("IF") || tk.is("ELSIF")) {
                size_t thenAt = k + 1;
                while (!t_[thenAt].is("THEN")) {
                    if (t_[thenAt].is("(")) thenAt = tr_.matching(thenAt);
                    if (t_[thenAt].is("CASE")) thenAt = caseEnd(thenAt, endIf);
                    ++thenAt;
                    if (thenAt >= endIf) syntax(thenAt);
                }
                size_t body = thenAt + 1, b = body;
                while (b < endIf - 2 && !t_[b].is("ELSIF") && !t_[b].is("ELSE") &&
                       !(t_[b].is("END") && t_[b + 1].is("IF")))
                    skipStatement(b);
                if (!done && condition(k + 1, thenAt)) {
                    size_t x = body;
                    statements(x, b);
                    done = true;
                }
                k = b;
            } else if (tk.is("ELSE")) {
                size_t b = k + 1;
                size_t e = b;
                while (e < endIf - 2 && !(t_[e].is("END") && t_[e + 1].is("IF")))
                    skipStatement(e);
                if (!done) statements(b, e);
                done = true;
                k = e;
            } else
                break; // END IF
        }
        i = endIf;
        expect(i, ";");
    }

    void loop(size_t& i)
    {
        size_t loopAt = i;
        while (loopAt < endIndex(t_) && !t_[loopAt].is("LOOP"))
            ++loopAt;
        if (loopAt >= endIndex(t_)) syntax(loopAt);
        size_t endLoop = closing(loopAt); // past END LOOP
        size_t bodyEnd = endLoop - 2;
        auto body = [&]() {
            size_t b = loopAt + 1;
            statements(b, bodyEnd);
        };
        try {
            if (t_[i].is("WHILE")) {
                while (condition(i + 1, loopAt))
                    body();
            } else if (t_[i].is("FOR")) {
                std::string var = t_[i + 1].text;
                if (!t_[i + 2].is("IN")) syntax(i + 2);
                size_t k = i + 3;
                bool reverse = false;
                if (t_[k].is("REVERSE")) {
                    reverse = true;
                    ++k;
                }
                size_t dots = k;
                while (dots < loopAt && !t_[dots].is(".."))
                    ++dots;
                if (dots >= loopAt) {
                    // FOR r IN cursor[(arguments)] | (query) LOOP: r holds each row
                    CursorRows rows =
                        t_[k].is("(") ? runQuery(k + 1, tr_.matching(k)) : openCursor(k, t_[k].text, k + 1);
                    scopes_.emplace_back();
                    scopesChanged();
                    struct Pop {
                        std::vector<std::map<std::string, Var>>& v;
                        uint64_t& stamp;
                        ~Pop()
                        {
                            v.pop_back();
                            ++stamp;
                        }
                    } pop{scopes_, scopeStamp_};
                    for (const auto& row : rows.rows) {
                        scopes_.back()[var] = rowRecord(rows.columns, row);
                        scopesChanged();
                        body();
                    }
                    throw ExitLoop{}; // the rows are done: leave as EXIT does
                }
                int64_t from = toInt(eval(k, dots)), to = toInt(eval(dots + 1, loopAt));
                scopes_.emplace_back();
                scopesChanged();
                struct Pop {
                    std::vector<std::map<std::string, Var>>& v;
                    uint64_t& stamp;
                    ~Pop()
                    {
                        v.pop_back();
                        ++stamp;
                    }
                } pop{scopes_, scopeStamp_};
                // the index is declared once; each pass gives it its value afresh (a scope's
                // variables stay where they are when the list of scopes grows)
                static_assert(std::is_nothrow_move_constructible_v<std::map<std::string, Var>>);
                Var& index = scopes_.back()[var];
                scopesChanged();
                for (int64_t n = reverse ? to : from; reverse ? n >= from : n <= to; n += reverse ? -1 : 1) {
                    if (index.v.kind == Value::Integer && index.v.s.empty() && !index.v.lob &&
                        index.type == std::string_view("PLS_INTEGER") && !index.record && index.fields.empty() &&
                        !index.collection && index.items.empty())
                        index.v.i = n; // as it was given the pass before
                    else
                        index = Var{Value::integer(n), "PLS_INTEGER", false, {}};
                    body();
                }
            } else {
                for (;;)
                    body();
            }
        } catch (const ExitLoop&) {
        }
        i = endLoop;
        if (t_[i].isName()) ++i;
        expect(i, ";");
    }

    static int64_t toInt(const Value& v)
    {
        if (v.kind == Value::Integer) return v.i;
        if (v.kind == Value::Real) return int64_t(v.d);
        if (v.kind == Value::Text) return std::atoll(v.s.c_str());
        throw OraError(6502, "ORA-06502: PL/SQL: numeric or value error");
    }

    // ------------------------------------------------------------ SQL

    // Oracle SQL text of tokens [b, e) with variables as binds; fills args.
    std::string sqlText(size_t b, size_t e, std::vector<std::pair<std::string, Value>>& args)
    {
        std::string out;
        size_t last = t_[b].pos;
        for (size_t k = b; k < e; ++k) {
            const Token& tk = t_[k];
            std::string rep;
            bool replace = false;
            if (tk.kind == Token::Bind) {
                rep = ":ZVB_" + tk.text;
                args.emplace_back("ZVB_" + tk.text, valueOf(k, tk));
                replace = true;
            } else if (tk.is("SQL") && t_[k + 1].is("%") && k + 2 < e) {
                // implicit cursor attributes of the last SQL statement
                const std::string& attr = t_[k + 2].text;
                Value v = attr == "ROWCOUNT"   ? Value::integer(int64_t(rowCount_))
                          : attr == "FOUND"    ? Value::integer(rowCount_ > 0)
                          : attr == "NOTFOUND" ? Value::integer(rowCount_ == 0)
                                               : Value::integer(0);
                std::string name = "ZVF_" + std::to_string(args.size());
                out += sql_.substr(last, tk.pos - last) + ":" + name;
                args.emplace_back(name, v);
                k += 2;
                last = t_[k].pos + t_[k].raw.size();
                continue;
            } else if (tk.kind == Token::Ident && t_[k + 1].is("%") && k + 2 < e &&
                       (cursorDefs_.count(tk.text) ||
                        (cursorVariable(tk.text) && isCursorAttribute(t_[k + 2])))) {
                // attributes of explicit cursors and cursor variables
                Value v = cursorAttribute(k, tk.text, t_[k + 2].text);
                std::string name = "ZVF_" + std::to_string(args.size());
                out += sql_.substr(last, tk.pos - last) + ":" + name;
                args.emplace_back(name, v);
                k += 2;
                last = t_[k].pos + t_[k].raw.size();
                continue;
            } else if (tk.kind == Token::Ident && !(k > b && t_[k - 1].is(".")) &&
                       (t_[k + 1].is("(") || (t_[k + 1].is(".") && k + 2 < e)) && find(tk.text) &&
                       find(tk.text)->collection) {
                // a collection's element (and its field), or COUNT, FIRST, LAST, EXISTS(n)
                Var& coll = *find(tk.text);
                Value v;
                size_t lastTok = k + 2;
                if (t_[k + 1].is("(")) {
                    const size_t close = tr_.matching(k + 1);
                    const Var& item = collectionItem(coll, eval(k + 2, close));
                    lastTok = close;
                    v = item.v;
                    if (t_[close + 1].is(".") && close + 2 < e && item.record) {
                        auto f = item.fields.find(t_[close + 2].text);
                        if (f == item.fields.end())
                            throw OraError(6550,
                                           "ORA-06550: line " + std::to_string(lineOf(close + 2)) +
                                               ", column " + std::to_string(columnOf(close + 2)) +
                                               ":\nPLS-00302: component '" + t_[close + 2].text +
                                               "' must be declared",
                                           charOffset(sql_, t_[close + 2].pos));
                        v = f->second;
                        lastTok = close + 2;
                    }
                } else {
                    const std::string& method = t_[k + 2].text;
                    const int64_t count = int64_t(coll.items.size());
                    if (method == "COUNT")
                        v = Value::integer(count);
                    else if (method == "FIRST")
                        v = count ? Value::integer(1) : Value();
                    else if (method == "LAST")
                        v = count ? Value::integer(count) : Value();
                    else if (method == "EXISTS" && t_[k + 3].is("(")) {
                        lastTok = tr_.matching(k + 3);
                        const Value n = eval(k + 4, lastTok);
                        v = Value::integer(!n.isNull() && toInt(n) >= 1 && toInt(n) <= count);
                    } else
                        throw OraError(6550,
                                       "ORA-06550: line " + std::to_string(lineOf(k + 2)) + ", column " +
                                           std::to_string(columnOf(k + 2)) + ":\nPLS-00302: component '" +
                                           method + "' must be declared",
                                       charOffset(sql_, t_[k + 2].pos));
                }
                std::string name = "ZVF_" + std::to_string(args.size());
                out += sql_.substr(last, tk.pos - last) + ":" + name + " ";
                args.emplace_back(name, v);
                k = lastTok;
                last = t_[k].pos + t_[k].raw.size();
                continue;
            } else if (tk.kind == Token::Ident && !(k > b && t_[k - 1].is(".")) && !t_[k + 1].is(".") &&
                       localFunction(tk.text)) {
                // a local function, with or without arguments
                auto callArgs = arguments(k + 1);
                Value v;
                runLocal(*localFor(tk.text, callArgs, true), callArgs, k, tk.text, v);
                std::string name = "ZVF_" + std::to_string(args.size());
                out += sql_.substr(last, tk.pos - last) + ":" + name + " ";
                args.emplace_back(name, v);
                if (t_[k + 1].is("(")) k = tr_.matching(k + 1);
                last = t_[k].pos + t_[k].raw.size();
                continue;
            } else if (tk.kind == Token::Ident && !(k > b && t_[k - 1].is(".")) && !t_[k + 1].is(".") &&
                       !t_[k + 1].is("(")) {
                if (tk.text == "SQLCODE" || tk.text == "SQLERRM") {
                    rep = ":ZVV_" + tk.text;
                    args.emplace_back("ZVV_" + tk.text, tk.text == "SQLCODE" ? Value::integer(sqlCode_)
                                                                             : Value::text(sqlErrm_));
                    replace = true;
                } else if (Var* v = find(tk.text)) {
                    rep = ":ZVV_" + tk.text;
                    args.emplace_back("ZVV_" + tk.text, v->v);
                    replace = true;
                }
            } else if (tk.kind == Token::Ident && t_[k + 1].is(".") && k + 2 < e &&
                       !(k > b && t_[k - 1].is(".")) && find(tk.text) && find(tk.text)->record) {
                // a record's field
                const Var* rec = find(tk.text);
                auto f = rec->fields.find(t_[k + 2].text);
                if (f == rec->fields.end() && !rec->fields.empty())
                    throw OraError(6550,
                                   "ORA-06550: line " + std::to_string(lineOf(k + 2)) + ", column " +
                                       std::to_string(columnOf(k + 2)) + ":\nPLS-00302: component '" +
                                       t_[k + 2].text + "' must be declared",
                                   charOffset(sql_, t_[k + 2].pos));
                std::string name = "ZVF_" + std::to_string(args.size());
                out += sql_.substr(last, tk.pos - last) + ":" + name;
                args.emplace_back(name, f == rec->fields.end() ? Value() : f->second);
                k += 2;
                last = t_[k].pos + t_[k].raw.size();
                continue;
            } else if (tk.kind == Token::Ident && t_[k + 1].is(".") && k + 2 < e) {
                // package functions inside expressions
                std::string pkg = tk.text, fn = t_[k + 2].text;
                size_t start = k;
                if ((pkg == "SYS") && t_[k + 3].is(".")) {
                    pkg = t_[k + 2].text;
                    fn = t_[k + 4].text;
                    k += 2;
                }
                size_t after = k + 3;
                Value v;
                if (packageFunction(pkg, fn, after, e, v)) {
                    std::string name = "ZVF_" + std::to_string(args.size());
                    out += sql_.substr(last, t_[start].pos - last) + ":" + name + " ";
                    args.emplace_back(name, v);
                    k = after - 1;
                    last = t_[after - 1].pos + t_[after - 1].raw.size();
                    continue;
                }
                k = start;
            }
            if (replace) {
                out += sql_.substr(last, tk.pos - last) + rep;
                last = tk.pos + tk.raw.size();
            }
        }
        size_t endPos = e < t_.size() ? t_[e].pos : sql_.size();
        if (e > b) endPos = t_[e - 1].pos + t_[e - 1].raw.size();
        out += sql_.substr(last, endPos > last ? endPos - last : 0);
        return out;
    }

    std::unique_ptr<Statement> prepared(const std::string& text,
                                        const std::vector<std::pair<std::string, Value>>& args)
    {
        auto st = prepareOn(s_, text);
        for (auto& [name, v] : args)
            st->bind(name, v);
        return st;
    }

    // The SQL of the expression or statement in [b, e) (use: 'E' a value, 'C' a condition, 'S'
    // a statement), kept while its text and the rights and schema it runs under stay the same:
    // run again (a loop's next pass), it is neither translated nor prepared anew.
    Statement& keptStatement(size_t b, size_t e, char use, const std::string& text,
                    const std::vector<std::pair<std::string, Value>>& args)
    {
        KeptStatement& k = keptStatements_[(uint64_t(b) << 33) | (uint64_t(e) << 2) | (use == 'E' ? 0 : use == 'C' ? 1 : 2)];
        if (!k.st || k.text != text || k.user != s_.user || k.schema != s_.schema ||
            k.sessionUser != s_.sessionUser || k.isDba != s_.isDba || k.rolesActive != s_.rolesActive) {
            k.st.reset();
            k.st = prepareOn(s_, text);
            k.text = text;
            k.user = s_.user;
            k.schema = s_.schema;
            k.sessionUser = s_.sessionUser;
            k.isDba = s_.isDba;
            k.rolesActive = s_.rolesActive;
        }
        for (auto& [name, v] : args)
            k.st->bind(name, v);
        return *k.st;
    }

    // The tree of [b, e): kept by the caller when it gives `kept`, else in the block's map.
    const PlsqlExpr* treeOf(size_t b, size_t e, KeptTree* kept)
    {
        if (!kept) return nativeExpression(b, e);
        if (!kept->read) {
            kept->node = nativeExpression(b, e);
            kept->read = true;
        }
        return kept->node;
    }

    Value eval(size_t b, size_t e, KeptTree* kept = nullptr)
    {
        if (b >= e) syntax(b);
        if (e - b == 1) {
            const Token& tk = t_[b];
            if (tk.kind == Token::Number) {
                // as the SQL engine reads the literal: a long one keeps all its digits
                if (const PlsqlExpr* n = nativeExpression(b, e)) return n->value;
                if (tk.text.find_first_of(".eE") == std::string::npos && tk.text.size() < 18)
                    return Value::integer(std::atoll(tk.text.c_str()));
                return Value::real(std::strtod(tk.text.c_str(), nullptr));
            }
            if (tk.kind == Token::String) return tk.text.empty() ? Value() : Value::text(tk.text);
            if (tk.kind == Token::Bind) return valueOf(b, tk);
            if (tk.is("NULL")) return {};
            if (tk.is("TRUE")) return Value::integer(1);
            if (tk.is("FALSE")) return Value::integer(0);
            if (tk.is("SQLCODE")) return Value::integer(sqlCode_);
            if (tk.is("SQLERRM"))
                return sqlErrm_.empty() ? Value::text("ORA-0000: normal, successful completion")
                                        : Value::text(sqlErrm_);
            if (tk.isName()) {
                if (Var* v = find(tk.text)) return v->v;
            }
        }
        if (const PlsqlExpr* n = treeOf(b, e, kept); n && !n->toSql) {
            try {
                Value v = evaluatePlsql(*n, *this);
                // as a value read back from SQL: an empty text is NULL
                if (v.kind == Value::Text && v.s.empty() && !v.lob) return {};
                return v;
            } catch (const PlsqlNotNative&) {
                n->toSql = true;
            }
        }
        // a package function alone
        if (t_[b].kind == Token::Ident && t_[b + 1].is(".")) {
            size_t k = b;
            std::string pkg = t_[k].text, fn = t_[k + 2].text;
            if (pkg == "SYS" && t_[k + 3].is(".")) {
                pkg = t_[k + 2].text;
                fn = t_[k + 4].text;
                k += 2;
            }
            size_t after = k + 3;
            Value v;
            if (packageFunction(pkg, fn, after, e, v) && after == e) return v;
        }
        std::vector<std::pair<std::string, Value>> args;
        std::string text = "SELECT " + sqlText(b, e, args) + " FROM DUAL";
        PlsqlEvaluation plsqlLimits;
        auto c = keptStatement(b, e, 'E', text, args).execute();
        std::vector<Value> row;
        if (!c || !c->next(row) || row.empty()) return {};
        return row[0];
    }

    bool condition(size_t b, size_t e, KeptTree* kept = nullptr)
    {
        std::vector<std::pair<std::string, Value>> args;
        // boolean variables hold 1/0
        if (e - b == 1 && t_[b].isName()) {
            Value v = eval(b, e);
            return !v.isNull() && toInt(v) != 0;
        }
        if (e - b == 2 && t_[b].is("NOT") && t_[b + 1].isName() && find(t_[b + 1].text)) {
            Value v = eval(b + 1, e);
            return v.isNull() || toInt(v) == 0;
        }
        if (const PlsqlExpr* n = treeOf(b, e, kept); n && !n->toSql) {
            try {
                return plsqlTrue(evaluatePlsql(*n, *this));
            } catch (const PlsqlNotNative&) {
                n->toSql = true;
            }
        }
        std::string text = "SELECT CASE WHEN " + sqlText(b, e, args) + " THEN 1 ELSE 0 END FROM DUAL";
        PlsqlEvaluation plsqlLimits;
        auto c = keptStatement(b, e, 'C', text, args).execute();
        std::vector<Value> row;
        return c && c->next(row) && !row.empty() && row[0].kind == Value::Integer && row[0].i == 1;
    }

    void sqlStatement(size_t& i)
    {
        size_t e = semicolon(i);
        std::vector<Token> targets;
        size_t intoAt = 0, fromAt = 0;
        if (t_[i].is("SELECT") || t_[i].is("WITH")) {
            intoAt = tr_.findTop(i, e, "INTO");
            if (intoAt == e)
                throw OraError(6550,
                               "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                                   std::to_string(columnOf(i)) +
                                   ":\nPLS-00428: an INTO clause is expected in this SELECT statement",
                               charOffset(sql_, t_[i].pos));
            fromAt = tr_.findTop(intoAt, e, "FROM");
            for (size_t k = intoAt + 1; k < fromAt; ++k)
                if (t_[k].isName() || t_[k].kind == Token::Bind) targets.push_back(t_[k]);
        }
        const bool bulk = intoAt > i + 2 && t_[intoAt - 1].is("COLLECT") && t_[intoAt - 2].is("BULK");
        std::vector<std::pair<std::string, Value>> args;
        std::string text;
        if (intoAt)
            text = sqlText(i, bulk ? intoAt - 2 : intoAt, args) + " " + sqlText(fromAt, e, args);
        else
            text = sqlText(i, e, args);
        // the transaction statements as they come; the others kept for the next pass
        const bool keep = !(t_[i].is("COMMIT") || t_[i].is("ROLLBACK") || t_[i].is("SAVEPOINT") || t_[i].is("LOCK"));
        std::unique_ptr<Statement> once = keep ? nullptr : prepared(text, args);
        Statement* st = keep ? &keptStatement(i, e, 'S', text, args) : once.get();
        auto c = st->execute();
        if (bulk) {
            // every row into the collections; none is no error
            std::vector<std::vector<Value>> rows;
            std::vector<Value> row;
            while (c && c->next(row))
                rows.push_back(row);
            fillCollections(intoAt + 1, targets, columnNames(*st), rows);
            rowCount_ = rows.size();
            i = e + 1;
            return;
        }
        if (intoAt) {
            std::vector<Value> row, extra;
            if (!c || !c->next(row)) throw OraError(1403, "ORA-01403: no data found");
            if (c->next(extra))
                throw OraError(1422, "ORA-01422: exact fetch returns more than requested number of rows");
            Var* rec =
                targets.size() == 1 && targets[0].kind != Token::Bind ? find(targets[0].text) : nullptr;
            if (rec && rec->record)
                *rec = rowRecord(columnNames(*st), row);
            else
                for (size_t k = 0; k < targets.size() && k < row.size(); ++k)
                    assign(i, targets[k], row[k]);
            rowCount_ = 1;
        } else {
            rowCount_ = st->rowCount();
        }
        i = e + 1;
    }

    void executeImmediate(size_t& i)
    {
        size_t e = semicolon(i);
        size_t intoAt = tr_.findTop(i + 2, e, "INTO"), usingAt = tr_.findTop(i + 2, e, "USING");
        size_t exprEnd = std::min(intoAt, usingAt);
        Value text = eval(i + 2, exprEnd);
        std::string sql = valueText(text);
        while (!sql.empty() && (sql.back() == ';' || sql.back() == ' ' || sql.back() == '\n'))
            sql.pop_back();
        auto st = prepareOn(s_, sql);
        if (usingAt < e) {
            int pos = 1;
            size_t start = usingAt + 1;
            for (size_t k = start; k <= e; ++k) {
                if (k == e || t_[k].is(",")) {
                    size_t b = start;
                    if (t_[b].is("IN")) ++b;
                    st->bind(pos++, eval(b, k));
                    start = k + 1;
                }
            }
        }
        auto c = st->execute();
        if (intoAt < e) {
            std::vector<Value> row;
            if (!c || !c->next(row)) throw OraError(1403, "ORA-01403: no data found");
            size_t n = 0;
            for (size_t k = intoAt + 1; k < std::min(usingAt, e); ++k)
                if (t_[k].isName() || t_[k].kind == Token::Bind) {
                    if (n < row.size()) assign(k, t_[k], row[n]);
                    ++n;
                }
        }
        i = e + 1;
    }

    // ------------------------------------------------------------ packages

    // Arguments of a call: the tokens of each argument.
    std::vector<std::pair<size_t, size_t>> arguments(size_t open) const
    {
        std::vector<std::pair<size_t, size_t>> out;
        if (!t_[open].is("(")) return out;
        for (auto part : tr_.splitTop(open + 1, tr_.matching(open), ","))
            if (part.second > part.first) out.push_back(part);
        return out;
    }

    // Functions of the supplied packages used inside expressions; after: in = index past the
    // function name, out = index past its arguments.
    bool packageFunction(const std::string& pkg, const std::string& fn, size_t& after, size_t e, Value& out)
    {
        (void)e;
        if (pkg == "DBMS_SQL" && fn == "OPEN_CURSOR") {
            out = Value::integer(++cursors_);
            return true;
        }
        if (pkg == "DBMS_SQL" && fn == "LAST_ERROR_POSITION") {
            out = Value::integer(s_.lastParseErrorPos);
            return true;
        }
        if (pkg == "DBMS_UTILITY" && fn == "GET_TIME") {
            using namespace std::chrono;
            out = Value::integer(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() /
                                 10);
            return true;
        }
        if (pkg == "DBMS_LOB" && fn == "GETCHUNKSIZE") {
            // the room a LOB's chunk holds for data (as OCILobGetChunkSize gives)
            auto args = arguments(after);
            if (args.size() != 1) return false;
            Value v = eval(args[0].first, args[0].second);
            out = v.isNull() && !v.lob ? Value() : Value::integer(8132);
            after = tr_.matching(after) + 1;
            return true;
        }
        if (pkg == "DBMS_LOB" && fn == "GETLENGTH") {
            auto args = arguments(after);
            if (args.size() != 1) return false;
            Value v = eval(args[0].first, args[0].second);
            std::string content = v.lob && !v.lob->table.empty() ? lobReadCore(s_, *v.lob) : v.s;
            out =
                v.isNull() && !v.lob
                    ? Value()
                    : Value::integer(int64_t(v.kind == Value::Bytes ? content.size() : utf8Length(content)));
            after = tr_.matching(after) + 1;
            return true;
        }
        return false;
    }

    void call(size_t& i)
    {
        size_t e = semicolon(i);
        std::vector<std::string> parts;
        size_t k = i;
        parts.push_back(t_[k].text);
        ++k;
        while (t_[k].is(".") && t_[k + 1].isName()) {
            parts.push_back(t_[k + 1].text);
            k += 2;
        }
        if (parts.size() >= 3 && parts[0] == "SYS") parts.erase(parts.begin());
        size_t open = k;
        auto args = arguments(open);
        if (t_[open].is("(")) k = tr_.matching(open) + 1;
        if (k != e) syntax(k);
        std::string pkg = parts.size() >= 2 ? parts[parts.size() - 2] : "";
        std::string fn = parts.back();
        auto arg = [&](size_t n) { return n < args.size() ? eval(args[n].first, args[n].second) : Value(); };
        auto target = [&](size_t n) -> const Token& {
            if (n >= args.size() || args[n].second != args[n].first + 1)
                syntax(n < args.size() ? args[n].first : open);
            return t_[args[n].first];
        };
        if (pkg == "DBMS_OUTPUT") {
            if (fn == "ENABLE") {
                s_.outputEnabled = true;
            } else if (fn == "DISABLE") {
                s_.outputEnabled = false;
                s_.outputLines.clear();
                s_.outputPartial.clear();
            } else if (fn == "PUT_LINE" || fn == "PUT") {
                if (s_.outputEnabled) {
                    Value v = arg(0);
                    s_.outputPartial += valueText(v);
                    if (fn == "PUT_LINE") {
                        s_.outputLines.push_back(s_.outputPartial);
                        s_.outputPartial.clear();
                    }
                }
            } else if (fn == "NEW_LINE") {
                if (s_.outputEnabled) {
                    s_.outputLines.push_back(s_.outputPartial);
                    s_.outputPartial.clear();
                }
            } else if (fn == "GET_LINES") {
                // lines OUT CHARARR, numlines IN OUT: the lines go to the client's array bind as one
                // text, each line ended by a NUL character, which the OCI front splits into elements
                Value wanted = arg(1);
                int64_t room = wanted.kind == Value::Integer ? wanted.i
                               : wanted.kind == Value::Real  ? static_cast<int64_t>(wanted.d)
                                                             : std::atoll(valueText(wanted).c_str());
                const size_t n =
                    static_cast<size_t>(std::clamp<int64_t>(room, 0, int64_t(s_.outputLines.size())));
                std::string joined;
                for (size_t k = 0; k < n; ++k) {
                    joined += s_.outputLines[k];
                    joined += '\0';
                }
                s_.outputLines.erase(s_.outputLines.begin(), s_.outputLines.begin() + static_cast<long>(n));
                assign(args[0].first, target(0), n ? Value::text(joined) : Value());
                assign(args[1].first, target(1), Value::integer(static_cast<int64_t>(n)));
            } else if (fn == "GET_LINE") {
                if (!s_.outputLines.empty()) {
                    std::string line = s_.outputLines.front();
                    s_.outputLines.erase(s_.outputLines.begin());
                    assign(args[0].first, target(0), line.empty() ? Value() : Value::text(line));
                    assign(args[1].first, target(1), Value::integer(0));
                } else {
                    assign(args[0].first, target(0), Value());
                    assign(args[1].first, target(1), Value::integer(1));
                }
            } else
                undeclared(i, "DBMS_OUTPUT." + fn);
        } else if (pkg == "DBMS_SQL") {
            if (fn == "PARSE") {
                std::string text = valueText(arg(1));
                s_.lastParseErrorPos = 0;
                bool ddl = false;
                try {
                    ddl = parseOnly(s_, text);
                } catch (const OraError& err) {
                    s_.lastParseErrorPos = err.offset;
                    throw;
                }
                // DDL runs at its parse, as Oracle does it
                if (ddl) prepareOn(s_, text)->execute();
            } else if (fn == "CLOSE_CURSOR") {
                if (!args.empty() && args[0].second == args[0].first + 1 && t_[args[0].first].isName())
                    assign(args[0].first, t_[args[0].first], Value());
            } else
                throw OraError(3001, "ORA-03001: unimplemented feature: DBMS_SQL." + fn,
                               charOffset(sql_, t_[i].pos));
        } else if (pkg == "DBMS_LOB") {
            lobCall(fn, args, i);
        } else if (pkg == "DBMS_SPACE" && fn == "UNUSED_SPACE") {
            std::string owner = valueText(arg(0)), name = valueText(arg(1)), type = valueText(arg(2));
            std::string table = name;
            if (type.rfind("INDEX", 0) == 0) {
                auto r = queryRows(s_, "SELECT TABLE_NAME FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                                   {Value::text(owner), Value::text(name)});
                if (r.empty()) throw OraError(1418, "ORA-01418: specified index does not exist");
                table = r[0].str(0);
            }
            auto exists =
                queryRows(s_, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='TABLE'",
                          {Value::text(owner), Value::text(table)});
            if (exists.empty()) throw OraError(942, "ORA-00942: table or view does not exist");
            // a partitioned table's segments are its partitions: one of them is named
            const std::string partition = args.size() > 10 ? valueText(arg(10)) : std::string();
            const bool partitioned =
                !queryRows(s_, "SELECT 1 FROM \"SYS.PARTOBJ$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                           {Value::text(owner), Value::text(table)})
                     .empty();
            if (partitioned && type == "TABLE" && partition.empty())
                throw OraError(14107,
                               "ORA-14107: a partition name is required for a partitioned object");
            if (partitioned && type.rfind("TABLE", 0) == 0 &&
                queryRows(
                    s_,
                    "SELECT 1 FROM \"SYS.TABPART$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND PARTITION_NAME=?3",
                    {Value::text(owner), Value::text(table), Value::text(partition)})
                    .empty())
                throw OraError(2149, "ORA-02149: Specified partition does not exist");
            // the segment's extents as DBA_EXTENTS shows them: every block of a table or
            // index holds its pages, so the high-water mark is the end of the last extent
            auto ext = queryRows(
                s_,
                "SELECT FILE_ID, BLOCK_ID, BLOCKS FROM \"SYS.DBA_EXTENTS\" WHERE OWNER = ?1 AND "
                "SEGMENT_NAME = ?2 AND (?3 IS NULL OR ?3 = '' OR PARTITION_NAME = ?3) ORDER BY EXTENT_ID",
                {Value::text(owner), Value::text(name), Value::text(partition)});
            int64_t total = 0, lastFile = 0, lastBlock = 0, lastBlocks = 0;
            for (const Row& r : ext) {
                total += r.num(2);
                lastFile = r.num(0);
                lastBlock = r.num(1);
                lastBlocks = r.num(2);
            }
            const int64_t block = 8192;
            Value outs[7] = {Value::integer(total),     Value::integer(total * block),
                             Value::integer(0),         Value::integer(0),
                             Value::integer(lastFile),  Value::integer(lastBlock),
                             Value::integer(lastBlocks)};
            for (size_t n = 0; n < 7; ++n)
                assign(args[3 + n].first, target(3 + n), outs[n]);
        } else if (pkg == "DBMS_SHARED_POOL" && (fn == "KEEP" || fn == "UNKEEP")) {
            sharedPoolKeep(s_, valueText(arg(0)), fn == "KEEP");
        } else if (pkg == "DBMS_REFRESH" && fn == "DESTROY") {
            throw OraError(23404, "ORA-23404: refresh group \"" + valueText(arg(0)) + "\" does not exist");
        } else if (pkg == "DBMS_SYSTEM" && fn == "SET_SQL_TRACE_IN_SESSION") {
            if (!mayExecuteSuppliedPackage(s_, pkg))
                throw OraError(6550, "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'SYS.DBMS_SYSTEM' "
                                     "must be declared");
            setSqlTrace(s_, int(toInt(arg(0))), int(toInt(arg(1))), toInt(arg(2)) != 0);
        } else if (pkg == "DBMS_STATS" && (fn == "GATHER_SCHEMA_STATS" || fn == "DELETE_SCHEMA_STATS")) {
            // OWNNAME, by position or by name: every table of the schema (not those of its bin)
            Value owner;
            for (size_t n = 0; n < args.size(); ++n) {
                const bool named = args[n].second > args[n].first + 1 && t_[args[n].first + 1].is("=>");
                if (named && t_[args[n].first].is("OWNNAME"))
                    owner = eval(args[n].first + 2, args[n].second);
                else if (!named && n == 0)
                    owner = arg(0);
            }
            const std::string schema = upperAscii(valueText(owner));
            for (const Row& r :
                 queryRows(s_,
                           "SELECT NAME FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND TYPE='TABLE' AND NAME "
                           "NOT LIKE 'BIN$%' AND TEMPORARY='N' ORDER BY NAME",
                           {Value::text(schema)}))
                runOn(s_, "ANALYZE TABLE " + quoteIdent(schema) + "." + quoteIdent(r.str(0)) +
                              (fn == "GATHER_SCHEMA_STATS" ? " COMPUTE STATISTICS" : " DELETE STATISTICS"));
        } else if (pkg == "DBMS_STATS" && (fn == "GATHER_TABLE_STATS" || fn == "DELETE_TABLE_STATS")) {
            const std::string table = quoteIdent(valueText(arg(0))) + "." + quoteIdent(valueText(arg(1)));
            try {
                runOn(s_, "ANALYZE TABLE " + table +
                              (fn == "GATHER_TABLE_STATS" ? " COMPUTE STATISTICS" : " DELETE STATISTICS"));
            } catch (const OraError& e) {
                // another user's table takes ANALYZE ANY
                if (e.code != 1031 && e.code != 942) throw;
                throw OraError(20000, "ORA-20000: Unable to analyze TABLE " + table +
                                          ", insufficient privileges or does not exist");
            }
        } else if (pkg == "DBMS_LOCK" && fn == "SLEEP") {
            double secs = 0;
            Value v = arg(0);
            secs = v.kind == Value::Integer ? double(v.i) : v.kind == Value::Real ? v.d : 0;
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(secs * 1000));
            while (std::chrono::steady_clock::now() < until) {
                s_.checkInterrupt();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else if (pkg.empty() && fn == "RAISE_APPLICATION_ERROR") {
            int64_t code = toInt(arg(0));
            if (code > -20000 || code < -20999)
                throw OraError(21000, "ORA-21000: error number argument to raise_application_error of " +
                                          std::to_string(code) + " is out of range");
            char buf[16];
            std::snprintf(buf, sizeof buf, "ORA-%05lld", static_cast<long long>(-code));
            throw OraError(int(-code), std::string(buf) + ": " + valueText(arg(1)));
        } else {
            std::string full;
            for (auto& p : parts)
                full += (full.empty() ? "" : ".") + p;
            if (!callLocal(parts, args, i) && !callStored(parts, args, i)) undeclared(i, full);
        }
        i = e + 1;
    }

    void lobCall(const std::string& fn, const std::vector<std::pair<size_t, size_t>>& args, size_t at)
    {
        auto arg = [&](size_t n) { return n < args.size() ? eval(args[n].first, args[n].second) : Value(); };
        if (args.empty()) syntax(at);
        if (fn == "CREATETEMPORARY") {
            // a new empty temporary LOB in the variable or bind, whatever it held; its kind
            // from the variable's declaration, else from the value it holds
            size_t locAt = args[0].first; // LOB_LOC => name too
            if (args[0].second == locAt + 3 && t_[locAt + 1].is("=>")) locAt += 2;
            const Token& loc = t_[locAt];
            if (args[0].second != locAt + 1 ||
                (loc.kind != Token::Bind && loc.kind != Token::Ident && loc.kind != Token::Quoted))
                syntax(at);
            bool isClob = valueOf(locAt, loc).kind != Value::Bytes;
            if (loc.kind != Token::Bind) {
                const Var* var = find(loc.text);
                if (!var) undeclared(locAt, loc.text);
                if (var->type != "CLOB" && var->type != "NCLOB" && var->type != "BLOB")
                    wrongArguments(at, "CREATETEMPORARY");
                isClob = var->type != "BLOB";
            }
            Value temp = isClob ? Value::text("") : Value::bytes("");
            temp.lob = LobRef{};
            assign(locAt, loc, temp);
            return;
        }
        const Token& lobTok = t_[args[0].first];
        Value lob = arg(0);
        bool isClob = lob.kind != Value::Bytes;
        // a locator of a table's row writes through to it; a temporary one (no table) lives in
        // its variable or bind
        auto store = [&](const std::string& content) {
            if (lob.lob && !lob.lob->table.empty()) lobStoreCore(s_, *lob.lob, content, isClob);
            Value nv = isClob ? Value::text(content) : Value::bytes(content);
            nv.lob = lob.lob;
            if (lob.lob || args[0].second == args[0].first + 1) assign(args[0].first, lobTok, nv);
        };
        auto current = [&]() {
            return lob.lob && !lob.lob->table.empty() ? lobReadCore(s_, *lob.lob) : lob.s;
        };
        auto limit = [&](std::string data, const Value& amount) {
            if (amount.isNull()) return data;
            int64_t n = toInt(amount);
            if (n < 0) throw OraError(21560, "ORA-21560: argument 2 is null, invalid, or out of range");
            if (isClob)
                data.resize(utf8Advance(data, 0, uint64_t(n)));
            else if (data.size() > size_t(n))
                data.resize(size_t(n));
            return data;
        };
        if (lob.isNull() && !lob.lob) throw OraError(22275, "ORA-22275: invalid LOB locator specified");
        if (fn == "WRITEAPPEND") {
            Value buf = arg(2);
            std::string data =
                limit(buf.kind == Value::Bytes || buf.kind == Value::Text ? buf.s : valueText(buf), arg(1));
            store(current() + data);
        } else if (fn == "WRITE") {
            Value buf = arg(3);
            std::string data = limit(buf.kind == Value::Bytes ? buf.s : valueText(buf), arg(1));
            store(lobOverwrite(current(), uint64_t(toInt(arg(2))), data, isClob));
        } else if (fn == "APPEND") {
            Value src = arg(1);
            store(current() + (src.lob && !src.lob->table.empty() ? lobReadCore(s_, *src.lob) : src.s));
        } else if (fn == "TRIM") {
            std::string cur = current();
            uint64_t n = uint64_t(toInt(arg(1)));
            cur.resize(isClob ? utf8Advance(cur, 0, n) : std::min<size_t>(cur.size(), size_t(n)));
            store(cur);
        } else if (fn == "ERASE") {
            std::string cur = current();
            int64_t amount = toInt(arg(1)), offset = args.size() > 2 ? toInt(arg(2)) : 1;
            std::string blanks(size_t(std::max<int64_t>(0, amount)), isClob ? ' ' : '\0');
            store(lobOverwrite(cur, uint64_t(offset), blanks, isClob));
        } else if (fn == "OPEN" || fn == "CLOSE" || fn == "FREETEMPORARY") {
        } else
            undeclared(at, "DBMS_LOB." + fn);
    }

    // ------------------------------------------------------------ cursors, CASE, local subprograms

    // The rows of an explicit cursor or a loop's query, read when it is opened.
    struct CursorRows {
        std::vector<std::string> columns;
        std::vector<std::vector<Value>> rows;
        size_t next = 0;      // rows fetched
        bool fetched = false; // a FETCH ran (%FOUND is NULL before)
        bool found = false;
    };
    struct CursorDef {
        size_t queryB = 0, queryE = 0;
        std::vector<PlsqlParam> params;
    };
    struct LocalSub {
        std::vector<PlsqlParam> params;
        size_t bodyAt = 0; // first token after IS/AS
        bool function = false;
    };
    std::map<std::string, CursorDef> cursorDefs_;
    std::map<std::string, CursorRows> openCursors_;

    // The open queries of cursor variables (SYS_REFCURSOR, REF CURSOR types) by the handle the
    // variable holds, shared by the blocks of one run: a procedure opens its OUT cursor for
    // its caller to fetch.
    static std::map<int64_t, CursorRows>& refCursors()
    {
        static thread_local std::map<int64_t, CursorRows> open;
        return open;
    }
    static int& blocksRunning()
    {
        static thread_local int n = 0;
        return n;
    }
    // A variable used as a cursor variable; 0 when the name is none.
    Var* cursorVariable(const std::string& name)
    {
        if (cursorDefs_.count(name)) return nullptr;
        Var* v = find(name);
        if (!v || v->record) return nullptr;
        return v;
    }
    // The rows of an open explicit cursor or cursor variable; null when it is not open.
    CursorRows* openRows(size_t at, const std::string& name)
    {
        if (cursorDefs_.count(name)) {
            auto o = openCursors_.find(name);
            return o == openCursors_.end() ? nullptr : &o->second;
        }
        Var* v = cursorVariable(name);
        if (!v) undeclared(at, name);
        if (v->v.kind != Value::Integer) return nullptr;
        auto o = refCursors().find(v->v.i);
        return o == refCursors().end() ? nullptr : &o->second;
    }
    std::map<std::string, std::vector<LocalSub>> locals_;

    static std::vector<std::string> columnNames(Statement& st)
    {
        std::vector<std::string> out;
        for (const ColumnInfo& c : st.columns())
            out.push_back(c.name);
        return out;
    }
    static Var rowRecord(const std::vector<std::string>& columns, const std::vector<Value>& row)
    {
        Var r;
        r.type = "ANY";
        r.record = true;
        for (size_t c = 0; c < columns.size() && c < row.size(); ++c)
            r.fields[columns[c]] = row[c];
        return r;
    }

    // CURSOR name [(parameters)] [RETURN type] IS query;
    void cursorDeclaration(size_t& i)
    {
        const size_t e = semicolon(i);
        CursorDef def;
        const std::string name = t_[i + 1].text;
        size_t k = i + 2;
        def.params = parameterList(t_, tr_, k);
        while (k < e && !t_[k].is("IS"))
            ++k;
        if (k >= e) syntax(e);
        def.queryB = k + 1;
        def.queryE = e;
        cursorDefs_[name] = def;
        i = e + 1;
    }

    // Index past the END [name]; of a subprogram whose declarations start at k.
    size_t subprogramEnd(size_t k) const
    {
        while (k < endIndex(t_) && !t_[k].is("BEGIN")) {
            if (t_[k].is("PROCEDURE") || t_[k].is("FUNCTION")) {
                size_t h = k + 2;
                if (t_[h].is("(")) h = tr_.matching(h) + 1;
                while (h < endIndex(t_) && !t_[h].is("IS") && !t_[h].is("AS") && !t_[h].is(";"))
                    ++h;
                k = t_[h].is(";") ? h + 1 : subprogramEnd(h + 1);
            } else
                k = semicolon(k) + 1;
        }
        if (k >= endIndex(t_)) syntax(k);
        k = closing(k);
        if (k < endIndex(t_) && t_[k].isName()) ++k;
        if (t_[k].is(";")) ++k;
        return k;
    }

    // PROCEDURE name [(parameters)] IS ... / FUNCTION name [(parameters)] RETURN type IS ...
    void localDeclaration(size_t& i)
    {
        LocalSub sub;
        sub.function = t_[i].is("FUNCTION");
        const std::string name = t_[i + 1].text;
        size_t k = i + 2;
        sub.params = parameterList(t_, tr_, k);
        while (k < endIndex(t_) && !t_[k].is("IS") && !t_[k].is("AS") && !t_[k].is(";"))
            ++k;
        if (k >= endIndex(t_)) syntax(k);
        if (t_[k].is(";")) { // a forward declaration
            i = k + 1;
            return;
        }
        sub.bodyAt = k + 1;
        i = subprogramEnd(k + 1);
        locals_[name].push_back(sub);
    }

    bool localFunction(const std::string& name) const
    {
        auto it = locals_.find(name);
        if (it == locals_.end()) return false;
        for (const LocalSub& sub : it->second)
            if (sub.function) return true;
        return false;
    }

    // Of a local subprogram's overloads, the one whose parameters fit the call (else the first).
    const LocalSub* localFor(const std::string& name, const std::vector<std::pair<size_t, size_t>>& args,
                             bool function) const
    {
        auto it = locals_.find(name);
        if (it == locals_.end()) return nullptr;
        CallShape shape;
        shape.known = true;
        for (auto [b, e] : args) {
            if (b + 1 < e && t_[b + 1].is("=>"))
                shape.names.push_back(t_[b].text);
            else
                ++shape.positional;
        }
        const LocalSub* first = nullptr;
        for (const LocalSub& sub : it->second) {
            if (sub.function != function) continue;
            if (!first) first = &sub;
            if (fitsCall(sub.params, shape)) return &sub;
        }
        return first;
    }

    bool callLocal(const std::vector<std::string>& parts, const std::vector<std::pair<size_t, size_t>>& args,
                   size_t at)
    {
        if (parts.size() != 1) return false;
        const LocalSub* sub = localFor(parts[0], args, false);
        if (!sub) return false;
        Value none;
        runLocal(*sub, args, at, parts[0], none);
        return true;
    }

    // Runs a local subprogram in this block: its parameters in a scope of their own above the
    // caller's, OUT parameters written back to the call's variables.
    void runLocal(const LocalSub& sub, const std::vector<std::pair<size_t, size_t>>& args, size_t at,
                  const std::string& name, Value& result)
    {
        const auto& params = sub.params;
        std::vector<int> argFor(params.size(), -1);
        for (size_t a = 0; a < args.size(); ++a) {
            size_t b = args[a].first;
            if (t_[b + 1].is("=>")) {
                size_t p = 0;
                while (p < params.size() && params[p].name != t_[b].text)
                    ++p;
                if (p >= params.size()) wrongArguments(at, name);
                argFor[p] = int(a);
            } else if (a < params.size())
                argFor[a] = int(a);
            else
                wrongArguments(at, name);
        }
        std::map<std::string, Var> values;
        for (size_t p = 0; p < params.size(); ++p) {
            Var v;
            v.type = params[p].type;
            if (argFor[p] >= 0) {
                auto [b, e] = args[size_t(argFor[p])];
                if (t_[b + 1].is("=>")) b += 2;
                if (params[p].in) v.v = coerce(eval(b, e), v.type);
            } else if (params[p].defaultB)
                v.v = eval(params[p].defaultB, params[p].defaultE);
            else
                wrongArguments(at, name);
            values[params[p].name] = v;
        }
        const bool savedReturned = returned_;
        const Value savedValue = returnValue_;
        returned_ = false;
        const size_t frame = scopes_.size();
        scopes_.push_back(std::move(values));
        scopesChanged();
        // a local subprogram of its own transaction ends it when it returns
        std::unique_ptr<AutonomousTransaction> callers = std::move(autonomous_);
        try {
            size_t k = sub.bodyAt;
            try {
                block(k, true);
            } catch (const ReturnFromBlock&) {
            }
            endAutonomous();
        } catch (...) {
            if (autonomous_) keptStatements_.clear(); // of the connection that ends now
            autonomous_ = std::move(callers);
            scopes_.resize(frame);
            scopesChanged();
            returned_ = savedReturned;
            returnValue_ = savedValue;
            throw;
        }
        autonomous_ = std::move(callers);
        std::map<std::string, Var> after = std::move(scopes_[frame]);
        scopes_.resize(frame);
        scopesChanged();
        const bool gotValue = returned_;
        result = returnValue_;
        returned_ = savedReturned;
        returnValue_ = savedValue;
        if (sub.function && !gotValue)
            throw OraError(6503, "ORA-06503: PL/SQL: Function returned without value");
        for (size_t p = 0; p < params.size(); ++p) {
            if (!params[p].out || argFor[p] < 0) continue;
            auto [b, e] = args[size_t(argFor[p])];
            if (t_[b + 1].is("=>")) b += 2;
            if (e != b + 1) syntax(b);
            assign(b, t_[b], after[params[p].name].v);
        }
    }

    // The rows of the query in tokens [b, e).
    CursorRows runQuery(size_t b, size_t e)
    {
        std::vector<std::pair<std::string, Value>> args;
        std::string text = sqlText(b, e, args);
        auto st = prepared(text, args);
        auto c = st->execute();
        CursorRows out;
        out.columns = columnNames(*st);
        std::vector<Value> row;
        while (c && c->next(row))
            out.rows.push_back(row);
        return out;
    }

    // ------------------------------------------------------------ collections

    struct CollectionType {
        std::string itemType;
        bool recordItems = false, indexBy = false;
    };
    std::map<std::string, CollectionType> collectionTypes_;

    // TYPE name IS TABLE OF type [INDEX BY ...] | VARRAY (n) OF type | VARYING ARRAY (n) OF type;
    // other types (REF CURSOR, RECORD) are not collections.
    void collectionTypeDeclaration(size_t i)
    {
        const size_t e = semicolon(i);
        if (!(t_[i + 2].is("IS") || t_[i + 2].is("AS"))) return;
        size_t k = i + 3;
        if (t_[k].is("TABLE") && t_[k + 1].is("OF"))
            k += 2;
        else if (t_[k].is("VARRAY") || (t_[k].is("VARYING") && t_[k + 1].is("ARRAY"))) {
            while (k < e && !t_[k].is("OF"))
                ++k;
            ++k;
        } else
            return;
        if (k >= e) syntax(e);
        CollectionType ct;
        ct.itemType = t_[k].text;
        if (t_[k + 1].is("%") && t_[k + 2].is("ROWTYPE")) ct.recordItems = true;
        if (t_[k + 1].is("%") || t_[k + 1].is(".")) ct.itemType = "ANY";
        if (ct.itemType == "BOOLEAN") ct.itemType = "NUMBER";
        ct.indexBy = tr_.findTop(k, e, "INDEX") < e;
        collectionTypes_[t_[i + 1].text] = ct;
    }

    // The element at an index of a collection: beyond its elements, NO_DATA_FOUND for an
    // associative array and ORA-06533 for the others.
    Var& collectionItem(Var& coll, const Value& index)
    {
        if (index.isNull())
            throw OraError(6502, "ORA-06502: PL/SQL: numeric or value error: NULL index table key value");
        const int64_t n = toInt(index);
        if (n >= 1 && n <= int64_t(coll.items.size())) return coll.items[size_t(n - 1)];
        if (coll.indexBy) throw OraError(1403, "ORA-01403: no data found");
        throw OraError(6533, "ORA-06533: Subscript beyond count");
    }

    // Puts rows into the BULK COLLECT targets: one collection per column, or one collection of
    // records; their former elements are gone.
    void fillCollections(size_t at, const std::vector<Token>& targets,
                         const std::vector<std::string>& columns, const std::vector<std::vector<Value>>& rows)
    {
        std::vector<Var*> vars;
        for (const Token& t : targets) {
            Var* v = t.kind == Token::Bind ? nullptr : find(t.text);
            if (!v) undeclared(at, t.raw);
            if (v->record)
                throw OraError(6550,
                               "ORA-06550: line " + std::to_string(lineOf(at)) + ", column " +
                                   std::to_string(columnOf(at)) +
                                   ":\nPLS-00497: cannot mix between single row "
                                   "and multi-row (BULK) in INTO list",
                               charOffset(sql_, t_[at].pos));
            v->collection = true; // a collection type of a package shows by its use
            vars.push_back(v);
        }
        const bool records = vars.size() == 1 && (vars[0]->recordItems || columns.size() > 1);
        if (!records && vars.size() < columns.size()) throw OraError(913, "ORA-00913: too many values");
        if (!records && vars.size() > columns.size()) throw OraError(947, "ORA-00947: not enough values");
        for (Var* v : vars)
            v->items.clear();
        for (const auto& row : rows) {
            if (records) {
                vars[0]->recordItems = true;
                vars[0]->items.push_back(rowRecord(columns, row));
                continue;
            }
            for (size_t c = 0; c < vars.size(); ++c) {
                Var item;
                item.type = vars[c]->type;
                item.v = coerce(row[c], item.type);
                vars[c]->items.push_back(item);
            }
        }
    }

    static bool isCursorAttribute(const Token& tk)
    {
        return tk.is("FOUND") || tk.is("NOTFOUND") || tk.is("ROWCOUNT") || tk.is("ISOPEN");
    }

    // Runs a declared cursor's query with its arguments (tokens from argsOpen, when a "(").
    CursorRows openCursor(size_t at, const std::string& name, size_t argsOpen)
    {
        auto d = cursorDefs_.find(name);
        if (d == cursorDefs_.end()) undeclared(at, name);
        const CursorDef def = d->second;
        auto args = arguments(argsOpen);
        if (args.size() > def.params.size()) wrongArguments(at, name);
        std::map<std::string, Var> values;
        for (size_t p = 0; p < def.params.size(); ++p) {
            Var v;
            v.type = def.params[p].type;
            if (p < args.size())
                v.v = coerce(eval(args[p].first, args[p].second), v.type);
            else if (def.params[p].defaultB)
                v.v = eval(def.params[p].defaultB, def.params[p].defaultE);
            else
                wrongArguments(at, name);
            values[def.params[p].name] = v;
        }
        scopes_.push_back(std::move(values));
        scopesChanged();
        struct Pop {
            std::vector<std::map<std::string, Var>>& v;
            uint64_t& stamp;
            ~Pop()
            {
                v.pop_back();
                ++stamp;
            }
        } pop{scopes_, scopeStamp_};
        return runQuery(def.queryB, def.queryE);
    }

    Value cursorAttribute(size_t at, const std::string& cursor, const std::string& attr)
    {
        const CursorRows* o = openRows(at, cursor);
        if (attr == "ISOPEN") return Value::integer(o != nullptr);
        if (!o) throw OraError(1001, "ORA-01001: invalid cursor");
        if (attr == "ROWCOUNT") return Value::integer(int64_t(o->next));
        if (!o->fetched) return Value();
        if (attr == "FOUND") return Value::integer(o->found);
        if (attr == "NOTFOUND") return Value::integer(!o->found);
        throw OraError(6550, "ORA-06550: PLS-00302: component '" + attr + "' must be declared");
    }

    // OPEN cursor [(arguments)]; OPEN variable FOR query | text [USING arguments];
    void openStatement(size_t& i)
    {
        const size_t e = semicolon(i);
        const std::string name = t_[i + 1].text;
        if (t_[i + 2].is("FOR")) return openFor(i, e);
        if (openCursors_.count(name)) throw OraError(6511, "ORA-06511: PL/SQL: cursor already open");
        openCursors_[name] = openCursor(i + 1, name, i + 2);
        i = e + 1;
    }

    // OPEN variable FOR query | text [USING [IN] argument, ...]; the rows are read now, as
    // for an explicit cursor. Opening an open cursor variable reopens it.
    void openFor(size_t& i, size_t e)
    {
        Var* var = cursorVariable(t_[i + 1].text);
        if (!var) undeclared(i + 1, t_[i + 1].text);
        if (kindOfType(var->type) != '?')
            throw OraError(6550,
                           "ORA-06550: line " + std::to_string(lineOf(i + 1)) + ", column " +
                               std::to_string(columnOf(i + 1)) + ":\nPLS-00382: expression is of wrong type",
                           charOffset(sql_, t_[i + 1].pos));
        const size_t usingAt = tr_.findTop(i + 3, e, "USING");
        CursorRows rows;
        if ((t_[i + 3].is("SELECT") || t_[i + 3].is("WITH")) && usingAt == e) {
            rows = runQuery(i + 3, e);
        } else {
            std::string text = valueText(eval(i + 3, usingAt));
            while (!text.empty() && (text.back() == ';' || text.back() == ' ' || text.back() == '\n'))
                text.pop_back();
            auto st = prepareOn(s_, text);
            size_t bound = 0;
            if (usingAt < e) {
                for (auto [b, x] : tr_.splitTop(usingAt + 1, e, ",")) {
                    if (t_[b].is("IN")) ++b;
                    if (bound >= st->bindNames().size())
                        throw OraError(1006, "ORA-01006: bind variable does not exist");
                    st->bind(int(++bound), eval(b, x));
                }
            }
            if (bound < st->bindNames().size()) throw OraError(1008, "ORA-01008: not all variables bound");
            auto c = st->execute();
            rows.columns = columnNames(*st);
            std::vector<Value> row;
            while (c && c->next(row))
                rows.rows.push_back(row);
        }
        static thread_local int64_t handles = 0;
        int64_t id = var->v.kind == Value::Integer && refCursors().count(var->v.i) ? var->v.i : ++handles;
        refCursors()[id] = std::move(rows);
        var->v = Value::integer(id);
        i = e + 1;
    }

    // FETCH cursor INTO record | variable, ...;
    void fetchStatement(size_t& i)
    {
        const size_t e = semicolon(i);
        const std::string name = t_[i + 1].text;
        const bool bulk = t_[i + 2].is("BULK");
        if (bulk && !(t_[i + 3].is("COLLECT") && t_[i + 4].is("INTO"))) syntax(i + 3);
        if (!bulk && !t_[i + 2].is("INTO")) syntax(i + 2);
        CursorRows* o = openRows(i + 1, name);
        if (!o) throw OraError(1001, "ORA-01001: invalid cursor");
        CursorRows& cur = *o;
        if (bulk) {
            // FETCH cursor BULK COLLECT INTO collection, ... [LIMIT n]: %NOTFOUND once fewer rows
            // than asked for came
            const size_t limitAt = tr_.findTop(i + 5, e, "LIMIT");
            size_t wanted = cur.rows.size() - cur.next;
            if (limitAt < e) {
                const Value limit = eval(limitAt + 1, e);
                if (limit.isNull() || toInt(limit) < 1)
                    throw OraError(6502, "ORA-06502: PL/SQL: numeric or value error");
                wanted = size_t(toInt(limit));
            }
            std::vector<Token> targets;
            for (auto [b, x] : tr_.splitTop(i + 5, limitAt, ",")) {
                if (x != b + 1) syntax(b);
                targets.push_back(t_[b]);
            }
            const size_t n = std::min(wanted, cur.rows.size() - cur.next);
            std::vector<std::vector<Value>> rows(cur.rows.begin() + long(cur.next),
                                                 cur.rows.begin() + long(cur.next + n));
            fillCollections(i + 5, targets, cur.columns, rows);
            cur.next += n;
            cur.fetched = true;
            cur.found = limitAt < e ? n == wanted : n > 0;
            i = e + 1;
            return;
        }
        cur.fetched = true;
        cur.found = cur.next < cur.rows.size();
        if (cur.found) {
            const std::vector<Value> row = cur.rows[cur.next++];
            auto targets = tr_.splitTop(i + 3, e, ",");
            Var* rec = targets.size() == 1 && targets[0].second == targets[0].first + 1 &&
                               t_[targets[0].first].kind != Token::Bind
                           ? find(t_[targets[0].first].text)
                           : nullptr;
            if (rec && rec->record)
                *rec = rowRecord(cur.columns, row);
            else {
                if (targets.size() != row.size())
                    throw OraError(6504,
                                   "ORA-06504: PL/SQL: Return types of Result Set variables or query do "
                                   "not match");
                for (size_t k = 0; k < targets.size(); ++k) {
                    auto [b, x] = targets[k];
                    if (x == b + 3 && t_[b + 1].is(".")) {
                        Var* r = find(t_[b].text);
                        if (!r || !r->record) undeclared(b, t_[b].text);
                        r->fields[t_[b + 2].text] = row[k];
                    } else if (x == b + 1)
                        assign(b, t_[b], row[k]);
                    else
                        syntax(b);
                }
            }
        }
        i = e + 1;
    }

    // CLOSE cursor;
    void closeStatement(size_t& i)
    {
        const size_t e = semicolon(i);
        const std::string& name = t_[i + 1].text;
        Var* var = cursorVariable(name);
        if (!var && !cursorDefs_.count(name)) undeclared(i + 1, name);
        const bool closed = var ? var->v.kind == Value::Integer && refCursors().erase(var->v.i)
                                : openCursors_.erase(name) > 0;
        if (!closed) throw OraError(1001, "ORA-01001: invalid cursor");
        i = e + 1;
    }

    // CASE [selector] WHEN ... THEN statements ... [ELSE statements] END CASE [label];
    void caseStatement(size_t& i)
    {
        const size_t endCase = closing(i); // past END CASE
        const size_t bodyLimit = endCase - 2;
        size_t firstWhen = i + 1;
        while (firstWhen < bodyLimit && !t_[firstWhen].is("WHEN")) {
            if (t_[firstWhen].is("(")) firstWhen = tr_.matching(firstWhen);
            ++firstWhen;
        }
        const bool hasSelector = firstWhen > i + 1;
        const Value selector = hasSelector ? eval(i + 1, firstWhen) : Value();
        size_t k = firstWhen;
        bool done = false;
        while (k < bodyLimit && !done) {
            if (t_[k].is("WHEN")) {
                size_t thenAt = k + 1;
                while (thenAt < bodyLimit && !t_[thenAt].is("THEN")) {
                    if (t_[thenAt].is("(")) thenAt = tr_.matching(thenAt);
                    ++thenAt;
                }
                if (thenAt >= bodyLimit) syntax(thenAt);
                size_t b = thenAt + 1;
                while (b < bodyLimit && !t_[b].is("WHEN") && !t_[b].is("ELSE"))
                    skipStatement(b);
                bool match;
                if (hasSelector) {
                    const Value v = eval(k + 1, thenAt);
                    match = !selector.isNull() && !v.isNull() && sameValue(selector, v);
                } else
                    match = condition(k + 1, thenAt);
                if (match) {
                    size_t x = thenAt + 1;
                    statements(x, b);
                    done = true;
                }
                k = b;
            } else if (t_[k].is("ELSE")) {
                size_t b = k + 1;
                statements(b, bodyLimit);
                done = true;
            } else
                syntax(k);
        }
        if (!done) throw OraError(6592, "ORA-06592: CASE not found while executing CASE statement");
        i = endCase;
        if (t_[i].isName()) ++i;
        expect(i, ";");
    }

    bool sameValue(const Value& a, const Value& b)
    {
        auto st =
            prepared("SELECT CASE WHEN :ZVA = :ZVB THEN 1 ELSE 0 END FROM DUAL", {{"ZVA", a}, {"ZVB", b}});
        auto c = st->execute();
        std::vector<Value> row;
        return c && c->next(row) && !row.empty() && row[0].kind == Value::Integer && row[0].i == 1;
    }

    // ------------------------------------------------------------ native expressions

    // The tree of the expression in [b, e), read once per block; nullptr when SQL evaluates it.
    const PlsqlExpr* nativeExpression(size_t b, size_t e)
    {
        auto [it, fresh] = expressions_.try_emplace((uint64_t(b) << 32) | e);
        if (fresh) it->second = parsePlsqlExpression(t_, b, e);
        return it->second.get();
    }
    // Called whenever a scope comes or goes or a name is declared in one: the names the
    // expressions resolved are looked up again.
    void scopesChanged() { ++scopeStamp_; }

    // What the expressions read (PlsqlScope), as sqlText binds it for the SQL engine.
    const Value* variable(const PlsqlExpr& n) override
    {
        if (n.slotStamp != scopeStamp_) {
            // a local function of the name is called rather than a variable read
            n.slot = locals_.empty() || !localFunction(n.name) ? find(n.name) : nullptr;
            n.slotStamp = scopeStamp_;
        }
        return n.slot ? &static_cast<Var*>(n.slot)->v : nullptr;
    }
    Value bind(const PlsqlExpr& n) override
    {
        size_t k = bindIndex(n.name);
        return k < binds_.size() ? binds_[k] : Value();
    }
    Value field(const PlsqlExpr& n) override
    {
        const Var* rec = find(n.name);
        if (rec && rec->collection) {
            const int64_t count = int64_t(rec->items.size());
            if (n.field == "COUNT") return Value::integer(count);
            if (n.field == "FIRST") return count ? Value::integer(1) : Value();
            if (n.field == "LAST") return count ? Value::integer(count) : Value();
            componentUndeclared(n.at + 2);
        }
        if (!rec || !rec->record) throw PlsqlNotNative{};
        auto f = rec->fields.find(n.field);
        if (f != rec->fields.end()) return f->second;
        if (rec->fields.empty()) return {};
        componentUndeclared(n.at + 2);
    }
    [[noreturn]] void componentUndeclared(size_t k) const
    {
        throw OraError(6550,
                       "ORA-06550: line " + std::to_string(lineOf(k)) + ", column " + std::to_string(columnOf(k)) +
                           ":\nPLS-00302: component '" + t_[k].text + "' must be declared",
                       charOffset(sql_, t_[k].pos));
    }
    bool collection(const PlsqlExpr& n) override
    {
        const Var* v = find(n.name);
        return v && v->collection;
    }
    Value item(const PlsqlExpr& n, const Value& index) override
    {
        const Var& item = collectionItem(*find(n.name), index);
        if (n.field.empty()) return item.v;
        if (!item.record) throw PlsqlNotNative{};
        auto f = item.fields.find(n.field);
        if (f == item.fields.end()) {
            // the field's token: past the index's closing parenthesis and the "."
            size_t k = n.at + 1;
            int depth = 0;
            for (; k < t_.size(); ++k) {
                if (t_[k].is("(")) ++depth;
                if (t_[k].is(")") && --depth == 0) break;
            }
            componentUndeclared(k + 2);
        }
        return f->second;
    }
    Value exists(const PlsqlExpr& n, const Value& index) override
    {
        const int64_t count = int64_t(find(n.name)->items.size());
        return Value::integer(!index.isNull() && toInt(index) >= 1 && toInt(index) <= count);
    }
    Value special(const PlsqlExpr& n) override
    {
        return n.name == "SQLCODE" ? Value::integer(sqlCode_) : Value::text(sqlErrm_);
    }
    Value sqlCursor(const PlsqlExpr& n) override
    {
        return n.name == "ROWCOUNT"   ? Value::integer(int64_t(rowCount_))
               : n.name == "FOUND"    ? Value::integer(rowCount_ > 0)
               : n.name == "NOTFOUND" ? Value::integer(rowCount_ == 0)
                                      : Value::integer(0);
    }
    bool ownFunction(const std::string& name) override { return !locals_.empty() && localFunction(name); }

    SessionCore& s_;
    const std::string& sql_;
    const PlsqlToks& t_;
    const std::vector<std::string>& bindNames_;
    std::vector<Value>& binds_;
    Translator tr_;
    std::vector<std::map<std::string, Var>> scopes_;
    uint64_t scopeStamp_ = 1;
    std::vector<uint32_t> shapeIndex_; // by token: 0 not read yet, 1 no shape, else shapes_[n - 2]
    std::deque<Shape> shapes_;
    std::unordered_map<uint64_t, PlsqlExprPtr> expressions_; // by (first token << 32 | end)
    int sqlCode_ = 0;
    std::string sqlErrm_;
    OraError current_{0, ""};
    int cursors_ = 0;
    uint64_t rowCount_ = 0;
    std::map<std::string, Var>* outParameters_ = nullptr;
    Value returnValue_;
    bool returned_ = false;

    // The kind of value an argument's tokens [b, e) give, when it shows without running it.
    char argumentKind(size_t b, size_t e)
    {
        if (e == b + 1) {
            const Token& tk = t_[b];
            if (tk.kind == Token::Number) return 'N';
            if (tk.kind == Token::String) return 'T';
            if (tk.kind == Token::Bind) return kindOfValue(valueOf(b, tk));
            if (tk.is("SYSDATE")) return 'D';
            if (tk.isName())
                if (Var* v = find(tk.text)) return v->v.isNull() ? kindOfType(v->type) : kindOfValue(v->v);
            return '?';
        }
        if ((t_[b].is("DATE") || t_[b].is("TIMESTAMP")) && e == b + 2 && t_[b + 1].kind == Token::String)
            return 'D';
        if (t_[b + 1].is("(") && tr_.matching(b + 1) + 1 == e) {
            if (t_[b].is("TO_DATE") || t_[b].is("TO_TIMESTAMP")) return 'D';
            if (t_[b].is("TO_CHAR")) return 'T';
            if (t_[b].is("TO_NUMBER")) return 'N';
        }
        return '?';
    }

    // Calls a stored procedure (standalone or of a package); false when there is none of that name.
    bool callStored(const std::vector<std::string>& parts, const std::vector<std::pair<size_t, size_t>>& args,
                    size_t at)
    {
        static thread_local int depth = 0;
        std::string owner = s_.schema, unit, proc;
        std::string type = "PROCEDURE";
        auto exists = [&](const std::string& o, const std::string& n, const char* ty) {
            return !queryRows(s_, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                              {Value::text(o), Value::text(n), Value::text(ty)})
                        .empty();
        };
        if (parts.size() == 1)
            unit = proc = parts[0];
        else if (parts.size() == 2 && exists(parts[0], parts[1], "PROCEDURE")) {
            owner = parts[0];
            unit = proc = parts[1];
        } else if (parts.size() == 2) {
            unit = parts[0];
            proc = parts[1];
            type = "PACKAGE BODY";
        } else if (parts.size() == 3) {
            owner = parts[0];
            unit = parts[1];
            proc = parts[2];
            type = "PACKAGE BODY";
        } else
            return false;
        auto status = queryRows(s_, "SELECT STATUS FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                                {Value::text(owner), Value::text(unit), Value::text(type)});
        if (status.empty()) return false;
        if (!hasObjectPrivilege(s_, owner, unit, "EXECUTE", "EXECUTE ANY PROCEDURE")) return false;
        if (status[0].str(0) != "VALID")
            throw OraError(6550,
                           "ORA-06550: line " + std::to_string(lineOf(at)) + ", column " +
                               std::to_string(columnOf(at)) + ":\nPLS-00905: object " + owner + "." + unit +
                               " is invalid",
                           charOffset(sql_, t_[at].pos));
        PlsqlSubprogram sub;
        CallShape shape;
        shape.known = true;
        for (auto [b, e] : args) {
            if (b + 1 < e && t_[b + 1].is("=>")) {
                shape.names.push_back(t_[b].text);
                shape.namedKinds.push_back(argumentKind(b + 2, e));
            } else {
                ++shape.positional;
                shape.positionalKinds.push_back(argumentKind(b, e));
            }
        }
        // an overload whose parameters take the arguments' kinds, else one that fits their
        // number and names, else the first declaration (its error follows)
        if (!loadSubprogram(s_, owner, unit, type, "PROCEDURE", proc, sub, shape)) {
            CallShape counted = shape;
            counted.positionalKinds.clear();
            counted.namedKinds.clear();
            sub = PlsqlSubprogram();
            if (!loadSubprogram(s_, owner, unit, type, "PROCEDURE", proc, sub, counted)) {
                sub = PlsqlSubprogram();
                if (!loadSubprogram(s_, owner, unit, type, "PROCEDURE", proc, sub)) return false;
            }
        }
        const auto& params = sub.params;
        size_t k = sub.bodyAt;
        // arguments: positional, then named (name => value)
        std::vector<int> argFor(params.size(), -1);
        for (size_t a = 0; a < args.size(); ++a) {
            size_t b = args[a].first;
            if (t_[b + 1].is("=>")) {
                for (size_t p = 0; p < params.size(); ++p)
                    if (params[p].name == t_[b].text) argFor[p] = int(a);
            } else if (a < params.size())
                argFor[a] = int(a);
            else
                wrongArguments(at, proc);
        }
        Block callee(s_, sub.source, sub.toks, {}, noBinds_);
        // the arguments are the caller's expressions, evaluated with the caller's rights
        std::map<std::string, Var> values;
        for (size_t p = 0; p < params.size(); ++p) {
            Var v;
            v.type = params[p].type;
            if (argFor[p] >= 0) {
                auto [b, e] = args[size_t(argFor[p])];
                if (t_[b + 1].is("=>")) b += 2;
                if (params[p].in) v.v = coerce(eval(b, e), v.type);
            } else if (!params[p].defaultB)
                wrongArguments(at, proc);
            values[params[p].name] = v;
        }
        if (++depth > 50) {
            --depth;
            throw OraError(6550, "ORA-06550: PL/SQL: too deep recursion in call to '" + proc + "'");
        }
        std::map<std::string, Var> after;
        try {
            StoredCodeRights rights(s_, owner, invokerRights(s_, owner, unit, type, sub.toks));
            // the defaults belong to the unit: they run with its rights and its schema's names
            for (size_t p = 0; p < params.size(); ++p)
                if (argFor[p] < 0)
                    values[params[p].name].v = callee.eval(params[p].defaultB, params[p].defaultE);
            after = callee.runProcedure(k, values);
        } catch (...) {
            --depth;
            throw;
        }
        --depth;
        rowCount_ = callee.rowCount_;
        for (size_t p = 0; p < params.size(); ++p) {
            if (!params[p].out || argFor[p] < 0) continue;
            auto [b, e] = args[size_t(argFor[p])];
            if (t_[b + 1].is("=>")) b += 2;
            if (e != b + 1) syntax(b);
            // a cursor variable stays inside PL/SQL: a client's bind cannot take it, nor can a
            // variable of a scalar type
            const Value& out = after[params[p].name].v;
            if (kindOfType(params[p].type) == '?' &&
                (params[p].type == "SYS_REFCURSOR" ||
                 (out.kind == Value::Integer && refCursors().count(out.i)))) {
                if (t_[b].kind == Token::Bind)
                    throw OraError(3115, "ORA-03115: unsupported network datatype or representation");
                const Var* target = find(t_[b].text);
                if (target && kindOfType(target->type) != '?') wrongArguments(at, proc);
            }
            assign(b, t_[b], after[params[p].name].v);
        }
        return true;
    }

    std::vector<Value> noBinds_;
    // set while the unit runs in a transaction of its own
    std::unique_ptr<AutonomousTransaction> autonomous_;
    // (after autonomous_: they go before the connection they may be prepared on)
    struct KeptStatement {
        std::unique_ptr<Statement> st;
        std::string text, user, schema, sessionUser;
        bool isDba = false, rolesActive = true;
    };
    std::unordered_map<uint64_t, KeptStatement> keptStatements_; // see keptStatement()
};

} // namespace

bool waitsForItsCaller(sqlite3* db)
{
    std::lock_guard lock(autonomousMutex);
    auto it = autonomousCallers.find(db);
    return it != autonomousCallers.end() && sqlite3_txn_state(it->second, "main") == SQLITE_TXN_WRITE;
}

void callStoredFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* s = static_cast<SessionCore*>(sqlite3_user_data(ctx));
    static thread_local int depth = 0;
    try {
        if (argc < 3) throw OraError(909, "ORA-00909: invalid number of arguments");
        auto text = [&](int k) {
            const unsigned char* v = sqlite3_value_text(argv[k]);
            return v ? std::string(reinterpret_cast<const char*>(v)) : std::string();
        };
        std::string owner = text(0), unit = text(1), name = text(2);
        std::string type = unit == name ? "FUNCTION" : "PACKAGE BODY";
        auto status = queryRows(*s, "SELECT STATUS FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                                {Value::text(owner), Value::text(unit), Value::text(type)});
        // another user's function takes the EXECUTE privilege on it
        if (status.empty() || !hasObjectPrivilege(*s, owner, unit, "EXECUTE", "EXECUTE ANY PROCEDURE"))
            throw OraError(904, "ORA-00904: \"" + name + "\": invalid identifier");
        if (status[0].str(0) != "VALID")
            throw OraError(6575, "ORA-06575: Package or function " + unit + " is in an invalid state");
        const bool namedCall = argc > 3 && text(3) == namedCallMarker;
        CallShape shape;
        shape.known = true;
        if (namedCall) {
            for (int a = 4; a + 1 < argc; a += 2) {
                if (text(a).empty()) {
                    ++shape.positional;
                    shape.positionalKinds.push_back(kindOfValue(columnValueOf(argv[a + 1])));
                } else {
                    shape.names.push_back(text(a));
                    shape.namedKinds.push_back(kindOfValue(columnValueOf(argv[a + 1])));
                }
            }
        } else {
            shape.positional = size_t(argc - 3);
            for (int a = 3; a < argc; ++a)
                shape.positionalKinds.push_back(kindOfValue(columnValueOf(argv[a])));
        }
        PlsqlSubprogram sub;
        if (!loadSubprogram(*s, owner, unit, type, "FUNCTION", name, sub, shape)) {
            CallShape counted = shape;
            counted.positionalKinds.clear();
            counted.namedKinds.clear();
            sub = PlsqlSubprogram();
            if (!loadSubprogram(*s, owner, unit, type, "FUNCTION", name, sub, counted)) {
                sub = PlsqlSubprogram();
                if (!loadSubprogram(*s, owner, unit, type, "FUNCTION", name, sub))
                    throw OraError(904, "ORA-00904: \"" + name + "\": invalid identifier");
            }
        }
        auto wrongArguments = [&] {
            return OraError(6553, "ORA-06553: PLS-306: wrong number or types of arguments in call to '" +
                                      name + "'");
        };
        // the argument of each parameter: positional, or (name, value) pairs after the marker
        std::vector<int> argFor(sub.params.size(), -1);
        if (namedCall) {
            for (int a = 4, position = 0; a + 1 < argc; a += 2, ++position) {
                const std::string argName = text(a);
                size_t p = 0;
                if (argName.empty())
                    p = size_t(position);
                else
                    while (p < sub.params.size() && sub.params[p].name != argName)
                        ++p;
                if (p >= sub.params.size() || argFor[p] >= 0) throw wrongArguments();
                argFor[p] = a + 1;
            }
        } else {
            if (size_t(argc - 3) > sub.params.size()) throw wrongArguments();
            for (int a = 3; a < argc; ++a)
                argFor[size_t(a - 3)] = a;
        }
        std::vector<Value> none;
        Block callee(*s, sub.source, sub.toks, {}, none);
        std::map<std::string, Var> values;
        for (size_t p = 0; p < sub.params.size(); ++p) {
            Var v;
            v.type = sub.params[p].type;
            if (argFor[p] >= 0)
                v.v = coerce(*s, columnValueOf(argv[argFor[p]]), v.type);
            else if (!sub.params[p].defaultB)
                throw OraError(6553, "ORA-06553: PLS-306: wrong number or types of arguments in call to '" +
                                         name + "'");
            values[sub.params[p].name] = v;
        }
        if (++depth > 50)
            throw OraError(6550, "ORA-06550: PL/SQL: too deep recursion in call to '" + name + "'");
        Value r;
        try {
            StoredCodeRights rights(*s, owner, invokerRights(*s, owner, unit, type, sub.toks));
            // the defaults belong to the function: they run with its rights and its schema's names
            for (size_t p = 0; p < sub.params.size(); ++p)
                if (argFor[p] < 0)
                    values[sub.params[p].name].v =
                        callee.evalAt(sub.params[p].defaultB, sub.params[p].defaultE);
            r = callee.runFunction(sub.bodyAt, values, owner + "." + name);
        } catch (...) {
            --depth;
            throw;
        }
        --depth;
        resultValue(ctx, r);
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
}

void callStoredFunctionAs(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* s = static_cast<SessionCore*>(sqlite3_user_data(ctx));
    if (argc < 4) return sqlite3_result_error(ctx, "ORA-00909: invalid number of arguments", -1);
    const unsigned char* owner = sqlite3_value_text(argv[0]);
    if (!owner) return sqlite3_result_error(ctx, "ORA-00909: invalid number of arguments", -1);
    StoredCodeRights rights(*s, reinterpret_cast<const char*>(owner), false);
    callStoredFunction(ctx, argc - 1, argv + 1);
}

void executeBlock(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                  const std::vector<std::string>& bindNames, std::vector<Value>& values)
{
    Block block(s, sql, tokens, bindNames, values);
    block.run();
}

void executeCall(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                 const std::vector<std::string>& bindNames, std::vector<Value>& values)
{
    // CALL name(arguments) [INTO :result] runs as BEGIN [:result :=] name(arguments); END;
    const size_t end = endIndex(tokens);
    size_t k = 1;
    while (k < end && tokens[k].isName() && tokens[k + 1].is(".") && tokens[k + 2].isName())
        k += 2;
    if (k >= end || !tokens[k].isName() || !tokens[k + 1].is("("))
        throw OraError(6576, "ORA-06576: not a valid function or procedure name",
                       charOffset(sql, tokens[std::min(k, end)].pos));
    int depth = 0;
    size_t close = k + 1;
    for (; close < end; ++close) {
        if (tokens[close].is("(")) ++depth;
        if (tokens[close].is(")") && --depth == 0) break;
    }
    if (close >= end)
        throw OraError(907, "ORA-00907: missing right parenthesis", charOffset(sql, sql.size()));
    const std::string call = sql.substr(tokens[1].pos, tokens[close].pos + 1 - tokens[1].pos);
    std::string block;
    if (close + 1 == end)
        block = "BEGIN " + call + "; END;";
    else if (tokens[close + 1].is("INTO") && close + 3 == end && tokens[close + 2].kind == Token::Bind)
        block = "BEGIN " + tokens[close + 2].raw + " := " + call + "; END;";
    else
        throw OraError(933, "ORA-00933: SQL command not properly ended",
                       charOffset(sql, tokens[close + 1].pos));
    const std::vector<Token> blockTokens = tokenize(block);
    executeBlock(s, block, blockTokens, bindNames, values);
}

} // namespace zelvar::embedded

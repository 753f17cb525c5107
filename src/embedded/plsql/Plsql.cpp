// PL/SQL's ways in: anonymous blocks and CALL statements, stored functions called from SQL,
// and the stored units they run (their source read, overloads told apart, rights); the
// registry of the autonomous units running now. The runner itself is the class Block
// (PlsqlRunner.h).

#include "embedded/plsql/PlsqlRunner.h"
#include "embedded/plsql/AutonomousTransactions.h"
#include "embedded/plsql/LibraryCache.h"
#include "embedded/plsql/PlsqlCheck.h"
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

thread_local int blockNesting = 0;

std::atomic<uint64_t> lastExceptionId{0};

// The callers' connections of the autonomous units running now, by the units' connections.
std::mutex autonomousMutex;
std::map<sqlite3*, sqlite3*> autonomousCallers;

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
                    const CallShape& call)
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
        Block callee(*s, sub.tree, {}, none);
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
        if (++depth > 50) {
            --depth;
            throw OraError(6550, "ORA-06550: PL/SQL: too deep recursion in call to '" + name + "'");
        }
        Value r;
        try {
            StoredCodeRights rights(*s, owner, invokerRights(*s, owner, unit, type, sub.toks));
            if (type == "PACKAGE BODY") callee.enterPackage(owner, unit);
            // the defaults belong to the function: they run with its rights and its schema's names
            for (size_t p = 0; p < sub.params.size(); ++p)
                if (argFor[p] < 0)
                    values[sub.params[p].name].v =
                        callee.evalAt(sub.params[p].defaultB, sub.params[p].defaultE);
            r = callee.runFunction(sub.bodyAt, values, owner + "." + name);
            callee.leavePackage();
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

void executeBlock(SessionCore& s, const std::string& sql, const std::vector<Token>&,
                  const std::vector<std::string>& bindNames, std::vector<Value>& values)
{
    // the block runs from its tree, which the compile check has read (and refuses what does not run)
    checkBlock(sql);
    executeBlock(s, unitTree("BLOCK", sql), bindNames, values);
}

void executeBlock(SessionCore& s, const std::shared_ptr<const plsql::Unit>& unit,
                  const std::vector<std::string>& bindNames, std::vector<Value>& values)
{
    Block block(s, unit, bindNames, values);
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

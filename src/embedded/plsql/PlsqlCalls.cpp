// The runner's calls: supplied packages, local subprograms, stored procedures and functions.

#include "embedded/plsql/PlsqlRunner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace zelvar::embedded {

// Gives the token range of each argument, the end not included. Commas inside inner parentheses do
// not split, so P(1, F(2, 3)) has two arguments. A call without parentheses and one with empty
// ones both give none; a named argument keeps its name and arrow in the range.
std::vector<std::pair<size_t, size_t>> Block::arguments(size_t open) const
{
    std::vector<std::pair<size_t, size_t>> out;
    if (!t_[open].is("(")) return out;
    for (auto part : tr_.splitTop(open + 1, tr_.matching(open), ","))
        if (part.second > part.first) out.push_back(part);
    return out;
}

// False means that the function is not one of those handled here, and out is then of no use. The
// position after is moved only by functions that read an argument list; it must stand at the
// opening parenthesis for them.
bool Block::packageFunction(const std::string& pkg, const std::string& fn, size_t& after, size_t e, Value& out)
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
        // Hundredths of a second: 12345 milliseconds give 1234. The steady clock has no fixed
        // starting point, so the number is good for differences between two calls and not as a
        // time of day.
        out = Value::integer(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() /
                             10);
        return true;
    }
    if (pkg == "DBMS_LOB" && fn == "GETCHUNKSIZE") {
        // the room a LOB's chunk holds for data (as OCILobGetChunkSize gives)
        auto args = arguments(after);
        if (args.size() != 1) return false;
        Value v = eval(args[0].first, args[0].second);
        // An empty LOB can count as null and still have a locator, so both are tested: only a
        // value without either gives null.
        out = v.isNull() && !v.lob ? Value() : Value::integer(8132);
        after = tr_.matching(after) + 1;
        return true;
    }
    if (pkg == "DBMS_LOB" && fn == "GETLENGTH") {
        auto args = arguments(after);
        if (args.size() != 1) return false;
        Value v = eval(args[0].first, args[0].second);
        // A locator that names a table is read from that table, since the text carried in the
        // value need not be the row's content. A temporary LOB has its content in the value
        // itself.
        std::string content = v.lob && !v.lob->table.empty() ? lobReadCore(s_, *v.lob) : v.s;
        // Bytes are counted for binary data and characters for text: a letter that takes two bytes
        // in UTF-8 counts as 1 in a CLOB. An empty LOB with a locator gives 0 and not null.
        out =
            v.isNull() && !v.lob
                ? Value()
                : Value::integer(int64_t(v.kind == Value::Bytes ? content.size() : utf8Length(content)));
        after = tr_.matching(after) + 1;
        return true;
    }
    return false;
}

// Reads a call statement from its name to the semicolon and finds who runs it: the supplied
// packages first, then a local subprogram, then a stored one. On success i stands behind the
// semicolon; on an error it is left where it was.
void Block::call(size_t& i)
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
    // SYS in front of a package is dropped, so SYS.DBMS_OUTPUT.PUT_LINE is the same as
    // DBMS_OUTPUT.PUT_LINE. With two parts the prefix stays, because it may be the owner of a
    // stored procedure.
    if (parts.size() >= 3 && parts[0] == "SYS") parts.erase(parts.begin());
    size_t open = k;
    auto args = arguments(open);
    if (t_[open].is("(")) k = tr_.matching(open) + 1;
    // Nothing may stand between the closing parenthesis, or the bare name, and the semicolon.
    if (k != e) syntax(k);
    std::string pkg = parts.size() >= 2 ? parts[parts.size() - 2] : "";
    std::string fn = parts.back();
    // Evaluates the argument anew at each use, with its side effects, so a branch should ask for
    // an argument once and keep the value. An argument that was left out reads as null.
    auto arg = [&](size_t n) { return n < args.size() ? eval(args[n].first, args[n].second) : Value(); };
    // The target of an OUT argument has to be one token, a variable or a bind. Anything longer is
    // a syntax error at the argument, and a missing one is reported where the list opens.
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
            // With output disabled the argument is not even evaluated, so a function called inside
            // it does not run.
            if (s_.outputEnabled) {
                Value v = arg(0);
                // PUT collects text in the session until a line is ended: PUT of a followed by
                // PUT_LINE of b gives the one line ab. The unfinished part is kept from one block
                // to the next.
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
            // The wanted number may come from a client's bind as an integer, a real or a text, so
            // all three are read.
            int64_t room = wanted.kind == Value::Integer ? wanted.i
                           : wanted.kind == Value::Real  ? static_cast<int64_t>(wanted.d)
                                                         : std::atoll(valueText(wanted).c_str());
            // Asking for 100 lines when 3 are there gives 3, and a negative number gives none. The
            // erase below relies on n not being larger than the buffer.
            const size_t n =
                static_cast<size_t>(std::clamp<int64_t>(room, 0, int64_t(s_.outputLines.size())));
            std::string joined;
            for (size_t k = 0; k < n; ++k) {
                joined += s_.outputLines[k];
                joined += '\0';
            }
            // Lines that were handed over are removed, so that the next call goes on with the
            // following ones.
            s_.outputLines.erase(s_.outputLines.begin(), s_.outputLines.begin() + static_cast<long>(n));
            assign(args[0].first, target(0), n ? Value::text(joined) : Value());
            assign(args[1].first, target(1), Value::integer(static_cast<int64_t>(n)));
        } else if (fn == "GET_LINE") {
            if (!s_.outputLines.empty()) {
                std::string line = s_.outputLines.front();
                s_.outputLines.erase(s_.outputLines.begin());
                // An empty line comes back as null, but with status 0. The status and not the text
                // tells the caller whether there was a line; 1 means that the buffer is empty.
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
            // Reset before the parse, so that after a success LAST_ERROR_POSITION does not report
            // an older error. The position is kept in the session because a later block may be the
            // one that asks for it.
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
            // Only a named variable is set to null; for any other argument the call does nothing.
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
        // A test for the beginning of the word, so that kinds such as INDEX PARTITION are covered.
        // The index's table serves the checks below, while the extents are looked up by the name
        // that was given.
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
        // Applies to every kind that begins with TABLE, so a partition named together with the
        // kind TABLE is checked as well.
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
        // The rows come in order of EXTENT_ID, so after the loop the last values are those of the
        // last extent. A segment without extents leaves all of them at 0.
        for (const Row& r : ext) {
            total += r.num(2);
            lastFile = r.num(0);
            lastBlock = r.num(1);
            lastBlocks = r.num(2);
        }
        const int64_t block = 8192;
        // In the order of the OUT parameters: all blocks and bytes, unused blocks and bytes, and
        // the file, block and size of the last extent. Extents of 8 and 16 blocks give 24 blocks
        // and 196608 bytes, with 0 unused.
        Value outs[7] = {Value::integer(total),     Value::integer(total * block),
                         Value::integer(0),         Value::integer(0),
                         Value::integer(lastFile),  Value::integer(lastBlock),
                         Value::integer(lastBlocks)};
        // The first three arguments are inputs, so the seven results go to arguments 4 to 10.
        for (size_t n = 0; n < 7; ++n)
            assign(args[3 + n].first, target(3 + n), outs[n]);
    } else if (pkg == "DBMS_SHARED_POOL" && (fn == "KEEP" || fn == "UNKEEP")) {
        sharedPoolKeep(s_, valueText(arg(0)), fn == "KEEP");
    } else if (pkg == "DBMS_REFRESH" && fn == "DESTROY") {
        // Ends in this error whatever group is named; the argument serves the message alone.
        throw OraError(23404, "ORA-23404: refresh group \"" + valueText(arg(0)) + "\" does not exist");
    } else if (pkg == "DBMS_SYSTEM" && fn == "SET_SQL_TRACE_IN_SESSION") {
        // A user without the right gets the same answer as for a package that does not exist.
        if (!mayExecuteSuppliedPackage(s_, pkg))
            throw OraError(6550, "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'SYS.DBMS_SYSTEM' "
                                 "must be declared");
        setSqlTrace(s_, int(toInt(arg(0))), int(toInt(arg(1))), toInt(arg(2)) != 0);
    } else if (pkg == "DBMS_STATS" && (fn == "GATHER_SCHEMA_STATS" || fn == "DELETE_SCHEMA_STATS")) {
        // OWNNAME, by position or by name: every table of the schema (not those of its bin)
        Value owner;
        // In OWNNAME => 'HR' the value starts two tokens behind the name. Without names the first
        // argument is the owner, and the remaining arguments are not looked at.
        for (size_t n = 0; n < args.size(); ++n) {
            const bool named = args[n].second > args[n].first + 1 && t_[args[n].first + 1].is("=>");
            if (named && t_[args[n].first].is("OWNNAME"))
                owner = eval(args[n].first + 2, args[n].second);
            else if (!named && n == 0)
                owner = arg(0);
        }
        // Turned to upper case because the name is compared with the dictionary and then quoted
        // below; hr finds the tables of HR.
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
        // The two errors that tell a missing right from a missing table are joined into one
        // ORA-20000, as callers of DBMS_STATS expect; other errors go through unchanged.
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
        // Sleeps in short steps so that an interrupt ends the wait within about 20 milliseconds.
        // The end is checked between steps: a sleep of 0.05 seconds takes three of them, so it
        // lasts a little longer than asked.
        while (std::chrono::steady_clock::now() < until) {
            s_.checkInterrupt();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } else if (pkg.empty() && fn == "RAISE_APPLICATION_ERROR") {
        int64_t code = toInt(arg(0));
        // The allowed numbers run from -20999 to -20000, both included. Anything else raises
        // ORA-21000 in place of the program's own error.
        if (code > -20000 || code < -20999)
            throw OraError(21000, "ORA-21000: error number argument to raise_application_error of " +
                                      std::to_string(code) + " is out of range");
        char buf[16];
        std::snprintf(buf, sizeof buf, "ORA-%05lld", static_cast<long long>(-code));
        // The code is kept without its sign: for -20001 the error carries 20001 and a text that
        // begins with ORA-20001, and SQLCODE in a handler turns it back into -20001.
        throw OraError(int(-code), std::string(buf) + ": " + valueText(arg(1)));
    } else {
        std::string full;
        for (auto& p : parts)
            full += (full.empty() ? "" : ".") + p;
        // The order hides a stored procedure behind a local one of the same name. When neither
        // takes the call, the whole dotted name is reported as undeclared.
        if (!callLocal(parts, args, i) && !callStored(parts, args, i)) undeclared(i, full);
    }
    i = e + 1;
}

// Apart from CREATETEMPORARY, the changing calls read the whole content, alter it in memory and
// store it again. The first argument is the LOB in each of them.
void Block::lobCall(const std::string& fn, const std::vector<std::pair<size_t, size_t>>& args, size_t at)
{
    auto arg = [&](size_t n) { return n < args.size() ? eval(args[n].first, args[n].second) : Value(); };
    if (args.empty()) syntax(at);
    // Handled before the others because it is the one call whose LOB may still be null; the check
    // further down would refuse it.
    if (fn == "CREATETEMPORARY") {
        // a new empty temporary LOB in the variable or bind, whatever it held; its kind
        // from the variable's declaration, else from the value it holds
        size_t locAt = args[0].first; // LOB_LOC => name too
        // The named form is exactly three tokens: the name, the arrow and the variable.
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
        // A locator without a table marks the LOB as temporary. It also lets the new empty LOB
        // pass the check for an invalid locator in later calls.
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
        // The locator is carried over to the new value, so that the next call through the same
        // variable still reaches the same row.
        nv.lob = lob.lob;
        if (lob.lob || args[0].second == args[0].first + 1) assign(args[0].first, lobTok, nv);
    };
    auto current = [&]() {
        return lob.lob && !lob.lob->table.empty() ? lobReadCore(s_, *lob.lob) : lob.s;
    };
    // Cuts the buffer to the amount given: 3 of hello leaves hel. A buffer shorter than the amount
    // is taken whole, a null amount cuts nothing, and a negative one raises ORA-21560.
    auto limit = [&](std::string data, const Value& amount) {
        if (amount.isNull()) return data;
        int64_t n = toInt(amount);
        if (n < 0) throw OraError(21560, "ORA-21560: argument 2 is null, invalid, or out of range");
        // The amount counts characters for a CLOB, so it is turned into a byte position first; a
        // plain cut by bytes could split a character.
        if (isClob)
            data.resize(utf8Advance(data, 0, uint64_t(n)));
        else if (data.size() > size_t(n))
            data.resize(size_t(n));
        return data;
    };
    // Empty is not the same as invalid: an empty LOB that has a locator goes on from here, and
    // only a null without one is refused.
    if (lob.isNull() && !lob.lob) throw OraError(22275, "ORA-22275: invalid LOB locator specified");
    if (fn == "WRITEAPPEND") {
        Value buf = arg(2);
        std::string data =
            limit(buf.kind == Value::Bytes || buf.kind == Value::Text ? buf.s : valueText(buf), arg(1));
        store(current() + data);
    } else if (fn == "WRITE") {
        Value buf = arg(3);
        std::string data = limit(buf.kind == Value::Bytes ? buf.s : valueText(buf), arg(1));
        // WRITE has the offset between the amount and the buffer, so the buffer is the fourth
        // argument here and the third one in WRITEAPPEND.
        store(lobOverwrite(current(), uint64_t(toInt(arg(2))), data, isClob));
    } else if (fn == "APPEND") {
        Value src = arg(1);
        store(current() + (src.lob && !src.lob->table.empty() ? lobReadCore(s_, *src.lob) : src.s));
    } else if (fn == "TRIM") {
        std::string cur = current();
        uint64_t n = uint64_t(toInt(arg(1)));
        // For binary data the smaller length is taken, because resize() with a larger number would
        // pad the LOB instead of leaving it alone.
        cur.resize(isClob ? utf8Advance(cur, 0, n) : std::min<size_t>(cur.size(), size_t(n)));
        store(cur);
    } else if (fn == "ERASE") {
        std::string cur = current();
        int64_t amount = toInt(arg(1)), offset = args.size() > 2 ? toInt(arg(2)) : 1;
        // Erasing does not shorten the LOB. The range is overwritten with blanks in a CLOB and
        // with zero bytes in a BLOB: amount 3 at offset 2 makes three blanks to lay from there. A
        // negative amount makes none.
        std::string blanks(size_t(std::max<int64_t>(0, amount)), isClob ? ' ' : '\0');
        store(lobOverwrite(cur, uint64_t(offset), blanks, isClob));
    } else if (fn == "OPEN" || fn == "CLOSE" || fn == "FREETEMPORARY") {
    } else
        undeclared(at, "DBMS_LOB." + fn);
}

// Only notes the subprogram under its name; nothing of it runs until a call. Overloads gather in
// one list in the order of their declarations.
void Block::localDeclaration(const plsql::Declaration& d)
{
    const plsql::Subprogram& sp = *d.subprogram;
    // Nothing has to be noted for it: a call looks the name up when it runs, and by then the full
    // declaration has been read.
    if (sp.forward || !sp.body) return; // a forward declaration
    LocalSub sub;
    sub.function = sp.function;
    size_t k = sp.nameAt + 1;
    sub.params = parameterList(t_, tr_, k);
    // Points into the unit's tree, which owns the body. An entry must not be used longer than its
    // tree is kept.
    sub.body = sp.body.get();
    // The number of scopes open at the declaration. runLocal() puts it into the call's frame, and
    // find() takes it as the limit below which the subprogram sees outer variables.
    sub.depth = scopes_.size();
    locals_[sp.name].push_back(sub);
}

// One function among the overloads is enough. variable() asks this to decide whether a bare name
// is a call or a variable.
bool Block::localFunction(const std::string& name) const
{
    auto it = locals_.find(name);
    if (it == locals_.end()) return false;
    for (const LocalSub& sub : it->second)
        if (sub.function) return true;
    return false;
}

// Chooses an overload by the number and names of the arguments; their kinds are not compared for
// local subprograms. Functions and procedures of the same name are kept apart by the flag. The
// pointer goes into the list and is good until that list changes.
const Block::LocalSub* Block::localFor(const std::string& name,
                                       const std::vector<std::pair<size_t, size_t>>& args,
                                       bool function) const
{
    auto it = locals_.find(name);
    if (it == locals_.end()) return nullptr;
    CallShape shape;
    shape.known = true;
    for (auto [b, e] : args) {
        // The first half of the test keeps a one-token argument from looking at the token behind
        // it, which no longer belongs to it.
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
    // When no overload fits, the first one of the right sort is given, so that running it reports
    // wrong arguments rather than an unknown name. Null means that there is none of that sort.
    return first;
}

bool Block::callLocal(const std::vector<std::string>& parts,
                      const std::vector<std::pair<size_t, size_t>>& args, size_t at)
{
    // A dotted name cannot be a local subprogram; false lets call() try the stored ones.
    if (parts.size() != 1) return false;
    const LocalSub* sub = localFor(parts[0], args, false);
    if (!sub) return false;
    Value none;
    runLocal(*sub, args, at, parts[0], none);
    return true;
}

// Makes the callee's variables, one for each parameter. argFor gives the argument's number for a
// parameter, or -1 when it was left out; such a parameter needs a default, and its value stays
// empty here for the caller to fill in.
std::map<std::string, Var> Block::argumentValues(const std::vector<PlsqlParam>& params,
                                                 const std::vector<std::pair<size_t, size_t>>& args,
                                                 const std::vector<int>& argFor, size_t at, const std::string& name)
{
    std::map<std::string, Var> values;
    for (size_t p = 0; p < params.size(); ++p) {
        Var v;
        v.type = params[p].type;
        if (argFor[p] >= 0) {
            auto [b, e] = args[size_t(argFor[p])];
            if (t_[b + 1].is("=>")) b += 2;
            // The expression belongs to the caller and is evaluated in the scopes open now. A
            // parameter that is only OUT starts as null, and its argument is not evaluated.
            if (params[p].in) v.v = coerce(eval(b, e), v.type);
        } else if (!params[p].defaultB)
            wrongArguments(at, name);
        values[params[p].name] = v;
    }
    return values;
}

// Runs a local subprogram inside this same block object: a scope for the parameters and a frame go
// on top, and everything the call changes in the block is put back, whether it ends normally or by
// an error.
void Block::runLocal(const LocalSub& declared, const std::vector<std::pair<size_t, size_t>>& args, size_t at,
                     const std::string& name, Value& result)
{
    // a copy: the body may declare the subprogram again (the list of the name's subprograms changes)
    const LocalSub sub = declared;
    const auto& params = sub.params;
    std::vector<int> argFor(params.size(), -1);
    for (size_t a = 0; a < args.size(); ++a) {
        size_t b = args[a].first;
        // A named argument goes to the parameter of that name, wherever it stands, and an unknown
        // name is an error. A positional one goes to the parameter with its own number: the second
        // argument to the second parameter.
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
    // Done before the new scope is pushed, so that the arguments see the caller's variables and
    // not parameters of the same name.
    std::map<std::string, Var> values = argumentValues(params, args, argFor, at, name);
    // a local subprogram's defaults are evaluated here, in the scopes of the call
    for (size_t p = 0; p < params.size(); ++p)
        if (argFor[p] < 0) values[params[p].name].v = eval(params[p].defaultB, params[p].defaultE);
    // Both belong to the whole block. A function called while another one runs would otherwise
    // leave its own result behind as that of the outer one.
    const bool savedReturned = returned_;
    const Value savedValue = returnValue_;
    returned_ = false;
    const size_t frame = scopes_.size();
    scopes_.push_back(std::move(values));
    // Pairs the index of the call's first scope with the depth of the declaration. Without it
    // find() would search the caller's scopes, and the body would see variables that are not
    // visible where it was written.
    frames_.push_back({frame, sub.depth});
    scopesChanged();
    // a local subprogram of its own transaction ends it when it returns
    std::unique_ptr<AutonomousTransaction> callers = std::move(autonomous_);
    try {
        // The inner try turns RETURN into a normal end, so that the subprogram's own transaction
        // is finished in that case too. Errors go to the outer one.
        try {
            block(*sub.body);
        } catch (const ReturnFromBlock&) {
        }
        endAutonomous();
    } catch (...) {
        if (autonomous_) keptStatements_.clear(); // of the connection that ends now
        // The caller's transaction was set aside so that the body could begin one of its own. It
        // must come back on this way too, or the caller would go on outside its transaction.
        autonomous_ = std::move(callers);
        scopes_.resize(frame);
        frames_.pop_back();
        scopesChanged();
        returned_ = savedReturned;
        returnValue_ = savedValue;
        throw;
    }
    autonomous_ = std::move(callers);
    // The parameters are in the call's first scope, and the body's declarations one above it. They
    // have to be taken out before the scopes are cut back.
    std::map<std::string, Var> after = std::move(scopes_[frame]);
    scopes_.resize(frame);
    frames_.pop_back();
    scopesChanged();
    // The result is read and the caller's own values are put back before the check below, so the
    // block is in order when that check throws.
    const bool gotValue = returned_;
    result = returnValue_;
    returned_ = savedReturned;
    returnValue_ = savedValue;
    if (sub.function && !gotValue)
        throw OraError(6503, "ORA-06503: PL/SQL: Function returned without value");
    for (size_t p = 0; p < params.size(); ++p) {
        // Values go back only after a normal end: an error in the body leaves the caller's
        // variables as they were. The call's scopes are gone by now, so the target is looked up
        // among the caller's names.
        if (!params[p].out || argFor[p] < 0) continue;
        auto [b, e] = args[size_t(argFor[p])];
        if (t_[b + 1].is("=>")) b += 2;
        if (e != b + 1) syntax(b);
        assign(b, t_[b], after[params[p].name].v);
    }
}

// Tells roughly what an argument is, for choosing an overload: N for a number, T for text, D for a
// date, and a question mark when it cannot be told. It does not evaluate anything, so 5 gives N,
// while a sum or a call of some other function gives a question mark.
char Block::argumentKind(size_t b, size_t e)
{
    if (e == b + 1) {
        const Token& tk = t_[b];
        if (tk.kind == Token::Number) return 'N';
        if (tk.kind == Token::String) return 'T';
        if (tk.kind == Token::Bind) return kindOfValue(valueOf(b, tk));
        if (tk.is("SYSDATE")) return 'D';
        // A variable with a value goes by that value, which also serves those declared as ANY. One
        // that is null still has its declared type to go by.
        if (tk.isName())
            if (Var* v = find(tk.text)) return v->v.isNull() ? kindOfType(v->type) : kindOfValue(v->v);
        return '?';
    }
    if ((t_[b].is("DATE") || t_[b].is("TIMESTAMP")) && e == b + 2 && t_[b + 1].kind == Token::String)
        return 'D';
    // The parentheses must close at the argument's end: TO_CHAR(X) is text, but with something
    // behind it the whole is left undecided.
    if (t_[b + 1].is("(") && tr_.matching(b + 1) + 1 == e) {
        if (t_[b].is("TO_DATE") || t_[b].is("TO_TIMESTAMP")) return 'D';
        if (t_[b].is("TO_CHAR")) return 'T';
        if (t_[b].is("TO_NUMBER")) return 'N';
    }
    return '?';
}

// Finds a stored procedure, chooses the overload, runs it in a block of its own and copies the OUT
// values back. False means that nothing was found or may be run, and call() then reports the name
// as undeclared.
bool Block::callStored(const std::vector<std::string>& parts,
                       const std::vector<std::pair<size_t, size_t>>& args, size_t at)
{
    // Shared by all the blocks of the thread, since each stored call has a Block of its own and
    // none of them could count the nesting alone.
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
        // Two parts can mean a procedure with its owner or a package with its procedure. The first
        // meaning is looked up in the dictionary and wins; otherwise the first part is taken as a
        // package of the current schema.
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
    // A missing right gives the same answer as a missing object, so the caller does not learn that
    // it exists.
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
            // The kind is that of the value, which starts behind the name and the arrow.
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
        // Each try starts with an empty result, so that nothing a failed one filled in is mixed
        // with the next.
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
    // The callee gets no binds, so stored code cannot reach those of the calling statement. It is
    // declared outside the try because its row count is read after the run.
    Block callee(s_, sub.tree, {}, noBinds_);
    // the arguments are the caller's expressions, evaluated with the caller's rights
    std::map<std::string, Var> values = argumentValues(params, args, argFor, at, proc);
    // The 51st nested call is refused, before endless recursion uses up the thread's stack. The
    // count is taken back on each way out, here as well, or later calls would find it too high.
    if (++depth > 50) {
        --depth;
        throw OraError(6550, "ORA-06550: PL/SQL: too deep recursion in call to '" + proc + "'");
    }
    std::map<std::string, Var> after;
    try {
        // The rights begin after the arguments have been evaluated and end with this try, before
        // the OUT values are assigned. Between the two, the defaults and the body run as the unit
        // requires.
        StoredCodeRights rights(s_, owner, invokerRights(s_, owner, unit, type, sub.toks));
        // Has to come before the defaults and the body, since both may name the package's
        // variables and private subprograms.
        if (type == "PACKAGE BODY") callee.enterPackage(owner, unit);
        // the defaults belong to the unit: they run with its rights and its schema's names
        for (size_t p = 0; p < params.size(); ++p)
            if (argFor[p] < 0)
                values[params[p].name].v = callee.eval(params[p].defaultB, params[p].defaultE);
        after = callee.runProcedure(k, values);
        callee.leavePackage(); // the package's variables back before OUT values go to the caller's
    } catch (...) {
        --depth;
        throw;
    }
    --depth;
    // The row count of the callee's last statement is what SQL%ROWCOUNT shows the caller after the
    // call.
    rowCount_ = callee.rowCount_;
    for (size_t p = 0; p < params.size(); ++p) {
        if (!params[p].out || argFor[p] < 0) continue;
        auto [b, e] = args[size_t(argFor[p])];
        if (t_[b + 1].is("=>")) b += 2;
        if (e != b + 1) syntax(b);
        // a cursor variable stays inside PL/SQL: a client's bind cannot take it, nor can a
        // variable of a scalar type
        const Value& out = after[params[p].name].v;
        // A cursor variable is held as an integer, so an integer result that matches an open one
        // is taken as such. The test on the type comes first, so that a parameter of a scalar type
        // is not mistaken for a cursor when its number happens to be the same.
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

} // namespace zelvar::embedded

// The compile check of stored PL/SQL units. A recursive descent over the unit's tokens
// follows the language's structure (declarations, blocks, the compound statements and
// the ends they need, expressions between them) and stops at the first token that cannot
// stand where it is, reporting it as Oracle's parser does. A unit that parses is then
// checked for its names: variables, cursors, types, exceptions and subprograms must be
// declared in an enclosing scope, or be objects of the owner's schema, public ones or
// supplied packages. SQL statements inside the unit are left to the check of static SQL,
// apart from the variables they select INTO.

#include "embedded/plsql/PlsqlCheck.h"

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"
#include "embedded/plsql/Triggers.h"

#include <algorithm>
#include <map>
#include <set>

namespace zelvar::embedded {

namespace {

using PlsqlCheckToks = std::vector<Token>;

struct SyntaxError {
    size_t at;
    std::string expecting;
};

const char* statementStart =
    "begin case declare end exception exit for goto if loop mod null pragma raise return select update "
    "while with <an identifier> <a double-quoted delimited-identifier> <a bind variable> << continue close "
    "current delete fetch lock insert open rollback savepoint set sql execute commit forall merge pipe purge";
const char* afterOperand = "* & = - + ; < / > at in is mod remainder not rem <an exponent (**)> <> or != or "
                           "~= >= <= <> and or like like2 like4 likec between || multiset member submultiset";
const char* beforeThen =
    "* & - + / at mod remainder rem then <an exponent (**)> and or || multiset";
const char* beforeLoop =
    "* & - + / at mod remainder rem loop <an exponent (**)> and or || multiset";
const char* operandStart =
    "( - + case mod new not null <an identifier> <a double-quoted delimited-identifier> <a bind variable> "
    "continue avg count current exists max min prior sql stddev sum variance execute forall merge time "
    "timestamp interval date <a string literal with character set specification> <a number> <a single-quoted "
    "SQL string> pipe <an alternatively-quoted string literal with character set specification>";
const char* afterName = ":= . ( @ % ;";

// Words that end an expression or a statement and so cannot name a variable.
const std::set<std::string>& reservedWords()
{
    static const std::set<std::string> words = {
        "ALL",       "ALTER",    "AND",     "ANY",      "AS",        "BEGIN",  "BETWEEN", "BY",
        "CASE",      "CREATE",   "CURSOR",  "DECLARE",  "DEFAULT",   "DELETE", "DISTINCT", "DROP",
        "ELSE",      "ELSIF",    "END",     "EXCEPTION", "EXIT",     "FOR",    "FROM",    "FUNCTION",
        "GOTO",      "GRANT",    "GROUP",   "HAVING",   "IF",        "IN",     "INSERT",  "INTERSECT",
        "INTO",      "IS",       "LIKE",    "LOOP",     "MINUS",     "NOT",    "OF",      "ON",
        "OR",        "ORDER",    "PRAGMA",  "PROCEDURE", "RAISE",    "RETURN", "REVOKE",  "SELECT",
        "SOME",      "SUBTYPE",  "THEN",    "TO",       "TYPE",      "UNION",  "UPDATE",  "USING",
        "VALUES",    "WHEN",     "WHERE",   "WHILE",    "WITH",      "FETCH",  "CLOSE",   "OPEN",
        "CONSTANT",  "TABLE",   "NULL"};
    return words;
}

const std::set<std::string>& builtinTypes()
{
    static const std::set<std::string> types = {
        "NUMBER",   "INTEGER",  "INT",      "SMALLINT", "PLS_INTEGER", "BINARY_INTEGER", "NATURAL",
        "NATURALN", "POSITIVE", "POSITIVEN", "SIGNTYPE", "SIMPLE_INTEGER", "BOOLEAN", "VARCHAR2",
        "VARCHAR",  "NVARCHAR2", "CHAR",    "NCHAR",    "CHARACTER", "STRING", "LONG",  "RAW",
        "CLOB",     "NCLOB",    "BLOB",     "BFILE",    "DATE",      "TIMESTAMP", "INTERVAL", "DEC",
        "DECIMAL",  "NUMERIC",  "REAL",     "FLOAT",    "DOUBLE",    "BINARY_FLOAT", "BINARY_DOUBLE",
        "ROWID",    "UROWID",   "XMLTYPE",  "SYS_REFCURSOR", "NATIONAL", "MLSLABEL", "ANYDATA", "RECORD"};
    return types;
}

// Names an expression may use without declaring them.
const std::set<std::string>& builtinNames()
{
    static const std::set<std::string> names = {
        "SYSDATE",   "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "USER",
        "UID",       "SQLCODE",      "SQLERRM",      "TRUE",              "FALSE",          "NULL",
        "DBTIMEZONE", "SESSIONTIMEZONE", "ROWNUM",   "LEVEL",             "INSERTING",      "UPDATING",
        "DELETING",  "SYS_GUID",     "RAISE_APPLICATION_ERROR", "SQL", "SELF", "NEW", "OLD", "PARENT"};
    return names;
}

const std::set<std::string>& predefinedExceptions()
{
    static const std::set<std::string> names = {
        "NO_DATA_FOUND", "TOO_MANY_ROWS",  "DUP_VAL_ON_INDEX", "ZERO_DIVIDE", "INVALID_NUMBER",
        "VALUE_ERROR",   "TIMEOUT_ON_RESOURCE", "INVALID_CURSOR", "LOGIN_DENIED", "CURSOR_ALREADY_OPEN",
        "NOT_LOGGED_ON", "PROGRAM_ERROR",  "STORAGE_ERROR",    "ROWTYPE_MISMATCH", "SUBSCRIPT_BEYOND_COUNT",
        "SUBSCRIPT_OUTSIDE_LIMIT", "COLLECTION_IS_NULL", "CASE_NOT_FOUND", "ACCESS_INTO_NULL",
        "SELF_IS_NULL",  "SYS_INVALID_ROWID", "OTHERS"};
    return names;
}

class Checker {
public:
    Checker(SessionCore& s, std::string owner, std::string type, const std::string& text)
        : s_(s), owner_(std::move(owner)), type_(std::move(type)), text_(text), t_(tokenize(text)),
          n_(endIndex(t_))
    {
    }

    // Parses the unit; throws SyntaxError at the first token that cannot stand where it is.
    void parse()
    {
        scopes_.emplace_back();
        if (type_ == "PACKAGE BODY") {
            expectWord("PACKAGE");
            expectWord("BODY");
            unitName();
            specNames();
            isOrAs();
            declarations(true);
            if (accept("BEGIN")) statementsUntil({"EXCEPTION", "END"}), handlers();
            endOfUnit();
        } else if (type_ == "PACKAGE") {
            expectWord("PACKAGE");
            unitName();
            unitOptions();
            isOrAs();
            declarations(true);
            endOfUnit();
        } else if (type_ == "PROCEDURE" || type_ == "FUNCTION") {
            subprogram(true);
            eof();
        } else if (type_ == "TRIGGER") {
            trigger();
        } else if (type_ == "TYPE BODY") {
            checkNames_ = false; // the attributes of the type are the body's names
            expectWord("TYPE");
            expectWord("BODY");
            unitName();
            isOrAs();
            while (!at("END")) {
                while (at("MEMBER") || at("STATIC") || at("CONSTRUCTOR") || at("MAP") || at("ORDER") ||
                       at("FINAL") || at("OVERRIDING") || at("NOT") || at("INSTANTIABLE"))
                    ++i_;
                if (!at("PROCEDURE") && !at("FUNCTION")) fail("end member static constructor map order "
                                                              "function procedure");
                subprogram(false);
            }
            endOfUnit();
        } else if (type_ == "TYPE") {
            typeSpec();
        }
    }

    std::vector<CompileErrors> semantic; // groups: an error and the "ignored" lines that go with it
    std::set<std::string> topNames() const { return scopes_.empty() ? std::set<std::string>() : scopes_[0]; }
    bool checkNames_ = true;

    std::pair<int, int> lineCol(size_t k) const
    {
        return ddl::lineColumnAt(text_, k < n_ ? t_[k].pos : endPos());
    }
    std::string symbolAt(size_t k) const
    {
        if (k >= n_) return "end-of-file";
        if (t_[k].kind == Token::String) return t_[k].raw;
        return t_[k].kind == Token::Ident ? t_[k].text : t_[k].raw;
    }

private:
    SessionCore& s_;
    std::string owner_, type_;
    const std::string& text_;
    PlsqlCheckToks t_;
    size_t n_;
    size_t i_ = 0;
    std::vector<std::set<std::string>> scopes_;

    size_t endPos() const
    {
        if (n_ == 0) return 0;
        return t_[n_ - 1].pos + t_[n_ - 1].raw.size();
    }

    // ------------------------------------------------------------ tokens

    bool at(const char* w) const { return i_ < n_ && t_[i_].is(w); }
    bool atKind(Token::Kind k) const { return i_ < n_ && t_[i_].kind == k; }
    bool accept(const char* w)
    {
        if (!at(w)) return false;
        ++i_;
        return true;
    }
    [[noreturn]] void fail(const std::string& expecting) const { throw SyntaxError{i_, expecting}; }
    void expectWord(const char* w, const char* expecting = nullptr)
    {
        if (!accept(w)) {
            std::string e = expecting ? expecting : w;
            std::transform(e.begin(), e.end(), e.begin(), [](char c) { return char(std::tolower(c)); });
            fail(e);
        }
    }
    void semicolon() { expectWord(";"); }
    void eof()
    {
        if (i_ < n_) fail("end-of-file");
    }
    bool isName(size_t k) const
    {
        return k < n_ && (t_[k].kind == Token::Quoted ||
                          (t_[k].kind == Token::Ident && !reservedWords().count(t_[k].text)));
    }
    std::string name()
    {
        if (!isName(i_)) fail("<an identifier> <a double-quoted delimited-identifier>");
        return t_[i_++].text;
    }
    // Index past the ")" matching the "(" at k; SyntaxError when the statement ends first.
    size_t skipParens(size_t k) const
    {
        int depth = 0;
        for (; k < n_; ++k) {
            if (t_[k].is("(")) ++depth;
            else if (t_[k].is(")")) {
                if (--depth == 0) return k + 1;
            } else if (t_[k].is(";") || t_[k].is("BEGIN") || t_[k].is("LOOP") || t_[k].is("DECLARE"))
                throw SyntaxError{k, ") , * & - + / at mod remainder rem <an exponent (**)> || multiset"};
        }
        throw SyntaxError{n_, ")"};
    }

    // ------------------------------------------------------------ names

    bool declared(const std::string& n) const
    {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
            if (it->count(n)) return true;
        return false;
    }
    void declare(const std::string& n) { scopes_.back().insert(n); }

    bool schemaObject(const std::string& n, const char* typeLike = "%")
    {
        return !queryRows(s_,
                          "SELECT 1 FROM \"SYS.OBJ$\" WHERE NAME=?2 AND TYPE LIKE ?3 AND OWNER IN (?1, "
                          "'PUBLIC', 'SYS') LIMIT 1",
                          {Value::text(owner_), Value::text(n), Value::text(typeLike)})
                    .empty() ||
               !queryRows(s_,
                          "SELECT 1 FROM \"SYS.SYN$\" WHERE SYNONYM_NAME=?2 AND OWNER IN (?1, 'PUBLIC') "
                          "LIMIT 1",
                          {Value::text(owner_), Value::text(n)})
                    .empty();
    }
    bool schemaName(const std::string& n)
    {
        return !queryRows(s_, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(n)}).empty();
    }
    static bool suppliedPackage(const std::string& n)
    {
        return n.rfind("DBMS_", 0) == 0 || n.rfind("UTL_", 0) == 0 || n == "STANDARD" || n == "OWA_UTIL" ||
               n == "HTP" || n == "HTF";
    }
    // The first part of a qualified name: a variable or record, a package, a schema, an object.
    bool qualifierKnown(const std::string& n)
    {
        return declared(n) || suppliedPackage(n) || builtinNames().count(n) || schemaObject(n) ||
               schemaName(n);
    }

    void undeclared(size_t k, const std::string& what, size_t statementAt, const char* ignored)
    {
        if (!checkNames_) return;
        auto [l, c] = lineCol(k);
        CompileErrors group{{l, c, "PLS-00201: identifier '" + what + "' must be declared"}};
        auto [sl, sc] = lineCol(statementAt);
        group.emplace_back(sl, sc, ignored);
        semantic.push_back(group);
    }
    void note(size_t k, const std::string& text, size_t statementAt, const char* ignored)
    {
        auto [l, c] = lineCol(k);
        CompileErrors group{{l, c, text}};
        if (ignored) {
            auto [sl, sc] = lineCol(statementAt);
            group.emplace_back(sl, sc, ignored);
        }
        semantic.push_back(group);
    }

    // ------------------------------------------------------------ units

    void unitName()
    {
        name();
        if (accept(".")) name();
    }
    void unitOptions()
    {
        // AUTHID CURRENT_USER | DEFINER, ACCESSIBLE BY (...), SHARING=..., DEFAULT COLLATION ...
        while (at("AUTHID") || at("ACCESSIBLE") || at("DETERMINISTIC") || at("PARALLEL_ENABLE") ||
               at("PIPELINED") || at("RESULT_CACHE")) {
            ++i_;
            if (i_ < n_ && t_[i_].kind == Token::Ident && !at("IS") && !at("AS") && !at("RETURN")) ++i_;
            if (at("(")) i_ = skipParens(i_);
        }
    }
    void isOrAs()
    {
        if (!accept("IS") && !accept("AS")) fail("is as");
    }
    // END [name] ; end-of-file
    void endOfUnit()
    {
        expectWord("END", "end");
        if (isName(i_)) ++i_;
        semicolon();
        eof();
    }
    void specNames()
    {
        // a package body sees what its specification declares
        std::string spec;
        std::string unit = t_[i_ - 1].text;
        for (const Row& r : queryRows(
                 s_, "SELECT TEXT FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='PACKAGE' ORDER BY LINE",
                 {Value::text(owner_), Value::text(unit)}))
            spec += r.str(0);
        declare(unit);
        if (spec.empty()) return;
        try {
            Checker c(s_, owner_, "PACKAGE", spec);
            c.checkNames_ = false;
            c.parse();
            for (const std::string& n : c.topNames())
                declare(n);
        } catch (...) {
        }
    }

    void trigger()
    {
        // TRIGGER name ... header ... [DECLARE ...] BEGIN ... END;
        expectWord("TRIGGER");
        unitName();
        for (const char* n : {"INSERTING", "UPDATING", "DELETING"})
            declare(n);
        while (i_ < n_ && !at("DECLARE") && !at("BEGIN") && !at("CALL") && !at("COMPOUND")) {
            if (at("(")) {
                i_ = skipParens(i_);
                continue;
            }
            if (at("REFERENCING")) {
                // REFERENCING NEW AS n OLD AS o: the names are the row's
                ++i_;
                while (at("NEW") || at("OLD") || at("PARENT")) {
                    ++i_;
                    accept("AS");
                    if (i_ < n_) declare(t_[i_++].text);
                }
                continue;
            }
            ++i_;
        }
        if (i_ >= n_) fail("begin declare call compound");
        if (at("CALL") || at("COMPOUND")) {
            checkNames_ = false;
            return;
        }
        block();
        eof();
    }

    void typeSpec()
    {
        expectWord("TYPE");
        unitName();
        while (i_ < n_ && !at("AS") && !at("IS") && !at("UNDER"))
            ++i_;
        if (i_ >= n_) fail("as is under");
        ++i_;
        while (i_ < n_ && !at(";")) {
            if (at("(")) {
                i_ = skipParens(i_);
                continue;
            }
            if (at(")")) fail(";");
            ++i_;
        }
        accept(";");
        eof();
    }

    // PROCEDURE name [(params)] | FUNCTION name [(params)] RETURN type, then ";" (a declaration),
    // or IS|AS with its declarations and body. standalone: the unit itself (its END ends the unit).
    void subprogram(bool standalone)
    {
        const bool function = at("FUNCTION");
        ++i_;
        std::string n = name();
        if (standalone && accept(".")) n = name();
        if (!standalone) declare(n);
        scopes_.emplace_back();
        struct Pop {
            std::vector<std::set<std::string>>& v;
            ~Pop() { v.pop_back(); }
        } pop{scopes_};
        if (standalone) declare(n);
        if (accept("(")) {
            for (;;) {
                size_t paramAt = i_;
                std::string p = name();
                if (accept("IN")) accept("OUT");
                else accept("OUT");
                accept("NOCOPY");
                dataType(paramAt);
                if (accept(":=") || accept("DEFAULT")) expression();
                scopes_.back().insert(p);
                if (accept(",")) continue;
                expectWord(")", ", ) default varying character large :=");
                break;
            }
        }
        if (function) {
            expectWord("RETURN", "return");
            dataType(i_);
        }
        unitOptions();
        if (!standalone && accept(";")) return; // a declaration only
        if (at("IS") || at("AS")) {
            ++i_;
        } else
            fail(standalone ? "( return compress compiled wrapped" : "; is as");
        if (accept("LANGUAGE") || accept("EXTERNAL")) {
            while (i_ < n_ && !at(";"))
                ++i_;
            semicolon();
            return;
        }
        declarations(false);
        body();
        if (isName(i_)) ++i_;
        semicolon();
    }

    // ------------------------------------------------------------ declarations

    // Declarations up to BEGIN (or END, in a package).
    void declarations(bool package)
    {
        for (;;) {
            if (at("BEGIN")) return;
            if (package && at("END")) return;
            if (i_ >= n_)
                fail(package ? "end function pragma procedure subtype type <an identifier> current cursor"
                             : "begin function pragma procedure subtype type <an identifier> current cursor");
            size_t declAt = i_;
            if (at("PROCEDURE") || at("FUNCTION")) {
                subprogram(false);
                continue;
            }
            if (accept("PRAGMA")) {
                name();
                if (at("(")) i_ = skipParens(i_);
                semicolon();
                continue;
            }
            if (accept("CURSOR")) {
                declare(name());
                scopes_.emplace_back();
                if (accept("(")) {
                    for (;;) {
                        size_t paramAt = i_;
                        scopes_.back().insert(name());
                        accept("IN");
                        dataType(paramAt);
                        if (accept(":=") || accept("DEFAULT")) expression();
                        if (accept(",")) continue;
                        expectWord(")");
                        break;
                    }
                }
                if (accept("RETURN")) dataType(declAt);
                if (accept(";")) {
                    scopes_.pop_back();
                    continue;
                }
                expectWord("IS", "is return");
                sqlStatement(i_, false);
                scopes_.pop_back();
                continue;
            }
            if (accept("TYPE") || accept("SUBTYPE")) {
                declare(name());
                expectWord("IS", "is");
                // RECORD (...), TABLE OF ..., VARRAY(n) OF ..., REF CURSOR [RETURN ...], or a base type
                while (i_ < n_ && !at(";")) {
                    if (at("(")) {
                        i_ = skipParens(i_);
                        continue;
                    }
                    if (at("BEGIN") || at("END")) fail(";");
                    ++i_;
                }
                semicolon();
                continue;
            }
            std::string n = name();
            if (accept("EXCEPTION")) {
                declare(n);
                semicolon();
                continue;
            }
            accept("CONSTANT");
            dataType(declAt);
            if (accept("NOT")) expectWord("NULL", "null");
            if (accept(":=") || accept("DEFAULT")) expression();
            declare(n);
            if (!at(";")) fail(afterOperand);
            ++i_;
        }
    }

    // A data type: NUMBER(10,2), VARCHAR2(20 CHAR), t.c%TYPE, c%ROWTYPE, TIMESTAMP WITH TIME ZONE ...
    void dataType(size_t declAt)
    {
        size_t first = i_;
        if (!isName(i_) && !at("TABLE"))
            fail("<an identifier> <a double-quoted delimited-identifier> table long double ref char time "
                 "timestamp interval date binary national character nchar");
        std::string full = t_[i_++].text;
        int parts = 1;
        while (at(".") && i_ + 1 < n_ && t_[i_ + 1].isName()) {
            full += "." + t_[i_ + 1].text;
            i_ += 2;
            ++parts;
        }
        bool attribute = false;
        if (at("%") && (t_[i_ + 1].is("TYPE") || t_[i_ + 1].is("ROWTYPE"))) {
            i_ += 2;
            attribute = true;
        }
        if (at("(")) i_ = skipParens(i_);
        // the words of the types written in several: LONG RAW, DOUBLE PRECISION, TIMESTAMP WITH
        // LOCAL TIME ZONE, INTERVAL DAY TO SECOND, REF CURSOR, CHARACTER VARYING ...
        while (at("WITH") || at("LOCAL") || at("TIME") || at("ZONE") || at("TO") || at("MONTH") ||
               at("SECOND") || at("YEAR") || at("DAY") || at("RAW") || at("PRECISION") || at("VARYING") ||
               at("CURSOR") || at("CHARACTER") || at("SET") || at("VARCHAR2") || at("CHAR") ||
               at("LARGE") || at("OBJECT") || at("%")) {
            if (at("%")) {
                ++i_;
                if (i_ < n_) ++i_; // CHARSET
            } else
                ++i_;
            if (at("(")) i_ = skipParens(i_);
        }
        if (!checkNames_) return;
        const std::string head = t_[first].text;
        bool known;
        if (attribute && parts == 2 && !declared(head) && schemaObject(head, "TABLE") &&
            queryRows(s_, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                      {Value::text(owner_), Value::text(head), Value::text(t_[first + 2].text)})
                .empty()) {
            // table.column%TYPE of a column the table lacks
            note(first + 2, "PLS-00302: component '" + t_[first + 2].text + "' must be declared", declAt,
                 "PL/SQL: Item ignored");
            return;
        }
        if (attribute)
            known = parts == 1 ? declared(head) || schemaObject(head) : qualifierKnown(head);
        else if (parts == 1)
            known = builtinTypes().count(head) || declared(head) || schemaObject(head, "TYPE");
        else
            known = qualifierKnown(head);
        if (!known) {
            std::string what = full;
            undeclared(first, what, declAt, "PL/SQL: Item ignored");
        }
    }

    // ------------------------------------------------------------ blocks and statements

    // [DECLARE declarations] BEGIN statements [EXCEPTION handlers] END [label] ;
    void block()
    {
        scopes_.emplace_back();
        struct Pop {
            std::vector<std::set<std::string>>& v;
            ~Pop() { v.pop_back(); }
        } pop{scopes_};
        if (accept("DECLARE")) declarations(false);
        body();
        if (isName(i_)) ++i_;
        semicolon();
    }

    // BEGIN statements [EXCEPTION handlers] END
    void body()
    {
        expectWord("BEGIN", "begin function pragma procedure subtype type <an identifier> current cursor");
        statementsUntil({"EXCEPTION", "END"});
        handlers();
        expectWord("END", "end");
    }

    void handlers()
    {
        if (!accept("EXCEPTION")) return;
        if (!at("WHEN")) fail("when pragma");
        while (accept("WHEN")) {
            for (;;) {
                size_t at0 = i_;
                std::string n = name();
                if (at(".")) {
                    if (checkNames_ && !qualifierKnown(n))
                        note(at0, "PLS-00201: identifier '" + n + "' must be declared", at0, nullptr);
                    while (accept("."))
                        name();
                } else if (checkNames_ && !declared(n) && !predefinedExceptions().count(n))
                    note(at0, "PLS-00201: identifier '" + n + "' must be declared", at0, nullptr);
                if (accept("OR")) continue;
                expectWord("THEN", "then or");
                break;
            }
            statementsUntil({"WHEN", "END"});
        }
    }

    // One statement or more, up to one of the words (not consumed).
    void statementsUntil(std::initializer_list<const char*> stops)
    {
        bool any = false;
        for (;;) {
            bool stop = false;
            for (const char* w : stops)
                if (at(w)) stop = true;
            if (stop) {
                if (!any) fail(statementStart);
                return;
            }
            if (i_ >= n_) fail(statementStart);
            statement();
            any = true;
        }
    }

    void statement()
    {
        // labels <<name>>
        while (at("<") && t_[i_ + 1].is("<")) {
            i_ += 2;
            declare(name());
            expectWord(">");
            expectWord(">");
        }
        const size_t at0 = i_;
        if (at("BEGIN") || at("DECLARE")) return block();
        if (accept("NULL")) return semicolon();
        if (accept("IF")) {
            expression();
            expectWord("THEN", beforeThen);
            statementsUntil({"ELSIF", "ELSE", "END"});
            while (accept("ELSIF")) {
                expression();
                expectWord("THEN", beforeThen);
                statementsUntil({"ELSIF", "ELSE", "END"});
            }
            if (accept("ELSE")) statementsUntil({"END"});
            expectWord("END");
            expectWord("IF", "if");
            return semicolon();
        }
        if (accept("CASE")) {
            if (!at("WHEN")) expression();
            if (!at("WHEN")) fail("when");
            while (accept("WHEN")) {
                expression();
                expectWord("THEN", beforeThen);
                statementsUntil({"WHEN", "ELSE", "END"});
            }
            if (accept("ELSE")) statementsUntil({"END"});
            expectWord("END");
            expectWord("CASE", "case");
            if (isName(i_)) ++i_;
            return semicolon();
        }
        if (at("LOOP") || at("WHILE") || at("FOR")) return loop();
        if (accept("FORALL")) {
            name();
            expectWord("IN");
            if (accept("INDICES") || accept("VALUES")) {
                expectWord("OF");
                expression();
            } else {
                expression();
                expectWord("..", "..");
                expression();
            }
            accept("SAVE");
            accept("EXCEPTIONS");
            return sqlStatement(i_, true);
        }
        if (accept("EXIT") || accept("CONTINUE")) {
            if (isName(i_) && !at("WHEN")) ++i_;
            if (accept("WHEN")) expression();
            if (!at(";")) fail(afterOperand);
            return semicolon();
        }
        if (accept("GOTO")) {
            name();
            return semicolon();
        }
        if (accept("RAISE")) {
            if (!at(";")) {
                size_t nameAt = i_;
                std::string n = name();
                if (at(".")) {
                    if (!qualifierKnown(n)) undeclared(nameAt, n, at0, "PL/SQL: Statement ignored");
                    while (accept("."))
                        name();
                } else if (!declared(n) && !predefinedExceptions().count(n))
                    undeclared(nameAt, n, at0, "PL/SQL: Statement ignored");
            }
            return semicolon();
        }
        if (accept("RETURN")) {
            if (!at(";")) expression();
            if (!at(";")) fail(afterOperand);
            return semicolon();
        }
        if (accept("OPEN")) {
            reference(at0, true);
            if (accept("FOR")) {
                if (at("SELECT") || at("WITH"))
                    return sqlStatement(i_, false);
                expression();
                if (accept("USING")) expressionList();
            }
            return semicolon();
        }
        if (accept("FETCH")) {
            reference(at0, true);
            if (accept("BULK")) expectWord("COLLECT");
            expectWord("INTO", "into bulk");
            targets(at0);
            if (accept("LIMIT")) expression();
            return semicolon();
        }
        if (accept("CLOSE")) {
            reference(at0, true);
            return semicolon();
        }
        if (at("EXECUTE") && t_[i_ + 1].is("IMMEDIATE")) {
            i_ += 2;
            expression();
            while (at("INTO") || at("USING") || at("RETURNING") || at("RETURN") || at("BULK")) {
                if (accept("BULK")) expectWord("COLLECT");
                if (accept("INTO")) {
                    targets(at0);
                    continue;
                }
                ++i_;
                if (at("INTO")) {
                    ++i_;
                    targets(at0);
                    continue;
                }
                expressionList();
            }
            return semicolon();
        }
        if (at("PIPE") && t_[i_ + 1].is("ROW")) {
            i_ += 2;
            expectWord("(");
            expression();
            expectWord(")");
            return semicolon();
        }
        if (at("SELECT") || at("WITH") || at("INSERT") || at("UPDATE") || at("DELETE") || at("MERGE") ||
            at("COMMIT") || at("ROLLBACK") || at("SAVEPOINT") || at("LOCK") ||
            (at("SET") && t_[i_ + 1].is("TRANSACTION")))
            return sqlStatement(i_, true);
        if (atKind(Token::Bind)) {
            // :NEW.col := value in a trigger
            ++i_;
            while (accept("."))
                name();
            expectWord(":=", ":= . ( @ % ; indicator");
            expression();
            if (!at(";")) fail(afterOperand);
            return semicolon();
        }
        if (isName(i_) || at("SQL")) {
            reference(at0, false);
            if (accept(":=")) {
                expression();
                if (!at(";")) fail(afterOperand);
                return semicolon();
            }
            if (!at(";")) fail(afterName);
            return semicolon();
        }
        fail(statementStart);
    }

    // A name that a statement starts with or works on: a.b.c(args)(index)%attr. Checks that
    // its first part is declared (a call of a stored procedure or of a package member, an
    // assignment's target, a cursor).
    void reference(size_t statementAt, bool cursor)
    {
        const size_t first = i_;
        std::string full = name();
        int parts = 1;
        for (;;) {
            if (at(".") && i_ + 1 < n_ && t_[i_ + 1].isName()) {
                full += "." + t_[i_ + 1].text;
                i_ += 2;
                ++parts;
                continue;
            }
            if (at("(")) {
                i_ = skipParens(i_);
                continue;
            }
            if (at("%") && i_ + 1 < n_ && t_[i_ + 1].kind == Token::Ident) {
                i_ += 2;
                continue;
            }
            if (at("@")) {
                i_ += 2;
                continue;
            }
            break;
        }
        if (!checkNames_) return;
        const std::string head = t_[first].text;
        bool known;
        if (parts == 1)
            known = declared(head) || builtinNames().count(head) ||
                    (!cursor && schemaObject(head, "PROCEDURE")) || (!cursor && schemaObject(head, "FUNCTION"));
        else
            known = qualifierKnown(head);
        if (!known) undeclared(first, parts == 1 ? head : full, statementAt, "PL/SQL: Statement ignored");
    }

    // INTO a, b.c, :x
    void targets(size_t statementAt)
    {
        for (;;) {
            if (atKind(Token::Bind)) {
                ++i_;
                while (accept("."))
                    name();
            } else
                reference(statementAt, false);
            if (!accept(",")) return;
        }
    }

    void loop()
    {
        scopes_.emplace_back();
        struct Pop {
            std::vector<std::set<std::string>>& v;
            ~Pop() { v.pop_back(); }
        } pop{scopes_};
        if (accept("WHILE")) {
            expression();
            if (!at("LOOP")) fail(beforeLoop);
        } else if (accept("FOR")) {
            std::string index = name();
            expectWord("IN", "in");
            accept("REVERSE");
            if (at("(") && (t_[i_ + 1].is("SELECT") || t_[i_ + 1].is("WITH"))) {
                i_ = skipQuery(i_);
            } else {
                expression();
                if (accept("..")) expression();
            }
            declare(index);
            if (!at("LOOP")) fail(beforeLoop);
        }
        expectWord("LOOP");
        statementsUntil({"END"});
        expectWord("END");
        expectWord("LOOP", "loop");
        if (isName(i_)) ++i_;
        semicolon();
    }

    // "(SELECT ...)": index past the ")".
    size_t skipQuery(size_t k) const
    {
        int depth = 0;
        for (; k < n_; ++k) {
            if (t_[k].is("(")) ++depth;
            else if (t_[k].is(")")) {
                if (--depth == 0) return k + 1;
            } else if (t_[k].is(";"))
                throw SyntaxError{k, ")"};
        }
        throw SyntaxError{n_, ")"};
    }

    // A SQL statement up to its ";" (consumed when statementEnds). The SQL itself is checked as
    // static SQL; here: a SELECT needs INTO, and the INTO targets must be declared.
    // Whether token k starts a PL/SQL statement that no SQL statement holds: COMMIT, ROLLBACK,
    // IF, WHILE, RAISE, an assignment, or a DML keyword at the start of a line (FOR UPDATE,
    // ON DELETE and UPDATE OF stay SQL).
    bool endsSqlStatement(size_t k) const
    {
        const Token& tk = t_[k];
        if (tk.is("COMMIT") || tk.is("ROLLBACK") || tk.is("IF") || tk.is("WHILE") || tk.is("RAISE"))
            return true;
        if (k + 1 < n_ && t_[k + 1].is(":=") && tk.isName()) return true;
        const bool lineStart = k > 0 && text_.find('\n', t_[k - 1].pos) < tk.pos;
        if (lineStart && (tk.is("UPDATE") || tk.is("DELETE") || tk.is("INSERT") || tk.is("MERGE")))
            return !t_[k - 1].is("FOR") && !t_[k - 1].is("ON") && !t_[k - 1].is("OF");
        return false;
    }

    void sqlStatement(size_t from, bool needsInto)
    {
        const size_t startAt = from;
        const bool select = t_[from].is("SELECT") || t_[from].is("WITH");
        bool sawInto = false;
        int depth = 0;
        int cases = 0;
        size_t k = from;
        for (; k < n_; ++k) {
            const Token& tk = t_[k];
            if (tk.is("(")) {
                ++depth;
                continue;
            }
            if (tk.is(")")) {
                if (--depth < 0) throw SyntaxError{k, ";"};
                continue;
            }
            if (tk.is("CASE")) ++cases;
            if (tk.is("END")) {
                if (cases > 0) {
                    --cases;
                    continue;
                }
                throw SyntaxError{k, ";"};
            }
            if (depth > 0) continue;
            if (tk.is(";")) break;
            if (tk.is("BEGIN") || tk.is("DECLARE") || tk.is("ELSIF") || tk.is("EXCEPTION") || tk.is("LOOP"))
                throw SyntaxError{k, ";"};
            // a statement's keyword inside: the SQL statement before it lacks its ";"
            if (k > from && endsSqlStatement(k)) {
                note(k, "PL/SQL: ORA-00933: SQL command not properly ended", startAt,
                     "PL/SQL: SQL Statement ignored");
                while (k < n_ && !t_[k].is(";"))
                    ++k;
                break;
            }
            if (tk.is("INTO") && k > from && !t_[k - 1].is("INSERT") && !t_[k - 1].is("MERGE")) {
                sawInto = true;
                size_t save = i_;
                i_ = k + 1;
                targets(startAt);
                k = i_ - 1;
                i_ = save;
            }
        }
        if (k >= n_) throw SyntaxError{n_, ";"};
        if (select && needsInto && !sawInto)
            note(startAt, "PLS-00428: an INTO clause is expected in this SELECT statement", startAt, nullptr);
        i_ = k;
        if (needsInto) semicolon();
        else if (!at(";")) fail(";");
        else
            ++i_;
    }

    // ------------------------------------------------------------ expressions

    void expressionList()
    {
        for (;;) {
            accept("IN");
            accept("OUT");
            expression();
            if (!accept(",")) return;
        }
    }

    void expression()
    {
        bool needOperand = true;
        for (;;) {
            if (needOperand) operand();
            needOperand = true;
            // postfix forms
            for (;;) {
                if (at("IS")) {
                    ++i_;
                    accept("NOT");
                    if (accept("NULL") || accept("EMPTY")) continue;
                    if (accept("A")) {
                        expectWord("SET");
                        continue;
                    }
                    fail("null not empty a of");
                }
                if (at("NOT") && (t_[i_ + 1].is("BETWEEN") || t_[i_ + 1].is("IN") || t_[i_ + 1].is("LIKE"))) ++i_;
                if (accept("BETWEEN")) {
                    operand();
                    expectWord("AND", "and");
                    operand();
                    continue;
                }
                if (accept("IN")) {
                    if (!at("(")) fail("(");
                    i_ = skipParens(i_);
                    continue;
                }
                if (accept("LIKE")) {
                    operand();
                    if (accept("ESCAPE")) operand();
                    continue;
                }
                break;
            }
            if (at("=") || at("!=") || at("<>") || at("<") || at(">") || at("<=") || at(">=")) {
                ++i_;
                // x = ANY (...), x > ALL (...)
                if ((at("ANY") || at("ALL") || at("SOME")) && t_[i_ + 1].is("(")) {
                    i_ = skipParens(i_ + 1);
                    needOperand = false;
                }
                continue;
            }
            if (at("+") || at("-") || at("*") || at("/") || at("||") || at("**") || at("AND") || at("OR") ||
                at("MOD") || at("REM")) {
                ++i_;
                continue;
            }
            return;
        }
    }

    void operand()
    {
        while (at("NOT") || at("-") || at("+") || at("PRIOR"))
            ++i_;
        if (i_ >= n_) fail(operandStart);
        const Token& tk = t_[i_];
        if (tk.kind == Token::Number || tk.kind == Token::String) {
            ++i_;
            return;
        }
        if (tk.kind == Token::Bind) {
            ++i_;
            while (accept("."))
                name();
            return;
        }
        if (tk.is("NULL") || tk.is("TRUE") || tk.is("FALSE")) {
            ++i_;
            return;
        }
        if ((tk.is("DATE") || tk.is("TIMESTAMP")) && t_[i_ + 1].kind == Token::String) {
            i_ += 2;
            return;
        }
        if (tk.is("INTERVAL") && t_[i_ + 1].kind == Token::String) {
            i_ += 2;
            while (at("YEAR") || at("MONTH") || at("DAY") || at("HOUR") || at("MINUTE") || at("SECOND") ||
                   at("TO") || at("("))
                if (at("("))
                    i_ = skipParens(i_);
                else
                    ++i_;
            return;
        }
        if (tk.is("(")) {
            if (t_[i_ + 1].is("SELECT") || t_[i_ + 1].is("WITH")) {
                i_ = skipQuery(i_);
                return;
            }
            ++i_;
            expression();
            while (accept(","))
                expression();
            expectWord(")", ") , * & - + / at mod remainder rem <an exponent (**)> and or || multiset");
            return;
        }
        if (tk.is("CASE")) {
            ++i_;
            if (!at("WHEN")) expression();
            if (!at("WHEN")) fail("when");
            while (accept("WHEN")) {
                expression();
                expectWord("THEN", beforeThen);
                expression();
            }
            if (accept("ELSE")) expression();
            expectWord("END", "end");
            return;
        }
        if (tk.is("EXISTS") && t_[i_ + 1].is("(")) {
            i_ = skipParens(i_ + 1);
            return;
        }
        if (tk.is("SQL") && t_[i_ + 1].is("%")) {
            i_ += 3;
            return;
        }
        if (!isName(i_)) fail(operandStart);
        // name[.name...][(args)][%attr]
        const size_t first = i_;
        ++i_;
        int parts = 1;
        bool call = false, attribute = false;
        for (;;) {
            if (at(".") && i_ + 1 < n_ && t_[i_ + 1].isName()) {
                i_ += 2;
                ++parts;
                continue;
            }
            if (at("(")) {
                i_ = skipParens(i_);
                call = true;
                continue;
            }
            if (at("%") && i_ + 1 < n_ && t_[i_ + 1].kind == Token::Ident) {
                i_ += 2;
                attribute = true;
                continue;
            }
            if (at("@") && i_ + 1 < n_ && t_[i_ + 1].isName()) {
                i_ += 2;
                continue;
            }
            break;
        }
        if (!checkNames_) return;
        const std::string head = t_[first].text;
        if (parts == 1 && !call) {
            if (declared(head) || builtinNames().count(head) || schemaObject(head, "FUNCTION")) return;
            if (attribute && head == "SQL") return;
            undeclared(first, head, statementOf(first), "PL/SQL: Statement ignored");
        } else if (parts > 1 && !qualifierKnown(head)) {
            std::string full = head;
            for (size_t k = first + 1; k + 1 < i_ && t_[k].is("."); k += 2)
                full += "." + t_[k + 1].text;
            undeclared(first, full, statementOf(first), "PL/SQL: Statement ignored");
        }
    }

    // The first token of the statement holding k: after the ";", BEGIN, THEN ... before it.
    size_t statementOf(size_t k) const
    {
        while (k > 0) {
            const Token& p = t_[k - 1];
            if (p.is(";") || p.is("BEGIN") || p.is("THEN") || p.is("ELSE") || p.is("LOOP") || p.is("IS") ||
                p.is("AS") || p.is("DECLARE") || p.is("EXCEPTION"))
                return k;
            --k;
        }
        return 0;
    }
};

bool isIgnoredLine(const std::string& text)
{
    return text.rfind("PL/SQL: SQL Statement ignored", 0) == 0 || text.rfind("PL/SQL: Statement ignored", 0) == 0 ||
           text.rfind("PL/SQL: Item ignored", 0) == 0;
}

} // namespace

CompileErrors compileUnit(SessionCore& s, const std::string& owner, const std::string& type,
                          const std::string& text)
{
    if (type != "PROCEDURE" && type != "FUNCTION" && type != "PACKAGE" && type != "PACKAGE BODY" &&
        type != "TYPE BODY" && type != "TRIGGER" && type != "TYPE")
        return ddl::checkSource(text);
    const std::string saved = s.schema;
    std::vector<CompileErrors> groups;
    try {
        Checker checker(s, owner, type, text);
        s.schema = owner;
        try {
            checker.parse();
        } catch (const SyntaxError& e) {
            s.schema = saved;
            auto [l, c] = checker.lineCol(e.at);
            return {{l, c,
                     "PLS-00103: Encountered the symbol \"" + checker.symbolAt(e.at) +
                         "\" when expecting one of the following: " + e.expecting}};
        }
        s.schema = saved;
        groups = checker.semantic;
    } catch (const OraError& e) {
        s.schema = saved;
        return {{1, 1, "PLS-00103: " + e.message}};
    }
    CompileErrors errors;
    if (type == "TYPE") return errors;
    // the static SQL's errors, each with the line that ignores its statement
    for (const auto& e : ddl::staticSqlErrors(s, owner, text)) {
        if (isIgnoredLine(std::get<2>(e)) && !groups.empty())
            groups.back().push_back(e);
        else
            groups.push_back({e});
    }
    if (type == "TRIGGER")
        for (const auto& e : triggerReferenceErrors(s, owner, text))
            groups.push_back({e});
    std::stable_sort(groups.begin(), groups.end(), [](const CompileErrors& a, const CompileErrors& b) {
        return std::make_pair(std::get<0>(a[0]), std::get<1>(a[0])) <
               std::make_pair(std::get<0>(b[0]), std::get<1>(b[0]));
    });
    for (const auto& g : groups)
        errors.insert(errors.end(), g.begin(), g.end());
    return errors;
}

} // namespace zelvar::embedded

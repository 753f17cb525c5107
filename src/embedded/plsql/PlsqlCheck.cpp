// The compile check of PL/SQL units, made from the unit's tree (PlsqlTree.h). A unit whose
// text the reader refuses gets its syntax errors, each where the reader stopped. A unit that
// reads is checked for its names: variables, cursors, types, exceptions and subprograms must
// be declared in an enclosing scope, or be objects of the owner's schema, public ones or
// supplied packages. SQL statements inside the unit are left to the check of static SQL,
// apart from the variables they select INTO.

#include "embedded/plsql/PlsqlCheck.h"

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"
#include "embedded/plsql/Triggers.h"
#include "embedded/plsql/LibraryCache.h"
#include "embedded/plsql/PlsqlTree.h"

#include <algorithm>
#include <map>
#include <set>

namespace zelvar::embedded {

namespace plsql {

namespace {

// Looked up with the first token of a one-part type name, so DOUBLE alone covers DOUBLE PRECISION.
// The match is exact and the entries are upper case.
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
    // Also consulted for the first part of a qualified name, which is how SQL, NEW, OLD, PARENT
    // and SELF pass as qualifiers.
    static const std::set<std::string> names = {
        "SYSDATE",   "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "USER",
        "UID",       "SQLCODE",      "SQLERRM",      "TRUE",              "FALSE",          "NULL",
        "DBTIMEZONE", "SESSIONTIMEZONE", "ROWNUM",   "LEVEL",             "INSERTING",      "UPDATING",
        "DELETING",  "SYS_GUID",     "RAISE_APPLICATION_ERROR", "SQL", "SELF", "NEW", "OLD", "PARENT"};
    return names;
}

// Consulted for one-part names in handlers and in RAISE after the scopes have been searched.
// OTHERS is listed so that WHEN OTHERS needs no case of its own.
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

// Walks the unit's tree once in source order, entering names into a stack of scopes as it meets
// them, so a name used before its declaration is reported unless an outer scope or the dictionary
// knows it. It keeps references to the session and the unit, and both must outlive it.
class NameCheck {
public:
    // n_ is computed from t_, which works because t_ is declared before n_ and members are
    // initialized in the order of their declaration.
    NameCheck(SessionCore& s, std::string owner, const Unit& u)
        : s_(s), owner_(std::move(owner)), u_(u), t_(u.tokens), n_(endIndex(t_))
    {
    }

    std::vector<CompileErrors> groups; // an error and the "ignored" line that goes with it

    void run()
    {
        // The outermost scope. declare() writes to scopes_.back(), so one scope must exist before
        // any name is entered.
        scopes_.emplace_back();
        const std::string& type = u_.type;
        if (type == "PACKAGE BODY") {
            // The header's names and the body's own go into the same outermost scope, so the
            // initialization block further down sees both.
            packageHeaderNames();
            declarations(u_.declarations);
            if (u_.block) {
                statements(u_.block->body);
                handlers(u_.block->handlers);
            }
        } else if (type == "PACKAGE") {
            declarations(u_.declarations);
        } else if (type == "PROCEDURE" || type == "FUNCTION") {
            subprogram(*u_.subprogram, true);
        } else if (type == "TRIGGER") {
            for (const char* n : {"INSERTING", "UPDATING", "DELETING"})
                declare(n);
            for (const std::string& n : u_.rowNames)
                declare(n);
            // Leaves before u_.block is dereferenced below; a trigger of this form has no
            // statements to walk.
            if (u_.callTrigger) return;
            block(*u_.block);
        } else if (type == "TYPE BODY") {
            // This silences the lookups of names only. The bodies are still walked, so a SELECT
            // without INTO or a missing collection method is reported here too.
            checkNames_ = false; // the attributes of the type are the body's names
            for (const auto& m : u_.members)
                subprogram(*m, false);
        } else if (u_.block) {
            block(*u_.block);
        }
    }

private:
    SessionCore& s_;
    std::string owner_;
    const Unit& u_;
    const std::vector<Token>& t_;
    size_t n_;
    bool checkNames_ = true;
    // the names of each scope: 'o' an item, 't' a collection type, 'c' a collection
    std::vector<std::map<std::string, char>> scopes_;

    // Opens a scope for the lifetime of the object. The destructor closes it on early returns and
    // also when a dictionary query throws, so the stack stays balanced.
    struct Scope {
        std::vector<std::map<std::string, char>>& v;
        explicit Scope(std::vector<std::map<std::string, char>>& scopes) : v(scopes) { v.emplace_back(); }
        ~Scope() { v.pop_back(); }
    };

    // ------------------------------------------------------------ names

    bool declared(const std::string& n) const
    {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
            if (it->count(n)) return true;
        return false;
    }
    // A name entered twice in one scope keeps the kind of the later entry; a duplicate is not
    // reported.
    void declare(const std::string& n, char kind = 'o') { scopes_.back()[n] = kind; }
    char kindOf(const std::string& n) const
    {
        // Searches from the innermost scope outwards, so an inner variable A of type NUMBER hides
        // an outer collection A, and A.NEXT is then not taken for a collection method.
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto f = it->find(n);
            if (f != it->end()) return f->second;
        }
        // Zero means undeclared and differs from each of the kind letters.
        return 0;
    }
    // A.NEXT(i), A.EXTEND ...: the collection methods the runner has not; the token of the method
    // or 0.
    size_t missingMethod(const Name& r) const
    {
        // For A.NEXT the name starts at A, the dot is one token on and the method two. The result
        // 0 can stand for "none" because a method's token has an index of at least 2.
        if (r.parts < 2 || kindOf(t_[r.at].text) != 'c' || !t_[r.at + 1].is(".")) return 0;
        const Token& m = t_[r.at + 2];
        return m.is("NEXT") || m.is("PRIOR") || m.is("EXTEND") || m.is("DELETE") || m.is("TRIM") ? r.at + 2 : 0;
    }
    // Does not look at checkNames_ itself; expression() does so before calling, while a call
    // statement reports the method regardless.
    void methodMissing(size_t method, size_t statementAt)
    {
        note(method, "PLS-00302: component '" + t_[method].text + "' must be declared", statementAt,
             "PL/SQL: Statement ignored");
    }

    // typeLike is a LIKE pattern: the default accepts an object of any type, while "TYPE" without
    // a wildcard does not match "TYPE BODY". The synonym query runs only if the first finds
    // nothing, and it ignores typeLike, so a synonym passes whatever kind is asked for.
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
    // A test of the prefix: any name starting with DBMS_ or UTL_ is accepted, whether or not such
    // a package exists.
    static bool suppliedPackage(const std::string& n)
    {
        return n.rfind("DBMS_", 0) == 0 || n.rfind("UTL_", 0) == 0 || n == "STANDARD" || n == "OWA_UTIL" ||
               n == "HTP" || n == "HTF";
    }
    // The first part of a qualified name: a variable or record, a package, a schema, an object.
    bool qualifierKnown(const std::string& n)
    {
        // The tests in memory come first, so the dictionary is queried only for names they do not
        // settle. The later parts of the name are not looked up here.
        return declared(n) || suppliedPackage(n) || builtinNames().count(n) || schemaObject(n) ||
               schemaName(n);
    }

    // The gate for undeclared names: every report made through it stops when checkNames_ is off.
    // Code that calls note() directly has to make that test itself if it wants it.
    void undeclared(size_t k, const std::string& what, size_t statementAt, const char* ignored)
    {
        if (!checkNames_) return;
        note(k, "PLS-00201: identifier '" + what + "' must be declared", statementAt, ignored);
    }
    // Adds one group: the error at token k and, if ignored is not null, a second line at the
    // statement's start. With a null ignored, statementAt is not used.
    void note(size_t k, const std::string& text, size_t statementAt, const char* ignored)
    {
        auto [l, c] = u_.lineColumn(k);
        CompileErrors group{{l, c, text}};
        if (ignored) {
            auto [sl, sc] = u_.lineColumn(statementAt);
            group.emplace_back(sl, sc, ignored);
        }
        groups.push_back(group);
    }

    // The first token of the statement holding k: after the ";", BEGIN, THEN ... before it.
    size_t statementOf(size_t k) const
    {
        // Works on the tokens, as an expression's names do not carry their statement. In "BEGIN x
        // := y;" a search from y steps back over := and x, finds BEGIN before x and returns x.
        while (k > 0) {
            const Token& p = t_[k - 1];
            if (p.is(";") || p.is("BEGIN") || p.is("THEN") || p.is("ELSE") || p.is("LOOP") || p.is("IS") ||
                p.is("AS") || p.is("DECLARE") || p.is("EXCEPTION"))
                return k;
            --k;
        }
        return 0;
    }
    // "a.b.c" of the name at k, up to its first "(" or "%".
    std::string dotted(size_t k) const
    {
        std::string full = t_[k].text;
        // Each step takes a dot and the name after it, so a.b.c(1) gives "a.b.c". The bound m + 1
        // < n_ keeps the look at the following token inside the text.
        for (size_t m = k + 1; m + 1 < n_ && t_[m].is(".") && t_[m + 1].isName(); m += 2)
            full += "." + t_[m + 1].text;
        return full;
    }

    // ------------------------------------------------------------ units and declarations

    void packageHeaderNames()
    {
        // a package body sees the names its package (CREATE PACKAGE) declares
        declare(u_.name);
        std::string header;
        // The source is stored in rows, and they are joined in LINE order because the reader needs
        // the whole text at once.
        for (const Row& r : queryRows(
                 s_, "SELECT TEXT FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='PACKAGE' ORDER BY LINE",
                 {Value::text(owner_), Value::text(u_.name)}))
            header += r.str(0);
        // Without a stored header the body is checked against its own names and the dictionary
        // alone.
        if (header.empty()) return;
        try {
            auto tree = unitTree("PACKAGE", header);
            if (!tree->errors.empty()) return;
            // Header names are entered with the default kind 'o', even collection types and
            // collections, so missingMethod() does not act on variables that the header declares.
            for (const Declaration& d : tree->declarations)
                if (d.kind != DeclarationKind::Pragma) declare(d.name);
        } catch (const OraError&) {
        }
    }

    void subprogram(const Subprogram& sp, bool standalone)
    {
        // A nested subprogram's name belongs to the enclosing scope, where later declarations and
        // statements can call it. A standalone one is entered in its own scope. Either way the
        // name is there before the body is walked, so recursion passes.
        if (!standalone) declare(sp.name);
        Scope scope(scopes_);
        if (standalone) declare(sp.name);
        for (const Parameter& p : sp.parameters) {
            // The parameter is entered after its type and default are checked: a default may use
            // earlier parameters but not its own.
            dataType(p.type, p.at);
            expression(p.defaultValue);
            declare(p.name);
        }
        if (sp.function) dataType(sp.returns, sp.returns.at);
        // A forward declaration or an external subprogram has only its header checked.
        if (sp.forward || sp.external || !sp.body) return;
        // The locals share the parameters' scope, and the handlers below see both.
        declarations(sp.body->declarations);
        statements(sp.body->body);
        handlers(sp.body->handlers);
    }

    // Order matters here: each declaration sees only what was entered before it, which is why one
    // pass is enough.
    void declarations(const std::vector<Declaration>& decls)
    {
        for (const Declaration& d : decls) {
            switch (d.kind) {
            case DeclarationKind::Subprogram:
                subprogram(*d.subprogram, false);
                break;
            case DeclarationKind::Pragma:
                break;
            case DeclarationKind::Cursor: {
                // The cursor's name is entered before the inner scope opens, so it remains after
                // the case ends while the cursor's parameters disappear with that scope.
                declare(d.name);
                Scope scope(scopes_);
                for (const Parameter& p : d.parameters) {
                    declare(p.name);
                    dataType(p.type, p.at);
                    expression(p.defaultValue);
                }
                if (!d.type.full.empty()) dataType(d.type, d.at);
                // An empty range means that the cursor is declared without a query. INTO is not
                // asked for, as the rows are delivered by FETCH.
                if (d.query.e > d.query.b) sql(d.query, false);
                break;
            }
            case DeclarationKind::Type:
                // Only nested tables, index-by tables and varrays get kind 't'; other types, such
                // as records, are plain items.
                declare(d.name, d.form == TypeForm::Table || d.form == TypeForm::Varray ? 't' : 'o');
                break;
            case DeclarationKind::Subtype:
            case DeclarationKind::Exception:
                declare(d.name);
                break;
            case DeclarationKind::Variable:
            case DeclarationKind::Constant:
                // The type and the initial value come before the name, so in "x NUMBER := x" the
                // second x must be found elsewhere.
                dataType(d.type, d.at);
                expression(d.value);
                // After "TYPE T IS TABLE OF NUMBER", "v T" makes v a collection of kind 'c'. A
                // qualified type or one taken with %TYPE leaves the variable an 'o', and its
                // methods are then not checked.
                declare(d.name,
                        d.type.parts == 1 && !d.type.attribute && kindOf(d.type.full) == 't' ? 'c' : 'o');
                break;
            }
        }
    }

    void dataType(const TypeRef& r, size_t declAt)
    {
        if (!checkNames_ || r.full.empty()) return;
        const std::string head = t_[r.at].text;
        // A declared name comes before a table of the same name: if EMP is a record or cursor in
        // scope, EMP.ENAME%TYPE is not looked up in the dictionary's columns.
        if (r.attribute && r.parts == 2 && !declared(head) && schemaObject(head, "TABLE") &&
            queryRows(s_, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                      {Value::text(owner_), Value::text(head), Value::text(t_[r.at + 2].text)})
                .empty()) {
            // table.column%TYPE of a column the table lacks
            note(r.at + 2, "PLS-00302: component '" + t_[r.at + 2].text + "' must be declared", declAt,
                 "PL/SQL: Item ignored");
            // Leaves here so that one declaration does not get a second error from the general
            // test below.
            return;
        }
        // An attribute form such as EMP%ROWTYPE may name an object of any type, a plain one-part
        // name must be a type, and a qualified name is judged by its first part.
        bool known;
        if (r.attribute)
            known = r.parts == 1 ? declared(head) || schemaObject(head) : qualifierKnown(head);
        else if (r.parts == 1)
            known = builtinTypes().count(head) || declared(head) || schemaObject(head, "TYPE");
        else
            known = qualifierKnown(head);
        if (!known) undeclared(r.at, r.full, declAt, "PL/SQL: Item ignored");
    }

    // ------------------------------------------------------------ blocks and statements

    void block(const Block& b)
    {
        // The handlers run inside the same scope as the body, so they see the block's
        // declarations.
        Scope scope(scopes_);
        declarations(b.declarations);
        statements(b.body);
        handlers(b.handlers);
    }

    void handlers(const std::vector<Handler>& hs)
    {
        for (const Handler& h : hs) {
            for (const Name& n : h.names) {
                // Skips only the exception name; the statements of the handler are still walked
                // below.
                if (!checkNames_) continue;
                const std::string head = t_[n.at].text;
                if (n.parts > 1) {
                    // These reports pass a null ignored line, so an unknown exception in a handler
                    // gives a single line.
                    if (!qualifierKnown(head))
                        note(n.at, "PLS-00201: identifier '" + head + "' must be declared", n.at, nullptr);
                } else if (!declared(head) && !predefinedExceptions().count(head))
                    note(n.at, "PLS-00201: identifier '" + head + "' must be declared", n.at, nullptr);
            }
            statements(h.body);
        }
    }

    void statements(const Statements& list)
    {
        for (const Statement& st : list)
            statement(st);
    }

    void statement(const Statement& st)
    {
        // Labels are entered in the surrounding scope before the statement is walked, so a name
        // qualified with the label, such as OUTER_LOOP.I, passes qualifierKnown().
        for (const std::string& l : st.labels)
            declare(l);
        const size_t at0 = st.at;
        switch (st.kind) {
        case StatementKind::Null:
        case StatementKind::Goto:
            return;
        case StatementKind::Block:
            return block(*st.block);
        case StatementKind::If:
        case StatementKind::Case:
            expression(st.selector);
            // Conditions and branches run in parallel: branch k belongs to condition k, so there
            // must be a branch for each condition.
            for (size_t k = 0; k < st.conditions.size(); ++k) {
                expression(st.conditions[k]);
                statements(st.branches[k]);
            }
            return statements(st.elseBranch);
        case StatementKind::Loop:
        case StatementKind::While:
        case StatementKind::ForRange:
        case StatementKind::ForCursor:
        case StatementKind::ForQuery: {
            Scope scope(scopes_);
            for (const Expr& c : st.conditions)
                expression(c);
            for (const Expr& x : st.exprs)
                expression(x);
            // The loop's name is entered after its bounds and arguments are checked, so in "FOR i
            // IN 1..i" the upper i must come from outside. It goes away with the scope at the end
            // of the loop.
            if (st.kind != StatementKind::Loop && st.kind != StatementKind::While) declare(st.name.full);
            return statements(st.branches[0]);
        }
        case StatementKind::Forall:
            for (const Expr& x : st.exprs)
                expression(x);
            return sql(st.sql, true);
        case StatementKind::Exit:
        case StatementKind::Continue:
        case StatementKind::Return:
        case StatementKind::PipeRow:
            for (const Expr& c : st.conditions)
                expression(c);
            for (const Expr& x : st.exprs)
                expression(x);
            return;
        case StatementKind::Raise: {
            // A bare RAISE raises the current exception again and has no name to check.
            if (st.name.full.empty()) return;
            const std::string head = t_[st.name.at].text;
            if (st.name.parts > 1) {
                if (!qualifierKnown(head)) undeclared(st.name.at, head, at0, "PL/SQL: Statement ignored");
            } else if (!declared(head) && !predefinedExceptions().count(head))
                undeclared(st.name.at, head, at0, "PL/SQL: Statement ignored");
            return;
        }
        case StatementKind::Open:
            reference(st.name, at0, true);
            // The range is filled only when the statement carries a query of its own. Its rows are
            // fetched later, so INTO is not required.
            if (st.sql.e > st.sql.b) sql(st.sql, false);
            for (const Expr& x : st.exprs)
                expression(x);
            return;
        case StatementKind::Fetch:
            reference(st.name, at0, true);
            targets(st.into, at0);
            for (const Expr& x : st.exprs)
                expression(x);
            return;
        case StatementKind::Close:
            return reference(st.name, at0, true);
        case StatementKind::ExecuteImmediate:
            // The first expression is the text to execute and must be present; the rest are walked
            // after the INTO targets.
            expression(st.exprs[0]);
            targets(st.into, at0);
            for (size_t k = 1; k < st.exprs.size(); ++k)
                expression(st.exprs[k]);
            return;
        case StatementKind::Sql:
            return sql(st.sql, true);
        case StatementKind::Assign:
            reference(st.name, at0, false);
            return expression(st.exprs[0]);
        case StatementKind::Call:
            // Must come before reference(), which would accept A.EXTEND because its first part, A,
            // is declared.
            if (size_t m = missingMethod(st.name)) return methodMissing(m, at0);
            return reference(st.name, at0, false);
        }
    }

    // A name that a statement starts with or works on: its first part must be declared (a call
    // of a stored procedure or of a package member, an assignment's target, a cursor).
    void reference(const Name& r, size_t statementAt, bool cursor)
    {
        // Bind variables are not declared in the unit, so there is nothing to look up.
        if (!checkNames_ || r.bind) return;
        const std::string head = t_[r.at].text;
        bool known;
        // With cursor set, stored procedures and functions do not count: OPEN, FETCH and CLOSE
        // need a name declared in the unit.
        if (r.parts == 1)
            known = declared(head) || builtinNames().count(head) ||
                    (!cursor && schemaObject(head, "PROCEDURE")) || (!cursor && schemaObject(head, "FUNCTION"));
        else
            known = qualifierKnown(head);
        // A qualified name is reported whole although only its first part was tested: PKG.RUN with
        // PKG unknown gives 'PKG.RUN'.
        if (!known) undeclared(r.at, r.parts == 1 ? head : r.full, statementAt, "PL/SQL: Statement ignored");
    }

    void targets(const std::vector<Name>& into, size_t statementAt)
    {
        for (const Name& n : into)
            reference(n, statementAt, false);
    }

    // A static SQL statement: its INTO targets, a ";" it lacks, a SELECT without INTO.
    void sql(const SqlText& q, bool needsInto)
    {
        targets(q.into, q.b);
        // runsInto is the token where the next statement begins, and 0 means that there is none.
        // The error goes there, while the ignored line points to the start of the SQL.
        if (q.runsInto)
            note(q.runsInto, "PL/SQL: ORA-00933: SQL command not properly ended", q.b,
                 "PL/SQL: SQL Statement ignored");
        if (q.select && needsInto && !q.hasInto)
            note(q.b, "PLS-00428: an INTO clause is expected in this SELECT statement", q.b, nullptr);
    }

    // The names an expression uses.
    void expression(const Expr& x)
    {
        if (!checkNames_) return;
        for (const Name& r : x.names) {
            if (size_t m = missingMethod(r)) {
                methodMissing(m, statementOf(r.at));
                continue;
            }
            const std::string head = t_[r.at].text;
            // A one-part name that is called, such as NVL(x, 0), meets neither branch and is
            // passed over, as no list here holds the built-in functions.
            if (r.parts == 1 && !r.call) {
                if (declared(head) || builtinNames().count(head) || schemaObject(head, "FUNCTION")) continue;
                if (r.attribute && head == "SQL") continue;
                undeclared(r.at, head, statementOf(r.at), "PL/SQL: Statement ignored");
            } else if (r.parts > 1 && !qualifierKnown(head)) {
                undeclared(r.at, dotted(r.at), statementOf(r.at), "PL/SQL: Statement ignored");
            }
        }
    }
};

// Tells the second line of a pair from an error, so that compileUnit() can put it back with the
// error it follows.
bool isIgnoredLine(const std::string& text)
{
    return text.rfind("PL/SQL: SQL Statement ignored", 0) == 0 || text.rfind("PL/SQL: Statement ignored", 0) == 0 ||
           text.rfind("PL/SQL: Item ignored", 0) == 0;
}

CompileErrors syntaxErrors(const Unit& u)
{
    CompileErrors out;
    for (const SyntaxError& e : u.errors) {
        auto [l, c] = u.lineColumn(e.at);
        out.emplace_back(l, c, e.text);
    }
    return out;
}

} // namespace

} // namespace plsql

// Returns the errors in the order of their places in the text, or an empty list if the unit
// compiles. Errors from the names, the restrictions, the static SQL and the trigger references are
// gathered as groups and flattened at the end.
CompileErrors compileUnit(SessionCore& s, const std::string& owner, const std::string& type,
                          const std::string& text)
{
    if (type != "PROCEDURE" && type != "FUNCTION" && type != "PACKAGE" && type != "PACKAGE BODY" &&
        type != "TYPE BODY" && type != "TRIGGER" && type != "TYPE")
        return ddl::checkSource(text);
    std::shared_ptr<const plsql::Unit> unit;
    try {
        unit = unitTree(type, text);
    } catch (const OraError& e) {
        return {{1, 1, "PLS-00103: " + e.message}};
    }
    // Syntax errors end the check, as the names and the static SQL are only examined in a unit
    // that reads completely.
    if (!unit->errors.empty()) return plsql::syntaxErrors(*unit);
    std::vector<CompileErrors> groups;
    if (type != "TYPE") {
        const std::string saved = s.schema;
        // The session works in the owner's schema while names are checked. The caller's schema is
        // put back both after a normal run and in the catch below.
        s.schema = owner;
        try {
            plsql::NameCheck check(s, owner, *unit);
            check.run();
            groups = std::move(check.groups);
        } catch (const OraError& e) {
            s.schema = saved;
            return {{1, 1, "PLS-00103: " + e.message}};
        }
        s.schema = saved;
        // forms that read but do not run
        for (const plsql::SyntaxError& r : unit->restrictions) {
            auto [l, c] = unit->lineColumn(r.at);
            groups.push_back({{l, c, r.text}, {l, c, "PL/SQL: Statement ignored"}});
        }
    }
    CompileErrors errors;
    // A type specification is checked for syntax only.
    if (type == "TYPE") return errors;
    // the static SQL's errors, each with the line that ignores its statement
    for (const auto& e : ddl::staticSqlErrors(s, owner, text)) {
        // The list is flat, with each ignored line after its error. E1, ignored, E2 becomes the
        // groups {E1, ignored} and {E2}, which keeps the pair together in the sort.
        if (plsql::isIgnoredLine(std::get<2>(e)) && !groups.empty())
            groups.back().push_back(e);
        else
            groups.push_back({e});
    }
    if (type == "TRIGGER")
        for (const auto& e : triggerReferenceErrors(s, owner, text))
            groups.push_back({e});
    // Whole groups are sorted by the line and column of their first entry. An error at 4:7 with
    // its ignored line at 4:3 keeps that order, which sorting single lines would reverse. Being
    // stable, the sort leaves errors at the same place in the order they were gathered. Groups are
    // never empty, so a[0] exists.
    std::stable_sort(groups.begin(), groups.end(), [](const CompileErrors& a, const CompileErrors& b) {
        return std::make_pair(std::get<0>(a[0]), std::get<1>(a[0])) <
               std::make_pair(std::get<0>(b[0]), std::get<1>(b[0]));
    });
    for (const auto& g : groups)
        errors.insert(errors.end(), g.begin(), g.end());
    return errors;
}

// Checks an anonymous block for syntax and unsupported forms only, without looking up names. It
// returns quietly if nothing is found and otherwise throws one ORA-06550 that carries all the
// lines.
void checkBlock(const std::string& sql)
{
    std::shared_ptr<const plsql::Unit> unit;
    try {
        unit = unitTree("BLOCK", sql);
    } catch (const OraError&) {
        return; // the runner reports the text it cannot read
    }
    // each error as its own "ORA-06550: line n, column m:" line with the PLS- line under it; a
    // form the runner does not run with the line that ignores its statement
    std::vector<std::pair<size_t, std::string>> lines;
    for (const plsql::SyntaxError& e : unit->errors)
        lines.emplace_back(e.at, e.text);
    // Restrictions are listed only when there are no syntax errors, so the two kinds do not mix in
    // one message.
    if (lines.empty())
        for (const plsql::SyntaxError& r : unit->restrictions) {
            lines.emplace_back(r.at, r.text);
            lines.emplace_back(r.at, "PL/SQL: Statement ignored");
        }
    if (lines.empty()) return;
    std::string message;
    for (const auto& [at, text] : lines) {
        auto [l, c] = unit->lineColumn(at);
        if (!message.empty()) message += "\n";
        message += "ORA-06550: line " + std::to_string(l) + ", column " + std::to_string(c) + ":\n" + text;
    }
    const size_t firstAt = lines.front().first;
    // An error at the end of the text has no token to take a position from, so the length of the
    // text is used. Only the first error sets the position; the others appear in the message
    // alone.
    const size_t pos = firstAt < endIndex(unit->tokens) ? unit->tokens[firstAt].pos : sql.size();
    throw OraError(6550, message, charOffset(sql, pos));
}

} // namespace zelvar::embedded

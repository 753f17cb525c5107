// The runner of PL/SQL blocks and stored units: the class Block and what its parts share.
// Its member functions live in PlsqlBlocks.cpp (blocks, declarations, scopes), PlsqlStatements.cpp
// (statements and control flow), PlsqlSqlStatements.cpp (SQL statements and cursors) and
// PlsqlCalls.cpp (calls of subprograms and packages).
#pragma once

#include "embedded/plsql/AutonomousTransactions.h"
#include "embedded/plsql/LibraryCache.h"
#include "embedded/plsql/SuppliedPackages.h"
#include "embedded/sql/Translator.h"
#include "embedded/plsql/PlsqlTree.h"
#include "embedded/sql/Decimal.h"
#include "embedded/plsql/PlsqlExpr.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace zelvar::embedded {

using PlsqlToks = std::vector<Token>;

// Deepest nesting of blocks, IF, LOOP and calls of stored procedures on one thread.
// The interpreter recurses once per level (and evaluates expressions through the SQL
// engine at the innermost one). A level costs about 1 KB of stack; 50 levels leave room
// for a statement nested to the translator's limit on a 256 KB thread stack.
constexpr int maxBlockNesting = 50;
extern thread_local int blockNesting;

// The callers' connections of the autonomous units running now, by the units' connections.
extern std::mutex autonomousMutex;
extern std::map<sqlite3*, sqlite3*> autonomousCallers;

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
    // An exception declared by the unit: its own identity for each time its declaration runs, and
    // the error number PRAGMA EXCEPTION_INIT tied to it (0: none).
    uint64_t exceptionId = 0;
    int exceptionCode = 0;
    bool constant = false; // declared CONSTANT: no assignment takes it
};

// The exceptions PL/SQL names itself: name, error number and the error's text.
struct PredefinedException {
    const char* name;
    int code;
    const char* message;
};
inline constexpr PredefinedException predefinedExceptions[] = {
    {"NO_DATA_FOUND", 1403, "ORA-01403: no data found"},
    {"TOO_MANY_ROWS", 1422, "ORA-01422: exact fetch returns more than requested number of rows"},
    {"DUP_VAL_ON_INDEX", 1, "ORA-00001: unique constraint violated"},
    {"ZERO_DIVIDE", 1476, "ORA-01476: divisor is equal to zero"},
    {"INVALID_NUMBER", 1722, "ORA-01722: invalid number"},
    {"VALUE_ERROR", 6502, "ORA-06502: PL/SQL: numeric or value error"},
    {"TIMEOUT_ON_RESOURCE", 51, "ORA-00051: timeout occurred while waiting for a resource"},
    {"INVALID_CURSOR", 1001, "ORA-01001: invalid cursor"},
    {"LOGIN_DENIED", 1017, "ORA-01017: invalid username/password; logon denied"},
    {"CURSOR_ALREADY_OPEN", 6511, "ORA-06511: PL/SQL: cursor already open"},
    {"CASE_NOT_FOUND", 6592, "ORA-06592: CASE not found while executing CASE statement"},
};
// The predefined exception of a name, or of an error number; null when none.
inline const PredefinedException* predefinedException(const std::string& name)
{
    for (const auto& p : predefinedExceptions)
        if (name == p.name) return &p;
    return nullptr;
}
inline const PredefinedException* predefinedException(int code)
{
    for (const auto& p : predefinedExceptions)
        if (code == p.code) return &p;
    return nullptr;
}

// SQLERRM: the error being handled, or the text of no error.
inline Value sqlErrmValue(const std::string& message)
{
    return Value::text(message.empty() ? "ORA-0000: normal, successful completion" : message);
}

// Leaves a scope the runner entered when the code of the scope ends, however it ends.
struct ScopeExit {
    std::vector<std::map<std::string, Var>>& v;
    uint64_t& stamp;
    ~ScopeExit()
    {
        v.pop_back();
        ++stamp;
    }
};

// Identities of declared exceptions, unique in the process.
extern std::atomic<uint64_t> lastExceptionId;

// A stored procedure or function found in its unit's source.
struct PlsqlParam {
    std::string name, type;
    bool in = true, out = false;
    size_t defaultB = 0, defaultE = 0; // default expression, tokens of the source
};
struct PlsqlSubprogram {
    std::string source;
    std::shared_ptr<const plsql::Unit> tree; // the unit's; its tokens are toks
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
char kindOfType(const std::string& type);

// The kind of a value: a datetime is a text "YYYY-MM-DD HH:MM:SS[.FFFFFF]".
char kindOfValue(const Value& v);

bool fitsCall(const std::vector<PlsqlParam>& params, const CallShape& call);

// "(a IN NUMBER, b OUT VARCHAR2 := 'x')" at k (the "("): the parameters; k moves past ")".
std::vector<PlsqlParam> parameterList(const PlsqlToks& toks, const Translator& tr, size_t& k);

// A value given to a variable or parameter of the type: texts become numbers or dates, numbers
// texts, as PL/SQL converts them.
Value coerce(SessionCore& s, const Value& v, const std::string& type);

// Reads the source of a stored unit and finds "kind name [(parameters)] [RETURN type] IS|AS" in it;
// of overloaded declarations, the first whose parameters fit the call.
bool loadSubprogram(SessionCore& s, const std::string& owner, const std::string& unit,
                    const std::string& type, const char* kind, const std::string& name, PlsqlSubprogram& out,
                    const CallShape& call = {});

// Whether a stored unit runs with its caller's rights: AUTHID CURRENT_USER in its heading (for a
// package body, in the heading of its package).
bool invokerRights(SessionCore& s, const std::string& owner, const std::string& unit, const std::string& type,
                   const PlsqlToks& unitToks);

// A collection type a unit declares (TYPE ... IS TABLE OF / VARRAY ... OF): its elements' type.
struct PlsqlCollectionType {
    std::string itemType;
    bool recordItems = false, indexBy = false;
};

// An explicit cursor a unit declares: its query's tokens and its parameters.
struct PlsqlCursorDef {
    size_t queryB = 0, queryE = 0;
    std::vector<PlsqlParam> params;
};

// A local procedure or function (or a package body's): its parameters, its body in the unit's tree,
// and how many of the runner's scopes were there when it was declared (the ones its names see
// below its own).
struct PlsqlLocalSub {
    std::vector<PlsqlParam> params;
    const plsql::Block* body = nullptr;
    bool function = false;
    size_t depth = 0;
};

// The state of a package in a session: the variables of its declaration part and its body's, made
// when the session first uses the package (its body's declarations and initialisation run then)
// and kept from call to call; the texts it was made from and the DDL generation it was last found
// current at; the body's declared subprograms, cursors and collection types, kept for the next
// call of the same tree. While a call runs in the package, the variables are that call's runner's
// (holder).
struct PlsqlPackageState {
    std::string headingText, bodyText;
    std::set<std::string> headingNames; // what its declaration part declares: all outside code sees
    uint64_t generation = 0;
    std::map<std::string, Var> vars;
    std::map<std::string, PlsqlCollectionType> types;
    std::shared_ptr<const plsql::Unit> body;
    std::map<std::string, std::vector<PlsqlLocalSub>> locals;
    std::map<std::string, PlsqlCursorDef> cursors;
    class Block* holder = nullptr;
};

class Block : private PlsqlScope {
public:
    // A runner of the unit's tree (an anonymous block, or a stored unit whose subprograms it runs).
    Block(SessionCore& s, std::shared_ptr<const plsql::Unit> unit, const std::vector<std::string>& bindNames,
          std::vector<Value>& binds);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    void run();

    // Runs a stored procedure's body (the subprogram of the unit whose declarations start at the
    // token) with its parameters; returns the parameters' values after the run.
    std::map<std::string, Var> runProcedure(size_t bodyAt, std::map<std::string, Var> parameters);

    Value evalAt(size_t b, size_t e) { return eval(b, e); }

    // Enters the state of the package whose body this unit is (made now when the session has none
    // for this body): its variables become the outermost scope of what runs next, its body's
    // subprograms, cursors and types are declared. leavePackage keeps what the variables hold then;
    // the runner's end leaves the package too.
    void enterPackage(const std::string& owner, const std::string& package);
    void leavePackage();
    // A variable of a package by its name "[owner.]package.name", in the session's state of the
    // package (made now when it has none and load is set: the package's first use); nullptr when
    // there is none (no such package or variable, or no right to it). Not to be kept: a call of
    // the package moves its variables.
    Var* packageVariable(const std::string& name, bool load);

private:
    // A package's state made from its declaration part alone.
    std::shared_ptr<PlsqlPackageState> headingState(const std::string& owner, const std::string& package);
    // Whether the state is of the package as it stands (its texts unchanged, valid) when a DDL ran since
    // it was last found so.
    bool packageCurrent(const std::string& owner, const std::string& package, PlsqlPackageState& state);
    // The session's state of the package, made when it has none (nullptr: no such valid package, or
    // no EXECUTE right on it).
    PlsqlPackageState* packageState(const std::string& owner, const std::string& package);

public:

    // Runs a stored function's body; its RETURN gives the value.
    Value runFunction(size_t bodyAt, std::map<std::string, Var> parameters, const std::string& name);

private:
    // The end of a unit of its own transaction: the caller's connection comes back.
    void endAutonomous();

    // ------------------------------------------------------------ errors

    int lineOf(size_t i) const;
    int columnOf(size_t i) const;
    [[noreturn]] void syntax(size_t i) const;
    [[noreturn]] void wrongArguments(size_t i, const std::string& name) const;
    [[noreturn]] void undeclared(size_t i, const std::string& name) const;
    void expect(size_t& i, const char* w);

    // ------------------------------------------------------------ variables

    Var* find(const std::string& name);
    size_t bindIndex(const std::string& name) const;
    Value coerce(const Value& v, const std::string& type) { return embedded::coerce(s_, v, type); }
    void assign(size_t at, const Token& target, const Value& v);
    Value valueOf(size_t at, const Token& tk);

    // ------------------------------------------------------------ structure

    // Index of the ';' that ends a simple statement starting at i.
    size_t semicolon(size_t i) const;

    // ------------------------------------------------------------ blocks

    // Runs a block of the tree: its declarations in a scope that starts with the parameters, its
    // statements, the handler of an error they raise.
    void block(const plsql::Block& b, std::map<std::string, Var> parameters = {});

    // Runs the handler that matches e; false when none does.
    bool handle(const std::vector<plsql::Handler>& handlers, const OraError& err);

    // One declaration, read from its first token.
    void declaration(const plsql::Declaration& d);
    void variableDeclaration(size_t i);

    void statements(const plsql::Statements& list);
    // PRAGMA EXCEPTION_INIT(name, -n): the declared exception stands for ORA-n.
    void exceptionInit(size_t i);

    void statement(const plsql::Statement& st);
    void runStatement(const plsql::Statement& st);

    // ------------------------------------------------------------ what the runner keeps per node

    // An expression's tree as the runner keeps it (see treeOf).
    struct KeptTree {
        const PlsqlExpr* node = nullptr;
        bool read = false;
    };
    // The kept tree of an expression of the unit's tree.
    KeptTree* kept(const plsql::Expr& x)
    {
        if (!x.id) return nullptr;
        if (keptTrees_.size() <= x.id) keptTrees_.resize(size_t(unit_->expressionCount) + 1);
        return &keptTrees_[x.id];
    }
    Value eval(const plsql::Expr& x) { return eval(x.b, x.e, kept(x)); }
    bool condition(const plsql::Expr& x) { return condition(x.b, x.e, kept(x)); }

    // Where a plain assignment's target resolved (as PlsqlExpr::slot), and whether it is a NUMBER
    // (which takes any number as it is) or a text (any text), kept per statement.
    struct AssignTarget {
        Var* target = nullptr;
        uint64_t stamp = 0;
        bool numberTarget = false, textTarget = false;
    };
    std::vector<AssignTarget> assignTargets_; // by statement id
    std::vector<KeptTree> keptTrees_;         // by expression id

    void assignment(const plsql::Statement& st);

    void ifStatement(const plsql::Statement& st);

    void loop(const plsql::Statement& st);

    static int64_t toInt(const Value& v);

    // ------------------------------------------------------------ SQL

    // Oracle SQL text of tokens [b, e) with variables as binds; fills args.
    std::string sqlText(size_t b, size_t e, std::vector<std::pair<std::string, Value>>& args);

    std::unique_ptr<Statement> prepared(const std::string& text,
                                        const std::vector<std::pair<std::string, Value>>& args);

    // The SQL of the expression or statement in [b, e) (use: 'E' a value, 'C' a condition, 'S'
    // a statement), kept while its text and the rights and schema it runs under stay the same:
    // run again (a loop's next pass), it is neither translated nor prepared anew.
    Statement& keptStatement(size_t b, size_t e, char use, const std::string& text,
                    const std::vector<std::pair<std::string, Value>>& args);

    // The tree of [b, e): kept by the caller when it gives `kept`, else in the block's map.
    const PlsqlExpr* treeOf(size_t b, size_t e, KeptTree* kept);

    Value eval(size_t b, size_t e, KeptTree* kept = nullptr);

    bool condition(size_t b, size_t e, KeptTree* kept = nullptr);

    void sqlStatement(size_t& i);

    void executeImmediate(size_t& i);

    // ------------------------------------------------------------ packages

    // Arguments of a call: the tokens of each argument.
    std::vector<std::pair<size_t, size_t>> arguments(size_t open) const;

    // Functions of the supplied packages used inside expressions; after: in = index past the
    // function name, out = index past its arguments.
    bool packageFunction(const std::string& pkg, const std::string& fn, size_t& after, size_t e, Value& out);

    void call(size_t& i);

    void lobCall(const std::string& fn, const std::vector<std::pair<size_t, size_t>>& args, size_t at);

    // ------------------------------------------------------------ cursors, CASE, local subprograms

    // The rows of an explicit cursor or a loop's query, read when it is opened.
    struct CursorRows {
        std::vector<std::string> columns;
        std::vector<std::vector<Value>> rows;
        size_t next = 0;      // rows fetched
        bool fetched = false; // a FETCH ran (%FOUND is NULL before)
        bool found = false;
    };
    using CursorDef = PlsqlCursorDef;
    using LocalSub = PlsqlLocalSub;
    std::map<std::string, CursorDef> cursorDefs_;
    std::map<std::string, CursorRows> openCursors_;

    // The open queries of cursor variables (SYS_REFCURSOR, REF CURSOR types) by the handle the
    // variable holds, shared by the blocks of one run: a procedure opens its OUT cursor for
    // its caller to fetch.
    static std::map<int64_t, CursorRows>& refCursors();
    static int& blocksRunning();
    // A variable used as a cursor variable; 0 when the name is none.
    Var* cursorVariable(const std::string& name);
    // The rows of an open explicit cursor or cursor variable; null when it is not open.
    CursorRows* openRows(size_t at, const std::string& name);
    std::map<std::string, std::vector<LocalSub>> locals_;

    static std::vector<std::string> columnNames(Statement& st);
    static Var rowRecord(const std::vector<std::string>& columns, const std::vector<Value>& row);

    // CURSOR name [(parameters)] [RETURN type] IS query;
    void cursorDeclaration(const plsql::Declaration& d);

    // PROCEDURE name [(parameters)] IS ... / FUNCTION name [(parameters)] RETURN type IS ...
    void localDeclaration(const plsql::Declaration& d);

    bool localFunction(const std::string& name) const;

    // Of a local subprogram's overloads, the one whose parameters fit the call (else the first).
    const LocalSub* localFor(const std::string& name, const std::vector<std::pair<size_t, size_t>>& args,
                             bool function) const;

    bool callLocal(const std::vector<std::string>& parts, const std::vector<std::pair<size_t, size_t>>& args,
                   size_t at);

    // The parameters' values of a call: its IN arguments evaluated here, with the caller's rights
    // (argFor: the argument of each parameter, -1 for none); a parameter without argument and
    // without default is PLS-00306. The defaults are the caller's to evaluate.
    std::map<std::string, Var> argumentValues(const std::vector<PlsqlParam>& params,
                                              const std::vector<std::pair<size_t, size_t>>& args,
                                              const std::vector<int>& argFor, size_t at, const std::string& name);

    // Runs a local subprogram in this block: its parameters in a scope of their own above the
    // caller's, OUT parameters written back to the call's variables.
    void runLocal(const LocalSub& sub, const std::vector<std::pair<size_t, size_t>>& args, size_t at,
                  const std::string& name, Value& result);

    // The rows of the query in tokens [b, e).
    CursorRows runQuery(size_t b, size_t e);

    // ------------------------------------------------------------ collections

    using CollectionType = PlsqlCollectionType;
    std::map<std::string, CollectionType> collectionTypes_;

    // TYPE name IS TABLE OF type [INDEX BY ...] | VARRAY (n) OF type | VARYING ARRAY (n) OF type;
    // other types (REF CURSOR, RECORD) are not collections.
    void collectionTypeDeclaration(size_t i);

    // The element at an index of a collection: beyond its elements, NO_DATA_FOUND for an
    // associative array and ORA-06533 for the others.
    Var& collectionItem(Var& coll, const Value& index);

    // Puts rows into the BULK COLLECT targets: one collection per column, or one collection of
    // records; their former elements are gone.
    void fillCollections(size_t at, const std::vector<Token>& targets,
                         const std::vector<std::string>& columns, const std::vector<std::vector<Value>>& rows);

    static bool isCursorAttribute(const Token& tk);

    // Runs a declared cursor's query with its arguments (tokens from argsOpen, when a "(").
    CursorRows openCursor(size_t at, const std::string& name, size_t argsOpen);

    Value cursorAttribute(size_t at, const std::string& cursor, const std::string& attr);

    // OPEN cursor [(arguments)]; OPEN variable FOR query | text [USING arguments];
    void openStatement(size_t& i);

    // OPEN variable FOR query | text [USING [IN] argument, ...]; the rows are read now, as
    // for an explicit cursor. Opening an open cursor variable reopens it.
    void openFor(size_t& i, size_t e);

    // FETCH cursor INTO record | variable, ...;
    void fetchStatement(size_t& i);

    // CLOSE cursor;
    void closeStatement(size_t& i);

    // CASE [selector] WHEN ... THEN statements ... [ELSE statements] END CASE [label];
    void caseStatement(const plsql::Statement& st);

    bool sameValue(const Value& a, const Value& b);

    // ------------------------------------------------------------ native expressions

    // The tree of the expression in [b, e), read once per block; nullptr when SQL evaluates it.
    const PlsqlExpr* nativeExpression(size_t b, size_t e);
    // Called whenever a scope comes or goes or a name is declared in one: the names the
    // expressions resolved are looked up again.
    void scopesChanged() { ++scopeStamp_; }

    // What the expressions read (PlsqlScope), as sqlText binds it for the SQL engine.
    const Value* variable(const PlsqlExpr& n) override;
    Value bind(const PlsqlExpr& n) override;
    Value field(const PlsqlExpr& n) override;
    [[noreturn]] void componentUndeclared(size_t k) const;
    bool collection(const PlsqlExpr& n) override;
    Value item(const PlsqlExpr& n, const Value& index) override;
    Value exists(const PlsqlExpr& n, const Value& index) override;
    Value special(const PlsqlExpr& n) override;
    Value sqlCursor(const PlsqlExpr& n) override;
    bool ownFunction(const std::string& name) override { return !locals_.empty() && localFunction(name); }
    SessionCore* session() override { return &s_; }

    SessionCore& s_;
    std::shared_ptr<const plsql::Unit> unit_;
    const std::string& sql_;
    const PlsqlToks& t_;
    const std::vector<std::string>& bindNames_;
    std::vector<Value>& binds_;
    Translator tr_;
    std::vector<std::map<std::string, Var>> scopes_;
    // set while the runner runs a call of a package: its state, the runner that held its variables
    // before (a call of the same package further out), and the scopes below the call's (1)
    std::shared_ptr<PlsqlPackageState> package_;
    std::string packageKey_; // its "OWNER.NAME"
    Block* packageHolder_ = nullptr;
    size_t base_ = 0;
    // names "package.variable" found to be none, and the EXECUTE right on packages, for this runner
    std::set<std::string> notPackageVariables_;
    std::map<std::string, bool> packageRights_;
    // While a local subprogram runs: its scopes from start on, and below them the scopes that were
    // there when it was declared (its names see no others of its caller's).
    struct Frame {
        size_t start = 0, below = 0;
    };
    std::vector<Frame> frames_;
    uint64_t scopeStamp_ = 1;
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
    char argumentKind(size_t b, size_t e);

    // Calls a stored procedure (standalone or of a package); false when there is none of that name.
    bool callStored(const std::vector<std::string>& parts, const std::vector<std::pair<size_t, size_t>>& args,
                    size_t at);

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

} // namespace zelvar::embedded

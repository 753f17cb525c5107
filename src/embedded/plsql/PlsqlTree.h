#pragma once
// The tree of a PL/SQL unit: its declarations, statements and exception handlers, read once
// from the unit's tokens. Expressions and SQL statements stay spans of the token array
// (first token, end), with the names they use; every node keeps the token it starts at, from
// which its line and column (in characters) follow as the compile errors show them.
// parsePlsql() builds the tree and collects the syntax errors, going on after each at the
// next statement or declaration.
#include "embedded/sql/SqlTokenizer.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvar::embedded::plsql {

// A name as a statement or expression uses it: a.b.c with its first token.
struct Name {
    size_t at = 0;         // token of its first part
    std::string full;      // the parts joined by "."
    int parts = 1;
    bool call = false;     // followed by an argument list
    bool attribute = false; // followed by %attribute
    bool bind = false;     // a bind variable (:x, :NEW.col)
};

// An expression: tokens [b, e), with the names it uses outside parentheses' calls.
struct Expr {
    size_t b = 0, e = 0;
    std::vector<Name> names;
    uint32_t id = 0; // 1, 2, ... in the order read (0: an argument list kept as tokens)
    bool empty() const { return b == e; }
};

// A static SQL statement: tokens [b, e) without its ";".
struct SqlText {
    size_t b = 0, e = 0;
    bool select = false;   // SELECT or WITH
    bool hasInto = false;  // SELECT ... INTO / RETURNING ... INTO
    std::vector<Name> into; // the targets of INTO
    // token where another statement starts inside it (its ";" is missing), or 0
    size_t runsInto = 0;
    // the tokens of the PL/SQL names it binds (INTO targets and names outside the FROM list
    // that are no columns are told apart when it runs)
    std::vector<size_t> names;
};

// A data type as written: NUMBER(10,2), t.c%TYPE, c%ROWTYPE, TIMESTAMP WITH TIME ZONE ...
struct TypeRef {
    size_t at = 0, end = 0;
    std::string full; // the name parts joined by "."
    int parts = 1;
    bool attribute = false; // %TYPE or %ROWTYPE
    bool rowtype = false;
};

struct Parameter {
    size_t at = 0;
    std::string name;
    bool in = true, out = false, nocopy = false;
    TypeRef type;
    Expr defaultValue; // empty: none
};

struct Block;
struct Subprogram;
struct Statement;
using Statements = std::vector<Statement>;

enum class StatementKind {
    Null,
    Assign,     // target := value
    Call,       // a procedure call (RAISE_APPLICATION_ERROR too)
    If,         // conditions[k] THEN branches[k]; ELSE elseBranch
    Case,       // CASE [selector] WHEN conditions[k] THEN branches[k] ...
    Loop,       // LOOP ... END LOOP
    While,      // WHILE conditions[0] LOOP
    ForRange,   // FOR name IN [REVERSE] exprs[0] .. exprs[1] LOOP
    ForCursor,  // FOR name IN cursor[(arguments)] LOOP
    ForQuery,   // FOR name IN (query) LOOP
    Exit,       // EXIT [label] [WHEN conditions[0]]
    Continue,
    Goto,
    Raise,      // RAISE [name]
    Return,     // RETURN [exprs[0]]
    Block,      // a nested block
    Open,       // OPEN cursor[(arguments)] | OPEN cursor FOR query | text [USING ...]
    Fetch,      // FETCH cursor [BULK COLLECT] INTO targets [LIMIT exprs[0]]
    Close,
    ExecuteImmediate, // exprs[0] the text; into; exprs[1..] USING arguments
    Forall,     // FORALL name IN bounds: sql
    Sql,        // static SQL
    PipeRow
};

struct Statement {
    StatementKind kind = StatementKind::Null;
    size_t at = 0;                    // first token (after its labels)
    uint32_t id = 0;                  // 1, 2, ... in the order read
    std::vector<std::string> labels;  // <<label>> before it
    Name name;                        // target, procedure, cursor, exception, loop index, label
    std::string label;                // EXIT/CONTINUE label, GOTO target, label after END LOOP
    Expr selector;                    // CASE selector
    std::vector<Expr> exprs;          // values, bounds, arguments as listed above
    std::vector<Expr> conditions;
    std::vector<Statements> branches; // IF/CASE branches; a loop's body is branches[0]
    Statements elseBranch;
    bool hasElse = false;
    bool reverse = false, bulk = false;
    std::vector<Name> into;
    SqlText sql;                      // Sql, Forall, ForQuery, Open FOR query
    std::shared_ptr<Block> block;     // Block
};

enum class DeclarationKind { Variable, Constant, Exception, Type, Subtype, Cursor, Pragma, Subprogram };
// What a TYPE declaration declares.
enum class TypeForm { Other, Record, Table, Varray, RefCursor };

struct Declaration {
    DeclarationKind kind = DeclarationKind::Variable;
    size_t at = 0;
    std::string name;                 // also the pragma's name
    TypeRef type;                     // a variable's or cursor RETURN type; a TYPE's whole span
    TypeForm form = TypeForm::Other;  // a TYPE's
    TypeRef element;                  // TABLE OF / VARRAY OF element, REF CURSOR RETURN type
    TypeRef indexType;                // INDEX BY type (empty full: not an associative array)
    bool notNull = false;
    Expr value;                       // := / DEFAULT; a pragma's arguments
    std::vector<Parameter> parameters; // a cursor's; a record's fields
    SqlText query;                    // a cursor's IS query (b == e: declared only)
    std::shared_ptr<Subprogram> subprogram;
};

struct Handler {
    size_t at = 0;           // WHEN
    std::vector<Name> names; // exceptions, OTHERS
    Statements body;
};

struct Block {
    size_t at = 0; // DECLARE or BEGIN (or the first declaration of a subprogram)
    std::vector<Declaration> declarations;
    Statements body;
    std::vector<Handler> handlers;
    std::string endLabel;
    bool autonomous = false; // PRAGMA AUTONOMOUS_TRANSACTION
};

struct Subprogram {
    size_t at = 0; // PROCEDURE / FUNCTION
    bool function = false;
    std::string name;
    size_t nameAt = 0;
    std::vector<Parameter> parameters;
    TypeRef returns;
    bool forward = false;  // a declaration only
    bool external = false; // LANGUAGE / EXTERNAL
    std::shared_ptr<Block> body;
};

struct SyntaxError {
    size_t at; // token
    std::string text; // "PLS-00103: Encountered the symbol ..." or another PLS- text
};

struct Unit {
    std::string type; // PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TRIGGER, TYPE, TYPE BODY, BLOCK
    std::string name;
    std::string text;
    std::vector<Token> tokens;
    std::shared_ptr<Subprogram> subprogram;   // PROCEDURE, FUNCTION
    std::vector<Declaration> declarations;   // PACKAGE, PACKAGE BODY
    std::vector<std::shared_ptr<Subprogram>> members; // TYPE BODY
    std::shared_ptr<Block> block; // a trigger's or anonymous block; a package body's initialisation
    std::vector<std::string> rowNames; // a trigger's REFERENCING names
    bool callTrigger = false;          // CALL or COMPOUND trigger body (not read)
    std::vector<SyntaxError> errors;   // in the order of the text
    // the statements that read but cannot run: forms the runner does not run (GOTO, CONTINUE,
    // FORALL, PIPE ROW, SET TRANSACTION, EXIT with a label, EXECUTE IMMEDIATE with BULK COLLECT,
    // RETURNING or OUT binds: PLS-00999), an EXIT or CONTINUE outside a loop (PLS-00376) and a
    // RAISE without a name outside a handler (PLS-00367): the statement's first token and the text
    std::vector<SyntaxError> restrictions;
    // how many expressions and statements carry an id (what a runner keeps per node is indexed so)
    uint32_t expressionCount = 0, statementCount = 0;
    // the bodies of the subprograms declared in the unit, by their first token (after IS/AS)
    std::unordered_map<size_t, const Block*> bodies;

    std::pair<int, int> lineColumn(size_t token) const;
    std::string symbolAt(size_t token) const;
};

// Reads the unit's text (from its kind word: "PROCEDURE X ...", "PACKAGE BODY X ...",
// "TRIGGER X ...", or a block from DECLARE/BEGIN for type "BLOCK").
std::shared_ptr<const Unit> parsePlsql(const std::string& type, const std::string& text);

} // namespace zelvar::embedded::plsql

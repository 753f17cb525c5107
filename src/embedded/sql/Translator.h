#pragma once
// Translates Oracle SQL into SQLite SQL over the token list of a statement:
// names resolved to the server's tables, Oracle functions and operators mapped,
// (+) outer joins turned into LEFT JOINs, ROWNUM limits into LIMIT, binds into
// numbered SQLite parameters.

#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"

namespace zelvar::embedded {

// Deepest nesting of parentheses, subqueries, CASE, function calls and signs the
// translator follows. A level costs up to about 3 KB of stack (a subquery in FROM); 40
// levels leave room for SQLite's own work and a PL/SQL block around the statement on a
// 256 KB thread stack. SQLite's parser gives up at fewer nested subqueries anyway.
constexpr int maxSqlNesting = 40;
// The error for a statement nested deeper than the limit (also used when SQLite's
// parser runs out of its stack).
OraError nestingTooDeep(int offset = 0);
// Terms joined by AND or OR, grouped so that SQLite's tree of them stays shallow.
std::string balancedJoin(std::vector<std::string> terms, const char* op);

// The first argument of zv_call when the arguments that follow are (name, value) pairs
// (an empty name for a positional argument).
constexpr const char* namedCallMarker = "=>NAMED";

// What the describe of an expression column should say when SQLite knows no type.
enum class TypeHint : uint8_t { Unknown, Text, Number, Date, Timestamp, Interval, Rowid, Clob, Blob };

class Translator {
public:
    // strictParentheses: unbalanced parentheses fail with ORA-00907 (else they are read leniently,
    // for stored-program source that is kept even when it does not compile)
    Translator(SessionCore& session, const std::string& sql, const std::vector<Token>& tokens,
               const std::vector<std::string>& bindNames, bool strictParentheses = true);

    // A whole query (SELECT/WITH ... [UNION ...] [ORDER BY] [FOR UPDATE]) in tokens [b, e).
    std::string query(size_t b, size_t e, bool top = true);
    // An expression (or a comma list of expressions) in tokens [b, e).
    std::string expr(size_t b, size_t e);
    std::string insert(size_t b, size_t e);
    std::string update(size_t b, size_t e);
    std::string remove(size_t b, size_t e);

    // Reads a possibly owner-qualified object name at i (advancing i) and resolves it.
    ObjectRef resolveAt(size_t& i, const char* privilege);
    // Resolves OWNER.NAME / NAME the way a statement of this session does; throws ORA-00942.
    ObjectRef resolveName(const std::string* owner, const std::string& name, size_t tokenIndex,
                          const char* privilege);
    // Finds an object without failing (empty type when there is none). Follows synonyms.
    ObjectRef lookup(const std::string* owner, const std::string& name);
    ObjectRef versionedObject(ObjectRef r) const;

    [[noreturn]] void error(int code, const std::string& text, size_t tokenIndex) const;
    size_t matching(size_t i) const { return match_[i]; }
    // The parts of tokens [b, e) between top-level separators.
    std::vector<std::pair<size_t, size_t>> splitTop(size_t b, size_t e, const char* sep) const;
    // Index of the first top-level token in [b, e) that is the word, or e.
    size_t findTop(size_t b, size_t e, const char* word) const;
    std::string nameOf(size_t i) const; // identifier value (upper for plain names)

    const std::vector<Token>& t;
    const std::string& sql;
    SessionCore& s;
    std::vector<std::string> bindNames;

    // Results for the top-level query.
    std::map<std::string, TypeHint> hints; // by output column name
    // The exact Oracle type of an output column where its expression gives one: a CAST's
    // type ("VARCHAR2(20)"), a text literal's CHAR(n), TO_NCLOB's NCLOB (by output column name)
    std::map<std::string, std::string> exactTypes;
    bool collectHints = false; // also for a query that is not the top level (CREATE TABLE AS)
    bool forUpdate = false;
    bool nowait = false;
    // The placeholders of a DML statement's RETURNING ... INTO, in order (upper case, no ':').
    std::vector<std::string> returningInto;
    // Set when the top-level query carries the hidden ROWID of its table as its last column.
    std::optional<ObjectRef> hiddenRowid;
    // The owner of the view whose query this is: its stored functions run with that owner's
    // rights whoever reads the view (zv_call_as).
    std::string viewOwner;
    // Where stored functions may not be called (CHECK conditions, column defaults, a trigger's
    // WHEN condition, which run with the rights of whoever writes the row): the error a call
    // gives, 0 where they may.
    int storedCallError = 0;

private:
    struct FromItem {
        std::string alias;
        ObjectRef ref;       // empty type for inline views
        size_t b = 0, e = 0; // token range of the item
        std::string text;    // SQLite text of the item (without alias)
    };
    struct Scope {
        std::vector<FromItem> items;
    };
    // Keeps a query level's tables visible while its parts are translated.
    struct ScopePush {
        std::vector<Scope*>& v;
        ScopePush(std::vector<Scope*>& scopes, Scope* scope) : v(scopes) { v.push_back(scope); }
        ~ScopePush() { v.pop_back(); }
    };
    std::vector<Scope*> scopes_;
    std::vector<size_t> match_;
    std::vector<std::set<std::string>> ctes_;
    bool inWindow_ = false;
    bool allowOuterMarker_ = false;
    bool hiddenRowidAllowed_ = false;
    bool levelRows_ = false; // LEVEL of CONNECT BY LEVEL <= n is a column
    int depth_ = 0;          // nesting of query() and operand() calls
    // The hierarchical query (START WITH / CONNECT BY) whose parts are being translated, null
    // elsewhere (TranslatorHierarchy.cpp); each query level starts without one.
    struct Hierarchy;
    Hierarchy* hier_ = nullptr;
    // The common table expressions of the enclosing WITH clauses as SQLite text ("NAME" AS (...)),
    // for reading the columns of a FROM item that names one.
    std::vector<std::string> cteTexts_;
    // Counts one nesting level while a recursive part is translated.
    struct Nest {
        int& depth;
        Nest(const Translator& tr, int& d, size_t at);
        ~Nest() { --depth; }
    };

    // The type of a table column as stores into it check it.
    struct StoredType {
        std::string dataType, column; // column: "OWNER"."TABLE"."NAME" for messages
        int64_t length = 0, charLength = 0;
        Value precision, scale;
        bool inChars = false;
    };
    std::map<std::string, StoredType> columnTypes(const ObjectRef& table);
    static std::string stored(const StoredType* type, const std::string& value, bool isNullLiteral);
    static bool isDateType(const StoredType* type);
    std::string asDate(size_t b, size_t e);
    void refuseUnusableIndexes(const ObjectRef& table, const std::set<std::string>* updated, size_t at);
    const FromItem& dmlTarget(size_t& i, const char* privilege, std::initializer_list<const char*> notAlias,
                              Scope& scope);
    std::string selectCore(size_t b, size_t e, bool top, std::string* limitOut);
    // Clause positions of a query block (e when absent).
    struct Clauses {
        size_t from, where, group, having, order, connect, start;
    };
    // A query block with START WITH / CONNECT BY, once its FROM is translated: joins is the
    // translated FROM, conj the WHERE conditions left after outer joins and ROWNUM, limit the
    // ROWNUM limit (taken here when the rows are sorted or grouped after it).
    std::string hierarchicalSelect(size_t b, size_t e, const Clauses& c, Scope& scope,
                                   const std::string& joins,
                                   const std::vector<std::pair<size_t, size_t>>& conj, std::string* limit);
    // PRIOR x and CONNECT_BY_ROOT x at i.
    std::string hierarchyOperand(size_t& i, size_t e);
    // LEVEL, ROWNUM, CONNECT_BY_ISLEAF and CONNECT_BY_ISCYCLE (false for another name).
    bool hierarchyName(size_t at, std::string& out);
    // SYS_CONNECT_BY_PATH(x, separator) with its parenthesis at open.
    std::string hierarchyPath(size_t name, size_t& i);
    // * and X.* of a hierarchical query's select list (false outside one).
    bool hierarchyStar(const std::string* alias, std::string& out) const;
    // The names of the columns a FROM item gives, as SQLite names them.
    std::vector<std::string> itemColumns(const FromItem& item, size_t at);
    std::string selectList(size_t b, size_t e, bool top);
    std::string fromClause(size_t b, size_t e, Scope& scope,
                           std::vector<std::pair<size_t, size_t>>& outerConds,
                           std::vector<std::string>& outerAliases);
    std::string tableRef(size_t& i, size_t e, Scope& scope);
    std::string orderBy(size_t b, size_t e);
    std::string chain(size_t& i, size_t e);
    std::string operand(size_t& i, size_t e);
    std::string atom(size_t& i, size_t e);
    std::string functionCall(const std::vector<size_t>& parts, size_t& i, size_t e, bool storedOnly = false);
    bool storedFunctionCall(const std::vector<size_t>& parts, size_t& i, std::string& out);
    bool specialFunctionCall(const std::vector<size_t>& parts, size_t& i, size_t e, std::string& out);
    // The call of a stored function (args: the translated arguments, may be empty).
    std::string storedCall(const std::string& owner, const std::string& unit, const std::string& name,
                           const std::string& args) const;
    std::string nameRef(const std::vector<size_t>& parts);
    bool isKeyword(size_t i) const;
    bool operandStarts(size_t i, size_t e) const;
    bool comparedWithRowid(size_t b, size_t from, size_t to, size_t e) const;
    bool comparedAsDatetime(size_t from, size_t to, size_t e) const;
    size_t intervalLiteralEnd(size_t k) const;
    std::vector<std::pair<size_t, size_t>> splitConjuncts(size_t b, size_t e) const;
    std::vector<std::pair<size_t, size_t>> splitDisjuncts(size_t b, size_t e) const;
    std::vector<std::pair<size_t, size_t>> splitTopLevel(size_t b, size_t e, const char* word) const;
    std::string itemName(size_t b, size_t e) const;
    TypeHint hintOf(size_t b, size_t e, int depth = 0) const;
    std::string exactTypeOf(size_t b, size_t e) const;
    TypeHint columnHint(size_t b, size_t e) const;
    std::string outerAliasOf(size_t b, size_t e, const Scope& scope);
    std::string rownumLimit(size_t b, size_t e);
    std::string dmlWhere(const FromItem& target, size_t b, size_t e);
    std::pair<size_t, size_t> cutReturning(size_t b, size_t& e) const;
    std::string returning(std::pair<size_t, size_t> range);
    bool hasAggregate(size_t b, size_t e) const;
    bool computesNumber(size_t b, size_t e) const;
};

// Oracle column type text -> describe information.
ColumnInfo describeDeclType(const std::string& decl);
// The Oracle type of an expression column of a translated query, by its output name
// ("NUMBER", "CAST"'s type, ...); empty when only its values can tell.
std::string expressionType(const Translator& tr, const std::string& column);

} // namespace zelvar::embedded

/*
 * Turns the PL/SQL source of a procedure, function or package into rows of an argument table, and
 * defines the dictionary views that read them. storeArguments first removes the unit's earlier
 * rows, then tokenizes the source, reads the headers into Subprogram records and inserts one row
 * per argument or function result. The header readers share one token index k, which each advances
 * past what it consumed, so they must run in source order. All headers are read before the first
 * insert, so source that fails to parse leaves the unit without rows rather than with some of
 * them.
 */
#include "embedded/sql/Arguments.h"

#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"

#include <map>

namespace zelvar::embedded {

namespace {

using Toks = std::vector<Token>;

// The insert below names no columns, so the column order here must stay in step with its VALUES
// list.
const char* argumentTable =
    "CREATE TABLE IF NOT EXISTS \"SYS.ARGUMENT$\"(OWNER VARCHAR2(30), PACKAGE_NAME VARCHAR2(30), "
    "OBJECT_NAME VARCHAR2(30), OVERLOAD VARCHAR2(40), SUBPROGRAM_ID NUMBER, ARGUMENT_NAME VARCHAR2(30), "
    "POSITION NUMBER, SEQUENCE NUMBER, DATA_LEVEL NUMBER, DATA_TYPE VARCHAR2(30), DEFAULT_VALUE "
    "VARCHAR2(4000), "
    "IN_OUT VARCHAR2(9), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, TYPE_OWNER "
    "VARCHAR2(30), "
    "TYPE_NAME VARCHAR2(30), TYPE_SUBNAME VARCHAR2(30), PLS_TYPE VARCHAR2(30), UNIT_TYPE VARCHAR2(12))";

// Minus one in length, precision or scale means not declared and is stored as NULL; an empty
// string is stored as NULL too.
struct Argument {
    std::string name, dataType, plsType, defaultValue, inOut = "IN";
    long long length = -1, precision = -1, scale = -1;
};

struct Subprogram {
    std::string name;
    std::vector<Argument> arguments;
    bool function = false;
    Argument result;
};

// The dictionary's data type of a declared type: VARCHAR2(10) -> VARCHAR2 with its length.
void describeType(const Toks& t, size_t& k, size_t end, Argument& a)
{
    std::string word = t[k].text;
    ++k;
    // owner.type or table.column%TYPE
    while (k < end && (t[k].is(".") || t[k].is("%")))
        k += 2;
    // The declared word survives in plsType while dataType gets the dictionary's name: INTEGER
    // gives NUMBER with precision 38 and scale 0, and plsType INTEGER.
    if (word == "INTEGER" || word == "INT" || word == "SMALLINT") {
        a.dataType = "NUMBER";
        a.precision = 38;
        a.scale = 0;
    } else if (word == "PLS_INTEGER" || word == "BINARY_INTEGER" || word == "NATURAL" || word == "POSITIVE") {
        a.dataType = "BINARY_INTEGER";
    } else if (word == "BOOLEAN") {
        a.dataType = "PL/SQL BOOLEAN";
    } else if (word == "VARCHAR" || word == "STRING") {
        a.dataType = "VARCHAR2";
    } else if (word == "DEC" || word == "DECIMAL" || word == "NUMERIC" || word == "REAL" || word == "FLOAT") {
        a.dataType = "NUMBER";
    } else
        a.dataType = word;
    a.plsType = word;
    if (k < end && t[k].is("(")) {
        ++k;
        if (k < end && t[k].kind == Token::Number) a.length = std::atoll(t[k].text.c_str());
        // Whatever follows the first number, such as CHAR in VARCHAR2(10 CHAR), is skipped, and k
        // ends after the closing parenthesis.
        while (k < end && !t[k].is(")"))
            ++k;
        ++k;
    }
}

// The parameter list "( a IN NUMBER, b OUT VARCHAR2 := 'x' )" starting at "(".
void readArguments(const std::string& source, const Toks& t, size_t& k, size_t end, Subprogram& sub)
{
    // A subprogram without parameters has no parenthesis here; k then stays put, so the caller can
    // still find RETURN.
    if (!t[k].is("(")) return;
    ++k;
    while (k < end && !t[k].is(")")) {
        Argument a;
        a.name = t[k++].text;
        // The mode is optional and defaults to IN. IN followed by OUT becomes IN/OUT, the spelling
        // the IN_OUT column holds.
        if (t[k].is("IN")) {
            ++k;
            if (t[k].is("OUT")) {
                a.inOut = "IN/OUT";
                ++k;
            }
        } else if (t[k].is("OUT")) {
            a.inOut = "OUT";
            ++k;
        }
        if (t[k].is("NOCOPY")) ++k;
        describeType(t, k, end, a);
        if (t[k].is(":=") || t[k].is("DEFAULT")) {
            size_t from = ++k;
            int depth = 0;
            // Only a comma or parenthesis at depth 0 ends the default. In "p NUMBER := f(1, 2), q
            // DATE" the comma inside f(...) is passed at depth 1, and the default is "f(1, 2)".
            while (k < end && !(depth == 0 && (t[k].is(",") || t[k].is(")")))) {
                if (t[k].is("(")) ++depth;
                if (t[k].is(")")) --depth;
                ++k;
            }
            // The text is cut from the source by token positions rather than joined from tokens,
            // which keeps its original spacing; the cut runs up to the next token, hence the
            // trimming of blanks after it.
            a.defaultValue = source.substr(t[from].pos, t[k].pos - t[from].pos);
            while (!a.defaultValue.empty() && a.defaultValue.back() == ' ')
                a.defaultValue.pop_back();
        }
        sub.arguments.push_back(a);
        // Tokens that neither the type nor the default consumed are passed over, so the next round
        // starts at a parameter name.
        while (k < end && !t[k].is(",") && !t[k].is(")"))
            ++k;
        if (t[k].is(",")) ++k;
    }
    ++k;
}

// PROCEDURE name [(...)] / FUNCTION name [(...)] RETURN type, starting at the kind word.
Subprogram readHeader(const std::string& source, const Toks& t, size_t& k, size_t end)
{
    Subprogram sub;
    sub.function = t[k].is("FUNCTION");
    ++k;
    sub.name = t[k++].text;
    // For a name qualified as owner.name only the part after the dot is kept.
    if (t[k].is(".")) sub.name = t[++k].text, ++k;
    readArguments(source, t, k, end, sub);
    if (sub.function && t[k].is("RETURN")) {
        ++k;
        sub.result.inOut = "OUT";
        describeType(t, k, end, sub.result);
    }
    return sub;
}

void insertArgument(SessionCore& s, const std::string& owner, const std::string& package,
                    const std::string& object, const std::string& overload, int subprogramId,
                    const std::string& name, int position, int sequence, const Argument& a,
                    const std::string& unitType)
{
    // These two map the "not declared" markers, a negative number and an empty string, to NULL.
    auto number = [](long long v) { return v < 0 ? Value::null() : Value::integer(v); };
    auto text = [](const std::string& v) { return v.empty() ? Value::null() : Value::text(v); };
    execArgs(s,
             "INSERT INTO \"SYS.ARGUMENT$\" "
             "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,0,?9,?10,?11,?12,?13,?14,NULL,NULL,NULL,"
             "?15,?16)",
             {Value::text(owner), text(package), Value::text(object), text(overload),
              Value::integer(subprogramId), text(name), Value::integer(position), Value::integer(sequence),
              text(a.dataType), text(a.defaultValue), text(a.dataType.empty() ? std::string() : a.inOut),
              number(a.length), number(a.precision), number(a.scale), text(a.plsType),
              Value::text(unitType)});
}

} // namespace

void createArgumentCatalog(SessionCore& s)
{
    s.exec(argumentTable);
}

std::vector<std::pair<std::string, std::string>> argumentViews()
{
    // COALESCE yields the unit's name for both kinds of row: the package for a member, the object
    // itself for a standalone program. The outer join keeps rows whose unit has no entry in
    // SYS.OBJ$, with a NULL OBJECT_ID.
    const std::string columns =
        "SELECT A.OWNER, A.OBJECT_NAME, A.PACKAGE_NAME, O.\"OBJ#\" AS OBJECT_ID, A.OVERLOAD, "
        "A.SUBPROGRAM_ID, "
        "A.ARGUMENT_NAME, A.POSITION, A.SEQUENCE, A.DATA_LEVEL, A.DATA_TYPE, A.DEFAULT_VALUE, "
        "length(A.DEFAULT_VALUE) AS DEFAULT_LENGTH, A.IN_OUT, A.DATA_LENGTH, A.DATA_PRECISION, A.DATA_SCALE, "
        "CASE WHEN A.DATA_TYPE = 'NUMBER' THEN 10 END AS RADIX, NULL AS CHARACTER_SET_NAME, A.TYPE_OWNER, "
        "A.TYPE_NAME, A.TYPE_SUBNAME, NULL AS TYPE_LINK, A.PLS_TYPE, A.DATA_LENGTH AS CHAR_LENGTH, "
        "CASE WHEN A.DATA_TYPE LIKE '%CHAR%' THEN 'B' ELSE '0' END AS CHAR_USED "
        "FROM \"SYS.ARGUMENT$\" A LEFT JOIN \"SYS.OBJ$\" O ON O.OWNER = A.OWNER AND "
        "O.NAME = COALESCE(A.PACKAGE_NAME, A.OBJECT_NAME) AND O.TYPE = A.UNIT_TYPE";
    // ALL_ shows the user's own programs, the dictionary's and those he may execute
    return {{"DBA_ARGUMENTS", columns},
            {"ALL_ARGUMENTS",
             columns +
                 " WHERE zv_is_dba() = 1 OR A.OWNER IN (zv_user(), 'SYS', 'PUBLIC') OR EXISTS (SELECT 1 "
                 "FROM \"SYS.TABPRIV$\" P WHERE P.OWNER = A.OWNER AND P.TABLE_NAME = "
                 "COALESCE(A.PACKAGE_NAME, A.OBJECT_NAME) AND P.GRANTEE IN (zv_user(), 'PUBLIC'))"},
            {"USER_ARGUMENTS", columns + " WHERE A.OWNER = zv_user()"}};
}

void storeArguments(SessionCore& s, const std::string& owner, const std::string& name,
                    const std::string& type, const std::string& source)
{
    // The table is created on demand because the DELETE that follows needs it; when it exists, its
    // rows stay.
    createArgumentCatalog(s);
    execArgs(s,
             "DELETE FROM \"SYS.ARGUMENT$\" WHERE OWNER=?1 AND COALESCE(PACKAGE_NAME, OBJECT_NAME)=?2 AND "
             "UNIT_TYPE=?3",
             {Value::text(owner), Value::text(name), Value::text(type)});
    // Other unit types have already had their rows of that type deleted and store none.
    if (type != "PROCEDURE" && type != "FUNCTION" && type != "PACKAGE") return;
    Toks t;
    try {
        t = tokenize(source);
    } catch (const OraError&) {
        return;
    }
    const size_t end = endIndex(t);
    std::vector<Subprogram> subs;
    size_t k = 0;
    try {
        if (type == "PACKAGE") {
            // PACKAGE name IS|AS ... the members' headers at the top level of the package's declaration part
            while (k < end && !t[k].is("IS") && !t[k].is("AS"))
                ++k;
            int depth = 0;
            for (++k; k < end; ++k) {
                if (t[k].is("(")) ++depth;
                if (t[k].is(")")) --depth;
                // Depth 0 restricts the match to words outside parentheses, so nothing within a
                // parameter list starts a new member.
                if (depth == 0 && (t[k].is("PROCEDURE") || t[k].is("FUNCTION"))) {
                    subs.push_back(readHeader(source, t, k, end));
                    // readHeader leaves k on the token after the header; stepping back lets the
                    // loop's own increment land on that token instead of skipping it.
                    --k;
                }
            }
        } else if (k < end && (t[k].is("PROCEDURE") || t[k].is("FUNCTION")))
            subs.push_back(readHeader(source, t, k, end));
    } catch (...) {
        return;
    }
    // Overload numbers need the totals first: a package with two members P and one Q gets
    // overloads 1 and 2 for P in source order, and NULL for Q.
    std::map<std::string, int> count, seen;
    for (const Subprogram& sub : subs)
        ++count[sub.name];
    int subprogramId = 0;
    for (const Subprogram& sub : subs) {
        ++subprogramId;
        const std::string package = type == "PACKAGE" ? name : std::string();
        const std::string object = type == "PACKAGE" ? sub.name : name;
        const std::string overload = count[sub.name] > 1 ? std::to_string(++seen[sub.name]) : std::string();
        // A function's result takes position 0 and sequence 1, so its first argument has position
        // 1 and sequence 2; in a procedure the first argument has 1 for both.
        int sequence = 0;
        if (sub.function)
            insertArgument(s, owner, package, object, overload, subprogramId, "", 0, ++sequence, sub.result,
                           type);
        int position = 0;
        for (const Argument& a : sub.arguments)
            insertArgument(s, owner, package, object, overload, subprogramId, a.name, ++position, ++sequence,
                           a, type);
        // a procedure without arguments has one row without a data type
        if (!sub.function && sub.arguments.empty())
            insertArgument(s, owner, package, object, overload, subprogramId, "", 1, 0, Argument{}, type);
    }
}

} // namespace zelvar::embedded

// OCIDescribeAny: tables and views with their columns, synonyms, sequences, and stored
// procedures, functions and packages with their argument lists, read from the server's
// dictionary into a tree of parameters that OCIAttrGet and OCIParamGet walk.

#include "embedded/oci/OciClient.h"
#include "embedded/sql/SqlTokenizer.h"

#include <cstring>

using namespace zelvar::embedded;

// An opaque type to clients: OCIDescribeAny hands the pointer to findAs, which yields the
// DescribeHandle, so a declaration is enough. It stands outside the unnamed namespace because the
// exported function names it in its signature.
struct OCIDescribe;

namespace {

// OCI_OTYPE_NAME is compared with the caller's objptrTyp, while the OCI_LTYPE values are stored as
// OCI_ATTR_LTYPE on list nodes, so the two that equal 1 never meet.
enum : ub1 {
    OCI_OTYPE_NAME = 1,
    OCI_LTYPE_COLUMN = 1,
    OCI_LTYPE_ARG_PROC = 2,
    OCI_LTYPE_ARG_FUNC = 3,
    OCI_LTYPE_SUBPRG = 4,
};

using OciDescribeKind = DescribeParam::Attr::Kind;

// Runs a dictionary query and copies out its rows, so callers can index them after the cursor is
// gone. args[0] is bound as :1, args[1] as :2, so their order must follow the numbers in the SQL.
// A missing cursor gives an empty result, just like no rows.
std::vector<std::vector<Value>> rows(Session& s, const std::string& sql, const std::vector<Value>& args)
{
    auto st = s.prepare(sql);
    for (size_t k = 0; k < args.size(); ++k)
        st->bind(static_cast<int>(k + 1), args[k]);
    std::vector<std::vector<Value>> out;
    auto cursor = st->execute();
    std::vector<Value> row;
    while (cursor && cursor->next(row))
        out.push_back(row);
    return out;
}

// A null, real or bytes value gives an empty text: a synonym without a DB_LINK gets an empty link,
// and a null sequence figure becomes zero in numberBytes.
std::string ociDescribeText(const Value& v)
{
    if (v.kind == Value::Text) return v.s;
    if (v.kind == Value::Integer) return std::to_string(v.i);
    return {};
}

// Takes the number from whichever kind the dictionary value arrives in. A real is cut toward zero,
// and a null gives 0, which the CHAR_LENGTH test in describeObject relies on to pass over columns
// without a character length.
int64_t integer(const Value& v)
{
    if (v.kind == Value::Integer) return v.i;
    if (v.kind == Value::Real) return static_cast<int64_t>(v.d);
    if (v.kind == Value::Text) return std::atoll(v.s.c_str());
    return 0;
}

CallError notFound(const std::string& name)
{
    return CallError(4043, "ORA-04043: object " + name + " does not exist");
}

// Quoting keeps the case and blanks that splitName settled. Nothing inside is doubled, which holds
// for names from splitName because it drops each double quote it meets.
std::string ociDescribeQuoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// "[schema.]name" as Oracle reads it: unquoted parts in upper case.
std::pair<std::string, std::string> splitName(const std::string& full)
{
    std::vector<std::string> parts;
    std::string cur;
    // wasQuoted stays set after the closing quote, until the part is flushed, so that flush knows
    // not to change its case: scott."Emp" gives SCOTT and Emp. A dot or blank inside quotes
    // belongs to the name; blanks outside are dropped.
    bool inQuote = false, wasQuoted = false;
    auto flush = [&] {
        parts.push_back(wasQuoted ? cur : upperAscii(cur));
        cur.clear();
        wasQuoted = false;
    };
    for (char c : full) {
        if (c == '"') {
            inQuote = !inQuote;
            wasQuoted = true;
        } else if (c == '.' && !inQuote) {
            flush();
        } else if (inQuote || (c != ' ' && c != '\t')) {
            cur += c;
        }
    }
    // The last part has no dot after it and is added here; an empty text therefore yields one
    // empty name.
    flush();
    // An empty owner tells OCIDescribeAny to search the current schema and then PUBLIC. Three or
    // more parts are reported as an object that does not exist.
    if (parts.size() == 1) return {std::string(), parts[0]};
    if (parts.size() == 2) return {parts[0], parts[1]};
    throw CallError(4043, "ORA-04043: object " + full + " does not exist");
}

// The 22-byte OCINumber of a decimal text, as the sequence attributes point to it.
std::string numberBytes(const std::string& decimal)
{
    // Byte 0 holds the length and the number follows it. textToNumber writes at most 21 bytes, so
    // the array just holds both. "1000" gives 2, 194, 11 and then zeros: one base-100 digit 10
    // with exponent 1.
    unsigned char bytes[22] = {};
    const size_t used = textToNumber(decimal.empty() ? std::string("0") : decimal, bytes + 1);
    bytes[0] = static_cast<unsigned char>(used);
    // The size is passed explicitly so that the zero bytes after the number are kept.
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// A column of a select list as a described column part.
void describeColumn(DescribeParam& p, const ColumnInfo& c, ub2 position, bool charUsed)
{
    p.set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_COL);
    p.setText(OCI_ATTR_NAME, c.name);
    p.set(OCI_ATTR_POSITION, OciDescribeKind::U2, position);
    p.set(OCI_ATTR_DATA_TYPE, OciDescribeKind::U2, c.dataType);
    // Capped rather than cast, since a size of 70000 would otherwise wrap to 4464 in the two-byte
    // attribute.
    p.set(OCI_ATTR_DATA_SIZE, OciDescribeKind::U2, std::min<uint32_t>(c.dataSize, 0xFFFF));
    p.set(OCI_ATTR_PRECISION, OciDescribeKind::U1, c.precision);
    // A NUMBER declared with neither precision nor scale has both at 0. It is reported with scale
    // -127, which keeps it apart from a whole-number column such as NUMBER(5).
    const bool unconstrained = c.dataType == dtNumber && c.precision == 0 && c.scale == 0;
    p.set(OCI_ATTR_SCALE, OciDescribeKind::S1, unconstrained ? -127 : c.scale);
    p.set(OCI_ATTR_IS_NULL, OciDescribeKind::U1, c.nullable ? 1 : 0);
    p.set(OCI_ATTR_CHARSET_FORM, OciDescribeKind::U1, c.charsetForm);
    p.set(OCI_ATTR_CHARSET_ID, OciDescribeKind::U2, 873);
    p.set(OCI_ATTR_CHAR_SIZE, OciDescribeKind::U2, c.charSize);
    p.set(OCI_ATTR_CHAR_USED, OciDescribeKind::U1, charUsed ? 1 : 0);
    // For an interval the precision is that of the leading field and the scale counts fraction
    // digits. DAY TO SECOND therefore reports both, YEAR TO MONTH the leading field alone, and the
    // timestamps the fraction alone.
    const bool interval = c.dataType == dtIntervalYm || c.dataType == dtIntervalDs;
    const bool fraction = c.dataType == dtTimestamp || c.dataType == dtTimestampTz ||
                          c.dataType == dtTimestampLtz || c.dataType == dtIntervalDs;
    p.set(OCI_ATTR_FSPRECISION, OciDescribeKind::U1, fraction ? c.scale : 0);
    p.set(OCI_ATTR_LFPRECISION, OciDescribeKind::U1, interval ? c.precision : 0);
}

// The describe code and sizes of a PL/SQL argument type ("VARCHAR2", "NUMBER(10,2)", ...).
void describeArgumentType(DescribeParam& p, const std::string& type)
{
    // parseArguments joins the type's tokens without blanks. "NUMBER(10,2)" splits into base
    // NUMBER, a = 10 (atoi stops at the comma) and b = 2; without parentheses both stay 0. The
    // names are compared in upper case, so the type must arrive that way.
    const std::string base = type.substr(0, type.find('('));
    int a = 0, b = 0;
    if (size_t open = type.find('('); open != std::string::npos) {
        a = std::atoi(type.c_str() + open + 1);
        if (size_t comma = type.find(',', open); comma != std::string::npos)
            b = std::atoi(type.c_str() + comma + 1);
    }
    // Code 1, a character type, is the starting point: VARCHAR2 and names the chain does not know
    // keep it, with the declared length as size or 0 when there is none.
    ub2 code = 1;
    ub2 size = 0;
    if (base == "NUMBER" || base == "INTEGER" || base == "INT" || base == "PLS_INTEGER" ||
        base == "BINARY_INTEGER" || base == "FLOAT" || base == "NATURAL" || base == "POSITIVE" ||
        base == "SMALLINT" || base == "DECIMAL")
        code = 2, size = 22;
    else if (base == "DATE")
        code = 12, size = 7;
    else if (base == "CHAR" || base == "NCHAR")
        code = 96, size = static_cast<ub2>(a ? a : 1);
    else if (base == "RAW")
        code = 23, size = static_cast<ub2>(a);
    else if (base == "CLOB" || base == "NCLOB")
        code = 112, size = 4000;
    else if (base == "BLOB")
        code = 113, size = 4000;
    else if (base == "BOOLEAN")
        code = 252, size = 4;
    else if (base.rfind("TIMESTAMP", 0) == 0)
        code = 187, size = 11;
    else if (base == "BINARY_DOUBLE")
        code = 101, size = 8;
    else if (base == "BINARY_FLOAT")
        code = 100, size = 4;
    else if (base == "SYS_REFCURSOR")
        code = 102;
    else
        size = static_cast<ub2>(a);
    p.set(OCI_ATTR_DATA_TYPE, OciDescribeKind::U2, code);
    p.set(OCI_ATTR_DATA_SIZE, OciDescribeKind::U2, size);
    p.set(OCI_ATTR_PRECISION, OciDescribeKind::U1, code == 2 ? a : 0);
    p.set(OCI_ATTR_SCALE, OciDescribeKind::S1, code == 2 ? b : 0);
    // The name is passed on for a type that fell through the chain, say EMP_REC, so the client can
    // see what code 1 stands in for; the recognised types leave it empty.
    p.setText(OCI_ATTR_TYPE_NAME,
              code == 1 && base != "VARCHAR2" && base != "VARCHAR" && base != "NVARCHAR2" ? base : "");
}

// Parses "( a IN NUMBER, b OUT VARCHAR2 := 'x' ) [RETURN type]" from token k on.
// Returns the index after what it read; fills the argument list.
size_t parseArguments(const std::vector<Token>& t, size_t k, DescribeParam& list, bool function)
{
    // args keeps the nodes for numbering at the end. It holds their addresses while more are
    // added, so it depends on add() leaving earlier nodes where they are.
    const size_t end = endIndex(t);
    std::vector<DescribeParam*> args;
    if (function) args.push_back(list.add()); // position 0: the return value
    if (k < end && t[k].is("(")) {
        ++k;
        while (k < end && !t[k].is(")")) {
            DescribeParam* a = list.add();
            a->set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_ARG);
            a->setText(OCI_ATTR_NAME, t[k].text);
            ++k;
            ub4 mode = 0;
            if (k < end && t[k].is("IN")) ++k;
            if (k < end && t[k].is("OUT")) {
                // IN has already been stepped over, hence the look back: IN or no word gives 0,
                // OUT alone 1, IN OUT 2.
                mode = t[k - 1].is("IN") ? 2 : 1;
                ++k;
            }
            if (k < end && t[k].is("NOCOPY")) ++k;
            std::string type;
            int depth = 0;
            bool hasDefault = false;
            // Only a comma or closing parenthesis at depth 0 ends the argument. In "a NUMBER(10,2)
            // := f(1, 2), b DATE" the commas inside parentheses are passed over and the type read
            // for a is NUMBER(10,2).
            for (; k < end; ++k) {
                if (depth == 0 && (t[k].is(",") || t[k].is(")"))) break;
                if (t[k].is("(")) ++depth;
                if (t[k].is(")")) --depth;
                // This test comes before the append below, so neither the sign nor the default
                // expression gets into the type text.
                if (depth == 0 && (t[k].is(":=") || t[k].is("DEFAULT") || t[k].is(":"))) hasDefault = true;
                if (!hasDefault) type += t[k].text;
            }
            a->set(OCI_ATTR_IOMODE, OciDescribeKind::U4, mode);
            a->set(OCI_ATTR_HAS_DEFAULT, OciDescribeKind::U1, hasDefault ? 1 : 0);
            a->set(OCI_ATTR_LEVEL, OciDescribeKind::U2, 0);
            describeArgumentType(*a, type);
            args.push_back(a);
            // A comma is stepped over; a closing parenthesis is left in place, as the loop
            // condition looks for it.
            if (k < end && t[k].is(",")) ++k;
        }
        if (k < end) ++k; // ")"
    }
    if (function) {
        // The return slot was added first to be the list's first child, but its type stands after
        // the arguments, so it is filled in here.
        DescribeParam* r = args[0];
        r->set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_ARG);
        r->setText(OCI_ATTR_NAME, "");
        r->set(OCI_ATTR_IOMODE, OciDescribeKind::U4, 1);
        r->set(OCI_ATTR_HAS_DEFAULT, OciDescribeKind::U1, 0);
        r->set(OCI_ATTR_LEVEL, OciDescribeKind::U2, 0);
        std::string type;
        // The type runs up to the body, the semicolon of a package declaration or a clause such as
        // DETERMINISTIC. Without RETURN it stays empty and is described as code 1 with size 0.
        if (k < end && t[k].is("RETURN")) {
            for (++k;
                 k < end && !t[k].is("IS") && !t[k].is("AS") && !t[k].is(";") && !t[k].is("DETERMINISTIC") &&
                 !t[k].is("PIPELINED") && !t[k].is("PARALLEL_ENABLE") && !t[k].is("RESULT_CACHE");
                 ++k)
                type += t[k].text;
        }
        describeArgumentType(*r, type);
    }
    // The first declared argument has position 1 in both cases, as a function's return value takes
    // 0. The count below includes that value: a function of two arguments reports 3.
    for (size_t n = 0; n < args.size(); ++n)
        args[n]->set(OCI_ATTR_POSITION, OciDescribeKind::U2, static_cast<int64_t>(function ? n : n + 1));
    list.set(OCI_ATTR_NUM_PARAMS, OciDescribeKind::U2, static_cast<int64_t>(args.size()));
    return k;
}

// A procedure or function from the tokens of its heading (k at the name after the keyword).
void describeSubprogram(DescribeParam& p, const std::vector<Token>& t, size_t k, bool function)
{
    // Fills a node its caller made, so it serves both the top node of a standalone subprogram and
    // an entry in a package's list. t[k] must be the subprogram's own name.
    p.set(OCI_ATTR_PTYPE, OciDescribeKind::U1, function ? OCI_PTYPE_FUNC : OCI_PTYPE_PROC);
    p.setText(OCI_ATTR_NAME, t[k].text);
    p.set(OCI_ATTR_IS_INVOKER_RIGHTS, OciDescribeKind::U1, 0);
    p.set(OCI_ATTR_OVERLOAD_ID, OciDescribeKind::U2, 0);
    // The arguments hang on a child list, which clients reach through the pointer attribute set at
    // the end.
    DescribeParam* list = p.add();
    list->set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_LIST);
    list->set(OCI_ATTR_LTYPE, OciDescribeKind::U1, function ? OCI_LTYPE_ARG_FUNC : OCI_LTYPE_ARG_PROC);
    parseArguments(t, k + 1, *list, function);
    p.setPointer(OCI_ATTR_LIST_ARGUMENTS, list);
}

// Joins the stored source lines in order. The line break added after each keeps the last word of
// one line apart from the first of the next and ends a "--" comment, both of which matter to the
// tokenizer.
std::string sourceOf(Session& s, const std::string& owner, const std::string& name, const std::string& type)
{
    std::string src;
    for (const auto& r :
         rows(s, "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = :1 AND NAME = :2 AND TYPE = :3 ORDER BY LINE",
              {Value::text(owner), Value::text(name), Value::text(type)}))
        src += ociDescribeText(r[0]) + "\n";
    return src;
}

// Index of the token after "[CREATE [OR REPLACE]] KIND [schema.]name".
size_t afterHeading(const std::vector<Token>& t, const char* kind)
{
    // The result is the index of the object's own name, past any schema prefix, as
    // describeSubprogram expects. For CREATE OR REPLACE FUNCTION S.F (...) the keyword is token 3,
    // S is 4, and 6, the index of F, is returned.
    size_t k = 0;
    const size_t end = endIndex(t);
    while (k < end && !t[k].is(kind))
        ++k;
    ++k;
    if (k + 2 < end && t[k + 1].is(".")) k += 2;
    return k;
}

void describeObject(Session& s, DescribeParam& top, const std::string& owner, const std::string& name,
                    const std::string& type, int64_t objectId)
{
    top.setText(OCI_ATTR_OBJ_NAME, name);
    top.setText(OCI_ATTR_OBJ_SCHEMA, owner);
    top.set(OCI_ATTR_OBJID, OciDescribeKind::U4, objectId);
    if (type == "TABLE" || type == "VIEW") {
        top.set(OCI_ATTR_PTYPE, OciDescribeKind::U1, type == "TABLE" ? OCI_PTYPE_TABLE : OCI_PTYPE_VIEW);
        // The statement is prepared for its select list and never executed here, so no table rows
        // are read. Both names are already in their final case and must be quoted to stay so.
        auto st = s.prepare("SELECT * FROM " + ociDescribeQuoted(owner) + "." + ociDescribeQuoted(name));
        std::vector<ColumnInfo> cols = st->columns();
        // lengths in characters as the table declares them (the column keeps its bytes)
        std::vector<bool> charUsed(cols.size());
        // The query has no ORDER BY, so its rows are matched to the select list by name. Columns
        // with no character length keep the charSize that columns() gave.
        for (const auto& r :
             rows(s,
                  "SELECT COLUMN_NAME, CHAR_LENGTH, CHAR_USED FROM ALL_TAB_COLUMNS WHERE OWNER = :1 AND "
                  "TABLE_NAME = :2",
                  {Value::text(owner), Value::text(name)}))
            for (size_t k = 0; k < cols.size(); ++k)
                if (cols[k].name == ociDescribeText(r[0]) && integer(r[1]) > 0) {
                    cols[k].charSize = static_cast<uint16_t>(integer(r[1]));
                    charUsed[k] = ociDescribeText(r[2]) == "C";
                }
        DescribeParam* list = top.add();
        list->set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_LIST);
        list->set(OCI_ATTR_LTYPE, OciDescribeKind::U1, OCI_LTYPE_COLUMN);
        list->set(OCI_ATTR_NUM_PARAMS, OciDescribeKind::U2, static_cast<int64_t>(cols.size()));
        for (size_t k = 0; k < cols.size(); ++k)
            describeColumn(*list->add(), cols[k], static_cast<ub2>(k + 1), charUsed[k]);
        top.set(OCI_ATTR_NUM_COLS, OciDescribeKind::U2, static_cast<int64_t>(cols.size()));
        top.setPointer(OCI_ATTR_LIST_COLUMNS, list);
        top.set(OCI_ATTR_IS_TEMPORARY, OciDescribeKind::U1, 0);
        return;
    }
    if (type == "SYNONYM") {
        // The synonym itself is described and its target is not looked up; owner, name and link
        // are given for the client to follow.
        auto r = rows(s,
                      "SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM ALL_SYNONYMS WHERE OWNER = :1 AND "
                      "SYNONYM_NAME = :2",
                      {Value::text(owner), Value::text(name)});
        if (r.empty()) throw notFound(name);
        top.set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_SYN);
        top.setText(OCI_ATTR_SCHEMA_NAME, ociDescribeText(r[0][0]));
        top.setText(OCI_ATTR_NAME, ociDescribeText(r[0][1]));
        top.setText(OCI_ATTR_LINK, ociDescribeText(r[0][2]));
        return;
    }
    if (type == "SEQUENCE") {
        // The figures are fetched as text because a sequence limit can have 28 digits, more than a
        // 64-bit integer holds, while numberBytes keeps up to 40.
        auto r =
            rows(s,
                 "SELECT TO_CHAR(MIN_VALUE), TO_CHAR(MAX_VALUE), TO_CHAR(INCREMENT_BY), TO_CHAR(CACHE_SIZE), "
                 "ORDER_FLAG, TO_CHAR(LAST_NUMBER) FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = :1 AND "
                 "SEQUENCE_NAME = :2",
                 {Value::text(owner), Value::text(name)});
        if (r.empty()) throw notFound(name);
        top.set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_SEQ);
        top.setText(OCI_ATTR_MIN, numberBytes(ociDescribeText(r[0][0])));
        top.setText(OCI_ATTR_MAX, numberBytes(ociDescribeText(r[0][1])));
        top.setText(OCI_ATTR_INCR, numberBytes(ociDescribeText(r[0][2])));
        top.setText(OCI_ATTR_CACHE, numberBytes(ociDescribeText(r[0][3])));
        top.set(OCI_ATTR_ORDER, OciDescribeKind::U1, ociDescribeText(r[0][4]) == "Y" ? 1 : 0);
        top.setText(OCI_ATTR_HW_MARK, numberBytes(ociDescribeText(r[0][5])));
        return;
    }
    if (type == "PROCEDURE" || type == "FUNCTION") {
        const std::vector<Token> t = tokenize(sourceOf(s, owner, name, type));
        describeSubprogram(top, t, afterHeading(t, type.c_str()), type == "FUNCTION");
        top.setText(OCI_ATTR_OBJ_NAME, name);
        return;
    }
    if (type == "PACKAGE") {
        top.set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_PKG);
        top.set(OCI_ATTR_IS_INVOKER_RIGHTS, OciDescribeKind::U1, 0);
        const std::vector<Token> t = tokenize(sourceOf(s, owner, name, "PACKAGE"));
        DescribeParam* list = top.add();
        list->set(OCI_ATTR_PTYPE, OciDescribeKind::U1, OCI_PTYPE_LIST);
        list->set(OCI_ATTR_LTYPE, OciDescribeKind::U1, OCI_LTYPE_SUBPRG);
        size_t k = afterHeading(t, "PACKAGE");
        int count = 0;
        // Each PROCEDURE or FUNCTION followed by a name becomes one entry of the list. k is not
        // moved past the heading that describeSubprogram read; the scan simply goes on from the
        // next token.
        for (const size_t end = endIndex(t); k < end; ++k) {
            const bool proc = t[k].is("PROCEDURE"), func = t[k].is("FUNCTION");
            if ((!proc && !func) || k + 1 >= end || !t[k + 1].isName()) continue;
            describeSubprogram(*list->add(), t, k + 1, func);
            ++count;
        }
        list->set(OCI_ATTR_NUM_PARAMS, OciDescribeKind::U2, count);
        top.setPointer(OCI_ATTR_LIST_SUBPROGRAMS, list);
        return;
    }
    if (type == "TYPE")
        throw CallError(3001, "ORA-03001: unimplemented feature: OCIDescribeAny of object type " + owner +
                                  "." + name);
    throw notFound(name);
}

// Gives the name as ALL_OBJECTS spells it, since OCIDescribeAny compares the two as text. Null
// means a kind without a name here, OCI_PTYPE_UNK among them.
const char* typeOf(ub1 ptype)
{
    switch (ptype) {
    case OCI_PTYPE_TABLE:
        return "TABLE";
    case OCI_PTYPE_VIEW:
        return "VIEW";
    case OCI_PTYPE_PROC:
        return "PROCEDURE";
    case OCI_PTYPE_FUNC:
        return "FUNCTION";
    case OCI_PTYPE_PKG:
        return "PACKAGE";
    case OCI_PTYPE_TYPE:
        return "TYPE";
    case OCI_PTYPE_SYN:
        return "SYNONYM";
    case OCI_PTYPE_SEQ:
        return "SEQUENCE";
    default:
        return nullptr;
    }
}

} // namespace

extern "C" {

ZELVAR_OCI_EXPORT sword OCIDescribeAny(OCISvcCtx* svchp, OCIError* errhp, void* objptr, ub4 objnmLen,
                                       ub1 objptrTyp, ub1, ub1 objtyp, OCIDescribe* dschp)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto* dh = findAs<DescribeHandle>(dschp, OCI_HTYPE_DESCRIBE);
    ErrorHandle* eh = errorOf(errhp);
    // Checked ahead of guarded, which needs the error handle to record a message; a bad handle is
    // told by the return code alone.
    if (!svc || !dh || !eh || !objptr) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        if (objptrTyp != OCI_OTYPE_NAME)
            throw CallError(3001, "ORA-03001: unimplemented feature: OCIDescribeAny of an object reference");
        std::shared_ptr<Session> session = sessionOf(svc);
        // The name is taken by its given length and needs no terminator.
        const std::string full(static_cast<const char*>(objptr), objnmLen);
        auto [owner, name] = splitName(full);
        const char* wanted = typeOf(objtyp);
        if (objtyp != OCI_PTYPE_UNK && !wanted)
            throw CallError(3001, "ORA-03001: unimplemented feature: OCIDescribeAny of this kind of object");
        // unqualified names: the current schema, then public synonyms
        std::vector<std::string> owners;
        if (!owner.empty())
            owners.push_back(owner);
        else
            owners = {session->currentSchema(), "PUBLIC"};
        // The first owner that has the name decides. A type other than the one wanted ends the
        // search there as not found, without going on to PUBLIC.
        for (const std::string& o : owners) {
            auto r = rows(
                *session,
                "SELECT OBJECT_TYPE, OBJECT_ID FROM ALL_OBJECTS WHERE OWNER = :1 AND OBJECT_NAME = :2 AND "
                "OBJECT_TYPE IN "
                "('TABLE','VIEW','SYNONYM','SEQUENCE','PROCEDURE','FUNCTION','PACKAGE','TYPE')",
                {Value::text(o), Value::text(name)});
            if (r.empty()) continue;
            std::string type = ociDescribeText(r[0][0]);
            if (wanted && type != wanted) throw notFound(full);
            auto top = std::make_unique<DescribeParam>(dh->env);
            // Registered before it is filled. If describeObject throws, the unique_ptr destroys
            // the node and the Handle destructor takes it out of the registry again.
            registerOwned(top.get());
            describeObject(*session, *top, o, name, type, integer(r[0][1]));
            // Assigned last, so a describe that fails leaves the result of an earlier one in the
            // handle.
            dh->top = std::move(top);
            return OCI_SUCCESS;
        }
        throw notFound(full);
    });
}

} // extern "C"

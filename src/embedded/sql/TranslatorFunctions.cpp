// Function calls: stored functions, the functions with a syntax of their own, and the Oracle
// functions mapped to the server's or SQLite's.

#include "embedded/sql/Translator.h"

#include <map>
#include <set>

namespace zelvar::embedded {

// Turns one function call in the token list into SQL text for SQLite. The way in is functionCall,
// which tries a stored function first, then the forms with a syntax of their own, then a plain
// call whose name has to be in one of two tables. The helpers share the tokens in t, the
// parenthesis partners in match_ and the index i, which stands on the opening parenthesis at the
// start and just after the consumed tokens once a translation is returned. The order matters: an
// earlier step hides a later one, and a name no step accepts ends as ORA-00904.
std::string Translator::storedCall(const std::string& owner, const std::string& unit, const std::string& name,
                                   const std::string& args) const
{
    // storedCallError says whether the current place in the statement admits stored functions:
    // zero lets the call through, 904 and 25007 raise their own errors, and any other value ends
    // as ORA-04044. The check comes before any text is built.
    if (storedCallError == 904) throw OraError(904, "ORA-00904: \"" + name + "\": invalid identifier");
    if (storedCallError == 25007)
        throw OraError(25007, "ORA-25007: functions or methods not allowed in WHEN clause");
    if (storedCallError)
        throw OraError(4044, "ORA-04044: procedure, function, package, or type is not allowed here");
    // With a viewOwner set, the call goes to zv_call_as with that owner as an extra first
    // argument; owner, unit, name and the arguments then follow in the same order for both
    // functions.
    std::string call = viewOwner.empty() ? "zv_call(" : "zv_call_as(" + quoteLiteral(viewOwner) + ", ";
    return call + quoteLiteral(owner) + ", " + quoteLiteral(unit) + ", " + quoteLiteral(name) +
           (args.empty() ? "" : ", " + args) + ")";
}

// A call of a stored function (standalone or of a package), or false when the name is none.
// Kept apart from the common path, as is every special form below: the translation recurses
// once per nested call, so the frame of the common path is what the nesting limit pays for.
[[gnu::noinline]] bool Translator::storedFunctionCall(const std::vector<size_t>& parts, size_t& i,
                                                      std::string& out)
{
    // On entry i is the index of the opening parenthesis. It moves only when a stored function is
    // found, so after false the caller can try the next kind of call from the same place.
    const size_t open = i;
    const size_t close = match_[open];
    const std::string& fn = t[parts.back()].text;
    // a stored function, standalone or of a package
    {
        // The owner starts as the session's schema and changes only when the first part of the
        // name turns out to be a schema. An empty unit after the tests below means that nothing
        // matched.
        std::string owner = s.schema, unit, name;
        auto has = [&](const std::string& o, const std::string& n, const char* type) {
            return !dictionaryRows(s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                                   {Value::text(o), Value::text(n), Value::text(type)})
                        .empty();
        };
        // The first match wins. A.F is looked up as function F of schema A before it is taken as F
        // in package A of the session's schema. A standalone function has unit and name alike,
        // which sets it apart from a package's function.
        if (parts.size() == 1 && has(s.schema, fn, "FUNCTION"))
            unit = name = fn;
        else if (parts.size() == 2 && has(nameOf(parts[0]), fn, "FUNCTION")) {
            owner = nameOf(parts[0]);
            unit = name = fn;
        } else if (parts.size() == 2 && has(s.schema, nameOf(parts[0]), "PACKAGE BODY")) {
            // Only the existence of the package body is checked here, not that it holds a function
            // of this name. Once the body exists the call counts as stored, and the later steps
            // never see it.
            unit = nameOf(parts[0]);
            name = fn;
        } else if (parts.size() == 3 && has(nameOf(parts[0]), nameOf(parts[1]), "PACKAGE BODY")) {
            owner = nameOf(parts[0]);
            unit = nameOf(parts[1]);
            name = fn;
        }
        if (!unit.empty()) {
            // named arguments (name => value) go as pairs after a marker, positional ones
            // before them with an empty name
            const auto pieces =
                open + 1 < close ? splitTop(open + 1, close, ",") : std::vector<std::pair<size_t, size_t>>();
            // One named argument switches the whole list to the marked form, so this has to be
            // known before the first argument is written.
            bool named = false;
            for (auto [y, x] : pieces)
                named = named || (x > y + 1 && t[y + 1].is("=>"));
            std::string args;
            if (named) {
                // For example, F(1, B => 2) becomes the marker, then '', 1, then 'B', 2. After the
                // marker the arguments come in pairs of name and value, so a positional one needs
                // its empty name to keep the pairs in step.
                args = "'" + std::string(namedCallMarker) + "'";
                for (auto [y, x] : pieces) {
                    const bool isNamed = x > y + 1 && t[y + 1].is("=>");
                    // A named argument's value starts two tokens on, after the name and the arrow.
                    args += ", " + quoteLiteral(isNamed ? nameOf(y) : std::string()) + ", " +
                            expr(isNamed ? y + 2 : y, x);
                }
            } else
                args = expr(open + 1, close);
            i = close + 1;
            out = storedCall(owner, unit, name, args);
            return true;
        }
    }
    return false;
}

// The functions with a syntax of their own (CAST, EXTRACT, TRIM, DECODE, LISTAGG) and the
// package functions SQL may call; false for a common function.
[[gnu::noinline]] bool Translator::specialFunctionCall(const std::vector<size_t>& parts, size_t& i, size_t e,
                                                       std::string& out)
{
    // As in storedFunctionCall, i is on the opening parenthesis here. Unlike there, it may already
    // have moved when this returns false, so the caller must work from its own copy of the
    // position.
    const size_t open = i;
    const size_t close = match_[open];
    const std::string& fn = t[parts.back()].text;
    // DBMS_LOB.GETLENGTH in SQL: characters of a CLOB, bytes of a BLOB
    if ((parts.size() == 2 || (parts.size() == 3 && nameOf(parts[0]) == "SYS")) &&
        nameOf(parts[parts.size() - 2]) == "DBMS_LOB" && fn == "GETLENGTH") {
        std::string args = expr(open + 1, close);
        i = close + 1;
        {
            out = "zv_lob_length(" + args + ")";
            return true;
        }
    }
    // TRANSLATE(text USING CHAR_CS | NCHAR_CS): both character sets are UTF-8, so the text
    // stays as it is
    if (parts.size() == 1 && fn == "TRANSLATE") {
        // findTop gives back close when the word is absent. TRANSLATE with its comma-separated
        // arguments therefore drops out of this block and is translated as a common function.
        const size_t using_ = findTop(open + 1, close, "USING");
        if (using_ < close) {
            if (using_ == open + 1) error(936, "ORA-00936: missing expression", using_);
            // Exactly one token may stand between USING and the closing parenthesis, and it must
            // be one of the two character set names.
            if (using_ + 2 != close || !(t[using_ + 1].is("CHAR_CS") || t[using_ + 1].is("NCHAR_CS")))
                error(905, "ORA-00905: missing keyword", using_ + 1);
            out = "(" + expr(open + 1, using_) + ")";
            i = close + 1;
            return true;
        }
    }
    // DUMP(value [, format [, start [, length]]]): the value's type code goes along, as the
    // stored value does not tell a DATE from a text
    if (parts.size() == 1 && fn == "DUMP") {
        auto args = splitTop(open + 1, close, ",");
        if (args.empty() || args[0].first >= args[0].second)
            error(938, "ORA-00938: not enough arguments for function", open);
        if (args.size() > 4) error(939, "ORA-00939: too many arguments for function", open);
        // Zero stays in place when the translator has no type hint for the expression, so zv_dump
        // gets a code in every case.
        int code = 0;
        switch (hintOf(args[0].first, args[0].second)) {
        case TypeHint::Number:
            code = 2;
            break;
        case TypeHint::Date:
            code = 12;
            break;
        case TypeHint::Timestamp:
            code = 180;
            break;
        case TypeHint::Text:
            // A text argument that is a single string literal gets 96 and other text gets 1:
            // DUMP('abc') passes 96, while a text column passes 1.
            code = args[0].second == args[0].first + 1 && t[args[0].first].kind == Token::String ? 96 : 1;
            break;
        case TypeHint::Clob:
            // The two LOB cases have no break because they count on error() not returning.
            error(932, "ORA-00932: inconsistent datatypes: expected - got CLOB", args[0].first);
        case TypeHint::Blob:
            error(932, "ORA-00932: inconsistent datatypes: expected - got BLOB", args[0].first);
        default:
            break;
        }
        std::string call = "zv_dump(" + expr(args[0].first, args[0].second) + ", " + std::to_string(code);
        // Missing optional arguments are filled with NULL, so zv_dump is always called with five:
        // one optional argument, as in DUMP(x, 16), gives x, the type code, 16, NULL, NULL.
        for (size_t k = 1; k < 4; ++k)
            call += ", " + (k < args.size() ? expr(args[k].first, args[k].second) : std::string("NULL"));
        out = call + ")";
        i = close + 1;
        return true;
    }
    // DBMS_LOB.GETCHUNKSIZE in SQL: the data a chunk of an 8 KB block holds
    if ((parts.size() == 2 || (parts.size() == 3 && nameOf(parts[0]) == "SYS")) &&
        nameOf(parts[parts.size() - 2]) == "DBMS_LOB" && fn == "GETCHUNKSIZE") {
        auto args = splitTop(open + 1, close, ",");
        if (args.size() != 1 || args[0].first >= args[0].second)
            error(909, "ORA-00909: invalid number of arguments", open);
        // The argument is only tested for NULL; its content has no influence on the number
        // returned.
        out = "(CASE WHEN (" + expr(args[0].first, args[0].second) + ") IS NULL THEN NULL ELSE 8132 END)";
        i = close + 1;
        return true;
    }
    // UTL_RAW's common functions
    if ((parts.size() == 2 || (parts.size() == 3 && nameOf(parts[0]) == "SYS")) &&
        nameOf(parts[parts.size() - 2]) == "UTL_RAW" &&
        (fn == "CAST_TO_RAW" || fn == "CAST_TO_VARCHAR2" || fn == "LENGTH" || fn == "SUBSTR" ||
         fn == "CONCAT")) {
        std::string args = expr(open + 1, close);
        i = close + 1;
        // The server's name is the prefix plus the lower-case function name, so CAST_TO_RAW
        // becomes zv_utl_raw_cast_to_raw. A function added to the condition above needs a server
        // function named by the same pattern.
        std::string lower = fn;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        {
            out = "zv_utl_raw_" + lower + "(" + args + ")";
            return true;
        }
    }
    // A qualified name that is neither a stored function nor one of the package functions above
    // ends here, with its full dotted name in the message. Everything below can therefore test fn
    // alone.
    if (parts.size() > 1) {
        std::string full;
        for (size_t p : parts)
            full += (full.empty() ? "" : ".") + nameOf(p);
        error(904, "ORA-00904: \"" + full + "\": invalid identifier", parts[0]);
    }
    // Set once for all the forms below, including when none of them matches. LISTAGG depends on
    // it, as it goes on reading at i for its WITHIN GROUP part.
    i = close + 1;
    if (fn == "CAST") {
        size_t as = findTop(open + 1, close, "AS");
        if (as == close) error(905, "ORA-00905: missing keyword", close);
        std::string type = t[as + 1].text;
        std::string target = "TEXT";
        // NUMBER(p[,s]) / DECIMAL(p[,s]) round to the scale and refuse a value past the precision
        // (ORA-01438), INTEGER is NUMBER(38,0)
        bool decimal = type == "NUMBER" || type == "DECIMAL" || type == "NUMERIC" || type == "DEC";
        if ((decimal && t[as + 2].is("(")) || type == "INTEGER" || type == "INT" || type == "SMALLINT") {
            // These defaults serve the integer types: CAST(x AS INTEGER) becomes
            // zv_store_number(zv_num(x), 38, 0), while NUMBER(5,2) replaces them with 5 and 2.
            std::string p = "38", sc = "0";
            if (decimal) {
                size_t m = match_[as + 2];
                auto args = splitTop(as + 3, m, ",");
                // Reads one precision or scale: a single token of digits, with a minus allowed
                // before it as a token of its own. This admits a negative scale such as
                // NUMBER(5,-2); a negative precision also gets through here but fails the range
                // check below.
                auto number = [&](std::pair<size_t, size_t> a) {
                    bool minus = a.first < a.second && t[a.first].is("-");
                    size_t at = a.first + (minus ? 1 : 0);
                    if (a.second != at + 1 || t[at].kind != Token::Number ||
                        t[at].text.find_first_not_of("0123456789") != std::string::npos)
                        error(2017, "ORA-02017: integer value required", a.first);
                    return (minus ? "-" : "") + t[at].text;
                };
                // The star stands for the full precision, and a scale after it is still read:
                // NUMBER(*, 2) gives 38 and 2.
                if (t[as + 3].is("*")) // NUMBER(*, s)
                    p = "38";
                else
                    p = number(args[0]);
                sc = args.size() > 1 ? number(args[1]) : "0";
                int pv = std::atoi(p.c_str());
                if (pv < 1 || pv > 38)
                    error(1727, "ORA-01727: numeric precision specifier is out of range (1 to 38)", as + 3);
            }
            {
                out = "zv_store_number(zv_num(" + expr(open + 1, as) + "), " + p + ", " + sc + ")";
                return true;
            }
        }
        if (type == "NUMBER" || type == "INTEGER" || type == "INT" || type == "FLOAT" || type == "DECIMAL")
            target = "NUMERIC";
        // DATE and TIMESTAMP go to functions of the server, since SQLite has no date type that its
        // own CAST could convert to.
        if (type == "DATE") {
            out = "zv_cast_date(" + expr(open + 1, as) + ")";
            return true;
        }
        if (type == "TIMESTAMP") {
            out = "zv_to_timestamp(" + expr(open + 1, as) + ")";
            return true;
        }
        {
            out = "CAST(" + expr(open + 1, as) + " AS " + target + ")";
            return true;
        }
    }
    if (fn == "EXTRACT") {
        size_t from = findTop(open + 1, close, "FROM");
        if (from == close) error(905, "ORA-00905: missing keyword", close);
        {
            // The field word is passed as text: EXTRACT(YEAR FROM d) becomes zv_extract('YEAR',
            // d).
            out = "zv_extract(" + quoteLiteral(t[open + 1].text) + ", " + expr(from + 1, close) + ")";
            return true;
        }
    }
    if (fn == "TRIM") {
        size_t from = findTop(open + 1, close, "FROM");
        // Only the form with FROM needs rewriting. TRIM(x) has no FROM, leaves this block and goes
        // through as a common function.
        if (from < close) {
            size_t k = open + 1;
            std::string mode = "BOTH";
            if (t[k].is("LEADING") || t[k].is("TRAILING") || t[k].is("BOTH")) mode = t[k++].text;
            // Without a set the blank is trimmed, and the mode is BOTH unless given. TRIM(LEADING
            // '0' FROM x) becomes ltrim(x, '0'): SQLite takes the source first and the set second,
            // the reverse of the order here.
            std::string set = k < from ? expr(k, from) : "' '";
            std::string src = expr(from + 1, close);
            const char* f = mode == "LEADING" ? "ltrim(" : mode == "TRAILING" ? "rtrim(" : "trim(";
            {
                out = f + src + ", " + set + ")";
                return true;
            }
        }
    }
    if (fn == "DECODE") {
        // as CASE, so that only the chosen result is evaluated (a division by zero in a
        // result not taken raises nothing); decode() still does the NULL-matching compare
        auto args = splitTop(open + 1, close, ",");
        if (args.size() < 3) error(938, "ORA-00938: not enough arguments for function", open);
        // The subject is translated once and its text repeated in each WHEN.
        const std::string subject = expr(args[0].first, args[0].second);
        std::string call = "(CASE";
        size_t k = 1;
        // Takes the arguments after the subject in pairs of search value and result. With six
        // arguments k runs 1, 3 and stops at 5, where the single one left becomes the ELSE; with
        // five nothing is left, and the CASE gives NULL when no value matches.
        for (; k + 1 < args.size(); k += 2)
            call += " WHEN decode(" + subject + ", " + expr(args[k].first, args[k].second) +
                    ", 1) = 1 THEN " + expr(args[k + 1].first, args[k + 1].second);
        if (k < args.size()) call += " ELSE " + expr(args[k].first, args[k].second);
        {
            out = call + " END)";
            return true;
        }
    }
    if (fn == "LISTAGG") {
        // LISTAGG(value [, delimiter]) WITHIN GROUP (ORDER BY key [ASC|DESC], ...): from version 11
        if (s.database->major < 11) error(904, "ORA-00904: \"LISTAGG\": invalid identifier", parts[0]);
        if (size_t on = findTop(open + 1, close, "ON"); on < close)
            error(907, "ORA-00907: missing right parenthesis", on); // ON OVERFLOW came later
        auto args = splitTop(open + 1, close, ",");
        if (args.empty() || args.size() > 2 || args[0].first >= args[0].second)
            error(938, "ORA-00938: not enough arguments for function", open);
        std::string call = "zv_listagg(" + expr(args[0].first, args[0].second) + ", " +
                           (args.size() > 1 ? expr(args[1].first, args[1].second) : std::string("NULL"));
        if (!(i < e && t[i].is("WITHIN") && t[i + 1].is("GROUP") && t[i + 2].is("(") &&
              t[i + 3].is("ORDER") && t[i + 4].is("BY")))
            error(2000, "ORA-02000: missing WITHIN keyword", i);
        const size_t m = match_[i + 2];
        // The sort keys start five tokens on, after WITHIN GROUP ( ORDER BY. Each is passed as a
        // pair of expression and direction flag, so ORDER BY a DESC, b adds a, 1, b, 0 to the
        // call.
        for (auto [kb, ke] : splitTop(i + 5, m, ",")) {
            bool desc = false;
            // This suffix has to come off first, as it is written after ASC or DESC and would hide
            // the direction from the test below.
            if (ke > kb + 2 && t[ke - 2].is("NULLS"))
                ke -= 2; // NULLS FIRST|LAST: Oracle's default order kept
            // The decrement also removes the direction word from the range, so that expr sees the
            // key alone. The length test keeps a key of one token from being taken for a
            // direction.
            if (ke > kb + 1 && (t[ke - 1].is("ASC") || t[ke - 1].is("DESC"))) desc = t[--ke].is("DESC");
            call += ", " + expr(kb, ke) + (desc ? ", 1" : ", 0");
        }
        i = m + 1;
        if (i < e && t[i].is("OVER")) error(3001, "ORA-03001: unimplemented feature: LISTAGG OVER", i);
        {
            out = call + ")";
            return true;
        }
    }
    // Known but unsupported names are caught here to report ORA-03001; the common path would call
    // them invalid identifiers.
    if (fn == "CURSOR" || fn == "GROUPING" || fn == "GROUPING_ID" || fn == "ROLLUP" || fn == "CUBE")
        error(3001, "ORA-03001: unimplemented feature: " + fn + (fn == "CURSOR" ? " expression" : ""),
              parts[0]);
    return false;
}

namespace {

// The Oracle functions the server answers under a name of its own.
[[gnu::noinline]] const std::map<std::string, std::string>& renamedFunctions()
{
    // Several of these, such as ROUND, SUBSTR and SUM, are also SQLite built-ins, and the new name
    // is what keeps the call away from them. This map is searched before the set below, so a
    // function needs an entry in only one of the two.
    static const std::map<std::string, std::string> rename = {
        {"NVL", "zv_nvl"},           {"TRUNC", "zv_trunc"},     {"ROUND", "zv_round"},
        {"SUBSTR", "zv_substr"},     {"SUBSTRB", "zv_substr"},  {"INSTR", "zv_instr"},
        {"REPLACE", "zv_replace"},   {"CEIL", "zv_ceil"},       {"FLOOR", "zv_floor"},
        {"LENGTHB", "zv_lengthb"},   {"CONCAT", "zv_concat"},   {"MOD", "zv_mod"},
        {"GREATEST", "zv_greatest"}, {"LEAST", "zv_least"},     {"CHR", "zv_chr"},
        {"ASCII", "zv_ascii"},       {"TO_CLOB", "zv_to_clob"}, {"TO_NCLOB", "zv_to_clob"},
        {"SUM", "zv_sum"},           {"AVG", "zv_avg"},         {"POWER", "zv_power"},
        {"ABS", "zv_abs"},           {"SIGN", "zv_sign"}};
    return rename;
}

// The Oracle functions SQLite answers under their own names (the server's and SQLite's
// built-in ones that Oracle has too). Any other name is no function: SQLite's own ones
// (sqlite_version, load_extension, fts3_tokenizer, ...) never see a client's call.
[[gnu::noinline]] const std::set<std::string>& oracleFunctionNames()
{
    // A name in this set is passed on unchanged, so adding one exposes whatever SQLite or the
    // server has registered under it. TRIM and TRANSLATE are listed for the plain forms that
    // specialFunctionCall leaves alone; CAST or DECODE need no entry, as that function always
    // settles them.
    static const std::set<std::string> oracleFunctions = {"ACOS",
                                                          "ADD_MONTHS",
                                                          "ASIN",
                                                          "ATAN",
                                                          "ATAN2",
                                                          "BFILENAME",
                                                          "BITAND",
                                                          "COALESCE",
                                                          "COS",
                                                          "COSH",
                                                          "COUNT",
                                                          "CUME_DIST",
                                                          "DENSE_RANK",
                                                          "EMPTY_BLOB",
                                                          "EMPTY_CLOB",
                                                          "EXP",
                                                          "FIRST_VALUE",
                                                          "FROM_TZ",
                                                          "HEXTORAW",
                                                          "INITCAP",
                                                          "LAG",
                                                          "LAST_DAY",
                                                          "LAST_VALUE",
                                                          "LEAD",
                                                          "LENGTH",
                                                          "LN",
                                                          "LOG",
                                                          "LOWER",
                                                          "LPAD",
                                                          "LTRIM",
                                                          "MAX",
                                                          "MIN",
                                                          "MONTHS_BETWEEN",
                                                          "NTH_VALUE",
                                                          "NTILE",
                                                          "NULLIF",
                                                          "NUMTODSINTERVAL",
                                                          "NUMTOYMINTERVAL",
                                                          "NVL2",
                                                          "PERCENT_RANK",
                                                          "RANK",
                                                          "RAWTOHEX",
                                                          "REGEXP_COUNT",
                                                          "REGEXP_INSTR",
                                                          "REGEXP_LIKE",
                                                          "REGEXP_REPLACE",
                                                          "REGEXP_SUBSTR",
                                                          "ROW_NUMBER",
                                                          "RPAD",
                                                          "RTRIM",
                                                          "SIN",
                                                          "SINH",
                                                          "SQRT",
                                                          "STDDEV",
                                                          "SYS_CONTEXT",
                                                          "TAN",
                                                          "TANH",
                                                          "TO_BINARY_DOUBLE",
                                                          "TO_BINARY_FLOAT",
                                                          "TO_BLOB",
                                                          "TO_CHAR",
                                                          "TO_DATE",
                                                          "TO_DSINTERVAL",
                                                          "TO_NUMBER",
                                                          "TO_TIMESTAMP",
                                                          "TO_TIMESTAMP_TZ",
                                                          "TO_YMINTERVAL",
                                                          "TRANSLATE",
                                                          "TRIM",
                                                          "UNISTR",
                                                          "UPPER",
                                                          "USERENV",
                                                          "VARIANCE",
                                                          "VSIZE"};
    return oracleFunctions;
}

} // namespace

std::string Translator::functionCall(const std::vector<size_t>& parts, size_t& i, size_t e, bool storedOnly)
{
    // Both positions are saved before the helpers run, because i is passed to them by reference
    // and may come back changed.
    const size_t open = i;
    const size_t close = match_[open];
    const std::string& fn = t[parts.back()].text;
    if (parts.size() == 1 && t[parts[0]].kind == Token::Ident && fn == "SYS_CONNECT_BY_PATH")
        return hierarchyPath(parts[0], i);
    {
        std::string out;
        // Stored functions come before the built-in ones, so a function named NVL in the session's
        // schema is called in place of Oracle's.
        if (storedFunctionCall(parts, i, out)) return out;
    }
    // An empty string tells a caller that asked for stored functions only that this is none; i
    // still stands on the opening parenthesis.
    if (storedOnly) return std::string();
    {
        std::string out;
        if (specialFunctionCall(parts, i, e, out)) return out;
    }
    std::string args;
    i = close + 1;
    std::string name = fn;
    const auto& rename = renamedFunctions();
    const auto& oracleFunctions = oracleFunctionNames();
    auto r = rename.find(fn);
    if (r != rename.end())
        name = r->second;
    else if (t[parts.back()].kind != Token::Ident || !oracleFunctions.count(fn))
        error(904, "ORA-00904: \"" + fn + "\": invalid identifier", parts.back());
    if (fn == "COUNT" || fn == "SUM" || fn == "AVG" || fn == "MIN" || fn == "MAX") {
        args = expr(open + 1, close);
    } else if (t[open + 1].is("SELECT")) {
        args = query(open + 1, close, false);
    } else
        args = expr(open + 1, close);
    std::string out = name + "(" + args + ")";
    if (i < e && t[i].is("OVER")) {
        if (!t[i + 1].is("(")) error(906, "ORA-00906: missing left parenthesis", i + 1);
        size_t m = match_[i + 1];
        // The old value is put back afterwards rather than false, so that a window nested in
        // another leaves the outer one's flag set.
        bool saved = inWindow_;
        inWindow_ = true;
        std::string window;
        // What stands before ORDER, such as PARTITION BY, goes through expr, and the rest through
        // orderBy from two tokens on, after ORDER BY. Without ORDER the whole window goes through
        // expr.
        size_t ob = findTop(i + 2, m, "ORDER");
        if (ob < m)
            window = expr(i + 2, ob) + " ORDER BY " + orderBy(ob + 2, m);
        else
            window = expr(i + 2, m);
        inWindow_ = saved;
        out += " OVER (" + window + ")";
        // The window belongs to the call, so i moves on past its closing parenthesis too.
        i = m + 1;
    }
    return out;
}

} // namespace zelvar::embedded

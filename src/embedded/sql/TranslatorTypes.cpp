// The types of expressions: the hints a select list's columns get, exact declared types, and
// what the describe of a column says.

#include "embedded/sql/Translator.h"

#include <map>
#include <set>

namespace zelvar::embedded {

// Works out the type of a select-list expression in two strengths. hintOf sorts a token range into
// a coarse TypeHint by recursion, handing plain names to columnHint, which asks the dictionary;
// exactTypeOf gives a full declared type as text for the few forms that state one. expressionType
// reads the translator's exactTypes and hints by column name, the exact type first, and
// describeDeclType turns such a type text into the sizes and codes of a ColumnInfo. Token ranges
// are half-open, from b up to but not including e, and match_ gives the index of a parenthesis's
// partner. Unknown or an empty string means that no type was determined.
TypeHint Translator::columnHint(size_t b, size_t e) const
{
    // NAME or ALIAS.NAME of a table or view of the current query level
    std::string alias, column;
    if (e - b == 1 && t[b].isName())
        column = nameOf(b);
    else if (e - b == 3 && t[b].isName() && t[b + 1].is(".") && t[b + 2].isName()) {
        alias = nameOf(b);
        column = nameOf(b + 2);
    } else
        return TypeHint::Unknown;
    // Without a scope there is no FROM list to search, and back() on an empty container is
    // undefined.
    if (scopes_.empty()) return TypeHint::Unknown;
    // Only the innermost scope is searched, so a name that belongs solely to an outer query gives
    // Unknown. An unqualified name takes its type from the first item, in FROM order, that has
    // such a column.
    for (const FromItem& item : scopes_.back()->items) {
        if (item.ref.type.empty() || (!alias.empty() && item.alias != alias)) continue;
        auto rows =
            dictionaryRows(s,
                           "SELECT DATA_TYPE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                           "COLUMN_NAME=?3",
                           {Value::text(item.ref.owner), Value::text(item.ref.name), Value::text(column)});
        // A miss moves on to the next item, since an unqualified column may belong to a later
        // table.
        if (rows.empty()) continue;
        const std::string type = rows[0].str(0);
        // rfind(x, 0) == 0 tests for a prefix, so BINARY_FLOAT and BINARY_DOUBLE both match here.
        if (type == "NUMBER" || type == "FLOAT" || type == "INTEGER" || type.rfind("BINARY_", 0) == 0)
            return TypeHint::Number;
        if (type == "DATE") return TypeHint::Date;
        // The prefix test also takes names with a precision or zone after them, such as
        // TIMESTAMP(6) WITH TIME ZONE.
        if (type.rfind("TIMESTAMP", 0) == 0) return TypeHint::Timestamp;
        if (type.rfind("INTERVAL", 0) == 0) return TypeHint::Interval;
        if (type == "CLOB" || type == "NCLOB") return TypeHint::Clob;
        if (type == "BLOB") return TypeHint::Blob;
        // The column exists, so whatever the tests above did not match, such as VARCHAR2 or CHAR,
        // counts as text; Unknown is kept for columns that were not found.
        return TypeHint::Text;
    }
    return TypeHint::Unknown;
}

// The tests run from the narrowest form to the widest: single tokens, literals, qualified names,
// enclosing parentheses, operators, CASE, then function calls. Each recursion passes depth + 1 so
// that the nesting limit ends it.
TypeHint Translator::hintOf(size_t b, size_t e, int depth) const
{
    // past the nesting limit the translation fails anyway
    if (b >= e || depth > maxSqlNesting) return TypeHint::Unknown;
    // Every one-token range returns from this block, so the code after it can read t[b + 1] inside
    // the range.
    if (e - b == 1) {
        const Token& tk = t[b];
        if (tk.kind == Token::String) return TypeHint::Text;
        if (tk.kind == Token::Number) return TypeHint::Number;
        // The pseudo-columns are tested before columnHint, which would otherwise look them up as
        // ordinary column names.
        if (tk.is("SYSDATE")) return TypeHint::Date;
        if (tk.is("SYSTIMESTAMP")) return TypeHint::Timestamp;
        if (tk.is("ROWNUM")) return TypeHint::Number;
        if (tk.is("ROWID")) return TypeHint::Rowid;
        if (tk.is("USER")) return TypeHint::Text;
        return columnHint(b, e);
    }
    // This has to precede the general ALIAS.NAME case below, which would search the dictionary for
    // a column called ROWID.
    if (e - b == 3 && t[b + 1].is(".") && t[b + 2].is("ROWID")) return TypeHint::Rowid;
    if (e - b == 2 && t[b + 1].kind == Token::String && (t[b].is("DATE") || t[b].is("TIMESTAMP")))
        return t[b].is("DATE") ? TypeHint::Date : TypeHint::Timestamp;
    // The literal must fill the whole range. INTERVAL '1' DAY + SYSDATE ends its literal early and
    // goes on to the operator scan.
    if (t[b].is("INTERVAL") && intervalLiteralEnd(b) == e) return TypeHint::Interval;
    if (e - b == 3 && t[b + 1].is(".")) return columnHint(b, e);
    // Comparing with match_ matters: (A) + (B) also starts and ends with parentheses, but the
    // first one closes before e - 1, so it must not be stripped.
    if (t[b].is("(") && match_[b] == e - 1) return hintOf(b + 1, e - 1, depth + 1);
    // concatenation anywhere at top level gives text; arithmetic a number, or a date for
    // a date plus or minus days
    bool arithmetic = false, minus = false;
    size_t firstOperandEnd = e;
    // Parenthesized groups are jumped over, so only operators outside them count. A || decides at
    // once, even after an arithmetic operator has been seen.
    for (size_t k = b; k < e; ++k) {
        if (t[k].is("(")) {
            k = match_[k];
            continue;
        }
        if (t[k].is("||")) return TypeHint::Text;
        // k > b keeps a leading sign from being taken for an operator between two operands.
        if (k > b && (t[k].is("+") || t[k].is("-") || t[k].is("*") || t[k].is("/"))) {
            if (!arithmetic) {
                // Only the first operator is recorded: the expression is split into its first
                // operand and everything after that operator. For SYSDATE - 1 the first operand is
                // SYSDATE, minus is true and the rest is 1.
                firstOperandEnd = k;
                minus = t[k].is("-");
            }
            arithmetic = true;
        }
    }
    if (arithmetic) {
        TypeHint first = hintOf(b, firstOperandEnd, depth + 1);
        const bool additive = minus || t[firstOperandEnd].is("+");
        // a bind's value decides: a DATE or TIMESTAMP bind plus days or an interval is a datetime
        if (additive && first == TypeHint::Unknown && firstOperandEnd == b + 1 && t[b].kind == Token::Bind)
            return TypeHint::Unknown;
        if (first == TypeHint::Interval) {
            // an interval plus a datetime is a datetime; plus an interval, an interval
            TypeHint second = hintOf(firstOperandEnd + 1, e, depth + 1);
            // firstOperandEnd + 2 == e means that the second operand is a single token; when that
            // is a bind, its type is not known here, so neither is the sum's.
            if (second == TypeHint::Unknown && firstOperandEnd + 2 == e && t[e - 1].kind == Token::Bind)
                return TypeHint::Unknown;
            // An interval multiplied or divided by a number also ends here and stays an interval,
            // because the second operand is not a datetime.
            return second == TypeHint::Date || second == TypeHint::Timestamp ? second : TypeHint::Interval;
        }
        if (first == TypeHint::Date || first == TypeHint::Timestamp) {
            TypeHint second = hintOf(firstOperandEnd + 1, e, depth + 1);
            // a TIMESTAMP plus or minus an interval stays one (days added make a DATE)
            if (first == TypeHint::Timestamp && second == TypeHint::Interval) return TypeHint::Timestamp;
            // SYSDATE - 7 gives Date, and so does subtracting an operand of unknown type. Only a
            // datetime minus a datetime goes on to the line below: SYSDATE - SYSDATE gives Number,
            // SYSTIMESTAMP - SYSDATE gives Interval.
            if (!minus || (second != TypeHint::Date && second != TypeHint::Timestamp)) return TypeHint::Date;
            // DATE - DATE gives days; with a TIMESTAMP on either side, an interval
            return first == TypeHint::Timestamp || second == TypeHint::Timestamp ? TypeHint::Interval
                                                                                 : TypeHint::Number;
        }
        // a number times an interval is an interval
        if (t[firstOperandEnd].is("*") && hintOf(firstOperandEnd + 1, e, depth + 1) == TypeHint::Interval)
            return TypeHint::Interval;
        // Reached also when the operands' types are unknown: other arithmetic is taken to be
        // numeric.
        return TypeHint::Number;
    }
    if (t[b].is("CASE")) {
        // the type of the first result
        for (size_t k = b + 1; k < e; ++k) {
            // Keywords inside parentheses belong to a nested expression and must not be mistaken
            // for this CASE's own.
            if (t[k].is("(")) {
                k = match_[k];
                continue;
            }
            if (t[k].is("THEN") || t[k].is("ELSE")) {
                // The result runs from after THEN to the next WHEN, ELSE or END outside
                // parentheses. In CASE WHEN A = 1 THEN 'X' ELSE 2 END it is the one token 'X', so
                // the hint is Text.
                size_t r = k + 1;
                while (r < e && !t[r].is("WHEN") && !t[r].is("ELSE") && !t[r].is("END")) {
                    if (t[r].is("(")) r = match_[r];
                    ++r;
                }
                // The first result decides alone; later branches are not consulted, even if this
                // one gives Unknown.
                return hintOf(k + 1, r, depth + 1);
            }
        }
    }
    // The call must span the whole range: its closing parenthesis has to be the last token.
    if (t[b].kind == Token::Ident && t[b + 1].is("(") && match_[b + 1] == e - 1) {
        static const std::set<std::string> text = {
            "TO_CHAR", "RPAD",          "LPAD",           "SUBSTR",  "UPPER",     "LOWER",
            "TRIM",    "LTRIM",         "RTRIM",          "REPLACE", "TRANSLATE", "INITCAP",
            "CHR",     "CONCAT",        "SYS_CONTEXT",    "USERENV", "RAWTOHEX",  "DUMP",
            "SUBSTRB", "REGEXP_SUBSTR", "REGEXP_REPLACE", "LISTAGG"};
        static const std::set<std::string> num = {"COUNT",
                                                  "SUM",
                                                  "AVG",
                                                  "LENGTH",
                                                  "LENGTHB",
                                                  "INSTR",
                                                  "MOD",
                                                  "ABS",
                                                  "CEIL",
                                                  "FLOOR",
                                                  "TO_NUMBER",
                                                  "SIGN",
                                                  "POWER",
                                                  "SQRT",
                                                  "STDDEV",
                                                  "VARIANCE",
                                                  "ROW_NUMBER",
                                                  "RANK",
                                                  "DENSE_RANK",
                                                  "MONTHS_BETWEEN",
                                                  "ASCII",
                                                  "VSIZE",
                                                  "BITAND",
                                                  "REGEXP_INSTR",
                                                  "REGEXP_COUNT",
                                                  "TO_BINARY_DOUBLE",
                                                  "TO_BINARY_FLOAT"};
        static const std::set<std::string> date = {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"};
        const std::string& f = t[b].text;
        if (text.count(f)) return TypeHint::Text;
        if (num.count(f)) return TypeHint::Number;
        if (date.count(f)) return TypeHint::Date;
        if (f == "TO_TIMESTAMP" || f == "TO_TIMESTAMP_TZ" || f == "FROM_TZ") return TypeHint::Timestamp;
        if (f == "TO_YMINTERVAL" || f == "TO_DSINTERVAL" || f == "NUMTOYMINTERVAL" || f == "NUMTODSINTERVAL")
            return TypeHint::Interval;
        if (f == "CAST") {
            // b + 2 is the first token after the opening parenthesis and e - 1 the closing one, so
            // the search stays within CAST's argument.
            const size_t as = findTop(b + 2, e - 1, "AS");
            if (as + 1 < e - 1) {
                // Only the type's first word is examined, so NUMBER(10,2) gives Number and
                // TIMESTAMP(3) WITH TIME ZONE gives Timestamp. A type not listed falls through to
                // Unknown.
                const std::string& type = t[as + 1].text;
                if (type == "DATE") return TypeHint::Date;
                if (type == "TIMESTAMP") return TypeHint::Timestamp;
                if (type == "NUMBER" || type == "INTEGER" || type == "INT" || type == "FLOAT" ||
                    type == "DECIMAL")
                    return TypeHint::Number;
                if (type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "NVARCHAR2" ||
                    type == "NCHAR")
                    return TypeHint::Text;
            }
        }
        if (f == "EMPTY_CLOB" || f == "TO_CLOB" || f == "TO_NCLOB") return TypeHint::Clob;
        if (f == "EMPTY_BLOB" || f == "TO_BLOB") return TypeHint::Blob;
        // functions whose result has the type of an argument: the first, the second
        // (NVL2), or the first result (DECODE)
        static const std::map<std::string, size_t> follow = {
            {"MAX", 0},         {"MIN", 0},        {"NVL", 0},   {"COALESCE", 0}, {"GREATEST", 0},
            {"LEAST", 0},       {"ROUND", 0},      {"TRUNC", 0}, {"NVL2", 1},     {"DECODE", 2},
            {"FIRST_VALUE", 0}, {"LAST_VALUE", 0}, {"LAG", 0},   {"LEAD", 0}};
        // The mapped value is a zero-based argument index. DECODE(A, 1, 'one', 'other') uses index
        // 2, which is 'one', and so gives Text.
        auto it = follow.find(f);
        if (it != follow.end()) {
            size_t argsBegin = b + 2;
            // In MAX(DISTINCT X) the keyword is not part of the argument and would spoil its hint.
            if (t[argsBegin].is("DISTINCT") || t[argsBegin].is("ALL")) ++argsBegin;
            auto args = splitTop(argsBegin, match_[b + 1], ",");
            // A call with too few arguments, such as DECODE with two, ends as Unknown instead of
            // reading past the list.
            if (it->second < args.size())
                return hintOf(args[it->second].first, args[it->second].second, depth + 1);
        }
    }
    return TypeHint::Unknown;
}

// Returns an empty string unless the expression itself fixes the type with its length or
// precision; expressionType then falls back to the hint.
std::string Translator::exactTypeOf(size_t b, size_t e) const
{
    if (b >= e) return {};
    if (t[b].is("(") && match_[b] == e - 1) return exactTypeOf(b + 1, e - 1);
    // The length is the byte count of the token's text, so ABC gives CHAR(3). An empty literal is
    // left out, which avoids a CHAR(0), and gets no exact type.
    if (e - b == 1 && t[b].kind == Token::String && !t[b].text.empty())
        return "CHAR(" + std::to_string(t[b].text.size()) + ")";
    if (e - b == 1 && t[b].is("USER")) return "VARCHAR2(30)";
    if (t[b].kind != Token::Ident || !t[b + 1].is("(") || match_[b + 1] != e - 1) return {};
    if (t[b].is("TO_NCLOB")) return "NCLOB";
    if (!t[b].is("CAST")) return {};
    const size_t as = findTop(b + 2, e - 1, "AS");
    if (as + 1 >= e - 1 || t[as + 1].kind != Token::Ident) return {};
    // the type as written: a name, then (precision [, scale] [BYTE|CHAR]) when given
    std::string type = t[as + 1].text;
    size_t k = as + 2;
    if (k < e - 1 && t[k].is("(")) {
        // Words are set off by a space except after a parenthesis or comma, giving VARCHAR2(20
        // CHAR) and NUMBER(10,2). The loop leaves k just past the closing parenthesis, where the
        // next check expects it.
        for (size_t m = match_[k]; k <= m; ++k)
            type += t[k].kind == Token::Op ? t[k].text
                                           : (t[k - 1].is("(") || t[k - 1].is(",") ? "" : " ") + t[k].text;
    }
    if (k != e - 1) return {}; // TIMESTAMP WITH TIME ZONE, INTERVAL ...: left to the hint
    static const std::set<std::string> exact = {"VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR",    "NCHAR",
                                                "NUMBER",   "RAW",     "FLOAT",     "INTEGER", "NCLOB"};
    // Only the name is looked up, but the text with its length is returned. CAST(X AS DATE) gets
    // an empty string here and is typed by its hint.
    return exact.count(t[as + 1].text) ? type : std::string();
}

// ---------------------------------------------------------------- describe

std::string expressionType(const Translator& tr, const std::string& column)
{
    // An entry with an empty type counts as no entry, so the hint still gets its chance.
    if (auto exact = tr.exactTypes.find(column); exact != tr.exactTypes.end() && !exact->second.empty())
        return exact->second;
    auto hint = tr.hints.find(column);
    switch (hint == tr.hints.end() ? TypeHint::Unknown : hint->second) {
    case TypeHint::Number:
        return "NUMBER";
    case TypeHint::Date:
        return "DATE";
    case TypeHint::Timestamp:
        return "TIMESTAMP(6)";
    case TypeHint::Clob:
        return "CLOB";
    case TypeHint::Blob:
        return "BLOB";
    case TypeHint::Rowid:
        return "ROWID";
    // Text, Interval and Unknown have no type text here, as the hint carries no length or interval
    // kind.
    default:
        return {};
    }
}

// Splits the text into a base name and up to two numbers, then fills the ColumnInfo by base name,
// using defaults for numbers not given.
ColumnInfo describeDeclType(const std::string& declIn)
{
    ColumnInfo c;
    std::string decl = upperAscii(declIn);
    // Without a parenthesis find gives npos, and substr then takes the whole string.
    std::string base = decl.substr(0, decl.find('('));
    // NUMBER (10,2) leaves a space after the name, which would defeat the comparisons below.
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    int a = 0, b = 0;
    // The flags tell a missing number from a zero: TIMESTAMP(0) gets scale 0, plain TIMESTAMP gets
    // 6.
    bool hasA = false, hasB = false;
    size_t p = decl.find('(');
    if (p != std::string::npos) {
        // atoi stops at the first character that is no digit, so 20 CHAR reads as 20, and the * of
        // NUMBER(*,0) reads as 0.
        a = std::atoi(decl.c_str() + p + 1);
        hasA = true;
        size_t comma = decl.find(',', p);
        if (comma != std::string::npos) {
            b = std::atoi(decl.c_str() + comma + 1);
            hasB = true;
        }
    }
    if (base == "VARCHAR2" || base == "VARCHAR" || base == "NVARCHAR2") {
        c.dataType = dtVarchar2;
        c.charSize = uint16_t(hasA ? a : 4000);
        c.dataSize = c.charSize;
        if (base == "NVARCHAR2") c.charsetForm = 2;
    } else if (base == "CHAR" || base == "NCHAR") {
        c.dataType = dtChar;
        c.charSize = uint16_t(hasA ? a : 1);
        c.dataSize = c.charSize;
        if (base == "NCHAR") c.charsetForm = 2;
    } else if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") {
        c.dataType = dtNumber;
        c.dataSize = 22;
        // NUMBER(10,2) gives precision 10 and scale 2; plain NUMBER gives 0 and 0.
        c.precision = int16_t(hasA ? a : 0);
        c.scale = int8_t(hasB ? b : 0);
    } else if (base == "INTEGER" || base == "INT" || base == "SMALLINT") {
        c.dataType = dtNumber;
        c.dataSize = 22;
        c.precision = 38;
    } else if (base == "FLOAT") {
        c.dataType = dtNumber;
        c.dataSize = 22;
        c.precision = int16_t(hasA ? a : 126);
        // A scale of -127 is how a FLOAT is told from other NUMBER columns; its precision counts
        // binary digits, 126 at most.
        c.scale = -127;
    } else if (base == "DATE") {
        c.dataType = dtDate;
        c.dataSize = 7;
    } else if (base.rfind("TIMESTAMP", 0) == 0) {
        // Any base that starts with TIMESTAMP comes here, and those other than the two zoned names
        // become the plain type. TIMESTAMP_TZ(3) gets size 13 and scale 3.
        c.dataType = base == "TIMESTAMP_TZ"    ? dtTimestampTz
                     : base == "TIMESTAMP_LTZ" ? dtTimestampLtz
                                               : dtTimestamp;
        c.dataSize = c.dataType == dtTimestampTz ? 13 : 11;
        c.scale = int8_t(hasA ? a : 6);
    } else if (base == "YEAR_TO_MONTH") {
        c.dataType = dtIntervalYm;
        c.dataSize = 5;
        c.precision = int16_t(hasA ? a : 2); // the leading field's digits
    } else if (base == "DAY_TO_SECOND") {
        c.dataType = dtIntervalDs;
        c.dataSize = 11;
        c.precision = int16_t(hasA ? a : 2);
        // DAY_TO_SECOND(3,2) gives precision 3 and scale 2; without numbers they are 2 and 6.
        c.scale = int8_t(hasB ? b : 6); // digits of the fraction of a second
    } else if (base == "LONGTEXT" || base == "LONG") {
        c.dataType = dtLong;
        c.dataSize = 0;
    } else if (base == "LONG RAW") {
        // The space inside LONG RAW survives, because only trailing spaces are trimmed from the
        // base name.
        c.dataType = dtLongRaw;
    } else if (base == "RAW") {
        c.dataType = dtRaw;
        c.dataSize = uint32_t(hasA ? a : 2000);
    } else if (base == "CLOB" || base == "NCLOB") {
        c.dataType = dtClob;
        c.dataSize = 4000;
        if (base == "NCLOB") c.charsetForm = 2;
    } else if (base == "BLOB") {
        c.dataType = dtBlob;
        c.dataSize = 4000;
    } else if (base == "BFILE") {
        c.dataType = dtBfile;
        c.dataSize = 530;
    } else if (base == "ROWID" || base == "UROWID") {
        c.dataType = dtRowid;
        // The text form of a rowid has 18 characters.
        c.dataSize = 18;
    } else if (base == "BINARY_FLOAT") {
        c.dataType = dtBinaryFloat;
        c.dataSize = 4;
    } else if (base == "BINARY_DOUBLE") {
        c.dataType = dtBinaryDouble;
        c.dataSize = 8;
    } else {
        // An unrecognized or empty type is described as the widest VARCHAR2 used here; the empty
        // string that expressionType returns for text would end here too.
        c.dataType = dtVarchar2;
        c.dataSize = 4000;
        c.charSize = 4000;
    }
    return c;
}

} // namespace zelvar::embedded

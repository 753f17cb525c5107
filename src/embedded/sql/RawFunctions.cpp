// SQL functions on RAW values and national texts: UTL_RAW's common functions and UNISTR.

#include "embedded/sql/Decimal.h"
#include "embedded/EngineInternal.h"
#include "embedded/oci/OciHandles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace zelvar::embedded {

// The UTF-8 bytes of a code point (also for the regular expressions' texts).
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

namespace {

#define FN(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)

bool isNullArg(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void resultBytes(sqlite3_context* ctx, const std::string& bytes)
{
    // an empty RAW is NULL, as Oracle keeps it
    if (bytes.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_blob(ctx, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
}

// A RAW argument: a BLOB as it is; a text is read as hexadecimal digits, as Oracle converts a
// VARCHAR2 where a RAW is expected (ORA-01465 when it is none).
bool rawArg(sqlite3_context* ctx, sqlite3_value* v, std::string& out)
{
    if (sqlite3_value_type(v) == SQLITE_BLOB) {
        out.assign(static_cast<const char*>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v)));
        return true;
    }
    std::string h(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
    if (h.size() % 2) h.insert(h.begin(), '0');
    auto nib = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
    out.clear();
    for (size_t i = 0; i + 1 < h.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(h[i])) ||
            !std::isxdigit(static_cast<unsigned char>(h[i + 1]))) {
            sqlite3_result_error(ctx, "ORA-01465: invalid hex number", -1);
            return false;
        }
        out += char(nib(h[i]) * 16 + nib(h[i + 1]));
    }
    return true;
}

// UTL_RAW.CAST_TO_RAW(text): the bytes of the text.
FN(fnCastToRaw)
{
    (void)argc;
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    resultBytes(ctx, std::string(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                 size_t(sqlite3_value_bytes(argv[0]))));
}

// TO_BLOB(raw): the bytes of a RAW (a text is read as hexadecimal digits).
FN(fnToBlob)
{
    (void)argc;
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    std::string r;
    if (!rawArg(ctx, argv[0], r)) return;
    if (r.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_blob(ctx, r.data(), int(r.size()), SQLITE_TRANSIENT);
}

// UTL_RAW.CAST_TO_VARCHAR2(raw): the bytes read as text.
FN(fnCastToVarchar2)
{
    (void)argc;
    std::string r;
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    if (!rawArg(ctx, argv[0], r)) return;
    if (r.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, r.data(), int(r.size()), SQLITE_TRANSIENT);
}

// UTL_RAW.LENGTH(raw): bytes.
FN(fnRawLength)
{
    (void)argc;
    std::string r;
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    if (!rawArg(ctx, argv[0], r)) return;
    sqlite3_result_int64(ctx, int64_t(r.size()));
}

// UTL_RAW.SUBSTR(raw, pos [, len]): pos from 1, negative from the end; ORA-06502 outside the value.
FN(fnRawSubstr)
{
    std::string r;
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    if (!rawArg(ctx, argv[0], r)) return;
    int64_t n = int64_t(r.size());
    int64_t pos = sqlite3_value_int64(argv[1]);
    if (pos < 0) pos = n + pos + 1;
    if (pos == 0) pos = 1;
    int64_t len = argc > 2 && !isNullArg(argv[2]) ? sqlite3_value_int64(argv[2]) : n - pos + 1;
    if (pos < 1 || pos > n || len < 1 || pos + len - 1 > n)
        return sqlite3_result_error(ctx, "ORA-06502: PL/SQL: numeric or value error", -1);
    resultBytes(ctx, r.substr(size_t(pos - 1), size_t(len)));
}

// UTL_RAW.CONCAT(r1, ..., r12): NULLs are left out.
FN(fnRawConcat)
{
    if (argc > 12) return sqlite3_result_error(ctx, "ORA-00939: too many arguments for function", -1);
    std::string out, r;
    for (int k = 0; k < argc; ++k) {
        if (isNullArg(argv[k])) continue;
        if (!rawArg(ctx, argv[k], r)) return;
        out += r;
    }
    resultBytes(ctx, out);
}

// UNISTR('text'): \xxxx is the UTF-16 code unit xxxx (a surrogate pair makes one character),
// \\ a backslash; ORA-30186 for any other backslash.
FN(fnUnistr)
{
    (void)argc;
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    std::string in(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                   size_t(sqlite3_value_bytes(argv[0])));
    std::string out;
    auto unit = [&](size_t at, uint32_t& u) {
        if (at + 5 > in.size() || in[at] != '\\') return false;
        u = 0;
        for (size_t k = at + 1; k < at + 5; ++k) {
            if (!std::isxdigit(static_cast<unsigned char>(in[k]))) return false;
            char c = in[k];
            u = u * 16 + uint32_t(c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10);
        }
        return true;
    };
    for (size_t i = 0; i < in.size();) {
        if (in[i] != '\\') {
            out += in[i++];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        uint32_t u = 0, low = 0;
        if (!unit(i, u))
            return sqlite3_result_error(
                ctx, "ORA-30186: '\\' must be followed by four hexadecimal characters or another '\\'", -1);
        i += 5;
        if (u >= 0xD800 && u < 0xDC00 && unit(i, low) && low >= 0xDC00 && low < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 5;
        } else if (u >= 0xD800 && u < 0xE000)
            u = 0xFFFD; // a lone surrogate stands for no character
        appendUtf8(out, u);
    }
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// zv_dump(value, type code, format, start, length): DUMP's text, "Typ=2 Len=3: 194,2,24", of the
// bytes Oracle keeps for the value. The type code comes from the translator (1 VARCHAR2, 96 a
// text literal's CHAR, 2 NUMBER, 12 DATE, 180 TIMESTAMP, 0 not known: from the value); a BLOB
// value of a text type is a RAW (23). The format is 8, 10, 16 or 17 (characters), plus 1000
// for the character set of texts.
FN(fnDump)
{
    (void)argc;
    sqlite3_value* v = argv[0];
    if (isNullArg(v)) return sqlite3_result_text(ctx, "NULL", 4, SQLITE_STATIC);
    int type = sqlite3_value_int(argv[1]);
    const int vt = sqlite3_value_type(v);
    std::string bytes;
    try {
        Decimal number;
        const bool numeric = vt == SQLITE_INTEGER || vt == SQLITE_FLOAT || type == 2;
        if (numeric || (type == 0 && vt == SQLITE_BLOB && argDecimal(v, number))) {
            if (!argDecimal(v, number)) throw OraError(1722, "ORA-01722: invalid number");
            unsigned char buf[22];
            bytes.assign(reinterpret_cast<const char*>(buf), textToNumber(number.text(), buf));
            type = 2;
        } else if (vt == SQLITE_BLOB) {
            bytes.assign(static_cast<const char*>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v)));
            type = 23;
        } else {
            std::string text(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             size_t(sqlite3_value_bytes(v)));
            DateParts d;
            if ((type == 12 || type == 180) && parseDateText(text, d)) {
                // century and year plus 100, month, day, hour, minute and second plus 1; a
                // TIMESTAMP's nanoseconds follow when it has any
                const unsigned char date[7] = {static_cast<unsigned char>(d.y / 100 + 100),
                                               static_cast<unsigned char>(d.y % 100 + 100),
                                               static_cast<unsigned char>(d.mo),
                                               static_cast<unsigned char>(d.d),
                                               static_cast<unsigned char>(d.h + 1),
                                               static_cast<unsigned char>(d.mi + 1),
                                               static_cast<unsigned char>(d.s + 1)};
                bytes.assign(reinterpret_cast<const char*>(date), 7);
                if (type == 180 && d.nanos)
                    for (int shift = 24; shift >= 0; shift -= 8)
                        bytes += char((uint64_t(d.nanos) >> shift) & 0xFF);
            } else {
                bytes = text;
                if (type != 96) type = 1;
            }
        }
    } catch (const OraError& e) {
        return sqlite3_result_error(ctx, e.message.c_str(), -1);
    } catch (const CallError& e) {
        return sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
    const int format = isNullArg(argv[2]) ? 10 : sqlite3_value_int(argv[2]);
    const int base = format % 1000;
    std::string out = "Typ=" + std::to_string(type) + " Len=" + std::to_string(bytes.size());
    if (format >= 1000 && (type == 1 || type == 96)) out += " CharacterSet=AL32UTF8";
    out += ": ";
    // the part asked for: from a 1-based start (negative: counted from the end), so many bytes
    int64_t start = isNullArg(argv[3]) ? 1 : sqlite3_value_int64(argv[3]);
    const int64_t size = int64_t(bytes.size());
    if (start < 0) start = std::max<int64_t>(1, size + start + 1);
    if (start == 0) start = 1;
    int64_t count = isNullArg(argv[4]) ? size : sqlite3_value_int64(argv[4]);
    const int64_t from = std::min(start - 1, size), to = count <= 0 ? size : std::min(size, from + count);
    char buf[8];
    for (int64_t k = from; k < to; ++k) {
        const unsigned char b = static_cast<unsigned char>(bytes[size_t(k)]);
        if (k > from) out += ',';
        if (base == 8)
            std::snprintf(buf, sizeof buf, "%o", b);
        else if (base == 16)
            std::snprintf(buf, sizeof buf, "%x", b);
        else if (base == 17 && b >= 0x20 && b < 0x7F)
            std::snprintf(buf, sizeof buf, "%c", b);
        else if (base == 17)
            std::snprintf(buf, sizeof buf, "%x", b);
        else
            std::snprintf(buf, sizeof buf, "%u", b);
        out += buf;
    }
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerRawFunctions(sqlite3* db)
{
    struct F {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    const F fns[] = {
        {"zv_utl_raw_cast_to_raw", 1, fnCastToRaw},
        {"zv_utl_raw_cast_to_varchar2", 1, fnCastToVarchar2},
        {"zv_utl_raw_length", 1, fnRawLength},
        {"zv_utl_raw_substr", 2, fnRawSubstr},
        {"zv_utl_raw_substr", 3, fnRawSubstr},
        {"zv_utl_raw_concat", -1, fnRawConcat},
        {"unistr", 1, fnUnistr},
        {"to_blob", 1, fnToBlob},
        {"zv_dump", 5, fnDump},
    };
    for (const F& f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn,
                                   nullptr, nullptr, nullptr);
}

} // namespace zelvar::embedded

#undef FN

// SQL functions on RAW values and national texts: UTL_RAW's common functions and UNISTR.

#include "EngineInternal.h"

#include <cctype>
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
    };
    for (const F& f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn,
                                   nullptr, nullptr, nullptr);
}

} // namespace zelvar::embedded

#undef FN

// Comparing datetime values: a DATE travels as "YYYY-MM-DD HH:MM:SS" and a TIMESTAMP with
// ".FFFFFF" (or more digits) after it, so as texts a DATE never equals the TIMESTAMP of the
// same instant. The collation ZV_DT compares such texts as the instants they name; DATE and
// TIMESTAMP columns are declared with it, and the translator puts it on datetime operands of
// comparisons and ORDER BY (which also covers tables made before the columns carried it).

#include "embedded/EngineInternal.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zelvar::embedded {

namespace {

bool digitsAt(const unsigned char* s, int from, int count)
{
    for (int k = from; k < from + count; ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    return true;
}

// True for "YYYY-MM-DD HH:MM:SS" optionally followed by "." and digits, nothing else.
// Sets the fraction's digits without their trailing zeros.
bool datetimeText(const unsigned char* s, int n, const unsigned char*& frac, int& fracLen)
{
    if (n < 19 || !digitsAt(s, 0, 4) || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' ||
        !digitsAt(s, 8, 2) || s[10] != ' ' || !digitsAt(s, 11, 2) || s[13] != ':' || !digitsAt(s, 14, 2) ||
        s[16] != ':' || !digitsAt(s, 17, 2))
        return false;
    frac = s + 20;
    fracLen = 0;
    if (n == 19) return true;
    if (s[19] != '.' || n == 20 || !digitsAt(s, 20, n - 20)) return false;
    fracLen = n - 20;
    while (fracLen > 0 && frac[fracLen - 1] == '0')
        --fracLen;
    return true;
}

int binaryCompare(const unsigned char* a, int na, const unsigned char* b, int nb)
{
    int r = std::memcmp(a, b, static_cast<size_t>(std::min(na, nb)));
    return r != 0 ? r : na - nb;
}

int compareDatetimes(void*, int na, const void* va, int nb, const void* vb)
{
    const auto* a = static_cast<const unsigned char*>(va);
    const auto* b = static_cast<const unsigned char*>(vb);
    const unsigned char *fa = nullptr, *fb = nullptr;
    int la = 0, lb = 0;
    if (!datetimeText(a, na, fa, la) || !datetimeText(b, nb, fb, lb)) {
        // two intervals of one kind compare as their amounts
        bool dsA = false, dsB = false;
        int64_t va = 0, vb = 0;
        if (na > 0 && nb > 0 && (a[0] == '+' || a[0] == '-') && (b[0] == '+' || b[0] == '-') &&
            intervalText(std::string(reinterpret_cast<const char*>(a), size_t(na)), dsA, va) &&
            intervalText(std::string(reinterpret_cast<const char*>(b), size_t(nb)), dsB, vb) && dsA == dsB)
            return va < vb ? -1 : va > vb ? 1 : 0;
        return binaryCompare(a, na, b, nb);
    }
    if (int r = std::memcmp(a, b, 19)) return r;
    // fractions without trailing zeros order as their digit strings
    return binaryCompare(fa, la, fb, lb);
}

} // namespace

void registerDatetimeCollation(sqlite3* db)
{
    sqlite3_create_collation_v2(db, "ZV_DT", SQLITE_UTF8, nullptr, compareDatetimes, nullptr);
}

} // namespace zelvar::embedded

#include "grid/WextableLines.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first position from i on that holds a, b or c (n when none does). Records are found
// by these few characters alone, eight at a time where the processor allows.
qsizetype nextOfThree(const char16_t* p, qsizetype i, qsizetype n, char16_t a, char16_t b, char16_t c)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b)), vc = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)),
                                         _mm_cmpeq_epi16(v, vc));
        if (const int bits = _mm_movemask_epi8(hit)) return i + std::countr_zero(unsigned(bits)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b || p[i] == c) return i;
    return n;
}

} // namespace

TWextableLines TWextableLines::Split(QString text, QChar delimiter)
{
    auto d = std::make_shared<Data>();
    d->text = std::move(text);
    const char16_t* p = reinterpret_cast<const char16_t*>(d->text.constData());
    const qsizetype n = d->text.size();
    const char16_t delim = delimiter.unicode();
    std::vector<Bounds>& bounds = d->bounds;
    // Room for lines of 32 characters on average; pages never written cost nothing.
    bounds.reserve(std::size_t(n / 32 + 16));
    qsizetype start = 0;
    qsizetype i = 0;
    if (delim != u'"' && delim != u'\r' && delim != u'\n') {
        // Only quotes and line breaks matter: a quote opens a quoted field where a field
        // starts (at the record's start or after a delimiter), since a quoted part ends
        // with a quote, which is no delimiter.
        while ((i = nextOfThree(p, i, n, u'"', u'\r', u'\n')) < n) {
            const char16_t c = p[i];
            if (c == u'"') {
                if (i == start || p[i - 1] == delim) {
                    // The quoted part runs to the quote that is not doubled (or to the end).
                    for (++i; (i = nextOfThree(p, i, n, u'"', u'"', u'"')) < n;) {
                        if (i + 1 < n && p[i + 1] == u'"') {
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                } else {
                    ++i;
                }
                continue;
            }
            bounds.push_back({start, i});
            if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
            start = ++i;
        }
    } else {
        // A delimiter that is itself a quote or a line break: character by character.
        bool fieldStart = true;
        while (i < n) {
            const char16_t c = p[i];
            if (c == u'"' && fieldStart) {
                fieldStart = c == delim;
                for (++i; i < n; ++i) {
                    if (p[i] != u'"') continue;
                    if (i + 1 < n && p[i + 1] == u'"') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                bounds.push_back({start, i});
                if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
                start = ++i;
                fieldStart = true;
                continue;
            }
            fieldStart = c == delim;
            ++i;
        }
    }
    if (start < n) bounds.push_back({start, n});
    TWextableLines lines;
    lines.d_ = std::move(d);
    return lines;
}

#include "grid/WextableLines.h"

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
    bool fieldStart = true;
    while (i < n) {
        const char16_t c = p[i];
        if (c == u'"' && fieldStart) {
            fieldStart = c == delim;
            // The quoted part runs to the quote that is not doubled (or to the end).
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
    if (start < n) bounds.push_back({start, n});
    TWextableLines lines;
    lines.d_ = std::move(d);
    return lines;
}

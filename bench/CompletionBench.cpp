// Collecting the completion candidates of a prefix (the word list that Ctrl+Space opens)
// from 200,000 and 400,000 completion items (20,000 and 40,000 tables of 10 columns),
// against a plain loop that upper-cases each name and compares it with the upper-cased
// prefix. The prefix matches one column of every table: 20,000 and 40,000 candidates.
// Both sides walk the same items and keep the same matching names; warm, best of eleven.
// Targets: ours at most 5 times the plain loop; 400,000 items at most 2.2 times as long
// as 200,000.
#include "core/DictionaryRecords.h"
#include "sqleditor/Completion.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>

using namespace zelvar::sqleditor;

namespace {

constexpr int kRuns = 11;

QList<TComplementItem> makeItems(int tables)
{
    QList<TComplementItem> items;
    items.reserve(tables * 10);
    for (int t = 0; t < tables; ++t) {
        const QString table = QStringLiteral("TABLE_%1").arg(t, 6, 10, QLatin1Char('0'));
        for (int c = 0; c < 10; ++c)
            items.append({QStringLiteral("COL%1_%2").arg(c).arg(t, 6, 10, QLatin1Char('0')),
                          c % 2 ? QStringLiteral("VARCHAR2(20)") : QStringLiteral("NUMBER"),
                          QStringLiteral("SCOTT"), table, c + 1});
    }
    return items;
}

struct Result {
    double ours = 1e30;
    double plain = 1e30;
    qsizetype matches = 0;
};

const QString kPrefix = QStringLiteral("col3_");

qsizetype collectOurs(const QList<TComplementItem>& items)
{
    QList<TCandidate> out;
    collectPrefixMatches(items, kPrefix, out);
    return out.size();
}

qsizetype collectPlain(const QList<TComplementItem>& items)
{
    const QString upper = kPrefix.toUpper();
    QStringList out;
    for (const TComplementItem& item : items)
        if (item.Name.toUpper().startsWith(upper)) out.append(item.Name);
    return out.size();
}

template <class F> double seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main()
{
    // The allocator keeps freed memory instead of giving it back to the system after
    // every run, so that neither side pays fresh page faults for its lists (the size
    // measured first otherwise does).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    const QList<TComplementItem> items[2] = {makeItems(20000), makeItems(40000)};
    Result result[2];
    // The sizes and sides take turns, so that a change of the machine's load between
    // runs reaches all four alike; each is warmed once, then the best of eleven counts.
    for (int run = 0; run <= kRuns; ++run)
        for (int size = 0; size < 2; ++size) {
            Result& r = result[size];
            qsizetype ours = 0, plain = 0;
            const double o = seconds([&] { ours = collectOurs(items[size]); });
            const double p = seconds([&] { plain = collectPlain(items[size]); });
            if (ours != plain) std::printf("MISMATCH: %lld vs %lld\n", qlonglong(ours), qlonglong(plain));
            r.matches = ours;
            if (run == 0) continue;
            r.ours = std::min(r.ours, o);
            r.plain = std::min(r.plain, p);
        }
    const Result& small = result[0];
    const Result& large = result[1];
    for (const auto& [items, r] : {std::pair{200000, small}, std::pair{400000, large}})
        std::printf("%d items, %lld matches: ours %.2f ms, plain loop %.2f ms, ratio %.2f (target <= 5)\n",
                    items, qlonglong(r.matches), r.ours * 1e3, r.plain * 1e3, r.ours / r.plain);
    std::printf("growth 200,000 -> 400,000 items: %.2f (target <= 2.2); plain loop %.2f\n",
                large.ours / small.ours, large.plain / small.plain);
    return 0;
}

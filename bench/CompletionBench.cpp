// Collecting the completion candidates of a prefix (the word list that Ctrl+Space opens)
// from 200,000 and 400,000 completion items (20,000 and 40,000 tables of 10 columns),
// against a plain loop that upper-cases each name and compares it with the upper-cased
// prefix. The prefix matches one column of every table: 20,000 and 40,000 candidates.
// Both sides walk the same items and keep the same matching names; warm, best of five.
// Targets: ours at most 5 times the plain loop; 400,000 items at most 2.2 times as long
// as 200,000.
#include "core/DictionaryRecords.h"
#include "sqleditor/Completion.h"

#include "BenchTiming.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <cstdio>

using namespace zelvar::sqleditor;

namespace {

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
    double ours = 0;
    double plain = 0;
    qsizetype matches = 0;
};

Result measure(int tables)
{
    const QList<TComplementItem> items = makeItems(tables);
    const QString prefix = QStringLiteral("col3_");
    Result r;
    qsizetype oursCount = 0, plainCount = 0;
    r.ours = zelvar::bench::bestOfWarm(5, [&] {
        QSet<QString> seen;
        QList<TCandidate> out;
        collectPrefixMatches(items, prefix, seen, out);
        oursCount = out.size();
    });
    r.plain = zelvar::bench::bestOfWarm(5, [&] {
        const QString upper = prefix.toUpper();
        QStringList out;
        for (const TComplementItem& item : items)
            if (item.Name.toUpper().startsWith(upper)) out.append(item.Name);
        plainCount = out.size();
    });
    if (oursCount != plainCount)
        std::printf("MISMATCH: %lld vs %lld\n", qlonglong(oursCount), qlonglong(plainCount));
    r.matches = oursCount;
    return r;
}

} // namespace

int main()
{
    const Result small = measure(20000);
    const Result large = measure(40000);
    for (const auto& [items, r] : {std::pair{200000, small}, std::pair{400000, large}})
        std::printf("%d items, %lld matches: ours %.2f ms, plain loop %.2f ms, ratio %.2f (target <= 5)\n",
                    items, qlonglong(r.matches), r.ours * 1e3, r.plain * 1e3, r.ours / r.plain);
    std::printf("growth 200,000 -> 400,000 items: %.2f (target <= 2.2)\n", large.ours / small.ours);
    return 0;
}

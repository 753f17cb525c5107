// Generating the SELECT of a query design of 200 tables, 200 join lines and 2,000 grid
// rows against a design of half that size built the same way: the clause lists and the
// laid-out lines, under ANSI joins and under (+) joins, from the same in-memory snapshot
// (the two sizes taking turns, best of fifteen warm runs each, each timed part generating
// as many times as make a second of the half design). Prints the ratio; target: at most 2.2
// (linear).
#include "sqleditor/SelectGeneration.h"

#include "BenchTiming.h"

#include <cstdio>

namespace {

// n tables joined in a chain with one line back from the last to the first (n join
// lines), ten rows per table: outputs, criteria, alternatives and sort keys.
TDesignSnapshot design(int n)
{
    TDesignSnapshot d;
    for (int t = 0; t < n; ++t)
        d.Tables << TDesignTable{QStringLiteral("SCOTT"), QStringLiteral("TABLE_%1").arg(t),
                                 QStringLiteral("TABLE_%1").arg(t), QStringLiteral("T%1").arg(t)};
    for (int t = 0; t + 1 < n; ++t)
        d.Links << TDesignLink{t, t + 1, QStringLiteral("ID"), QStringLiteral("PARENT_ID"), t % 3};
    d.Links << TDesignLink{n - 1, 0, QStringLiteral("CODE"), QStringLiteral("CODE"), 0};
    int sort = 0;
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 10; ++k) {
            TDesignRow r;
            r.Table = d.Tables[t].FullTableName;
            r.Field = QStringLiteral("COLUMN_%1").arg(k);
            r.Output = k % 4 == 3 ? QStringLiteral("0") : QStringLiteral("1");
            r.OrCells = {QString(), QString(), QString()};
            if (k == 2) r.Criteria = QStringLiteral("> %1").arg(t);
            if (k == 5) r.Criteria = QStringLiteral("LIKE 'A%'");
            if (k == 7) r.OrCells[0] = QStringLiteral("'X%1'").arg(t);
            if (k == 9) {
                r.SortOrder = QString::number(++sort);
                r.Direction = sort % 2 ? QStringLiteral("昇順") : QStringLiteral("降順");
            }
            d.Rows << r;
        }
    return d;
}

qsizetype generateBoth(const TDesignSnapshot& d)
{
    qsizetype lines = 0;
    for (const bool ora : {false, true}) {
        TBuilderLayout layout;
        layout.OraSyntaxUsed = ora;
        lines += GenerateSelectFromDesign(CollectDesignClauses(d, layout), layout).size();
    }
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const TDesignSnapshot full = design(zelvar::bench::scaled(200, 20));
    const TDesignSnapshot half = design(zelvar::bench::scaled(100, 10));
    std::printf("design: %lld tables, %lld join lines, %lld rows against %lld, %lld, %lld\n",
                (long long)full.Tables.size(), (long long)full.Links.size(), (long long)full.Rows.size(),
                (long long)half.Tables.size(), (long long)half.Links.size(), (long long)half.Rows.size());
    qsizetype sink = 0;
    // Each timed part generates as many times as make a second of the half design (the
    // faster side); figures per generation.
    generateBoth(half);
    const int runs = zelvar::bench::runsForASecond(zelvar::bench::timeOnce([&] { sink += generateBoth(half); }));
    using zelvar::bench::timeRuns;
    const std::vector<double> best = zelvar::bench::bestInTurns(
        15, {[&] { timeRuns(runs, [&] { sink += generateBoth(full); }); },
             [&] { timeRuns(runs, [&] { sink += generateBoth(half); }); }});
    const double tFull = best[0] / runs, tHalf = best[1] / runs;
    std::printf("generations per timed part: %d\n", runs);
    std::printf("full %.3f ms, half %.3f ms (%lld lines)\n", tFull * 1e3, tHalf * 1e3, (long long)sink);
    std::printf("ratio %.2f (target <= 2.2: %s)\n", tFull / tHalf,
                zelvar::bench::verdict(tFull / tHalf <= 2.2));
    return 0;
}

// Collecting the completion candidates of a prefix (the word list that Ctrl+Space opens)
// from 200,000 and 400,000 completion items (20,000 and 40,000 tables of 10 columns,
// held as the program holds them: with a key of each name made as the list is filled),
// against a plain prefix search over the same names prepared once: upper-cased and
// sorted beforehand (outside the timing), then per lookup a binary search for the
// prefix and the matching names walked and copied. The prefix matches one column of
// every table: 20,000 and 40,000 candidates. Both sides make the same candidate list
// (name and kind); warm, best of eleven, the sides and sizes taking turns, each timed
// part repeating its collection as often as makes a second of the plain search.
// Targets: ours at most 5 times the plain search; 400,000 items at most 2.2 times as
// long as 200,000.
#include "core/DictionaryRecords.h"
#include "sqleditor/Completion.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <vector>

#include "BenchTiming.h"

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

qsizetype collectOurs(const TComplementItemList& items)
{
    QList<TCandidate> out;
    collectPrefixMatches(items, kPrefix, out);
    return out.size();
}

// The names prepared once for the plain search: upper-cased, sorted, each with its item.
struct SortedNames {
    std::vector<std::pair<QString, qsizetype>> names;
    explicit SortedNames(const QList<TComplementItem>& items)
    {
        names.reserve(size_t(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            names.emplace_back(items[i].Name.toUpper(), i);
        std::sort(names.begin(), names.end());
    }
};

qsizetype collectPlain(const QList<TComplementItem>& items, const SortedNames& sorted)
{
    const QString upper = kPrefix.toUpper();
    auto it = std::lower_bound(
        sorted.names.begin(), sorted.names.end(), upper,
        [](const std::pair<QString, qsizetype>& n, const QString& p) { return n.first < p; });
    auto end = it;
    while (end != sorted.names.end() && end->first.startsWith(upper))
        ++end;
    QList<TCandidate> out;
    out.reserve(end - it);
    for (; it != end; ++it) {
        const TComplementItem& item = items[it->second];
        out.append({item.Name, item.Kind});
    }
    return out.size();
}

template <class F> double seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int runs = zelvar::bench::scaled(kRuns, 1);
    const int tables = zelvar::bench::scaled(20000, 200);
    // The allocator keeps freed memory instead of giving it back to the system after
    // every run, so that neither side pays fresh page faults for its lists (the size
    // measured first otherwise does).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    const QList<TComplementItem> items[2] = {makeItems(tables), makeItems(2 * tables)};
    // Our side's list as the program holds it: the same items (shared, not copied) with
    // the key of each name, made as the list is filled.
    const TComplementItemList lists[2] = {TComplementItemList(items[0]), TComplementItemList(items[1])};
    const SortedNames sorted[2] = {SortedNames(items[0]), SortedNames(items[1])};
    Result result[2];
    // The sizes and sides take turns, so that a change of the machine's load between
    // runs reaches all four alike; each is warmed once, then the best of eleven counts.
    // Each timed part collects as many times as make a second of the plain search on the
    // smaller list (the fastest), counted from a run of it; figures per collection.
    collectPlain(items[0], sorted[0]);
    const int repeats =
        zelvar::bench::runsForASecond(seconds([&] { collectPlain(items[0], sorted[0]); }));
    for (int run = 0; run <= runs; ++run)
        for (int size = 0; size < 2; ++size) {
            Result& r = result[size];
            qsizetype ours = 0, plain = 0;
            const double o = seconds([&] {
                for (int k = 0; k < repeats; ++k)
                    ours = collectOurs(lists[size]);
            }) / repeats;
            const double p = seconds([&] {
                for (int k = 0; k < repeats; ++k)
                    plain = collectPlain(items[size], sorted[size]);
            }) / repeats;
            if (ours != plain) std::printf("MISMATCH: %lld vs %lld\n", qlonglong(ours), qlonglong(plain));
            r.matches = ours;
            if (run == 0) continue;
            r.ours = std::min(r.ours, o);
            r.plain = std::min(r.plain, p);
        }
    std::printf("collections per timed part: %d\n", repeats);
    const Result& small = result[0];
    const Result& large = result[1];
    for (const auto& [count, r] : {std::pair{items[0].size(), small}, std::pair{items[1].size(), large}})
        std::printf("%lld items, %lld matches: ours %.2f ms, plain sorted search %.2f ms, ratio %.2f (target "
                    "<= 5: %s)\n",
                    qlonglong(count), qlonglong(r.matches), r.ours * 1e3, r.plain * 1e3, r.ours / r.plain,
                    zelvar::bench::verdict(r.ours / r.plain <= 5));
    std::printf("growth %lld -> %lld items: %.2f (target <= 2.2: %s); plain sorted search %.2f\n",
                qlonglong(items[0].size()), qlonglong(items[1].size()), large.ours / small.ours,
                zelvar::bench::verdict(large.ours / small.ours <= 2.2), large.plain / small.plain);
    return 0;
}

// TWextable's text loading and sorting against the plain work underneath: reading a
// delimited file's lines alone, and sorting the key texts alone with the same
// comparison. Prints the times and ratios at two sizes to show the growth. The heap is set
// up as Telo32 sets it up: under the C library's defaults the million strings of either side,
// freed between runs, had the heap hand its top back, and the next run faulted it in afresh
// (the plain read took 1.2 s at 1,000,000 lines against 0.013 s at 100,000, LoadFromFile 0.77 s).
// The line timings repeat each side to a second of the plain read (figures per run).
#include "grid/Wextable.h"
#include "platform/Heap.h"
#include "platform/TextFiles.h"

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "BenchTiming.h"

namespace {

// Seconds of `runs` runs of work added up, each after its own untimed prepare.
double sumOf(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    double sum = 0;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return sum;
}

void writeFile(const QString& path, int lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int i = 0; i < lines; ++i) {
        chunk += QByteArray::number(i) + ",SCOTT" + QByteArray::number(i % 977) + ",ANALYST,1981-12-09," +
                 QByteArray::number(i * 7 % 10000) + ".50,\"a,b\",20,x\r\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int rounds = zelvar::bench::scaled(3, 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    zelvar::platform::configureHeap(); // as Telo32 does
    QApplication app(argc, argv);
    QTemporaryDir dir;
    for (int lines : zelvar::bench::scaled<std::vector<int>>({100000, 1000000}, {2000, 4000})) {
        const QString path = dir.filePath("data.csv");
        writeFile(path, lines);
        // The other side's lines outlive the timing, as the grid's cells do; both are
        // dropped before the next run. The three measures take turns, so each meets the
        // allocator in the same state; the first round warms and is not counted.
        QStringList lineList;
        std::unique_ptr<TWextable> grid;
        auto fresh = [&] {
            lineList.clear();
            grid.reset();
            grid = std::make_unique<TWextable>();
            grid->resize(800, 600);
            grid->SetColCount(9);
            grid->show();
            QApplication::processEvents();
        };
        double read = 1e300, load = 1e300, all = 1e300;
        // Each timed part runs its side as many times as make a second of the plain read
        // (counted in the warm round), each run after its own untimed fresh start; figures
        // per run.
        int runs = 1;
        // The cheapest read of the file's lines: the bytes, decoded, split at line breaks.
        const std::function<void()> readLines = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            lineList = zelvar::platform::splitTextLines(zelvar::platform::decodeText(f.readAll()));
        };
        // A round counts once its plain read lasted a second; until then it only sets the count.
        for (int round = 0, tries = 0; round <= rounds; ++round) {
            const double r = sumOf(runs, fresh, readLines) / runs;
            const double l = sumOf(runs, fresh, [&] { grid->LoadFromFile(path, u','); }) / runs;
            const double a = sumOf(runs, fresh, [&] {
                                 grid->LoadFromFile(path, u',');
                                 grid->SetTopRow(grid->RowCount());
                             }) /
                             runs;
            if (round == 0 || (r * runs < 1.0 && !zelvar::bench::smoke && ++tries < 5)) {
                runs = std::max(runs, zelvar::bench::runsForASecond(std::min(r, sumOf(1, fresh, readLines))));
                round = 0;
                continue;
            }
            read = std::min(read, r);
            load = std::min(load, l);
            all = std::min(all, a);
        }
        if (grid->LastRow() != lines) std::printf("fill incomplete: %d\n", grid->LastRow());
        std::printf("%7d lines, %d runs a timed part: read lines %.3f s, LoadFromFile %.3f s (%.2fx, target 1.5x: %s), "
                    "load and scroll to the end %.3f s (%.2fx, target 2x: %s)\n",
                    lines, runs, read, load, load / read, zelvar::bench::verdict(load / read <= 1.5), all,
                    all / read, zelvar::bench::verdict(all / read <= 2));
        std::fflush(stdout);
    }
    for (int rows : zelvar::bench::scaled<std::vector<int>>({10000, 100000}, {1000, 2000})) {
        std::mt19937 rnd(7);
        QStringList keys;
        for (int i = 0; i < rows; ++i)
            keys << QStringLiteral("Name%1").arg(rnd() % 100000) + (i % 2 ? "a" : "B");
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QString> plain;
        TWextable grid;
        grid.SetColCount(4);
        grid.SetRowCount(rows + 1);
        // The two sides take turns, so both meet the core at the same speed; the
        // first round warms and is not counted.
        double ref = 1e300, sort = 1e300;
        int runs = 1; // a second of the plain sort a timed part, counted in the warm round
        for (int round = 0; round <= rounds; ++round) {
            const double k = sumOf(
                                 runs, [&] { plain.assign(keys.begin(), keys.end()); },
                                 [&] {
                                     std::sort(plain.begin(), plain.end(), [&](const QString& a, const QString& b) {
                                         return collator.compare(a, b) < 0;
                                     });
                                 }) /
                             runs;
            const double s = sumOf(
                                 runs,
                                 [&] {
                                     for (int i = 0; i < rows; ++i) {
                                         grid.SetCells(1, i + 1, keys[i]);
                                         grid.SetCells(2, i + 1, QString::number(i));
                                     }
                                 },
                                 [&] { grid.Sort(1); }) /
                             runs;
            if (round == 0) {
                runs = zelvar::bench::runsForASecond(std::min(k, sumOf(1, [&] { plain.assign(keys.begin(), keys.end()); }, [&] {
                    std::sort(plain.begin(), plain.end(),
                              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
                })));
                continue;
            }
            ref = std::min(ref, k);
            sort = std::min(sort, s);
        }
        std::printf("%7d rows: sort keys %.3f s, Sort %.3f s (%.2fx, target 2x: %s)\n", rows, ref, sort,
                    sort / ref, zelvar::bench::verdict(sort / ref <= 2));
    }
    return 0;
}

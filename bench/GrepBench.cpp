// Grep over a generated tree of SQL-like text files (about 100 MB in a few thousand
// files, in sub-folders): the finder's walk plus the line search of every file, each
// hit collected as its line number and text, against GNU grep -r -n -F over the same
// tree with its output read whole by this process. Case-sensitive and ignoring case;
// then half the tree against the whole, for the growth. Both sides warm, taking turns,
// best of five; each timed part searches as many times as make a second of GNU grep.

#include "BenchTiming.h"
#include "texttools/FindFile.h"
#include "texttools/Grep.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

const char* const words[] = {"SELECT", "FROM", "WHERE",  "EMPNO", "ENAME", "DEPTNO", "ORDER", "BY",
                             "GROUP",  "SUM",  "SAL",    "AND",   "OR",    "JOIN",   "ON",    "UPDATE",
                             "SET",    "INTO", "VALUES", "dept",  "emp",   "name",   "total", "count"};

// Writes `files` files of about `bytes` bytes each under root, 50 to a folder.
void makeTree(const QString& root, int files, int bytes, std::mt19937& rng)
{
    for (int f = 0; f < files; ++f) {
        const QString folder = root + QStringLiteral("/d%1").arg(f / 50);
        QDir().mkpath(folder);
        QByteArray text;
        text.reserve(bytes + 100);
        int line = 0;
        while (text.size() < bytes) {
            const int n = 4 + int(rng() % 10);
            for (int w = 0; w < n; ++w) {
                text += words[rng() % (sizeof(words) / sizeof(words[0]))];
                text += ' ';
            }
            // a rare marker to find, in either case
            if (rng() % 200 == 0) text += (rng() % 2) ? "Needle_Marker " : "NEEDLE_MARKER ";
            text += QByteArray::number(line++);
            text += "\r\n";
        }
        QFile out(folder + QStringLiteral("/f%1.sql").arg(f));
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) std::exit(2);
    }
}

// Our side: the walk, then every file searched; returns the number of hit lines.
long ours(const QString& root, const QString& pattern, bool matchCase)
{
    TFindFile finder;
    finder.Directory = root;
    finder.Filter = QStringLiteral("*.*");
    finder.Recurse = true;
    finder.Execute();
    long hits = 0;
    TGrep grep;
    grep.Match = pattern;
    grep.UseIgnoreCase = matchCase; // on: letters must match as typed
    std::vector<TLineInfo> found;
    grep.OnMatch = [&](QObject*, const TLineInfo& line) {
        found.push_back(line);
        ++hits;
    };
    for (const QString& file : finder.Files())
        grep.GrepFile(file);
    return hits;
}

// GNU grep, its output read whole; returns the number of hit lines.
long gnu(const QString& root, const QString& pattern, bool matchCase)
{
    QProcess p;
    QStringList args{QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral("-F")};
    if (!matchCase) args << QStringLiteral("-i");
    args << QStringLiteral("--") << pattern << root;
    p.start(QStringLiteral("grep"), args);
    QByteArray out;
    while (p.waitForReadyRead(-1))
        out += p.readAllStandardOutput();
    p.waitForFinished(-1);
    out += p.readAllStandardOutput();
    return out.count('\n');
}

std::pair<double, double> race(const QString& root, bool matchCase)
{
    const QString pattern = QStringLiteral("Needle_Marker");
    const long a = ours(root, pattern, matchCase), b = gnu(root, pattern, matchCase);
    if (a != b) {
        std::fprintf(stderr, "hit counts differ: ours %ld, GNU grep %ld\n", a, b);
        std::exit(3);
    }
    const int rounds = zelvar::bench::smoke ? 1 : 5;
    // Each timed part searches the tree as many times as make a second of GNU grep's search
    // (the faster side, timed once more here); figures per search.
    const int runs = zelvar::bench::runsForASecond(zelvar::bench::timeOnce([&] { gnu(root, pattern, matchCase); }));
    double best[2] = {1e30, 1e30};
    using zelvar::bench::timeRuns;
    for (int r = 0; r < rounds; ++r) {
        best[0] = std::min(best[0], timeRuns(runs, [&] { ours(root, pattern, matchCase); }) / runs);
        best[1] = std::min(best[1], timeRuns(runs, [&] { gnu(root, pattern, matchCase); }) / runs);
    }
    std::printf("searches per timed part: %d\n", runs);
    return {best[0], best[1]};
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::mt19937 rng(65);
    const int files = zelvar::bench::scaled(3200, 40);
    const int bytes = zelvar::bench::scaled(32 * 1024, 4 * 1024);
    const QString half = dir.filePath(QStringLiteral("half")), whole = dir.filePath(QStringLiteral("whole"));
    makeTree(half, files / 2, bytes, rng);
    makeTree(whole, files, bytes, rng);
    double oursBy[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const bool matchCase = k == 0;
        const auto [o, g] = race(whole, matchCase);
        oursBy[k] = o;
        std::printf("%-16s %d files, %.0f MB: ours %.3f s, GNU grep %.3f s, ratio %.2f (target <= 2: %s)\n",
                    matchCase ? "case-sensitive" : "ignoring case", files, double(files) * bytes / 1e6, o, g,
                    o / g, zelvar::bench::verdict(o / g <= 2));
    }
    const auto [h, hg] = race(half, true);
    std::printf(
        "growth: half the tree %.3f s, the whole %.3f s, factor %.2f (linear: about 2; GNU grep %.2f)\n", h,
        oursBy[0], oursBy[0] / h, race(whole, true).second / hg);
    return 0;
}

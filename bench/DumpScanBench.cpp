// Scanning a synthetic classic export dump (rows of binary data with a few thousand
// CONNECT and CREATE TABLE lines among them) with the dump reader, against reading the
// same file once from start to end in blocks of the same size. A 1 GB file and a 256 MB
// file, for the growth. Both sides warm (the file in the page cache), taking turns, best
// of three; each timed part does its work as many times as make a second of the plain
// read (figures per run).
#include "BenchTiming.h"
#include "actionmodule/DumpInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using zelvar::dumpkit::TDumpInfo;

// Writes a dump of about `bytes` bytes; the number of tables in it.
int makeDump(const QString& path, qint64 bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) std::exit(2);
    out.write(QByteArray("\x03\x03iEXPORT:V10.02.01\nDSYSTEM\nRENTIRE\n", 35));
    std::mt19937 rng(7);
    QByteArray rows(1 << 20, '\0');
    // Binary row data: the random bytes hold a line feed about every 250 bytes, and one
    // more is set every 200 to 2,000 bytes, as in real row data.
    for (char& c : rows)
        c = char(rng() % 251 + 1);
    for (qsizetype i = 0; i < rows.size(); i += 200 + qsizetype(rng() % 1800))
        rows[i] = '\n';
    const qint64 chunk = 256 * 1024; // a schema switch and a table between chunks
    int tables = 0;
    qint64 written = 0;
    while (written < bytes) {
        const QByteArray ddl = "\nCONNECT USER" + QByteArray::number(tables / 4) + "\nCREATE TABLE \"TABLE" +
                               QByteArray::number(tables) + "\" (\"ID\" NUMBER, \"DATA\" BLOB)\n";
        out.write(ddl);
        ++tables;
        const qsizetype at = qsizetype((written / chunk * chunk) % (rows.size() - chunk));
        out.write(rows.constData() + at, chunk);
        written += chunk + ddl.size();
    }
    return tables;
}

// Each timed part does its work this many times (a second of the plain read), set from
// the warm run; figures are per run.
int runs = 1;

double readOnce(const QString& path)
{
    return zelvar::bench::timeRuns(runs, [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) std::exit(3);
        std::vector<char> block(size_t(TDumpInfo::kDefaultBlockSize));
        unsigned sum = 0;
        qint64 n;
        while ((n = file.read(block.data(), qint64(block.size()))) > 0)
            sum += unsigned(block[size_t(n - 1)]);
        if (sum == 1) std::puts("");
    }) / runs;
}

double scan(const QString& path, int tables)
{
    return zelvar::bench::timeRuns(runs, [&] {
        TDumpInfo info;
        info.FileName = path;
        if (!info.GetDumpFileInfo()) std::exit(4);
        info.GetTableList(info.User());
        if (info.Tables().size() != tables) {
            std::printf("tables: %lld of %d\n", (long long)info.Tables().size(), tables);
            std::exit(5);
        }
    }) / runs;
}

struct Times {
    double read, scan;
};

Times measure(const QString& path, int tables)
{
    const int rounds = zelvar::bench::smoke ? 1 : 3;
    Times best{1e30, 1e30};
    if (!zelvar::bench::smoke) {
        runs = 1;
        readOnce(path);
        runs = zelvar::bench::runsForASecond(readOnce(path));
        scan(path, tables);
    }
    for (int r = 0; r < rounds; ++r) {
        best.read = std::min(best.read, readOnce(path));
        best.scan = std::min(best.scan, scan(path, tables));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const qint64 big = zelvar::bench::scaled<qint64>(qint64(1) << 30, qint64(4) << 20);
    const QString bigPath = dir.filePath(QStringLiteral("big.dmp"));
    const QString smallPath = dir.filePath(QStringLiteral("small.dmp"));
    const int bigTables = makeDump(bigPath, big);
    const int smallTables = makeDump(smallPath, big / 4);

    const Times small = measure(smallPath, smallTables);
    const Times whole = measure(bigPath, bigTables);
    std::printf("dump of %lld MB, %d tables: scan %.3f s, read once %.3f s, ratio %.2f (target <= 2: %s)\n",
                (long long)(big >> 20), bigTables, whole.scan, whole.read, whole.scan / whole.read,
                zelvar::bench::verdict(whole.scan / whole.read <= 2));
    std::printf("dump of %lld MB: scan %.3f s, read once %.3f s, ratio %.2f\n", (long long)(big >> 22),
                small.scan, small.read, small.scan / small.read);
    std::printf("runs per timed part: %d (the whole dump), figures per run\n", runs);
    std::printf("growth of the scan for 4x the size: %.2f (4 is linear)\n", whole.scan / small.scan);
    return 0;
}

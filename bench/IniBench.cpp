// Reading one section of a side file (a table view's column or filter file) of 100,000
// keys, against reading the same file into lines. Three measures take turns round by
// round (the first round warms and is not counted; then the best of five of each
// counts):
//  - lines: loadTextLines, the program's read of a Shift-JIS file into its lines (one
//    read, one decoding of the whole file, split at the line ends);
//  - section: TIniFile on the file, ReadSectionValues of the section (the file read and
//    parsed, the "key=value" lines of the section returned);
//  - sections: ReadSections on a file of 60,000 sections of one key each (printed beside
//    a read of its lines, not judged).
// Judged: section against lines, at most 2.
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "BenchTiming.h"

#include <cstdio>

namespace {

// A column file as a table view writes it: a header, then one key per column or filter,
// with Japanese text in some values.
void writeSectionFile(const QString& path, int keys)
{
    QByteArray bytes = "[SCOTT.ORDERS]\r\nVertical=0\r\n";
    const QByteArray japanese = zelvar::platform::toSjis(QStringLiteral("受注日 >= 前月"));
    for (int i = 0; i < keys; ++i) {
        bytes += "Column" + QByteArray::number(i) + '=';
        bytes += i % 4 == 0 ? japanese : "ORDER_ID_" + QByteArray::number(i * 7);
        bytes += "\r\n";
    }
    bytes += "\r\n[SCOTT.CUSTOMERS]\r\nVertical=1\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

void writeSectionsFile(const QString& path, int sections)
{
    QByteArray bytes;
    for (int i = 0; i < sections; ++i)
        bytes += "[SCOTT.TABLE_" + QByteArray::number(i) + "]\r\nVertical=0\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int keys = zelvar::bench::scaled(100000, 3000);
    const int sectionCount = zelvar::bench::scaled(60000, 2000);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString sectionPath = dir.filePath(QStringLiteral("SCOTT.COL"));
    const QString sectionsPath = dir.filePath(QStringLiteral("MANY.COL"));
    writeSectionFile(sectionPath, keys);
    writeSectionsFile(sectionsPath, sectionCount);
    std::printf("section file: %lld bytes, %d keys; sections file: %lld bytes, %d sections\n",
                static_cast<long long>(QFile(sectionPath).size()), keys,
                static_cast<long long>(QFile(sectionsPath).size()), sectionCount);

    const int rounds = zelvar::bench::scaled(5, 1);
    qsizetype sink = 0;
    double lines = 1e30, section = 1e30, manyLines = 1e30, sections = 1e30;
    // Each timed part reads its file as many times as make a second of work (counted in the
    // warm round from the plain read, the faster side); the figures are per read.
    int runs = 1, manyRuns = 1;
    using zelvar::bench::timeRuns;
    for (int round = zelvar::bench::smoke ? 1 : 0; round <= rounds; ++round) {
        const double l =
            timeRuns(runs, [&] { sink += zelvar::platform::loadTextLines(sectionPath).size(); }) / runs;
        const double s = timeRuns(runs, [&] {
                             QStringList values;
                             TIniFile(sectionPath).ReadSectionValues(QStringLiteral("scott.orders"), values);
                             sink += values.size();
                         }) /
                         runs;
        const double ml =
            timeRuns(manyRuns, [&] { sink += zelvar::platform::loadTextLines(sectionsPath).size(); }) / manyRuns;
        const double ss = timeRuns(manyRuns, [&] {
                              QStringList names;
                              TIniFile(sectionsPath).ReadSections(names);
                              sink += names.size();
                          }) /
                          manyRuns;
        if (round == 0) { // warm
            // counted from a warm read: the first ones read the files cold
            runs = zelvar::bench::runsForASecond(std::min(
                l, zelvar::bench::timeOnce([&] { sink += zelvar::platform::loadTextLines(sectionPath).size(); })));
            manyRuns = zelvar::bench::runsForASecond(std::min(
                ml, zelvar::bench::timeOnce([&] { sink += zelvar::platform::loadTextLines(sectionsPath).size(); })));
            continue;
        }
        lines = std::min(lines, l);
        section = std::min(section, s);
        manyLines = std::min(manyLines, ml);
        sections = std::min(sections, ss);
    }
    std::printf("reads per timed part: %d (section file), %d (sections file); figures per read\n", runs,
                manyRuns);
    std::printf("lines: loadTextLines                  : %8.1f ms\n", lines * 1e3);
    std::printf("section: TIniFile ReadSectionValues   : %8.1f ms\n", section * 1e3);
    std::printf("lines of the sections file            : %8.1f ms\n", manyLines * 1e3);
    std::printf("sections: TIniFile ReadSections       : %8.1f ms\n", sections * 1e3);
    const double ratio = section / lines;
    std::printf("section / lines = %.2f (target <= 2: %s)\n", ratio, ratio <= 2 ? "met" : "MISSED");
    std::printf("sections / their lines = %.2f (not judged)\n", sections / manyLines);
    return sink > 0 ? 0 : 1;
}

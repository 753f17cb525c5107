// Hashing and diffing a pair of texts with the text compare's engine, against GNU diff
// on the same pair of files. Both sides read the two files and write the differences in
// diff's normal format ("3,4c3,4", "< " and "> " lines, "---") to /dev/null; ours also
// splits them into lines, hashes every line and runs TDiff. Sides take turns round by round (the first
// round warms and is not counted, then the best of five of each counts).
//  - edits: a 200,000-line SQL text and a copy with a few hundred scattered edits;
//  - shuffled: 200,000 lines against the same lines in random order, and 400,000 the
//    same way: doubling the input must not quadruple our time.
// Judged: both ratios against GNU diff at most 2; the doubling ratio below 4. The peak
// resident memory after each shuffled size is printed (linear: about twice for twice).
#include "platform/Heap.h"
#include "texttools/DiffUnit.h"
#include "texttools/HashUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchTiming.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

QByteArray sqlLine(std::mt19937& rng, int i)
{
    static const char* const shapes[] = {
        "SELECT EMPNO, ENAME, SAL FROM EMP WHERE DEPTNO = %d;",
        "  AND HIREDATE > TO_DATE('2001-01-%02d', 'YYYY-MM-DD')",
        "UPDATE DEPT SET LOC = 'TOKYO' WHERE DEPTNO = %d;",
        "-- 社員の一覧 %d",
        "INSERT INTO BONUS (ENAME, JOB, SAL) VALUES ('N%d', 'CLERK', 800);",
        "    v_total := v_total + %d;",
        "",
        "END;",
    };
    const char* shape = shapes[rng() % (sizeof shapes / sizeof *shapes)];
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, shape, i % 97);
    return QByteArray(buffer);
}

void writeLines(const QString& path, const std::vector<QByteArray>& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::exit(2);
    QByteArray all;
    for (const QByteArray& l : lines)
        all += l + '\n';
    f.write(all);
}

std::vector<QByteArray> readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::exit(2);
    const QByteArray all = f.readAll();
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i] == '\n') {
            lines.push_back(all.mid(start, i - start));
            start = i + 1;
        }
    if (start < all.size()) lines.push_back(all.mid(start));
    return lines;
}

// Writes the changes as diff's normal output: a range is "n" or "n,m" (1-based lines).
class NormalOutput {
public:
    explicit NormalOutput(const char* path) : f_(std::fopen(path, "wb")) {}
    ~NormalOutput()
    {
        flush();
        if (f_) std::fclose(f_);
    }
    void write(const std::vector<TDiffChange>& changes, const std::vector<QByteArray>& a,
               const std::vector<QByteArray>& b)
    {
        int delta = 0; // text 2's line at a text-1 position, less that position
        for (const TDiffChange& c : changes) {
            switch (c.Kind) {
            case ckAdd:
                number(c.Line1);
                put('a');
                range(c.Line2, c.Count);
                put('\n');
                lines('>', b, c.Line2, c.Count);
                delta += c.Count;
                break;
            case ckDelete:
                range(c.Line1, c.Count);
                put('d');
                number(c.Line1 + delta);
                put('\n');
                lines('<', a, c.Line1, c.Count);
                delta -= c.Count;
                break;
            default:
                range(c.Line1, c.Count);
                put('c');
                range(c.Line2, c.Count);
                put('\n');
                lines('<', a, c.Line1, c.Count);
                append("---\n", 4);
                lines('>', b, c.Line2, c.Count);
                break;
            }
        }
    }

private:
    void flush()
    {
        if (f_ && !buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), f_);
        buf_.clear();
    }
    void append(const char* p, size_t n)
    {
        buf_.append(p, n);
        if (buf_.size() >= 65536) flush();
    }
    void put(char c) { append(&c, 1); }
    void number(int n)
    {
        char text[16];
        append(text, size_t(std::snprintf(text, sizeof text, "%d", n)));
    }
    void range(int first, int count)
    {
        number(first + 1);
        if (count > 1) {
            put(',');
            number(first + count);
        }
    }
    void lines(char mark, const std::vector<QByteArray>& text, int first, int count)
    {
        for (int i = first; i < first + count; ++i) {
            const char lead[2] = {mark, ' '};
            append(lead, 2);
            append(text[size_t(i)].constData(), size_t(text[size_t(i)].size()));
            put('\n');
        }
    }

    std::FILE* f_;
    std::string buf_;
};

int ours(const QString& p1, const QString& p2, const char* output = "/dev/null")
{
    const std::vector<QByteArray> a = readLines(p1), b = readLines(p2);
    std::vector<uint32_t> h1, h2;
    h1.reserve(a.size());
    h2.reserve(b.size());
    for (const QByteArray& l : a)
        h1.push_back(HashLine(l, false, false));
    for (const QByteArray& l : b)
        h2.push_back(HashLine(l, false, false));
    TDiff diff;
    if (!diff.Execute(h1.data(), h2.data(), int(h1.size()), int(h2.size()))) std::exit(3);
    NormalOutput out(output);
    out.write(diff.Changes(), a, b);
    return diff.ChangeCount();
}

void gnuDiff(const QString& p1, const QString& p2, const QString& output = QProcess::nullDevice())
{
    QProcess p;
    p.setStandardOutputFile(output);
    p.start(QStringLiteral("diff"), {p1, p2});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) std::exit(4);
}

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The size of each side's output for the pair, written once to a file.
void printOutputSizes(const QTemporaryDir& dir, const QString& p1, const QString& p2)
{
    const QString mine = dir.filePath(QStringLiteral("ours.diff")),
                  gnu = dir.filePath(QStringLiteral("gnu.diff"));
    ours(p1, p2, mine.toLocal8Bit().constData());
    gnuDiff(p1, p2, gnu);
    std::printf("  output: ours %lld bytes, GNU diff %lld bytes\n",
                static_cast<long long>(QFileInfo(mine).size()),
                static_cast<long long>(QFileInfo(gnu).size()));
}

// The best time of each side, taking turns.
std::pair<double, double> race(const QString& p1, const QString& p2)
{
    const int rounds = zelvar::bench::smoke ? 1 : 6;
    double best[2] = {1e30, 1e30};
    for (int round = 0; round < rounds; ++round) {
        const double t0 = zelvar::bench::timeOnce([&] { ours(p1, p2); });
        const double t1 = zelvar::bench::timeOnce([&] { gnuDiff(p1, p2); });
        if (round == 0 && rounds > 1) continue;
        best[0] = std::min(best[0], t0);
        best[1] = std::min(best[1], t1);
    }
    return {best[0], best[1]};
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    zelvar::platform::configureHeap(); // as Telo32 does
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::mt19937 rng(64);
    const int n = zelvar::bench::scaled(200000, 3000);

    std::vector<QByteArray> base;
    base.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        base.push_back(sqlLine(rng, i));
    std::vector<QByteArray> edited;
    for (int i = 0; i < n; ++i) {
        const unsigned r = rng() % 1000;
        if (r == 0) continue; // deleted
        if (r == 1) edited.push_back("-- added " + QByteArray::number(i));
        edited.push_back(r == 2 ? base[size_t(i)] + " -- changed" : base[size_t(i)]);
    }
    const QString e1 = dir.filePath(QStringLiteral("e1.sql")), e2 = dir.filePath(QStringLiteral("e2.sql"));
    writeLines(e1, base);
    writeLines(e2, edited);
    std::printf("edits: %d records\n", ours(e1, e2));
    const auto [editOurs, editGnu] = race(e1, e2);
    using zelvar::bench::verdict;
    std::printf("edits     %7d lines: ours %.3f s, GNU diff %.3f s, ratio %.2f (target <= 2: %s)\n", n,
                editOurs, editGnu, editOurs / editGnu, verdict(editOurs / editGnu <= 2));
    printOutputSizes(dir, e1, e2);

    double shuffled[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const int size = n * (k + 1);
        std::vector<QByteArray> lines;
        for (int i = 0; i < size; ++i)
            lines.push_back(QByteArray::number(uint32_t(rng() % (uint32_t(size) * 4))) + " " +
                            sqlLine(rng, i));
        std::vector<QByteArray> other = lines;
        std::shuffle(other.begin(), other.end(), rng);
        const QString s1 = dir.filePath(QStringLiteral("s1.sql")),
                      s2 = dir.filePath(QStringLiteral("s2.sql"));
        writeLines(s1, lines);
        writeLines(s2, other);
        const auto [o, g] = race(s1, s2);
        shuffled[k] = o;
        std::printf(
            "shuffled  %7d lines: ours %.3f s, GNU diff %.3f s, ratio %.2f (target <= 2: %s), peak %ld kB\n",
            size, o, g, o / g, verdict(o / g <= 2), peakKb());
        printOutputSizes(dir, s1, s2);
    }
    std::printf("doubling the shuffled input: time x%.2f (target < 4: %s)\n", shuffled[1] / shuffled[0],
                verdict(shuffled[1] / shuffled[0] < 4));
    return 0;
}

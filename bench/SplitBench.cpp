// SplitScript on a 50 MB script of mixed SQL and PL/SQL, against reading the same file
// into lines. Four measures take turns round by round (the first round warms and is not
// counted; then the best of five of each counts), so a change of the machine's load
// reaches them alike:
//  - read: the cheapest read of the file into lines (bytes widened one to one, split at
//    CR LF);
//  - Shift-JIS read: loadTextLines, as the program reads a script;
//  - split: SplitScript over the lines already in memory;
//  - both: loadTextLines and SplitScript.
// Each timed part runs its measure as many times as make a second of the plain read (the
// fastest), counted in the warm round; the figures are per run.
// Judged: split against the faster of the two reads, at most 3; the Shift-JIS read
// against the plain read, at most 2.
#include "core/ScriptSplitter.h"
#include "core/TextFiles.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "BenchTiming.h"

#include <cstdio>

namespace {

QString scriptPath;
qsizetype scriptBytes = 0;

// Plain statements, remarks, comments, strings with ";" and Japanese text, a
// procedure, a trigger and an anonymous block, repeated to about 50 MB.
void writeScript(const QString& path)
{
    const QStringList unit = {
        QStringLiteral("rem 顧客ごとの注文"),
        QStringLiteral("select c.customer_id, c.name, o.order_id, nvl(o.amount, 0) as amount"),
        QStringLiteral("  from customers c, orders o"),
        QStringLiteral(" where c.customer_id = o.customer_id(+) and c.note <> 'a;b'"),
        QStringLiteral(" order by c.name;"),
        QStringLiteral("/* 月次の集計"),
        QStringLiteral("   begin; end; */"),
        QStringLiteral(
            "insert into monthly (month, total) select to_char(order_date, 'YYYYMM'), sum(amount)"),
        QStringLiteral("  from orders group by to_char(order_date, 'YYYYMM');"),
        QStringLiteral(
            "update orders set status = 'C' where order_id in (select order_id from closed); -- 締め"),
        QStringLiteral(";"),
        QStringLiteral("CREATE OR REPLACE PROCEDURE close_orders (p_day IN DATE) IS"),
        QStringLiteral("  v_count NUMBER;"),
        QStringLiteral("BEGIN"),
        QStringLiteral("  UPDATE orders SET status = 'C' WHERE order_date < p_day;"),
        QStringLiteral("  v_count := SQL%ROWCOUNT;"),
        QStringLiteral("END;"),
        QStringLiteral("/"),
        QStringLiteral("create trigger orders_biu before insert or update on orders for each row"),
        QStringLiteral("begin"),
        QStringLiteral("  :new.updated := sysdate;"),
        QStringLiteral("end;"),
        QStringLiteral("/"),
        QStringLiteral("declare"),
        QStringLiteral("  n number := 0;"),
        QStringLiteral("begin"),
        QStringLiteral("  for r in (select id from work_queue) loop n := n + 1; end loop;"),
        QStringLiteral("end;"),
        QStringLiteral("/"),
        QString(),
    };
    const QByteArray unitBytes =
        zelvar::platform::toSjis(unit.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    for (qsizetype written = 0; written < scriptBytes; written += unitBytes.size())
        f.write(unitBytes);
}

// The cheapest way to read the file into lines: bytes widened one to one, split at CR LF.
QStringList readLinesPlain()
{
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    scriptBytes = zelvar::bench::scaled<qsizetype>(50LL * 1024 * 1024, 256 * 1024);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    scriptPath = dir.filePath(QStringLiteral("script.sql"));
    writeScript(scriptPath);
    const QStringList lines = zelvar::core::loadTextLines(scriptPath);
    std::printf("script: %lld bytes, %lld lines\n", static_cast<long long>(QFile(scriptPath).size()),
                static_cast<long long>(lines.size()));
    const int rounds = zelvar::bench::scaled(5, 1);
    qsizetype sink = 0;
    double read = 1e30, sjisRead = 1e30, split = 1e30, both = 1e30;
    int runs = 1;
    using zelvar::bench::timeRuns;
    for (int round = zelvar::bench::smoke ? 1 : 0; round <= rounds; ++round) {
        const double r = timeRuns(runs, [&] { sink += readLinesPlain().size(); }) / runs;
        const double j = timeRuns(runs, [&] { sink += zelvar::core::loadTextLines(scriptPath).size(); }) / runs;
        const double s = timeRuns(runs, [&] {
                             TScriptStatementList statements;
                             SplitScript(lines, statements);
                             sink += statements.size();
                         }) /
                         runs;
        const double b = timeRuns(runs, [&] {
                             TScriptStatementList statements;
                             SplitScript(zelvar::core::loadTextLines(scriptPath), statements);
                             sink += statements.size();
                         }) /
                         runs;
        if (round == 0) { // warm
            runs = zelvar::bench::runsForASecond(
                std::min(r, zelvar::bench::timeOnce([&] { sink += readLinesPlain().size(); })));
            continue;
        }
        read = std::min(read, r);
        sjisRead = std::min(sjisRead, j);
        split = std::min(split, s);
        both = std::min(both, b);
    }
    std::printf("runs per timed part: %d; figures per run\n", runs);
    std::printf("read: plain read into lines          : %8.1f ms\n", read * 1e3);
    std::printf("read: Shift-JIS read into lines      : %8.1f ms\n", sjisRead * 1e3);
    std::printf("split: SplitScript (lines in memory) : %8.1f ms\n", split * 1e3);
    std::printf("both: Shift-JIS read + SplitScript   : %8.1f ms\n", both * 1e3);
    // Judged against the faster of the two reads into lines: the strongest baseline.
    const double fasterRead = std::min(read, sjisRead);
    const double ratio = split / fasterRead;
    std::printf("split / read (%s, the faster read) = %.2f (target <= 3: %s)\n",
                read <= sjisRead ? "plain" : "Shift-JIS", ratio, ratio <= 3 ? "met" : "MISSED");
    const double sjisRatio = sjisRead / read;
    std::printf("Shift-JIS read / plain read = %.2f (target <= 2: %s)\n", sjisRatio,
                sjisRatio <= 2 ? "met" : "MISSED");
    std::printf("split / plain read = %.2f; both / Shift-JIS read = %.2f (not judged)\n", split / read,
                both / sjisRead);
    return sink > 0 ? 0 : 1;
}

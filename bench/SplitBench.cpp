// SplitScript on a 50 MB script of mixed SQL and PL/SQL, against reading the same file
// into lines; prints two ratios. Every side runs once untimed (the file in the page
// cache, the allocator warm), then the best of five timed runs counts.
//  1. SplitScript over lines already in memory against the cheapest read of the file
//     into lines (bytes widened one to one, split at CR LF). Target: at most 3.
//  2. Both sides including the Shift-JIS read: loadTextLines + SplitScript against
//     loadTextLines alone.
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
    const qsizetype target = 50LL * 1024 * 1024;
    for (qsizetype written = 0; written < target; written += unitBytes.size())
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
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    scriptPath = dir.filePath(QStringLiteral("script.sql"));
    writeScript(scriptPath);
    const QStringList lines = zelvar::core::loadTextLines(scriptPath);
    std::printf("script: %lld bytes, %lld lines\n", static_cast<long long>(QFile(scriptPath).size()),
                static_cast<long long>(lines.size()));
    constexpr int kRuns = 5;
    qsizetype sink = 0;

    // 1. The splitter over lines already in memory, against the plain read of the file.
    const double read = zelvar::bench::bestOfWarm(kRuns, [&] { sink += readLinesPlain().size(); });
    const double split = zelvar::bench::bestOfWarm(kRuns, [&] {
        TScriptStatementList statements;
        SplitScript(lines, statements);
        sink += statements.size();
    });
    // 2. Both including the Shift-JIS read of the file.
    const double sjisRead =
        zelvar::bench::bestOfWarm(kRuns, [&] { sink += zelvar::core::loadTextLines(scriptPath).size(); });
    const double sjisReadSplit = zelvar::bench::bestOfWarm(kRuns, [&] {
        TScriptStatementList statements;
        SplitScript(zelvar::core::loadTextLines(scriptPath), statements);
        sink += statements.size();
    });

    std::printf("plain read into lines          : %8.1f ms\n", read * 1e3);
    std::printf("SplitScript (lines in memory)  : %8.1f ms\n", split * 1e3);
    std::printf("Shift-JIS read into lines      : %8.1f ms\n", sjisRead * 1e3);
    std::printf("Shift-JIS read + SplitScript   : %8.1f ms\n", sjisReadSplit * 1e3);
    const double ratio = split / read;
    std::printf("SplitScript %.2f x the plain read into lines (target <= 3: %s)\n", ratio,
                ratio <= 3 ? "met" : "MISSED");
    const double withRead = sjisReadSplit / sjisRead;
    std::printf("read + SplitScript %.2f x the Shift-JIS read alone (target <= 3: %s)\n", withRead,
                withRead <= 3 ? "met" : "MISSED");
    return sink > 0 ? 0 : 1;
}

// SplitScript on a 50 MB script of mixed SQL and PL/SQL against merely reading the same
// file into lines; prints the ratio. Target: SplitScript within 3x of the read.
// The read is the cheapest one possible (bytes widened one to one, split at CR LF), so
// the target does not lean on the cost of decoding Shift-JIS.
#include "core/ScriptSplitter.h"
#include "core/TextFiles.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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

const QStringList& scriptLines()
{
    static const QStringList lines = zelvar::core::loadTextLines(scriptPath);
    return lines;
}

void BM_ReadLines(benchmark::State& state)
{
    for (auto _ : state) {
        QFile f(scriptPath);
        if (!f.open(QIODevice::ReadOnly)) std::abort();
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        benchmark::DoNotOptimize(lines.size());
    }
}

void BM_SplitScript(benchmark::State& state)
{
    const QStringList& lines = scriptLines();
    for (auto _ : state) {
        TScriptStatementList statements;
        SplitScript(lines, statements);
        benchmark::DoNotOptimize(statements.size());
    }
}

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SplitScript)->Unit(benchmark::kMillisecond)->MinTime(3.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    scriptPath = dir.filePath(QStringLiteral("script.sql"));
    writeScript(scriptPath);
    std::printf("script: %lld bytes, %lld lines\n", static_cast<long long>(QFile(scriptPath).size()),
                static_cast<long long>(scriptLines().size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double read = reporter.times["BM_ReadLines/min_time:3.000"];
    const double split = reporter.times["BM_SplitScript/min_time:3.000"];
    if (read > 0 && split > 0) {
        const double ratio = split / read;
        std::printf("SplitScript %.2f x reading the file into lines  (target <= 3: %s)\n", ratio,
                    ratio <= 3 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}

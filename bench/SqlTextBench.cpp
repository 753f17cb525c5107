// Tokenizing and formatting a 10 MB script against cutting it into statements with
// SplitScript over the same text (all three on the same lines in memory, warm, each the
// mean of the iterations Google Benchmark runs in 2 s); prints each time as a ratio of
// the splitter's. Targets: tokenizing at most 5, formatting at most 4.
#include "components/Formater.h"
#include "components/SQLParser.h"
#include "core/ScriptSplitter.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// A script of plain statements, comments, strings, a PL/SQL block and Japanese
// text, repeated to about 10 MB.
const QStringList& script()
{
    static const QStringList lines = [] {
        const QStringList unit = {
            QStringLiteral("-- 顧客と注文の一覧"),
            QStringLiteral("select c.customer_id, c.name, o.order_id, nvl(o.amount, 0) as amount"),
            QStringLiteral("  from customers c, orders o"),
            QStringLiteral(" where c.customer_id = o.customer_id(+)"),
            QStringLiteral("   and c.name like '山田%' and o.status <> 'X''Y'"),
            QStringLiteral(" order by c.name, o.order_id;"),
            QStringLiteral("/* 月次の集計 */"),
            QStringLiteral(
                "insert into monthly (month, total) select to_char(order_date, 'YYYYMM'), sum(amount)"),
            QStringLiteral("  from orders where order_date >= to_date('2024/01/01', 'YYYY/MM/DD')"),
            QStringLiteral("  group by to_char(order_date, 'YYYYMM');"),
            QStringLiteral("update orders set status = 'C' where order_id in (select order_id from closed);"),
            QStringLiteral("begin"),
            QStringLiteral("  for r in (select id from work_queue where done = 0) loop"),
            QStringLiteral("    process_item(r.id);  -- 一件ずつ"),
            QStringLiteral("  end loop;"),
            QStringLiteral("end;"),
            QStringLiteral("/"),
            QString(),
        };
        qsizetype unitBytes = 0;
        for (const QString& l : unit)
            unitBytes += l.toUtf8().size() + 2;
        QStringList all;
        const qsizetype repeats = (10 * 1024 * 1024) / unitBytes + 1;
        all.reserve(unit.size() * repeats);
        for (qsizetype i = 0; i < repeats; ++i)
            all += unit;
        return all;
    }();
    return lines;
}

const QString& scriptText()
{
    static const QString text = script().join(QStringLiteral("\r\n"));
    return text;
}

const QStringList kWords = {"SELECT", "FROM",   "WHERE", "AND",    "OR",  "ORDER", "BY",
                            "GROUP",  "INSERT", "INTO",  "UPDATE", "SET", "IN",    "AS",
                            "LIKE",   "BEGIN",  "END",   "LOOP",   "FOR"};
const QStringList kFunctions = {"NVL", "SUM", "TO_CHAR", "TO_DATE", "COUNT", "MAX", "MIN"};

void BM_SplitScript(benchmark::State& state)
{
    for (auto _ : state) {
        TScriptStatementList statements;
        SplitScript(script(), statements);
        benchmark::DoNotOptimize(statements.size());
    }
}

void BM_Tokenize(benchmark::State& state)
{
    for (auto _ : state) {
        TSQLParser parser;
        parser.setStatementDelimiters({"GO", ";"});
        parser.setStringDelimiters("'\"");
        parser.setReserveWords(kWords);
        parser.setFunctions(kFunctions);
        parser.setTextToParse(scriptText());
        parser.Reset();
        qsizetype tokens = 0;
        while (!parser.Eof()) {
            parser.Next();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
}

void BM_Format(benchmark::State& state)
{
    for (auto _ : state) {
        TFormater formater;
        formater.setReserveWords(kWords);
        formater.setFunctions(kFunctions);
        formater.setKeywordCase(kcUpperCase);
        formater.setSQL(script());
        formater.FormatSQL();
        benchmark::DoNotOptimize(formater.FormatedSQL().size());
    }
}

BENCHMARK(BM_SplitScript)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Format)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's real time per iteration for the ratios.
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
    std::printf("script: %lld lines, %lld bytes\n", static_cast<long long>(script().size()),
                static_cast<long long>(scriptText().toUtf8().size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double split = reporter.times["BM_SplitScript/min_time:2.000"];
    if (split > 0) {
        const struct {
            const char* name;
            double target;
        } sides[] = {{"BM_Tokenize/min_time:2.000", 5}, {"BM_Format/min_time:2.000", 4}};
        for (const auto& side : sides) {
            const double ratio = reporter.times[side.name] / split;
            std::printf("%-28s %6.2f x SplitScript  (target <= %.0f: %s)\n", side.name, ratio, side.target,
                        ratio <= side.target ? "met" : "MISSED");
        }
    }
    benchmark::Shutdown();
    return 0;
}

// Tokenizing and formatting a 10 MB script against cutting it into statements with
// SplitScript over the same text, all three on the same lines in memory. The three take
// turns round by round (the first round warms and is not counted; the best of five of
// each counts), so a change of the machine's load reaches them alike. Prints each time
// as a ratio of the splitter's. Targets: tokenizing at most 5, formatting at most 4.
#include "components/Formater.h"
#include "components/SQLParser.h"
#include "core/ScriptSplitter.h"
#include "platform/Heap.h"

#include <QCoreApplication>
#include <QStringList>

#include "BenchTiming.h"

#include <algorithm>
#include <cstdio>

namespace {

qsizetype scriptBytes = 10 * 1024 * 1024;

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
        const qsizetype repeats = scriptBytes / unitBytes + 1;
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

qsizetype splitScript()
{
    TScriptStatementList statements;
    SplitScript(script(), statements);
    return statements.size();
}

qsizetype tokenize()
{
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
    return tokens;
}

qsizetype format()
{
    TFormater formater;
    formater.setReserveWords(kWords);
    formater.setFunctions(kFunctions);
    formater.setKeywordCase(kcUpperCase);
    formater.setSQL(script());
    formater.FormatSQL();
    return formater.FormatedSQL().size();
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    if (zelvar::bench::smoke) scriptBytes = 100 * 1024;
    // As Telo32 does, before anything large is allocated: under the C library's own
    // thresholds the heap's top is handed back and faulted in afresh between the rounds,
    // depending on the order of the last few large blocks.
    zelvar::platform::configureHeap();
    QCoreApplication app(argc, argv);
    std::printf("script: %lld lines, %lld bytes\n", static_cast<long long>(script().size()),
                static_cast<long long>(scriptText().toUtf8().size()));
    const int rounds = zelvar::bench::scaled(5, 1);
    qsizetype sink = 0;
    double split = 1e30, tokens = 1e30, formatted = 1e30;
    // Each timed part runs its work as many times as make a second of SplitScript (the
    // fastest side), counted in the warm round; the figures are per run.
    int runs = 1;
    using zelvar::bench::timeRuns;
    for (int round = zelvar::bench::smoke ? 1 : 0; round <= rounds; ++round) {
        const double s = timeRuns(runs, [&] { sink += splitScript(); }) / runs;
        const double t = timeRuns(runs, [&] { sink += tokenize(); }) / runs;
        const double f = timeRuns(runs, [&] { sink += format(); }) / runs;
        if (round == 0) { // warm
            runs = zelvar::bench::runsForASecond(std::min(s, zelvar::bench::timeOnce([&] { sink += splitScript(); })));
            continue;
        }
        split = std::min(split, s);
        tokens = std::min(tokens, t);
        formatted = std::min(formatted, f);
    }
    std::printf("runs per timed part: %d; figures per run\n", runs);
    std::printf("SplitScript %8.1f ms\n", split * 1e3);
    std::printf("tokenizing  %8.1f ms, %6.2f x SplitScript (target <= 5: %s)\n", tokens * 1e3, tokens / split,
                tokens / split <= 5 ? "met" : "MISSED");
    std::printf("formatting  %8.1f ms, %6.2f x SplitScript (target <= 4: %s)\n", formatted * 1e3,
                formatted / split, formatted / split <= 4 ? "met" : "MISSED");
    return sink > 0 ? 0 : 1;
}

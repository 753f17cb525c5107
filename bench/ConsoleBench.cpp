// The SQL tool console against a run that discards the output: the stand-in tool writes
// 200,000 lines of 100 bytes (20 MB) after its logon and script answers; both sides start
// it the same way (same program, arguments, input and script) and decode the same
// chunks; the console also puts them into its memo. Then 400,000 lines against 200,000
// in the console (plain main that prints both ratios). A timed sample of each side is
// the same number of runs, as many as make the discarding side last at least a second;
// the sides take turns round by round.
#include "components/ConsoleRunner.h"
#include "core/Settings.h"
#include "core/SettingsTools.h"
#include "platform/Heap.h"
#include "platform/TextCodec.h"
#include "shell/SqlPlus.h"

#include "BenchTiming.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QString gScript;

void writeScript()
{
    QFile f(gScript);
    f.open(QIODevice::WriteOnly);
    f.write("select * from dual;\nexit\n");
}

void setLines(int lines)
{
    qputenv("ZELVAR_STANDIN_LINES", QByteArray::number(lines));
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    zelvar::platform::configureHeap(); // as Telo32 does
    const int lines = zelvar::bench::scaled(200000, 2000);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gScript = dir.filePath(QStringLiteral("SQLPLUS.txt"));
    OptSqlPlusPath = QStringLiteral(ZELVAR_STANDIN_SQLPLUS);
    CurrentUser = QStringLiteral("SCOTT");
    CurrentPassword = QStringLiteral("tiger");
    CurrentServer = QStringLiteral("ORCL");
    CurrentConnectMode = QStringLiteral("Normal");
    OptResultShow = true;

    TfrmSQLPlus console;
    console.resize(800, 600);
    console.show();
    qint64 shownChars = 0;

    auto discard = [&] {
        RunConsoleProgram(OptSqlPlusPath, {QStringLiteral("/nolog")},
                          zelvar::platform::toSjis(zelvar::shell::sqlToolInput(gScript)),
                          &IgnoreConsoleOutput, nullptr);
    };
    // The script is written before every run on both sides; the memo is emptied before each
    // of the console's runs, outside the timing.
    const auto discardRun = [&] {
        writeScript();
        return zelvar::bench::timeOnce(discard);
    };
    const auto consoleRun = [&](int n) {
        console.btnSQLClearClick();
        setLines(n);
        writeScript();
        const double seconds = zelvar::bench::timeOnce([&] { console.RunSqlToolScript(gScript); });
        shownChars = console.mmSQLPlus->document()->characterCount();
        return seconds;
    };
    // The warm-up round also sets how many runs a sample takes.
    setLines(lines);
    const double warm = discardRun();
    consoleRun(lines);
    consoleRun(lines * 2);
    const int repeat = std::min(100, zelvar::bench::runsForASecond(warm));
    const auto sample = [&](auto&& run) {
        double sum = 0;
        for (int i = 0; i < repeat; ++i)
            sum += run();
        return sum;
    };
    double discarded = 1e30, shown = 1e30, doubled = 1e30;
    qint64 shownSmall = 0, shownLarge = 0;
    for (int round = 0; round < zelvar::bench::scaled(5, 1); ++round) {
        setLines(lines);
        discarded = std::min(discarded, sample(discardRun));
        shown = std::min(shown, sample([&] { return consoleRun(lines); }));
        shownSmall = shownChars;
        doubled = std::min(doubled, sample([&] { return consoleRun(lines * 2); }));
        shownLarge = shownChars;
    }
    using zelvar::bench::verdict;
    std::printf("%d runs a sample, best of %d samples a side, sides in turns\n", repeat,
                zelvar::bench::scaled(5, 1));
    std::printf(
        "%d lines: discarded %.3f s, console %.3f s (%lld characters), ratio %.2f (target <= 10: %s)\n",
        lines, discarded, shown, static_cast<long long>(shownSmall), shown / discarded,
        verdict(shown / discarded <= 10));
    std::printf("%d lines: console %.3f s (%lld characters), against %d: %.2f (target <= 2.2: %s)\n",
                lines * 2, doubled, static_cast<long long>(shownLarge), lines, doubled / shown,
                verdict(doubled / shown <= 2.2));
    return 0;
}

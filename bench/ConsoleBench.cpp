// The SQL tool console against a run that discards the output: the stand-in tool writes
// 200,000 lines of 100 bytes (20 MB) after its logon and script answers; both sides start
// it the same way (same program, arguments, input and script) and decode the same
// chunks; the console also puts them into its memo. Then 400,000 lines against 200,000
// in the console (plain main that prints both ratios).
#include "components/ConsoleRunner.h"
#include "core/Settings.h"
#include "core/SettingsTools.h"
#include "platform/TextCodec.h"
#include "shell/SqlPlus.h"

#include "BenchTiming.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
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
        writeScript();
        RunConsoleProgram(OptSqlPlusPath, {QStringLiteral("/nolog")},
                          zelvar::platform::toSjis(zelvar::shell::sqlToolInput(gScript)),
                          &IgnoreConsoleOutput, nullptr);
    };
    auto show = [&] {
        console.btnSQLClearClick();
        writeScript();
        console.RunSqlToolScript(gScript);
        shownChars = console.mmSQLPlus->document()->characterCount();
    };
    // The untimed parts (script written, memo emptied) are the same small steps in each run.
    setLines(lines);
    const double discarded = zelvar::bench::bestOfWarm(3, discard);
    const double shown = zelvar::bench::bestOfWarm(3, show);
    std::printf("%d lines: discarded %.3f s, console %.3f s (%lld characters), ratio %.2f (target <= 10)\n",
                lines, discarded, shown, static_cast<long long>(shownChars), shown / discarded);
    setLines(lines * 2);
    const double doubled = zelvar::bench::bestOfWarm(3, show);
    std::printf("%d lines: console %.3f s (%lld characters), against %d: %.2f (target <= 2.2)\n", lines * 2,
                doubled, static_cast<long long>(shownChars), lines, doubled / shown);
    return 0;
}

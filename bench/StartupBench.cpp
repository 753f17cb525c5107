// Start and exit of Telo32 beside a bare Qt program showing the same kinds of widgets
// (bench_bare_window). Start: from starting the process to the point where it shows its
// main window. Exit: from the close request (SIGTERM, which closes the main window as
// its close command does) to the end of the process. Both programs run warm (a first
// run of each is not counted), in turns, best of the rounds; targets: start ≤ 2×,
// exit ≤ 2× of the bare program.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "BenchTiming.h"

namespace {

struct Times {
    double startMs = 0;
    double exitMs = 0;
};

bool waitFor(const std::function<bool()>& ready, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::usleep(500);
    }
    return true;
}

// One run: starts the program, waits for its "about to show" sign, lets it settle, asks
// it to close and waits for its end.
Times runOnce(const QString& program, const QProcessEnvironment& env, const std::function<bool()>& shown,
              const std::function<void()> reset)
{
    reset();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForStarted(10000) || !waitFor(shown, 60000)) {
        std::fprintf(stderr, "%s did not show its window\n", qPrintable(program));
        std::exit(1);
    }
    Times times;
    times.startMs = t.nsecsElapsed() / 1e6;
    QThread::msleep(700); // the window is up and idle
    t.restart();
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(60000)) {
        std::fprintf(stderr, "%s did not end\n", qPrintable(program));
        std::exit(1);
    }
    times.exitMs = t.nsecsElapsed() / 1e6;
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : zelvar::bench::scaled(5, 1);
    QTemporaryDir tmp;
    const QString prog = tmp.filePath("prog"), sockets = tmp.filePath("tmp");
    QDir().mkpath(prog);
    QDir().mkpath(sockets);
    const QString telo = prog + "/Telo32";
    if (!QFile::copy(QStringLiteral(ZELVAR_BIN_DIR "/Telo32"), telo)) {
        std::fprintf(stderr, "Telo32 is not built in %s\n", ZELVAR_BIN_DIR);
        return 1;
    }
    const QString bare = QCoreApplication::applicationDirPath() + "/bench_bare_window";
    const QString marker = tmp.filePath("bare-shown");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", tmp.filePath("home"));
    env.insert("XDG_CONFIG_HOME", tmp.filePath("home/.config"));
    env.insert("TMPDIR", sockets);
    env.insert("BARE_WINDOW_MARKER", marker);

    // Telo32 opens its single-instance socket right before it shows its main window.
    auto teloShown = [&] {
        return !QDir(sockets).entryList({"PLUMEX_Zelvaro-*"}, QDir::System | QDir::Files).isEmpty();
    };
    auto teloReset = [&] {
        QDir(sockets).removeRecursively();
        QDir().mkpath(sockets);
    };
    auto bareShown = [&] { return QFileInfo::exists(marker); };
    auto bareReset = [&] { QFile::remove(marker); };

    runOnce(telo, env, teloShown, teloReset); // first start: folders and settings made
    runOnce(bare, env, bareShown, bareReset);
    Times bestTelo{1e18, 1e18}, bestBare{1e18, 1e18};
    for (int r = 0; r < rounds; ++r) {
        const Times t = runOnce(telo, env, teloShown, teloReset);
        const Times b = runOnce(bare, env, bareShown, bareReset);
        std::printf("round %d: Telo32 start %7.1f ms exit %7.1f ms | bare start %7.1f ms exit %7.1f ms\n",
                    r + 1, t.startMs, t.exitMs, b.startMs, b.exitMs);
        bestTelo.startMs = std::min(bestTelo.startMs, t.startMs);
        bestTelo.exitMs = std::min(bestTelo.exitMs, t.exitMs);
        bestBare.startMs = std::min(bestBare.startMs, b.startMs);
        bestBare.exitMs = std::min(bestBare.exitMs, b.exitMs);
    }
    std::printf("best of %d (platform %s, %d cores)\n", rounds,
                qPrintable(env.value("QT_QPA_PLATFORM", "xcb")), QThread::idealThreadCount());
    const double startRatio = bestTelo.startMs / bestBare.startMs,
                 exitRatio = bestTelo.exitMs / bestBare.exitMs;
    std::printf("start: Telo32 %.1f ms, bare Qt %.1f ms, ratio %.2fx (target <= 2x: %s)\n", bestTelo.startMs,
                bestBare.startMs, startRatio, zelvar::bench::verdict(startRatio <= 2));
    std::printf("exit:  Telo32 %.1f ms, bare Qt %.1f ms, ratio %.2fx (target <= 2x: %s)\n", bestTelo.exitMs,
                bestBare.exitMs, exitRatio, zelvar::bench::verdict(exitRatio <= 2));
    return 0;
}

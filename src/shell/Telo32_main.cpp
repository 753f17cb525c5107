// Entry point of Telo32, the main program.
#include "platform/Application.h"
#include "shell/Main.h"
#include "shell/Startup.h"
#include "shell/Telo32Setup.h"

#include "platform/Heap.h"
#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace zelvar::platform;

// Without a screen nobody can answer a message box: the text goes to the error
// output and the box takes its Esc answer.
void answerMessagesOnStderr()
{
    setMessageHandler([](const MessageRequest& r) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(r.caption), qUtf8Printable(r.text));
        return r.escapeAnswer();
    });
}

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// A request to end the program (SIGTERM, SIGINT, SIGHUP) closes the main window as
// its close command does, so that the settings are saved.
void closeMainWindowOnTermination(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        if (frmMain)
            frmMain->close();
        else
            QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::platform::ProcessEnd processEnd; // destroyed last, after the application object
    zelvar::platform::configureHeap();
    zelvar::platform::TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Zelvar"));
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        answerMessagesOnStderr();
    closeMainWindowOnTermination(app);
    zelvar::platform::installQtTranslations(app);
    zelvar::shell::registerTelo32Services();
    return processEnd.leave(
        zelvar::shell::runTelo32(QCoreApplication::applicationFilePath(), QCoreApplication::arguments()));
}

// The baseline of bench_startup: a bare Qt program that shows the same kinds of
// widgets as Telo32's start (a splash window of labels, then a main window with a menu
// bar, a tool bar holding a tab bar, an MDI area with a logo label and a status bar
// with labels) and ends on SIGTERM by closing its main window, as Telo32 does. It
// touches a marker file right before it shows its main window; Telo32 opens its
// single-instance socket at that point.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString marker = QString::fromLocal8Bit(qgetenv("BARE_WINDOW_MARKER"));

    QMainWindow* window = nullptr;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&window] {
            char byte;
            [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
            if (window) window->close();
        });
        struct sigaction action = {};
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
    }

    auto* splash = new QWidget(nullptr, Qt::SplashScreen);
    auto* layout = new QVBoxLayout(splash);
    for (const char* text : {"Zelvar", "Version", "Copyright", "Loading", "Status"})
        layout->addWidget(new QLabel(QString::fromUtf8(text), splash));
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    for (int m = 0; m < 8; ++m) {
        QMenu* menu = window->menuBar()->addMenu(QStringLiteral("メニュー%1(&%1)").arg(m));
        for (int a = 0; a < 20; ++a)
            menu->addAction(QStringLiteral("項目 %1-%2...").arg(m).arg(a));
    }
    auto* tools = window->addToolBar(QStringLiteral("TaskBar"));
    tools->addWidget(new QTabBar(tools));
    auto* area = new QMdiArea(window);
    window->setCentralWidget(area);
    new QLabel(QStringLiteral("logo"), area->viewport());
    for (int i = 0; i < 3; ++i)
        window->statusBar()->addWidget(new QLabel(QStringLiteral("状態 %1").arg(i), window));
    window->resize(740, 740);

    if (!marker.isEmpty()) {
        QFile f(marker);
        f.open(QIODevice::WriteOnly);
    }
    window->show();
    splash->close();
    delete splash;
    return QApplication::exec();
}

// Another program on the same display: puts its first argument on the clipboard and
// serves it for the milliseconds of its second argument (5000 by default).
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(argv[1]));
    QTimer::singleShot(argc > 2 ? std::atoi(argv[2]) : 5000, &app, &QCoreApplication::quit);
    return app.exec();
}

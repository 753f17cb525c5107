// Entry point of Telo32, the main program.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Zelvar"));
    return 0;
}

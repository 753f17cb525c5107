// Entry point of Glimra32, the execution-plan viewer: opens the plan files named on
// its command line, the first in its window, each further one in a viewer of its own.
#include "planviewer/Main.h"
#include "platform/Application.h"
#include "platform/QtTranslations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    zelvar::platform::TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("実行計画ビューア for Zelvar"));
    zelvar::platform::installQtTranslations(app);
    TfrmMain window(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
    window.show();
    return app.exec();
}

// The imp tool of the embedded server.
#include "tools/ExportImportTools.h"
#include "tools/ToolSession.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zelvar::tools::initToolProcess();
    return zelvar::tools::runImp(app.arguments().mid(1));
}

// sqlplus: the command-line SQL tool of the embedded server.
//   sqlplus [-S] [-L] [logon | /NOLOG] [@script [arguments...]]
// Without a script it reads its commands from standard input.
#include "components/ConsoleRunner.h"
#include "tools/SqlPlusRunner.h"
#include "tools/ToolSession.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    zelvar::tools::reserveHeapInLargePages();
    QCoreApplication app(argc, argv);
    zelvar::tools::initToolProcess();
    const auto encoding = zelvar::components::consoleEncoding(QProcessEnvironment::systemEnvironment());
    auto runner = std::make_unique<zelvar::tools::SqlPlusRunner>(stdout, stdin, encoding);
    QStringList args = app.arguments().mid(1);
    QString logon;
    QString script;
    QStringList scriptArguments;
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        const QString option = args.takeFirst().toUpper();
        if (option == QLatin1String("-S") || option == QLatin1String("-SILENT")) {
            runner->silent = true;
        } else if (option == QLatin1String("-L") || option == QLatin1String("-LOGON")) {
            // One logon attempt is all this tool makes anyway.
        } else if (option == QLatin1String("-V") || option == QLatin1String("-VERSION")) {
            std::fputs("\nSQL*Plus: Release 1.0.0.0.0 - Production\n\n", stdout);
            return 0;
        } else {
            std::fputs("Usage: sqlplus [-S] [-L] [logon | /NOLOG] [@script [arguments...]]\n", stderr);
            return 1;
        }
    }
    // The logon runs up to the script call: "user/password@server [AS SYSDBA]".
    QStringList logonWords;
    while (!args.isEmpty() && !args.first().startsWith(u'@'))
        logonWords << args.takeFirst();
    logon = logonWords.join(u' ');
    if (!args.isEmpty()) {
        script = args.takeFirst().mid(1);
        scriptArguments = args;
    }
    const int status = runner->run(logon, script, scriptArguments);
    // The run has logged off (its commit made, the database's files closed) and closed the
    // spool file; the runner's end writes what output is left.
    runner.reset();
#ifndef ZELVAR_SANITIZE_BUILD
    // What is left only gives memory back to a process that ends anyway: the application
    // object, the static objects, and the unloading of the server library and its SQLite,
    // which unmaps them page table by page table. The standard streams are flushed here.
    std::fflush(nullptr);
    _exit(status);
#endif
    return status;
}

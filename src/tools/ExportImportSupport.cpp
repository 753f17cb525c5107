#include "tools/ExportImportTools.h"

#include "components/ConsoleRunner.h"
#include "oci/OCIDatabase.h"
#include "tools/ToolLog.h"
#include "tools/ToolSession.h"

#include <QDateTime>
#include <QLocale>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

namespace zelvar::tools::detail {

void banner(ToolLog& log, const QString& tool)
{
    log.line();
    log.line(QStringLiteral("%1: Release 10.2.0.1.0 - Production on %2")
                 .arg(tool, QLocale::c().toString(QDateTime::currentDateTime(),
                                                  QStringLiteral("ddd MMM d HH:mm:ss yyyy"))));
    log.line();
}

namespace {

// Through the C streams, as the tools write everything else: the C++ streams would make every
// tool that links this unit set up the standard streams and their locales at its start.
QString ask(const QString& prompt)
{
    std::fputs(prompt.toUtf8().constData(), stdout);
    std::fflush(stdout);
    char* line = nullptr;
    size_t room = 0;
    const ssize_t got = ::getline(&line, &room, stdin);
    QString answer;
    if (got >= 0) {
        const qsizetype length = got > 0 && line[got - 1] == '\n' ? qsizetype(got - 1) : qsizetype(got);
        answer = QString::fromUtf8(line, length).trimmed();
    }
    std::free(line);
    return answer;
}

} // namespace

std::unique_ptr<TOCIDatabase> logOnTool(ToolLog& log, const QString& logonText, const QString& prefix)
{
    LogonDetails logon;
    QString error;
    QString text = logonText;
    if (text.isEmpty()) text = ask(QStringLiteral("Username: "));
    if (!parseLogon(text, &logon, &error)) {
        log.line(error);
        return nullptr;
    }
    if (!logon.hasPassword) {
        logon.password = ask(QStringLiteral("Password: "));
        logon.hasPassword = true;
    }
    int code = 0;
    auto db = logOn(logon, &error, &code);
    if (!db) {
        if (!prefix.isEmpty())
            log.line(QStringLiteral("%1-00056: ORACLE error %2 encountered").arg(prefix).arg(code));
        log.line(error);
        return nullptr;
    }
    log.line(QStringLiteral("Connected to: ") + db->ServerVersionText());
    return db;
}

void setDumpSession(TOCIDatabase& db)
{
    db.ExecSQL(QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"));
    db.ExecSQL(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"));
    db.ExecSQL(QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF9'"));
    db.ExecSQL(
        QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_TZ_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF9 TZH:TZM'"));
}

QString clientCharset()
{
    return components::consoleEncoding(QProcessEnvironment::systemEnvironment()) ==
                   components::ConsoleEncoding::ShiftJis
               ? QStringLiteral("JA16SJIS")
               : QStringLiteral("AL32UTF8");
}

} // namespace zelvar::tools::detail

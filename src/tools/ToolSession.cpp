#include "tools/ToolSession.h"

#include "oci/OCIErrors.h"
#include "oci/OCILoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <atomic>

namespace zelvar::tools {

void writeConsole(std::FILE* to, const QString& text, components::ConsoleEncoding encoding)
{
    const QByteArray bytes = components::encodeConsoleText(text, encoding);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

void initToolProcess()
{
    // <program folder>/client/bin/<tool>
    QDir folder(QCoreApplication::applicationDirPath());
    folder.cdUp();
    folder.cdUp();
    zelvar::oci::setProgramFolder(folder.absolutePath());
    // These tools speak to the embedded server only: a real client has its own tools.
    qunsetenv("ORACLE_HOME");
}

namespace {

// Splits at the first occurrence of sep outside double quotes; -1 when there is none.
qsizetype indexOutsideQuotes(const QString& text, QChar sep, bool last)
{
    bool quoted = false;
    qsizetype found = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == sep && !quoted) {
            found = i;
            if (!last) break;
        }
    }
    return found;
}

QString unquote(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) return t.mid(1, t.size() - 2);
    return t;
}

} // namespace

bool parseLogon(const QString& text, LogonDetails* logon, QString* error)
{
    *logon = LogonDetails();
    QString rest = text.simplified();
    // A trailing "AS SYSDBA" / "AS SYSOPER".
    const QStringList words = rest.split(u' ');
    if (words.size() >= 3 &&
        words.at(words.size() - 2).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
        const QString role = words.last().toUpper();
        if (role == QLatin1String("SYSDBA"))
            logon->mode = amSysDba;
        else if (role == QLatin1String("SYSOPER"))
            logon->mode = amSysOper;
        else {
            *error = QStringLiteral("invalid option: AS %1").arg(words.last());
            return false;
        }
        rest = words.mid(0, words.size() - 2).join(u' ');
    } else if (words.size() > 1) {
        *error = QStringLiteral("invalid logon: %1").arg(text.simplified());
        return false;
    }
    if (const qsizetype at = indexOutsideQuotes(rest, u'@', true); at >= 0) {
        logon->server = rest.mid(at + 1).trimmed();
        rest = rest.left(at);
    }
    if (const qsizetype slash = indexOutsideQuotes(rest, u'/', false); slash >= 0) {
        logon->user = unquote(rest.left(slash));
        logon->password = unquote(rest.mid(slash + 1));
        logon->hasPassword = true;
    } else {
        logon->user = unquote(rest);
    }
    if (logon->user.isEmpty() && logon->mode == amDefault && logon->hasPassword) {
        *error = QStringLiteral("invalid logon: missing user name");
        return false;
    }
    return true;
}

std::unique_ptr<TOCIDatabase> logOn(const LogonDetails& logon, QString* error, int* code)
{
    static std::atomic<int> serial{0};
    auto db = std::make_unique<TOCIDatabase>();
    db->SetDatabaseName(QStringLiteral("tool%1").arg(++serial));
    db->UserName = logon.user;
    db->Password = logon.password;
    db->ServerName = logon.server;
    db->AuthentMode = logon.mode;
    db->LoginPrompt = false;
    if (code) *code = 0;
    try {
        db->Open();
    } catch (const EOCINativeError& e) {
        if (error) *error = e.Message();
        if (code) *code = e.ErrorCode();
        return nullptr;
    } catch (const EDatabaseError& e) {
        if (error) *error = e.Message();
        return nullptr;
    }
    return db;
}

} // namespace zelvar::tools

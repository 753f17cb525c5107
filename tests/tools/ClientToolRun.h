#pragma once
// Runs one of the command-line tools built into the program folder's client home, as the
// program's windows run them: with a data folder of its own for the embedded server,
// UTF-8 as the client character set, the given input on its standard input.
#include "TestSupport.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zelvar::test {

struct ClientToolResult {
    int exitCode = -1;
    QString output; // standard output and error
};

inline QString clientToolPath(const QString& name)
{
    return QStringLiteral(ZELVAR_BIN_DIR "/client/bin/") + name;
}

// The data folder the tools of one test program share (a fresh demo database).
inline QString clientToolDataFolder()
{
    static QTemporaryDir* dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zelvar-tools-XXXXXX"));
    return dir->path();
}

inline ClientToolResult runClientTool(const QString& name, const QStringList& arguments,
                                      const QByteArray& input = QByteArray(),
                                      const QString& workFolder = QString(),
                                      const QString& nlsLang = QStringLiteral("AMERICAN_AMERICA.AL32UTF8"))
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELVAR_SERVER_DATA"), clientToolDataFolder());
    env.insert(QStringLiteral("NLS_LANG"), nlsLang);
    env.remove(QStringLiteral("ORACLE_HOME"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workFolder.isEmpty()) process.setWorkingDirectory(workFolder);
    process.start(clientToolPath(name), arguments);
    ClientToolResult result;
    if (!process.waitForStarted(10000)) return result;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    const QByteArray bytes = process.readAll();
    result.output = nlsLang.endsWith(QLatin1String("JA16SJIS"), Qt::CaseInsensitive)
                        ? zelvar::platform::fromSjis(bytes)
                        : QString::fromUtf8(bytes);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The text of a file a tool wrote, read as UTF-8 (empty when it cannot be read).
inline QString readTextFile(const QString& path)
{
    return QString::fromUtf8(readFile(path));
}

// Writes a file for a tool to read; the test fails when it cannot be written.
inline void writeFileOrFail(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(writeFile(path, bytes)) << path.toStdString();
}

} // namespace zelvar::test

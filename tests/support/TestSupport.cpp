/*
 * Reads and writes whole files as raw bytes, with no line-end translation, and names temporary
 * folders.
 */
#include "TestSupport.h"

#include <QFile>

namespace zelvar::test {

QString binDir() { return QStringLiteral(ZELVAR_BIN_DIR); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write, like a failed open, gives false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/zelvar-test-XXXXXX")) {}

} // namespace zelvar::test

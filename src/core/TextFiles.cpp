/*
 * Writes and reads whole text files in memory. Saving gives Shift-JIS with CR LF after each line;
 * loading accepts any line ending and throws EInOutError if the file cannot be opened.
 */
#include "core/TextFiles.h"

#include "platform/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace zelvar::core {

void saveSjisLines(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += platform::toSjis(line);
        bytes += "\r\n";
    }
    QSaveFile f(fileName);
    // Without the fallback the bytes go to a temporary file that replaces the target on commit, so
    // a failed save keeps the old file.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EInOutError(
            QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, f.errorString()).toStdString());
}

QStringList loadTextLines(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("ファイル %1 を開けません: %2").arg(fileName, f.errorString()).toStdString());
    const QByteArray bytes = f.readAll();
    QString text;
    // Detected by a byte order mark; without one the bytes are read as Shift-JIS.
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*encoding);
        text = decode(bytes);
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    } else {
        text = platform::fromSjis(bytes);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty()) return {};
    // A final line end starts no extra line: "a\nb\n" gives two lines.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace zelvar::core

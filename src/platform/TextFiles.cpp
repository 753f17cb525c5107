#include "platform/TextFiles.h"

#include "platform/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace zelvar::platform {

void saveSjisLines(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toSjis(line);
        bytes += "\r\n";
    }
    saveFileBytes(fileName, bytes);
}

void saveFileBytes(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile f(fileName);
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
    return splitTextLines(decodeText(f.readAll()));
}

QString decodeText(const QByteArray& bytes)
{
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*encoding);
        QString text = decode(bytes);
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    return fromSjis(bytes);
}

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

} // namespace zelvar::platform

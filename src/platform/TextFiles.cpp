#include "platform/TextFiles.h"

#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

QString writeNewFileBeside(const QString& fileName, const QByteArray& bytes)
{
    // A short name of its own in the target's folder: the rename stays within one file
    // system, and a target whose name is as long as names may be still gets one.
    QTemporaryFile file(QFileInfo(fileName).absolutePath() + QStringLiteral("/.~zelvar-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        throw EInOutError(
            QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, file.errorString()),
            file.errorString());
    const QString newName = file.fileName();
    // A short write (a full disk, a size limit) may show only when the buffer is flushed
    // or the file closed, so the file's size on disk is checked as well.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString reason = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError || QFileInfo(newName).size() != bytes.size()) {
        QFile::remove(newName);
        throw EInOutError(QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, reason), reason);
    }
    // QTemporaryFile makes the file readable by its owner only: a replaced file keeps its
    // permissions, a new one gets read and write for its owner and read for the others.
    QFile::setPermissions(newName, QFileInfo::exists(fileName)
                                       ? QFile::permissions(fileName)
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return newName;
}

void moveFileIntoPlace(const QString& newName, const QString& fileName)
{
    // rename() replaces an existing target in one step.
    if (std::rename(QFile::encodeName(newName).constData(), QFile::encodeName(fileName).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(newName);
        throw EInOutError(QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, reason), reason);
    }
}

void saveFileBytes(const QString& fileName, const QByteArray& bytes)
{
    moveFileIntoPlace(writeNewFileBeside(fileName, bytes), fileName);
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
    // Without a mark: text that is valid UTF-8 is read as UTF-8 (plain ASCII reads the
    // same either way), anything else as Shift-JIS.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return fromSjis(bytes);
}

QString decodeTextHead(const QByteArray& head, qsizetype maxBytes)
{
    if (QStringConverter::encodingForData(head)) return decodeText(head.left(maxBytes));
    QByteArray utf8 = head.left(maxBytes);
    // The cut may fall inside a UTF-8 character: its unfinished lead bytes go.
    for (qsizetype k = 1; k <= 3 && k <= utf8.size(); ++k) {
        const auto b = static_cast<unsigned char>(utf8[utf8.size() - k]);
        if ((b & 0xC0) == 0x80) continue;
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > k) utf8.chop(k);
        break;
    }
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(utf8);
    if (!decode.hasError()) return text;
    return fromSjis(cutSjisBytes(head, maxBytes));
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

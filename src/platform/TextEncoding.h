#pragma once
// The encoding a text file was read in, so that it can be written back the same way.
#include <QString>
#include <QStringConverter>
#include <QStringList>

namespace zelvar::platform {

// How a text file's bytes are written: the program's Shift-JIS, or a Unicode form with
// or without its byte-order mark.
struct TextEncoding {
    bool sjis = true;
    QStringConverter::Encoding unicode = QStringConverter::Utf8;
    bool bom = false;
    bool operator==(const TextEncoding&) const = default;
};

// The encoding decodeText reads the bytes in; a text of plain ASCII counts as the
// program's Shift-JIS.
TextEncoding detectTextEncoding(const QByteArray& bytes);
// The text in that encoding, its mark first when it had one.
QByteArray encodeText(const QString& text, const TextEncoding& encoding);
// loadTextLines, with the encoding found given back in *encoding.
QStringList loadTextLines(const QString& fileName, TextEncoding* encoding);
// Replaces the file by the lines in the encoding, each ended by CR LF; raises EInOutError
// as saveSjisLines does.
void saveTextLines(const QString& fileName, const QStringList& lines, const TextEncoding& encoding);

} // namespace zelvar::platform

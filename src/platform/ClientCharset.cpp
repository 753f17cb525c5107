/*
 * Decides from the environment whether the database client works in Shift-JIS or UTF-8, and
 * converts text, line ends and the database's own names and numbers to match. Callers get a
 * ClientCharset from clientCharset or charsetOfOracleId and pass it to the other functions, which
 * keep no state. Whatever is not ShiftJis is treated as UTF-8 by the conversions.
 */
#include "platform/ClientCharset.h"

#include "platform/TextCodec.h"

namespace zelvar::platform {

namespace {

constexpr int kJa16Sjis = 832;
constexpr int kUtf8 = 871;
constexpr int kAl32Utf8 = 873;

bool namesShiftJis(const QString& name)
{
    // The prefix test also takes variants such as JA16SJISTILDE; the other names must match in
    // full, in any letter case.
    const QString n = name.toUpper();
    return n.startsWith(QLatin1String("JA16SJIS")) || n == QLatin1String("SJIS") ||
           n == QLatin1String("SHIFT_JIS") || n == QLatin1String("SHIFT-JIS") ||
           n == QLatin1String("CP932") || n == QLatin1String("PCK") || n == QLatin1String("WINDOWS-31J") ||
           n == QLatin1String("MS932");
}

bool namesUtf8(const QString& name)
{
    const QString n = name.toUpper();
    return n == QLatin1String("AL32UTF8") || n == QLatin1String("UTF8") || n == QLatin1String("UTF-8");
}

} // namespace

ClientCharset clientCharset(const QProcessEnvironment& environment)
{
    // NLS_LANG is language_territory.charset.
    const QString nls = environment.value(QStringLiteral("NLS_LANG"));
    // "JAPANESE_JAPAN.JA16SJISTILDE" gives "JA16SJISTILDE", so Shift-JIS. A value without a dot,
    // or with a character set known to neither test, falls through to the locale.
    if (const qsizetype dot = nls.lastIndexOf(u'.'); dot >= 0) {
        const QString charset = nls.mid(dot + 1).trimmed();
        if (namesShiftJis(charset)) return ClientCharset::ShiftJis;
        if (namesUtf8(charset)) return ClientCharset::Utf8;
    }
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString locale = environment.value(QLatin1String(name));
        // The first variable that is not empty decides alone: with LC_ALL=C and LANG=ja_JP.SJIS
        // the answer is UTF-8.
        if (locale.isEmpty()) continue;
        // language_territory.codeset@modifier
        QString codeset = locale.section(u'@', 0, 0);
        const qsizetype dot = codeset.indexOf(u'.');
        // "ja_JP.SJIS@x" leaves "SJIS"; a locale without a dot leaves an empty code set, which
        // counts as UTF-8.
        codeset = dot >= 0 ? codeset.mid(dot + 1) : QString();
        return namesShiftJis(codeset) ? ClientCharset::ShiftJis : ClientCharset::Utf8;
    }
    return ClientCharset::Utf8;
}

ClientCharset clientCharset()
{
    return clientCharset(QProcessEnvironment::systemEnvironment());
}

QByteArray encodeClientText(const QString& text, ClientCharset charset)
{
    return charset == ClientCharset::ShiftJis ? toSjis(text) : text.toUtf8();
}

QString decodeClientText(const char* data, qsizetype size, ClientCharset charset)
{
    return charset == ClientCharset::ShiftJis ? fromSjis(data, size) : QString::fromUtf8(data, size);
}

QString decodeClientText(const QByteArray& bytes, ClientCharset charset)
{
    return decodeClientText(bytes.constData(), bytes.size(), charset);
}

QByteArray clientTextLines(const QStringList& lines, ClientCharset charset)
{
    const char* lineEnd = charset == ClientCharset::ShiftJis ? "\r\n" : "\n";
    QByteArray bytes;
    // The last line gets its line end too: "A" and "B" become "A\r\nB\r\n" in Shift-JIS. An empty
    // list gives no bytes.
    for (const QString& line : lines)
        bytes += encodeClientText(line, charset) + lineEnd;
    return bytes;
}

QString oracleCharsetName(ClientCharset charset)
{
    return charset == ClientCharset::ShiftJis ? QStringLiteral("JA16SJIS") : QStringLiteral("AL32UTF8");
}

int oracleCharsetId(ClientCharset charset)
{
    return charset == ClientCharset::ShiftJis ? kJa16Sjis : kAl32Utf8;
}

ClientCharset charsetOfOracleId(int id)
{
    // Not a strict inverse of oracleCharsetId: 871 is read as UTF-8, but UTF-8 is written as 873.
    return id == kUtf8 || id == kAl32Utf8 ? ClientCharset::Utf8 : ClientCharset::ShiftJis;
}

} // namespace zelvar::platform

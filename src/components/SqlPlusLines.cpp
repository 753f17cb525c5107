#include "components/SqlPlusLines.h"

#include "core/LiteralHelpers.h"
#include "core/StrUtils.h"

namespace zelvar::components {

namespace {

bool isWordBreak(QChar c)
{
    return isSqlPlusBlank(c) || c == QLatin1Char(',') || c == QLatin1Char(';');
}

} // namespace

bool isSqlPlusBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000);
}

QString sqlPlusFirstWord(const QString& line, QString* rest)
{
    qsizetype start = 0;
    while (start < line.size() && isSqlPlusBlank(line[start]))
        ++start;
    qsizetype end = start;
    while (end < line.size() && !isWordBreak(line[end]))
        ++end;
    if (rest) *rest = line.mid(end);
    return line.mid(start, end - start);
}

QString withoutFirstSemicolon(QString text)
{
    const qsizetype at = text.indexOf(QLatin1Char(';'));
    if (at >= 0) text.remove(at, 1);
    return text;
}

SqlPlusCommand sqlPlusCommandOf(const QString& line)
{
    const QString word = sqlPlusFirstWord(line).toUpper();
    if (word.isEmpty()) return SqlPlusCommand::None;
    if (word.startsWith(QLatin1Char('@'))) return SqlPlusCommand::Run;
    if (word == QLatin1String("EXIT") || word == QLatin1String("QUIT")) return SqlPlusCommand::Exit;
    if (word == QLatin1String("DESC") || word == QLatin1String("DESCRIBE")) return SqlPlusCommand::Describe;
    if (word == QLatin1String("GET")) return SqlPlusCommand::Get;
    if (word == QLatin1String("SAVE")) return SqlPlusCommand::Save;
    if (word == QLatin1String("CLS") || word == QLatin1String("CLEAR")) return SqlPlusCommand::Clear;
    return SqlPlusCommand::None;
}

QString ExtractDescribeName(const QString& line)
{
    QString rest;
    sqlPlusFirstWord(line, &rest);
    return TrimSpaces(withoutFirstSemicolon(rest)).toUpper();
}

QString sqlPlusScriptName(const QString& line)
{
    QString rest;
    const QString word = sqlPlusFirstWord(line, &rest);
    QString name;
    if (word.startsWith(QLatin1Char('@'))) {
        const QString text = withoutFirstSemicolon(line);
        name = text.mid(text.indexOf(QLatin1Char('@')) + 1);
        name.remove(QLatin1Char('@'));
    } else {
        name = withoutFirstSemicolon(rest);
    }
    return TrimSpaces(name);
}

QString PadName30(const QString& text)
{
    return text.size() >= 30 ? text : text + QString(30 - text.size(), QLatin1Char(' '));
}

QStringList describeLines(const QList<TTableDefInfo>& columns)
{
    QStringList lines;
    lines << QStringLiteral(" 名前                           Null?    タイプ")
          << QStringLiteral("------------------------------- -------- ------------");
    for (const TTableDefInfo& c : columns) {
        QString line = QLatin1Char(' ') + PadName30(c.ColumnName);
        line += c.Nullable == QLatin1String("N") ? QStringLiteral(" NOT NULL") : QString(9, QLatin1Char(' '));
        line += QLatin1Char(' ') + c.DataType;
        const QString size = FormatColumnSize(c.DataType, c.DataLength, c.DataPrecision, c.DataScale);
        if (!size.isEmpty()) line += QLatin1Char('(') + size + QLatin1Char(')');
        lines << line;
    }
    return lines;
}

} // namespace zelvar::components

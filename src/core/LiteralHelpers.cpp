/*
 * Converts between plain values and the pieces of SQL text made from them, using only its
 * arguments and fixed tables. The size functions form a pair: one writes "10,2", the other two
 * take it apart again. The literal functions share one helper that strips the outer quotes, so a
 * value arriving already quoted does not gain a second pair.
 */
#include "core/LiteralHelpers.h"

#include "platform/DateTime.h"

namespace {

// The second test sees the value already shortened, so a lone quote becomes empty and is not cut
// twice.
QString withoutOuterQuotes(QString value)
{
    if (value.startsWith(u'\'')) value.remove(0, 1);
    if (value.endsWith(u'\'')) value.chop(1);
    return value;
}

} // namespace

bool HasSizeText(const QString& DataType)
{
    static const QString sized[] = {QStringLiteral("CHAR"),   QStringLiteral("VARCHAR2"),
                                    QStringLiteral("NUMBER"), QStringLiteral("RAW"),
                                    QStringLiteral("NCHAR"),  QStringLiteral("NVARCHAR2")};
    for (const QString& s : sized)
        if (DataType == s) return true;
    return false;
}

QString FormatColumnSize(const QString& DataType, int DataLength, int DataPrecision, int DataScale)
{
    if (!HasSizeText(DataType)) return {};
    const bool number = DataType == QLatin1String("NUMBER");
    // The order of the cases matters. NUMBER of length 22 gives nothing for precision 0 and scale
    // 0, "10" for 10 and 0, and falls through to "10,2" for 10 and 2; VARCHAR2 of length 30 with
    // precision 0 reaches the last line and gives "30".
    if (number && DataLength == 22 && DataPrecision == 0 && DataScale == 0) return {};
    if (number && DataLength == 22 && DataScale == 0) return QString::number(DataPrecision);
    if (DataPrecision != 0) return QString::number(DataPrecision) + u',' + QString::number(DataScale);
    return QString::number(DataLength);
}

int SizeTextPrecision(const QString& SizeText)
{
    const qsizetype comma = SizeText.indexOf(u',');
    return (comma < 0 ? SizeText : SizeText.left(comma)).trimmed().toInt();
}

int SizeTextScale(const QString& SizeText)
{
    const qsizetype comma = SizeText.indexOf(u',');
    return comma < 0 ? 0 : SizeText.mid(comma + 1).trimmed().toInt();
}

QString MakeConstraintClause(const QString& Name, const QString& Kind, const QString& Text)
{
    const QString head = QStringLiteral("CONSTRAINT ") + Name;
    if (Kind == QLatin1String("CHECK") || Kind == QLatin1String("C"))
        return head + QStringLiteral(" CHECK (") + Text + u')';
    if (Kind == QLatin1String("UNIQUE") || Kind == QLatin1String("U"))
        return head + QStringLiteral(" UNIQUE (") + Text + u')';
    if (Kind == QLatin1String("PRIMARY KEY") || Kind == QLatin1String("P"))
        return head + QStringLiteral(" PRIMARY KEY (") + Text + u')';
    // No parentheses are added here, so Text has to bring the whole clause from FOREIGN KEY
    // onward.
    if (Kind == QLatin1String("FOREIGN KEY") || Kind == QLatin1String("R")) return head + u' ' + Text;
    return {};
}

bool HasLikeWildcard(const QString& Text)
{
    return Text.contains(u'%') || Text.contains(u'_');
}

QString QuoteLiteral(const QString& Value)
{
    return u'\'' + withoutOuterQuotes(Value) + u'\'';
}

QString EnsureQuoted(const QString& Value)
{
    if (Value.isEmpty() || Value.startsWith(u'[')) return Value;
    QString result = Value;
    if (!result.startsWith(u'\'')) result.prepend(u'\'');
    // A lone quote counts as both start and end, so without the size test it would stay a single
    // quote; here it becomes a pair.
    if (!result.endsWith(u'\'') || result.size() == 1) result.append(u'\'');
    return result;
}

QString DateLiteralOf(const QString& Value)
{
    const QString bare = withoutOuterQuotes(Value);
    TDateTime date = 0;
    // The parsed date only decides whether to quote; the result keeps the spelling the user typed.
    if (TryStrToDate(bare, date)) return EnsureQuoted(bare);
    return bare;
}

/*
 * Keeps the bind parameters and macros of a statement and finds their names in SQL text. A
 * parameter holds one QVariant beside its DataType; setters may adjust both, and the numeric and
 * date getters convert on demand, throwing EDatabaseError on text they cannot read.
 * scanParamNames() and scanMacroNames() share one scanner, and the lists they return have the form
 * Rebuild() takes, which carries existing entries over by name. expandMacros() uses the same
 * scanner to put macro texts into the SQL.
 */
#include "oci/OCIParams.h"

#include "oci/OCIErrors.h"

#include <QIODevice>
#include <functional>

using namespace zelvar::oci;

// --- TOCIParam -------------------------------------------------------------------------

TOCIParam::TOCIParam(const QString& name, TFieldType type, TParamType paramType)
    : Name(name), DataType(type), ParamType(paramType)
{
}

// The type is inferred only while it is ftUnknown and the value is valid. Once set it stays: after
// an int has made it ftInteger, a later string changes the value but not DataType.
void TOCIParam::SetValue(const QVariant& value)
{
    value_ = value;
    if (DataType != ftUnknown || !value.isValid()) return;
    switch (value.typeId()) {
    case QMetaType::Int:
        DataType = ftInteger;
        break;
    case QMetaType::LongLong:
        DataType = ftLargeint;
        break;
    case QMetaType::Double:
        DataType = ftFloat;
        break;
    case QMetaType::QByteArray:
        DataType = ftBlob;
        break;
    default:
        DataType = ftString;
    }
}

QString TOCIParam::AsString() const
{
    if (IsNull()) return {};
    if (value_.typeId() == QMetaType::Double) {
        if (DataType == ftDateTime || DataType == ftDate || DataType == ftTime)
            return formatDateTime(fieldDateFormat() + QLatin1Char(' ') + fieldTimeFormat(),
                                  value_.toDouble());
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
        return QString::number(value_.toDouble(), 'g', 15);
    }
    if (value_.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value_.toByteArray());
    return value_.toString();
}

// The listed types turn into ftString, while others, such as ftMemo or ftFixedChar, are kept. An
// empty text is stored as null, in line with Oracle, where an empty string is NULL.
void TOCIParam::SetAsString(const QString& value)
{
    if (DataType == ftUnknown || DataType == ftInteger || DataType == ftFloat || DataType == ftLargeint ||
        DataType == ftDateTime || DataType == ftBlob)
        DataType = ftString;
    value_ = value.isEmpty() ? QVariant() : QVariant(value);
}

// Null reads as 0. Text that is no plain integer goes through a double and loses its fraction, so
// "12.7" gives 12 and "1e3" gives 1000.
int64_t TOCIParam::AsLargeInt() const
{
    if (IsNull()) return 0;
    bool ok = false;
    qlonglong v = value_.toLongLong(&ok);
    if (ok) return v;
    double d = value_.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(value_.toString()));
    return static_cast<int64_t>(d);
}

// Clamps to the 32-bit range instead of wrapping: 3000000000 gives 2147483647.
int TOCIParam::AsInteger() const
{
    int64_t v = AsLargeInt();
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

// The value is held in 64 bits, as in SetAsLargeInt(); only DataType tells the two apart.
void TOCIParam::SetAsInteger(int value)
{
    DataType = ftInteger;
    value_ = QVariant(static_cast<qlonglong>(value));
}

void TOCIParam::SetAsLargeInt(int64_t value)
{
    DataType = ftLargeint;
    value_ = QVariant(static_cast<qlonglong>(value));
}

double TOCIParam::AsFloat() const
{
    if (IsNull()) return 0;
    bool ok = false;
    double d = value_.toDouble(&ok);
    if (!ok) d = value_.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw EDatabaseError(
            QStringLiteral("'%1' は有効な浮動小数点値ではありません。").arg(value_.toString()));
    return d;
}

void TOCIParam::SetAsFloat(double value)
{
    // A parameter declared as ftCurrency or ftBCD keeps that type; any other becomes ftFloat.
    if (DataType != ftCurrency && DataType != ftBCD) DataType = ftFloat;
    value_ = QVariant(value);
}

// A stored double is returned as it is. Anything else is read as text with no preferred format,
// which leaves parseDateTime() its built-in forms.
double TOCIParam::AsDateTime() const
{
    if (IsNull()) return 0;
    if (value_.typeId() == QMetaType::Double) return value_.toDouble();
    double v = 0;
    if (!parseDateTime(value_.toString(), QString(), &v))
        throw EDatabaseError(QStringLiteral("'%1' は有効な日付ではありません。").arg(value_.toString()));
    return v;
}

void TOCIParam::SetAsDateTime(double value)
{
    DataType = ftDateTime;
    value_ = QVariant(value);
}

// Unlike SetAsString(), only a null QString clears the value; an empty but non-null one remains an
// empty text. A parameter already typed ftOraClob keeps that type.
void TOCIParam::SetAsMemo(const QString& value)
{
    if (DataType != ftOraClob) DataType = ftMemo;
    value_ = value.isNull() ? QVariant() : QVariant(value);
}

QByteArray TOCIParam::AsBlob() const
{
    if (IsNull()) return {};
    if (value_.typeId() == QMetaType::QByteArray) return value_.toByteArray();
    return value_.toString().toUtf8();
}

// As with memos, a null array clears the value and an empty one is kept. ftOraBlob and ftGraphic
// survive; other types become ftBlob.
void TOCIParam::SetAsBlob(const QByteArray& value)
{
    if (DataType != ftOraBlob && DataType != ftGraphic) DataType = ftBlob;
    value_ = value.isNull() ? QVariant() : QVariant(value);
}

void TOCIParam::LoadFromStream(QIODevice* stream, TFieldType blobType)
{
    QByteArray data = stream ? stream->readAll() : QByteArray();
    // Makes a missing stream, or one without data, yield an empty value and not a null one.
    if (data.isNull()) data = QByteArray("");
    if (blobType == ftMemo || blobType == ftOraClob || blobType == ftFmtMemo) {
        DataType = blobType;
        value_ = QVariant(QString::fromUtf8(data));
    } else {
        DataType = blobType;
        value_ = QVariant(data);
    }
}

// --- lists ------------------------------------------------------------------------------

TOCIParam* TOCIParams::FindParam(const QString& name) const
{
    // One leading colon is accepted, so ":id" and "id" find the same parameter.
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (const auto& p : items_)
        if (p->Name.compare(key, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

TOCIParam* TOCIParams::ParamByName(const QString& name) const
{
    TOCIParam* p = FindParam(name);
    if (!p) throw EDatabaseError(QStringLiteral("パラメータ '%1' が見つかりません。").arg(name));
    return p;
}

// Does not look for an existing name; with duplicates FindParam() returns the first. The list owns
// the object, and the returned pointer survives later additions because the vector holds pointers.
TOCIParam* TOCIParams::CreateParam(TFieldType type, const QString& name, TParamType paramType)
{
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    items_.push_back(std::make_unique<TOCIParam>(key, type, paramType));
    return items_.back().get();
}

// Reorders the list to match names and keeps the objects of names that remain, with their values
// and types. Going from a, b to b, c moves b over, creates c and destroys a, so pointers to a
// become invalid.
void TOCIParams::Rebuild(const QStringList& names)
{
    std::vector<std::unique_ptr<TOCIParam>> next;
    for (const QString& name : names) {
        // Entries already moved to next leave null pointers behind, hence the test of p before its
        // name is read.
        auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) {
            return p && p->Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != items_.end())
            next.push_back(std::move(*it));
        else
            next.push_back(std::make_unique<TOCIParam>(name));
    }
    items_ = std::move(next);
}

TOCIMacro* TOCIMacros::FindMacro(const QString& name) const
{
    for (const auto& m : items_)
        if (m->Name.compare(name, Qt::CaseInsensitive) == 0) return m.get();
    return nullptr;
}

TOCIMacro* TOCIMacros::MacroByName(const QString& name) const
{
    TOCIMacro* m = FindMacro(name);
    if (!m) throw EDatabaseError(QStringLiteral("マクロ '%1' が見つかりません。").arg(name));
    return m;
}

// Works like TOCIParams::Rebuild(), so a macro keeps its text when the SQL changes but still uses
// its name.
void TOCIMacros::Rebuild(const QStringList& names)
{
    std::vector<std::unique_ptr<TOCIMacro>> next;
    for (const QString& name : names) {
        auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& m) {
            return m && m->Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != items_.end())
            next.push_back(std::move(*it));
        else
            next.push_back(std::make_unique<TOCIMacro>(name));
    }
    items_ = std::move(next);
}

// --- scanning ---------------------------------------------------------------------------------

namespace zelvar::oci {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Calls found(start, end) for every marker + name outside literals and comments;
// start is the marker's position, end one past the name.
void scan(const QString& s, QChar marker, const std::function<void(int, int)>& found)
{
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            int e = s.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            int e = s.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n &&
                   s[i + 1] == QLatin1Char('\'') && (i == 0 || !isNameChar(s[i - 1]))) {
            // q'[...]' and the like
            QChar open = s[i + 2];
            QChar close = open == QLatin1Char('[')   ? QLatin1Char(']')
                          : open == QLatin1Char('{') ? QLatin1Char('}')
                          : open == QLatin1Char('(') ? QLatin1Char(')')
                          : open == QLatin1Char('<') ? QLatin1Char('>')
                                                     : open;
            // For q'[it's]' the literal ends only at the bracket followed by a quote, so the quote
            // inside is passed over. Without an end, the rest of the text is skipped.
            int j = i + 3;
            while (j < n && !(s[j] == close && j + 1 < n && s[j + 1] == QLatin1Char('\'')))
                ++j;
            i = j >= n ? n : j + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    // A doubled single quote stays inside the literal, so 'it''s :x' is one
                    // literal and reports no name.
                    if (c == QLatin1Char('\'') && j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
        } else if (c == marker) {
            int j = i + 1;
            // Both characters of := and :: are skipped, so "a := :b" reports only b.
            if (marker == QLatin1Char(':') && j < n &&
                (s[j] == QLatin1Char('=') || s[j] == QLatin1Char(':'))) {
                i = j + 1;
                continue;
            }
            // For a quoted name the reported range includes the quotes, which uniqueNames()
            // strips. An empty pair of quotes is not reported.
            if (marker == QLatin1Char(':') && j < n && s[j] == QLatin1Char('"')) {
                int e = s.indexOf(QLatin1Char('"'), j + 1);
                if (e > j + 1) {
                    found(i, e + 1);
                    i = e + 1;
                    continue;
                }
            }
            while (j < n && isNameChar(s[j]))
                ++j;
            // A marker with no name after it is passed over silently.
            if (j > i + 1) found(i, j);
            i = std::max(j, i + 1);
        } else {
            ++i;
        }
    }
}

// Lists names in order of first appearance and in their first spelling, ignoring case: ":id, :ID,
// :x" gives id, x.
QStringList uniqueNames(const QString& sql, QChar marker)
{
    QStringList names;
    scan(sql, marker, [&](int start, int end) {
        QString name = sql.mid(start + 1, end - start - 1);
        if (name.startsWith(QLatin1Char('"'))) name = name.mid(1, name.size() - 2);
        for (const QString& n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return;
        names << name;
    });
    return names;
}

} // namespace

QStringList scanParamNames(const QString& sql)
{
    return uniqueNames(sql, QLatin1Char(':'));
}

QStringList scanMacroNames(const QString& sql, QChar macroChar)
{
    // A null marker character turns macro scanning off.
    if (macroChar.isNull()) return {};
    return uniqueNames(sql, macroChar);
}

// Copies the SQL piece by piece, with last marking the end of what has been written. With '&' as
// marker, t set to "emp" and c null, "from &t where &c" becomes "from emp where &c". Inserted text
// is not scanned again.
QString expandMacros(const QString& sql, QChar macroChar, const TOCIMacros& macros)
{
    if (macroChar.isNull() || macros.Count() == 0) return sql;
    QString out;
    int last = 0;
    scan(sql, macroChar, [&](int start, int end) {
        TOCIMacro* m = macros.FindMacro(sql.mid(start + 1, end - start - 1));
        // Returning without moving last leaves an unknown or null macro in the text, to be copied
        // with the next piece.
        if (!m || m->IsNull()) return;
        out += sql.mid(last, start - last);
        out += m->AsString();
        last = end;
    });
    out += sql.mid(last);
    return out;
}

} // namespace zelvar::oci

/*
 * Translates object types between a numeric code, the dictionary's type name and a Japanese
 * caption, and prepares object names and literals for SQL text. The translations share the table
 * kTypes, and a lookup that finds nothing gives otNone or an empty string. QuoteObjectName and
 * QualifyObjectName follow the settings at each call, so the same name can come out differently
 * after a setting changes.
 */
#include "core/ObjectTypes.h"

#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/SettingsOutput.h"
#include "core/StrUtils.h"

#include <QRegularExpression>

#include <array>

namespace {

struct TypeEntry {
    int code;
    const char16_t* name;    // empty: no name for the code
    const char16_t* caption; // empty: no caption for the code
};

const std::array<TypeEntry, 27> kTypes = {{
    {0, u"TABLE", u"テーブル"},
    {1, u"INDEX", u"インデックス"},
    {2, u"VIEW", u"ビュー"},
    {3, u"JAVA SOURCE", u"JAVA ソース"},
    {4, u"JAVA CLASS", u"JAVA クラス"},
    {5, u"JAVA RESOURCE", u"JAVA リソース"},
    {6, u"PROCEDURE", u"プロシージャ"},
    {7, u"FUNCTION", u"ファンクション"},
    {8, u"PACKAGE", u"パッケージ"},
    {9, u"PACKAGE BODY", u"パッケージボディ"},
    {10, u"TYPE", u"タイプ"},
    {11, u"TYPE BODY", u"タイプボディ"},
    {12, u"TRIGGER", u"トリガー"},
    {13, u"SEQUENCE", u"シーケンス"},
    {14, u"CLUSTER", u"クラスタ"},
    {15, u"SYNONYM", u"シノニム"},
    {16, u"MATERIALIZED VIEW", u"マテリアライズド・ビュー"},
    {17, u"MATERIALIZED VIEW LOG", u"マテリアライズド・ビュー・ログ"},
    {18, u"REFRESH GROUP", u"リフレッシュグループ"},
    {19, u"DATABASE LINK", u"データベースリンク"},
    {20, u"LIBRARY", u"ライブラリ"},
    {21, u"", u"制約"},
    {22, u"PRIMARY KEY", u""},
    {23, u"FOREIGN KEY", u""},
    {24, u"CHECK", u""},
    {25, u"UNIQUE", u""},
    {36, u"", u"ディレクトリ"},
}};

// A search and not an index, because codes and places part at the end: code 36 stands in place 26.
// The pointer leads into the constant table and is null for an unknown code.
const TypeEntry* entryOf(int code)
{
    for (const TypeEntry& e : kTypes)
        if (e.code == code) return &e;
    return nullptr;
}

// The dictionary node captions: USER_/ALL_/DBA_ views give 27, the others 28.
int dictionaryCaptionCode(const QString& caption)
{
    static const QStringList userAllDba = {QStringLiteral("USERディクショナリ"),
                                           QStringLiteral("ALLディクショナリ"),
                                           QStringLiteral("DBAディクショナリ")};
    static const QStringList others = {QStringLiteral("V$ディクショナリ"),
                                       QStringLiteral("GV$ディクショナリ"),
                                       QStringLiteral("その他ディクショナリ")};
    if (userAllDba.contains(caption)) return otDictionary;
    if (others.contains(caption)) return otOtherDictionary;
    return otNone;
}

} // namespace

int ObjectTypeCodeOf(const QString& TypeName)
{
    const QString upper = TypeName.toUpper();
    // The test of the first character passes over entries without a name; otherwise an empty
    // TypeName would match code 21.
    for (const TypeEntry& e : kTypes)
        if (e.name[0] != 0 && upper == QStringView(e.name)) return e.code;
    if (upper == QLatin1String("ROLLBACK")) return otRollback;
    return otNone;
}

QString ObjectTypeName(int Code)
{
    const TypeEntry* e = entryOf(Code);
    return e ? QString::fromUtf16(e->name) : QString();
}

QString ObjectTypeCaption(int Code)
{
    const TypeEntry* e = entryOf(Code);
    return e ? QString::fromUtf16(e->caption) : QString();
}

int ObjectTypeCodeOfCaption(const QString& Caption)
{
    if (Caption.isEmpty()) return otNone;
    // Entries with codes above otConstraints take no part in this search; a caption not found goes
    // on to the dictionary nodes.
    for (const TypeEntry& e : kTypes)
        if (e.code <= otConstraints && Caption == QStringView(e.caption)) return e.code;
    return dictionaryCaptionCode(Caption);
}

int DictionaryNodeCode(const QString& Caption)
{
    return dictionaryCaptionCode(Caption);
}

// Leaves TypeName as it came when the caption is unknown or its code lies outside otTable to
// otLibrary.
void ObjectTypeNameOfCaption(const QString& Caption, QString& TypeName)
{
    const int code = ObjectTypeCodeOfCaption(Caption);
    if (code >= otTable && code <= otLibrary) TypeName = ObjectTypeName(code);
}

bool IsReservedWord(const QString& Word)
{
    return ReservedWords.contains(Word, Qt::CaseInsensitive);
}

bool HasSpecialNameChars(const QString& Name)
{
    for (QChar c : Name)
        if (c == u' ' || c == u'\u3000' || c == u'-' || c == u'%' || c == u'.') return true;
    return false;
}

bool IsRecycleBinName(const QString& Name)
{
    return Name.startsWith(QLatin1String("BIN$"));
}

namespace {

// A name that can stand in a statement without quotes as it is: an upper-case
// letter, then upper-case letters, digits, "_", "$" or "#".
bool isPlainUpperIdentifier(const QString& name)
{
    if (name.isEmpty() || !(name[0] >= u'A' && name[0] <= u'Z')) return false;
    for (QChar c : name)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#'))
            return false;
    return true;
}

// Characters that end a name, a literal or the statement itself where the name is
// inserted; such a name is quoted even without the naming rule.
bool breaksStatement(const QString& name)
{
    for (QChar c : name)
        if (c == u'"' || c == u'\'' || c == u';' || c.unicode() < 0x20) return true;
    return false;
}

} // namespace

// Without the naming rule a name is quoted just for characters that would break the statement: A;B
// is, Emp is not. With the rule, anything but a plain upper-case, unreserved name is quoted, so
// Emp keeps its case where the server would fold it to EMP. The recycle bin test catches names
// such as BIN$A1, which pass as plain.
QString QuoteObjectName(const QString& Name)
{
    if (Name.isEmpty()) return Name;
    if (!OptUsesNamingRule) return breaksStatement(Name) ? DoubleQuoteStr(Name) : Name;
    if (!isPlainUpperIdentifier(Name) || IsReservedWord(Name) || IsRecycleBinName(Name))
        return DoubleQuoteStr(Name);
    return Name;
}

// OptOutputSchema decides about the schema. For SCOTT and EMP, 0 gives the name with its schema, 2
// gives the name alone, and 1 drops the schema just when SCOTT is CurrentUser. Another value
// leaves Result untouched, which the overload below returns as an empty string.
void QualifyObjectName(const QString& Owner, const QString& Name, QString& Result)
{
    const QString qualified = zelvar::core::upperAscii(Owner) + QLatin1Char('.') + DoubleQuoteStr(Name);
    switch (OptOutputSchema) {
    case 0:
        Result = qualified;
        break;
    case 1:
        Result = Owner == CurrentUser ? DoubleQuoteStr(Name) : qualified;
        break;
    case 2:
        Result = DoubleQuoteStr(Name);
        break;
    default:
        break;
    }
}

QString QualifyObjectName(const QString& Owner, const QString& Name)
{
    QString result;
    QualifyObjectName(Owner, Name, result);
    return result;
}

QString QuoteQualifiedName(const QString& Owner, const QString& Name)
{
    return DoubleQuoteStr(Owner) + QLatin1Char('.') + DoubleQuoteStr(Name);
}

QString StripDoubleQuotes(const QString& Text)
{
    QString s = Text;
    return s.remove(QLatin1Char('"'));
}

QString RemoveDoubleQuotes(const QString& Text)
{
    return StripDoubleQuotes(Text);
}

QString SqlLiteralBody(const QString& Text)
{
    return zelvar::core::literalBody(RemoveLineBreaks(Text));
}

namespace zelvar::core {

// Changes a to z alone, where toUpper would also change é or turn ß into SS. The offset 0x20 takes
// a (0x61) to A (0x41).
QString upperAscii(const QString& text)
{
    QString s = text;
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 0x20);
    return s;
}

// Accepts one name or two joined by a dot, each plain in either case or already quoted, so
// SCOTT.EMP passes unchanged. Text of another shape is quoted as a whole: A.B.C becomes a single
// name with its dots inside.
QString safeTableName(const QString& name)
{
    static const QRegularExpression plain(
        QStringLiteral(R"(^(?:[A-Za-z][A-Za-z0-9_$#]*|"[^"]+")(?:\.(?:[A-Za-z][A-Za-z0-9_$#]*|"[^"]+"))?$)"));
    if (plain.match(name).hasMatch()) return name;
    return DoubleQuoteStr(name);
}

// Doubles each single quote, so it's becomes it''s; the caller writes the quotes around the
// literal.
QString literalBody(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace zelvar::core

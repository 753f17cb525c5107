#include "ScriptSplitter.h"

#include "DictionaryReaders.h"
#include "StrUtils.h"

namespace zelvar::core {

namespace {

const QStringList& blockPrefixes()
{
    static const QStringList prefixes = {"CREATE PROCEDURE",
                                         "CREATE OR REPLACE PROCEDURE",
                                         "CREATE FUNCTION",
                                         "CREATE OR REPLACE FUNCTION",
                                         "CREATE PACKAGE",
                                         "CREATE OR REPLACE PACKAGE",
                                         "CREATE PACKAGE BODY",
                                         "CREATE OR REPLACE PACKAGE BODY",
                                         "CREATE TYPE",
                                         "CREATE OR REPLACE TYPE",
                                         "CREATE TYPE BODY",
                                         "CREATE OR REPLACE TYPE BODY",
                                         "{"};
    return prefixes;
}

// The words of the line joined by one blank, upper-cased, trimmed of half-width and
// full-width blanks.
QString prepareLine(const QString& line)
{
    return TrimSpaces(CollapseSpaces(line, 1).toUpper());
}

ObjectTypeCodeReader& typeCodeReader()
{
    static ObjectTypeCodeReader reader = GetObjectTypeCode;
    return reader;
}

} // namespace

void setObjectTypeCodeReader(ObjectTypeCodeReader Reader)
{
    typeCodeReader() = std::move(Reader);
}

bool FindCommentMarker(const QString& Line, QString& Marker)
{
    Marker.clear();
    if (Line.contains(QLatin1String("/*"))) {
        if (Line.contains(QLatin1String("*/"))) return false;
        Marker = QStringLiteral("/*");
        return true;
    }
    if (Line.contains(QLatin1String("*/"))) {
        Marker = QStringLiteral("*/");
        return true;
    }
    if (Line.contains(QLatin1String("--"))) {
        Marker = QStringLiteral("-- ");
        return true;
    }
    return false;
}

bool IsBlockPrefix(const QString& Text)
{
    for (const QString& prefix : blockPrefixes())
        if (Text.startsWith(prefix)) return true;
    return false;
}

bool GetBlockKeyword(const QString& Line, QString& Keyword)
{
    const QString prepared = prepareLine(Line);
    if (IsBlockPrefix(prepared))
        Keyword = QStringLiteral("CREATE");
    else if (prepared.contains(QLatin1String("DECLARE")))
        Keyword = QStringLiteral("DECLARE");
    else if (prepared.contains(QLatin1String("BEGIN")))
        Keyword = QStringLiteral("BEGIN");
    else if (prepared == QLatin1String("END") || prepared.contains(QLatin1Char('}')))
        Keyword = QStringLiteral("END");
    else
        return false;
    return true;
}

} // namespace zelvar::core

using namespace zelvar::core;

void SplitScript(const QStringList& Lines, TScriptStatementList& Statements)
{
    Statements.clear();
    QStringList collected;
    bool inComment = false;
    bool inBlock = false;
    bool blockLine = false;
    QString marker;
    QString keyword;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        QString line = Lines[i];
        const bool hasMarker = FindCommentMarker(line, marker);
        if (marker == QLatin1String("/*"))
            inComment = true;
        else if (marker == QLatin1String("*/"))
            inComment = false;

        if (!hasMarker) {
            qsizetype lead = 0;
            while (lead < line.size() && line[lead] == QLatin1Char(' '))
                ++lead;
            if (line.mid(lead, 4).compare(QLatin1String("REM "), Qt::CaseInsensitive) == 0)
                line.replace(lead, 4, QStringLiteral("-- "));
        }

        if (!inBlock) {
            blockLine = GetBlockKeyword(line, keyword);
            if (blockLine && keyword != QLatin1String("END")) inBlock = true;
        }

        const bool lastLine = i == Lines.size() - 1;
        const bool slashLine = line == QLatin1String("/");
        const bool semicolonEnd =
            !hasMarker && !inComment && !blockLine && !inBlock && line.endsWith(QLatin1Char(';'));
        if (!(lastLine || slashLine || semicolonEnd)) {
            collected << line;
            continue;
        }
        if (semicolonEnd)
            collected << line.left(line.size() - 1);
        else if (!slashLine)
            collected << line;
        bool hasText = false;
        for (const QString& l : std::as_const(collected))
            for (QChar c : l)
                hasText = hasText || (c != QLatin1Char('\r') && c != QLatin1Char('\n'));
        if (hasText) {
            Statements.push_back(TScriptStatement{collected, blockLine});
            collected.clear();
            inBlock = false;
        }
    }
}

bool IsCommentOnly(const QString& Text)
{
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line and starts none.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& line : std::as_const(lines)) {
        if (!TrimRightSpaces(line).startsWith(QLatin1String("--"))) return false;
    }
    return true;
}

bool ContainsSqlVerb(const QString& Text)
{
    if (Text.isEmpty()) return false;
    static const char* const verbs[] = {"SELECT", "UPDATE", "DELETE", "INSERT", "CREATE", "DROP", "ALTER"};
    const QString upper = Text.toUpper();
    for (const char* verb : verbs)
        if (upper.contains(QLatin1String(verb))) return true;
    return false;
}

bool IsDictionaryViewName(const QString& Name)
{
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    const QString owner = dot < 0 ? QStringLiteral("SYS") : Name.left(dot);
    const QString name = dot < 0 ? Name : Name.mid(dot + 1);
    const QString upper = name.toUpper();
    if (!upper.startsWith(QLatin1String("ALL_")) && !upper.startsWith(QLatin1String("USER_"))) return false;
    const ObjectTypeCodeReader& reader = typeCodeReader();
    return reader && reader(owner, name) == 2;
}

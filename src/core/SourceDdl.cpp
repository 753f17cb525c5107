/*
 * Rebuilds CREATE scripts for triggers and stored source from the Oracle dictionary views.
 * GetTriggerDdl first has GetTriggerInfo read the row and split its description into the global
 * TriggerDefinition, then assembles the script from that global, so a later read replaces what
 * earlier callers see there. GetTableTriggers returns raw rows in its own list and leaves the
 * global alone. GetSourceDdl reads source lines in order and rewrites the first one with a
 * qualified name. The parsing helpers work on text alone.
 */
#include "core/SourceDdl.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"
#include "core/StrUtils.h"
#include "core/TableDdl.h"
#include "oci/OCIDataSet.h"

#include <QRegularExpression>

using namespace zelvar::core;

TTriggerInfo TriggerDefinition;

namespace {

const QChar ideographicSpace(0x3000);

// The text without leading and trailing half-width and full-width blanks.
QString trimBlanks(const QString& text)
{
    int start = 0, end = int(text.size());
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == ideographicSpace; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString trimRight(const QString& text)
{
    // Only the end is trimmed, so the indentation of source lines survives.
    int end = int(text.size());
    while (end > 0 && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.left(end);
}

QStringList descriptionLines(const QString& text)
{
    QString t = text;
    // Dropping CR first lets LF and CR LF texts split alike; an empty text still gives one empty
    // line.
    t.remove(u'\r');
    return t.split(u'\n');
}

QString withoutLineBreaks(const QString& text)
{
    QString t = text;
    t.remove(u'\r');
    t.remove(u'\n');
    return t;
}

} // namespace

int TriggerTimingKind(const QString& Text)
{
    // Works on both TRIGGER_TYPE and the description: "BEFORE EACH ROW" gives 1, "AFTER STATEMENT"
    // 2, and text with neither word 3.
    const QString upper = Text.toUpper();
    if (upper.contains(QLatin1String("BEFORE"))) return 1;
    if (upper.contains(QLatin1String("AFTER"))) return 2;
    return 3;
}

void ParseTriggerTable(const QString& Description, QString& Owner, QString& Table)
{
    // Cleared first, so that both stay empty when no line holds ON, and Owner stays empty for an
    // unqualified table.
    Owner.clear();
    Table.clear();
    for (const QString& raw : descriptionLines(Description)) {
        const QString line = trimBlanks(raw);
        const int on = int(line.toUpper().indexOf(QLatin1String("ON")));
        if (on < 0) continue;
        // Skips ON and the blank after it: "BEFORE INSERT ON SCOTT.EMP" leaves "SCOTT.EMP", split
        // at the dot into owner SCOTT and table EMP. The first line with ON decides.
        const QString reference = line.mid(on + 3).trimmed();
        const int dot = int(reference.indexOf(u'.'));
        if (dot >= 0) {
            Owner = reference.left(dot);
            Table = reference.mid(dot + 1);
        } else {
            Table = reference;
        }
        return;
    }
}

QString TriggerHeaderLines(const QString& Description)
{
    // Indexed by TriggerTimingKind, which returns 1 to 3; the empty entry only fills place 0.
    static const char* const keywords[] = {"", "BEFORE", "AFTER", "INSTEAD"};
    const QString keyword = QLatin1String(keywords[TriggerTimingKind(Description)]);
    // Cuts off the trigger name that stands before the timing word: "SCOTT.TRG BEFORE INSERT ON
    // EMP" becomes "BEFORE INSERT ON EMP". Without the word the whole description is kept.
    const int at = int(Description.indexOf(keyword, 0, Qt::CaseInsensitive));
    const QString rest = at >= 0 ? Description.mid(at) : Description;
    QStringList lines;
    for (const QString& raw : descriptionLines(rest)) {
        const QString line = trimBlanks(raw);
        if (!line.isEmpty()) lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString ParseUpdateColumns(const QString& Description)
{
    QString columns;
    for (const QString& raw : descriptionLines(Description)) {
        const QString line = trimBlanks(raw);
        const int at = int(line.toUpper().indexOf(QLatin1String("UPDATE OF")));
        // The 10 covers UPDATE OF and one blank, so "AFTER UPDATE OF SAL, COMM" gives "SAL, COMM".
        // The loop runs on, so the last matching line wins.
        if (at >= 0) columns = line.mid(at + 10).trimmed();
    }
    return columns;
}

void ParseReferencingNames(const QString& Names, QString& OldName, QString& NewName)
{
    QString text = Names;
    const int referencing = int(text.indexOf(QLatin1String("REFERENCING"), 0, Qt::CaseInsensitive));
    // "REFERENCING NEW AS N OLD AS O" is cut at OLD into " NEW AS N " and "OLD AS O", giving N and
    // O. This relies on NEW standing before OLD, the order of the dictionary text.
    if (referencing >= 0) text = text.mid(referencing + 11);
    const int old = int(text.indexOf(QLatin1String("OLD"), 0, Qt::CaseInsensitive));
    const QString newPart = old >= 0 ? text.left(old) : text;
    const QString oldPart = old >= 0 ? text.mid(old) : QString();
    auto afterAs = [](const QString& part) {
        const int as = int(part.indexOf(QLatin1String("AS"), 0, Qt::CaseInsensitive));
        return as >= 0 ? part.mid(as + 2).trimmed() : QString();
    };
    NewName = afterAs(newPart);
    OldName = afterAs(oldPart);
}

bool GetTriggerInfo(const QString& Owner, const QString& TriggerName)
{
    // A logon without the DBA views reads the triggers it may see (its own among them).
    const QString view = IsDbaUser ? QStringLiteral("SYS.DBA_TRIGGERS") : QStringLiteral("SYS.ALL_TRIGGERS");
    return runReader(2, QStringLiteral("ﾄﾘｶﾞｰ情報取得(SELECT)"), [&](TOCIQuery& q) {
        // Both names are compared exactly, so they must be spelled as the dictionary stores them,
        // in upper case unless created quoted.
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT OWNER,TRIGGER_NAME,TABLE_OWNER,\r\n"
                                     "TABLE_NAME,STATUS,DESCRIPTION,TRIGGER_BODY,TRIGGER_TYPE,\r\n"
                                     "TRIGGERING_EVENT,REFERENCING_NAMES,WHEN_CLAUSE\r\n"
                                     "FROM\r\n"
                                     "%1 WHERE OWNER=:1 AND TRIGGER_NAME=:2")
                          .arg(view),
                      {QStringLiteral("1"), QStringLiteral("2")}, {Owner, TriggerName});
        q.Open();
        TTriggerInfo& t = TriggerDefinition;
        const QString description = fieldText(q, QStringLiteral("DESCRIPTION"));
        const QString type = fieldText(q, QStringLiteral("TRIGGER_TYPE"));
        t.Owner = fieldText(q, QStringLiteral("OWNER"));
        t.TriggerName = fieldText(q, QStringLiteral("TRIGGER_NAME"));
        ParseTriggerTable(description, t.TableOwner, t.TableName);
        t.Status = fieldText(q, QStringLiteral("STATUS"));
        t.Header = TriggerHeaderLines(description);
        t.UpdateColumns = ParseUpdateColumns(description);
        QStringList body;
        for (const QString& line : descriptionLines(fieldText(q, QStringLiteral("TRIGGER_BODY"))))
            body << trimRight(line);
        t.Body = body.join(QStringLiteral("\r\n"));
        t.TimingKind = TriggerTimingKind(type);
        const QString event = fieldText(q, QStringLiteral("TRIGGERING_EVENT"));
        t.Event = event.trimmed();
        t.OnInsert = event.contains(QLatin1String("INSERT"));
        t.OnDelete = event.contains(QLatin1String("DELETE"));
        t.OnUpdate = event.contains(QLatin1String("UPDATE"));
        t.ForEachRow = type.contains(QLatin1String("EACH ROW"));
        t.WhenClause = fieldText(q, QStringLiteral("WHEN_CLAUSE"));
        // Cleared because the names are read only with a WHEN clause; otherwise a trigger without
        // one would keep the names of the trigger read before, and its script could gain a foreign
        // REFERENCING line.
        t.OldName.clear();
        t.NewName.clear();
        if (!t.WhenClause.isEmpty())
            ParseReferencingNames(fieldText(q, QStringLiteral("REFERENCING_NAMES")), t.OldName, t.NewName);
    });
}

void GetTriggerDdl(const QString& Owner, const QString& TriggerName, bool WithSlash, QStringList& Script)
{
    // Returning before the clear is what leaves Script unchanged after a failed read.
    if (!GetTriggerInfo(Owner, TriggerName)) return;
    const TTriggerInfo& t = TriggerDefinition;
    Script.clear();
    Script << QStringLiteral("CREATE OR REPLACE TRIGGER %1").arg(QualifyObjectName(Owner, TriggerName));
    // Both names being filled implies a WHEN clause, since GetTriggerInfo reads them only then. In
    // the other cases the header keeps its own FOR EACH ROW and no clause is rewritten.
    const bool referencing = t.ForEachRow && !t.OldName.isEmpty() && !t.NewName.isEmpty();
    QString header = t.Header;
    if (referencing) {
        // The description ends in the trigger's own REFERENCING clause and FOR EACH ROW; both
        // are written below, once and in the order the statement takes them.
        static const QRegularExpression tail(
            QStringLiteral("(\\s+REFERENCING\\b.*?)?\\s+FOR\\s+EACH\\s+ROW\\s*$|\\s+REFERENCING\\b.*$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        // The pattern needs white space before the clause; the added blank supplies it even at the
        // very start. "BEFORE INSERT ON EMP REFERENCING OLD AS O NEW AS N FOR EACH ROW" shrinks to
        // "BEFORE INSERT ON EMP".
        QString spaced = QLatin1Char(' ') + header;
        header = spaced.remove(tail).trimmed();
    }
    if (!header.isEmpty()) Script << header.split(QStringLiteral("\r\n"));
    if (referencing) {
        Script << QStringLiteral("REFERENCING OLD AS %1 NEW AS %2").arg(t.OldName, t.NewName);
        if (!t.WhenClause.isEmpty()) Script << QStringLiteral("FOR EACH ROW WHEN (%1)").arg(t.WhenClause);
    }
    for (const QString& line : t.Body.split(QStringLiteral("\r\n")))
        Script << trimRight(line);
    if (WithSlash && Script.size() > 1) Script << QStringLiteral("/");
}

bool GetTableTriggers(const QString& TableOwner, const QString& TableName, QList<TTriggerDefInfo>& Triggers)
{
    // Emptied before the read, so rows of an earlier table never remain, even after an error.
    Triggers.clear();
    return runReader(2, QStringLiteral("ﾄﾘｶﾞｰ一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT OWNER,TRIGGER_NAME,TRIGGER_TYPE,\r\n"
                                     "TRIGGERING_EVENT,TABLE_OWNER,TABLE_NAME,REFERENCING_NAMES,\r\n"
                                     "WHEN_CLAUSE,STATUS,DESCRIPTION,TRIGGER_BODY\r\n"
                                     "FROM SYS.ALL_TRIGGERS\r\n"
                                     "WHERE TABLE_OWNER=:1 AND TABLE_NAME=:2\r\n"
                                     "ORDER BY TRIGGER_NAME"),
                      {QStringLiteral("1"), QStringLiteral("2")}, {TableOwner, TableName});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TTriggerDefInfo t;
            t.Owner = fieldText(q, QStringLiteral("OWNER"));
            t.TriggerName = fieldText(q, QStringLiteral("TRIGGER_NAME"));
            t.TriggerType = fieldText(q, QStringLiteral("TRIGGER_TYPE"));
            t.TriggeringEvent = fieldText(q, QStringLiteral("TRIGGERING_EVENT"));
            t.TableOwner = fieldText(q, QStringLiteral("TABLE_OWNER"));
            t.TableName = fieldText(q, QStringLiteral("TABLE_NAME"));
            t.ReferencingNames = fieldText(q, QStringLiteral("REFERENCING_NAMES"));
            t.WhenClause = fieldText(q, QStringLiteral("WHEN_CLAUSE"));
            t.Status = fieldText(q, QStringLiteral("STATUS"));
            t.Description = fieldText(q, QStringLiteral("DESCRIPTION"));
            t.TriggerBody = fieldText(q, QStringLiteral("TRIGGER_BODY"));
            Triggers.append(t);
        }
    });
}

QString StripSourceHeader(const QString& Line, const QString& TypeName, const QString& Name, bool& Found)
{
    // Worked case for type PROCEDURE and name FOO: "PROCEDURE SCOTT.FOO(A NUMBER)" loses the type,
    // then the owner, then the name, and "(A NUMBER)" is returned.
    QString rest = Line;
    const int type = int(rest.indexOf(TypeName, 0, Qt::CaseInsensitive));
    if (type >= 0) rest = rest.mid(type + TypeName.size());
    rest = TrimLeftSpaces(rest);
    // A first line stored as CREATE wrote it may name the owner before the object: the
    // qualifier goes with the name, or the owner would be taken for the name.
    static const QRegularExpression owner(QStringLiteral("^(\"[^\"]+\"|[A-Za-z0-9_$#]+)\\s*\\.\\s*"));
    const QRegularExpressionMatch m = owner.match(rest);
    if (m.hasMatch()) {
        const QString named = rest.mid(m.capturedLength()).toUpper();
        // A dot alone is not enough: the qualifier is dropped only if the object's name, bare or
        // quoted, follows it.
        if (named.startsWith(Name.toUpper()) || named.startsWith(u'"' + Name.toUpper()))
            rest = rest.mid(m.capturedLength());
    }
    Found = rest.toUpper().contains(Name.toUpper());
    if (!Found) return rest;
    int cut = int(Name.size());
    if (rest.startsWith(u'"')) {
        // A quoted name is longer by its two quotes: for "foo" the cut grows from 3 to 5.
        ++cut;
        if (rest.size() > cut && rest.at(cut) == u'"') ++cut;
    }
    rest = rest.mid(cut);
    if (rest == QLatin1String("\"\"")) rest.clear();
    return TrimLeftSpaces(rest);
}

bool GetSourceDdl(const QString& Owner, const QString& Name, int TypeCode, QStringList& Script,
                  bool WithSlash, bool WithGrants, bool WithHeader)
{
    const QString typeName = ObjectTypeName(TypeCode);
    // Rows are gathered here first, so that Script stays untouched if the read fails.
    QStringList texts;
    const bool ok = runReader(2, QStringLiteral("ｽｸﾘﾌﾟﾄ･ﾃｷｽﾄ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT LINE, TEXT FROM SYS.ALL_SOURCE\r\n"
                                     "WHERE OWNER=:OWNER AND NAME=:NAME AND TYPE=:TYPE ORDER BY 1"),
                      {QStringLiteral("OWNER"), QStringLiteral("NAME"), QStringLiteral("TYPE")},
                      {Owner, Name, typeName});
        q.Open();
        for (; !q.Eof(); q.Next())
            texts << fieldText(q, QStringLiteral("TEXT"));
    });
    if (!ok) return false;
    Script.clear();
    // Java source rows are copied without header parsing; the CREATE line comes wholly from the
    // arguments.
    if (TypeCode == 3) {
        if (WithHeader)
            Script << QStringLiteral("CREATE OR REPLACE JAVA SOURCE NAMED ") + QualifyObjectName(Owner, Name)
                   << QStringLiteral("AS");
        for (const QString& t : texts)
            Script << trimRight(withoutLineBreaks(t));
    } else {
        for (int i = 0; i < texts.size(); ++i) {
            // Line breaks go first, since trimRight stops at them and would leave the blanks
            // before them.
            QString line = trimRight(withoutLineBreaks(texts[i]));
            if (i == 0) {
                bool found = false;
                const QString rest = StripSourceHeader(line, typeName, Name, found);
                // Without a header only what follows the type and name is kept, so "PROCEDURE FOO
                // IS" becomes "IS".
                if (!WithHeader)
                    line = rest;
                else if (found)
                    line = QStringLiteral("CREATE OR REPLACE ") + typeName + u' ' +
                           QualifyObjectName(Owner, Name) + u' ' + rest;
                else
                    line = QStringLiteral("CREATE OR REPLACE ") + typeName + u' ' +
                           QualifyObjectName(Owner, rest);
                line = line.trimmed();
                if (line.isEmpty()) continue;
            }
            Script << line;
        }
    }
    // Scripts of fewer than two lines get neither slash nor grants; the grants follow the slash
    // because they are separate statements.
    if (WithHeader && Script.size() > 1) {
        if (WithSlash) Script << QStringLiteral("/");
        if (WithGrants) GetGrantScript(Owner, Name, Script);
    }
    return true;
}

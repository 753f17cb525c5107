/*
 * Runs statements given as lines, each on a query of its own from newSessionQuery. OpenStatements
 * and ExecuteStatements turn a database error into false, and ExecuteScript builds on the latter
 * for each piece that SplitScript delivers. The two functions at the end only inspect: one finds
 * an export tag in the text, the other names a statement kind.
 */
#include "core/StatementExec.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"

#include <array>

namespace zelvar::core {

std::unique_ptr<TOCIQuery> newSessionQuery()
{
    if (dmMain) return dmMain->CreateQuery();
    auto q = std::make_unique<TOCIQuery>();
    q->SetDatabaseName(QStringLiteral("DB"));
    q->ReadOnly = true;
    return q;
}

} // namespace zelvar::core

namespace {

// A query holding the lines as they are: the callers pass no parameter values, so a
// ":NAME" in the text (a trigger's :NEW, for example) is left to the server.
std::unique_ptr<TOCIQuery> statementQuery(const QStringList& lines)
{
    std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
    // The checks go off before the text goes in, so the lines are not assigned while a colon could
    // still be read as a parameter.
    q->SetParamCheck(false);
    q->SetMacroCheck(false);
    q->SQL.Assign(lines);
    return q;
}

} // namespace

bool OpenStatements(const QStringList& Lines, const QString& Tag, int EventKind)
{
    // The query lives inside the try block, so it is already destroyed when the handler runs.
    // Exceptions of other types pass through to the caller.
    try {
        std::unique_ptr<TOCIQuery> q = statementQuery(Lines);
        q->Open();
        return true;
    } catch (const EDatabaseError& e) {
        if (EventKind != -1) WriteEventLog(EventKind, Tag, e.Message());
        return false;
    }
}

bool ExecuteStatements(const QStringList& Lines, const QString& Tag, int EventKind)
{
    try {
        std::unique_ptr<TOCIQuery> q = statementQuery(Lines);
        q->ExecSQL();
        return true;
    } catch (const EDatabaseError& e) {
        // The message appears even when EventKind is -1; that value only turns off the log entry.
        ShowMsg(e.Message(), 1);
        if (EventKind != -1) WriteEventLog(EventKind, Tag, e.Message());
        return false;
    }
}

bool ExecuteScript(const QStringList& Lines, const QString& Tag, int EventKind,
                   TScriptStatementList& Statements)
{
    SplitScript(Lines, Statements);
    for (const TScriptStatement& statement : Statements) {
        // A copy is trimmed, so the caller still finds the closing "/" line in Statements.
        QStringList lines = statement.Lines;
        if (!lines.isEmpty() && lines.last().endsWith(QLatin1Char('/'))) lines.removeLast();
        if (!ExecuteStatements(lines, Tag, EventKind)) return false;
    }
    return true;
}

int GetExportTag(const QStringList& Lines, QString& FileName)
{
    static const std::array<QString, 6> tags = {
        QStringLiteral("[ExportHTML]"), QStringLiteral("[ExportExcel]"), QStringLiteral("[ExportCSV]"),
        QStringLiteral("[ExportTSV]"),  QStringLiteral("[ExportXML1]"),  QStringLiteral("[ExportXML2]")};
    FileName.clear();
    const QString text = zelvar::core::upperAscii(Lines.join(QStringLiteral("\r\n")));
    int found = 0;
    // There is no break, so the later table entry wins wherever it stands in the text: with both
    // [ExportHTML] and [ExportCSV] present, found goes from 1 to 3.
    for (int i = 0; i < int(tags.size()); ++i)
        if (text.contains(zelvar::core::upperAscii(tags[i]))) found = i + 1;
    if (found == 0) return 0;
    const QString tag = zelvar::core::upperAscii(tags[found - 1]);
    for (int i = 0; i < Lines.size(); ++i) {
        // The file name needs the tag alone on its line, though in any case of letters. A tag
        // inside a longer line still gives its code, but FileName stays empty, as it does when the
        // tag is on the last line.
        if (zelvar::core::upperAscii(Lines[i]) == tag) {
            if (i + 1 < Lines.size()) FileName = Lines[i + 1];
            break;
        }
    }
    return found;
}

QString StatementKindName(int Kind)
{
    static const std::array<const char*, 9> names = {"SELECT", "UPDATE", "DELETE", "INSERT", "CREATE",
                                                     "DROP",   "ALTER",  "BEGIN",  "DECLARE"};
    // Only the low seven bits count: 131 & 0x7F is 3, which gives "DELETE".
    const int code = Kind & 0x7F;
    if (code >= 1 && code <= 9) return QString::fromLatin1(names[code - 1]);
    return QStringLiteral("Unknown");
}

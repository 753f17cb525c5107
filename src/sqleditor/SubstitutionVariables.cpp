#include "sqleditor/SubstitutionVariables.h"

#include "components/EditorEx.h"
#include "components/SQLParser.h"
#include "sqleditor/OutputMessages.h"
#include "sqleditor/SQLEditor.h"

#include <algorithm>

namespace zelvar::sqleditor {

void findSubstitutionVariables(const QStringList& lines, QStringList& names)
{
    // A name is enclosed in two '$': a text with fewer has none, and most statements are
    // spared the tokenizing.
    int dollars = 0;
    for (const QString& line : lines)
        dollars += static_cast<int>(line.count(QLatin1Char('$')));
    if (dollars < 2) return;
    TSQLParser parser;
    parser.setSpecialCharacters(QStringLiteral(":=(.)"));
    parser.setStatementDelimiters({QStringLiteral("GO"), QStringLiteral(";")});
    parser.setStringDelimiters(QStringLiteral("'\""));
    parser.setTextToParse(lines.join(QStringLiteral("\r\n")));
    parser.Reset();
    while (!parser.Eof()) {
        parser.Next();
        QString token = parser.Token();
        if (parser.TokenType() == ttString && token.size() >= 2 && token.front() == token.back() &&
            (token.front() == QLatin1Char('\'') || token.front() == QLatin1Char('"')))
            token = token.mid(1, token.size() - 2);
        else if (parser.TokenType() != ttSymbol)
            continue;
        if (isSubstitutionName(token)) names << token;
    }
}

bool hasSubstitutionValues(const TBeforeBindList& values)
{
    return std::any_of(values.cbegin(), values.cend(),
                       [](const TBeforeBindInfo& info) { return isSubstitutionName(info.Name); });
}

QString replaceSubstitutionVariables(const QString& text, const TBeforeBindList& values, bool* hasNames)
{
    QString result = text;
    bool any = false;
    for (const TBeforeBindInfo& info : values) {
        if (!isSubstitutionName(info.Name)) continue;
        any = true;
        result.replace(info.Name, info.Value, Qt::CaseSensitive);
    }
    if (hasNames) *hasNames = any;
    return result;
}

} // namespace zelvar::sqleditor

// --- the SQL editor window's side ------------------------------------------------------------

void TfrmSQLEditor::FindSubstitutionVariables(const QStringList& lines)
{
    zelvar::sqleditor::findSubstitutionVariables(lines, VariableNames);
}

QString TfrmSQLEditor::ReplaceSubstitutionVariables(const QStringList& lines)
{
    bool hasNames = false;
    const QString text = zelvar::sqleditor::replaceSubstitutionVariables(lines.join(QStringLiteral("\r\n")),
                                                                         BindValues, &hasNames);
    if (hasNames && StatementStart >= 0) {
        // The editor shows the text that runs.
        TEditorEx* view = ActiveEditor();
        int line1 = 0, index1 = 0, line2 = 0, index2 = 0;
        view->lineIndexFromPosition(
            static_cast<int>(zelvar::sqleditor::editorPositionOfOffset(view, StatementStart)), &line1,
            &index1);
        view->lineIndexFromPosition(static_cast<int>(zelvar::sqleditor::editorPositionOfOffset(
                                        view, StatementStart + StatementLength)),
                                    &line2, &index2);
        QString shown = text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        view->setSelection(line1, index1, line2, index2);
        view->replaceSelectedText(shown);
        // Later statements of the run are looked for in the text as it now stands.
        if (!FRunText.isNull() && StatementStart + StatementLength <= FRunText.size()) {
            FRunText.replace(StatementStart, StatementLength, shown);
            FSearchFrom = StatementStart + shown.size();
        }
        StatementLength = static_cast<int>(shown.size());
    }
    return text;
}

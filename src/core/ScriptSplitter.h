#pragma once
// Cuts a script into the statements that are sent to the database one at a time,
// by the rules of the database's command-line tool scripts: a line holding only "/"
// ends a statement, a ";" at the end of a line ends a plain SQL statement, a PL/SQL
// block runs on to a "/" line, and a line beginning with REM is a remark.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TScriptStatement {
    QStringList Lines; // the statement's lines as typed (REM becomes "--", the ending ";" goes)
    bool IsBlock = false;
};

using TScriptStatementList = std::vector<TScriptStatement>;

// Empties Statements and fills it with the statements of Lines. An empty line list
// yields no statements.
void SplitScript(const QStringList& Lines, TScriptStatementList& Statements);

// The same cutting one line at a time, for a script read as it comes (the SQL tool's
// input): each line either completes a statement or is kept for the next one.
class TScriptReader {
public:
    // Takes the next line; true when it completes a statement, given in Statement. The last
    // line of a script (Last) completes whatever is kept. A line moved in is kept as it is.
    bool AddLine(QString Line, bool Last, TScriptStatement& Statement);
    // Lines are kept for a statement that is not complete yet.
    bool Pending() const { return !FCollected.isEmpty(); }
    const QStringList& PendingLines() const { return FCollected; }
    // The kept lines belong to a block (a PL/SQL unit or anonymous block), which only a "/"
    // line or the script's end completes.
    bool PendingBlock() const { return Pending() && FInBlock; }
    // Drops the kept lines and starts afresh.
    void Reset();

private:
    QStringList FCollected;
    bool FInComment = false;
    bool FInBlock = false;
    bool FBlockLine = false;
    QString FMarker;
    QString FKeyword;
};

// Every line of the text begins with "--" (a text without lines counts as true).
bool IsCommentOnly(const QString& Text);

// The upper-cased text contains one of SELECT, UPDATE, DELETE, INSERT, CREATE, DROP, ALTER.
bool ContainsSqlVerb(const QString& Text);

namespace zelvar::core {

// The steps of the splitter, open for tests.
bool FindCommentMarker(const QString& Line, QString& Marker);
bool GetBlockKeyword(const QString& Line, QString& Keyword);
bool IsBlockPrefix(const QString& Text);

} // namespace zelvar::core

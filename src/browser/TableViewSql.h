#pragma once
// The statement parts of the table view, built from the values of its filter grid:
// the select list, the FROM clause with its row limit, the WHERE and ORDER BY
// clauses, the normalised condition values, the filter grid's condition, the
// selection filter's condition, the part of a typed condition that does not come
// from the grid, the sort positions and the condition history. Plain functions, so
// that the window and its tests share them.
#include <QString>
#include <QStringList>
#include <vector>

namespace zelvar::browser {

// The operators of the filter grid's pick list, in their order.
QStringList filterOperators();

// One row of the filter grid (one column of the object).
struct FilterRow {
    QString name;     // column name as the dictionary gives it
    QString dataType; // data type name
    bool shown = true;
    QString op = QStringLiteral("=");
    QString lower;
    QString upper;
    QString sortPos; // "1", "2", ... or empty
    QString sortDir; // "ASC" or "DESC"
};

// The value text of a row in its normalised form; running it twice gives the same text.
QString NormalizeFilterValue(const QString& op, const QString& dataType, const QString& value);

// The select list. fetchAll: all rows (the object's name with ".*" when every column is
// shown, and ROWID when the object has a LONG or LOB column and is no dictionary view);
// a row-limited list reads "*" over the ROWNUM sub-select and selects no ROWID.
QString BuildSelectList(const std::vector<FilterRow>& rows, const QString& objectName, bool fetchAll,
                        bool hasLongColumn, bool dictionaryView);
QString BuildFromClause(const QString& owner, const QString& name, int limit);
QString BuildWhereClause(const QString& condition);
QString BuildOrderByClause(const std::vector<FilterRow>& rows);
QString BuildFilterCondition(const std::vector<FilterRow>& rows);
// The whole statement of a refresh, without trailing blanks.
QString JoinStatement(const QString& selectList, const QString& fromClause, const QString& whereClause,
                      const QString& orderByClause);

// The selection filter's condition: extra (the condition so far) with the comparison of
// the value appended. kind: 0 the whole value, 1 its beginning, 2 its end, 3 a part.
QString BuildSelectionCondition(const QString& extra, const QString& columnName, const QString& dataType,
                                const QString& value, bool isNull, int kind);
// The kind of a selection in an editor's text: 0 the whole text (or no editor), 1 from the
// first character to before the last, 2 to the last character, 3 any other.
int SelectionKind(int textLength, int selStart, int selLength);

// The pieces of a typed condition that differ from the grid's condition, joined with " AND ".
QString SplitExtraCondition(const QString& text, const QString& filterCondition);

// A click on the sort-position cell of a row: an empty cell takes the next position with
// "ASC"; a filled one loses it and every higher position drops by one.
void ToggleSortPosition(std::vector<FilterRow>& rows, int row);

// Puts a condition at the top of the history (newest first, no duplicates, at most 32).
void AddConditionHistory(QStringList& history, const QString& text);
constexpr int ConditionHistoryMax = 32;
// The item that empties the history.
inline QString clearHistoryItem()
{
    return QStringLiteral("(Clear)");
}

} // namespace zelvar::browser

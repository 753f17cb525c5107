#include "browser/TableViewSql.h"

#include "core/CompletionLists.h"
#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace zelvar::browser {

QStringList filterOperators()
{
    return {QStringLiteral("="),           QStringLiteral("<"),          QStringLiteral(">"),
            QStringLiteral(">="),          QStringLiteral("<="),         QStringLiteral("<>"),
            QStringLiteral("BETWEEN"),     QStringLiteral("LIKE"),       QStringLiteral("IN"),
            QStringLiteral("NOT BETWEEN"), QStringLiteral("NOT LIKE"),   QStringLiteral("NOT IN"),
            QStringLiteral("IS NULL"),     QStringLiteral("IS NOT NULL")};
}

namespace {

QString quoted(const QString& s)
{
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Items of a comma text: separated by commas or blanks, empty items dropped.
QStringList commaItems(const QString& value)
{
    static const QRegularExpression sep(QStringLiteral("[,\\s]+"));
    return value.split(sep, Qt::SkipEmptyParts);
}

bool isInOperator(const QString& op)
{
    return op.contains(QLatin1String("IN"));
}

} // namespace

QString NormalizeFilterValue(const QString& opText, const QString& typeText, const QString& valueText)
{
    const QString op = opText.toUpper();
    const QString type = typeText.toUpper();
    QString value = valueText;
    value.remove(QLatin1Char('\'')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    const QStringList items = commaItems(value);
    QString result = value;
    if (IsCharacterType(type)) {
        if (op == QLatin1String("LIKE") && value.contains(QLatin1String("ESCAPE"), Qt::CaseInsensitive)) {
            result.clear();
            for (const QString& item : items) {
                if (item.compare(QLatin1String("ESCAPE"), Qt::CaseInsensitive) == 0)
                    result += item;
                else
                    result += QLatin1Char(' ') + quoted(item) + QLatin1Char(' ');
            }
            result = result.trimmed();
        } else if (isInOperator(op) && !op.contains(QLatin1String("LIKE"))) {
            // A list of texts: each item quoted on its own, so that "a,b" compares with
            // two values and not with the one text "a,b".
            QStringList parts;
            for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!item.trimmed().isEmpty()) parts << quoted(item.trimmed());
            result = parts.join(QStringLiteral(", "));
        } else {
            result = quoted(value);
        }
    } else if (type == QLatin1String("NUMBER")) {
        result = items.join(QStringLiteral(", "));
    } else if (IsDateType(type) || IsTimestampType(type)) {
        result = quoted(value);
    }
    if (isInOperator(op) && !op.contains(QLatin1String("LIKE")))
        result = QLatin1Char('(') + result + QLatin1Char(')');
    return result;
}

QString BuildSelectList(const std::vector<FilterRow>& rows, const QString& objectName, bool fetchAll,
                        bool hasLongColumn, bool dictionaryView)
{
    QString list;
    int shown = 0;
    for (const FilterRow& r : rows) {
        if (!r.shown) continue;
        ++shown;
        QString item;
        TimestampSelectItem(QuoteObjectName(r.name), r.dataType.toUpper(), item);
        list += item + QLatin1Char(',');
    }
    if (shown == int(rows.size()) && shown > 0)
        list = fetchAll ? QuoteObjectName(objectName) + QStringLiteral(".*,") : QStringLiteral("*,");
    // ROWID identifies the rows of a LONG or LOB table for editing; a row-limited window
    // reads over a sub-select, where ROWID is not there, and stays read-only.
    if (fetchAll && !dictionaryView && hasLongColumn) list += QStringLiteral("ROWID,");
    list.chop(1);
    return list;
}

QString BuildFromClause(const QString& owner, const QString& name, int limit)
{
    const QString qualified = QualifyObjectName(owner, name);
    if (limit <= 0) return qualified;
    return QStringLiteral("(SELECT * FROM %1 WHERE ROWNUM <= %2)").arg(qualified).arg(limit);
}

QString BuildWhereClause(const QString& condition)
{
    if (condition.isEmpty()) return {};
    return QStringLiteral("WHERE ") + condition;
}

QString BuildOrderByClause(const std::vector<FilterRow>& rows)
{
    std::map<int, QString> places;
    for (const FilterRow& r : rows) {
        bool ok = false;
        const int p = r.sortPos.toInt(&ok);
        if (!ok || p <= 0 || p > int(rows.size())) continue;
        places[p] = QuoteObjectName(r.name) + QLatin1Char(' ') + r.sortDir;
    }
    if (places.empty()) return {};
    QStringList parts;
    for (const auto& [p, text] : places)
        parts << text;
    return QStringLiteral("ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString BuildFilterCondition(const std::vector<FilterRow>& rows)
{
    QStringList conditions;
    for (const FilterRow& r : rows) {
        const QString name = QuoteObjectName(r.name);
        const QString op = r.op.toUpper();
        if (op.contains(QLatin1String("NULL"))) {
            conditions << name + QLatin1Char(' ') + op;
            continue;
        }
        if (r.lower.isEmpty()) continue;
        const bool dateWrap = IsDateType(r.dataType.toUpper()) && !isInOperator(op);
        auto value = [&](const QString& v) {
            if (!dateWrap) return v;
            return (HasTimePart(v) ? QStringLiteral("TO_TIMESTAMP(") : QStringLiteral("TO_DATE(")) + v +
                   QLatin1Char(')');
        };
        QString c = name + QLatin1Char(' ') + op + QLatin1Char(' ') + value(r.lower);
        if (op.contains(QLatin1String("BETWEEN"))) c += QStringLiteral(" AND ") + value(r.upper);
        conditions << c;
    }
    return conditions.join(QStringLiteral(" AND "));
}

QString JoinStatement(const QString& selectList, const QString& fromClause, const QString& whereClause,
                      const QString& orderByClause)
{
    return QStringLiteral("/* Zelvar */ SELECT %1 FROM %2 %3 %4")
        .arg(selectList, fromClause, whereClause, orderByClause)
        .trimmed();
}

int SelectionKind(int textLength, int selStart, int selLength)
{
    if (selLength <= 0 || (selStart == 0 && selLength >= textLength)) return 0;
    if (selStart == 0) return 1;
    if (selStart + selLength >= textLength) return 2;
    return 3;
}

QString BuildSelectionCondition(const QString& extra, const QString& columnName, const QString& dataType,
                                const QString& value, bool isNull, int kind)
{
    if (value.isEmpty() && !isNull) return extra;
    const QString name = QuoteObjectName(columnName);
    const QString type = dataType.toUpper();
    QString escapedValue = value;
    escapedValue.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString condition;
    if (isNull) {
        condition = name + QStringLiteral(" IS NULL");
    } else if (kind == 1) {
        condition = name + QStringLiteral(" LIKE ") + quoted(escapedValue + QLatin1Char('%'));
    } else if (kind == 2) {
        condition = name + QStringLiteral(" LIKE ") + quoted(QLatin1Char('%') + escapedValue);
    } else if (kind == 3) {
        condition =
            name + QStringLiteral(" LIKE ") + quoted(QLatin1Char('%') + escapedValue + QLatin1Char('%'));
    } else if (type == QLatin1String("NUMBER")) {
        condition = name + QStringLiteral(" = ") + value;
    } else if (IsDateType(type) || IsTimestampType(type)) {
        condition = name + QStringLiteral(" = ") +
                    (HasTimePart(value) ? QStringLiteral("TO_TIMESTAMP(") : QStringLiteral("TO_DATE(")) +
                    quoted(escapedValue) + QLatin1Char(')');
    } else {
        // Character types and every other type (RAW, ROWID, ...) compare the quoted text.
        condition = name + QStringLiteral(" = ") + quoted(escapedValue);
    }
    return extra.isEmpty() ? condition : extra + QStringLiteral(" AND ") + condition;
}

namespace {

// The pieces of a condition cut at " AND " and " OR " outside quotes and parentheses;
// the AND of a BETWEEN stays inside its piece.
QStringList conditionPieces(const QString& text)
{
    QStringList pieces;
    QString current;
    int depth = 0;
    bool inQuote = false;
    const int n = int(text.size());
    auto flush = [&] {
        const QString piece = current.trimmed();
        if (!piece.isEmpty()) pieces << piece;
        current.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) inQuote = !inQuote;
        if (!inQuote) {
            if (c == QLatin1Char('(')) ++depth;
            if (c == QLatin1Char(')') && depth > 0) --depth;
        }
        if (!inQuote && depth == 0 && c.isSpace()) {
            for (const QLatin1String word : {QLatin1String("AND"), QLatin1String("OR")}) {
                const int len = int(word.size());
                if (i + len + 1 < n && text.mid(i + 1, len).compare(word, Qt::CaseInsensitive) == 0 &&
                    text.at(i + len + 1).isSpace()) {
                    const bool betweenAnd =
                        word == QLatin1String("AND") &&
                        current.contains(QRegularExpression(QStringLiteral("\\bBETWEEN\\b"),
                                                            QRegularExpression::CaseInsensitiveOption)) &&
                        !current.contains(QRegularExpression(QStringLiteral("\\bBETWEEN\\b.*\\bAND\\b"),
                                                             QRegularExpression::CaseInsensitiveOption));
                    if (betweenAnd) break;
                    flush();
                    i += len + 1;
                    goto next;
                }
            }
        }
        current += c;
    next:;
    }
    flush();
    return pieces;
}

} // namespace

QString SplitExtraCondition(const QString& text, const QString& filterCondition)
{
    const QStringList own = conditionPieces(filterCondition);
    QStringList extra;
    for (const QString& piece : conditionPieces(text))
        if (!own.contains(piece, Qt::CaseInsensitive) && piece != filterCondition) extra << piece;
    return extra.join(QStringLiteral(" AND "));
}

void ToggleSortPosition(std::vector<FilterRow>& rows, int row)
{
    if (row < 0 || row >= int(rows.size())) return;
    FilterRow& r = rows[std::size_t(row)];
    if (r.sortPos.isEmpty()) {
        int highest = 0;
        for (const FilterRow& o : rows)
            highest = std::max(highest, o.sortPos.toInt());
        r.sortPos = QString::number(highest + 1);
        r.sortDir = QStringLiteral("ASC");
        return;
    }
    const int removed = r.sortPos.toInt();
    r.sortPos.clear();
    r.sortDir.clear();
    for (FilterRow& o : rows) {
        const int p = o.sortPos.toInt();
        if (p > removed) o.sortPos = QString::number(p - 1);
    }
}

void AddConditionHistory(QStringList& history, const QString& text)
{
    if (text.isEmpty() || text == clearHistoryItem()) return;
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > ConditionHistoryMax)
        history.removeLast();
}

} // namespace zelvar::browser

/*
 * Builds the text of one SELECT statement from the tables, join lines and grid rows of the query
 * designer. generateSelect drives it: the widgets are copied into a snapshot, a check may stop the
 * run with a message, and the rest works on plain values until the text is set. Clause lists come
 * first, line layout second, and both passes need the same TBuilderLayout, because joins and
 * conditions take their case in the first and select items in the second. Conditions travel
 * between the passes as "#"-coded strings, from which the second derives parentheses, AND and OR.
 */
#include "sqleditor/SelectGeneration.h"

#include "core/SettingsEditor.h"
#include "core/StrUtils.h"
#include "platform/MessageBox.h"
#include "sqleditor/DesignGrid.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"

#include <QHash>
#include <algorithm>
#include <set>

namespace {

// Indexed by LinkType, 0 to 4, so the order is fixed. CollectDesignClauses clamps the value before
// it indexes here.
const char* const kJoinKeywords[] = {"INNER JOIN", "LEFT OUTER JOIN", "RIGHT OUTER JOIN", "FULL OUTER JOIN",
                                     "CROSS JOIN"};

QString blanks(int n)
{
    return QString(n, u' ');
}

// Strips blanks at the end only, unlike QString::trimmed(), so that the indent at the start of a
// line survives.
QString trimRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

// One condition of WHERE or HAVING before its connectors: kind 0 join, 1 main
// criterion, 2 alternative criteria.
struct Criterion {
    int kind;
    int row;
    QString text;
    // Kind, row and text joined by "#" and compared as text: the kind decides first, and row 10
    // comes before row 2, since "1#10#" is less than "1#2#".
    QString sortKey;
};

// The entries coded as "next kind#row#text#own kind" ("own kind#row#text#3" for the
// last), after sorting as text.
QStringList recode(QList<Criterion> set)
{
    // The sort puts the main criteria ahead of the alternatives. conditionItems relies on that, as
    // it opens a group where kind 1 turns into kind 2.
    std::stable_sort(set.begin(), set.end(),
                     [](const Criterion& a, const Criterion& b) { return a.sortKey < b.sortKey; });
    QStringList out;
    for (qsizetype i = 0; i < set.size(); ++i) {
        const Criterion& c = set[i];
        const bool last = i + 1 == set.size();
        // An entry carries the kind of the next one because the connector behind a condition
        // depends on what follows it. Main criteria A and B on rows 1 and 2 with an alternative C
        // on row 3 become 1#1#A#1, 2#2#B#1 and 2#3#C#3.
        const int first = last ? c.kind : set[i + 1].kind;
        const QString tail = last ? QStringLiteral("3") : QString::number(c.kind);
        out << QString::number(first) + u'#' + QString::number(c.row) + u'#' + c.text + u'#' + tail;
    }
    return out;
}

// first is the kind of the next entry and last the entry's own kind, except in the final recoded
// entry, where first is its own kind and last is 3.
struct Coded {
    int first = 0, last = 0;
    QString text;
};

// The condition text may hold "#": the fields are the first two and the last one.
Coded decode(const QString& entry)
{
    Coded c;
    const qsizetype a = entry.indexOf(u'#');
    const qsizetype b = entry.indexOf(u'#', a + 1);
    const qsizetype z = entry.lastIndexOf(u'#');
    c.first = entry.left(a).toInt();
    c.last = entry.mid(z + 1).toInt();
    c.text = entry.mid(b + 1, z - b - 1);
    return c;
}

// The entries of WHERE or HAVING with their parentheses and connectors, each followed
// by one blank.
QStringList conditionItems(const QStringList& entries, int keywordCase)
{
    QStringList items;
    const qsizetype n = entries.size();
    // At most one extra group opens, and it runs to the end of the clause: closing needs first <
    // last, which holds only for the final recoded entry with its 3.
    bool open = false;
    int previousOwn = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const Coded c = decode(entries[i]);
        const bool last = i + 1 == n;
        // The final recoded entry has its own kind in first. A join entry has 0 in both fields, so
        // reading first is right for it too.
        const int own = last ? c.first : c.last;
        QString text = c.text;
        if (n > 1) text = u'(' + text + u')';
        // Here kind 1 meets kind 2. The entries 1#1#A#1, 2#2#B#1 and 2#3#C#3 come out as (A) AND
        // ((B) OR (C)): the second one opens the group and the third closes it.
        if (c.last < c.first) {
            text.prepend(u'(');
            open = true;
        } else if (own == 2 && previousOwn == 0 && !last && !open) {
            // Alternatives right after the join conditions form a group of their own,
            // or AND would bind only the first of them to the joins.
            text.prepend(u'(');
            open = true;
        }
        if (open && c.first < c.last) text += u')';
        // OR stands only in front of an alternative. Join entries name 0 as the next kind, so AND
        // follows them whatever comes next.
        if (!last)
            text += c.first == 2 ? u' ' + ApplyBuilderCase(QStringLiteral("OR"), keywordCase)
                                 : u' ' + ApplyBuilderCase(QStringLiteral("AND"), keywordCase);
        items << text + u' ';
        previousOwn = own;
    }
    return items;
}

// A clause laid out by the line rules of the layout.
void writeClause(QStringList& lines, const TBuilderLayout& layout, const QString& keyword, int indent,
                 const QStringList& items, bool trimLines)
{
    // Items of WHERE and HAVING end in a blank, which trimLines drops at the end of a line. In the
    // other clauses a line keeps the blank that its separator left there.
    auto put = [&](const QString& line) { lines << (trimLines ? trimRight(line) : line); };
    QString word = ApplyBuilderCase(keyword, layout.KeywordCase);
    const bool right = layout.KeywordAlign == 1;
    // Right alignment pads FROM and WHERE to six, the width of SELECT, and indents their
    // continuation lines by 7, which is the word and its blank. Other keywords keep the indent
    // that the caller gave.
    if (right && (keyword == QLatin1String("FROM") || keyword == QLatin1String("WHERE"))) {
        word = PadLeftSpaces(word, 6);
        indent = 7;
    }
    QString line;
    // With no items, the separate-line layout still writes the keyword while the inline one writes
    // nothing, because there the loop does the writing.
    if (layout.SeparateLine) {
        put(word);
        // In the one-item layout the loop adds the two blanks to each line, so the line starts
        // empty here. Packed items need them up front.
        line = layout.SingleItem ? QString() : QStringLiteral("  ");
    } else {
        line = word + u' ';
    }
    const QString continuation = layout.SeparateLine ? QStringLiteral("  ") : blanks(indent);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        line += items[i];
        if (layout.SeparateLine && layout.SingleItem) {
            put(QStringLiteral("  ") + line);
            line.clear();
        } else if (!layout.SingleItem) {
            // The margin is tested after the item has been added, so a line breaks once it has
            // passed RightMargin. With a margin of 70, an item of 20 characters added at 65 gives
            // a line of 85.
            if (line.size() > layout.RightMargin || last) {
                put(line);
                line = continuation;
            }
        } else {
            // The first item shares the line of the keyword, and the later ones stand below it
            // behind the indent.
            put(line);
            line = blanks(indent);
        }
    }
}

QStringList separated(const QStringList& items, const QString& separator)
{
    QStringList out = items;
    for (qsizetype i = 0; i + 1 < out.size(); ++i)
        out[i] += separator;
    return out;
}

// The end of the text counts as a boundary. The bracket lets IN(1,2) pass as the word IN, while
// INDEX does not.
bool isWordBoundary(const QString& text, qsizetype at)
{
    return at >= text.size() || text[at] == u' ' || text[at] == u'(' || text[at] == u'\t';
}

} // namespace

// Compares exactly, case included, and returns the first match, so a table placed twice resolves
// to its first window. CollectDesignClauses keeps the same rule in its own index.
int TDesignSnapshot::FindTable(const QString& fullName) const
{
    if (fullName.isEmpty()) return -1;
    for (qsizetype i = 0; i < Tables.size(); ++i)
        if (Tables[i].FullTableName == fullName) return int(i);
    return -1;
}

// Takes a copy of the option globals, so both passes of a generation work with the same values.
TBuilderLayout TBuilderLayout::FromSettings()
{
    TBuilderLayout l;
    l.KeywordCase = OptBuilderKeywordCase;
    l.TableCase = OptBuilderTableCase;
    l.ItemCase = OptBuilderItemCase;
    l.AliasCase = OptBuilderAliasCase;
    l.KeywordAlign = OptBuilderKeywordAlign;
    l.RightMargin = OptBuilderRightMargin;
    l.OraSyntaxUsed = OptBuilderOraSyntaxUsed;
    l.AddOwner = OptBuilderAddOwner;
    l.SeparateLine = OptBuilderSeparateLine;
    l.SingleItem = OptBuilderSingleItem;
    return l;
}

// AggregateWord maps these labels by position, so its array must keep the same length and order.
// The first and the last label are also fetched with first() and last() as the grouping and the
// condition label, so a new function belongs between them.
const QStringList& AggregateLabels()
{
    static const QStringList labels = {
        QStringLiteral("グループ化"), QStringLiteral("合計"), QStringLiteral("平均"),
        QStringLiteral("最小"),       QStringLiteral("最大"), QStringLiteral("カウント"),
        QStringLiteral("標準偏差"),   QStringLiteral("分散"), QStringLiteral("Where 条件")};
    return labels;
}

// An empty or unknown label gives an empty word, which the callers treat as a row without an
// aggregate function.
QString AggregateWord(const QString& label)
{
    static const char* const words[] = {"GROUP BY", "SUM",    "AVG",      "MIN",  "MAX",
                                        "COUNT",    "STDDEV", "VARIANCE", "WHERE"};
    const qsizetype i = AggregateLabels().indexOf(label);
    return i < 0 ? QString() : QString::fromLatin1(words[i]);
}

// Any setting other than 0 and 1 ends in proper case. Table, column and alias names pass through
// here as well as keywords.
QString ApplyBuilderCase(const QString& text, int caseSetting)
{
    switch (caseSetting) {
    case 0:
        return text.toLower();
    case 1:
        return text.toUpper();
    default:
        return ToProperCase(text);
    }
}

// For the subject A.ID, 10 gives A.ID = 10, > 5 gives A.ID > 5 and IN(1,2) gives A.ID IN(1,2).
// ISLAND gets the equals sign, because the IS in it does not end at a word boundary. The fragment
// is not quoted here, so a text value needs its quotes in the cell.
QString CriterionPredicate(const QString& subject, const QString& fragment)
{
    const QString f = fragment.trimmed();
    if (f.isEmpty()) return subject;
    const QChar c = f[0];
    if (c == u'=' || c == u'<' || c == u'>' || c == u'!' || c == u'^') return subject + u' ' + f;
    static const char* const words[] = {"LIKE", "NOT", "IN", "BETWEEN", "IS"};
    for (const char* w : words) {
        const QString word = QString::fromLatin1(w);
        if (f.startsWith(word, Qt::CaseInsensitive) && isWordBoundary(f, word.size()))
            return subject + u' ' + f;
    }
    return subject + QStringLiteral(" = ") + f;
}

QString AggregateWhereMessage()
{
    return QStringLiteral("［集計］列に［Where 条件］が指定されているフィールドは、表示できません！\r\n"
                          "このフィールドの［出力］チェックボックスをオフにして下さい。クエリの結果にこのフィ"
                          "ールドを表示するには、"
                          "グリッド・ペインに２回追加します。クエリの結果に表示されるフィールドでは、［集計］"
                          "行に［Where 条件］を"
                          "指定しないようにし、[出力]チェックボックスをオンにします。");
}

// Outside aggregate mode the labels of the rows have no effect on the statement, so the check does
// not apply there.
bool HasOutputWhereRow(const TDesignSnapshot& design)
{
    if (!design.AggregateMode) return false;
    for (const TDesignRow& r : design.Rows)
        if (r.Output == QLatin1String("1") && r.Aggregate == AggregateLabels().last()) return true;
    return false;
}

// A row whose table has no window gets index -1 and from that an empty alias, so its field is
// written without a qualifier rather than dropped.
TDesignClauses CollectDesignClauses(const TDesignSnapshot& design, const TBuilderLayout& layout)
{
    TDesignClauses out;
    const QString groupLabel = AggregateLabels().first();
    const QString whereLabel = AggregateLabels().last();
    const int kw = layout.KeywordCase;
    // Rows find their table window by full name through one index (the first window of
    // a name wins, as FindTable does).
    QHash<QString, int> tableIndex;
    // Walking backwards lets the insert of a lower index overwrite that of a higher one.
    for (qsizetype i = design.Tables.size() - 1; i >= 0; --i)
        tableIndex.insert(design.Tables[i].FullTableName, int(i));
    auto findTable = [&](const QString& name) { return name.isEmpty() ? -1 : tableIndex.value(name, -1); };
    // Only negative indexes are caught here. The ends of a join line have to pass validLink before
    // they are used.
    auto alias = [&](int t) {
        return t < 0 ? QString() : ApplyBuilderCase(design.Tables[t].AliasName, layout.AliasCase);
    };
    auto item = [&](const QString& a, const QString& field) {
        const QString f = ApplyBuilderCase(field, layout.ItemCase);
        return a.isEmpty() ? f : a + u'.' + f;
    };
    auto tableRef = [&](int t) {
        const TDesignTable& d = design.Tables[t];
        QString name = ApplyBuilderCase(d.TableName, layout.TableCase);
        if (layout.AddOwner) name = ApplyBuilderCase(d.OwnerName, layout.TableCase) + u'.' + name;
        return name;
    };
    // The aggregate expression of a row, or its plain item.
    auto expression = [&](const TDesignRow& r, int t) {
        const QString a = alias(t);
        const QString word = design.AggregateMode ? AggregateWord(r.Aggregate) : QString();
        QString field = r.Field;
        // A field such as EMP.* is cut down to the star, since the alias supplies the qualifier:
        // A.* for a plain row, COUNT(*) for a counted one.
        if (field.mid(field.indexOf(u'.') + 1) == QLatin1String("*") && field.contains(u'.'))
            field = QStringLiteral("*");
        if (field == QLatin1String("*") &&
            (word.isEmpty() || word == QLatin1String("GROUP BY") || word == QLatin1String("WHERE")))
            return a.isEmpty() ? field : a + QStringLiteral(".*");
        // GROUP BY and WHERE mark the role of a row and are not functions, so the plain item is
        // returned.
        if (word.isEmpty() || word == QLatin1String("GROUP BY") || word == QLatin1String("WHERE"))
            return item(a, field);
        if (field == QLatin1String("*")) return ApplyBuilderCase(word, kw) + QStringLiteral("(*)");
        return ApplyBuilderCase(word, kw) + u'(' + item(a, field) + u')';
    };

    // A full outer join cannot be written with (+) on both sides, and (+) cannot be
    // mixed with ANSI joins: such a design is written with ANSI joins throughout.
    bool oraJoins = layout.OraSyntaxUsed;
    for (const TDesignLink& l : design.Links)
        if (l.LinkType == 3) oraJoins = false;
    // The second pass separates the FROM entries by this flag and not by OraSyntaxUsed, which a
    // single full outer join overrides.
    out.OraJoins = oraJoins;

    // Rows: the select list and the criteria.
    QList<Criterion> whereSet, havingSet;
    const QString orWord = u' ' + ApplyBuilderCase(QStringLiteral("OR"), kw) + u' ';
    for (qsizetype i = 0; i < design.Rows.size(); ++i) {
        const TDesignRow& r = design.Rows[i];
        const int row = int(i) + 1;
        const int t = findTable(r.Table);
        // The three lists grow together and are read by one index later, so an empty alias or
        // aggregate is stored too.
        if (r.Output == QLatin1String("1") && !r.Field.isEmpty()) {
            out.SelectItems << r.Field;
            out.SelectAliases << alias(t);
            out.SelectAggregates << (design.AggregateMode ? r.Aggregate : QString());
        }
        if (r.Criteria.isEmpty() &&
            std::all_of(r.OrCells.begin(), r.OrCells.end(), [](const QString& s) { return s.isEmpty(); }))
            continue;
        // In aggregate mode only rows with the condition label filter before grouping. A criterion
        // on a summed row reads SUM(A.X) > 10 and has to stand in HAVING.
        const bool having = design.AggregateMode && r.Aggregate != whereLabel;
        const QString subject = expression(r, t);
        QList<Criterion>& set = having ? havingSet : whereSet;
        auto add = [&](int kind, const QString& text) {
            set << Criterion{kind, row, text,
                             QString::number(kind) + u'#' + QString::number(row) + u'#' + text};
        };
        if (!r.Criteria.isEmpty()) add(1, CriterionPredicate(subject, r.Criteria));
        // The "or" cells of one row become a single entry of kind 2, already joined by OR. The
        // connectors between rows are left to conditionItems.
        QStringList alternatives;
        for (const QString& cell : r.OrCells)
            if (!cell.isEmpty()) alternatives << CriterionPredicate(subject, cell);
        if (!alternatives.isEmpty()) add(2, alternatives.join(orWord));
    }

    // FROM with ANSI joins: each join line, in child order as far as it can go, joins a
    // table already in FROM to a new one, so that no table is named twice; a line
    // between two tables already present adds its condition to the later one's ON.
    const qsizetype tableCount = design.Tables.size();
    // Position of each table in FromItems, -1 while it is not there. It also shows afterwards
    // which tables no join line has brought in.
    QList<qsizetype> entryOf(tableCount, -1);
    auto condition = [&](const TDesignLink& l, const QString& mark1, const QString& mark2) {
        return alias(l.Table1) + u'.' + ApplyBuilderCase(l.FieldName1, layout.ItemCase) + mark1 +
               QStringLiteral(" = ") + alias(l.Table2) + u'.' +
               ApplyBuilderCase(l.FieldName2, layout.ItemCase) + mark2;
    };
    // Aliases are compared, not indexes, so two windows with the same alias count as one table
    // here.
    auto isSelfJoin = [&](const TDesignLink& l) { return alias(l.Table1) == alias(l.Table2); };
    auto validLink = [&](const TDesignLink& l) {
        return l.Table1 >= 0 && l.Table2 >= 0 && l.Table1 < tableCount && l.Table2 < tableCount;
    };
    if (!oraJoins) {
        QList<QList<int>> linksOf(tableCount);
        QList<bool> done(design.Links.size(), false);
        for (qsizetype i = 0; i < design.Links.size(); ++i) {
            const TDesignLink& l = design.Links[i];
            // validLink has to come first, as it bounds the indexes with which isSelfJoin reads
            // Tables. Marking the line as done keeps it out of the scan below.
            if (!validLink(l) || isSelfJoin(l)) {
                done[i] = true;
                continue;
            }
            linksOf[l.Table1] << int(i);
            linksOf[l.Table2] << int(i);
        }
        // Open lines that touch a table already in FROM. The set yields the lowest index first and
        // holds a line once even if both of its tables offer it.
        std::set<int> ready;
        qsizetype scan = 0;
        // Per FROM entry, the table with its alias when the entry is a CROSS JOIN, else empty.
        QStringList onlessBody;
        // Puts a table into FROM and offers its open lines. onlessBody grows with FromItems, so
        // entryOf indexes both.
        auto enter = [&](int t, const QString& entry, const QString& onless = QString()) {
            entryOf[t] = out.FromItems.size();
            out.FromItems << entry;
            onlessBody << onless;
            for (int li : linksOf[t])
                if (!done[li]) ready.insert(li);
        };
        const QString on = u' ' + ApplyBuilderCase(QStringLiteral("ON"), kw) + u' ';
        for (;;) {
            int li = -1;
            while (!ready.empty() && li < 0) {
                const int candidate = *ready.begin();
                ready.erase(ready.begin());
                if (!done[candidate]) li = candidate;
            }
            if (li < 0) {
                // No open line touches the tables so far. Entering the first end of the next open
                // line puts that line into ready, so the next turn joins its other end.
                while (scan < done.size() && done[scan])
                    ++scan;
                if (scan >= done.size()) break;
                // A table unconnected to those so far starts a new group.
                const int start = design.Links[scan].Table1;
                const QString entry = tableRef(start) + u' ' + alias(start);
                if (out.FromItems.isEmpty())
                    enter(start, entry);
                else
                    enter(start, QStringLiteral("CROSS JOIN ") + entry, entry);
                continue;
            }
            done[li] = true;
            const TDesignLink& l = design.Links[li];
            const QString cond = condition(l, QString(), QString());
            const bool in1 = entryOf[l.Table1] >= 0, in2 = entryOf[l.Table2] >= 0;
            if (in1 && in2) {
                // ON can name only tables that have appeared by then, so the condition goes to the
                // later of the two entries.
                const qsizetype later = std::max(entryOf[l.Table1], entryOf[l.Table2]);
                if (!onlessBody[later].isEmpty()) {
                    // A cross join that gains a condition is an inner join on it.
                    out.FromItems[later] = ApplyBuilderCase(QString::fromLatin1(kJoinKeywords[0]), kw) +
                                           u' ' + onlessBody[later] + on + cond;
                    onlessBody[later].clear();
                } else {
                    out.FromItems[later] += u' ' + ApplyBuilderCase(QStringLiteral("AND"), kw) + u' ' + cond;
                }
                continue;
            }
            // Clamping keeps the keyword index in range: a LinkType of 7 is read as 4 and -1 as 0.
            int type = std::clamp(l.LinkType, 0, 4);
            int joined = l.Table2;
            if (!in1) {
                // The line is read from its second end: the outer side turns over.
                joined = l.Table1;
                // With B already in FROM, the line A LEFT OUTER JOIN B has to bring in A and
                // becomes RIGHT OUTER JOIN A, as 3 - 1 = 2. Inner, full and cross joins read the
                // same from both ends.
                if (type == 1 || type == 2) type = 3 - type;
            }
            QString entry = ApplyBuilderCase(QString::fromLatin1(kJoinKeywords[type]), kw) + u' ' +
                            tableRef(joined) + u' ' + alias(joined);
            if (type != 4) entry += on + cond;
            enter(joined, entry, type == 4 ? tableRef(joined) + u' ' + alias(joined) : QString());
        }
    }
    // The remaining tables.
    for (qsizetype t = 0; t < tableCount; ++t) {
        // Under (+) joins the block above did not run, so all tables are entered here and later
        // separated by commas.
        if (entryOf[t] >= 0) continue;
        const QString entry = tableRef(int(t)) + u' ' + alias(int(t));
        entryOf[t] = out.FromItems.size();
        out.FromItems << (oraJoins || out.FromItems.isEmpty() ? entry
                                                              : QStringLiteral("CROSS JOIN ") + entry);
    }

    // Join conditions in WHERE: every line under (+) joins, self-joins always.
    for (qsizetype i = 0; i < design.Links.size(); ++i) {
        const TDesignLink& l = design.Links[i];
        if (!validLink(l) || !(oraJoins || isSelfJoin(l))) continue;
        const QString plus = QStringLiteral(" (+)");
        const int type = l.LinkType;
        // Oracle puts (+) behind the column of the side that may lack a match. A left outer join
        // keeps the rows of Table1, so the mark goes to Table2: A.ID = B.ID (+). Type 2 is the
        // mirror case.
        const QString cond = condition(l, type == 2 ? plus : QString(), type == 1 ? plus : QString());
        out.WhereItems << QStringLiteral("0#") + QString::number(i) + u'#' + cond + QStringLiteral("#0");
    }
    // The criteria must follow the join entries, because conditionItems looks for alternatives
    // directly behind a join.
    out.WhereItems << recode(whereSet);
    out.HavingItems = recode(havingSet);

    // GROUP BY.
    if (design.AggregateMode)
        for (const TDesignRow& r : design.Rows)
            if (r.Aggregate == groupLabel && !r.Table.isEmpty()) {
                const QString a = alias(findTable(r.Table));
                out.GroupByItems << (a.isEmpty() ? r.Field : a + u'.' + r.Field);
            }

    // ORDER BY, by sort number.
    struct Sort {
        int number;
        QString entry;
    };
    QList<Sort> sorts;
    int position = 0;
    for (const TDesignRow& r : design.Rows) {
        const bool output = r.Output == QLatin1String("1") && !r.Field.isEmpty();
        // Counts by the same test that fills SelectItems, so position is the number of the row's
        // column in the select list, from 1.
        if (output) ++position;
        if (r.SortOrder.isEmpty()) continue;
        const int t = findTable(r.Table);
        const bool aggregated = design.AggregateMode && r.Aggregate != groupLabel;
        QString sortItem;
        if (!r.Table.isEmpty() && !aggregated)
            sortItem = item(alias(t), r.Field);
        else if (output)
            sortItem = QString::number(position);
        else
            sortItem = expression(r, t); // not in the select list: no position to name
        if (r.Direction == QStringLiteral("降順"))
            sortItem += u' ' + ApplyBuilderCase(QStringLiteral("DESC"), kw);
        // toInt gives 0 for a text that is no number, so such a row sorts ahead of 1. The sort
        // number stays in front of the item until the second pass cuts it off.
        sorts << Sort{r.SortOrder.toInt(), r.SortOrder + u',' + sortItem};
    }
    // A stable sort keeps rows with equal numbers in grid order.
    std::stable_sort(sorts.begin(), sorts.end(),
                     [](const Sort& a, const Sort& b) { return a.number < b.number; });
    for (const Sort& s : sorts)
        out.OrderByItems << s.entry;
    return out;
}

QStringList GenerateSelectFromDesign(const TDesignClauses& clauses, const TBuilderLayout& layout)
{
    QStringList lines;
    const int kw = layout.KeywordCase;
    // When each item has its own line, the comma needs no blank behind it.
    const QString comma = layout.SingleItem ? QStringLiteral(",") : QStringLiteral(", ");

    // SELECT.
    QStringList select;
    for (qsizetype i = 0; i < clauses.SelectItems.size(); ++i) {
        const QString alias = clauses.SelectAliases.value(i);
        QString field = ApplyBuilderCase(clauses.SelectItems[i], layout.ItemCase);
        const qsizetype dot = field.indexOf(u'.');
        if (dot >= 0 && field.mid(dot + 1) == QLatin1String("*")) field = QStringLiteral("*");
        const QString word = AggregateWord(clauses.SelectAggregates.value(i));
        const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
        // A star inside a function takes no alias, so a counted star reads COUNT(*), while a plain
        // one becomes A.*.
        if (word.isEmpty() || word == QLatin1String("GROUP BY") || word == QLatin1String("WHERE"))
            select << prefix + field;
        else
            select << ApplyBuilderCase(word, kw) + u'(' + (field == QLatin1String("*") ? QString() : prefix) +
                          field + u')';
    }
    writeClause(lines, layout, QStringLiteral("SELECT"), 7, separated(select, comma), false);

    // FROM.
    QString fromSeparator;
    // ANSI entries bring their own join keywords, so only a blank, or nothing when each has its
    // own line, goes between them.
    if (clauses.OraJoins)
        fromSeparator = comma;
    else
        fromSeparator = layout.SingleItem ? QString() : QStringLiteral(" ");
    writeClause(lines, layout, QStringLiteral("FROM"), 5, separated(clauses.FromItems, fromSeparator), false);

    if (!clauses.WhereItems.isEmpty())
        writeClause(lines, layout, QStringLiteral("WHERE"), 6, conditionItems(clauses.WhereItems, kw), true);
    if (!clauses.GroupByItems.isEmpty())
        writeClause(lines, layout, QStringLiteral("GROUP BY"), 9, separated(clauses.GroupByItems, comma),
                    false);
    if (!clauses.HavingItems.isEmpty())
        writeClause(lines, layout, QStringLiteral("HAVING"), 7, conditionItems(clauses.HavingItems, kw),
                    true);
    if (!clauses.OrderByItems.isEmpty()) {
        // Cutting at the first comma removes the sort number and leaves later commas of the item
        // alone.
        QStringList order;
        for (const QString& e : clauses.OrderByItems)
            order << e.mid(e.indexOf(u',') + 1);
        writeClause(lines, layout, QStringLiteral("ORDER BY"), 9, separated(order, comma), false);
    }
    return lines;
}

namespace zelvar::sqleditor {

// Without a diagram area the tables and links stay empty, and without a grid the rows do. The
// result holds values only and no pointers to widgets.
TDesignSnapshot designSnapshot(TfrmSQLEditor* editor)
{
    TDesignSnapshot d;
    d.AggregateMode = editor->AggregateMode;
    QList<TQBTable*> tables;
    if (TQBArea* area = editor->QBArea) {
        tables = area->Tables();
        for (TQBTable* t : tables)
            d.Tables << TDesignTable{t->OwnerName, t->TableName, t->FullTableName, t->AliasName};
        for (TQBLink* l : area->Links()) {
            TDesignLink link;
            // indexOf gives -1 for a window that is not in the list, and validLink later drops
            // such a line. The indexes fit d.Tables because both are filled from the same list in
            // the same order.
            link.Table1 = int(tables.indexOf(l->Table1.data()));
            link.Table2 = int(tables.indexOf(l->Table2.data()));
            link.FieldName1 = l->FieldName1;
            link.FieldName2 = l->FieldName2;
            link.LinkType = l->LinkType;
            d.Links << link;
        }
    }
    TColumnsGrid* grid = designGrid(editor);
    if (!grid) return d;
    grid->HideEditor();
    // Grid row 0 is left out, so grid row 1 becomes d.Rows[0].
    for (int r = 1; r < grid->RowCount(); ++r) {
        TDesignRow row;
        row.Field = grid->Cells(TColumnsGrid::FieldCol, r);
        row.Table = grid->Cells(TColumnsGrid::TableCol, r);
        row.Output = grid->Cells(TColumnsGrid::OutputCol, r);
        // Without a positive column number the aggregate stays empty, which AggregateWord maps to
        // no function.
        if (grid->AggregateCol() > 0) row.Aggregate = grid->Cells(grid->AggregateCol(), r);
        row.SortOrder = grid->Cells(grid->SortCol(), r);
        row.Direction = grid->Cells(grid->DirectionCol(), r);
        row.Criteria = grid->Cells(grid->CriteriaCol(), r);
        for (int c = grid->FirstOrCol(); c < grid->ColCount(); ++c)
            row.OrCells << grid->Cells(c, r);
        d.Rows << row;
    }
    return d;
}

bool generateSelect(TfrmSQLEditor* editor)
{
    const TDesignSnapshot design = designSnapshot(editor);
    // The check runs before anything is generated, so a refused design leaves the text of the
    // editor as it was.
    if (HasOutputWhereRow(design)) {
        zelvar::platform::messageBox(AggregateWhereMessage(), QStringLiteral("情報"),
                                     zelvar::platform::MB_OK | zelvar::platform::MB_ICONINFORMATION, editor);
        return false;
    }
    const TBuilderLayout layout = TBuilderLayout::FromSettings();
    const QStringList lines = GenerateSelectFromDesign(CollectDesignClauses(design, layout), layout);
    editor->SQLText->setText(lines.join(QStringLiteral("\r\n")));
    return true;
}

} // namespace zelvar::sqleditor

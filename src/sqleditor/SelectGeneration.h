#pragma once
// SQL generation from the query design: the design (grid rows, table windows, join
// lines) is read into a plain snapshot, CollectDesignClauses turns it into the clause
// lists, and GenerateSelectFromDesign lays those out as the lines of one SELECT under
// the [SQLBuilder] layout settings. Nothing here touches the database.
#include <QList>
#include <QString>
#include <QStringList>

class TfrmSQLEditor;

// One table window of the diagram, in the area's child order.
struct TDesignTable {
    QString OwnerName, TableName, FullTableName, AliasName;
};

// One join line: Table1/FieldName1 is its first end (where the drag started).
struct TDesignLink {
    int Table1 = -1, Table2 = -1; // indexes into TDesignSnapshot::Tables
    QString FieldName1, FieldName2;
    int LinkType = 0; // 0 inner, 1 left outer, 2 right outer, 3 full outer, 4 cross
};

// One data row of the design grid, by role.
struct TDesignRow {
    QString Field, Table, Output, Aggregate, SortOrder, Direction, Criteria;
    QStringList OrCells; // the three "or" cells, left to right
};

struct TDesignSnapshot {
    QList<TDesignTable> Tables;
    QList<TDesignLink> Links;
    QList<TDesignRow> Rows; // data rows only, the trailing empty row included or not
    bool AggregateMode = false;
    // The table window whose full name is the text; -1 when none.
    int FindTable(const QString& fullName) const;
};

// The [SQLBuilder] layout settings that generation reads.
struct TBuilderLayout {
    int KeywordCase = 1, TableCase = 1, ItemCase = 1, AliasCase = 1;
    int KeywordAlign = 0; // 0 left, 1 right
    int RightMargin = 70;
    bool OraSyntaxUsed = true, AddOwner = false, SeparateLine = true, SingleItem = true;
    static TBuilderLayout FromSettings();
};

// The clause lists of one generation.
struct TDesignClauses {
    QStringList SelectItems, SelectAliases, SelectAggregates;
    QStringList FromItems;
    QStringList WhereItems; // coded entries: join conditions, then recoded criteria
    QStringList GroupByItems;
    QStringList HavingItems;  // coded entries
    QStringList OrderByItems; // "number,item"
    // True when the design was written with Oracle's (+) joins.
    bool OraJoins = true;
};

// The aggregate labels of the grid, in order, and their SQL words.
const QStringList& AggregateLabels();
QString AggregateWord(const QString& label);
// A word in the case of a case setting (0 lower, 1 upper, 2 proper).
QString ApplyBuilderCase(const QString& text, int caseSetting);
// The predicate that a criteria fragment makes on its row's field: the subject, a
// blank and the fragment, with "= " before a bare value.
QString CriterionPredicate(const QString& subject, const QString& fragment);

// The information message of a design whose output row is a "Where 条件" row.
QString AggregateWhereMessage();
// True when the design has an output row aggregated as "Where 条件".
bool HasOutputWhereRow(const TDesignSnapshot& design);

TDesignClauses CollectDesignClauses(const TDesignSnapshot& design, const TBuilderLayout& layout);
QStringList GenerateSelectFromDesign(const TDesignClauses& clauses, const TBuilderLayout& layout);

namespace zelvar::sqleditor {
// The editor window's design as a snapshot.
TDesignSnapshot designSnapshot(TfrmSQLEditor* editor);
// "SQL生成(&G)": the aggregate check, then the generated statement replaces the
// editor's text. False when the check stopped it.
bool generateSelect(TfrmSQLEditor* editor);
} // namespace zelvar::sqleditor

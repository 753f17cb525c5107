#pragma once
// Query design files (.ZQB): the whole design of an editor's design view (the table
// windows with their places, the join lines, the design grid's cells, aggregate mode and
// column widths) as Shift-JIS lines with CR LF ends, values separated by ";" and each
// line ended by "]".
//
// A value holding ";", "]" or a line break cannot stand in a plain line. A line with
// such a value is written with every value percent-encoded ("%" as %25, ";" as %3B, "]"
// as %5D, CR as %0D, LF as %0A) and a "%" after its closing "]"; a plain line always
// ends with "]", so the two never mix up, and designs without such values keep their
// plain lines byte for byte.
#include <QList>
#include <QString>
#include <QStringList>

class TfrmSQLEditor;

namespace zelvar::sqleditor {

struct QueryDesignTable {
    QString FullTableName, OwnerName, TableName, AliasName;
    int ObjectType = 0;
    int Top = 0, Left = 0, Height = 0, Width = 0;
    int TopIndex = 0;
};

struct QueryDesignLink {
    QString Table1;
    int FieldIndex1 = 0;
    QString Table2;
    int FieldIndex2 = 0;
    int LinkOption = 0;
    int LinkType = 0;
};

struct QueryDesign {
    QString UserName;
    QList<QueryDesignTable> Tables;
    QList<QueryDesignLink> Links;
    // The grid's row count, header row and trailing empty row included.
    int RowCount = 2;
    bool Aggregate = false;
    // Rows 1 to RowCount - 1: the cells from the field column to the last column.
    QList<QStringList> Rows;
    QList<int> ColumnWidths;
};

// The first line of every design file.
extern const QString QueryFileSignature;

// The file's lines.
QStringList writeQueryDesign(const QueryDesign& design);

enum class QueryDesignReadStatus { Ok, NotADesign, Malformed };

// Reads the lines of a file whole. NotADesign when the first line is not the signature;
// Malformed, with a description of the first fault in problem, when a section line is
// missing or a value is out of place. The user name is read before the rest is checked,
// so that it is set also for a malformed file whose first four lines are whole.
QueryDesignReadStatus readQueryDesign(const QStringList& lines, QueryDesign& design, QString& problem);

// One line's values, and a line from values (with the escape above where needed).
QStringList splitDesignLine(const QString& line, int count);
QString joinDesignLine(const QStringList& values, bool separatorAfterLast = false);

// The editor's current design, and the editor's design replaced by one read from a
// file: tables set up again in file order (their full names and aliases derived anew),
// join lines whose tables are missing or that repeat a join skipped with an event-log
// line, then the grid.
QueryDesign captureQueryDesign(TfrmSQLEditor* editor);
void applyQueryDesign(TfrmSQLEditor* editor, const QueryDesign& design);

} // namespace zelvar::sqleditor

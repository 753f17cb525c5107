#pragma once
// How the SQL tool lays out a query's rows: column widths from the column types (numbers
// NUMWIDTH wide and right-aligned, texts as wide as the column, dates as wide as the
// session's date format), headings with their underlines, values wrapped inside their
// column, rows wrapped at LINESIZE, and the number formats of COLUMN ... FORMAT.
#include "oci/OCIFields.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace zelvar::tools {

// Columns a text takes on a console: two for a double-byte character.
int textWidth(QStringView text);

// What COLUMN set for one column.
struct ColumnSetting {
    QString format;  // "A20", "999,990.99", empty = by type
    QString heading; // empty = the column's name
    bool noPrint = false;
};

// What the layout reads of the settings.
struct LayoutOptions {
    int lineSize = 80;
    int numWidth = 10;
    int longWidth = 80; // SET LONG
    int dateWidth = 9;  // the session's date format text
    QString nullText;   // SET NULL
    QString colSep = QStringLiteral(" ");
    bool wrap = true; // SET WRAP: a value longer than its column goes on in the next line
};

// Applies a number format model (9, 0, ",", ".", a leading "$", "S", trailing "MI") to a
// number text; "#" over the whole width when the value does not fit.
QString formatNumberModel(const QString& number, const QString& model);
// A number text fitted into width columns: rounded, else in exponent form, else "#"s.
QString fitNumber(const QString& number, int width);

class QueryLayout {
public:
    QueryLayout(const std::vector<zelvar::oci::ColumnDescription>& columns,
                const QHash<QString, ColumnSetting>& settings, const LayoutOptions& options);
    // The heading lines and their underlines (a row wider than the line size takes
    // several lines).
    QStringList headingLines() const;
    // The lines of one row; values[i] is null (QString()) for NULL.
    QStringList rowLines(const std::vector<QString>& values, const std::vector<bool>& nulls) const;

private:
    struct Column {
        QString heading;
        QString numberModel; // number columns with a format
        int width = 0;
        bool right = false;
        bool number = false;
        bool hidden = false;
        int line = 0; // the row line the column is written on (line size)
    };
    QStringList lay(const std::vector<QStringList>& cells) const;
    std::vector<Column> columns_;
    LayoutOptions options_;
    int lineCount_ = 1;
};

// The text of an error's place in a statement: the line that holds the offset, a "*" under
// it, and "ERROR at line n:".
QStringList errorPlaceLines(const QString& statement, int offset);

} // namespace zelvar::tools

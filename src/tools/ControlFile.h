#pragma once
// The loader's control file: LOAD DATA, CHARACTERSET, INFILE (a file, or * with the data
// after BEGINDATA), BADFILE, DISCARDFILE, the load method (INSERT, APPEND, REPLACE,
// TRUNCATE), INTO TABLE with WHEN, FIELDS TERMINATED BY / OPTIONALLY ENCLOSED BY, TRAILING
// NULLCOLS and the column list (CHAR(n), INTEGER EXTERNAL, DECIMAL EXTERNAL, FLOAT
// EXTERNAL, DATE "mask", FILLER, NULLIF, an SQL expression in double quotes), and OPTIONS.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace zelvar::tools {

enum class LoadMethod { Insert, Append, Replace, Truncate };

struct FieldDef {
    QString name; // as written: upper-cased unless it was quoted
    QString type =
        QStringLiteral("CHARACTER"); // CHARACTER, INTEGER EXTERNAL, DECIMAL EXTERNAL, FLOAT EXTERNAL, DATE
    int maxLength = 255;             // CHAR(n) and the other (n); 255 by default
    QString dateMask;                // DATE "mask"
    QString expression;              // "UPPER(:NAME)"
    bool filler = false;
    bool nullIfBlanks = false;
    QString nullIfField; // NULLIF field = 'x': the field compared
    QString nullIfValue;
    bool hasNullIf = false;
    QString terminator; // own TERMINATED BY, empty = the table's
    QString enclosure;  // own ENCLOSED BY
};

// One comparison of WHEN: a field (or the record's columns start:end) = or != a text.
struct WhenCondition {
    QString field;
    int start = 0; // 1-based positions when field is empty
    int end = 0;
    bool equal = true;
    QString value;
    bool blanks = false;
};

struct ControlFile {
    QString characterSet; // empty = the client's
    QString infile;       // empty when none given; "*" = inline
    QString badFile;
    QString discardFile;
    int discardMax = -1; // -1 = all
    LoadMethod method = LoadMethod::Insert;
    QString table; // as written (OWNER.NAME), names upper-cased unless quoted
    QString owner, tableName;
    std::vector<WhenCondition> when;
    QString terminator;     // "," / "\t"; "WHITESPACE" for blanks
    QString enclosure;      // '"' for OPTIONALLY ENCLOSED BY '"'
    QString closeEnclosure; // ENCLOSED BY 'a' AND 'b'
    bool optionallyEnclosed = false;
    bool trailingNullCols = false;
    std::vector<FieldDef> fields;
    QMap<QString, QString> options; // OPTIONS (SKIP=1, ERRORS=10, ...)
    QByteArray inlineData;          // the bytes after BEGINDATA's line
};

// Reads the control file's text. On a syntax error returns false with the tool's
// message ("SQL*Loader-350: Syntax error at line 4.\nExpecting ...").
bool parseControlFile(const QString& text, ControlFile* control, QString* error);
// The bytes of a control file split at BEGINDATA: the control part and the inline data.
void splitControlBytes(const QByteArray& bytes, QByteArray* control, QByteArray* data);
// The CHARACTERSET name given in a control file's bytes (read before decoding them).
QString characterSetOf(const QByteArray& controlBytes);

// Splits one record into its fields by the table's and the fields' terminators and
// enclosures. False with a reason when an enclosure is not closed.
bool splitRecord(const QString& record, const ControlFile& control, QStringList* fields, QString* error);

// A field's terminator and enclosures as UTF-8 bytes (the table's where it has none of its own).
struct FieldDelimiters {
    std::string terminator, open, close;
    bool whitespace = false; // TERMINATED BY WHITESPACE
};
std::vector<FieldDelimiters> fieldDelimitersOf(const ControlFile& control);
// splitRecord on a record of UTF-8 bytes: the same fields as bytes, in (*fields)[0 .. *count),
// whose strings keep their room from one record to the next. False when an enclosure is
// not closed (the fields before it are split).
bool splitRecordBytes(std::string_view record, const std::vector<FieldDelimiters>& delimiters,
                      std::vector<std::string>* fields, size_t* count);

} // namespace zelvar::tools

#pragma once
// The data output formats shared by the data source and the data grid: which
// fields enter a row, how a value is written in each format, the Shift-JIS CR LF
// output file, the common questions and messages, and the walk over the records
// that an output writes (all of them, or a chosen set).
#include "oci/DataSet.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zelvar::components {

// A file that could not be created or written.
class EFCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a value of the type enters the clipboard, delimited text, CSV and
// spreadsheet rows (strings, memos, dates and times, the 16/32-bit integers,
// floats, currency and BCD).
bool isRowOutputType(TFieldType type);

// A CSV item: enclosed in double quotes, inner ones doubled, when it holds a "," or
// a double quote; else unchanged.
QString csvItem(const QString& text);
// "&", "<", ">", the apostrophe and the double quote as entities.
QString xmlEscape(const QString& text);
// A value in the locale's currency format with 2 decimals ("¥1,234.50", "-¥3.00").
QString currencyText(double value);
// The text of a field in the HTML and XML outputs: currency fields in the currency
// format, every other field its plain text; empty for NULL.
QString documentText(const TField* field);

// A text file written line by line in Shift-JIS, every line ending in CR LF.
// Raises EFCreateError when the file cannot be created or written.
class OutputFile {
public:
    // Creates (replacing) or, with append, opens the existing file at its end; the
    // file is opened at the first line written, so nothing written leaves it untouched.
    // A new file is written beside the old one under another name and takes its place
    // at close, so that an output that fails or is stopped leaves the old file whole;
    // appended lines that do not reach close are taken off again.
    OutputFile(const QString& fileName, bool append);
    // Without close: the output is dropped (the old file stays as it was).
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void writeLine(const QString& line);
    // The text of the line being made; endLine ends it.
    QString& buffer() { return buffer_; }
    void endLine();
    void writeLines(const QStringList& lines);
    // Writes what is buffered and closes the file.
    void close();
    // Writes the lines into a new file (replacing it) in one go.
    static void save(const QString& fileName, const QStringList& lines);

private:
    void ensureOpen();
    void flush();
    QFileDevice& file();
    QSaveFile newFile_;
    QFile appendFile_;
    qint64 appendFrom_ = -1; // the appended file's size before the first line, once opened
    bool closed_ = false;
    bool append_;
    QString buffer_;
};

// The asks and messages the file outputs share.
// "%s名が指定されていません！" filled with what, caption "警告".
void warnNameMissing(const QString& what);
// "ファイル ｢name｣ は、既に存在します。" CR LF "既存のﾌｧｲﾙを置き換えますか?"; true for Yes.
bool confirmOverwrite(const QString& fileName, const QString& caption);
// count "件 %s に出力しました。" filled with where.
void showCountMessage(int count, const QString& where, const QString& caption);

// The records an output writes, and the fields it writes of each.
class RecordWalk {
public:
    // All records from the first; every field.
    explicit RecordWalk(TDataSet* dataSet);
    // The records of the bookmarks, in that order.
    RecordWalk(TDataSet* dataSet, std::vector<TBookmark> bookmarks);

    TDataSet* dataSet() const { return dataSet_; }
    // The fields written; all of them unless narrowed.
    std::vector<TField*> fields;
    // Positions the data set at the next record; false when there is none.
    bool next();

private:
    TDataSet* dataSet_;
    bool started_ = false;
    bool byBookmarks_ = false;
    std::vector<TBookmark> bookmarks_;
    size_t index_ = 0;
};

// Detaches the data set's controls and remembers the current record for an
// output; on destruction (also after a failure) lets the controls follow the data
// again and, when asked, goes back to the remembered record.
class OutputRun {
public:
    OutputRun(TDataSet* dataSet, bool returnToBookmark);
    ~OutputRun();
    OutputRun(const OutputRun&) = delete;
    OutputRun& operator=(const OutputRun&) = delete;

private:
    TDataSet* dataSet_;
    bool returnToBookmark_;
    TBookmark bookmark_;
};

// Options of the line-based outputs.
struct LineOptions {
    bool addItemName = false;
    bool addRecNo = false;
    QChar delimiter = u',';
    // End every item with the delimiter (the spreadsheet lines) instead of joining.
    bool trailingDelimiter = false;
    // Header captions by field index (the CSV and spreadsheet headers of the data
    // source); fields past the list take their display label.
    QStringList captions;
    bool useCaptions = false;
};

// The header line of the delimited outputs ("REC_NO" and every field's caption).
QString delimitedHeader(const std::vector<TField*>& fields, const LineOptions& options, bool csv);
// Appends the row of the current record to out: the record number and the fields
// of the output types; CSV quotes each item.
void appendDelimitedRow(QString& out, const std::vector<TField*>& fields, int recNo,
                        const LineOptions& options, bool csv);

// Appends the lines of the walk's records (after the header when headerWanted and it
// is not empty) to out, calling lineEnded after each; returns the count of records.
int writeDelimited(RecordWalk& walk, const LineOptions& options, bool csv, bool headerWanted, QString& out,
                   const std::function<void()>& lineEnded);

// The HTML page and the two XML documents of the records of the walk (visible
// fields only); count receives the number of records.
QStringList htmlDocument(RecordWalk& walk, bool addItemName, bool addRecNo, int* count);
QStringList xmlDocument(RecordWalk& walk, const QString& fileName, int* count);
QStringList xmlQueryDocument(RecordWalk& walk, int firstNumber, int* count);

enum class DocumentKind { Html, Xml, XmlQuery };
// The caption of the overwrite question of a document.
QString documentCaption(DocumentKind kind);
// Builds the document of the walk's records and saves it as fileName, replacing
// it; firstNumber is the N of the first XML2 record. Returns the count of records.
int saveDocumentFile(DocumentKind kind, RecordWalk& walk, const QString& fileName, bool addItemName,
                     bool addRecNo, int firstNumber);

// Replaces the clipboard's contents with the text.
void putOnClipboard(const QString& text);

} // namespace zelvar::components

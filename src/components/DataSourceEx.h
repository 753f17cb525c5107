#pragma once
// TDataSourceEx: a data source that also writes the records of its data set out:
// to the clipboard, delimited text, CSV, HTML, two XML layouts, an INSERT script
// and a spreadsheet workbook.
#include "components/InsertScript.h"
#include "oci/OCIDataLink.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace DataSourceEx {

enum TMode { mdCopy, mdAppend };

// Options of the delimited, CSV and spreadsheet outputs.
class TDataOut {
public:
    bool AddItemName = false;
    bool AddRecNo = false;
    bool BookMarked = true;
    QString SheetName;
    // Kept with the component; no output reads them.
    bool AddTextPrefix = false;

    QChar DelimiterChar() const { return delimiter_; }
    void SetDelimiterChar(QChar c) { delimiter_ = c.isNull() ? QChar(u',') : c; }
    QChar TextPrefixChar() const { return textPrefix_; }
    void SetTextPrefixChar(QChar c) { textPrefix_ = c.isNull() ? QChar(u'=') : c; }
    QChar QuoteChar() const { return quote_; }
    void SetQuoteChar(QChar c) { quote_ = c.isNull() ? QChar(u'"') : c; }

private:
    QChar delimiter_ = u',';
    QChar textPrefix_ = u'=';
    QChar quote_ = u'"';
};

// Options of the INSERT script.
class TScriptOut : public zelvar::components::ScriptOptions {};

} // namespace DataSourceEx

class TDataSourceEx : public TDataSource {
public:
    explicit TDataSourceEx(QObject* owner = nullptr);
    ~TDataSourceEx() override;

    // After loading from its form: relabels the fields from ItemName when
    // ChangeItemName is on.
    void Loaded();

    bool ChangeItemName = false;
    DataSourceEx::TDataOut* DataOut() const { return dataOut_.get(); }
    QString FileName;
    // Column captions by field index.
    QStringList ItemName;
    bool MakeBuckup = true;
    QString MsgCaption;
    DataSourceEx::TMode Mode = DataSourceEx::mdCopy;
    DataSourceEx::TScriptOut* ScriptOut() const { return scriptOut_.get(); }
    bool ShowMessageBox = true;
    QString Version() const { return QStringLiteral("DataSourceEx v3.3.3"); }
    void SetVersion(const QString&) {}

    // Each returns the number of records written, or -1 when it refuses to run.
    int SaveToClipboard();
    int SaveToText();
    int SaveToCSV();
    int SaveToHTML();
    int SaveToXML();
    int SaveToXMLQuery();
    int SaveToScript();
    int SaveToExcel();
    // The worksheet names of workbook FileName (owned by the component).
    QStringList* GetExcelSheetNames();

    // The text of the last message shown.
    QString LastMessage() const { return lastMessage_; }

private:
    // How an output treats Mode: appending text asks before it appends, the script
    // appends silently, documents and workbooks always replace the file.
    enum class AppendRule { Text, Script, Ignore };
    // The refusals and the existing file of a file output; false to refuse.
    bool prepareFile(const QString& what, const QString& caption, AppendRule rule);
    void reportCount(int count, const QString& where);
    zelvar::components::LineOptions lineOptions() const;
    int saveDelimited(bool csv);
    int saveDocument(zelvar::components::DocumentKind kind);

    std::unique_ptr<DataSourceEx::TDataOut> dataOut_;
    std::unique_ptr<DataSourceEx::TScriptOut> scriptOut_;
    QStringList sheetNames_;
    QString lastMessage_;
};

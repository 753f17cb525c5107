#pragma once
// The data outputs of the data grid: the formats of the data source (clipboard,
// delimited text, CSV, HTML, both XML layouts, INSERT script, spreadsheet) for what
// the grid's cell-range selection covers, with the options the grid carries.
#include "components/DBVGrid.h"
#include "components/InsertScript.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace DBVGrid {

enum TMode { mdCopy, mdAppend };

// Options of the grid's INSERT script.
class TScriptOut : public zelvar::components::ScriptOptions {};

} // namespace DBVGrid

// The grid's output properties and outputs. The selection kind and column range
// are those of the grid's cell-range selection (0 none, 1 records, 2 a range of
// columns, 3 all cells); the records of kind 1 come from the grid's SelectedRows.
class TVDBGridOutput {
public:
    explicit TVDBGridOutput(TCustomVDBGrid* grid);
    ~TVDBGridOutput();

    bool AddItemName = false;
    bool AddRecNo = false;
    bool BookMarked = true;
    QChar DelimiterChar() const { return delimiter_; }
    void SetDelimiterChar(QChar c) { delimiter_ = c.isNull() ? QChar(u',') : c; }
    QString FileName;
    DBVGrid::TMode Mode = DBVGrid::mdCopy;
    QString MsgCaption;
    DBVGrid::TScriptOut* ScriptOut() const { return scriptOut_.get(); }
    QString SheetName;
    // Governs the result message only; an existing file is always asked about.
    bool ShowMessageBox = true;

    // The selection the outputs follow. Each output first takes the grid's own
    // cell-range selection when the grid has one; the fields can also be set directly.
    int CellSelectionKind = 0;
    int SelFirst = 0;
    int SelLast = 0;

    // Each returns the number of records written, or -1 when it refuses to run.
    int SaveToClipboard();
    int SaveToText();
    int SaveToCSV();
    int SaveToHTML();
    int SaveToXML();
    int SaveToXMLQuery();
    int SaveToScript();
    int SaveToExcel();
    QStringList* GetExcelSheetNames();

    QString LastMessage() const { return lastMessage_; }

private:
    TDataSet* dataSet() const;
    // Copies the grid's current cell-range selection into the fields above.
    void takeGridSelection();
    // The records and fields of the selection.
    zelvar::components::RecordWalk selectionWalk() const;
    // The refusals and the existing file of a file output; false to refuse.
    bool prepareFile(const QString& what, const QString& caption, bool asksInAppend, bool* existed = nullptr);
    void reportCount(int count, const QString& where);
    zelvar::components::LineOptions lineOptions() const;
    int saveDelimited(bool csv);
    int saveDocument(zelvar::components::DocumentKind kind);
    // The clipboard lines of the selection; count receives the records.
    QString selectionLines(bool header, int* count);

    TCustomVDBGrid* grid_;
    QChar delimiter_ = u',';
    std::unique_ptr<DBVGrid::TScriptOut> scriptOut_;
    QStringList sheetNames_;
    QString lastMessage_;
    bool selectionFromGrid_ = false;
};

/*
 * Turns what the grid's selection covers into clipboard lines, a file or a pasted worksheet. Each
 * SaveTo method first pulls the grid's selection into the public fields through takeGridSelection,
 * then goes through its refusals, and only after them puts an OutputRun around the reading.
 * selectionWalk turns the selection fields into the records and fields to read, and the shared
 * writers do the formatting. At the end reportCount keeps the result text and the count goes back
 * to the caller.
 */
#include "components/DBVGridOutput.h"

#include "components/SpreadsheetOutput.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>

using namespace zelvar::components;

namespace {
const QString kDBVGridOutputFile = QStringLiteral("ファイル");
const QString kDBVGridOutputCrLf = QStringLiteral("\r\n");
} // namespace

TVDBGridOutput::TVDBGridOutput(TCustomVDBGrid* grid)
    : MsgCaption(QStringLiteral("Zelvar")), grid_(grid), scriptOut_(std::make_unique<DBVGrid::TScriptOut>())
{
}

TVDBGridOutput::~TVDBGridOutput() = default;

TDataSet* TVDBGridOutput::dataSet() const
{
    // Null while the grid has no data source or the source no data set; the outputs refuse to run
    // then, before a walk is made.
    TDataSource* source = grid_->DataSource();
    return source ? source->DataSet() : nullptr;
}

RecordWalk TVDBGridOutput::selectionWalk() const
{
    TDataSet* ds = dataSet();
    switch (CellSelectionKind) {
    case 1: {
        std::vector<TBookmark> bookmarks;
        const DBVGrid::TBookmarkList* rows = grid_->SelectedRows();
        for (int i = 0; i < rows->Count(); ++i)
            bookmarks.push_back(rows->Items(i));
        return RecordWalk(ds, std::move(bookmarks));
    }
    case 2: {
        RecordWalk walk(ds);
        std::vector<TField*> range;
        // SelFirst and SelLast are one higher than the field indexes they cover: 2 and 3 keep the
        // fields of index 1 and 2.
        for (TField* field : walk.fields)
            if (field->Index() >= SelFirst - 1 && field->Index() <= SelLast - 1) range.push_back(field);
        walk.fields = range;
        return walk;
    }
    case 3:
        return RecordWalk(ds);
    default:
        // An empty bookmark list gives a walk that visits no record; the one-argument form would
        // visit them all.
        return RecordWalk(ds, {});
    }
}

// Refuses without an active data set that has fields, then without a file name, then when the user
// declines to replace an existing file. existed is set only after the first two tests, so it keeps
// its old value when they refuse.
bool TVDBGridOutput::prepareFile(const QString& what, const QString& caption, bool asksInAppend,
                                 bool* existed)
{
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->FieldCount() == 0) return false;
    if (FileName.isEmpty()) {
        warnNameMissing(what);
        lastMessage_ = QStringLiteral("%1名が指定されていません！").arg(what);
        return false;
    }
    const bool exists = QFileInfo::exists(FileName);
    if (existed) *existed = exists;
    if (!exists) return true;
    // The INSERT script passes false and appends without a question; delimited text and documents
    // pass true and ask in either mode.
    if (Mode == DBVGrid::mdAppend && !asksInAppend) return true;
    return confirmOverwrite(FileName, caption);
}

void TVDBGridOutput::reportCount(int count, const QString& where)
{
    // Kept even when no message box is shown, so that a caller can still read the outcome.
    lastMessage_ = QString::number(count) + QStringLiteral("件 %1 に出力しました。").arg(where);
    if (ShowMessageBox) showCountMessage(count, where, MsgCaption);
}

LineOptions TVDBGridOutput::lineOptions() const
{
    LineOptions options;
    options.addItemName = AddItemName;
    options.addRecNo = AddRecNo;
    options.delimiter = delimiter_;
    return options;
}

QString TVDBGridOutput::selectionLines(bool header, int* count)
{
    QString text;
    // The csv flag is off, so no item is quoted, and each line, the last included, ends in CR LF.
    RecordWalk walk = selectionWalk();
    *count =
        writeDelimited(walk, lineOptions(), false, header, text, [&text] { text += kDBVGridOutputCrLf; });
    return text;
}

void TVDBGridOutput::takeGridSelection()
{
    const DBVGrid::TCellSelection& selection = grid_->CellSelection();
    // A selection in the grid overrides fields set directly. Without one, the fields are cleared
    // only if they came from the grid earlier, which selectionFromGrid_ remembers; a kind set by
    // the caller survives.
    if (selection.Kind != 0) {
        CellSelectionKind = selection.Kind;
        SelFirst = selection.First;
        SelLast = selection.Last;
        selectionFromGrid_ = true;
    } else if (selectionFromGrid_) {
        // The grid's selection has been cleared since it was taken.
        CellSelectionKind = 0;
        selectionFromGrid_ = false;
    }
}

int TVDBGridOutput::SaveToClipboard()
{
    takeGridSelection();
    TDataSet* ds = dataSet();
    if (CellSelectionKind == 0 || !ds || !ds->Active()) return -1;
    int count = 0;
    {
        OutputRun run(ds, BookMarked);
        const QString text = selectionLines(AddItemName, &count);
        putOnClipboard(text);
        reportCount(count, QStringLiteral("クリップボード"));
    }
    return count;
}

int TVDBGridOutput::saveDelimited(bool csv)
{
    takeGridSelection();
    if (CellSelectionKind == 0) return -1;
    const QString caption = csv ? QStringLiteral("CSV データの出力") : QStringLiteral("TEXT データの出力");
    if (!prepareFile(kDBVGridOutputFile, caption, true)) return -1;
    // Append mode needs a file that is already there; a missing one is refused, not created.
    if (Mode == DBVGrid::mdAppend && !QFileInfo::exists(FileName)) return -1;
    LineOptions options = lineOptions();
    // CSV takes the comma whatever DelimiterChar says, because the writer's quoting looks for
    // commas.
    if (csv) options.delimiter = u',';
    TDataSet* ds = dataSet();
    int count = 0;
    {
        // Declared before the file, so that after an exception the file is rolled back first and
        // the data set is released last.
        OutputRun run(ds, BookMarked);
        OutputFile file(FileName, Mode == DBVGrid::mdAppend);
        RecordWalk walk = selectionWalk();
        // Item names go only into a fresh file; when appending they would land between the
        // records.
        count = writeDelimited(walk, options, csv, AddItemName && Mode == DBVGrid::mdCopy, file.buffer(),
                               [&file] { file.endLine(); });
        // Must come before the report: it writes what is still buffered, and a file left unclosed
        // is undone by its destructor.
        file.close();
        reportCount(count, kDBVGridOutputFile);
    }
    return count;
}

int TVDBGridOutput::SaveToText()
{
    return saveDelimited(false);
}

int TVDBGridOutput::SaveToCSV()
{
    return saveDelimited(true);
}

int TVDBGridOutput::saveDocument(DocumentKind kind)
{
    takeGridSelection();
    if (CellSelectionKind == 0) return -1;
    if (!prepareFile(kDBVGridOutputFile, documentCaption(kind), true)) return -1;
    int count = 0;
    {
        OutputRun run(dataSet(), BookMarked);
        RecordWalk walk = selectionWalk();
        // A document is written as a whole, so Mode plays no part; the last argument makes the
        // query layout number its records from 0.
        count = saveDocumentFile(kind, walk, FileName, AddItemName, AddRecNo, 0);
        reportCount(count, kDBVGridOutputFile);
    }
    return count;
}

int TVDBGridOutput::SaveToHTML()
{
    return saveDocument(DocumentKind::Html);
}

int TVDBGridOutput::SaveToXML()
{
    return saveDocument(DocumentKind::Xml);
}

int TVDBGridOutput::SaveToXMLQuery()
{
    return saveDocument(DocumentKind::XmlQuery);
}

int TVDBGridOutput::SaveToScript()
{
    takeGridSelection();
    if (!prepareFile(kDBVGridOutputFile, QStringLiteral("スクリプト・データの出力"), false)) return -1;
    if (Mode == DBVGrid::mdAppend && !QFileInfo::exists(FileName)) return -1;
    TDataSet* ds = dataSet();
    int count = 0;
    {
        OutputFile file(FileName, Mode == DBVGrid::mdAppend);
        OutputRun run(ds, BookMarked);
        RecordWalk walk = selectionWalk();
        count = writeInsertScript(walk, *scriptOut_, file);
        file.close();
        reportCount(count, kDBVGridOutputFile);
    }
    return count;
}

int TVDBGridOutput::SaveToExcel()
{
    takeGridSelection();
    if (CellSelectionKind == 0) return -1;
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->FieldCount() == 0) return -1;
    if (!workbookNamesGiven(FileName, SheetName)) return -1;
    const bool existed = QFileInfo::exists(FileName);
    if (existed && !confirmOverwrite(FileName, QStringLiteral("Excel データの出力"))) return -1;
    int count = 0;
    {
        OutputRun run(ds, BookMarked);
        const QString text = selectionLines(AddItemName && Mode == DBVGrid::mdCopy, &count);
        // The grid's current cell goes to the first data cell, and the sheet takes the
        // text at the cell of the same numbers (A1 in the ordinary layout). A grid too
        // small for that cell still pastes inside the sheet.
        grid_->FocusCell(std::min(1, grid_->ColCount() - 1), std::min(1, grid_->RowCount() - 1));
        // Row and Col are read after the focus has moved. In a grid of one column FocusCell gets
        // column 0, and the lower bound lifts it to 1 for the sheet.
        pasteIntoWorkbook(FileName, SheetName, existed, text, std::max(1, grid_->Row()),
                          std::max(1, grid_->Col()));
        reportCount(count, QStringLiteral("Excel"));
    }
    return count;
}

QStringList* TVDBGridOutput::GetExcelSheetNames()
{
    // The list belongs to this object and the next call replaces its contents, so a caller that
    // needs the names longer has to copy them.
    sheetNames_ = workbookSheetNames(FileName);
    return &sheetNames_;
}

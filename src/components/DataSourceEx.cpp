/*
 * Turns the records of the attached data set into clipboard text, files or a workbook. The file
 * outputs first pass prepareFile, the workbook output makes similar checks of its own, and a
 * refusal ends the call with -1 before a record is read. After that an OutputRun holds the data
 * set for the time of the output, a RecordWalk supplies the records, and shared writers make the
 * text. The count then goes through reportCount, which also keeps the message for LastMessage.
 */
#include "components/DataSourceEx.h"

#include "components/SpreadsheetOutput.h"
#include "core/FileUtils.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

using namespace zelvar::components;

namespace {
const QString kDataSourceExFile = QStringLiteral("ファイル");
} // namespace

TDataSourceEx::TDataSourceEx(QObject* owner)
    : TDataSource(owner), MsgCaption(QStringLiteral("Zelvar")),
      dataOut_(std::make_unique<DataSourceEx::TDataOut>()),
      scriptOut_(std::make_unique<DataSourceEx::TScriptOut>())
{
}

TDataSourceEx::~TDataSourceEx() = default;

void TDataSourceEx::Loaded()
{
    // Names match fields by position and the loop ends at the shorter list; an empty name leaves
    // that field's label alone. With 5 fields and the names "A", "", "C", only fields 0 and 2 are
    // relabelled.
    if (!ChangeItemName || !DataSet()) return;
    TDataSet* ds = DataSet();
    for (int i = 0; i < ds->FieldCount() && i < ItemName.size(); ++i)
        if (!ItemName.at(i).isEmpty()) ds->Fields(i)->SetDisplayLabel(ItemName.at(i));
}

bool TDataSourceEx::prepareFile(const QString& what, const QString& caption, AppendRule rule)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->FieldCount() == 0) return false;
    if (FileName.isEmpty()) {
        warnNameMissing(what);
        lastMessage_ = QStringLiteral("%1名が指定されていません！").arg(what);
        return false;
    }
    const bool exists = QFileInfo::exists(FileName);
    const bool appending = Mode == DataSourceEx::mdAppend && rule != AppendRule::Ignore;
    // Appending needs a file that is already there; a missing one is refused without a message.
    // Documents pass Ignore and so take the replacing path below even in mdAppend.
    if (appending) {
        if (!exists) return false;
        if (rule == AppendRule::Script) return true;
        return !ShowMessageBox || confirmOverwrite(FileName, caption);
    }
    if (!exists) return true;
    if (MakeBuckup) RenameToBackup(FileName);
    return !ShowMessageBox || confirmOverwrite(FileName, caption);
}

void TDataSourceEx::reportCount(int count, const QString& where)
{
    // Stored even when ShowMessageBox is off, so a caller that runs without boxes can still read
    // the result.
    lastMessage_ = QString::number(count) + QStringLiteral("件 %1 に出力しました。").arg(where);
    if (ShowMessageBox) showCountMessage(count, where, MsgCaption);
}

LineOptions TDataSourceEx::lineOptions() const
{
    LineOptions options;
    options.addItemName = dataOut_->AddItemName;
    options.addRecNo = dataOut_->AddRecNo;
    options.delimiter = dataOut_->DelimiterChar();
    return options;
}

int TDataSourceEx::SaveToClipboard()
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return -1;
    const LineOptions options = lineOptions();
    QString text;
    int count = 0;
    {
        // The inner block ends the run, and with it the detached state of the controls, before the
        // method returns or when a writer throws. BookMarked decides whether the data set goes
        // back to the record it stood on.
        OutputRun run(ds, dataOut_->BookMarked);
        RecordWalk walk(ds);
        count = writeDelimited(walk, options, false, options.addItemName, text,
                               [&text] { text += QStringLiteral("\r\n"); });
        putOnClipboard(text);
        reportCount(count, QStringLiteral("クリップボード"));
    }
    return count;
}

int TDataSourceEx::saveDelimited(bool csv)
{
    const QString caption = csv ? QStringLiteral("CSV データの出力") : QStringLiteral("TEXT データの出力");
    if (!prepareFile(kDataSourceExFile, caption, AppendRule::Text)) return -1;
    LineOptions options = lineOptions();
    if (csv) {
        // CSV overrides the delimiter chosen in DataOut, while plain text keeps it.
        options.delimiter = u',';
        options.captions = ItemName;
        options.useCaptions = true;
    }
    TDataSet* ds = DataSet();
    int count = 0;
    {
        OutputRun run(ds, dataOut_->BookMarked);
        OutputFile file(FileName, Mode == DataSourceEx::mdAppend);
        RecordWalk walk(ds);
        // The header is written only when the file is replaced, so appended rows do not get a
        // second caption line in the middle of the data. The writer fills the file's own buffer
        // and the callback ends each line.
        count = writeDelimited(walk, options, csv, options.addItemName && Mode == DataSourceEx::mdCopy,
                               file.buffer(), [&file] { file.endLine(); });
        // Closing comes before the report because the output only takes effect at close; an
        // exception before this point drops it and no count is announced.
        file.close();
        reportCount(count, kDataSourceExFile);
    }
    return count;
}

int TDataSourceEx::SaveToText()
{
    return saveDelimited(false);
}

int TDataSourceEx::SaveToCSV()
{
    return saveDelimited(true);
}

int TDataSourceEx::saveDocument(DocumentKind kind)
{
    if (!prepareFile(kDataSourceExFile, documentCaption(kind), AppendRule::Ignore)) return -1;
    int count = 0;
    {
        OutputRun run(DataSet(), dataOut_->BookMarked);
        RecordWalk walk(DataSet());
        count = saveDocumentFile(kind, walk, FileName, dataOut_->AddItemName, dataOut_->AddRecNo, 1);
        reportCount(count, kDataSourceExFile);
    }
    return count;
}

int TDataSourceEx::SaveToHTML()
{
    return saveDocument(DocumentKind::Html);
}

int TDataSourceEx::SaveToXML()
{
    return saveDocument(DocumentKind::Xml);
}

int TDataSourceEx::SaveToXMLQuery()
{
    return saveDocument(DocumentKind::XmlQuery);
}

int TDataSourceEx::SaveToScript()
{
    if (!prepareFile(kDataSourceExFile, QStringLiteral("スクリプト・データの出力"), AppendRule::Script))
        return -1;
    TDataSet* ds = DataSet();
    int count = 0;
    {
        OutputFile file(FileName, Mode == DataSourceEx::mdAppend);
        OutputRun run(ds, dataOut_->BookMarked);
        RecordWalk walk(ds);
        count = writeInsertScript(walk, *scriptOut_, file);
        file.close();
        reportCount(count, kDataSourceExFile);
    }
    return count;
}

int TDataSourceEx::SaveToExcel()
{
    TDataSet* ds = DataSet();
    // Mode plays no part here: an existing workbook leads to the same backup and question in both
    // modes.
    if (!ds || !ds->Active() || ds->FieldCount() == 0) return -1;
    if (!workbookNamesGiven(FileName, dataOut_->SheetName)) return -1;
    if (QFileInfo::exists(FileName)) {
        if (MakeBuckup) RenameToBackup(FileName);
        if (ShowMessageBox && !confirmOverwrite(FileName, QStringLiteral("Excel データの出力"))) return -1;
    }
    LineOptions options = lineOptions();
    options.trailingDelimiter = true;
    options.captions = ItemName;
    options.useCaptions = true;
    int count = 0;
    {
        OutputRun run(ds, dataOut_->BookMarked);
        RecordWalk walk(ds);
        QString text;
        count = writeDelimited(walk, options, false, options.addItemName, text,
                               [&text] { text += QStringLiteral("\r\n"); });
        // Existence is looked up again at this point, after the backup step, instead of reusing
        // the earlier answer.
        pasteIntoWorkbook(FileName, dataOut_->SheetName, QFileInfo::exists(FileName), text);
        reportCount(count, QStringLiteral("Excel"));
    }
    return count;
}

QStringList* TDataSourceEx::GetExcelSheetNames()
{
    // Emptied first, so a failing lookup leaves no names of an earlier workbook behind. The
    // returned pointer is to this one member, and the next call overwrites what it shows.
    sheetNames_.clear();
    sheetNames_ = workbookSheetNames(FileName);
    return &sheetNames_;
}

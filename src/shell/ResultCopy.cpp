// The result grid frame's copy of records as delimited text, the insert of records
// from clipboard text, the print and preview of the grid, and its export to a file.
#include "shell/ResultCopy.h"
#include "shell/CommonFrameDBGrid.h"

#include "components/DBVGrid.h"
#include "components/DataSourceEx.h"
#include "components/GridPrinter.h"
#include "components/PreviewForm.h"
#include "core/CompletionLists.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsWindow.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Heap.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <exception>
#include <utility>

using zelvar::platform::IDYES;
using zelvar::platform::MB_ICONQUESTION;
using zelvar::platform::MB_ICONWARNING;
using zelvar::platform::MB_YESNO;
using zelvar::platform::messageBox;

namespace zelvar::sqleditor {

// Appends to the caller's text, so that a whole row grows in one buffer. What needs quotes depends
// on the delimiter: a,b is quoted for CSV but stays bare between tabs. The value 5"x becomes
// "5""x", and an empty value adds nothing.
void appendCopyValue(QString& out, const QString& text, QChar delimiter)
{
    // A value that holds the delimiter, a quote or a line break is quoted, its quotes
    // doubled, so that the text reads back into the same cells.
    bool quote = false;
    for (const QChar c : text) {
        if (c == delimiter || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out += text;
        return;
    }
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
}

namespace {
GridPreviewHandler& previewHandler()
{
    static GridPreviewHandler handler;
    return handler;
}
} // namespace

// Hands back the handler it replaces, so that the caller can restore it later. Setting an empty
// handler brings back the modal dialog in runGridPreview.
GridPreviewHandler setGridPreviewHandler(GridPreviewHandler handler)
{
    GridPreviewHandler previous = std::move(previewHandler());
    previewHandler() = std::move(handler);
    return previous;
}

void runGridPreview(TfrmPreview& preview)
{
    // A handler takes the place of exec, so the dialog then opens only if the handler opens it.
    if (previewHandler()) {
        previewHandler()(preview);
        return;
    }
    preview.exec();
}

} // namespace zelvar::sqleditor

using zelvar::sqleditor::appendCopyValue;

void TDBGridFrame::buildOutputParts()
{
    // IndicatorPopup must exist by now, as the submenu is created as its child and added to it.
    auto* copyMenu = new QMenu(QStringLiteral("レコードのコピー"), IndicatorPopup);
    copyMenu->setObjectName(QStringLiteral("RecCopy1"));
    RecCopy1 = IndicatorPopup->addMenu(copyMenu);
    const auto item = [this, copyMenu](const char* name, int tag, const QString& text) {
        QAction* a = copyMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        // The tag is the kind that CopyRecords takes: 1 and 2 use tabs, 3 and 4 commas, and the
        // even ones put the column names first.
        a->setProperty("Tag", tag);
        connect(a, &QAction::triggered, this, [this, a] { CopyTabFormat1Click(a); });
        return a;
    };
    CopyTabFormat1 = item("CopyTabFormat1", 1, QStringLiteral("TAB区切り"));
    CopyTabFormat2 = item("CopyTabFormat2", 2, QStringLiteral("TAB区切り（カラム名付き）"));
    CopyCsvFormat1 = item("CopyCsvFormat1", 3, QStringLiteral("CSV形式"));
    CopyCsvFormat2 = item("CopyCsvFormat2", 4, QStringLiteral("CSV形式（カラム名付き）"));

    DBGridPrinter = new TDBGridPrinter(this);
    DBGridPrinter->setObjectName(QStringLiteral("DBGridPrinter"));
    DBGridPrinter->TopMargin = 30;
    DBGridPrinter->BottomMargin = 15;
    DBGridPrinter->LeftMargin = 20;
    DBGridPrinter->RightMargin = 20;
    DBGridPrinter->HeaderMargin = 20;
    DBGridPrinter->FooterMargin = 15;
    DBGridPrinter->OnHeader = [this](QObject* s, int& page, int w, int y) {
        DBGridPrinterHeader(s, page, w, y);
    };
    DBGridPrinter->OnFooter = [this](QObject* s, int& page, int w, int y) {
        DBGridPrinterFooter(s, page, w, y);
    };
}

// --- copy ------------------------------------------------------------------------------------

void TDBGridFrame::CopyTabFormat1Click(QAction* sender)
{
    CopyRecords(DBGrid, sender->property("Tag").toInt());
}

// The line has no line break; CopyRecords adds it. With commas each name is quoted, needed or not,
// unlike the values: ID and NAME give "ID","NAME". With tabs the names go in bare.
QString TDBGridFrame::GetFieldNamesLine(bool comma) const
{
    QString line;
    for (int i = 0; i < qyTableView->FieldCount(); ++i) {
        const QString name = qyTableView->Fields(i)->FieldName();
        if (comma) {
            if (i > 0) line += u',';
            line += u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        } else {
            if (i > 0) line += u'\t';
            line += name;
        }
    }
    return line;
}

// Works on the record the query stands on, so the caller positions it first. The fields go in the
// order GetFieldNamesLine uses, which keeps values under their names.
void TDBGridFrame::appendRowText(QString& out, bool comma) const
{
    const QChar delimiter = comma ? u',' : u'\t';
    const int count = qyTableView->FieldCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += delimiter;
        appendCopyValue(out, qyTableView->Fields(i)->AsString(), delimiter);
    }
}

void TDBGridFrame::CopyAllRows(QStringList& lines, bool comma)
{
    TOCIQuery* q = qyTableView;
    q->DisableControls();
    // The destructor turns the controls on again even when a fetch in the loop raises an error.
    struct Enable {
        TOCIQuery* q;
        ~Enable() { q->EnableControls(); }
    } enable{q};
    QString row;
    for (q->First(); !q->Eof(); q->Next()) {
        row.clear();
        appendRowText(row, comma);
        lines << row;
    }
}

// Adds one line for each selected row, in the order of the bookmark list. It moves the query's
// current record and does not put it back; CopyRecords does that.
void TDBGridFrame::CopySelectedRows(QStringList& lines, bool comma)
{
    DBVGrid::TBookmarkList* rows = DBGrid->SelectedRows();
    QString row;
    for (int i = 0; i < rows->Count(); ++i) {
        const TBookmark mark = rows->Items(i);
        // A bookmark whose record is no longer there is passed over.
        if (!qyTableView->BookmarkValid(mark)) continue;
        qyTableView->GotoBookmark(mark);
        row.clear();
        appendRowText(row, comma);
        lines << row;
    }
}

namespace {
// Every record's text appended to one text, each line ended by CR LF. The records are
// fetched first, so that the text is sized once from their count and the length of
// lines spread over them: grown step by step, a text of a hundred megabytes cost more
// in copies and page faults than writing it.
void appendAllRows(TOCIQuery* q, QString& text, bool comma)
{
    const QChar delimiter = comma ? u',' : u'\t';
    const int count = q->FieldCount();
    const auto appendRow = [&](QString& out) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += delimiter;
            appendCopyValue(out, q->Fields(i)->AsString(), delimiter);
        }
        out += QStringLiteral("\r\n");
    };
    q->DisableControls();
    // Pairs with DisableControls on every way out, including the rethrow at the end.
    struct Enable {
        TOCIQuery* q;
        ~Enable() { q->EnableControls(); }
    } enable{q};
    q->First();
    // A fetch that fails ends the text after the records read before it, as it did when
    // records were fetched during the walk; its error is raised once they are written.
    std::exception_ptr failure;
    try {
        q->FetchAll();
    } catch (const EDatabaseError&) {
        failure = std::current_exception();
    }
    // Read after the fetch, so that it counts what has arrived, even when the fetch broke off.
    const int records = q->RecordCount();
    constexpr int sampleRows = 256;
    // Up to 1024 records the text simply grows; sampling pays off only above that.
    if (records > 4 * sampleRows) {
        QString sample;
        for (int k = 0; k < sampleRows; ++k) {
            // Spreads the sample evenly from the first record to the last: with 10001 records, k =
            // 0 reads index 0, k = 1 index 39 and k = 255 index 10000. The product is taken in 64
            // bits because with many millions of records it would overflow an int.
            q->SetActiveIndex(static_cast<int>(int64_t(records - 1) * k / (sampleRows - 1)));
            appendRow(sample);
        }
        // Fields read the cursor's record again (the first, after First above).
        q->SetActiveIndex(q->CurrentIndex());
        // A fiftieth more: a text that outgrows it still grows on.
        const qsizetype perRow = sample.size() / sampleRows + 1;
        // At 41 characters a row, 10000 records make 410000, and the fiftieth on top brings it to
        // 418200. The names line already in the text is counted separately.
        text.reserve(text.size() + perRow * records / 50 * 51);
        // Must follow reserve, since it passes on the address and size of the buffer that reserve
        // made.
        zelvar::platform::adviseLargeBuffer(text.constData(), size_t(text.capacity()) * sizeof(QChar));
    }
    // Counts the records instead of testing Eof: Next runs only between two records, twice for
    // three, so the walk does not step past the last one and ask for more after a failed fetch. No
    // records means no text.
    for (int r = 0; r < records; ++r) {
        if (r > 0) q->Next();
        appendRow(text);
    }
    // An estimate far off leaves no large unused tail on the clipboard.
    if (text.capacity() - text.size() > text.size() / 8) text.squeeze();
    // Raised only now, when the text holds all that was read; CopyRecords shows the error and
    // still copies that text.
    if (failure) std::rethrow_exception(failure);
}
} // namespace

void TDBGridFrame::CopyRecords(TVDBGrid* grid, int kind)
{
    TOCIQuery* q = qyTableView;
    // Returns before anything is touched, so the clipboard keeps its content.
    if (!q->Active()) return;
    const bool comma = kind == 3 || kind == 4;
    // Both ways of copying move the current record; this bookmark leads back to it at the end.
    const TBookmark current = q->GetBookmark();
    // The walk through the records shows nothing: the record box and the buttons
    // follow once it is done.
    struct Detach {
        TDBGridFrame* frame;
        TDataSetNotifyEvent saved;
        ~Detach()
        {
            // Runs when CopyRecords returns, after the bookmark has been restored. The handler is
            // put back first, then the frame is brought up to date once, for the record the user
            // was on, instead of once for each record walked.
            frame->qyTableView->AfterScroll = std::move(saved);
            frame->qyTableViewAfterScroll();
        }
    } detach{this, std::exchange(q->AfterScroll, nullptr)};
    QString text;
    if (kind == 2 || kind == 4) text += GetFieldNamesLine(comma) + QStringLiteral("\r\n");
    try {
        // Kind 3 copies every record of the query; with any other kind only the rows in
        // SelectedRows are copied.
        if (grid->CellSelectionKind() == 3) {
            appendAllRows(q, text, comma);
        } else {
            QStringList lines;
            CopySelectedRows(lines, comma);
            for (const QString& line : std::as_const(lines))
                text += line + QStringLiteral("\r\n");
        }
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    }
    QApplication::clipboard()->setText(text);
    // The bookmark is tested first, as it may have no record to lead to.
    if (q->BookmarkValid(current)) q->GotoBookmark(current);
    grid->setFocus();
}

// --- paste -----------------------------------------------------------------------------------

void TDBGridFrame::RecPaste1Click()
{
    TOCIQuery* q = qyTableView;
    if (DBGrid->IsEditorFocused() && !DBGrid->ReadOnly()) {
        try {
            q->Edit();
            DBGrid->PasteFromClipboard();
        } catch (const EDatabaseError&) {
            // The error ends the edit without a message, whereas PasteRecords shows one.
            q->Cancel();
        }
    }
    // Whole records are pasted only while a new record is being inserted; in other states the
    // command ends here.
    if (q->State() == dsInsert) PasteRecords(DBGrid);
}

void TDBGridFrame::PasteRecords(TVDBGrid*)
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    TOCIQuery* q = qyTableView;
    // The record being inserted when the command came takes the first line.
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = flat.split(u'\n');
    // Text that ends with a line break splits into one empty piece too many: "a\r\nb\r\n" gives a,
    // b and an empty one. Only that last piece goes; an empty line in the middle still makes a
    // record.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& line : std::as_const(lines)) {
        QStringList pieces;
        SplitToStrings(line, QStringLiteral("\t"), pieces);
        try {
            // True for the first line only if the user's new record is gone; later lines need
            // their own Insert, because Post or Cancel has ended the one before.
            if (q->State() != dsInsert) q->Insert();
            for (int i = 0; i < q->FieldCount(); ++i) {
                TField* field = q->Fields(i);
                // Each field is emptied first, so nothing typed or preset in the new record
                // survives. In a table of four columns a line with 7, nothing and x fills the
                // first and third and leaves the others null; pieces beyond the last column are
                // ignored.
                field->Clear();
                if (i < pieces.size() && !pieces.at(i).isEmpty()) field->SetAsString(pieces.at(i));
            }
            // Posted line by line, so records already posted stay when a later one fails.
            q->Post();
        } catch (const EDatabaseError& e) {
            WriteEventLog(2, QStringLiteral("COMMIT"), e.Message());
            messageBox(e.Message(), QStringLiteral("Oracle  Error"), MB_ICONWARNING, this);
            // Drops this line's record only. The loop goes on with the next line, so each line
            // that fails brings its own message.
            q->Cancel();
        }
    }
}

// --- print and preview -------------------------------------------------------------------------

namespace {
QString printStamp()
{
    return QStringLiteral("作成:") + FormatDateTime(QStringLiteral("yyyy/mm/dd hh:mm:ss"), Now());
}
} // namespace

void TDBGridFrame::PrintGrid(const QString& title)
{
    // Title and stamp are kept in the frame because the header and footer callbacks read them
    // while pages are printed.
    PrintTitle = title;
    // Taken once, before the question, so every page carries the time of the command and not its
    // own.
    PrintStamp = printStamp();
    if (messageBox(QStringLiteral("検索結果を印刷します。 印刷を開始しますか?"), QStringLiteral("確認"),
                   MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    DBGridPrinter->SetGrid(DBGrid);
    DBGridPrinter->Print(&zelvar::core::programPrinter());
}

void TDBGridFrame::PreviewGrid(const QString& title)
{
    PrintTitle = title;
    PrintStamp = printStamp();
    // The dialog lives only until this method returns, so a preview handler must not keep the
    // reference it is given.
    TfrmPreview preview(this);
    preview.SetGrid(DBGrid);
    preview.SetTitle(PrintTitle);
    zelvar::sqleditor::runGridPreview(preview);
}

void TDBGridFrame::DBGridPrinterHeader(QObject*, int&, int, int)
{
    DBGridPrinter->TopMargin = 30;
    DBGridPrinter->PrintText(20, 10, PrintTitle);
}

void TDBGridFrame::DBGridPrinterFooter(QObject*, int& page, int, int yPos)
{
    // The height comes from the printer for each page. The format adds no leading zeros or
    // thousands separator: page 7 prints as 7 and page 1234 as 1234.
    DBGridPrinter->PrintText(20, yPos,
                             PrintStamp + QStringLiteral("  ") + FormatFloat(QStringLiteral("###0"), page) +
                                 QStringLiteral("頁  "));
}

// --- export ------------------------------------------------------------------------------------

void TDBGridFrame::ExportToFile(int kind, const QString& fileName)
{
    // The data source is shared by all exports, so each call sets every option again and takes
    // nothing over from the last one.
    TDataSourceEx* ds = dsTableView;
    ds->FileName = fileName;
    ds->ShowMessageBox = false;
    ds->Mode = DataSourceEx::mdCopy;
    // An existing file is first moved to its backup name.
    ds->MakeBuckup = true;
    DataSourceEx::TDataOut* out = ds->DataOut();
    out->SheetName = QStringLiteral("Sheet1");
    out->AddItemName = true;
    out->AddRecNo = false;
    out->SetDelimiterChar(u'\t');
    // A kind outside 1 to 6 writes nothing and reports nothing, though the options above have been
    // set.
    switch (kind) {
    case 1:
        ds->SaveToHTML();
        break;
    case 2:
        ds->SaveToExcel();
        break;
    case 3:
        ds->SaveToCSV();
        break;
    case 4:
        ds->SaveToText();
        break;
    case 5:
        ds->SaveToXML();
        break;
    case 6:
        ds->SaveToXMLQuery();
        break;
    default:
        break;
    }
}

QString TDBGridFrame::CurrentRowId() const
{
    // Starts empty, and that is the answer if GetRowIdText puts nothing in it.
    QString rowId;
    GetRowIdText(*qyTableView, rowId);
    return rowId;
}

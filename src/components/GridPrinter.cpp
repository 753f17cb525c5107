/*
 * Lays out a grid as a ruled table and paints it on a printer in one go, or into an image page by
 * page. A run starts in beginRun, which scales the painter to layout units, passes through
 * PrintPages, which pulls rows from NextRow and breaks pages, and finishes in endRun. Cells go
 * down first and DrawRules adds the lines once the page's table height is known. ResetReport has
 * to come before the first page because it measures the columns. The data-set version wraps both
 * entry points so that the user's current record is put back, and keeps a bookmark to resume the
 * preview from.
 */
#include "components/GridPrinter.h"

#include "components/DBVGrid.h"
#include "core/SettingsWindow.h"
#include "oci/DataSet.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

const QString kNoGrid = QStringLiteral("印刷対象グリッドが指定されていません");

// The grid's font with its size in pixels of the screen canvas, so that a painter scaled
// from layout units to device units draws it at the printer's resolution.
QFont layoutFont(QFont font, int screenDpiY)
{
    // A font set in points reports a pixel size of -1 and needs converting: 9 points at 96 dpi
    // become 9 * 96 / 72 = 12 pixels. A font already sized in pixels passes through unchanged.
    if (font.pixelSize() <= 0) {
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * screenDpiY / 72.0))));
    }
    return font;
}

} // namespace

// --- TCustomGridPrinter ------------------------------------------------------------------------

TCustomGridPrinter::TCustomGridPrinter(QObject* owner) : QObject(owner) {}

TCustomGridPrinter::~TCustomGridPrinter() = default;

int TCustomGridPrinter::screenDpiX() const
{
    const QPaintDevice* d = GetScreenCanvas();
    // A missing canvas or one that reports no resolution counts as 96 dpi, which also keeps
    // beginRun from dividing by zero.
    return d && d->logicalDpiX() > 0 ? d->logicalDpiX() : 96;
}

int TCustomGridPrinter::screenDpiY() const
{
    const QPaintDevice* d = GetScreenCanvas();
    return d && d->logicalDpiY() > 0 ? d->logicalDpiY() : 96;
}

// Sets up painter and page size for one run. Printing at 600 dpi from a 96 dpi screen scales by
// 6.25, so a device width of 4960 pixels becomes a page 794 layout units wide. An image keeps a
// scale of 1, as its pixels already are layout units.
void TCustomGridPrinter::beginRun(QPainter* painter, QPaintDevice* device, bool printing)
{
    painter_ = painter;
    printing_ = printing;
    active_ = true;
    double sx = 1, sy = 1;
    if (printing) {
        sx = static_cast<double>(device->logicalDpiX()) / screenDpiX();
        sy = static_cast<double>(device->logicalDpiY()) / screenDpiY();
    }
    painter->scale(sx, sy);
    pageWidth_ = static_cast<int>(std::lround(device->width() / sx));
    pageHeight_ = static_cast<int>(std::lround(device->height() / sy));
    painter->setFont(layoutFont(GetPrintFont(), screenDpiY()));
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->setPen(Qt::black);
}

// Drops the pointers to the painter, image and printer, which are valid only during the run. The
// page number and the finished flag stay, since the next PreviewPage call decides from them
// whether to go on.
void TCustomGridPrinter::endRun()
{
    painter_ = nullptr;
    image_ = nullptr;
    printer_ = nullptr;
    active_ = false;
    printing_ = false;
}

void TCustomGridPrinter::fire(const THeaderDrawEvent& event, int yPos)
{
    // page_ is passed by reference, so a handler that assigns to it changes the numbering of the
    // pages that follow and the count Print returns.
    if (event) event(this, page_, pageWidth_ - LeftMargin - RightMargin, yPos);
}

void TCustomGridPrinter::fillRule(int x, int y, int w, int h)
{
    if (w > 0 && h > 0) painter_->fillRect(QRect(x, y, w, h), Qt::black);
}

// Throws when there is no grid or the painter cannot start on the printer. Neither case leaves run
// state behind, because printer_ and the rest are set only afterwards.
int TCustomGridPrinter::Print(QPrinter* printer)
{
    if (!HasGrid()) throw EInvalidOperation(kNoGrid);
    QPrinter& target = printer ? *printer : zelvar::core::programPrinter();
    QPainter painter;
    if (!painter.begin(&target))
        throw std::runtime_error(QStringLiteral("プリンタで印刷を開始できません。").toStdString());
    printer_ = &target;
    try {
        beginRun(&painter, &target, true);
        ResetReport();
        PrintPages();
    } catch (...) {
        // The painter is ended before the run state is cleared and the error passed on, so the
        // object is inactive again and can start another run.
        painter.end();
        endRun();
        throw;
    }
    painter.end();
    const int pages = page_;
    endRun();
    return pages;
}

// Renders one page and returns. Rows already consumed are not revisited: the position in the rows,
// page_ and finished_ carry over to the next call, while the painter lives only for this one.
int TCustomGridPrinter::PreviewPage(QImage& image, bool restart)
{
    if (!HasGrid()) throw EInvalidOperation(kNoGrid);
    // A first page without a reset before it starts the report all the same.
    if (restart || page_ == 0)
        ResetReport();
    else if (finished_)
        return -1;
    QPainter painter(&image);
    image_ = &image;
    try {
        beginRun(&painter, &image, false);
        PrintPages();
    } catch (...) {
        painter.end();
        endRun();
        throw;
    }
    painter.end();
    endRun();
    return page_;
}

// Takes y as the top of the text and adds the ascent, because drawText expects the baseline.
// Outside a run it does nothing.
void TCustomGridPrinter::PrintText(int x, int y, const QString& text)
{
    if (!active_ || !painter_) return;
    const QFontMetrics fm(painter_->font());
    painter_->drawText(QPoint(x, y + fm.ascent()), text);
}

void TCustomGridPrinter::ResetReport()
{
    page_ = 0;
    finished_ = false;
    firstRow_ = true;
    rowCounter_ = 0;
    // The column count has to be asked for first: in TDBGridPrinter that call also refreshes the
    // column list GetColWidth indexes.
    const int n = GetColCount();
    widths_.assign(n, 0);
    tableWidth_ = 0;
    const int fixedCols = GetFixedCols();
    for (int i = 0; i < n; ++i) {
        // A column's width leaves room for its text between the rules drawn inside the
        // cell: the first column's outer rule on the left and its wider rule on the right
        // would otherwise cut the last letters of its title ("DEPTNO").
        const int right = i == 0 ? LineWidthY1 : i < fixedCols ? LineWidthY2 : LineWidthY3;
        const int left = i == 0 && VKeisen ? LineWidthX1 : 0;
        // With the default line widths and VKeisen on, the first column gains 2 + 2 - 1 = 3
        // pixels, and a later non-fixed one 0 + 1 - 1 = 0. The extra 1 in the table width is the
        // gap PrintRow leaves after a column.
        widths_[i] = GetColWidth(i) + std::max(0, left + right - LineWidthY3);
        tableWidth_ += widths_[i] + 1;
    }
}

// Runs until the rows end or, in a preview, until the page is full. Printing carries on over as
// many pages as needed.
void TCustomGridPrinter::PrintPages()
{
    painter_->setBackgroundMode(Qt::TransparentMode);
    StartPage();
    while (NextRow()) {
        // The row has been fetched but not drawn yet. With a page height of 1000, a bottom margin
        // of 50 and a line height of 20, a row at y 930 still fits, one at 931 does not.
        if (pageHeight_ - BottomMargin < y_ + LineHeight) {
            fire(OnFooter, pageHeight_ - FooterMargin);
            DrawRules();
            if (!printing_) {
                // The fetched row did not fit, so it is handed back; the next preview page begins
                // with NextRow and would otherwise skip it.
                PriorRow();
                return;
            }
            printer_->newPage();
            StartPage();
        }
        PrintRowStep(rowCounter_);
        ++rowCounter_;
    }
    finished_ = true;
    // The last page gets its footer before the report end event, which receives the position just
    // below the last row.
    fire(OnFooter, pageHeight_ - FooterMargin);
    fire(OnReportEnd, y_);
    DrawRules();
}

// Begins a page: the report start event comes before the header and only on page 1, then the fixed
// rows are drawn again so that the titles head the table on every page.
void TCustomGridPrinter::StartPage()
{
    if (!printing_ && image_) image_->fill(Qt::white);
    ++page_;
    if (page_ == 1) fire(OnReportStart, 0);
    fire(OnHeader, HeaderMargin);
    y_ = tableTop_ = tableBottom_ = TopMargin;
    for (int row = 0; row < GetFixedRows(); ++row)
        PrintRow(row);
}

void TCustomGridPrinter::PrintRowStep(int row)
{
    // Lets pending events run between rows of a long print. Handlers can therefore reach this
    // object in mid run, which is why SetGrid checks Active().
    if (printing_) QCoreApplication::processEvents();
    PrintRow(row);
}

// Draws one row and moves y_ and tableBottom_ down together; DrawRules relies on tableBottom_ to
// know how far the table reaches.
void TCustomGridPrinter::PrintRow(int row)
{
    const int fixedRows = GetFixedRows();
    const int fixedCols = GetFixedCols();
    const int lower = row == 0 ? LineWidthY1 : row < fixedRows ? LineWidthY2 : LineWidthY3;
    int x = LeftMargin;
    for (int col = 0; col < static_cast<int>(widths_.size()); ++col) {
        const int w = widths_[col];
        const int right = col == 0 ? LineWidthY1 : col < fixedCols ? LineWidthY2 : LineWidthY3;
        QString text = GetCellText(col, row);
        if (OnGetPrintText) OnGetPrintText(this, col, row, text);
        // The rectangle stops short of the space for the rules at the right and bottom. QRect's
        // corner points are inclusive, hence the -1: a width of 50 with a 1 pixel rule leaves 49
        // pixels for the cell.
        const QRect rect(QPoint(x, y_), QPoint(x + w - right - 1, y_ + LineHeight - lower - 1));
        if (OnPrintCell)
            OnPrintCell(this, rect, col, row, text);
        else
            DrawCellText(rect, text, GetCellAlign(col, row), col == 0 && VKeisen ? LineWidthX1 : 0);
        x += w + 1;
    }
    y_ += LineHeight;
    tableBottom_ += LineHeight;
}

// Clears the cell to white and draws the text clipped to it; save and restore keep the clip from
// reaching the next cell. leftRule shifts left-aligned text only.
void TCustomGridPrinter::DrawCellText(const QRect& rect, const QString& text, const TCellAlign& align,
                                      int leftRule)
{
    painter_->fillRect(rect, Qt::white);
    painter_->save();
    painter_->setClipRect(rect);
    const QFontMetrics fm(painter_->font());
    const int tw = fm.horizontalAdvance(text);
    // For a rectangle from x 100, 50 wide, a text of 20 and a margin of 2: left gives 102, centre
    // 115, right 128. The +1 in the right case makes up for QRect::right() being the last pixel
    // inside.
    int x = rect.left() + align.Margin + leftRule;
    if (align.Horizontal == taCenter)
        x = rect.left() + (rect.width() - tw) / 2;
    else if (align.Horizontal == taRightJustify)
        x = rect.right() + 1 - align.Margin - tw;
    int y = rect.top() + (rect.height() - fm.height()) / 2;
    if (align.VerticalAlign == TCellAlign::vaTop)
        y = rect.top() + 2;
    else if (align.VerticalAlign == TCellAlign::vaBottom)
        y = rect.bottom() + 1 - 2 - fm.height();
    painter_->setPen(Qt::black);
    painter_->drawText(QPoint(x, y + fm.ascent()), text);
    painter_->restore();
}

// Must run after the page's rows, since the white cell backgrounds are painted with them and the
// height is final only then. OnKeisen comes last and can draw over the rules.
void TCustomGridPrinter::DrawRules()
{
    const int left = LeftMargin;
    const int right = LeftMargin + tableWidth_ - 1; // the blank pixel after the last column
    const int top = tableTop_;
    const int bottom = tableBottom_;
    const int height = bottom - top;
    const int fixedRows = GetFixedRows();
    const int fixedCols = GetFixedCols();
    if (HKeisen) {
        fillRule(left, top, right - left, LineWidthY1);
        fillRule(left, bottom - LineWidthY1, right - left, LineWidthY1);
    }
    if (VKeisen) {
        fillRule(left, top, LineWidthX1, height);
        fillRule(right - LineWidthX1, top, LineWidthX1, height);
        // Without FixedLineDraw the inner rules keep out of the fixed area: none between
        // fixed columns, and those between the other columns start below the title rows.
        const int titleBottom = std::min(bottom, top + fixedRows * LineHeight);
        int x = left;
        for (int col = 0; col + 1 < static_cast<int>(widths_.size()); ++col) {
            x += widths_[col];
            const int w = col < fixedCols ? LineWidthY2 : LineWidthY3;
            if (FixedLineDraw)
                fillRule(x - w, top, w, height);
            else if (col >= fixedCols)
                fillRule(x - w, titleBottom, w, bottom - titleBottom);
            x += 1;
        }
    }
    if (HKeisen) {
        // The boundaries below each row but the last; rows above fixedRows are titles.
        int row = 0;
        // With top 0, line height 20, three rows and one title row, the default rules fill y 18 to
        // 19 below the title and y 39 below the next row. The bottom edge at 60 is left to the
        // outer rule above.
        for (int y = top + LineHeight; y < bottom; y += LineHeight, ++row) {
            const bool title = row < fixedRows;
            const bool insideFixed = row + 1 < fixedRows;
            // With two title rows this skips the line between them, but not the one separating the
            // titles from the data.
            if (insideFixed && !FixedLineDraw) continue;
            const int w = title ? LineWidthY2 : LineWidthY3;
            fillRule(left, y - w, right - left, w);
        }
    }
    if (OnKeisen) OnKeisen(this);
}

// --- TDBGridPrinter ------------------------------------------------------------------------------

TDBGridPrinter::TDBGridPrinter(QObject* owner) : TCustomGridPrinter(owner) {}

TDBGridPrinter::~TDBGridPrinter() = default;

void TDBGridPrinter::SetGrid(TVDBGrid* grid)
{
    // A run holds column pointers and widths taken from the current grid, so the grid cannot be
    // swapped until the run ends.
    if (Active()) throw EInvalidOperation(QStringLiteral("印刷中です。"));
    if (!grid) throw EInvalidOperation(QStringLiteral("TDBGridだけ指定できます"));
    grid_ = grid;
    // Only a line height still at 0 is derived from the grid's font; one set earlier is kept.
    if (LineHeight == 0) LineHeight = QFontMetrics(grid->font(), grid).height() + 2;
}

// Null when the grid, its data source or the data set is missing. NextRow, PriorRow and
// ResetReport use the result unchecked and depend on guarded() having tested it.
TDataSet* TDBGridPrinter::dataSet() const
{
    if (!grid_ || !grid_->DataSource()) return nullptr;
    return grid_->DataSource()->DataSet();
}

bool TDBGridPrinter::titles() const
{
    return grid_ && grid_->Options().Contains(DBVGrid::dgTitles);
}

std::vector<DBVGrid::TColumn*> TDBGridPrinter::columns() const
{
    std::vector<DBVGrid::TColumn*> list;
    if (!grid_) return list;
    for (int i = 0; i < grid_->Columns()->Count(); ++i)
        if (grid_->Columns()->Items(i)->Showing()) list.push_back(grid_->Columns()->Items(i));
    return list;
}

bool TDBGridPrinter::HasGrid() const
{
    return grid_ != nullptr;
}

int TDBGridPrinter::GetColCount() const
{
    // Caches the visible columns, so that the indexes used for widths, texts and alignment all
    // refer to the same list.
    columns_ = columns();
    return static_cast<int>(columns_.size());
}

int TDBGridPrinter::GetColWidth(int index) const
{
    const QFontMetrics fm(grid_->font(), grid_.data());
    TField* field = columns_.at(index)->Field();
    // Room for DisplayWidth digits plus 4 pixels, twice the default cell margin. Ten characters at
    // 7 pixels give 74; a title 80 pixels wide raises that to 84.
    int width = fm.horizontalAdvance(QLatin1Char('0')) * (field ? field->DisplayWidth() : 0) + 4;
    if (titles()) {
        const QString title = field ? field->DisplayLabel() : columns_.at(index)->Title()->Caption();
        width = std::max(width, fm.horizontalAdvance(title) + 4);
    }
    return width;
}

// The row number only tells the title from data: row 0 yields the heading, any other the value in
// the data set's current record. A value that fails to convert prints as "None" instead of
// aborting the report.
QString TDBGridPrinter::GetCellText(int index, int row) const
{
    TField* field = columns_.at(index)->Field();
    if (row == 0) return field ? field->DisplayLabel() : columns_.at(index)->Title()->Caption();
    if (!field) return {};
    try {
        return field->DisplayText();
    } catch (const std::exception&) {
        return QStringLiteral("None");
    }
}

TCellAlign TDBGridPrinter::GetCellAlign(int index, int row) const
{
    TCellAlign align;
    TField* field = columns_.at(index)->Field();
    // Title cells keep the default left alignment; only data cells follow the field.
    if (row >= GetFixedRows() && field) align.Horizontal = field->Alignment();
    return align;
}

int TDBGridPrinter::GetFixedRows() const
{
    return titles() ? 1 : 0;
}

int TDBGridPrinter::GetFixedCols() const
{
    return 0;
}

QFont TDBGridPrinter::GetPrintFont() const
{
    return grid_->font();
}

const QPaintDevice* TDBGridPrinter::GetScreenCanvas() const
{
    return grid_.data();
}

bool TDBGridPrinter::NextRow()
{
    TDataSet* ds = dataSet();
    // ResetReport has already moved to the first record, so the first call must not advance or
    // that record would be lost.
    if (firstNext_) {
        firstNext_ = false;
        return !ds->IsEmpty() && !ds->Eof();
    }
    ds->Next();
    return !ds->Eof();
}

void TDBGridPrinter::PriorRow()
{
    dataSet()->Prior();
}

void TDBGridPrinter::ResetReport()
{
    TCustomGridPrinter::ResetReport();
    dataSet()->First();
    firstNext_ = true;
    // Overrides the base's 0, because row 0 means the title. Data rows count from 1 even when the
    // grid shows no titles.
    rowCounter_ = 1;
}

// Runs a print or a preview page with the data set's display suspended, and returns
// the data set to the record that was current whatever happens.
template <class Run> int TDBGridPrinter::guarded(Run run, bool continuePreview)
{
    if (!grid_ || !grid_->DataSource() || !dataSet())
        throw EInvalidOperation(QStringLiteral("印刷対象グリッド又はデータセットが指定されていません"));
    TDataSet* ds = dataSet();
    // The bookmark is taken before anything moves the data set, and it outlives the Restore object
    // below, which refers to it.
    const TBookmark saved = ds->GetBookmark();
    ds->DisableControls();
    struct Restore {
        TDataSet* ds;
        const TBookmark& saved;
        ~Restore()
        {
            // Errors are swallowed here because the destructor may run while another exception
            // unwinds. EnableControls still follows, to balance DisableControls.
            try {
                if (!saved.isEmpty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
            } catch (...) {
            }
            ds->EnableControls();
        }
    } restore{ds, saved};
    // Between preview pages the data set is back on the user's record, so a continued preview
    // first returns to the last row it drew.
    if (continuePreview && havePreviewEnd_ && ds->BookmarkValid(previewEnd_)) ds->GotoBookmark(previewEnd_);
    const int result = run();
    return result;
}

int TDBGridPrinter::Print(QPrinter* printer)
{
    return guarded([&] { return TCustomGridPrinter::Print(printer); }, false);
}

int TDBGridPrinter::PreviewPage(QImage& image, bool restart)
{
    if (restart) havePreviewEnd_ = false;
    return guarded(
        [&] {
            const int page = TCustomGridPrinter::PreviewPage(image, restart);
            TDataSet* ds = dataSet();
            if (page > 0 && !ds->IsEmpty()) {
                // Taken inside the guarded run, while the data set still stands where the page
                // ended; afterwards the user's record is restored.
                previewEnd_ = ds->GetBookmark();
                havePreviewEnd_ = true;
            }
            return page;
        },
        !restart);
}

// TCodeEdit: metrics, scrolling, painting, the mouse and file drops.
#include "CodeEditor.h"

#include "platform/TextCodec.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

using zelvar::platform::fromSjis;
using zelvar::platform::isLeadByte;
using zelvar::platform::sjisCharLength;

// Takes the digit 0 of the current font as the width of one screen column. The lower bound of 1
// for width and height matters because UpdateVisibleArea and PixelToCaret divide by them.
void TCodeEdit::Measure()
{
    const QFontMetrics fm(font());
    FCharWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    FLineHeight = std::max(1, fm.height() + fm.leading());
    FAscent = fm.ascent();
}

void TCodeEdit::UpdateVisibleArea()
{
    const QSize client = viewport()->size();
    // Counts one row less than fits. With a client height of 324 and a line height of 16, (324 -
    // 4) / 16 - 1 gives 19, and paintEvent draws the remaining rows by running past this count.
    FVisibleLines = std::max(0, (client.height() - TopMargin) / FLineHeight - 1);
    FVisibleColumns = std::max(0, (client.width() - FGutterWidth - LeftMargin) / FCharWidth - 1);
    UpdateScrollBars();
}

void TCodeEdit::UpdateScrollBars()
{
    // Setting a range or value calls scrollContentsBy at once. Without the flag, the change to the
    // vertical bar would send the horizontal bar's old value back into FLeftColumn.
    FInScrollBarUpdate = true;
    const int n = FLines.Count();
    // The top line runs from 0 to one past the last full page.
    verticalScrollBar()->setRange(0, std::max(0, n - FVisibleLines + 1));
    verticalScrollBar()->setPageStep(std::max(1, FVisibleLines));
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setValue(FTopLine);
    horizontalScrollBar()->setRange(0, std::max(0, FLongest - FVisibleColumns + 3));
    horizontalScrollBar()->setPageStep(std::max(1, FVisibleColumns));
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setValue(FLeftColumn);
    FInScrollBarUpdate = false;
}

void TCodeEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The visible counts must be renewed first, since both limits below are worked out from them.
    // A view that grows lowers the limits, so an old top line can lie beyond the new one.
    UpdateVisibleArea();
    // No empty space after the last line or the longest line.
    const int topMax = std::max(0, FLines.Count() - FVisibleLines + 1);
    const int leftMax = std::max(0, FLongest - FVisibleColumns + 3);
    if (FTopLine > topMax) SetTopLine(topMax);
    if (FLeftColumn > leftMax) SetLeftColumn(leftMax);
}

// The deltas are ignored: the view is redrawn from the absolute bar values instead of moving
// pixels.
void TCodeEdit::scrollContentsBy(int, int)
{
    if (FInScrollBarUpdate) return;
    SetTopLine(verticalScrollBar()->value());
    SetLeftColumn(horizontalScrollBar()->value());
}

void TCodeEdit::SetTopLine(int line)
{
    // The limit is the same as the range in UpdateScrollBars, so bar and view agree. With 100
    // lines and 19 visible the last top line is 82.
    line = std::clamp(line, 0, std::max(0, FLines.Count() - FVisibleLines + 1));
    // An unchanged position must not reach OnScroll, or coupled views would report scrolls that
    // did not happen.
    if (line == FTopLine) return;
    FTopLine = line;
    // The bars follow before OnScroll runs, so a handler finds the position and the bars in step.
    UpdateScrollBars();
    viewport()->update();
    if (OnScroll) OnScroll(this);
}

void TCodeEdit::SetLeftColumn(int column)
{
    column = std::clamp(column, 0, std::max(0, FLongest - FVisibleColumns + 3));
    if (column == FLeftColumn) return;
    FLeftColumn = column;
    UpdateScrollBars();
    viewport()->update();
    if (OnScroll) OnScroll(this);
}

// A line outside the range is cut by SetTopLine, so a caller may pass another view's top line
// unchecked. OnScroll fires if the position changes.
void TCodeEdit::ScrollToLine(int line)
{
    SetTopLine(line);
}

void TCodeEdit::ScrollToColumn(int column)
{
    SetLeftColumn(column);
}

void TCodeEdit::ScrollCaretIntoView()
{
    const int line = FCaret.y();
    if (line < FTopLine)
        SetTopLine(line);
    else if (FVisibleLines > 0 && line >= FTopLine + FVisibleLines)
        SetTopLine(line - FVisibleLines + 1);
    // The caret counts bytes while FLeftColumn counts screen columns, so the position is converted
    // first; TABs make the two differ.
    const int screen = ScreenColumn(line, FCaret.x());
    if (screen < FLeftColumn)
        SetLeftColumn(screen);
    else if (FVisibleColumns > 0 && screen >= FLeftColumn + FVisibleColumns)
        SetLeftColumn(screen - FVisibleColumns + 1);
}

QPoint TCodeEdit::PixelToCaret(const QPoint& p) const
{
    const int n = FLines.Count();
    int line = std::max(0, (p.y() - TopMargin) / FLineHeight + FTopLine);
    if (n == 0) return {0, 0};
    // Below the last line the column is simply very large. The mouse handlers cut it to the length
    // of the line before they use it as an index or offset.
    if (line >= n) return {65535, n - 1};
    const int screen = std::max(0, (p.x() - FGutterWidth - LeftMargin) / FCharWidth + FLeftColumn);
    // Screen columns to bytes: a TAB takes four columns, a double-byte character two.
    const QByteArray& text = FLines.Strings(line);
    int col = 0, x = 0;
    while (col < text.size()) {
        const int len = int(sjisCharLength(text, col));
        const int w = text[col] == '\t' ? TabWidth : len;
        if (x + w > screen) {
            // A wide character is split in the middle. In a, TAB, b the TAB covers columns 1 to 4:
            // column 2 gives the caret position before it, column 3 the one behind it.
            if (screen - x >= (w + 1) / 2 && w > 1) col += len;
            break;
        }
        x += w;
        col += len;
    }
    return {std::min(col, int(text.size())), line};
}

// --- painting ---------------------------------------------------------------------

void TCodeEdit::PaintLine(QPainter& p, int line, int y, int selFrom, int selTo)
{
    const TLineObj& obj = FLines.GetLineObj(line);
    const QByteArray& text = FLines.Strings(line);
    const int textLeft = FGutterWidth + LeftMargin;
    const QRect row(FGutterWidth, y, viewport()->width() - FGutterWidth, FLineHeight);
    // The colour for changed lines wins over the line's own colour. The row is filled before the
    // clip is set, because the clip leaves out the left margin.
    p.fillRect(row, obj.Modified ? FModifiedLineColor : obj.Color);
    // Keeps a character that is partly scrolled out on the left from being drawn over the gutter.
    p.setClipRect(QRect(textLeft, y, viewport()->width() - textLeft, FLineHeight));
    const bool focused = hasFocus();
    int screen = 0;
    for (int col = 0; col < text.size();) {
        const int len = int(sjisCharLength(text, col));
        const bool tab = text[col] == '\t';
        const int w = tab ? TabWidth : len;
        const int x = textLeft + (screen - FLeftColumn) * FCharWidth;
        if (x > viewport()->width()) break;
        if (x + w * FCharWidth >= textLeft) {
            // The selection is given in offsets of the whole text, so the line's offset is added
            // to the column. The end is exclusive: with 10 to 12 selected, bytes 10 and 11 are
            // marked.
            const bool selected = obj.Offset + col >= selFrom && obj.Offset + col < selTo;
            if (selected)
                p.fillRect(QRect(x, y, w * FCharWidth, FLineHeight),
                           focused ? palette().color(QPalette::Highlight) : QColor(Qt::lightGray));
            if (!tab) {
                p.setPen(selected && focused ? palette().color(QPalette::HighlightedText) : obj.TextColor);
                // The rectangle is one column wider than the character so that a glyph drawn
                // slightly too wide is not cut off.
                p.drawText(QRect(x, y, w * FCharWidth + FCharWidth, FLineHeight),
                           Qt::AlignLeft | Qt::AlignVCenter, fromSjis(text.constData() + col, len));
            }
        }
        screen += w;
        col += len;
    }
    // The caller draws the line number into the gutter next, which the clip would suppress.
    p.setClipping(false);
}

void TCodeEdit::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setFont(font());
    const int width = viewport()->width();
    const int height = viewport()->height();
    p.fillRect(QRect(FGutterWidth, 0, width - FGutterWidth, height), FColor);
    // The strip above the first row takes the colour of the line above it.
    if (FTopLine > 0 && FTopLine - 1 < FLines.Count()) {
        const TLineObj& above = FLines.GetLineObj(FTopLine - 1);
        p.fillRect(QRect(FGutterWidth, 0, width - FGutterWidth, TopMargin),
                   above.Modified ? FModifiedLineColor : above.Color);
    }
    if (FGutterWidth > 0) {
        p.fillRect(QRect(0, 0, FGutterWidth, height),
                   hasFocus() ? QColor(0xEE, 0xEE, 0xAA) : QColor(0xD0, 0xD0, 0xD0));
        p.setPen(Qt::lightGray);
        p.drawLine(FGutterWidth - 2, 0, FGutterWidth - 2, height);
        p.setPen(Qt::gray);
        p.drawLine(FGutterWidth - 1, 0, FGutterWidth - 1, height);
    }
    const int selFrom = SelStart();
    const int selTo = SelStart() + SelLength();
    const int n = FLines.Count();
    // Runs two rows past FVisibleLines to cover the last full row and a partly visible one below
    // it. With 19 visible lines of 16 pixels in 324, row 20 starts exactly at the bottom edge.
    for (int row = 0; row <= FVisibleLines + 1; ++row) {
        const int line = FTopLine + row;
        if (line >= n) break;
        const int y = TopMargin + row * FLineHeight;
        PaintLine(p, line, y, selFrom, selTo);
        const QRect margin(0, y, FGutterWidth - 3, FLineHeight);
        if (FGutterWidth <= 0) continue;
        p.setPen(palette().color(QPalette::WindowText));
        if (FAutoLineNum) {
            p.drawText(QRect(0, y, FGutterWidth - 4, FLineHeight), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(line + 1));
        } else if (OnPaintLeftMargin) {
            // With automatic numbers off, the handler gets the line's Tag and may show a number of
            // its own, as the compare window does.
            OnPaintLeftMargin(this, p, margin, line + 1, FLines.GetLineObj(line).Tag);
        }
    }
    // The caret (and the drop place while a selection is dragged).
    if (hasFocus() && !ReadOnly) {
        const QPoint at = FMouse == msDragging && FDropCaret.y() >= 0 ? FDropCaret : FCaret;
        const int screen = ScreenColumn(at.y(), at.x());
        // A caret scrolled out above or to the left is not drawn; on the left it would land in the
        // gutter.
        if (at.y() >= FTopLine && screen >= FLeftColumn) {
            const int x = FGutterWidth + LeftMargin + (screen - FLeftColumn) * FCharWidth;
            const int y = (at.y() - FTopLine) * FLineHeight + TopMargin + 1;
            p.fillRect(QRect(x, y, 2, FLineHeight - 2), palette().color(QPalette::Text));
        }
    }
}

// --- mouse, wheel, focus, drops ---------------------------------------------------

void TCodeEdit::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown) OnMouseDown(this, event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    if (pos.x() < FGutterWidth) return;
    setFocus(Qt::MouseFocusReason);
    // Computed after setFocus, because that may run an OnEnter handler which moves the caret or
    // the view.
    const QPoint c = PixelToCaret(pos);
    const int offset =
        CaretToOffset(std::min(c.x(), FLines.Count() ? int(FLines.Strings(c.y()).size()) : 0), c.y());
    // A press inside the selection starts a drag and leaves caret and selection alone until the
    // button is released. OnClick is not called in this case.
    if (SelLength() > 0 && offset >= SelStart() && offset < SelStart() + SelLength()) {
        FMouse = msDragging;
        FDropCaret = c;
        viewport()->setCursor(Qt::DragMoveCursor);
        return;
    }
    FMouse = msSelecting;
    MoveCaret(c.x(), c.y(), false);
    ScrollCaretIntoView();
    ReportChanges();
    if (OnClick) OnClick(this);
}

void TCodeEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || FMouse == msIdle) return;
    const QPoint c = PixelToCaret(event->position().toPoint());
    if (FMouse == msDragging) {
        FDropCaret = c;
        viewport()->update();
        return;
    }
    // Extending keeps the anchor set by the press, so the selection runs from there to the
    // pointer.
    MoveCaret(c.x(), c.y(), true);
    ScrollCaretIntoView();
    ReportChanges();
}

void TCodeEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const MouseState state = FMouse;
    FMouse = msIdle;
    viewport()->setCursor(Qt::IBeamCursor);
    if (state != msDragging) return;
    QPoint c = PixelToCaret(event->position().toPoint());
    if (FLines.Count()) c.setX(std::min(c.x(), int(FLines.Strings(c.y()).size())));
    const int drop = CaretToOffset(c.x(), c.y());
    const int start = SelStart();
    const int length = SelLength();
    FDropCaret = QPoint(-1, -1);
    if (drop >= start && drop <= start + length) {
        // A drop inside the selection changes nothing but the caret.
        MoveCaret(c.x(), c.y(), false);
    } else if (!ReadOnly) {
        // The text is fetched before the range is deleted, as the selection is gone afterwards.
        const QByteArray moved = SelText();
        DeleteRange(start, start + length);
        // Removing the text shifts what lies behind it. With bytes 10 to 15 selected and a drop at
        // 20, the text goes in at 15.
        const int at = drop > start ? drop - length : drop;
        const QPoint target = OffsetToCaret(at);
        FCaret = target;
        UpdateCaret();
        // Collapses the selection at the target, so that InsertText replaces nothing.
        FAnchor = FCaretOffset;
        InsertText(moved);
        // The caret stands behind the inserted text, so moving the anchor back to its start
        // selects the moved text.
        FAnchor = at;
        viewport()->update();
    }
    ScrollCaretIntoView();
    ReportChanges();
}

void TCodeEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FLines.Count() == 0) return;
    const QPoint c = PixelToCaret(event->position().toPoint());
    const QByteArray& text = FLines.Strings(c.y());
    auto word = [&](int i) {
        const char ch = text[i];
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    };
    int from = std::min(c.x(), int(text.size()));
    int to = from;
    while (from > 0 && word(from - 1))
        --from;
    while (to < text.size() && word(to))
        ++to;
    // The button is still down after a double click. Without the idle state, a small movement
    // would go on extending the selection.
    FMouse = msIdle;
    // The first call sets the anchor at the start of the word, the second extends to its end. If
    // no letter or digit touches the position, both are equal and nothing is selected.
    MoveCaret(from, c.y(), false);
    MoveCaret(to, c.y(), true);
    ReportChanges();
    if (OnDblClick) OnDblClick(this);
}

void TCodeEdit::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // One event moves the view by one line, however large the delta is.
    SetTopLine(FTopLine + (delta <= 0 ? 1 : -1));
    event->accept();
}

void TCodeEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Gutter colour, selection colour and caret depend on the focus, so the view is redrawn here
    // and when the focus leaves.
    viewport()->update();
    if (OnEnter) OnEnter(this);
}

void TCodeEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    if (OnExit) OnExit(this);
}

void TCodeEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // Files are taken only with a handler set and a local file first in the list. Dragging the
    // view's own selection does not come through here; the mouse handlers do that.
    if (OnDropFiles && event->mimeData()->hasUrls() && event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (OnDropFiles && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::dropEvent(QDropEvent* event)
{
    if (!OnDropFiles || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const QUrl url = event->mimeData()->urls().first();
    // Starts as false, so a handler that does not answer refuses the drop. Only the first file is
    // passed on.
    bool accepted = false;
    OnDropFiles(this, url.toLocalFile(), accepted);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

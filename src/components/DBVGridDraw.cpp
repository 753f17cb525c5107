// How the grid paints its cells: indicator, titles and data cells by field type.
#include "components/DBVGrid.h"

#include "components/DBVGridModel.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

using namespace DBVGrid;
using zelvar::core::toQColor;

namespace {

const QString kNull = QStringLiteral("[NULL]");

// The right edge of a rectangle as the platform counts it (one past the last pixel).
int rightOf(const QRect& r)
{
    // QRect::right() is one less: x 10 with width 5 gives 15 here and 14 there.
    return r.x() + r.width();
}
int bottomOf(const QRect& r)
{
    return r.y() + r.height();
}

// Makes the data link point field reads at one record of its window and puts the
// record back when the scope ends, also on an exception.
class ActiveRecordScope {
public:
    // The old record is read in the initializer list, before the body moves the link; the
    // destructor depends on that order.
    ActiveRecordScope(TDataLink* link, int record) : link_(link), old_(link->ActiveRecord())
    {
        link_->SetActiveRecord(record);
    }
    ~ActiveRecordScope() { link_->SetActiveRecord(old_); }

private:
    TDataLink* link_;
    int old_;
};

// Lets the byte and text painters leave such a field alone, without reading its value.
bool isLargeObjectClass(const TField* field)
{
    return field->IsBlob();
}

} // namespace

namespace DBVGrid {
void TGridCanvas::FillRect(const QRect& rect) const
{
    // Does nothing outside PaintCell, which lends its painter for the length of one DrawCell. The
    // caller sets Brush first.
    if (Painter) Painter->fillRect(rect, Brush);
}
} // namespace DBVGrid

// --- indicator images --------------------------------------------------------------------------------

std::vector<QPixmap> TCustomVDBGrid::makeIndicatorImages()
{
    // The order of the images is a contract: drawIndicator picks them by number, from 0 for the
    // arrow to 6 for the outlined down arrow. Add new ones at the end.
    std::vector<QPixmap> images;
    auto image = [&](const std::function<void(QPainter&)>& draw) {
        QPixmap pm(12, 12);
        // Transparent, so that the cell's own background shows around the shape.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        draw(p);
        images.push_back(pm);
    };
    const QPolygon rightArrow{{4, 1}, {4, 10}, {9, 5}};
    const QPolygon downArrow{{1, 4}, {10, 4}, {5, 9}};
    image([&](QPainter& p) { p.drawPolygon(rightArrow); }); // arrow
    image([](QPainter& p) {                                 // pencil
        p.setBrush(Qt::NoBrush);
        p.drawLine(2, 9, 9, 2);
        p.drawLine(3, 10, 10, 3);
        p.drawLine(9, 2, 10, 3);
        p.drawLine(1, 10, 2, 9);
        p.drawLine(1, 10, 3, 10);
    });
    image([](QPainter& p) { // star
        p.drawLine(5, 1, 5, 10);
        p.drawLine(1, 5, 10, 5);
        p.drawLine(2, 2, 9, 9);
        p.drawLine(2, 9, 9, 2);
    });
    image([](QPainter& p) { // ring
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(2, 2, 7, 7);
    });
    image([&](QPainter& p) { // outlined arrow
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(rightArrow);
    });
    image([&](QPainter& p) { p.drawPolygon(downArrow); }); // down arrow
    image([&](QPainter& p) {                               // outlined down arrow
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(downArrow);
    });
    return images;
}

QImage TCustomVDBGrid::IndicatorImage(int index)
{
    // Built at the first call and not at program start, because a QPixmap needs a running
    // application object. An index outside 0 to 6 makes at() throw.
    static const std::vector<QPixmap> images = makeIndicatorImages();
    return images.at(index).toImage();
}

// --- cell painting -------------------------------------------------------------------------------------

void TCustomVDBGrid::PaintCell(QPainter* painter, int aCol, int aRow, const QRect& rect)
{
    const bool fixed = aCol < gridFixedCols_ || aRow < fixedRows_;
    const int vl = lineWidth(true), hl = lineWidth(false);
    painter->save();
    // Grid lines to the right and below the cell.
    const QColor lineColor = fixed ? QColor(0x80, 0x80, 0x80) : QColor(0xC0, 0xC0, 0xC0);
    if (vl) painter->fillRect(QRect(rightOf(rect) - vl, rect.y(), vl, rect.height()), lineColor);
    if (hl) painter->fillRect(QRect(rect.x(), bottomOf(rect) - hl, rect.width(), hl), lineColor);
    // The lines lie inside the cell, so the content gets what is left: a cell of 80 by 17 with
    // one-pixel lines leaves 79 by 16.
    const QRect r = rect.adjusted(0, 0, -vl, -hl);
    painter->setClipRect(r);
    canvas_.Painter = painter;
    // Starting values for each cell. DrawCell and the painters below change them freely, so they
    // must be set afresh here or one cell's bold font or colours would carry over to the next.
    canvas_.Brush = toQColor(fixed ? fixedColor_ : color_);
    canvas_.Font = font();
    canvas_.FontColor = palette().color(QPalette::WindowText);
    TGridDrawState state = fixed ? gdFixed : 0;
    if (!fixed && aCol == col_ && aRow == row_) {
        state |= gdSelected;
        if (view_->hasFocus()) state |= gdFocused;
    }
    DrawCell(aCol, aRow, r, state);
    // The painter belongs to the caller and must not be used after this call.
    canvas_.Painter = nullptr;
    painter->restore();
}

void TCustomVDBGrid::DrawCell(int aCol, int aRow, QRect rect, TGridDrawState state)
{
    // Vertical mode swaps the axes. With both offsets at 1, raw column 3 and row 5 mean record 4
    // and data column 2 in normal mode, but record 2 and data column 4 in vertical mode. Negative
    // results stand for the title line and the indicator.
    const int recordRow = (vertical_ ? aCol : aRow) - titleOffset_;
    const int dataCol = (vertical_ ? aRow : aCol) - indicatorOffset_;
    const bool fixed = state & gdFixed;
    const bool bothLines = options_.Contains(dgColLines) && options_.Contains(dgRowLines);
    int offset = 2;
    if (fixed && bothLines) {
        // Leaves one pixel for the raised edges. The offset drops from 2 to 1 to match, so text
        // keeps its distance from the cell's edge.
        rect.adjust(1, 1, -1, -1);
        offset = 1;
    }
    if (fixed && dataCol < 0) {
        canvas_.Brush = toQColor(fixedColor_);
        canvas_.FillRect(rect);
        if (dataLink_->Active() && recordRow >= 0) drawIndicator(rect, recordRow, offset);
    } else {
        // Nothing but background where the raw grid has more cells than there are columns, as in a
        // grid without columns.
        if (dataCol < 0 || dataCol >= columns_->Count()) {
            canvas_.FillRect(rect);
            return;
        }
        TColumn* column = columns_->Items(dataCol);
        if (!column->Showing()) return;
        if (!fixed) {
            canvas_.Font = column->Font();
            canvas_.Brush = column->Color();
        }
        if (recordRow < 0) {
            drawTitle(rect, column, offset);
        } else if (!dataLink_->Active() || recordRow >= dataLink_->RecordCount()) {
            // Rows past the data set's end stay empty.
            canvas_.FillRect(rect);
        } else {
            // Field reads down to the end of this block, those of the event handlers included,
            // refer to this cell's record and not to the current one.
            ActiveRecordScope scope(dataLink_.get(), recordRow);
            TField* field = column->Field();
            const QString value = field ? field->DisplayText() : QString();
            // Selection goes before the marker, and the marker before stripes and column colour.
            // The first two also replace the text colour.
            if (HighlightCell(dataCol, recordRow, value, state)) {
                canvas_.Brush = toQColor(selectBackColor_);
                canvas_.FontColor = toQColor(selectFontColor_);
            } else if (markerMatches(value)) {
                canvas_.Brush = toQColor(markerBackColor_);
                canvas_.FontColor = toQColor(markerFontColor_);
            } else {
                TDataSet* ds = dataLink_->DataSet();
                const bool inserting = ds->State() == dsInsert && ds->ActiveIndex() == ds->CurrentIndex();
                // The index counts from 0 and the stripes from 1, hence the added 1. A record
                // being inserted passes -1, which gets no stripe.
                canvas_.Brush = CellBackColor(inserting ? -1 : ds->ActiveIndex() + 1, column);
            }
            // Comes after the colour choice, so a disabled grid greys the text of selected and
            // marked cells as well.
            if (!isEnabled()) canvas_.FontColor = palette().color(QPalette::Disabled, QPalette::WindowText);
            // This is the basic text. DrawColumnCell follows and paints over it by field type.
            if (DefaultDrawing) writeText(rect, 2, 2, value, column->Alignment());
            if (!customizedColumns()) DrawDataCell(rect, field, state);
            DrawColumnCell(rect, dataCol, column, state);
        }
        // The dotted frame marks the one selected cell, so it is left out in row selection, where
        // no single cell stands out.
        if (DefaultDrawing && !fixed && recordRow >= 0 && (state & gdSelected) &&
            (options_.Contains(dgAlwaysShowSelection) || view_->hasFocus()) &&
            !options_.Contains(dgRowSelect) && updateLock_ == 0) {
            QPen pen(canvas_.FontColor, 1, Qt::DotLine);
            canvas_.Painter->setPen(pen);
            canvas_.Painter->setBrush(Qt::NoBrush);
            // With a one-pixel pen drawRect covers one pixel more than the rectangle in each
            // direction, so it is shrunk to stay inside the cell.
            canvas_.Painter->drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    if (fixed && bothLines) {
        // Raised edges of a fixed cell.
        const QRect outer = rect.adjusted(-1, -1, 1, 1);
        QPainter* p = canvas_.Painter;
        p->setPen(QColor(0xFF, 0xFF, 0xFF));
        p->drawLine(outer.left(), outer.top(), outer.right() - 1, outer.top());
        p->drawLine(outer.left(), outer.top(), outer.left(), outer.bottom() - 1);
        // The white lines stop one pixel short, so the grey ones own the top right and bottom left
        // corners.
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->drawLine(outer.left(), outer.bottom(), outer.right(), outer.bottom());
        p->drawLine(outer.right(), outer.top(), outer.right(), outer.bottom());
    }
}

void TCustomVDBGrid::drawIndicator(QRect rect, int recordRow, int offset)
{
    TDataSet* ds = dataLink_->DataSet();
    if (!ds || recordRow >= dataLink_->RecordCount()) return;
    // Read before the scope below moves the link, or the row under test would appear to be the
    // active one.
    const int active = dataLink_->ActiveRecord();
    bool multiSelected = false;
    if (options_.Contains(dgMultiSelect) && bookmarks_->Count() > 0) {
        // Each record line is tested by its own bookmark.
        ActiveRecordScope scope(dataLink_.get(), recordRow);
        multiSelected = bookmarks_->CurrentRowSelected();
    }
    // Other rows keep the plain background that DrawCell has filled in.
    if (recordRow != active && !multiSelected) return;
    // The numbers follow makeIndicatorImages. Edit and insert states come first; then a
    // multi-selected row gets the outlined arrow if it is active and the ring if it is not.
    int image = vertical_ ? 5 : 0;
    if (ds->State() == dsEdit)
        image = 1;
    else if (ds->State() == dsInsert)
        image = 2;
    else if (multiSelected)
        image = recordRow == active ? (vertical_ ? 6 : 4) : 3;
    const QPixmap& pm = indicators_[image];
    const int x = vertical_ ? rect.x() + offset : rightOf(rect) - pm.width() - offset;
    // Centres the image: a cell from 40 to 57 with an image 12 high gives (40 + 57 - 12) / 2 = 42.
    const int y = (rect.y() + bottomOf(rect) - pm.height()) / 2;
    canvas_.Painter->drawPixmap(x, y, pm);
    // Remembers the raw line where the arrow now stands, title line included.
    if (recordRow == active) indicatorLine_ = recordRow + titleOffset_;
}

void TCustomVDBGrid::drawTitle(QRect rect, TColumn* column, int offset)
{
    TColumnTitle* title = column->Title();
    // The title replaces font, background and text colour, so nothing from the data cells reaches
    // it.
    canvas_.Font = title->Font();
    canvas_.Brush = title->Color();
    canvas_.FontColor = palette().color(QPalette::WindowText);
    writeText(rect, offset, offset, title->Caption(), title->Alignment());
}

QColor TCustomVDBGrid::CellBackColor(int recNo, const TColumn* column) const
{
    // Even record numbers get the stripe: 2 and 4 do, 1 and 3 do not, nor does -1. In this style
    // the column's own colour is not consulted.
    if (gridStyle_ == gtStriped) return toQColor(recNo > 0 && recNo % 2 == 0 ? stripeColor_ : color_);
    return column ? column->Color() : toQColor(color_);
}

bool TCustomVDBGrid::markerMatches(const QString& text) const
{
    // The comparison ignores case. The test for an empty marker is needed because every string
    // contains the empty one, and all cells would match.
    return !markerText_.isEmpty() && text.toUpper().contains(markerText_.toUpper());
}

void TCustomVDBGrid::writeText(const QRect& rect, int dx, int dy, const QString& text, TAlignment alignment)
{
    QPainter* p = canvas_.Painter;
    // The background is filled even for an empty text, which clears what was there before.
    canvas_.FillRect(rect);
    p->save();
    // Narrows the clip set by PaintCell rather than replacing it, so text cannot run over the grid
    // lines.
    p->setClipRect(rect, Qt::IntersectClip);
    p->setFont(canvas_.Font);
    p->setPen(canvas_.FontColor);
    const QFontMetrics fm(canvas_.Font);
    const int width = fm.horizontalAdvance(text);
    int x = rect.x() + dx;
    // dx applies to left-aligned text only. In a cell at 100 with width 80, a text of 30 starts at
    // 180 - 30 - 3 = 147 on the right and at 100 + 25 = 125 when centred. A right-aligned text
    // that is too wide loses its beginning.
    if (alignment == taRightJustify)
        x = rightOf(rect) - width - 3;
    else if (alignment == taCenter)
        x = rect.x() + (rect.width() - width) / 2;
    // drawText with a point expects the baseline, so the ascent is added to the top position.
    p->drawText(QPoint(x, rect.y() + dy + fm.ascent()), text);
    p->restore();
}

bool TCustomVDBGrid::HighlightCell(int dataCol, int dataRow, const QString&, TGridDrawState state)
{
    bool result = false;
    // DrawCell calls this inside its record scope, where the link's active record is the cell's
    // own. The bookmark test therefore concerns this row.
    if (options_.Contains(dgMultiSelect) && dataLink_->Active() && dataRow == dataLink_->ActiveRecord())
        result = bookmarks_->CurrentRowSelected();
    // If the row is not multi-selected, the selected cell is highlighted while the view has focus
    // or the selection is set to stay visible. An update lock suppresses this except in row
    // selection.
    if (!result)
        result = (state & gdSelected) && (options_.Contains(dgAlwaysShowSelection) || view_->hasFocus()) &&
                 (updateLock_ == 0 || options_.Contains(dgRowSelect));
    // The range selection gets the result so far and returns the final answer.
    return rangeHighlight(dataCol, result);
}

void TCustomVDBGrid::DrawDataCell(const QRect& rect, TField* field, TGridDrawState state)
{
    if (OnDrawDataCell) OnDrawDataCell(this, rect, field, state);
}

void TCustomVDBGrid::DrawColumnCell(const QRect& rect, int dataCol, TColumn* column, TGridDrawState state)
{
    // The handler comes first; the painter chosen below then uses the canvas brush, font and
    // colour as they stand.
    if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, column, state);
    TField* field = column->Field();
    // Without a field there is no type to choose a painter by, so the cell stays as DrawCell left
    // it.
    if (!field || (state & gdFixed)) return;
    switch (field->DataType()) {
    case ftBytes:
    case ftVarBytes:
        drawBytesCell(rect, field);
        break;
    case ftBlob:
    case ftOraBlob:
    case ftOraClob:
        drawLobCell(rect, field);
        break;
    case ftMemo:
    case ftFmtMemo:
        drawMemoCell(rect, field);
        break;
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        drawGraphicCell(rect, field);
        break;
    default:
        drawTextCell(rect, field);
        break;
    }
}

namespace {
void drawPlain(TGridCanvas& canvas, const QRect& rect, const QString& text, int flags)
{
    QPainter* p = canvas.Painter;
    p->save();
    p->setClipRect(rect, Qt::IntersectClip);
    p->setFont(canvas.Font);
    p->setPen(canvas.FontColor);
    QRect place = rect;
    // The baseline correction is for single lines; wrapped text is placed by the flags alone.
    if (!(flags & Qt::TextWordWrap)) {
        flags |= Qt::TextSingleLine;
        // A line with characters from a fallback font (Japanese in a Latin font) is laid
        // out on that font's taller ascent: it is raised so that it stands on the baseline
        // of the cell's own font, as a Latin text in the same row does.
        const bool beyondLatin1 =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
        if (beyondLatin1) {
            QTextLayout layout(text, canvas.Font);
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            layout.setTextOption(option);
            // Lays the line out without drawing it, just to learn its real ascent with the
            // fallback font included.
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            // With an ascent of 12 in the cell's font and 15 in the laid-out line, the text moves
            // by 12 - 15 = -3, three pixels up.
            if (line.isValid())
                place.translate(0, QFontMetrics(canvas.Font).ascent() - qRound(line.ascent()));
        }
    }
    p->drawText(place, flags, text);
    p->restore();
}
} // namespace

void TCustomVDBGrid::drawLobCell(const QRect& rect, TField* field)
{
    canvas_.FillRect(rect);
    canvas_.FontColor = toQColor(nullColor_);
    // The label depends on the field's type alone; this painter does not read the value.
    const QString text = field->DataType() == ftOraClob ? QStringLiteral("(CLOB)") : QStringLiteral("(BLOB)");
    drawPlain(canvas_, rect.adjusted(1, 1, -1, -1), text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}

void TCustomVDBGrid::drawMemoCell(const QRect& rect, TField* field)
{
    canvas_.FillRect(rect);
    QString text = field->AsString();
    // The label, or the null mark in its place, appears only while memo text is switched off;
    // otherwise the text itself is drawn and wrapped.
    if (!showMemoText_) {
        if (showNull_ && field->IsNull()) {
            text = kNull;
            canvas_.FontColor = toQColor(nullColor_);
        } else {
            text = QStringLiteral("(MEMO)");
        }
    }
    drawPlain(canvas_, rect.adjusted(1, 1, -1, -1), text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}

void TCustomVDBGrid::drawGraphicCell(const QRect& rect, TField* field)
{
    canvas_.FillRect(rect);
    if (!showImages_) {
        QString text = QStringLiteral("(GRAPHIC)");
        if (showNull_ && field->IsNull()) {
            text = kNull;
            canvas_.FontColor = toQColor(nullColor_);
        }
        drawPlain(canvas_, rect.adjusted(1, 1, -1, -1), text, Qt::AlignLeft | Qt::AlignTop);
        return;
    }
    QImage picture;
    // A null value or data that Qt cannot decode leaves just the background. Leaving here also
    // keeps a height of 0 out of the division below.
    if (field->IsNull() || !picture.loadFromData(field->AsBytes()) || picture.isNull()) return;
    const float ratio = static_cast<float>(picture.width()) / static_cast<float>(picture.height());
    // Tries the full height first and falls back to the full width: a picture of 200 by 100 in a
    // cell of 80 by 60 would need a width of 120, so it becomes 80 by 40.
    int h = rect.height();
    int w = static_cast<int>(std::lround(h * ratio));
    if (w > rect.width()) {
        w = rect.width();
        h = static_cast<int>(std::lround(w / ratio));
    }
    QRect target(0, 0, w, h);
    target.moveCenter(rect.center());
    canvas_.Painter->drawImage(target.adjusted(1, 1, -1, -1), picture);
}

void TCustomVDBGrid::drawBytesCell(const QRect& rect, TField* field)
{
    if (isLargeObjectClass(field)) return;
    canvas_.FillRect(rect);
    QString text;
    if (!field->IsNull()) {
        // The value's own bytes: a shorter value than the column's size shows no padding.
        const QByteArray bytes = field->AsBytes();
        text.reserve(bytes.size() * 2);
        // Two lower-case digits for each byte, so 10 gives "0a". The cast to unsigned keeps a byte
        // above 127 from being sign-extended into eight digits.
        for (char b : bytes)
            text += QString::asprintf("%.2x", static_cast<unsigned char>(b));
    } else if (showNull_) {
        // Without showNull_ the text stays empty and the cell shows its background only.
        text = kNull;
        canvas_.FontColor = toQColor(nullColor_);
    }
    drawPlain(canvas_, rect.adjusted(1, 1, -1, -1), text, Qt::AlignLeft | Qt::AlignTop);
}

void TCustomVDBGrid::drawTextCell(const QRect& rect, TField* field)
{
    if (isLargeObjectClass(field)) return;
    canvas_.FillRect(rect);
    QString text = field->AsString();
    if (showNull_ && field->IsNull()) {
        text = kNull;
        canvas_.FontColor = toQColor(nullColor_);
    }
    // Tested after the null mark is put in, so a marker can match that as well. The bold font
    // lasts until PaintCell resets the canvas for the next cell.
    if (markerMatches(text)) canvas_.Font.setBold(true);
    int align = Qt::AlignLeft;
    if (field->Alignment() == taRightJustify)
        align = Qt::AlignRight;
    else if (field->Alignment() == taCenter)
        align = Qt::AlignHCenter;
    drawPlain(canvas_, rect.adjusted(2, 2, -2, -2), text, align | Qt::AlignTop);
}

// Uses the same mapping from raw cell to record and column as DrawCell, so the two must be changed
// together. Cells of the indicator, rows past the last record and columns without a field give an
// empty string.
QString TCustomVDBGrid::cellText(int aCol, int aRow) const
{
    if (destroying_) return {};
    const int recordRow = (vertical_ ? aCol : aRow) - titleOffset_;
    const int dataCol = (vertical_ ? aRow : aCol) - indicatorOffset_;
    if (dataCol < 0 || dataCol >= columns_->Count()) return {};
    TColumn* column = columns_->Items(dataCol);
    if (recordRow < 0) return column->Title()->Caption();
    if (!dataLink_->Active() || recordRow >= dataLink_->RecordCount() || !column->Field()) return {};
    // The text is fetched before the scope ends, and the link is back on its former record when
    // the caller gets it.
    ActiveRecordScope scope(dataLink_.get(), recordRow);
    return column->Field()->DisplayText();
}

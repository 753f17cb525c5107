/*
 * Keeps a table from number to cursor and fills it with small arrows painted in code. Registering,
 * looking up and allocating all go through that one table, so a number counts as taken once a
 * cursor is stored under it. registerMainCursors paints each shape through drawnCursor and stores
 * it; since that needs pixmaps, the QApplication must exist first.
 */
#include "Cursors.h"

#include <QMap>
#include <QPainter>
#include <QPixmap>

namespace zelvar::shell {
namespace {

// The table is created on the first call, so it is ready even if static code elsewhere registers a
// cursor early.
QMap<int, QCursor>& cursorTable()
{
    static QMap<int, QCursor> table;
    return table;
}

bool isFixedNumber(int number)
{
    return (number >= crDBVArrowRight && number <= crDBVCross) ||
           (number >= crMacroRec && number <= crLinkTo);
}

// A 32 by 32 cursor: a black arrow with a white edge, and a small sign (black on
// white unless the sign chooses otherwise) drawn beside it.
QCursor drawnCursor(const QPolygon& arrow, QPoint hotSpot, void (*drawSign)(QPainter&))
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    if (drawSign) drawSign(p);
    // The painter must let go of the pixmap before the cursor is made from it.
    p.end();
    return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

QCursor arrowWithSign(void (*drawSign)(QPainter&))
{
    static const QPolygon arrow({QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16),
                                 QPoint(6, 10), QPoint(11, 10)});
    return drawnCursor(arrow, QPoint(0, 0), drawSign);
}

// The editor's left-margin cursor: the arrow pointing up and to the right.
QCursor rightArrow()
{
    // The mirror image of arrowWithSign's outline, each x replaced by 15 - x, so the tip and the
    // hot spot move from (0, 0) to (15, 0).
    static const QPolygon arrow({QPoint(15, 0), QPoint(15, 15), QPoint(11, 11), QPoint(8, 17), QPoint(6, 16),
                                 QPoint(9, 10), QPoint(4, 10)});
    return drawnCursor(arrow, QPoint(15, 0), nullptr);
}

void drawMacroSign(QPainter& p)
{
    p.setBrush(Qt::red);
    p.drawEllipse(QRect(14, 14, 9, 9));
}

void drawSingleSign(QPainter& p)
{
    p.drawRect(QRect(12, 16, 12, 9));
}

void drawMultiSign(QPainter& p)
{
    p.drawRect(QRect(15, 13, 12, 9));
    p.drawRect(QRect(12, 16, 12, 9));
}

void drawTableSign(QPainter& p)
{
    p.drawRect(QRect(12, 14, 15, 12));
    p.drawLine(12, 18, 27, 18);
    p.drawLine(19, 14, 19, 26);
}

void drawLinkSign(QPainter& p)
{
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(13, 25, 25, 13);
    p.drawLine(19, 13, 25, 13);
    p.drawLine(25, 13, 25, 19);
}

void drawCopySign(QPainter& p)
{
    p.drawRect(QRect(13, 15, 10, 10));
    p.drawLine(18, 17, 18, 23);
    p.drawLine(15, 20, 21, 20);
}

} // namespace

int EditorLeftMarginCursor = 0;
int EditorDragCopyCursor = 0;

void registerCursor(int number, const QCursor& cursor)
{
    cursorTable().insert(number, cursor);
}

bool hasCursor(int number)
{
    return cursorTable().contains(number);
}

QCursor cursorOf(int number)
{
    return cursorTable().value(number, QCursor(Qt::ArrowCursor));
}

// Finds a number but reserves nothing: register a cursor under the result before asking again, or
// the same number comes back. With no other cursors registered, registerMainCursors first gets 4,
// as 1 to 3 are fixed; once 4 is held and 5 to 9 are skipped, it gets 10.
int allocateCursorNumber()
{
    int number = 1;
    while (isFixedNumber(number) || hasCursor(number))
        ++number;
    return number;
}

void registerMainCursors()
{
    registerCursor(crMacroRec, arrowWithSign(drawMacroSign));
    // Registered again, the editor cursors keep the numbers they were given.
    if (EditorLeftMarginCursor == 0) EditorLeftMarginCursor = allocateCursorNumber();
    registerCursor(EditorLeftMarginCursor, rightArrow());
    if (EditorDragCopyCursor == 0) EditorDragCopyCursor = allocateCursorNumber();
    registerCursor(EditorDragCopyCursor, arrowWithSign(drawCopySign));
    registerCursor(crTableSingle, arrowWithSign(drawSingleSign));
    registerCursor(crTableMulti, arrowWithSign(drawMultiSign));
    registerCursor(crTable, arrowWithSign(drawTableSign));
    registerCursor(crLinkTo, arrowWithSign(drawLinkSign));
}

} // namespace zelvar::shell

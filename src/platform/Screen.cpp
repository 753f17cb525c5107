#include "Screen.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPolygon>

namespace zelvar::platform {
namespace {

int current = crDefault;
// The drag cursor's picture is twice this wide and high, the pointer's tip at its centre.
constexpr int dragCursorHotSpot = 32;

Qt::CursorShape shapeOf(int cursor)
{
    switch (cursor) {
    case crArrow:
        return Qt::ArrowCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
        return Qt::ForbiddenCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

QPixmap dragCursorPixmap(int cursor)
{
    if (cursor != crDrag && cursor != crMultiDrag) return QPixmap();
    // The toolkit makes a drag cursor of the picture alone, which puts the hot spot at the
    // picture's centre; the pointer's tip is drawn there, so a drop lands where it points.
    QPixmap pixmap(2 * dragCursorHotSpot, 2 * dragCursorHotSpot);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.translate(dragCursorHotSpot, dragCursorHotSpot);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16),
                            QPoint(6, 10), QPoint(11, 10)}));
    // The sheets below the pointer, the front one last.
    const int sheets = cursor == crMultiDrag ? 3 : 1;
    for (int k = sheets - 1; k >= 0; --k) {
        const QRect sheet(8 + 3 * k, 14 + 3 * k, 11, 13);
        p.drawRect(sheet);
        for (int y = sheet.top() + 3; y < sheet.bottom() - 1; y += 3)
            p.drawLine(sheet.left() + 2, y, sheet.right() - 2, y);
    }
    return pixmap;
}

int screenCursor()
{
    return current;
}

void setScreenCursor(int cursor)
{
    if (cursor == current) return;
    if (current != crDefault) QApplication::restoreOverrideCursor();
    current = cursor;
    if (cursor != crDefault) QApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
}

} // namespace zelvar::platform

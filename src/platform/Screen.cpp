#include "Screen.h"

#include <QApplication>
#include <QCursor>

namespace zelvar::platform {
namespace {

int current = crDefault;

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

#pragma once
// The program-wide screen cursor: one cursor number for the whole application,
// shown over every window while it is not the default.
#include <QPixmap>

namespace zelvar::platform {

// The platform's cursor numbers the program uses.
enum : int {
    crDefault = 0,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crMultiDrag = -16,
    crHandPoint = -21,
    crSQLWait = -17,
    crAppStart = -19,
};

// The picture of a drag cursor (crDrag: a pointer over one sheet; crMultiDrag: over
// several) for QDrag::setDragCursor; null for others. The pointer's tip is at the
// picture's centre, where a cursor made of the picture alone has its hot spot.
QPixmap dragCursorPixmap(int cursor);

int screenCursor();
// Sets the cursor; crDefault lets every window show its own cursor again.
void setScreenCursor(int cursor);

} // namespace zelvar::platform

#pragma once
// The program's numbered screen cursors: windows ask for a cursor by number
// (grid indicators, drag cursors, the macro-recording cursor), and the editor's
// margin and drag-copy cursors get numbers of their own at start.
#include <QCursor>

namespace zelvar::shell {

// Fixed numbers that the windows use directly.
enum : int {
    crDBVArrowRight = 1,
    crDBVArrowDown = 2,
    crDBVCross = 3,
    crMacroRec = 5,
    crTableSingle = 6,
    crTableMulti = 7,
    crTable = 8,
    crLinkTo = 9,
};

// Registers a cursor under a number (replacing what it held).
void registerCursor(int number, const QCursor& cursor);
bool hasCursor(int number);
// The cursor of a number; the arrow when none is registered.
QCursor cursorOf(int number);
// The lowest number from 1 upward that holds no cursor and is none of the fixed numbers.
int allocateCursorNumber();

// The numbers allocated for the text editor's left-margin and drag-and-copy cursors.
extern int EditorLeftMarginCursor;
extern int EditorDragCopyCursor;

// Registers the main window's cursors: 5, the two editor cursors at allocated
// numbers, then 6 to 9.
void registerMainCursors();

} // namespace zelvar::shell

// Bookmarks 0 to 9 (row marks) and the display marks of a TEditorEx pane, shared by
// the editor windows.
#include "components/EditorMarks.h"

#include "components/EditorEx.h"

namespace zelvar::components {

namespace {
constexpr unsigned kBookmarkMask = 0x3FF; // row marks 0 to 9
}

bool ToggleBookmarkAtCaret(TEditorEx* e, int n)
{
    if (n < 0 || n > 9) return false;
    int row = 0, col = 0;
    e->getCursorPosition(&row, &col);
    const bool set = !(e->RowMarks(row) & (1u << n));
    if (set) {
        // A mark stands on one row at a time.
        e->markerDeleteAll(n);
        e->PutRowMark(row, n);
    } else {
        e->DeleteRowMark(row, n);
    }
    e->viewport()->update();
    return set;
}

bool JumpToBookmark(TEditorEx* e, int n)
{
    if (n < 0 || n > 9) return false;
    const int row = e->markerFindNext(0, 1u << n);
    if (row < 0) return false;
    e->setCursorPosition(row, 0);
    e->ensureLineVisible(row);
    return true;
}

bool RowHasBookmark(const TEditorEx* e, int Row)
{
    return e->RowMarks(Row) & kBookmarkMask;
}

bool JumpToNextBookmark(TEditorEx* e)
{
    int row = 0, col = 0;
    e->getCursorPosition(&row, &col);
    const int start = RowHasBookmark(e, row) ? row + 1 : row;
    const int found = start < e->lines() ? e->markerFindNext(start, kBookmarkMask) : -1;
    if (found >= 0) {
        e->setCursorPosition(found, 0);
        e->ensureLineVisible(found);
    }
    e->viewport()->update();
    return found >= 0;
}

bool JumpToPriorBookmark(TEditorEx* e)
{
    int row = 0, col = 0;
    e->getCursorPosition(&row, &col);
    const int start = RowHasBookmark(e, row) ? row - 1 : row;
    const int found = start >= 0 ? e->markerFindPrevious(start, kBookmarkMask) : -1;
    if (found >= 0) {
        e->setCursorPosition(found, 0);
        e->ensureLineVisible(found);
    }
    e->viewport()->update();
    return found >= 0;
}

void ClearBookmarks(TEditorEx* e)
{
    for (int n = 0; n < 10; ++n)
        e->markerDeleteAll(n);
    e->viewport()->update();
}

TEditorExMarks ToggleSpaceMarks(TEditorEx* e)
{
    TEditorExMarks marks = e->ExMarks();
    const bool show = !marks.Mark(TEditorExMarks::SpaceMark).Visible;
    for (auto kind : {TEditorExMarks::SpaceMark, TEditorExMarks::DBSpaceMark, TEditorExMarks::TabMark}) {
        TEditorMark mark = marks.Mark(kind);
        mark.Visible = show;
        if (!mark.Color.isValid()) mark.Color = QColor(Qt::gray);
        marks.setMark(kind, mark);
    }
    e->setExMarks(marks);
    e->viewport()->update();
    return marks;
}

TEditorExMarks ToggleParenMark(TEditorEx* e)
{
    TEditorExMarks marks = e->ExMarks();
    TEditorMark mark = marks.Mark(TEditorExMarks::ParenMark);
    mark.Visible = !mark.Visible;
    if (!mark.Color.isValid()) mark.Color = QColor(Qt::red);
    marks.setMark(TEditorExMarks::ParenMark, mark);
    e->setExMarks(marks);
    e->viewport()->update();
    return marks;
}

} // namespace zelvar::components

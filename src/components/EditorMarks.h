#pragma once
// Bookmarks 0 to 9 (the pane's row marks 0 to 9) and the blank and bracket marks of a
// TEditorEx pane, as every editor window offers them.
class TEditorEx;
class TEditorExMarks;

namespace zelvar::components {

// Toggles bookmark n on the caret's row (a mark stands on one row at a time) and
// returns whether it is set now.
bool ToggleBookmarkAtCaret(TEditorEx* e, int n);
// The caret to the row of bookmark n; false when it is not set.
bool JumpToBookmark(TEditorEx* e, int n);
// Whether the row holds any of the bookmarks 0 to 9.
bool RowHasBookmark(const TEditorEx* e, int Row);
// The caret to the next (previous) bookmarked row: from the caret's row, or the one
// after (before) it when the caret's row holds a bookmark; no wrap. False when none.
bool JumpToNextBookmark(TEditorEx* e);
bool JumpToPriorBookmark(TEditorEx* e);
// Every row's bookmarks 0 to 9 removed.
void ClearBookmarks(TEditorEx* e);
// Toggles the blank, full-width blank and TAB marks (the bracket-pair mark) and
// returns the marks now in force, for a second pane to follow.
TEditorExMarks ToggleSpaceMarks(TEditorEx* e);
TEditorExMarks ToggleParenMark(TEditorEx* e);

} // namespace zelvar::components

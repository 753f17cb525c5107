#pragma once
// Where a new MDI child of the main window opens.
class QMdiSubWindow;

namespace zelvar::shell {

// Puts a shown, not maximized MDI child wholly inside its area's visible part, as far as
// the area has room: a placement saved on a larger screen would leave it mostly outside.
// A child smaller than its smallest size (a bare title bar) takes its designed size (its
// size hint), a minimized one is shown normal again.
void fitChildIntoArea(QMdiSubWindow* child);

} // namespace zelvar::shell

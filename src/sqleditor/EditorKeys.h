#pragma once
// The keys of the SQL editor window's own commands that its menus name: the history steps
// (Alt+Left, Alt+Right), the history (F7), clearing the statement (Ctrl+Del) and saving
// (Ctrl+S), in that order. The editor views leave these keys to the window.
#include <QKeySequence>
#include <QList>

namespace zelvar::sqleditor {

QList<QKeySequence> windowCommandKeys();

} // namespace zelvar::sqleditor

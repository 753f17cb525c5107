#pragma once
// The main menu takes in the menus of the active MDI child, as the platform merged a
// child's menu bar into the main window's: a child publishes a menu by giving it the
// property "GroupIndex" (an int) and making it a direct child of the window. While the
// child is active its menus stand in the menu bar after the main menus of a lower or
// equal group index (File 10, Transaction 20, DBA 30, Tools 40, Plug-ins 50, Help 90).
class QMdiSubWindow;
class QMenuBar;

namespace zelvar::shell {

// Puts the published menus of the child (null: none) into the menu bar in place of
// those of the child merged before.
void mergeChildMenus(QMenuBar* bar, QMdiSubWindow* child);

} // namespace zelvar::shell

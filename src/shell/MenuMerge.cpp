/*
 * Swaps the menus of the active MDI child into the main menu bar. Each call first takes out the
 * entries marked by an earlier one, then collects the new child's published menus, sorts them by
 * group index and inserts them one by one. The mark sits on the menu actions themselves, so no
 * list is kept between calls.
 */
#include "shell/MenuMerge.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>

namespace zelvar::shell {

namespace {

const char* const kMerged = "zelvarMergedMenu";

// The group index of a menu bar entry: the merged menu's own, or the main menu's.
int groupIndex(const QAction* action)
{
    if (const QMenu* menu = action->menu()) {
        const QVariant own = menu->property("GroupIndex");
        if (own.isValid()) return own.toInt();
        static const std::pair<const char*, int> main[] = {{"miFile", 10},   {"miTransaction", 20},
                                                           {"miDBA", 30},    {"miTool", 40},
                                                           {"miPlugIn", 50}, {"miHelp", 90}};
        for (const auto& [name, index] : main)
            if (menu->objectName() == QLatin1String(name)) return index;
    }
    // Entries without a known group count as 0, so no menu with a group of 0 or more is placed in
    // front of them.
    return 0;
}

} // namespace

void mergeChildMenus(QMenuBar* bar, QMdiSubWindow* child)
{
    if (!bar) return;
    for (QAction* action : bar->actions())
        if (action->property(kMerged).toBool()) bar->removeAction(action);
    if (!child) return;
    QWidget* window = child->widget() ? child->widget() : child;
    QList<QMenu*> menus;
    // Menus may hang on the subwindow or on the widget inside it. Without an inner widget both are
    // the same object, and the contains test drops the repeats.
    for (QWidget* w : {static_cast<QWidget*>(child), window})
        for (QMenu* menu : w->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            if (menu->property("GroupIndex").isValid() && !menus.contains(menu)) menus.append(menu);
    std::stable_sort(menus.begin(), menus.end(), [](const QMenu* a, const QMenu* b) {
        return a->property("GroupIndex").toInt() < b->property("GroupIndex").toInt();
    });
    for (QMenu* menu : menus) {
        QAction* action = menu->menuAction();
        action->setProperty(kMerged, true);
        const int group = menu->property("GroupIndex").toInt();
        QAction* before = nullptr;
        // Only a strictly higher group stops the search: a menu of group 20 lands behind
        // miTransaction and before miDBA. If none is higher, before stays null and insertAction
        // appends.
        for (QAction* a : bar->actions())
            if (groupIndex(a) > group) {
                before = a;
                break;
            }
        bar->insertAction(before, action);
    }
}

} // namespace zelvar::shell

#pragma once
// The command walk: every menu item, pop-up item, shortcut action and button of a window,
// checked against the windows and action modules the command opens. A command that is
// enabled while one of them is not registered (or not loaded) would do nothing when
// clicked; the walk names each such command.
//
// The targets come from two places: the table below, kept by hand from what each
// command opens, and the binding the command carries in the program. A command in
// neither is taken as doing its work itself.
#include "shell/ActionHost.h"
#include "shell/WindowOpeners.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QWidget>
#include <map>

namespace zelvar::test {

struct CommandTargets {
    QStringList windowClasses;
    QList<int> actionModules;
    // A piece of the window itself that is not built (a menu, a flow); while it is
    // named the command must be disabled.
    QString missingPiece;
};

// A command of the table: its object name and, for names that other windows use too,
// the object name of its window.
struct KnownCommand {
    QString name;
    QString window;
    bool operator<(const KnownCommand& other) const
    {
        return name != other.name ? name < other.name : window < other.window;
    }
};

// What each command opens, by the command's object name (a submenu by the menu's name)
// and, where other windows use the name too, its window's object name.
inline const std::map<KnownCommand, CommandTargets>& knownCommandTargets()
{
    const QStringList properties{QStringLiteral("TfrmPropertieTable"), QStringLiteral("TfrmPropertieView")};
    const QStringList editors{QStringLiteral("TfrmCreateProc"), QStringLiteral("TfrmCreateSequence"),
                              QStringLiteral("TfrmCreateSynonym"), QStringLiteral("TfrmCreateDatabaseLink"),
                              QStringLiteral("TfrmCreateLibrary")};
    const QStringList tableView{QStringLiteral("TfrmTableView")};
    const QString browser = QStringLiteral("frmObjectList");
    const QString columnList = QStringLiteral("frmColumnList");
    static const std::map<KnownCommand, CommandTargets> targets = {
        // The object browser's list buttons (the editors: those of the node's types).
        {{QStringLiteral("btnOpen"), browser}, {tableView, {}}},
        {{QStringLiteral("btnNew"), browser}, {editors, {}}},
        {{QStringLiteral("btnCopyObject"), browser}, {editors, {}}},
        {{QStringLiteral("btnEditObject"), browser}, {editors, {}}},
        {{QStringLiteral("btnDelete"), browser}, {{QStringLiteral("TfrmDropObjectDlg")}, {}}},
        {{QStringLiteral("btnPropertie"), browser}, {properties, {}}},
        {{QStringLiteral("btnSQLGeneration"), browser}, {{QStringLiteral("TfrmSQLGeneration")}, {}}},
        {{QStringLiteral("btnCommentsEditor"), browser}, {{QStringLiteral("TfrmCommentsEditor")}, {}}},
        // The column list window.
        {{QStringLiteral("btnColumnCopy"), columnList}, {{QStringLiteral("TfrmColumnCopy")}, {}}},
        {{QStringLiteral("ColumnCopy2"), columnList}, {{QStringLiteral("TfrmColumnCopy")}, {}}},
        {{QStringLiteral("btnCommentsEditor"), columnList}, {{QStringLiteral("TfrmCommentsEditor")}, {}}},
        {{QStringLiteral("CommentsEditor1"), columnList}, {{QStringLiteral("TfrmCommentsEditor")}, {}}},
        {{QStringLiteral("btnSQLEditor"), browser}, {{QStringLiteral("TfrmSQLEditor")}, {}}},
        {{QStringLiteral("btnObjectSearch"), browser}, {{QStringLiteral("TfrmObjectSearch")}, {}}},
        {{QStringLiteral("btnGrep"), browser}, {{QStringLiteral("TfrmGrep")}, {}}},
        {{QStringLiteral("btnAnalyze"), browser}, {{QStringLiteral("TfrmObjectWatch")}, {}}},
        {{QStringLiteral("btnColumnFind"), browser}, {{QStringLiteral("TfrmColumnFind")}, {}}},
        {{QStringLiteral("btnScriptExcProc"), browser}, {{QStringLiteral("TfrmScriptExc")}, {}}},
        {{QStringLiteral("btnRecyclebin"), browser}, {{QStringLiteral("TfrmRecyclebin")}, {}}},
        {{QStringLiteral("btnExtentsView"), browser}, {{QStringLiteral("TfrmExtentsView")}, {}}},
        // The main menu.
        {{QStringLiteral("dInport"), {}}, {{}, {2}}},
        {{QStringLiteral("dExport"), {}}, {{}, {2}}},
        {{QStringLiteral("dImportdp"), {}}, {{}, {2}}},
        {{QStringLiteral("dExportdp"), {}}, {{}, {2}}},
        {{QStringLiteral("dDatabaseInfo"), {}}, {{QStringLiteral("TfrmDatabaseInfo")}, {}}},
        {{QStringLiteral("dNlsPara"), {}}, {{QStringLiteral("TfrmNlsPara")}, {}}},
        {{QStringLiteral("dUserInfo"), {}}, {{QStringLiteral("TfrmUserInfo")}, {}}},
        {{QStringLiteral("dTabSpaceInfo"), {}}, {{QStringLiteral("TfrmTabSpaceInfo")}, {}}},
        {{QStringLiteral("dSessionInfo"), {}}, {{QStringLiteral("TfrmSessionInfo")}, {}}},
        {{QStringLiteral("tColumnFind"), {}}, {{QStringLiteral("TfrmColumnFind")}, {}}},
        {{QStringLiteral("tObjectSearch"), {}}, {{QStringLiteral("TfrmObjectSearch")}, {}}},
        {{QStringLiteral("tGrep"), {}}, {{QStringLiteral("TfrmGrep")}, {}}},
        {{QStringLiteral("tAnalyze"), {}}, {{QStringLiteral("TfrmObjectWatch")}, {}}},
        {{QStringLiteral("tExtentsView"), {}}, {{QStringLiteral("TfrmExtentsView")}, {}}},
        {{QStringLiteral("tShowRecyclebin"), {}}, {{QStringLiteral("TfrmRecyclebin")}, {}}},
        {{QStringLiteral("GrepProc"), {}}, {{QStringLiteral("TfrmGrep")}, {}}},
        {{QStringLiteral("ObjectSearchProc"), {}}, {{QStringLiteral("TfrmObjectSearch")}, {}}},
        {{QStringLiteral("ColumnFindProc"), {}}, {{QStringLiteral("TfrmColumnFind")}, {}}},
        {{QStringLiteral("AnalyzeProc"), {}}, {{QStringLiteral("TfrmObjectWatch")}, {}}},
        {{QStringLiteral("ExtentsViewProc"), {}}, {{QStringLiteral("TfrmExtentsView")}, {}}},
        {{QStringLiteral("RecyclebinProc"), {}}, {{QStringLiteral("TfrmRecyclebin")}, {}}},
        // The bookmark bar (editing opens the table view for tables and views).
        {{QStringLiteral("bmOpen1"), {}}, {tableView, {}}},
        {{QStringLiteral("bmEditObject1"), {}}, {tableView, {}}},
        {{QStringLiteral("bmProperty1"), {}}, {properties, {}}},
        // The SQL editor, its result pane, plan page and query designer.
        {{QStringLiteral("ExportData2"), {}}, {{QStringLiteral("TfrmExportData")}, {}}},
        {{QStringLiteral("btnExportData"), {}}, {{QStringLiteral("TfrmExportData")}, {}}},
        {{QStringLiteral("ShowPropertie1"), {}}, {properties, {}}},
        {{QStringLiteral("CompareText1"), {}}, {{QStringLiteral("TfrmCompareText")}, {}}},
        {{QStringLiteral("Open2"), {}}, {tableView, {}}},
        {{QStringLiteral("Property2"), {}}, {properties, {}}},
        {{QStringLiteral("ShowTableView2"), {}}, {tableView, {}}},
        {{QStringLiteral("ShowPropertieForm2"), {}}, {properties, {}}},
    };
    return targets;
}

// The name a command is known by: its own, or for a submenu's action the menu's.
inline QString commandName(const QObject* command)
{
    if (auto* action = qobject_cast<const QAction*>(command))
        if (action->menu() && action->objectName().isEmpty()) return action->menu()->objectName();
    return command->objectName();
}

inline bool commandEnabled(const QObject* command)
{
    if (auto* action = qobject_cast<const QAction*>(command)) return action->isEnabled();
    if (auto* button = qobject_cast<const QAbstractButton*>(command)) return button->isEnabled();
    return false;
}

// Every command under the roots: the actions (menus, pop-ups, submenus, shortcuts) and
// the buttons. Each pop-up is prepared first (its aboutToShow), as when it opens.
inline QList<QObject*> walkCommands(const QList<QObject*>& roots)
{
    QList<QObject*> commands;
    auto add = [&](QObject* c) {
        if (auto* a = qobject_cast<QAction*>(c); a && a->isSeparator()) return;
        if (!commands.contains(c)) commands << c;
    };
    for (QObject* root : roots) {
        if (!root) continue;
        for (QMenu* menu : root->findChildren<QMenu*>())
            emit menu->aboutToShow();
        if (auto* menu = qobject_cast<QMenu*>(root)) emit menu->aboutToShow();
        if (auto* widget = qobject_cast<QWidget*>(root))
            for (QAction* a : widget->actions())
                add(a);
        for (QAction* a : root->findChildren<QAction*>())
            add(a);
        for (QMenu* menu : root->findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                add(a);
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
            add(b);
    }
    return commands;
}

// The enabled commands under the roots whose window or module is not there, as
// "name (text): missing targets" lines.
inline QStringList deadCommands(const QList<QObject*>& roots)
{
    QStringList dead;
    for (QObject* command : walkCommands(roots)) {
        if (!commandEnabled(command)) continue;
        const QString name = commandName(command);
        QStringList missing;
        QStringList classes = shell::commandWindowClasses(command);
        QList<int> modules = shell::commandActionModules(command);
        QList<KnownCommand> keys{{name, QString()}};
        for (QObject* up = command->parent(); up; up = up->parent())
            if (!up->objectName().isEmpty()) keys << KnownCommand{name, up->objectName()};
        for (const KnownCommand& key : keys) {
            const auto it = knownCommandTargets().find(key);
            if (it == knownCommandTargets().end()) continue;
            classes << it->second.windowClasses;
            modules << it->second.actionModules;
            if (!it->second.missingPiece.isEmpty()) missing << it->second.missingPiece;
        }
        for (const QString& cls : classes)
            if (!shell::windowClassAvailable(cls) && !missing.contains(cls)) missing << cls;
        for (int id : modules)
            if (FindActionIndex(id) < 0) missing << QStringLiteral("action module %1").arg(id);
        if (shell::commandUnbuilt(command)) missing << QStringLiteral("its own command");
        if (missing.isEmpty()) continue;
        QString text;
        if (auto* a = qobject_cast<QAction*>(command)) text = a->text();
        if (auto* b = qobject_cast<QAbstractButton*>(command)) text = b->toolTip();
        dead << QStringLiteral("%1 (%2): %3").arg(name, text, missing.join(QStringLiteral(", ")));
    }
    return dead;
}

} // namespace zelvar::test

// The window openers of TfrmMain and the registry of window classes they open.
#include "WindowOpeners.h"

#include "ActionHost.h"
#include "ChildPlacement.h"
#include "Main.h"
#include "MainHooks.h"
#include "SubClassMDIForm.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/ScriptSplitter.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StrUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <vector>

namespace zelvar::shell {

// The pair of editors last given to the compare window. OpenCompareText stores it before the
// window is created or reloaded, and compares against it to tell whether the texts have to be
// loaded again.
QWidget* CompareSourceEditor = nullptr;
QWidget* CompareTargetEditor = nullptr;

namespace {

// A function-local static is built on first use, so a class registered from another file's static
// initialiser still finds the map constructed.
std::map<QString, WindowClass>& registry()
{
    static std::map<QString, WindowClass> classes;
    return classes;
}

// One entry for each class, overwritten by the next window created. The QPointer turns null when
// its window is deleted, so lastCreatedWindow answers null then, just as for a class that has had
// no window.
std::map<QString, QPointer<QWidget>>& lastCreated()
{
    static std::map<QString, QPointer<QWidget>> windows;
    return windows;
}

// The object browser is busy while the selected objects open.
void setBrowserBusy(bool busy)
{
    // Without an open browser, or when its class has no SetBusy operation, nothing happens and the
    // objects open all the same.
    if (QMdiSubWindow* browser = findChildWindow(QStringLiteral("TfrmObjectList"))) {
        WindowArgs args;
        args.flag = busy;
        callWindowOperation(QStringLiteral("TfrmObjectList"), QStringLiteral("SetBusy"), browser, args);
    }
}

} // namespace

// Registering a name again replaces its description. The refresh enables commands that were
// waiting for this class, provided their rule allows it.
void registerWindowClass(const QString& className, WindowClass windowClass)
{
    registry()[className] = std::move(windowClass);
    refreshBoundCommands();
}

void unregisterWindowClass(const QString& className)
{
    registry().erase(className);
    refreshBoundCommands();
}

// The pointer leads into the registry itself. Registering other classes does not move it, because
// std::map keeps its nodes in place, but unregistering this class ends its life, so it should not
// be kept across calls.
const WindowClass* findWindowClass(const QString& className)
{
    const auto it = registry().find(className);
    return it == registry().end() ? nullptr : &it->second;
}

// A description that can neither create a window nor run a dialog does not count as available,
// even though findWindowClass finds it.
bool windowClassAvailable(const QString& className)
{
    const WindowClass* cls = findWindowClass(className);
    return cls && (cls->create || cls->showModal);
}

namespace {

// The properties a bound command keeps.
constexpr char TargetClassesProperty[] = "zelvarTargetClasses";
constexpr char TargetModulesProperty[] = "zelvarTargetModules";
constexpr char UnbuiltProperty[] = "zelvarCommandUnbuilt";
// The state the window asks for, kept apart from the state shown. A command is enabled when its
// rule is true and its targets are available, so a command greyed for an absent class does not
// lose its rule.
constexpr char RuleProperty[] = "zelvarCommandRule";

// The list does not own the commands. A destroyed one leaves a null pointer behind, which
// refreshBoundCommands sweeps out.
std::vector<QPointer<QObject>>& boundCommands()
{
    static std::vector<QPointer<QObject>> commands;
    return commands;
}

void rememberBound(QObject* command)
{
    for (const QPointer<QObject>& c : boundCommands())
        if (c == command) return;
    boundCommands().emplace_back(command);
}

// Handles actions and widgets; another kind of object is left untouched, and currentlyEnabled
// reports it as disabled.
void applyEnabled(QObject* command, bool enabled)
{
    if (auto* action = qobject_cast<QAction*>(command))
        action->setEnabled(enabled);
    else if (auto* widget = qobject_cast<QWidget*>(command))
        widget->setEnabled(enabled);
}

bool currentlyEnabled(const QObject* command)
{
    if (auto* action = qobject_cast<const QAction*>(command)) return action->isEnabled();
    if (auto* widget = qobject_cast<const QWidget*>(command)) return widget->isEnabled();
    return false;
}

} // namespace

// Binding a command again replaces both target lists but keeps the stored rule. Reading the
// enabled state a second time would mistake a command greyed for an absent target for one whose
// rule is false.
void bindCommandTargets(QObject* command, const QStringList& windowClasses, const QList<int>& actionModules)
{
    if (!command) return;
    // The rule until the window first sets one: the state the command was made with.
    if (!command->property(RuleProperty).isValid())
        command->setProperty(RuleProperty, currentlyEnabled(command));
    command->setProperty(TargetClassesProperty, windowClasses);
    QVariantList modules;
    for (int id : actionModules)
        modules << id;
    command->setProperty(TargetModulesProperty, modules);
    rememberBound(command);
    // This comes last because the availability check reads the target lists from the properties
    // set above.
    setCommandEnabled(command, command->property(RuleProperty).toBool());
}

// Once marked, a command stays disabled whatever its targets and rule say, because
// commandTargetsAvailable tests the mark first. The rule is still recorded, so commandRule can
// report it.
void markCommandUnbuilt(QObject* command)
{
    if (!command) return;
    if (!command->property(RuleProperty).isValid())
        command->setProperty(RuleProperty, currentlyEnabled(command));
    command->setProperty(UnbuiltProperty, true);
    rememberBound(command);
    setCommandEnabled(command, command->property(RuleProperty).toBool());
}

bool commandUnbuilt(const QObject* command)
{
    return command && command->property(UnbuiltProperty).toBool();
}

// An empty class list is still a valid property, so a command bound to action modules alone counts
// as bound.
bool commandBound(const QObject* command)
{
    return command && (command->property(TargetClassesProperty).isValid() || commandUnbuilt(command));
}

QStringList commandWindowClasses(const QObject* command)
{
    return command ? command->property(TargetClassesProperty).toStringList() : QStringList();
}

QList<int> commandActionModules(const QObject* command)
{
    QList<int> ids;
    if (!command) return ids;
    for (const QVariant& v : command->property(TargetModulesProperty).toList())
        ids << v.toInt();
    return ids;
}

// Every listed class and every listed module must be there; one absent target is enough to disable
// the command. With both lists empty and no unbuilt mark the answer is true, so a command that was
// not bound simply follows its rule.
bool commandTargetsAvailable(const QObject* command)
{
    if (!command) return false;
    if (commandUnbuilt(command)) return false;
    for (const QString& cls : commandWindowClasses(command))
        if (!windowClassAvailable(cls)) return false;
    for (int id : commandActionModules(command))
        if (FindActionIndex(id) < 0) return false;
    return true;
}

// The rule is stored even when it cannot take effect yet. With rule true and the target class
// unregistered the command is greyed; when registerWindowClass adds that class, the refresh reads
// the stored true and enables it. Code that calls setEnabled directly bypasses the rule and is
// overruled at the next refresh.
void setCommandEnabled(QObject* command, bool rule)
{
    if (!command) return;
    command->setProperty(RuleProperty, rule);
    applyEnabled(command, rule && commandTargetsAvailable(command));
}

// A command without a stored rule answers with the state it shows at the moment.
bool commandRule(const QObject* command)
{
    if (!command) return false;
    const QVariant rule = command->property(RuleProperty);
    return rule.isValid() ? rule.toBool() : currentlyEnabled(command);
}

void refreshBoundCommands()
{
    auto& commands = boundCommands();
    commands.erase(
        std::remove_if(commands.begin(), commands.end(), [](const QPointer<QObject>& c) { return !c; }),
        commands.end());
    // A copy: enabling a command may run code that binds further commands.
    const std::vector<QPointer<QObject>> current = commands;
    // Tested again because enabling one command may run code that deletes a later one; its
    // QPointer in the copy is then null.
    for (const QPointer<QObject>& c : current)
        if (c) setCommandEnabled(c, c->property(RuleProperty).toBool());
}

// Front window first, so a search that stops at the first match finds the topmost one. The list is
// empty while there is no main window.
QList<QMdiSubWindow*> mdiChildren()
{
    QList<QMdiSubWindow*> children;
    if (!frmMain) return children;
    // The stacking order runs from the back to the front.
    const auto stack = frmMain->ClientArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        children << *it;
    return children;
}

QMdiSubWindow* findChildWindow(const QString& className)
{
    return findChildWindow(className, {});
}

// An empty match accepts the first instance of the class. With a match given, a class without
// keysOf finds nothing, so openKeyed creates a new window for it on each call.
QMdiSubWindow* findChildWindow(const QString& className, const std::function<bool(const WindowKeys&)>& match)
{
    const WindowClass* cls = findWindowClass(className);
    if (!cls || !cls->isInstance) return nullptr;
    for (QMdiSubWindow* child : mdiChildren()) {
        if (!cls->isInstance(child)) continue;
        if (!match) return child;
        if (cls->keysOf && match(cls->keysOf(child))) return child;
    }
    return nullptr;
}

// The result tells whether the operation was found and called, not whether it succeeded. The
// window is handed on unchecked, so it has to be one the operation can work with.
bool callWindowOperation(const QString& className, const QString& operation, QWidget* window,
                         const WindowArgs& args)
{
    const WindowClass* cls = findWindowClass(className);
    if (!cls) return false;
    const auto it = cls->operations.find(operation);
    if (it == cls->operations.end() || !it->second) return false;
    it->second(window, args);
    return true;
}

void fitChildIntoArea(QMdiSubWindow* child)
{
    QMdiArea* area = child ? child->mdiArea() : nullptr;
    if (!area || !child->isVisible() || child->isMaximized()) return;
    if (child->isMinimized()) child->showNormal();
    const QRect visible = area->viewport()->rect();
    // An area without any extent yet would shrink the child to nothing, so the fit is left undone.
    if (visible.width() <= 0 || visible.height() <= 0) return;
    // A child smaller than its smallest size (a bare title bar) takes its designed size.
    QSize designed = child->size();
    const QSize least = child->minimumSizeHint();
    if (designed.width() < least.width() || designed.height() < least.height())
        designed = designed.expandedTo(child->sizeHint()).expandedTo(least);
    // The size is limited before the position, which keeps the upper bounds below from going
    // negative; std::clamp needs its lower bound not above its upper one. In an 800 by 600 area, a
    // 1000 by 400 child at 300, 450 becomes 800 by 400; x is clamped to 0..0 and y to 0..200, so
    // it lands at 0, 200.
    const QSize size = designed.boundedTo(visible.size());
    QPoint at = child->pos();
    at.setX(std::clamp(at.x(), 0, visible.width() - size.width()));
    at.setY(std::clamp(at.y(), 0, visible.height() - size.height()));
    const QRect fitted(at, size);
    if (child->geometry() != fitted) child->setGeometry(fitted);
}

// Takes the MDI child itself or the widget inside it; a window that is neither is shown as a
// window of its own. Null is ignored, so an opener can pass on the result of createWindow without
// a test.
void showChildWindow(QWidget* window)
{
    if (!window) return;
    auto* sub = qobject_cast<QMdiSubWindow*>(window);
    if (!sub) sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (sub) {
        if (sub->isMinimized()) sub->showNormal();
        sub->show();
        // The fit has to follow show, because fitChildIntoArea leaves a hidden child alone.
        fitChildIntoArea(sub);
        // A window that its creation resized after it was shown maximized (as the window
        // before it was) is fitted to the area again, with its title bar in the menu bar.
        if (sub->isMaximized() && sub->mdiArea() && sub->geometry() != sub->mdiArea()->viewport()->rect()) {
            sub->showNormal();
            sub->showMaximized();
        }
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
        // On top even while the main window is not active (just after a logon dialog),
        // when the area only remembers which child to activate.
        sub->raise();
    } else {
        window->show();
        window->raise();
    }
}

QWidget* lastCreatedWindow(const QString& className)
{
    const auto it = lastCreated().find(className);
    return it == lastCreated().end() ? nullptr : it->second.data();
}

namespace {

// The arguments of a window or dialog of one object.
WindowArgs objectArgs(QWidget* ownerWidget, const QString& owner, const QString& name, int typeCode = -1,
                      const QString& mode = QString())
{
    WindowArgs args;
    args.owner = ownerWidget;
    args.objectOwner = owner;
    args.objectName = name;
    args.typeCode = typeCode;
    args.mode = mode;
    return args;
}

// Creates a window of the class and remembers it as the class's last instance.
QWidget* createWindow(const QString& className, const WindowArgs& args)
{
    const WindowClass* cls = findWindowClass(className);
    if (!cls || !cls->create) return nullptr;
    QWidget* window = cls->create(args);
    // A failed creation keeps the earlier entry, so the last window that really was created stays
    // known.
    if (window) lastCreated()[className] = window;
    return window;
}

// The class-only opener: the first open instance, else a new one owned by the main window.
QWidget* openSingle(const QString& className)
{
    if (QMdiSubWindow* open = findChildWindow(className)) {
        showChildWindow(open);
        return open;
    }
    WindowArgs args;
    args.owner = frmMain;
    QWidget* window = createWindow(className, args);
    // Also reached with null when the class is not registered; the command then does nothing and
    // gives no message.
    showChildWindow(window);
    return window;
}

// The keyed opener: the first open instance whose keys match, else a new one.
QWidget* openKeyed(const QString& className, const WindowArgs& args,
                   const std::function<bool(const WindowKeys&)>& match)
{
    if (QMdiSubWindow* open = findChildWindow(className, match)) {
        showChildWindow(open);
        return open;
    }
    // A new window is returned as its create function left it; showChildWindow is applied here to
    // a window that was already open.
    return createWindow(className, args);
}

// A dialog that is not registered answers 0, the value of QDialog::Rejected, so the caller cannot
// tell the two apart by the result.
int runModal(const QString& className, const WindowArgs& args)
{
    const WindowClass* cls = findWindowClass(className);
    if (!cls || !cls->showModal) return 0;
    return cls->showModal(args);
}

// A modal dialog of one object, owned by the main window.
int runObjectDialog(const QString& className, const QString& owner, const QString& name)
{
    return runModal(className, objectArgs(frmMain, owner, name));
}

} // namespace

// The type codes here are the same numbers as the image indexes of the object list, which is why
// openerClassesOf can pass an image straight in. Code 8 gives TfrmCreateProc and 13 gives
// TfrmCreateSequence; 14 gives an empty string, which callers treat as no editor.
QString editorClassOf(int typeCode)
{
    if (typeCode >= 6 && typeCode <= 12) return QStringLiteral("TfrmCreateProc");
    switch (typeCode) {
    case 13:
        return QStringLiteral("TfrmCreateSequence");
    case 15:
        return QStringLiteral("TfrmCreateSynonym");
    case 19:
        return QStringLiteral("TfrmCreateDatabaseLink");
    case 20:
        return QStringLiteral("TfrmCreateLibrary");
    default:
        return {};
    }
}

// Names the window classes that opening such a selection would need, each once and in the order
// first met. Images 0, 6, 7 and 27 give TfrmTableView and TfrmCreateProc. An image without an
// editor adds nothing, so a selection of 14 alone gives an empty list.
QStringList openerClassesOf(const QList<int>& images)
{
    QStringList classes;
    auto add = [&](const QString& cls) {
        if (!cls.isEmpty() && !classes.contains(cls)) classes << cls;
    };
    // With nothing selected the table view stands in, so the result is not empty and still depends
    // on a class.
    if (images.isEmpty()) add(QStringLiteral("TfrmTableView"));
    for (int image : images) {
        // 27 and 28 belong here because OpenSelectedObjects resolves them to another object and
        // opens that in the table view.
        if (image == 0 || image == 2 || image == 27 || image == 28)
            add(QStringLiteral("TfrmTableView"));
        else
            add(editorClassOf(image));
    }
    return classes;
}

QStringList propertyDialogClasses()
{
    return {QStringLiteral("TfrmPropertieTable"), QStringLiteral("TfrmPropertieView")};
}

namespace {

// Opens an object editor in mode "E": found by owner, name, type code and mode.
QWidget* openEditor(const QString& className, const QString& owner, const QString& name, int typeCode,
                    bool matchType = true)
{
    const WindowArgs args = objectArgs(nullptr, owner, name, typeCode, QStringLiteral("E"));
    // TfrmCreateProc serves codes 6 to 12, so objects with the same owner and name but different
    // codes need separate windows. The openers of single-type classes pass matchType false and
    // leave the code out. Names are compared exactly, case included, and a window in mode "N" or
    // "C" is not taken for the editor of the existing object.
    return openKeyed(className, args, [&](const WindowKeys& k) {
        return k.owner == owner && k.name == name && (!matchType || k.typeCode == typeCode) &&
               k.mode == QLatin1String("E");
    });
}

// Creates an editor of the type in a mode ("N" new, "C" copy).
QWidget* createEditor(const QString& owner, const QString& name, int typeCode, const QString& mode)
{
    const QString className = editorClassOf(typeCode);
    // Checked before creation so that the user is told why no editor appears. Open windows are not
    // searched: each call for a new object or a copy makes its own editor.
    if (className.isEmpty() || !windowClassAvailable(className)) {
        if (frmMain) frmMain->ShowNotAvailableMessage();
        return nullptr;
    }
    return createWindow(className, objectArgs(nullptr, owner, name, typeCode, mode));
}

} // namespace

// The keys are read from the form's fields at each call, so a form that turns to another object is
// found under that one afterwards. A window of another kind gives default keys.
WindowKeys subClassFormKeys(QWidget* window)
{
    WindowKeys keys;
    if (auto* form = windowAs<TfrmSubClassMDIForm>(window)) {
        keys.owner = form->FOwnerName;
        keys.name = form->FObjectName;
        keys.typeCode = form->FObjectType;
        keys.mode = form->FMode;
    }
    return keys;
}

int listItemImageIndex(const QTreeWidgetItem* item)
{
    if (!item) return -1;
    bool ok = false;
    // The ok flag separates an item without an image number from image 0. Without it both would
    // read as 0 and the item would open as a table.
    const int index = item->data(0, ImageIndexRole).toInt(&ok);
    return ok ? index : -1;
}

QList<QTreeWidgetItem*> selectedListItems(QTreeWidget* listView)
{
    QList<QTreeWidgetItem*> items;
    if (!listView) return items;
    // In list order, not in the order of selection.
    for (int i = 0; i < listView->topLevelItemCount(); ++i)
        if (listView->topLevelItem(i)->isSelected()) items << listView->topLevelItem(i);
    return items;
}

} // namespace zelvar::shell

using namespace zelvar::shell;

// --- Class-only openers ------------------------------------------------------------------

void TfrmMain::GrepProcExecute()
{
    openSingle(QStringLiteral("TfrmGrep"));
}

void TfrmMain::ObjectSearchProcExecute()
{
    openSingle(QStringLiteral("TfrmObjectSearch"));
}

void TfrmMain::ScriptExcProcExecute()
{
    openSingle(QStringLiteral("TfrmScriptExc"));
}

void TfrmMain::AnalyzeProcExecute()
{
    openSingle(QStringLiteral("TfrmObjectWatch"));
}

void TfrmMain::ColumnFindProcExecute()
{
    openSingle(QStringLiteral("TfrmColumnFind"));
}

void TfrmMain::RecyclebinProcExecute()
{
    openSingle(QStringLiteral("TfrmRecyclebin"));
}

void TfrmMain::SQLReferenceProcExecute()
{
    openSingle(QStringLiteral("TfrmReference"));
}

void TfrmMain::NlsParaProcExecute()
{
    openSingle(QStringLiteral("TfrmNlsPara"));
}

void TfrmMain::ExtentsViewProcExecute()
{
    openSingle(QStringLiteral("TfrmExtentsView"));
}

void TfrmMain::DatabaseInfoProcExecute()
{
    openSingle(QStringLiteral("TfrmDatabaseInfo"));
}

void TfrmMain::UserInfoProcExecute()
{
    openSingle(QStringLiteral("TfrmUserInfo"));
}

void TfrmMain::TabSpaceInfoProcExecute()
{
    openSingle(QStringLiteral("TfrmTabSpaceInfo"));
}

void TfrmMain::SessionInfoProcExecute()
{
    openSingle(QStringLiteral("TfrmSessionInfo"));
}

// --- Keyed openers of object windows ----------------------------------------------------

QWidget* TfrmMain::OpenTableView(const QString& owner, const QString& name, bool fetchAll)
{
    WindowArgs args = objectArgs(this, owner, name);
    args.flag = fetchAll;
    // fetchAll is not part of the match: it reaches a newly created window, while a window already
    // open for this object is brought forward as it is.
    return openKeyed(QStringLiteral("TfrmTableView"), args,
                     [&](const WindowKeys& k) { return k.owner == owner && k.name == name; });
}

QWidget* TfrmMain::OpenStoredProgramEditor(const QString& owner, const QString& name, int typeCode)
{
    return openEditor(QStringLiteral("TfrmCreateProc"), owner, name, typeCode);
}

QWidget* TfrmMain::OpenSequenceEditor(const QString& owner, const QString& name)
{
    return openEditor(QStringLiteral("TfrmCreateSequence"), owner, name, 13, false);
}

QWidget* TfrmMain::OpenDatabaseLinkEditor(const QString& owner, const QString& name)
{
    return openEditor(QStringLiteral("TfrmCreateDatabaseLink"), owner, name, 19, false);
}

QWidget* TfrmMain::OpenSynonymEditor(const QString& owner, const QString& name)
{
    return openEditor(QStringLiteral("TfrmCreateSynonym"), owner, name, 15, false);
}

QWidget* TfrmMain::OpenLibraryEditor(const QString& owner, const QString& name)
{
    return openEditor(QStringLiteral("TfrmCreateLibrary"), owner, name, 20, false);
}

QWidget* TfrmMain::OpenCommentsEditor(const QString& owner, const QString& name)
{
    return openKeyed(QStringLiteral("TfrmCommentsEditor"),
                     objectArgs(nullptr, owner, name, 0, QStringLiteral("E")),
                     [&](const WindowKeys& k) { return k.owner == owner && k.name == name; });
}

QWidget* TfrmMain::OpenExecWindow(const QString& owner, const QString& name, int typeCode)
{
    // The type code is part of the key, so objects with one name but different codes get separate
    // windows. CloseExecWindow has to use the same three keys to find what was opened here.
    return openKeyed(
        QStringLiteral("TfrmExec"), objectArgs(nullptr, owner, name, typeCode),
        [&](const WindowKeys& k) { return k.owner == owner && k.name == name && k.typeCode == typeCode; });
}

void TfrmMain::CloseExecWindow(const QString& owner, const QString& name, int typeCode)
{
    // Closes the frontmost match and does nothing when there is none. The window may still refuse
    // to close, which is not reported.
    if (QMdiSubWindow* open = findChildWindow(QStringLiteral("TfrmExec"), [&](const WindowKeys& k) {
            return k.owner == owner && k.name == name && k.typeCode == typeCode;
        }))
        open->close();
}

// --- Other openers ------------------------------------------------------------------------

QWidget* TfrmMain::OpenColumnList(const QString& owner, const QString& name, const QString& typeName)
{
    const QString cls = QStringLiteral("TfrmColumnList");
    QWidget* window = findChildWindow(cls);
    // One column list serves all objects: an open one is taken over and pointed at the new object,
    // so its previous object is replaced.
    if (!window) {
        WindowArgs args;
        args.owner = this;
        window = createWindow(cls, args);
    }
    if (!window) return nullptr;
    WindowArgs args;
    args.objectOwner = owner;
    args.objectName = name;
    args.text = typeName;
    // Owner, name and type are set before the window is shown, and LocateObject follows once it is
    // visible. All four calls share the same arguments.
    callWindowOperation(cls, QStringLiteral("SetOwnerName"), window, args);
    callWindowOperation(cls, QStringLiteral("SetObjectName"), window, args);
    callWindowOperation(cls, QStringLiteral("SetObjectType"), window, args);
    showChildWindow(window);
    callWindowOperation(cls, QStringLiteral("LocateObject"), window, args);
    // Unlike update, repaint draws at once instead of waiting for the event loop, so the new
    // content shows even if the caller goes on working.
    window->repaint();
    return window;
}

QWidget* TfrmMain::NewSQLEditor(const QString& sqlText)
{
    const QString cls = QStringLiteral("TfrmSQLEditor");
    WindowArgs args;
    // Creates an editor on each call without looking for an open one. The text is set after the
    // window is shown; an empty text skips that step and leaves the editor as it was made.
    QWidget* window = createWindow(cls, args);
    if (!window) return nullptr;
    showChildWindow(window);
    if (!sqlText.isEmpty()) {
        args.text = sqlText;
        callWindowOperation(cls, QStringLiteral("SetSQLText"), window, args);
    }
    return window;
}

QWidget* TfrmMain::OpenSqlToolConsole(const QString& scriptPath)
{
    const QString cls = QStringLiteral("TfrmSQLPlus");
    WindowArgs args;
    args.text = scriptPath;
    QWidget* window = findChildWindow(cls);
    if (!window) {
        // The owner matters for creation alone; a console already open gets just the script path.
        args.owner = this;
        window = createWindow(cls, args);
        if (!window) return nullptr;
    }
    showChildWindow(window);
    // Runs for a reused console as well as for a new one, so a second script goes to the window
    // already open.
    callWindowOperation(cls, QStringLiteral("RunSqlToolScript"), window, args);
    return window;
}

QWidget* TfrmMain::OpenCompareText(QWidget* first, QWidget* second)
{
    const QString cls = QStringLiteral("TfrmCompareText");
    if (QMdiSubWindow* open = findChildWindow(cls)) {
        // The order counts: the same two editors swapped are a new pair and are loaded again. An
        // unchanged pair just brings the window forward, with the comparison as it stands.
        if (first != CompareSourceEditor || second != CompareTargetEditor) {
            // Stored before LoadEditorTexts, since that call carries no editors in its arguments.
            CompareSourceEditor = first;
            CompareTargetEditor = second;
            callWindowOperation(cls, QStringLiteral("LoadEditorTexts"), open);
            callWindowOperation(cls, QStringLiteral("CompareTexts"), open);
            RenameTaskBarItem(open, open->windowTitle());
        }
        showChildWindow(open);
        return open;
    }
    // Tested before the pair is stored, so a class that is not available leaves the remembered
    // editors unchanged.
    if (!windowClassAvailable(cls)) return nullptr;
    CompareSourceEditor = first;
    CompareTargetEditor = second;
    WindowArgs args;
    args.owner = this;
    args.first = first;
    args.second = second;
    QWidget* window = createWindow(cls, args);
    showChildWindow(window);
    return window;
}

QWidget* TfrmMain::NewObjectEditor(const QString& owner, int typeCode)
{
    return createEditor(owner, QString(), typeCode, QStringLiteral("N"));
}

QWidget* TfrmMain::CopyObjectEditor(const QString& owner, const QString& name, int typeCode)
{
    return createEditor(owner, name, typeCode, QStringLiteral("C"));
}

void TfrmMain::OpenSelectedObjects(QTreeWidget* listView)
{
    setBrowserBusy(true);
    // The destructor clears the busy state on every way out of the method, an exception from an
    // opener included.
    struct EndBusy {
        ~EndBusy() { setBrowserBusy(false); }
    } endBusy;
    for (QTreeWidgetItem* item : selectedListItems(listView)) {
        const QString name = item->text(0);
        const QString owner = item->text(1);
        const int image = listItemImageIndex(item);
        if (image == 0 || image == 2) {
            // OptIntFetch turns off fetching all rows for items listed as table or view. The
            // objects reached through images 27 and 28 below are opened with fetchAll true
            // whatever the option says.
            OpenTableView(owner, name, !OptIntFetch);
        } else if (image >= 6 && image <= 12) {
            OpenStoredProgramEditor(owner, name, image);
        } else if (image == 13) {
            OpenSequenceEditor(owner, name);
        } else if (image == 15) {
            OpenSynonymEditor(owner, name);
        } else if (image == 19) {
            OpenDatabaseLinkEditor(owner, name);
        } else if (image == 20) {
            OpenLibraryEditor(owner, name);
        } else if (image == 27) {
            // The lookup works on copies that it may overwrite. Without a resulting owner the item
            // is passed over silently.
            QString found = owner, foundName = name;
            if (FindObjectOwner(found, foundName) && !found.isEmpty()) OpenTableView(found, foundName, true);
        } else if (image == 28) {
            QString targetOwner = owner, targetName = name, link;
            // A non-empty link means the synonym's target lies behind a database link; such an
            // item is skipped without a message.
            if (GetSynonymTarget(name, targetOwner, targetName, link) && link.isEmpty())
                OpenTableView(targetOwner, targetName, true);
        } else {
            // Reached once for each selected item of another kind, such as image 14, so several of
            // them bring several messages. The loop goes on with the remaining items.
            ShowNotAvailableMessage();
        }
    }
}

void TfrmMain::ShowSelectedObjectProperties(QTreeWidget* listView)
{
    QTreeWidgetItem* item = listView ? listView->currentItem() : nullptr;
    // The current item can have the focus without being selected. The first selected item in list
    // order then takes its place, and with no selection the method ends quietly.
    if (!item || !item->isSelected()) {
        const auto selected = selectedListItems(listView);
        item = selected.isEmpty() ? nullptr : selected.first();
    }
    if (!item) return;
    const QString name = item->text(0);
    const QString owner = item->text(1);
    // 27 and 28 are resolved to the object behind them before the view dialog is shown. Other
    // images, -1 for an item without one included, do nothing.
    switch (listItemImageIndex(item)) {
    case 0:
        ShowTableProperties(owner, name);
        break;
    case 2:
        ShowViewProperties(owner, name);
        break;
    case 27: {
        QString found = owner, foundName = name;
        if (FindObjectOwner(found, foundName) && !found.isEmpty()) ShowViewProperties(found, foundName);
        break;
    }
    case 28: {
        QString targetOwner = owner, targetName = name, link;
        if (GetSynonymTarget(name, targetOwner, targetName, link))
            ShowViewProperties(targetOwner, targetName);
        break;
    }
    default:
        break;
    }
}

void TfrmMain::ShowPropertiesByName(const QString& text)
{
    QString word = TrimSpaces(text);
    // All quotes go, not just the outer ones, so "SCOTT"."EMP" becomes SCOTT.EMP and splits at its
    // dot. Letter case is kept as typed.
    word.remove(QLatin1Char('"'));
    if (word.isEmpty()) return;
    QString owner, name;
    const qsizetype dot = word.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        QString link;
        GetSynonymTarget(word, owner, name, link);
        // Whether the word is a synonym is read from the two names, not from the return value:
        // both still empty means no target was found. A dictionary view is then looked up under
        // SYS, another word under the current user.
        if (owner.isEmpty() && name.isEmpty()) {
            owner = IsDictionaryViewName(word) ? QStringLiteral("SYS") : CurrentUser;
            name = word;
        }
    } else {
        owner = word.left(dot);
        name = word.mid(dot + 1);
        // A prefix may be a table instead of an owner. For EMP.ENAME no object ENAME of owner EMP
        // is found, so EMP is looked up as an object of the current user. Just the first dot
        // splits, so A.B.C is tried as B.C of owner A.
        if (GetObjectTypeCode(owner, name) == -1) {
            name = owner;
            owner = CurrentUser;
        }
    }
    // Looked up again because the branches above may have changed owner and name. A code without a
    // case, -1 for an unknown object included, opens no dialog.
    switch (GetObjectTypeCode(owner, name)) {
    case 0:
    case 15:
        ShowTableProperties(owner, name);
        break;
    case 2:
        ShowViewProperties(owner, name);
        break;
    default:
        break;
    }
}

// --- Modal dialogs --------------------------------------------------------------------------

int TfrmMain::ShowOptionsDialog(int page)
{
    WindowArgs args;
    args.owner = this;
    args.page = page;
    return runModal(QStringLiteral("TfrmSetup"), args);
}

void TfrmMain::ShowScriptDialog(const QString& owner, const QString& name, int typeCode,
                                const QStringList& statements)
{
    WindowArgs args = objectArgs(nullptr, owner, name, typeCode);
    args.lines = statements;
    runModal(QStringLiteral("TfrmScript"), args);
}

void TfrmMain::ShowTableProperties(const QString& owner, const QString& table)
{
    runObjectDialog(QStringLiteral("TfrmPropertieTable"), owner, table);
}

void TfrmMain::ShowViewProperties(const QString& owner, const QString& view)
{
    runObjectDialog(QStringLiteral("TfrmPropertieView"), owner, view);
}

void TfrmMain::ShowExportDataDialog(const QString& owner, const QString& name, void* grid, void* dataSource)
{
    WindowArgs args = objectArgs(this, owner, name);
    // Both pointers travel untyped and unchecked, so caller and dialog have to agree on what they
    // point to.
    args.grid = grid;
    args.dataSource = dataSource;
    runModal(QStringLiteral("TfrmExportData"), args);
}

void TfrmMain::ShowDeleteHistoryDialog(QStringList& files)
{
    // The dialog edits its copy of the list; the list takes the copy also when the
    // dialog was cancelled.
    QStringList edited = files;
    WindowArgs args;
    args.owner = this;
    args.lines = files;
    // Points at a local variable. That works because the modal run is over before the method
    // returns; the dialog must not keep the pointer.
    args.editedLines = &edited;
    if (!windowClassAvailable(QStringLiteral("TfrmDelHistory"))) return;
    runModal(QStringLiteral("TfrmDelHistory"), args);
    files = edited;
}

void TfrmMain::ShowFragmentation(const QString& owner, const QString& name, bool showObjectButtons,
                                 int typeCode)
{
    // Other type codes return without a message, before the dialog class is even looked up.
    if (typeCode != 0 && typeCode != 1 && typeCode != 14) return;
    WindowArgs args = objectArgs(this, owner, name, typeCode);
    args.flag = showObjectButtons;
    runModal(QStringLiteral("TfrmFragment"), args);
}

void TfrmMain::ShowSQLGeneration(const QString& owner, const QString& table)
{
    runObjectDialog(QStringLiteral("TfrmSQLGeneration"), owner, table);
}

// --- Helpers over the open children ---------------------------------------------------------

int TfrmMain::CountSqlEditors() const
{
    // Without a registered class there is no way to recognise an editor, so the count is 0
    // whatever is open.
    const WindowClass* cls = findWindowClass(QStringLiteral("TfrmSQLEditor"));
    if (!cls || !cls->isInstance) return 0;
    int count = 0;
    for (QMdiSubWindow* child : ClientArea->subWindowList())
        if (cls->isInstance(child)) ++count;
    return count;
}

namespace {

// The MDI children but the object browser, newest first.
QList<QMdiSubWindow*> childrenButBrowser(const QList<QMdiSubWindow*>& children)
{
    const WindowClass* browser = findWindowClass(QStringLiteral("TfrmObjectList"));
    const auto& hooks = zelvar::shell::mainWindowHooks();
    // The browser is recognised in two ways, by its registered class and by the window the hook
    // returns, so one of them is enough. The hook may return the MDI child or the widget inside
    // it, hence the double test below.
    QWidget* browserWindow = hooks.objectBrowser ? hooks.objectBrowser() : nullptr;
    QList<QMdiSubWindow*> result;
    // Walks the given list from its end. Callers pass mdiChildren, which has the front window
    // first, so the rearmost child comes first here.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (browser && browser->isInstance && browser->isInstance(*it)) continue;
        if (browserWindow && (*it == browserWindow || (*it)->widget() == browserWindow)) continue;
        result << *it;
    }
    return result;
}

} // namespace

bool TfrmMain::QueryCloseChildWindows()
{
    // The first refusal ends the round, so later windows are not asked. A child that is not a
    // TfrmBaseClassMDIForm is not asked at all and counts as agreeing.
    for (QMdiSubWindow* child : childrenButBrowser(mdiChildren()))
        if (auto* form = dynamic_cast<TfrmBaseClassMDIForm*>(child); form && !form->CloseQuery())
            return false;
    return true;
}

bool TfrmMain::CloseChildWindows()
{
    // All questions first: a cancel leaves every window open, none closed before it.
    if (!QueryCloseChildWindows()) return false;
    // Closing one window may delete others in the list. The QPointers turn null for those, and the
    // loop below steps over them.
    QList<QPointer<QMdiSubWindow>> children;
    for (QMdiSubWindow* child : childrenButBrowser(mdiChildren()))
        children << child;
    // close can still refuse after the questions were answered; the loop then stops and reports
    // false, and windows closed before it stay closed.
    for (const QPointer<QMdiSubWindow>& child : children)
        if (child && !child->close()) return false;
    return true;
}

void TfrmMain::ShowNotAvailableMessage()
{
    ShowMsg(QStringLiteral("この機能は、現在のバージョンではご使用になれません！"), 2);
}

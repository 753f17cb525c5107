#pragma once
// The window openers of the main window: find an open MDI child by its class (and,
// for object windows, by its keys) and bring it forward, or create a new one; create,
// show and free the modal dialogs; and small helpers over the open children.
//
// The windows themselves live in the layers above the shell (SQL editor, object
// browser, object editors, administration, text tools). Each of them registers its
// window class here at start-up: how to recognise an instance, which keys it shows,
// how to create it and the operations the main window calls on it. A class that is
// not registered yet cannot be opened; the menu commands bound to it are disabled.
#include <QList>
#include <QMdiSubWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zelvar::shell {

// The keys by which an open object window is found (compared as exact texts and integers).
struct WindowKeys {
    QString owner;
    QString name;
    int typeCode = -1;
    QString mode;
};

// What a window or dialog is created with.
struct WindowArgs {
    // The owner component: the main window, or nullptr for the application object.
    QWidget* owner = nullptr;
    QString objectOwner;
    QString objectName;
    int typeCode = -1;
    QString mode;
    bool flag = false; // fetch-all flag, show-object-buttons flag
    QString text;      // SQL text, script path, object type name
    QStringList lines; // statement list
    int page = 0;      // options page
    void* grid = nullptr;
    void* dataSource = nullptr;
    QWidget* first = nullptr; // a pair of editors
    QWidget* second = nullptr;
    QStringList* editedLines = nullptr; // a list the dialog edits in place
};

// One window class of a higher layer.
struct WindowClass {
    // True when the MDI child (the sub-window, or the widget inside it) is an instance.
    std::function<bool(QWidget*)> isInstance;
    // The keys an instance shows; empty for windows found by class only.
    std::function<WindowKeys(QWidget*)> keysOf;
    // Creates the window (an MDI child shows itself) and returns it; for a modal
    // dialog: creates it, shows it modally, frees it and returns the modal result.
    std::function<QWidget*(const WindowArgs&)> create;
    std::function<int(const WindowArgs&)> showModal;
    // Further operations by name (for example "SetSQLText", "ApplySettings").
    std::map<QString, std::function<void(QWidget*, const WindowArgs&)>> operations;
};

// Registers (or replaces) a window class under its class name ("TfrmGrep").
void registerWindowClass(const QString& className, WindowClass windowClass);
void unregisterWindowClass(const QString& className);
// The registered class, or nullptr.
const WindowClass* findWindowClass(const QString& className);
// Whether the class can be opened (registered with a creator or a modal runner).
bool windowClassAvailable(const QString& className);

// Commands bound to their targets. A command (an action, a menu's action or a button)
// that opens a window or calls an action module is bound to those window classes and
// module ids; it is enabled only while every one of them is registered or loaded, and
// disabled with its menu item, tool button and shortcut otherwise. Its own rule is kept
// with it, so that a class registering later (or a module loading) enables the command
// at once by that rule, without its window updating it.
void bindCommandTargets(QObject* command, const QStringList& windowClasses,
                        const QList<int>& actionModules = {});
// A command whose own flow is not built yet: it stays disabled whatever registers.
void markCommandUnbuilt(QObject* command);
bool commandUnbuilt(const QObject* command);
// Whether the command is bound (to targets, or as not built).
bool commandBound(const QObject* command);
// The window classes and module ids the command is bound to.
QStringList commandWindowClasses(const QObject* command);
QList<int> commandActionModules(const QObject* command);
// Whether every target of the command is there and its flow is built (true for a
// command without a binding).
bool commandTargetsAvailable(const QObject* command);
// Enables the command when its rule holds and its targets are there; the rule is kept
// for later refreshes.
void setCommandEnabled(QObject* command, bool rule);
// The rule last set for the command (its enabled state when none was set).
bool commandRule(const QObject* command);
// Applies every bound command's kept rule again (after a class registered or
// unregistered, or the action modules loaded).
void refreshBoundCommands();

// The window of the type T behind an MDI child: the sub-window itself or its widget.
template <typename T> T* windowAs(QWidget* w)
{
    if (!w) return nullptr;
    if (T* t = dynamic_cast<T*>(w)) return t;
    if (auto* sub = dynamic_cast<QMdiSubWindow*>(w)) return dynamic_cast<T*>(sub->widget());
    return nullptr;
}

// A class test for a concrete window type: the sub-window or the widget inside it.
template <typename T> std::function<bool(QWidget*)> instanceOf()
{
    return [](QWidget* w) { return windowAs<T>(w) != nullptr; };
}

// The keys of an object editor window (TfrmSubClassMDIForm): owner, name, type code, mode.
WindowKeys subClassFormKeys(QWidget* window);

// The open MDI children of the main window in the platform's child order: the
// front-most first.
QList<QMdiSubWindow*> mdiChildren();
// The first open instance of the class (with the keys, when given), or nullptr.
QMdiSubWindow* findChildWindow(const QString& className);
QMdiSubWindow* findChildWindow(const QString& className, const std::function<bool(const WindowKeys&)>& match);
// Runs a named operation of the class on a window; false when the class or the
// operation is not registered.
bool callWindowOperation(const QString& className, const QString& operation, QWidget* window,
                         const WindowArgs& args = {});
// Brings an MDI child forward.
void showChildWindow(QWidget* window);

// The last instance each opener created, by class name (set by the openers; nothing
// relies on it for finding windows).
QWidget* lastCreatedWindow(const QString& className);

// Object list views show one object per item: the caption (column 0) is the object
// name, column 1 the owner, and the item's data of this role in column 0 the image
// index, which is the object-type code (27 a dictionary view given by name, 28 a
// synonym of a dictionary view).
constexpr int ImageIndexRole = Qt::UserRole + 1;
int listItemImageIndex(const QTreeWidgetItem* item);
QList<QTreeWidgetItem*> selectedListItems(QTreeWidget* listView);
// The windows that opening objects of these images opens (TfrmMain::OpenSelectedObjects):
// the table view, the object editors; none for an image that shows the not-available
// message. With no images: the table view.
QStringList openerClassesOf(const QList<int>& images);
// The property dialogs of tables and views (ShowSelectedObjectProperties, ShowPropertiesByName).
QStringList propertyDialogClasses();
// The editor window of an object-type code; empty for a type without an editor (the
// not-available message).
QString editorClassOf(int typeCode);

// The two SQL editor windows whose texts the text compare window compares.
extern QWidget* CompareSourceEditor;
extern QWidget* CompareTargetEditor;

} // namespace zelvar::shell

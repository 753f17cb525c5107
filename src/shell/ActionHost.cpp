/*
 * Finds the module libraries by file name, loads them and keeps a list entry for those that report
 * an action id. Later calls look an export up by its name at the moment of the call and do nothing
 * when it is absent. Dispatch by action id goes through FindActionIndex, which gives a position,
 * and ActionExport, which gives the address there; notifications walk the whole list instead. The
 * list pointer is the shared state: it is null until CreateActionList and again after
 * FreeActionList, and its readers test for that.
 */
#include "ActionHost.h"

#include "HostCallbacks.h"
#include "WindowOpeners.h"

#include "core/Settings.h"
#include "core/ShellHooks.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

std::unique_ptr<std::vector<TActionInfo>> ActionModuleList;

namespace {

using zelvar::shell::ModuleTable;

// The libraries are never unloaded: their objects live until the process ends.
std::vector<std::unique_ptr<QLibrary>>& loadedActionLibraries()
{
    // Owning pointers keep each QLibrary at its address while the vector grows, so the raw Module
    // pointers in the action list stay valid.
    static std::vector<std::unique_ptr<QLibrary>> libraries;
    return libraries;
}

// The cast is unchecked: F must match the signature the module exports under that name. A null
// module or an unknown name gives nullptr.
template <typename F> F lookUp(QLibrary* module, const char* name)
{
    return module ? reinterpret_cast<F>(module->resolve(name)) : nullptr;
}

void notifyAll(const char* exportName)
{
    if (!ActionModuleList) return;
    // A module may not change the list, but copying keeps the walk safe if one does.
    const std::vector<TActionInfo> modules = *ActionModuleList;
    for (const TActionInfo& info : modules)
        if (auto f = lookUp<TModuleNotify>(info.Module, exportName)) f();
}

} // namespace

bool IsModuleFileName(const QString& fileName)
{
    // Only the part after the last dot counts: "tool.SO" passes, while "tool.so.1" has the suffix
    // "1" and is refused.
    return QFileInfo(fileName).suffix().compare(QLatin1String("so"), Qt::CaseInsensitive) == 0;
}

QString GetActionFolder()
{
    return ProgramFolder + QStringLiteral("/BIN/");
}

void CreateActionList()
{
    ActionModuleList = std::make_unique<std::vector<TActionInfo>>();
}

void LoadActions()
{
    if (!ActionModuleList) CreateActionList();
    zelvar::core::mainForm().ShowStartupStatus(QStringLiteral("アクションを読込み中です ..."));
    const QDir folder(GetActionFolder());
    // Sorting by name fixes the load order, and so which module answers when two report the same
    // id: FindActionIndex returns the first.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!IsModuleFileName(entry.fileName())) continue;
        int32_t actionId = -1;
        auto library = std::make_unique<QLibrary>(GetActionFolder() + entry.fileName());
        // Must be set before load(): a library with unresolved symbols then fails there and is
        // skipped, rather than failing at a later call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load()) continue;
        QLibrary* module = library.get();
        loadedActionLibraries().push_back(std::move(library));
        bool listed = false;
        if (auto queryStatus = lookUp<TActionQueryStatus>(module, "QueryStatus")) {
            const char16_t* name = queryStatus(&actionId);
            ActionModuleList->push_back({module, actionId, entry.absoluteFilePath(), name});
            listed = true;
        }
        // A module without QueryStatus gets the callbacks too. They are registered before OnCreate
        // so that the module can already use them there.
        zelvar::shell::registerHostCallbacks(*module, ModuleTable::Action);
        zelvar::core::mainForm().ShowStartupStatus(
            QStringLiteral("アクション (%1) を組み込みました。").arg(entry.fileName()));
        if (listed) NotifyActionCreate(int(ActionModuleList->size()) - 1);
    }
    zelvar::core::mainForm().ShowStartupStatus(QStringLiteral("すべてのアクションが組み込まれました。"));
    // The commands of the modules now loaded are enabled by their rules.
    zelvar::shell::refreshBoundCommands();
}

int FindActionIndex(int actionId)
{
    if (!ActionModuleList) return -1;
    for (size_t i = 0; i < ActionModuleList->size(); ++i)
        if ((*ActionModuleList)[i].ActionId == actionId) return int(i);
    return -1;
}

void* ActionExport(int index, const char* name)
{
    // The range test lets callers pass the result of FindActionIndex straight on: an unknown id
    // arrives as -1 and yields nullptr.
    if (!ActionModuleList || index < 0 || index >= int(ActionModuleList->size())) return nullptr;
    QLibrary* module = (*ActionModuleList)[size_t(index)].Module;
    return module ? reinterpret_cast<void*>(module->resolve(name)) : nullptr;
}

void NotifyActionCreate(int index)
{
    if (auto f = reinterpret_cast<TModuleNotify>(ActionExport(index, "OnCreate"))) f();
}

void NotifyActionsActivate()
{
    notifyAll("OnActivate");
}

void NotifyActionsDeactivate()
{
    notifyAll("OnDeactivate");
}

void ActionsConnectionChanged()
{
    notifyAll("OnConnectionChange");
}

void NotifyActionsDestroy()
{
    notifyAll("OnDestroy");
    FreeActionList();
}

void ClearActionList()
{
    if (ActionModuleList) ActionModuleList->clear();
}

void FreeActionList()
{
    ClearActionList();
    ActionModuleList.reset();
    // Refreshed after the reset, so the command rules are evaluated with no module listed.
    zelvar::shell::refreshBoundCommands();
}

int ActionExecute(int actionId, int command)
{
    const int index = FindActionIndex(actionId);
    if (index < 0) return -1;
    auto f = reinterpret_cast<TModuleMenuClick>(ActionExport(index, "OnMenuClick"));
    return f ? f(command) : 0;
}

void ActionExecuteObjectCreator(int actionId, int kind, const QString& mode, const QString& user,
                                const QString& name, const QString& server)
{
    auto f = reinterpret_cast<TActionObjectCreatorClick>(
        ActionExport(FindActionIndex(actionId), "OnObjectCreatorClick"));
    if (!f) return;
    // The pointers refer to the strings' own buffers, which the arguments keep alive during the
    // call.
    auto u16 = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
    f(kind, u16(mode), u16(user), u16(name), u16(server));
}

void ActionExecuteGrantPriv(int actionId, int kind, const QString& name)
{
    auto f =
        reinterpret_cast<TActionGrantPrivClick>(ActionExport(FindActionIndex(actionId), "OnGrantPrivClick"));
    if (f) f(kind, reinterpret_cast<const char16_t*>(name.utf16()));
}

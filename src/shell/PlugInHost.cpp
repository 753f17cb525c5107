/*
 * Loads the plug-in libraries of the plug-in folder, gives them menu items and passes events of
 * the main window on to them. ReadPlugInList fills PlugInList from the settings; LoadPlugIns then
 * ties these records to libraries and collects their menu entries in PlugInMenuList. The load
 * index links the two lists. A click goes from the item's menu id to its entry, from there by load
 * index to the plug-in, and ends in the library's OnMenuClick. ShutdownPlugIns saves the list
 * before it notifies and unloads the libraries.
 */
#include "PlugInHost.h"

#include "ActionHost.h"
#include "HostCallbacks.h"
#include "Main.h"
#include "MainHooks.h"
#include "MainMenu.h"

#include "core/Settings.h"
#include "core/SettingsValues.h"
#include "core/ShellHooks.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

// Null before the list is created and again after UnloadPlugIns, so functions test it before use.
std::unique_ptr<std::vector<TPlugInInfo>> PlugInList;
// An entry's MenuId is its position in this vector. Removing or reordering single entries would
// send clicks to the wrong plug-in.
std::vector<TPlugInMenuItem> PlugInMenuList;

namespace {

using zelvar::shell::ModuleTable;

const QString kPlugIns = QStringLiteral("PlugIns");
constexpr const char16_t* kNoVersion = u"バージョン情報が設定されていません！";
const char* const kPlugInItemProperty = "zelvarPlugInItem";

// Every plug-in library loaded in this run (with or without a record), unloaded at
// shutdown.
std::vector<std::unique_ptr<QLibrary>>& plugInLibraries()
{
    static std::vector<std::unique_ptr<QLibrary>> libraries;
    return libraries;
}

// The menu items made for plug-in entries, wherever they were placed.
std::vector<QPointer<QAction>>& createdItems()
{
    // A QPointer turns null when its menu deletes the action first, so RemovePlugInMenuItems
    // cannot delete an item twice.
    static std::vector<QPointer<QAction>> items;
    return items;
}

// A missing module and a missing export both give null, so callers test one result. The cast is
// unchecked: F must match the signature the library exports.
template <typename F> F plugInHostLookUp(QLibrary* module, const char* name)
{
    return module ? reinterpret_cast<F>(module->resolve(name)) : nullptr;
}

bool isEmptyText(const char16_t* text)
{
    return !text || *text == 0;
}

// Compares the path text exactly; a saved path matches only if it is spelled the way LoadPlugIns
// builds it, folder plus file name.
int indexOfPlugInFile(const QString& path)
{
    if (!PlugInList) return -1;
    for (size_t i = 0; i < PlugInList->size(); ++i)
        if ((*PlugInList)[i].LibraryPath == path) return int(i);
    return -1;
}

const char16_t* getPlugInVersion(QLibrary* module)
{
    auto version = plugInHostLookUp<TPlugInVersion>(module, "PlugInVersion");
    return version ? version() : kNoVersion;
}

// Calls the export of every loaded plug-in (enabled ones only when asked), in list order.
void notifyPlugIns(const char* exportName, bool enabledOnly)
{
    if (!PlugInList) return;
    // The modules are copied first, so an export that changes PlugInList while it runs cannot
    // invalidate the loop.
    std::vector<std::pair<QLibrary*, bool>> modules;
    for (const TPlugInInfo& info : *PlugInList)
        modules.emplace_back(info.Module, info.Enabled);
    for (const auto& [module, enabled] : modules)
        if (module && (enabled || !enabledOnly))
            if (auto f = plugInHostLookUp<TModuleNotify>(module, exportName)) f();
}

QAction* newPlugInMenuItem(QMenu* menu, int menuId, const QString& caption)
{
    const bool separator = caption.isEmpty() || caption == QLatin1String("-");
    // A separator has no text: a styled menu would draw its text as a section title.
    auto* item = new QAction(separator ? QString() : caption, menu);
    // PlugInClick reads this id back to find the entry.
    item->setData(menuId);
    item->setProperty(kPlugInItemProperty, true);
    if (separator)
        item->setSeparator(true);
    else
        QObject::connect(item, &QAction::triggered, item, [item] { PlugInClick(item); });
    menu->addAction(item);
    createdItems().emplace_back(item);
    return item;
}

QString withoutHotKeys(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// The top-level menu whose caption, without hot-key marks, equals the text ignoring case.
QMenu* topLevelMenu(TfrmMain& form, const QString& caption)
{
    // Both captions lose their hot-key marks, so "&File" in the menu bar matches "file". A caption
    // that matches nothing ends in the plug-in menu.
    const QString wanted = withoutHotKeys(caption);
    for (QAction* action : form.MainMenu->actions())
        if (action->menu() && withoutHotKeys(action->text()).compare(wanted, Qt::CaseInsensitive) == 0)
            return action->menu();
    return form.miPlugIn;
}

void placeEntry(TfrmMain& form, TPlugInMenuItem& entry)
{
    AddPlugInMenuItem(form, entry.MenuId, QString::fromUtf16(entry.MenuPath));
}

} // namespace

QString GetPlugInFolder()
{
    return ProgramFolder + QStringLiteral("/PLUGINS/");
}

void CreatePlugInList()
{
    PlugInList = std::make_unique<std::vector<TPlugInInfo>>();
}

// Rebuilds the list from items of the form "flag,path". Records have no library yet; LoadPlugIns
// adds it.
void ReadPlugInList()
{
    if (!PlugInList) CreatePlugInList();
    PlugInList->clear();
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        const int count = zelvar::core::readItemCount(ini, kPlugIns, QStringLiteral("Count"));
        for (int n = 0; n < count; ++n) {
            const QString item =
                ini.ReadString(kPlugIns, QStringLiteral("Item") + QString::number(n), QString());
            // Splits at the first comma, so the path may contain more of them: "1,/opt/a,b.so" is
            // an enabled plug-in with the path "/opt/a,b.so".
            const qsizetype comma = item.indexOf(QLatin1Char(','));
            if (comma < 0) continue;
            const QString path = item.mid(comma + 1);
            // Entries whose file is gone are dropped here, and so also vanish from the settings at
            // the next WritePlugInList.
            if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
            TPlugInInfo info;
            info.LibraryPath = path;
            // Only the exact text "1" enables a plug-in.
            info.Enabled = item.left(comma) == QLatin1String("1");
            PlugInList->push_back(info);
        }
    });
}

void WritePlugInList()
{
    if (!PlugInList) return;
    zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
        // The old items go, but the section keeps its place in the file: a run that
        // changed nothing writes the file back as it was.
        QStringList keys;
        // Without the deletion a shorter list would leave old keys behind: going from three
        // plug-ins to two, Item2 would stay.
        ini.ReadSection(kPlugIns, keys);
        for (const QString& key : keys)
            ini.DeleteKey(kPlugIns, key);
        ini.WriteInteger(kPlugIns, QStringLiteral("Count"), int(PlugInList->size()));
        for (size_t i = 0; i < PlugInList->size(); ++i) {
            const TPlugInInfo& info = (*PlugInList)[i];
            ini.WriteString(kPlugIns, QStringLiteral("Item") + QString::number(i),
                            (info.Enabled ? QStringLiteral("1,") : QStringLiteral("0,")) + info.LibraryPath);
        }
    });
}

// Loads each module file in the folder, matches it with its saved record, collects its menu
// entries and starts it if it is enabled. Disabled plug-ins are loaded as well, but get no menu
// items and no OnCreate call.
void LoadPlugIns(TfrmMain& form)
{
    if (!PlugInList) CreatePlugInList();
    auto& splash = zelvar::core::mainForm();
    splash.ShowStartupStatus(QStringLiteral("プラグインを読込み中です ..."));
    // Menu ids start again at 0 below, so items left from an earlier load would point at the wrong
    // entries.
    RemovePlugInMenuItems();
    PlugInMenuList.clear();
    int loadIndex = 0;
    int nextMenuId = 0;
    // Sorting by name makes the load indexes follow the file names.
    const QFileInfoList entries =
        QDir(GetPlugInFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!IsModuleFileName(entry.fileName())) continue;
        const QString path = GetPlugInFolder() + entry.fileName();
        auto library = std::make_unique<QLibrary>(path);
        // Makes a library with unresolved symbols fail at load, where it is skipped, and not later
        // in the middle of a call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        // A library that fails to load uses up no load index.
        if (!library->load()) continue;
        QLibrary* module = library.get();
        // The vector owns the QLibrary object from here on; module stays valid because growing the
        // vector moves only the owning pointers.
        plugInLibraries().push_back(std::move(library));

        int record = -1;
        // A library without QueryStatus gets no record. It stays loaded, but its menu entries are
        // not placed and its OnCreate is not called.
        if (auto queryStatus = plugInHostLookUp<TPlugInQueryStatus>(module, "QueryStatus")) {
            record = indexOfPlugInFile(path);
            const char16_t* name = queryStatus(loadIndex);
            // A plug-in not yet in the settings is added as enabled.
            if (record < 0) {
                PlugInList->push_back({});
                record = int(PlugInList->size()) - 1;
                (*PlugInList)[size_t(record)].LibraryPath = path;
                (*PlugInList)[size_t(record)].Enabled = true;
            }
            // Taken only after the push_back above, which may move the records.
            TPlugInInfo& info = (*PlugInList)[size_t(record)];
            info.Module = module;
            info.LoadIndex = loadIndex;
            info.DisplayName = name ? name : u"";
            info.Version = getPlugInVersion(module);
        }
        if (auto createMenuItem = plugInHostLookUp<TPlugInCreateMenuItem>(module, "CreateMenuItem")) {
            // All 99 numbers are asked for, since an empty path is just a gap and does not end the
            // plug-in's items.
            for (int item = 1; item <= 99; ++item) {
                const char16_t* menuPath = createMenuItem(item);
                if (isEmptyText(menuPath)) continue;
                TPlugInMenuItem entry;
                entry.LoadIndex = loadIndex;
                entry.ItemNumber = item;
                entry.MenuPath = menuPath;
                entry.MenuId = nextMenuId++;
                PlugInMenuList.push_back(entry);
                if (record >= 0 && (*PlugInList)[size_t(record)].Enabled)
                    placeEntry(form, PlugInMenuList.back());
            }
        }
        // The callbacks are registered before OnCreate, so the plug-in can already call the host
        // from there.
        zelvar::shell::registerHostCallbacks(*module, ModuleTable::PlugIn);
        splash.ShowStartupStatus(QStringLiteral("プラグイン (%1) を組み込みました。").arg(entry.fileName()));
        if (record >= 0 && (*PlugInList)[size_t(record)].Enabled)
            if (auto onCreate = plugInHostLookUp<TModuleNotify>(module, "OnCreate")) onCreate();
        ++loadIndex;
    }
    // Puts the records in load order. Positions in the list change here, so record numbers taken
    // in the loop are no longer valid.
    std::stable_sort(PlugInList->begin(), PlugInList->end(),
                     [](const TPlugInInfo& a, const TPlugInInfo& b) { return a.LoadIndex < b.LoadIndex; });
    splash.ShowStartupStatus(QStringLiteral("すべてのプラグインが組み込まれました。"));
    if (StartupLogonSource == 1 || StartupLogonSource == 2)
        splash.ShowStartupStatus(QStringLiteral("データベースに接続中です ..."));
}

TPlugInInfo* PlugInOfLoadIndex(int loadIndex)
{
    if (!PlugInList) return nullptr;
    // Testing Module keeps out records from the settings whose library was not loaded. The
    // returned pointer lasts only until the list changes.
    for (TPlugInInfo& info : *PlugInList)
        if (info.Module && info.LoadIndex == loadIndex) return &info;
    return nullptr;
}

// Turns a menu path into items: "Export" goes into the plug-in menu, "File/Export" puts Export
// into the top-level menu captioned File. An id outside PlugInMenuList is ignored.
void AddPlugInMenuItem(TfrmMain& form, int menuId, const QString& menuPath)
{
    if (menuId < 0 || menuId >= int(PlugInMenuList.size())) return;
    TPlugInMenuItem& entry = PlugInMenuList[size_t(menuId)];
    const QStringList parts = menuPath.split(QLatin1Char('/'));
    if (parts.size() == 1) {
        entry.MenuItem = newPlugInMenuItem(form.miPlugIn, menuId, menuPath);
        return;
    }
    QMenu* top = topLevelMenu(form, parts.first());
    // Each part after the first becomes an item directly in the top menu; no submenus are made.
    // All of them carry the same menu id.
    for (qsizetype i = 1; i < parts.size(); ++i)
        entry.MenuItem = newPlugInMenuItem(top, menuId, parts[i]);
}

void RemovePlugInMenuItems()
{
    std::vector<QPointer<QAction>> items;
    // The shared list is emptied before anything is deleted. Deleting an action also takes it out
    // of the menu that shows it.
    items.swap(createdItems());
    for (const QPointer<QAction>& item : items)
        delete item.data();
    for (TPlugInMenuItem& entry : PlugInMenuList)
        entry.MenuItem = nullptr;
}

// Makes the items anew from the entries collected at load time, so a changed Enabled flag reaches
// the menu without loading any library again.
void RebuildPlugInMenu(TfrmMain& form)
{
    RemovePlugInMenuItems();
    if (!PlugInList) return;
    for (const TPlugInInfo& info : *PlugInList) {
        if (!info.Module || !info.Enabled) continue;
        for (TPlugInMenuItem& entry : PlugInMenuList)
            if (entry.LoadIndex == info.LoadIndex) placeEntry(form, entry);
    }
}

void NotifyPlugInsActivate()
{
    // Passing false reaches disabled plug-ins too; only the connection change is limited to
    // enabled ones.
    notifyPlugIns("OnActivate", false);
}

void NotifyPlugInsDeactivate()
{
    notifyPlugIns("OnDeactivate", false);
}

void PlugInsConnectionChanged()
{
    notifyPlugIns("OnConnectionChange", true);
}

void ShutdownPlugIns()
{
    // Saving comes first because UnloadPlugIns resets PlugInList, after which there is nothing to
    // write. OnDestroy must run while the libraries are still loaded.
    WritePlugInList();
    notifyPlugIns("OnDestroy", false);
    UnloadPlugIns();
}

void UnloadPlugIns()
{
    // No menu item may reach a library once it is gone.
    RemovePlugInMenuItems();
    PlugInMenuList.clear();
    PlugInList.reset();
    std::vector<std::unique_ptr<QLibrary>> libraries;
    libraries.swap(plugInLibraries());
    // Destroying a QLibrary object does not unload the library, so unload is called explicitly.
    for (auto& library : libraries)
        library->unload();
}

// Lists a plug-in's entries one per line, for example "1: File/Export", whether or not they are
// placed in a menu.
QString GetPlugInMenuText(int loadIndex)
{
    QString text;
    for (const TPlugInMenuItem& entry : PlugInMenuList)
        if (entry.LoadIndex == loadIndex)
            text +=
                QStringLiteral("%1: %2\r\n").arg(entry.ItemNumber).arg(QString::fromUtf16(entry.MenuPath));
    return text;
}

QAction* FindPlugInItem(int loadIndex, int itemNumber)
{
    for (const TPlugInMenuItem& entry : PlugInMenuList) {
        if (entry.LoadIndex != loadIndex || entry.ItemNumber != itemNumber) continue;
        const TPlugInInfo* plugIn = PlugInOfLoadIndex(loadIndex);
        // The item is null if the entry was never placed; for a disabled plug-in the result is
        // null as well.
        if (plugIn && plugIn->Enabled) return entry.MenuItem.data();
    }
    return nullptr;
}

void EnablePlugInMenuItem(int loadIndex, int itemNumber, bool enabled)
{
    if (QAction* item = FindPlugInItem(loadIndex, itemNumber)) item->setEnabled(enabled);
}

void PlugInClick(QAction* item)
{
    if (!item) return;
    const int menuId = item->data().toInt();
    if (menuId < 0 || menuId >= int(PlugInMenuList.size())) return;
    const TPlugInMenuItem& entry = PlugInMenuList[size_t(menuId)];
    // The plug-in is looked up at every click, so an item whose plug-in has no loaded record does
    // nothing.
    const TPlugInInfo* plugIn = PlugInOfLoadIndex(entry.LoadIndex);
    if (!plugIn) return;
    if (auto click = plugInHostLookUp<TModuleMenuClick>(plugIn->Module, "OnMenuClick"))
        click(entry.ItemNumber);
}

void ApplyPlugInChecks(const QList<bool>& checks)
{
    if (!PlugInList) return;
    // The checks match the records by position, so they must be in the list's current order.
    // Records beyond the end of checks keep their flag. The menu follows only after
    // RebuildPlugInMenu.
    for (qsizetype i = 0; i < checks.size() && i < qsizetype(PlugInList->size()); ++i)
        (*PlugInList)[size_t(i)].Enabled = checks[i];
}

int LoadedPlugInCount()
{
    if (!PlugInList) return 0;
    // Counts disabled plug-ins too, but not libraries without a record.
    return int(std::count_if(PlugInList->begin(), PlugInList->end(),
                             [](const TPlugInInfo& info) { return info.Module != nullptr; }));
}

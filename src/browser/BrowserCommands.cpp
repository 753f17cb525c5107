/*
 * Turns snapshots of the browser's state into sets of menu item names, and holds the small rules
 * the commands need once they run. For each menu one function names the governed items and another
 * starts from an empty set and adds what may show, so anything not returned is meant to stay
 * hidden. Nothing is kept between calls: only pushFilterHistory changes an argument, and
 * runItemLoop acts solely through the callbacks it is given.
 */
#include "browser/BrowserCommands.h"
#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"
#include "core/SettingsHistory.h"

namespace zelvar::browser {

// Has to hold each name visibleListPopupItems can return, so a new item belongs in both functions.
QStringList listPopupItems()
{
    using namespace listItem;
    return {NewObject,
            CopyNames,
            CopyList,
            CopyComments,
            SelectAll,
            CopyObject,
            Edit,
            Delete,
            OpenData,
            OpenAllRows,
            OpenFirstRows,
            TableCopy,
            TableCopySeparator,
            RowCount,
            Task,
            EnableTrigger,
            DisableTrigger,
            EnableConstraint,
            DisableConstraint,
            Grant,
            CreateSynonym,
            Compile,
            Script,
            ScriptShow,
            DataOutput,
            Loader,
            TableSpec,
            HighWaterMark,
            Fragmentation,
            Truncate,
            Analyze,
            DeleteStatistics,
            Rebuild,
            Monitoring,
            ChangeTablespace,
            SQLGeneration,
            ColumnList,
            Comments,
            Bookmark,
            Properties};
}

bool CanOpenData(int itemType, int listKind)
{
    switch (itemType) {
    case 0:
    case 2:
        return true;
    case 1:
    case 12:
    case 15:
        // These types qualify only in a list of their own kind: type 1 opens from list kind 1 but
        // not from list kind 0.
        return listKind == itemType;
    case 22:
    case 23:
    case 24:
    case 25:
    case 27:
    case 28:
        return true;
    default:
        return false;
    }
}

QSet<QString> visibleListPopupItems(const ListPopupState& s)
{
    using namespace listItem;
    QSet<QString> v;
    if (!s.nodeSelected) return v;
    const bool ro = s.readOnly;
    // Depends on the node alone, so it is decided before the return that needs a selection; an
    // empty list still offers it.
    if (!s.dictionaryNode && !ro) v << NewObject;
    const bool any = s.selectedCount > 0;
    if (any) v << CopyNames << CopyList << CopyComments;
    if (s.itemCount > 0) v << SelectAll;
    // The rules below read the selected item's type, so they need a selection and a typed node.
    // With type code -1 a selection keeps just the items added above.
    if (!any || s.nodeTypeCode == -1) return v;

    // Type of the first selected item only; a mixed selection is judged by it.
    const int t = s.itemType;
    const bool several = s.selectedCount > 1;
    const bool table = t == 0, view = t == 2, tableOrView = table || view;
    auto show = [&v](bool on, std::initializer_list<QString> items) {
        if (on)
            for (const QString& i : items)
                v << i;
    };
    show(!several && !s.dictionaryNode && !ro, {CopyObject});
    // Types 27 and 28 open data and can be scripted, yet fall outside this range and get neither
    // item.
    show(!s.dictionaryNode && !ro && t >= 0 && t <= 25, {Edit, Delete});
    show(CanOpenData(t, s.listKind), {OpenData, OpenAllRows});
    show(CanOpenData(t, s.listKind) && !several, {OpenFirstRows});
    show(!ro, {TableCopySeparator});
    show(!several && table && !ro, {TableCopy});
    show(!several && tableOrView, {RowCount});
    show(s.nodeTypeCode != 21, {Task});
    show(t == 12 && !ro, {EnableTrigger, DisableTrigger});
    // Tests the node, not the item type: code 21 swaps Task for this pair.
    show(s.nodeTypeCode == 21 && !ro, {EnableConstraint, DisableConstraint});
    show(!several && IsGrantableType(t) && !ro, {Grant});
    show((t == 0 || t == 2 || t == 6 || t == 7 || t == 8 || t == 10 || t == 13 || t == 15) && !ro,
         {CreateSynonym});
    show(IsCompilableType(t) && !ro, {Compile});
    const bool scripted = (t >= 0 && t <= 20) || t == 27 || t == 28;
    show(scripted, {Script});
    show(scripted && !several, {ScriptShow});
    show(!several && tableOrView && !ro, {DataOutput});
    show(table && !ro, {Loader});
    show(s.nodeTypeCode == 0 || s.nodeTypeCode == 2 || t == 27 || t == 28, {TableSpec});
    // No read-only test here, unlike Truncate below, so a DBA logon that is read-only still gets
    // both.
    show(!several && s.dba && (t == 0 || t == 1 || t == 14), {HighWaterMark, Fragmentation});
    show(!several && (t == 0 || t == 14) && !ro, {Truncate});
    show((t == 0 || t == 1 || t == 14) && !ro, {Analyze, DeleteStatistics});
    show(t == 1 && !ro, {Rebuild, Monitoring});
    show(s.dba && (t == 0 || t == 1) && !ro, {ChangeTablespace});
    show(!ro && tableOrView, {SQLGeneration});
    const bool columns = !several && (t == 0 || t == 2 || t == 15 || t == 27 || t == 28);
    show(columns, {ColumnList});
    show(columns && !ro, {Comments});
    show(s.showBookmark, {Bookmark});
    show(!several && (t == 0 || t == 2 || t == 27 || t == 28), {Properties});
    return v;
}

QStringList treePopupItems()
{
    using namespace treeItem;
    return {Disconnect,   CopyNodeName, NewObject,    SQLEditor,    ScriptRunner, ColumnFind,
            ObjectSearch, Grep,         SQLReference, ObjectWatch,  Extents,      Recyclebin,
            DatabaseInfo, NlsPara,      UserInfo,     TabSpaceInfo, SessionInfo};
}

QSet<QString> visibleTreePopupItems(const TreePopupState& s)
{
    using namespace treeItem;
    QSet<QString> v;
    const QStringList admin{DatabaseInfo, NlsPara, UserInfo, TabSpaceInfo, SessionInfo};
    switch (s.node) {
    case TreePopupState::None:
        break;
    case TreePopupState::Root:
        v << Disconnect;
        break;
    case TreePopupState::Connection:
        v << Disconnect << CopyNodeName;
        if (s.dba)
            for (const QString& a : admin)
                v << a;
        if (s.dba && !s.readOnly) v << Recyclebin;
        break;
    case TreePopupState::Schema:
        v << CopyNodeName;
        break;
    case TreePopupState::Other:
        // A dictionary node loses only this item; the other rules of this case ignore that flag.
        if (!s.dictionaryNode && !s.readOnly) v << NewObject;
        v << SQLEditor << ColumnFind << ObjectSearch << Grep << SQLReference;
        if (!s.readOnly) v << ScriptRunner;
        if (s.dba && !s.readOnly) v << ObjectWatch << Extents << Recyclebin;
        // Here the admin items need an admin node as well as a DBA logon; on a connection node the
        // logon is enough.
        if (s.dba && s.adminNode)
            for (const QString& a : admin)
                v << a;
        break;
    }
    return v;
}

QString newObjectCaption(int typeCode)
{
    // The negative test comes first, so ObjectTypeCaption is never asked about -1; a code without
    // a caption also gets the plain text.
    if (typeCode < 0 || ObjectTypeCaption(typeCode).isEmpty()) return QStringLiteral("新規作成(&N)...");
    return QStringLiteral("新規%1(&N)...").arg(ObjectTypeCaption(typeCode));
}

QString pushFilterHistory(QStringList& history, const QString& text)
{
    const QString upper = text.toUpper();
    if (upper.isEmpty()) return upper;
    // Must run before the prepend, or the new entry would go too. The match is exact, so an entry
    // stored in lower case would stay.
    history.removeAll(upper);
    history.prepend(upper);
    // With 32 entries a new text makes 33 and the oldest goes; repeating a stored one keeps 32 and
    // drops nothing.
    while (history.size() > 32)
        history.removeLast();
    return upper;
}

bool runItemLoop(int count, const std::function<bool(int)>& step, OnFailure onFailure,
                 const std::function<bool()>& askContinue)
{
    for (int i = 0; i < count; ++i) {
        if (step(i)) continue;
        if (onFailure == OnFailure::Stop) return false;
        // A missing askContinue counts as a no; calling an empty std::function would throw.
        if (onFailure == OnFailure::Ask && !(askContinue && askContinue())) return false;
    }
    // Does not mean success: under Continue, three items with the second failing still give true,
    // as does a count of zero.
    return true;
}

DropOptions dropOptionsOf(const QStringList& checkedBoxes)
{
    DropOptions o;
    // Names must match exactly, case included, so renaming a check box in the dialog means
    // changing it here; an absent name leaves its option false.
    o.first = checkedBoxes.contains(QStringLiteral("cbCascade1"));
    o.second = checkedBoxes.contains(QStringLiteral("cbCascade2"));
    o.ignoreErrors = checkedBoxes.contains(QStringLiteral("cbDropError"));
    return o;
}

bool dropPurges(bool server10OrLater, const DropOptions& options)
{
    // Valid for tables only, since for clusters the second box means something else. Version 10
    // with the box clear purges; with it checked, or on an older server, it does not.
    return server10OrLater && !options.second;
}

} // namespace zelvar::browser

/*
 * Binds the settings of the desktop, object tree, compare colours and network access to ini keys,
 * and keeps a bit mask of the object kinds in step with their switches. Each section has one
 * builder function that ties key, variable and default together, and the same builder serves
 * loading and saving, so the two cannot drift apart. The tree section does more: it also reads or
 * writes the schema group stored under the current server and then recomputes the mask.
 * CurrentServer must therefore be set before the tree settings are loaded or saved.
 */
#include "SettingsDesktop.h"

#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/StrUtils.h"
#include "platform/IniFile.h"

#include <array>

using zelvar::core::SectionKeys;

// The initial values here and below repeat the defaults given in the key builders, so the program
// starts alike before a load and with an empty section. Change both places together.
bool OptShowTaskBar = true;
bool OptAutoTaskChange = false;
bool OptFixButtonWidth = false;
int OptButtonWidth = 100;
bool OptSendsInStatusBar = false;
int OptTaskBarPos = 0;
bool OptShowBookmark = true;
int OptBookmarkStyle = 0;
int OptBookmarkPos = 0;
int OptBookmarkHeight = 50;
int OptBookmarkWidth = 50;
bool OptShowLogo = true;
bool OptShowBmp = false;
int OptBmpType = 1;
QString OptBmpFile;
TColor OptDispTopColor = zelvar::core::clBlack;

bool OptVTable = true;
bool OptVIndex = true;
bool OptVView = true;
bool OptVJavaSource = true;
bool OptVJavaClass = true;
bool OptVJavaResource = true;
bool OptVProcedure = true;
bool OptVFunction = true;
bool OptVPackage = true;
bool OptVPackageBody = true;
bool OptVType = true;
bool OptVTypeBody = true;
bool OptVTrigger = true;
bool OptVSequence = true;
bool OptVCluster = true;
bool OptVSynonym = true;
bool OptVMView = true;
bool OptVMViewLog = true;
bool OptVRefreshGroup = true;
bool OptVDatabaseLink = true;
bool OptVLibrary = true;
bool OptVConstraints = true;
bool OptFaindSchema = false;
bool OptFaindUser = false;
bool OptFirstmost = true;
bool OptDictionaryView = true;
bool OptUseObjectIcon = true;
// All 22 switches start on, so bits 0 to 21 are set: 4194304 - 1 = 4194303. A new kind needs a
// larger shift here as well as a table entry.
int ObjectTypeFlags = (1 << 22) - 1;

// Name and members share one comma-separated value in the file, the name first.
QString SchemaGroupName;
QStringList SchemaGroupMembers;

TColor OptAddClr = zelvar::core::rgbColor(168, 204, 240);
TColor OptChaClr = zelvar::core::rgbColor(138, 251, 111);
TColor OptDelClr = zelvar::core::rgbColor(255, 119, 187);
TColor OptLineModClr = zelvar::core::clGray;

bool OptAutoUpdate = false;
bool OptUsesProxy = false;
QString OptProxyName;
int OptPortNo = 0;

namespace {

// Points at the global itself, so the table sees the current value of a switch and one list serves
// the keys, loading, saving and the mask. Reordering entries changes the bit numbers but not the
// file, where switches are found by key.
struct TreeSwitch {
    const char* key;
    bool* value;
};

// The object kinds in the order of their bits in ObjectTypeFlags.
const std::array<TreeSwitch, 22> kTreeSwitches = {{
    {"VTable", &OptVTable},
    {"VIndex", &OptVIndex},
    {"VView", &OptVView},
    {"VJavaSource", &OptVJavaSource},
    {"VJavaClass", &OptVJavaClass},
    {"VJavaResource", &OptVJavaResource},
    {"VProcedure", &OptVProcedure},
    {"VFunction", &OptVFunction},
    {"VPackage", &OptVPackage},
    {"VPackageBody", &OptVPackageBody},
    {"VType", &OptVType},
    {"VTypeBody", &OptVTypeBody},
    {"VTrigger", &OptVTrigger},
    {"VSequence", &OptVSequence},
    {"VCluster", &OptVCluster},
    {"VSynonym", &OptVSynonym},
    {"VMView", &OptVMView},
    {"VMViewLog", &OptVMViewLog},
    {"VRefreshGroup", &OptVRefreshGroup},
    {"VDatabaseLink", &OptVDatabaseLink},
    {"VLibrary", &OptVLibrary},
    {"VConstraints", &OptVConstraints},
}};

SectionKeys deskTopKeys()
{
    SectionKeys k(QStringLiteral("DeskTop"));
    k.boolean("ShowTaskBar", OptShowTaskBar, true)
        .boolean("AutoTaskChange", OptAutoTaskChange, false)
        .boolean("FixButtonWidth", OptFixButtonWidth, false)
        .integer("ButtonWidth", OptButtonWidth, 100)
        .boolean("SendsInStatusBar", OptSendsInStatusBar, false)
        .integer("TaskBarPos", OptTaskBarPos, 0)
        .boolean("ShowBookmark", OptShowBookmark, true)
        .integer("BookmarkStyle", OptBookmarkStyle, 0)
        .integer("BookmarkPos", OptBookmarkPos, 0)
        .integer("BookmarkHeight", OptBookmarkHeight, 50)
        .integer("BookmarkWidth", OptBookmarkWidth, 50)
        .boolean("ShowLogo", OptShowLogo, true)
        .boolean("ShowBmp", OptShowBmp, false)
        .integer("BmpType", OptBmpType, 1)
        .text("BmpFile", OptBmpFile, QString())
        .color("DispTopColor", OptDispTopColor, zelvar::core::clBlack);
    return k;
}

// The object kinds come from the table and all default to shown; the remaining switches have no
// bit in ObjectTypeFlags and are listed by hand.
SectionKeys treeKeys()
{
    SectionKeys k(QStringLiteral("TreeSetup"));
    for (const TreeSwitch& s : kTreeSwitches)
        k.boolean(s.key, *s.value, true);
    k.boolean("FaindSchema", OptFaindSchema, false)
        .boolean("FaindUser", OptFaindUser, false)
        .boolean("Firstmost", OptFirstmost, true)
        .boolean("DictionaryView", OptDictionaryView, true)
        .boolean("UseObjectIcon", OptUseObjectIcon, true);
    return k;
}

SectionKeys compareKeys()
{
    using namespace zelvar::core;
    SectionKeys k(QStringLiteral("CompareText"));
    k.color("AddClr", OptAddClr, rgbColor(168, 204, 240))
        .color("ChaClr", OptChaClr, rgbColor(138, 251, 111))
        .color("DelClr", OptDelClr, rgbColor(255, 119, 187))
        .color("LineModClr", OptLineModClr, clGray);
    return k;
}

SectionKeys networkKeys()
{
    SectionKeys k(QStringLiteral("Network"));
    k.boolean("AutoUpdate", OptAutoUpdate, false)
        .boolean("UsesProxy", OptUsesProxy, false)
        .text("ProxyName", OptProxyName, QString())
        .integer("PortNo", OptPortNo, 0);
    return k;
}

const QString kSchemaGroup = QStringLiteral("SchemaGroup");

// The key of the current server's group. The local database has no connect
// identifier; it keeps its group under its marker rather than under an empty key.
QString schemaGroupKey()
{
    return CurrentServer.isEmpty() ? QStringLiteral("<LOCAL>") : CurrentServer;
}

} // namespace

void LoadDeskTopSettings()
{
    // Hands over the builder function itself, not a finished table; the other plain sections do
    // the same.
    zelvar::core::loadSection(deskTopKeys);
}

void SaveDeskTopSettings()
{
    zelvar::core::saveSection(deskTopKeys);
}

void LoadTreeSettings()
{
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        treeKeys().load(ini);
        // Cleared first, so a server without a stored group does not inherit the group of the one
        // loaded before.
        SchemaGroupName.clear();
        SchemaGroupMembers.clear();
        QStringList pieces;
        SplitToStrings(ini.ReadString(kSchemaGroup, schemaGroupKey(), QString()), QStringLiteral(","),
                       pieces);
        // takeFirst needs a non-empty list. It also removes the name, so what remains is the
        // members: "G,A,B" gives the name G and the members A and B.
        if (!pieces.isEmpty()) {
            SchemaGroupName = pieces.takeFirst();
            SchemaGroupMembers = pieces;
        }
    });
    // The switches have just been replaced, so the mask must be rebuilt or it would still describe
    // the old ones.
    UpdateObjectTypeFlags();
}

void SaveTreeSettings()
{
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        treeKeys().save(ini);
        // Deleting before the test makes an empty name remove the stored group; members without a
        // name are not saved.
        ini.DeleteKey(kSchemaGroup, schemaGroupKey());
        if (!SchemaGroupName.isEmpty()) {
            QString value = SchemaGroupName;
            // Joins in the order LoadTreeSettings splits: name G with members A and B becomes
            // "G,A,B".
            for (const QString& member : SchemaGroupMembers)
                value += QLatin1Char(',') + member;
            ini.WriteString(kSchemaGroup, schemaGroupKey(), value);
        }
        // Saving follows changes to the switches, so the mask is brought up to date here without a
        // separate call.
        UpdateObjectTypeFlags();
        ini.UpdateFile();
    });
}

// Must run after a switch is changed directly, since nothing else links the switches to the mask.
// With only the first and third switch on, the result is 1 + 4 = 5. It starts from zero, so bits
// of switches turned off disappear.
void UpdateObjectTypeFlags()
{
    int flags = 0;
    for (size_t i = 0; i < kTreeSwitches.size(); ++i)
        if (*kTreeSwitches[i].value) flags |= 1 << i;
    ObjectTypeFlags = flags;
}

void LoadCompareColors()
{
    zelvar::core::loadSection(compareKeys);
}

void SaveCompareColors()
{
    zelvar::core::saveSection(compareKeys);
}

void LoadNetworkSettings()
{
    zelvar::core::loadSection(networkKeys);
}

void SaveNetworkSettings()
{
    zelvar::core::saveSection(networkKeys);
}

/*
 * Keeps the recent-file and filter-text lists in memory and moves each to and from its own section
 * of the settings file. The public Load and Save functions only pair a section name with a global
 * list, and that pair must stay the same on both sides. File lists are replaced on load and
 * written back whole, while filter lists get the "(Clear)" command added on load and lose it again
 * on save. Load a list before saving it, because saving writes whatever the global holds at that
 * moment, even nothing.
 */
#include "SettingsHistory.h"

#include "core/SettingsValues.h"
#include "platform/IniFile.h"

QStringList SqlFileHistory;
QStringList BuilderFileHistory;
QStringList FilterHistory;
QStringList SessionFilterHistory;
QStringList TeloFilterHistory;
QStringList GuidFilterHistory;
QStringList ParameterFilterHistory;

namespace {

const QString kCount = QStringLiteral("Count");

// Numbering starts at 0, so a Count of 3 stands for Item0, Item1 and Item2.
QString itemKey(int n)
{
    return QStringLiteral("Item") + QString::number(n);
}

// Appends without clearing. A number below the count whose key is absent still adds an empty
// entry, so list positions keep matching the stored numbers.
void readItems(const TCustomIniFile& ini, const QString& section, QStringList& list)
{
    const int count = zelvar::core::readItemCount(ini, section, kCount);
    for (int n = 0; n < count; ++n)
        list.append(ini.ReadString(section, itemKey(n), QString()));
}

void loadFileHistory(const QString& section, QStringList& list)
{
    // Clearing first lets a second load replace the list instead of doubling it.
    list.clear();
    zelvar::core::withConfigIni([&](TCustomIniFile& ini) { readItems(ini, section, list); });
}

// Recent files: the section is erased and written whole.
void saveFileHistory(const QString& section, const QStringList& list)
{
    zelvar::core::writeConfigIni([&](TCustomIniFile& ini) {
        // Without the erase, a list that shrank from five files to three would leave Item3 and
        // Item4 behind.
        ini.EraseSection(section);
        ini.WriteInteger(section, kCount, int(list.size()));
        for (int i = 0; i < list.size(); ++i)
            ini.WriteString(section, itemKey(i), list[i]);
    });
}

void loadFilterHistory(const QString& section, QStringList& list)
{
    zelvar::core::withConfigIni([&](TCustomIniFile& ini) { readItems(ini, section, list); });
    list.append(zelvar::core::FilterClearItem);
}

// Filter histories: the "(Clear)" command is not stored and the other entries are
// numbered without gaps (with "(Clear)" last, as the drop-down boxes keep it, this
// is every entry but the last). The section is not erased: stale Item keys above
// Count stay and are never read.
void saveFilterHistory(const QString& section, const QStringList& list)
{
    zelvar::core::writeConfigIni([&](TCustomIniFile& ini) {
        // Counts before writing, so that Count goes out ahead of the items: A, (Clear), B stores
        // Count=2, Item0=A, Item1=B.
        int n = 0;
        for (const QString& entry : list)
            if (entry != zelvar::core::FilterClearItem) ++n;
        ini.WriteInteger(section, kCount, n);
        // From here n is the next free item number; it moves on only when an entry is stored.
        n = 0;
        for (const QString& entry : list)
            if (entry != zelvar::core::FilterClearItem) ini.WriteString(section, itemKey(n++), entry);
    });
}

} // namespace

void LoadSqlFileHistory()
{
    loadFileHistory(QStringLiteral("SQLHistory"), SqlFileHistory);
}
void SaveSqlFileHistory()
{
    saveFileHistory(QStringLiteral("SQLHistory"), SqlFileHistory);
}
void LoadBuilderFileHistory()
{
    loadFileHistory(QStringLiteral("BLDHistory"), BuilderFileHistory);
}
void SaveBuilderFileHistory()
{
    saveFileHistory(QStringLiteral("BLDHistory"), BuilderFileHistory);
}
void LoadFilterItems()
{
    loadFilterHistory(QStringLiteral("FilterItems"), FilterHistory);
}
void SaveFilterItems()
{
    saveFilterHistory(QStringLiteral("FilterItems"), FilterHistory);
}
void LoadSessionFilterItems()
{
    loadFilterHistory(QStringLiteral("SessionFilterItems"), SessionFilterHistory);
}
void SaveSessionFilterItems()
{
    saveFilterHistory(QStringLiteral("SessionFilterItems"), SessionFilterHistory);
}
void LoadTeloFilterItems()
{
    loadFilterHistory(QStringLiteral("TeloFilterItems"), TeloFilterHistory);
}
void SaveTeloFilterItems()
{
    saveFilterHistory(QStringLiteral("TeloFilterItems"), TeloFilterHistory);
}
void LoadGuidFilterItems()
{
    loadFilterHistory(QStringLiteral("GuidFilterItems"), GuidFilterHistory);
}
void SaveGuidFilterItems()
{
    saveFilterHistory(QStringLiteral("GuidFilterItems"), GuidFilterHistory);
}

void LoadParameterFilterItems()
{
    ParameterFilterHistory.clear(); // the window may load it several times
    loadFilterHistory(QStringLiteral("ParameterFilterItems"), ParameterFilterHistory);
}

void SaveParameterFilterItems()
{
    saveFilterHistory(QStringLiteral("ParameterFilterItems"), ParameterFilterHistory);
}

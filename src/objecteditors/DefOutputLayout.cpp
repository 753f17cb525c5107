#include "objecteditors/DefOutputLayout.h"

#include "platform/IniFile.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <utility>


namespace zelvar::objecteditors {

namespace {

// The keys of each layout section, all -1 unless the file says otherwise; the row keys
// have their own defaults.
struct SectionKeys {
    const char* name;
    const char* keys;
    std::initializer_list<std::pair<const char*, int>> rows;
};

const SectionKeys kSections[] = {
    {"ObjectList1", "RowNo ObjectName Comments OwnerName ObjectType CreatedTime LastDllTime Remarks",
     {{"StartRow", 2}, {"RowCount", 40}}},
    {"ObjectList2",
     "ObjectName Comments OwnerName ObjectType Tablespace PctFree PctUsed Initial Next Remarks",
     {{"StartRow", 2}, {"RowCount", 40}}},
    {"TableHeader", "TableName TableComments Pctfree Pctused Initial Next Tablespace", {{"StartRow", 2}}},
    {"PrimaryKey", "KeyTitle KeyName ColName Pctfree Pctused Initial Next Tablespace", {{"StartRow", 3}}},
    {"Index", "IndexKeyNo KeyName ColName Pctfree Pctused Initial Next Tablespace",
     {{"StartRow", 4}, {"RowCount", 3}}},
    {"Column",
     "RowNo ColumnName ColumnComments DataType Length Scale Nullable PrimaryKey Unique ForeignKey Default "
     "Check Remarks",
     {{"StartRow", 9}, {"RowCount", 35}}},
    {"ForeignKey", "ForeignKeyNo KeyName ColName ReferencesTable ReferencesColName",
     {{"StartRow", 41}, {"RowCount", 3}}},
    {"Trigger", "TriggerName", {{"StartRow", 41}, {"RowCount", 3}}},
};

int readValue(const TMemIniFile& ini, const QString& section, const QString& key, int def)
{
    // Below 1 a value writes nothing, as -1 does; above the limit it is off the sheet.
    return std::clamp(ini.ReadInteger(section, key, def), -1, kMaxLayoutValue);
}

DefOutputSection readSection(const TMemIniFile& ini, const char* name)
{
    DefOutputSection section;
    section.name = QLatin1String(name);
    for (const SectionKeys& s : kSections) {
        if (qstrcmp(s.name, name) != 0) continue;
        for (const QString& key : QString::fromLatin1(s.keys).split(u' '))
            section.values[key] = readValue(ini, section.name, key, -1);
        for (const auto& [key, def] : s.rows)
            section.values[QLatin1String(key)] = readValue(ini, section.name, QLatin1String(key), def);
    }
    return section;
}

} // namespace

bool isDefinitionFileSize(const QString& path)
{
    return QFileInfo(path).size() <= kMaxDefinitionFileSize;
}

int DefOutputSection::operator[](const char* key) const
{
    auto it = values.find(QLatin1String(key));
    return it == values.end() ? -1 : it->second;
}

DefOutputLayout readDefOutputLayout(const QString& definitionFile, bool withDetails)
{
    // A missing file gives every default (the reader finds no keys), as does a file
    // too large to be a definition file (refused with a message at the start).
    const bool readable = QFileInfo(definitionFile).isFile() && isDefinitionFileSize(definitionFile);
    const TMemIniFile ini(readable ? definitionFile : QString());
    DefOutputLayout layout;
    layout.list = readSection(ini, withDetails ? "ObjectList1" : "ObjectList2");
    // The row number of both list layouts is the first one's.
    layout.list.values[QStringLiteral("RowNo")] = readValue(ini, QStringLiteral("ObjectList1"), QStringLiteral("RowNo"), -1);
    layout.header = readSection(ini, "TableHeader");
    layout.primaryKey = readSection(ini, "PrimaryKey");
    layout.index = readSection(ini, "Index");
    layout.column = readSection(ini, "Column");
    layout.foreignKey = readSection(ini, "ForeignKey");
    layout.trigger = readSection(ini, "Trigger");
    return layout;
}

QString definitionTemplateName(const QString& definitionFile)
{
    const bool readable = QFileInfo(definitionFile).isFile() && isDefinitionFileSize(definitionFile);
    const TMemIniFile ini(readable ? definitionFile : QString());
    return ini.ReadString(QStringLiteral("Initialization"), QStringLiteral("FileName"), QStringLiteral("DEF_TABLE.XLS"));
}

} // namespace zelvar::objecteditors

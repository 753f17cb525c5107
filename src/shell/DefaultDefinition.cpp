#include "shell/DefaultDefinition.h"

#include "platform/TextFiles.h"

#include <QFileInfo>

namespace zelvar::shell {

namespace {

// One object a row on the list sheets; the definition sheet has the table header on
// row 2, the primary key on row 3, up to three indexes from row 4, thirty columns
// from row 9 and, side by side from row 41, three foreign keys and three triggers.
const char* const definitionLines[] = {
    "; The layout of the table specification workbook: the template workbook and, for",
    "; each value, the 1-based row and column it goes to (-1 or no key: not written).",
    "[Initialization]",
    "FileName=DEF_TABLE.XLS",
    "[ObjectList1]",
    "StartRow=5",
    "RowCount=40",
    "RowNo=1",
    "ObjectName=2",
    "Comments=3",
    "OwnerName=4",
    "ObjectType=5",
    "CreatedTime=6",
    "LastDllTime=7",
    "Remarks=8",
    "[ObjectList2]",
    "StartRow=5",
    "RowCount=40",
    "ObjectName=2",
    "Comments=3",
    "OwnerName=4",
    "ObjectType=5",
    "Tablespace=6",
    "PctFree=7",
    "PctUsed=8",
    "Initial=9",
    "Next=10",
    "Remarks=11",
    "[TableHeader]",
    "StartRow=2",
    "TableName=2",
    "TableComments=4",
    "Pctfree=7",
    "Pctused=8",
    "Initial=9",
    "Next=10",
    "Tablespace=11",
    "[PrimaryKey]",
    "StartRow=3",
    "KeyTitle=1",
    "KeyName=2",
    "ColName=4",
    "Pctfree=7",
    "Pctused=8",
    "Initial=9",
    "Next=10",
    "Tablespace=11",
    "[Index]",
    "StartRow=4",
    "RowCount=3",
    "IndexKeyNo=1",
    "KeyName=2",
    "ColName=4",
    "Pctfree=7",
    "Pctused=8",
    "Initial=9",
    "Next=10",
    "Tablespace=11",
    "[Column]",
    "StartRow=9",
    "RowCount=30",
    "RowNo=1",
    "ColumnName=2",
    "ColumnComments=3",
    "DataType=4",
    "Length=5",
    "Scale=6",
    "Nullable=7",
    "PrimaryKey=8",
    "Unique=9",
    "ForeignKey=10",
    "Default=11",
    "Check=12",
    "Remarks=13",
    "[ForeignKey]",
    "StartRow=41",
    "RowCount=3",
    "ForeignKeyNo=1",
    "KeyName=2",
    "ColName=4",
    "ReferencesTable=6",
    "ReferencesColName=8",
    "[Trigger]",
    "StartRow=41",
    "RowCount=3",
    "TriggerName=11",
};

} // namespace

QByteArray defaultDefinitionFileBytes()
{
    QByteArray bytes;
    for (const char* line : definitionLines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

bool placeDefaultDefinitionFile(const QString& folder)
{
    const QString path = folder + QStringLiteral("Default.def");
    if (QFileInfo::exists(path)) return true;
    try {
        zelvar::platform::saveFileBytes(path, defaultDefinitionFileBytes());
    } catch (const zelvar::platform::EInOutError&) {
        return false;
    }
    return true;
}

} // namespace zelvar::shell

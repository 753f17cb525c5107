// The table definition workbook layout shipped as Default.def: placed in the base folder
// when it has none together with its template workbook, every layout key present as a
// number, and the options dialog's default definition file found on a fresh install.
#include "TestSupport.h"

#include "platform/IniFile.h"
#include "platform/Spreadsheet.h"
#include "shell/DefaultDefinition.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(DefaultDefinition, EveryLayoutKeyIsANumberAndTheFileIsPlacedOnce)
{
    zelvar::test::TempFolder tmp;
    const QString folder = tmp.path() + QStringLiteral("/");
    ASSERT_TRUE(zelvar::shell::placeDefaultDefinitionFile(folder));
    const QString path = folder + QStringLiteral("Default.def");
    ASSERT_EQ(zelvar::test::readFile(path), zelvar::shell::defaultDefinitionFileBytes());

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Initialization"), QStringLiteral("FileName"), QString()),
              QStringLiteral("DEF_TABLE.XLSX"));
    // The template workbook it names is placed beside it.
    EXPECT_EQ(zelvar::platform::readWorkbookSheetNames(folder + QStringLiteral("DEF_TABLE.XLSX")),
              (QStringList{QStringLiteral("OBJECTLIST1"), QStringLiteral("OBJECTLIST2"), QStringLiteral("TABLEDEF")}));
    const struct {
        const char* section;
        const char* keys;
    } layout[] = {
        {"ObjectList1",
         "StartRow RowCount RowNo ObjectName Comments OwnerName ObjectType CreatedTime LastDllTime "
         "Remarks"},
        {"ObjectList2",
         "StartRow RowCount ObjectName Comments OwnerName ObjectType Tablespace PctFree PctUsed "
         "Initial Next Remarks"},
        {"TableHeader", "StartRow TableName TableComments Pctfree Pctused Initial Next Tablespace"},
        {"PrimaryKey", "StartRow KeyTitle KeyName ColName Pctfree Pctused Initial Next Tablespace"},
        {"Index", "StartRow RowCount IndexKeyNo KeyName ColName Pctfree Pctused Initial Next Tablespace"},
        {"Column",
         "StartRow RowCount RowNo ColumnName ColumnComments DataType Length Scale Nullable PrimaryKey "
         "Unique ForeignKey Default Check Remarks"},
        {"ForeignKey", "StartRow RowCount ForeignKeyNo KeyName ColName ReferencesTable ReferencesColName"},
        {"Trigger", "StartRow RowCount TriggerName"},
    };
    for (const auto& s : layout)
        for (const QString& key : QString::fromLatin1(s.keys).split(u' '))
            EXPECT_GT(ini.ReadInteger(QLatin1String(s.section), key, -1), 0)
                << s.section << " " << key.toStdString();
    // The column rows end before the foreign keys and triggers begin.
    EXPECT_LT(ini.ReadInteger("Column", "StartRow", 0) + ini.ReadInteger("Column", "RowCount", 0),
              ini.ReadInteger("ForeignKey", "StartRow", 0) + 1);

    // A file of the user's own is kept.
    ASSERT_TRUE(zelvar::test::writeFile(path, "[Initialization]\r\nFileName=MINE.XLS\r\n"));
    ASSERT_TRUE(zelvar::shell::placeDefaultDefinitionFile(folder));
    EXPECT_EQ(zelvar::test::readFile(path), QByteArray("[Initialization]\r\nFileName=MINE.XLS\r\n"));
}

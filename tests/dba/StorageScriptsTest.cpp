// The scripts of the tablespace and data file dialogs, as tables of cases.
#include "dba/StorageScripts.h"

#include <gtest/gtest.h>

using namespace zelvar::dba;

namespace {

// Base for the create cases. The second row is blank on purpose: "one file, defaults" expects a
// single DATAFILE line, so a row without a file name must add neither a clause nor a comma. Type,
// logging and online keep the struct's defaults, which is where PERMANENT, LOGGING and ONLINE in
// the expected scripts come from.
TabSpaceValues newTablespace()
{
    TabSpaceValues v;
    v.name = QStringLiteral("USERS2");
    // Row sizes are texts without a unit and come out in megabytes: "5" gives SIZE 5M and "1"
    // gives NEXT 1M. The word UNLIMITED passes through with no M after it.
    v.rows = {{QStringLiteral("/u01/oradata/USERS2.dbf"), QStringLiteral("5"), QStringLiteral("1"),
               QStringLiteral("UNLIMITED")},
              {}};
    v.minExtlen = QStringLiteral("64");
    v.minExtlenUnit = QStringLiteral("KB");
    return v;
}

// Serves as both sides of the alter comparison, the edited copy and the loaded state, so two calls
// must return equal values or the "nothing changed" case would produce statements. The quote in
// the file name makes the file statements show the doubling.
TabSpaceValues loadedTablespace()
{
    TabSpaceValues v;
    v.name = QStringLiteral("TS_A");
    v.rows = {
        {QStringLiteral("/data/a'1.dbf"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("50")}};
    v.initial = QStringLiteral("64");
    v.initialUnit = QStringLiteral("KB");
    v.minExtlen = QStringLiteral("64");
    v.minExtlenUnit = QStringLiteral("KB");
    return v;
}

} // namespace

TEST(StorageScripts, CreateTablespace)
{
    // The expected list holds one entry per script line, with "/" as an entry of its own closing a
    // statement.
    struct Case {
        const char* what;
        std::function<void(TabSpaceValues&)> change;
        QStringList expected;
    } cases[] = {
        {"one file, defaults",
         [](TabSpaceValues&) {},
         {"CREATE TABLESPACE USERS2",
          "DATAFILE '/u01/oradata/USERS2.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M MAXSIZE UNLIMITED", "PERMANENT",
          "MINIMUM EXTENT 64K", "LOGGING", "ONLINE", "/"}},
        {"no file name: no DATAFILE clause, nothing else cut",
         [](TabSpaceValues& v) {
             v.rows = {{}, {}};
         },
         {"CREATE TABLESPACE USERS2", "PERMANENT", "MINIMUM EXTENT 64K", "LOGGING", "ONLINE", "/"}},
        {"two files, the second indented; a quote in a file name doubled",
         [](TabSpaceValues& v) {
             // Inserted at index 1, ahead of the blank row. The comma after the first file depends
             // on another named file following, not on the row count: three rows here give two
             // files and one comma.
             v.rows.insert(1, {QStringLiteral("/u01/it's.dbf"), QStringLiteral("10"), QStringLiteral("2"),
                               QStringLiteral("100")});
         },
         {"CREATE TABLESPACE USERS2",
          "DATAFILE '/u01/oradata/USERS2.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M MAXSIZE UNLIMITED,",
          "         '/u01/it''s.dbf' SIZE 10M AUTOEXTEND ON NEXT 2M MAXSIZE 100M", "PERMANENT",
          "MINIMUM EXTENT 64K", "LOGGING", "ONLINE", "/"}},
        {"temporary: TEMPORARY after the files",
         [](TabSpaceValues& v) { v.type = 1; },
         {"CREATE TABLESPACE USERS2",
          "DATAFILE '/u01/oradata/USERS2.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M MAXSIZE UNLIMITED", "TEMPORARY",
          "MINIMUM EXTENT 64K", "LOGGING", "ONLINE", "/"}},
        {"undo, a name that needs quotes, storage, offline, no logging",
         [](TabSpaceValues& v) {
             // Type 2 changes the opening words to CREATE UNDO TABLESPACE and drops the PERMANENT
             // or TEMPORARY line altogether.
             v.type = 2;
             v.name = QStringLiteral("my undo");
             // The storage clause lists just the filled fields, and is absent when they are all
             // blank, as in the cases above. INITIAL takes the first letter of its unit (1 and MB
             // give 1M), while MAXEXTENTS is a plain count.
             v.initial = QStringLiteral("1");
             v.initialUnit = QStringLiteral("MB");
             v.maxExtents = QStringLiteral("100");
             v.logging = false;
             v.online = false;
         },
         {"CREATE UNDO TABLESPACE \"my undo\"",
          "DATAFILE '/u01/oradata/USERS2.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M MAXSIZE UNLIMITED",
          "DEFAULT STORAGE(INITIAL 1M MAXEXTENTS 100)", "MINIMUM EXTENT 64K", "NOLOGGING", "OFFLINE", "/"}},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one case's edits out of the next.
        TabSpaceValues v = newTablespace();
        c.change(v);
        EXPECT_EQ(BuildCreateTabSpaceScript(v), c.expected) << c.what;
    }
}

TEST(StorageScripts, AlterTablespace)
{
    struct Case {
        const char* what;
        std::function<void(TabSpaceValues&)> change;
        QStringList expected;
    } cases[] = {
        {"nothing changed", [](TabSpaceValues&) {}, {}},
        {"only the online box: one statement",
         [](TabSpaceValues& v) { v.online = false; },
         {"ALTER TABLESPACE TS_A OFFLINE", "/"}},
        {"a file added, one resized, its next and maximum changed",
         [](TabSpaceValues& v) {
             // The row keeps its file name, so its edits become ALTER DATABASE statements, one
             // each for size, next and maximum. The added file's statement comes before them
             // although its row is last.
             v.rows[0].size = QStringLiteral("20");
             v.rows[0].next = QStringLiteral("2");
             v.rows[0].max = QStringLiteral("UNLIMITED");
             v.rows.append({QStringLiteral("/data/a2.dbf"), QStringLiteral("5"), QStringLiteral("1"),
                            QStringLiteral("10")});
             // A blank row at the end must not turn into an ADD DATAFILE.
             v.rows.append(TabSpaceFileRow{});
         },
         {"ALTER TABLESPACE TS_A ADD DATAFILE '/data/a2.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M MAXSIZE 10M", "/",
          "ALTER DATABASE DATAFILE '/data/a''1.dbf' RESIZE 20M", "/",
          "ALTER DATABASE DATAFILE '/data/a''1.dbf' AUTOEXTEND ON NEXT 2M", "/",
          "ALTER DATABASE DATAFILE '/data/a''1.dbf' AUTOEXTEND ON  MAXSIZE UNLIMITED", "/"}},
        {"logging, type, read only",
         [](TabSpaceValues& v) {
             v.logging = false;
             v.type = 1;
             v.readOnly = true;
         },
         {"ALTER TABLESPACE TS_A NOLOGGING", "/", "ALTER TABLESPACE TS_A TEMPORARY", "/",
          "ALTER TABLESPACE TS_A READ ONLY", "/"}},
        {"default storage and minimum extent get their statements",
         [](TabSpaceValues& v) {
             // The unit stays KB from the loaded state, hence 128K. A "0" for pctIncrease is a
             // value and is written, unlike a blank field, which is left out.
             v.initial = QStringLiteral("128");
             v.pctIncrease = QStringLiteral("0");
             v.minExtlen = QStringLiteral("1");
             v.minExtlenUnit = QStringLiteral("MB");
         },
         {"ALTER TABLESPACE TS_A DEFAULT STORAGE (INITIAL 128K PCTINCREASE 0)", "/",
          "ALTER TABLESPACE TS_A MINIMUM EXTENT 1M", "/"}},
    };
    for (const Case& c : cases) {
        TabSpaceValues v = loadedTablespace();
        c.change(v);
        QString error;
        // Lists are compared whole, so statement order, spacing and the "/" lines all count.
        EXPECT_EQ(BuildAlterTabSpaceScript(v, loadedTablespace(), &error), c.expected) << c.what;
        EXPECT_EQ(error, QString()) << c.what;
        // The change check and the builder have to agree: changed exactly when there is at least
        // one statement.
        EXPECT_EQ(TabSpaceChanged(v, loadedTablespace()), !c.expected.isEmpty()) << c.what;
    }
    // an existing tablespace is not made an undo one: refused, nothing built
    TabSpaceValues undo = loadedTablespace();
    undo.type = 2;
    QString error;
    // An empty list also means "nothing changed", so the error text is what tells a refusal apart.
    EXPECT_TRUE(BuildAlterTabSpaceScript(undo, loadedTablespace(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(StorageScripts, DataFileScripts)
{
    // Size and unit are left at their defaults, which give the SIZE 5M below.
    DataFileValues add;
    add.tablespace = QStringLiteral("USERS");
    add.file = QStringLiteral("/data/users03.dbf");
    // autoextend off, no REUSE: one statement without a trailing blank
    EXPECT_EQ(BuildCreateDataFileScript(add),
              (QStringList{"ALTER TABLESPACE USERS ADD DATAFILE '/data/users03.dbf' SIZE 5M", "/"}));
    // Continues with the same object. The growth clause goes on a second line of the same
    // statement, so one "/" closes both. NEXT 512K takes its KB from the default unit, and 2048 KB
    // stays 2048K rather than becoming 2M.
    add.reuse = true;
    add.autoExtend = true;
    add.next = 512;
    add.size = 2048;
    add.sizeUnit = QStringLiteral("KB");
    EXPECT_EQ(BuildCreateDataFileScript(add),
              (QStringList{"ALTER TABLESPACE USERS ADD DATAFILE '/data/users03.dbf' SIZE 2048K REUSE",
                           "AUTOEXTEND ON NEXT 512K MAXSIZE UNLIMITED", "/"}));

    // Starting state for the alter cases. The size unit is not set, so 100 counts in the default
    // megabytes, as RESIZE 101M further down shows.
    DataFileValues loaded;
    loaded.tablespace = QStringLiteral("USERS");
    loaded.file = QStringLiteral("/data/x'y.dbf");
    loaded.size = 100;
    loaded.autoExtend = true;
    loaded.next = 1;
    loaded.nextUnit = QStringLiteral("MB");
    loaded.unlimited = false;
    loaded.max = 200;
    struct Case {
        const char* what;
        std::function<void(DataFileValues&)> change;
        QStringList expected;
    } cases[] = {
        {"nothing", [](DataFileValues&) {}, {}},
        {"autoextend off alone: nothing after OFF",
         [](DataFileValues& v) { v.autoExtend = false; },
         {"ALTER DATABASE DATAFILE '/data/x''y.dbf' AUTOEXTEND OFF", "/"}},
        {"offline and resized",
         [](DataFileValues& v) {
             v.state = 1;
             v.size = 1;
             v.sizeUnit = QStringLiteral("GB");
         },
         {"ALTER DATABASE DATAFILE '/data/x''y.dbf' OFFLINE", "/",
          "ALTER DATABASE DATAFILE '/data/x''y.dbf' RESIZE 1G", "/"}},
        {"next and unlimited",
         [](DataFileValues& v) {
             // Next and maximum share one statement here, whereas the tablespace script writes one
             // for each. The unit is the loaded MB.
             v.next = 4;
             v.unlimited = true;
         },
         {"ALTER DATABASE DATAFILE '/data/x''y.dbf' AUTOEXTEND ON NEXT 4M MAXSIZE UNLIMITED", "/"}},
        {"sizes beyond 32 bits",
         [](DataFileValues& v) {
             // The count 8388608 fits in 32 bits, but as bytes it is 8589934592, which does not.
             v.size = 8LL * 1024 * 1024;
             v.sizeUnit = QStringLiteral("KB");
         },
         {"ALTER DATABASE DATAFILE '/data/x''y.dbf' RESIZE 8388608K", "/"}},
    };
    for (const Case& c : cases) {
        DataFileValues v = loaded;
        c.change(v);
        EXPECT_EQ(BuildAlterDataFileScript(v, loaded), c.expected) << c.what;
        EXPECT_EQ(DataFileChanged(v, loaded), !c.expected.isEmpty()) << c.what;
    }
    // an unlimited maximum is given again with any change while the file grows
    DataFileValues unlimited = loaded;
    // Both sides are unlimited, so the size is the sole difference, yet a MAXSIZE statement
    // follows the RESIZE. NEXT is unchanged and left out.
    unlimited.unlimited = true;
    DataFileValues resized = unlimited;
    resized.size = 101;
    EXPECT_EQ(BuildAlterDataFileScript(resized, unlimited),
              (QStringList{"ALTER DATABASE DATAFILE '/data/x''y.dbf' RESIZE 101M", "/",
                           "ALTER DATABASE DATAFILE '/data/x''y.dbf' AUTOEXTEND ON MAXSIZE UNLIMITED", "/"}));
    // a file that does not grow is not switched on by its (unused) unlimited choice
    DataFileValues fixed = loaded;
    fixed.autoExtend = false;
    fixed.unlimited = true;
    EXPECT_FALSE(DataFileChanged(fixed, fixed));
}

TEST(StorageScripts, SizesAndFolders)
{
    // The largest of MB and KB that divides the bytes evenly is chosen: 65536 is no whole
    // megabyte, so 64 KB, and 8193 divides by neither, so plain bytes with an empty unit. Zero
    // gives KB, and 3 GB stays 3072 MB.
    struct Case {
        qint64 bytes;
        qint64 value;
        const char* unit;
    } cases[] = {{0, 0, "KB"},
                 {5242880, 5, "MB"},
                 {65536, 64, "KB"},
                 {8193, 8193, ""},
                 {4190000LL * 8192, 4190000LL * 8, "KB"},
                 {4190001LL * 8192, 4190001LL * 8, "KB"},
                 {3LL * 1024 * 1024 * 1024, 3072, "MB"}};
    for (const Case& c : cases) {
        // Starts at -1 so the zero case proves that the function wrote the value.
        qint64 value = -1;
        QString unit;
        SplitFileSize(c.bytes, value, unit);
        EXPECT_EQ(value, c.value) << c.bytes;
        EXPECT_EQ(unit, QString::fromLatin1(c.unit)) << c.bytes;
    }
    // The folder keeps its last separator, backslash or slash, so a file name can be appended
    // directly. A bare file name gives an empty folder.
    EXPECT_EQ(ServerFolderOf(QStringLiteral("C:\\ORADATA\\SYSTEM01.DBF")), QStringLiteral("C:\\ORADATA\\"));
    EXPECT_EQ(ServerFolderOf(QStringLiteral("/u01/oradata/system01.dbf")), QStringLiteral("/u01/oradata/"));
    EXPECT_EQ(ServerFolderOf(QStringLiteral("system01.dbf")), QString());
}

#include "core/StorageAdmin.h"

TEST(StorageScripts, DataFileDefinitionShownInTheDialog)
{
    // Both sides of the limit: 4190000 blocks of 8192 bytes are still a real maximum, 33520000 KB,
    // and one block more counts as unlimited, with the maximum reset to 0 MB.
    struct Case {
        int maxBlocks;
        bool unlimited;
        qint64 max;
        const char* maxUnit;
    } cases[] = {{4190000, false, 33520000, "KB"}, {4190001, true, 0, "MB"}};
    for (const Case& c : cases) {
        TDataFileDefInfo def;
        def.FileName = QStringLiteral("/data/a.dbf");
        def.TablespaceName = QStringLiteral("TS_A");
        def.Size = 3LL * 1024 * 1024 * 1024;
        def.AutoExtend = true;
        // The increment is in blocks: 128 * 8192 = 1048576 bytes, shown as 1 MB.
        def.IncrementBy = 128;
        def.MaxBlocks = c.maxBlocks;
        // Widened before multiplying, because 4190000 * 8192 = 34324480000 overflows a 32-bit int.
        def.MaxSize = qint64(c.maxBlocks) * 8192;
        const DataFileValues v = DataFileValuesOf(def, 8192);
        EXPECT_EQ(v.unlimited, c.unlimited) << c.maxBlocks;
        EXPECT_EQ(v.max, c.max) << c.maxBlocks;
        EXPECT_EQ(v.maxUnit, QString::fromLatin1(c.maxUnit)) << c.maxBlocks;
        EXPECT_EQ(v.size, 3072);
        EXPECT_EQ(v.next, 1);
        EXPECT_EQ(v.nextUnit, QStringLiteral("MB"));
    }
    // Growth and maximum are left at their defaults. The zero increment reads 0 KB, as in the size
    // split, and unlimited is set even though the file does not grow, the combination that must
    // not count as a change above.
    TDataFileDefInfo fixed;
    fixed.Size = 1048576;
    const DataFileValues v = DataFileValuesOf(fixed, 8192);
    EXPECT_FALSE(v.autoExtend);
    EXPECT_EQ(v.next, 0);
    EXPECT_EQ(v.nextUnit, QStringLiteral("KB"));
    EXPECT_TRUE(v.unlimited);
}

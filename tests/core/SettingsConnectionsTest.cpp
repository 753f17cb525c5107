/*
 * Exercises saving and loading of the logon list and the online account through a TELO.CFG in a
 * temporary folder. The functions under test work on globals such as LogonList, CurrentUser and
 * OptOtnPassword, so a test typically fills them, saves, loads again and compares. What is sealed
 * depends on the key file in use at that moment, and several tests swap or damage that file
 * between a save and a load. Warnings are observed through EventLogLines and through the fixture's
 * messages list.
 */
#include "SettingsFixture.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/SettingsConnections.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The logon state lives in globals that outlast a test, so it is reset here before each one;
// otherwise a list or a current user left by one test would change what the next one saves.
class SettingsConnectionsTest : public zelvar::test::SettingsFixture {
protected:
    void SetUp() override
    {
        // Must come first: it points ConfigFileName and the key file at the temporary folder of
        // this test.
        SettingsFixture::SetUp();
        ClearLogonItems();
        EventLogLines.clear();
        // A save stamps the entry that matches CurrentUser and CurrentServer. With both empty,
        // records with a named user keep their counts and times unless a test asks for stamping.
        CurrentUser.clear();
        CurrentServer.clear();
        CurrentLogonComment.clear();
        ReadOnlyLogon = false;
    }
    // Builds a record with fixed mode, time and comment, so that tests spell out only what they
    // vary. The texts are decoded as UTF-8 because some passwords are Japanese.
    static std::shared_ptr<TSortRec> rec(const char* user, const char* password, const char* server,
                                         int count = 0)
    {
        auto r = std::make_shared<TSortRec>();
        r->user = QString::fromUtf8(user);
        r->password = QString::fromUtf8(password);
        r->server = QString::fromUtf8(server);
        r->mode = QStringLiteral("Normal");
        r->useCount = count;
        // A fixed time in the past lets CurrentConnectionIsStamped tell a rewritten time from an
        // untouched one.
        r->lastLogon = QStringLiteral("2024.01.02 03:04:05");
        r->comment = QStringLiteral("本番");
        return r;
    }
};

} // namespace

TEST_F(SettingsConnectionsTest, ListRoundTripsWithPasswordsOnlyProtected)
{
    // The second record covers the awkward values: a password outside ASCII, a server name
    // containing the "<" that also opens the count part of an entry, and a count of zero.
    LogonList = {rec("SCOTT", "tiger", "ORCL", 5), rec("HR", "秘密のpw", "<LOCAL>", 0)};
    LogonList[1]->mode = QStringLiteral("SYSDBA");
    LogonList[1]->readOnly = true;
    // This pair matches neither record, so the save stamps nothing and the counts come back as 5
    // and 0.
    CurrentUser = QStringLiteral("OTHER");
    CurrentServer = QStringLiteral("X");
    LogonListSortType = 3;
    SaveLogonItems(ConfigFileName);

    const QString text = configText();
    // User and server must be unreadable as well as the password, which holds only if the whole
    // entry text is sealed. The comment is not looked for here.
    for (const char* secret : {"tiger", "秘密", "SCOTT", "ORCL"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(secret))) << secret;
    EXPECT_TRUE(text.contains(QStringLiteral("Count=2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("SortType=3\r\n")));

    // Emptying the list first makes sure that the records checked below come from the file and not
    // from memory.
    ClearLogonItems();
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 2);
    const TSortRec& a = *LogonList[0];
    EXPECT_EQ(a.user, QStringLiteral("SCOTT"));
    EXPECT_EQ(a.password, QStringLiteral("tiger"));
    EXPECT_EQ(a.server, QStringLiteral("ORCL"));
    EXPECT_EQ(a.useCount, 5);
    EXPECT_EQ(a.lastLogon, QStringLiteral("2024.01.02 03:04:05"));
    EXPECT_EQ(a.comment, QStringLiteral("本番"));
    const TSortRec& b = *LogonList[1];
    EXPECT_EQ(b.password, QStringLiteral("秘密のpw"));
    EXPECT_EQ(b.server, QStringLiteral("<LOCAL>"));
    EXPECT_EQ(b.mode, QStringLiteral("SYSDBA"));
    EXPECT_TRUE(b.readOnly);
    EXPECT_EQ(CurrentUser, QStringLiteral("OTHER"));
    EXPECT_EQ(LogonListSortType, 3);
    // Entries that open with the current key must not leave a warning behind.
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join("|").toStdString();
}

TEST_F(SettingsConnectionsTest, ShiftedEntriesAreReadAndRewrittenProtected)
{
    // Shows the layout of an entry: user/password@server[mode]<count,last logon,read-only
    // flag>;comment.
    const QString entry = QStringLiteral("SCOTT/tiger@ORCL[Normal]<3,2023.05.06 07:08:09,0>;旧形式");
    // Item0 is stored in the ScrambleText form instead of the sealed one. The loader has to accept
    // both, or lists stored this way would be lost.
    writeConfig({"[LogonItems]", "LogonUser=SCOTT", "Count=1", "Item0=" + ScrambleText(entry)});
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 1);
    EXPECT_EQ(LogonList[0]->password, QStringLiteral("tiger"));
    EXPECT_EQ(LogonList[0]->useCount, 3);
    EXPECT_EQ(LogonList[0]->comment, QStringLiteral("旧形式"));

    // Saving is what converts the entry: the record now in memory is written back in sealed form,
    // with no separate conversion step.
    SaveLogonItems(ConfigFileName);
    EXPECT_FALSE(configText().contains(ScrambleText(QStringLiteral("tiger"))));
    QStringList keys;
    TIniFile(ConfigFileName).ReadSection(QStringLiteral("LogonItems"), keys);
    const QString stored =
        TIniFile(ConfigFileName).ReadString(QStringLiteral("LogonItems"), QStringLiteral("Item0"), {});
    EXPECT_TRUE(zelvar::platform::DataProtection::isProtected(stored));
    // Loads the converted file once more to show that the sealed text still yields the same
    // password.
    LoadLogonItems(ConfigFileName);
    EXPECT_EQ(LogonList[0]->password, QStringLiteral("tiger"));
}

TEST_F(SettingsConnectionsTest, AnotherUsersEntryLoadsBlankWarnsAndIsKept)
{
    LogonList = {rec("SCOTT", "tiger", "ORCL", 1), rec("HR", "hrpass", "TEST", 2)};
    SaveLogonItems(ConfigFileName);
    // Keeps the sealed text exactly as stored. Sealing the same record again may give a different
    // text, so only an unchanged copy proves that the entry was left alone.
    const QString sealedItem0 =
        TIniFile(ConfigFileName).ReadString(QStringLiteral("LogonItems"), QStringLiteral("Item0"), {});

    // The same TELO.CFG on another user's machine: a key of their own.
    zelvar::platform::DataProtection::setKeyFilePath(folder.file(QStringLiteral("other/telo.key")));
    LoadLogonItems(ConfigFileName);
    // Entries that cannot be opened still take their places in the list, so that the position of a
    // record keeps matching its ItemN key.
    ASSERT_EQ(LogonList.size(), 2);
    for (const auto& r : LogonList) {
        EXPECT_TRUE(r->user.isEmpty());
        EXPECT_TRUE(r->password.isEmpty());
        EXPECT_TRUE(r->server.isEmpty());
        EXPECT_TRUE(r->mode.isEmpty());
        EXPECT_TRUE(r->comment.isEmpty());
        EXPECT_TRUE(r->lastLogon.isEmpty());
        EXPECT_EQ(r->useCount, 0);
    }
    // One event for each unreadable entry, here two.
    ASSERT_EQ(EventLogLines.size(), 2);
    for (const QString& line : EventLogLines) {
        // The event line is split by tabs, and one of its fields must be 1, either as the first
        // field or between two others.
        EXPECT_TRUE(line.startsWith(QStringLiteral("1\t")) || line.contains(QStringLiteral("\t1\t")))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("tiger")));
        EXPECT_FALSE(line.contains(QStringLiteral("hrpass")));
    }
    // The user there adds a connection of their own and saves: the unreadable entries stay as they were.
    LogonList.append(rec("APP", "apppw", "DEV"));
    SaveLogonItems(ConfigFileName);
    // Writing the blank record over Item0 would destroy the first user's connection, so the saver
    // has to put the stored text back instead.
    EXPECT_EQ(TIniFile(ConfigFileName).ReadString(QStringLiteral("LogonItems"), QStringLiteral("Item0"), {}),
              sealedItem0);

    // Returning to the first key reverses the picture: the two original entries open again, while
    // the one added under the other key is now the unreadable one.
    zelvar::platform::DataProtection::setKeyFilePath(folder.file(QStringLiteral("config/telo.key")));
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 3);
    EXPECT_EQ(LogonList[0]->password, QStringLiteral("tiger"));
    EXPECT_EQ(LogonList[1]->password, QStringLiteral("hrpass"));
    EXPECT_TRUE(LogonList[2]->password.isEmpty()); // sealed under the other key
}

TEST_F(SettingsConnectionsTest, ADamagedKeyFileIsToldOnceAndANewOneSealsTheNextSave)
{
    LogonList = {rec("SCOTT", "tiger", "ORCL", 1), rec("HR", "hrpass", "TEST", 2)};
    SaveLogonItems(ConfigFileName);
    const QString sealedItem0 =
        TIniFile(ConfigFileName).ReadString(QStringLiteral("LogonItems"), QStringLiteral("Item0"), {});
    const QString key = zelvar::platform::DataProtection::keyFilePath();
    // The save above created the key file; these five bytes replace it, so nothing sealed so far
    // can be opened any more.
    ASSERT_TRUE(zelvar::test::writeFile(key, "trunc")); // truncated
    // An unrelated file in the same temporary folder, compared at the end to show that replacing
    // the key does not disturb it.
    ASSERT_TRUE(zelvar::test::writeFile(folder.file("mine.txt"), "mine"));

    // Loading twice in a run: the entries load blank, one box in all, an event each.
    LoadLogonItems(ConfigFileName);
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 2);
    EXPECT_TRUE(LogonList[0]->user.isEmpty());
    // The message box appears for the first failure only, although two loads of two entries fail
    // four times.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(key)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("壊れて")));
    // Two entries times two loads gives four events; unlike the box, events are not held back
    // after the first.
    EXPECT_EQ(EventLogLines.size(), 4);
    EXPECT_EQ(zelvar::test::readFile(key), "trunc"); // reading never replaces the key

    // A connection saved meanwhile is sealed under a new key that reads back; the old
    // key file is kept aside and the user is told where.
    messages.clear();
    LogonList.append(rec("APP", "apppw", "DEV"));
    // The new record has to be sealed, so this save, unlike the loads before it, needs a working
    // key and creates one.
    SaveLogonItems(ConfigFileName);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("新しい鍵ファイル"))) << messages[0].toStdString();
    // The damaged key is kept next to the new one, with a suffix after its old name. Exactly one
    // such file may appear, even though the save handles several entries.
    const QStringList aside = QFileInfo(key).dir().entryList({"telo.key.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(zelvar::test::readFile(QFileInfo(key).dir().filePath(aside[0])), "trunc");
    // Having a new key does not make the old entries readable, so their sealed texts must pass
    // through the save unchanged.
    EXPECT_EQ(TIniFile(ConfigFileName).ReadString(QStringLiteral("LogonItems"), QStringLiteral("Item0"), {}),
              sealedItem0);
    ClearLogonItems();
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 3);
    EXPECT_EQ(LogonList[2]->user, QStringLiteral("APP"));
    EXPECT_EQ(LogonList[2]->password, QStringLiteral("apppw"));
    EXPECT_EQ(zelvar::test::readFile(folder.file("mine.txt")), "mine");
}

TEST_F(SettingsConnectionsTest, CurrentConnectionIsStamped)
{
    // The first two records both match SCOTT at ORCL, the third differs only in the case of the
    // user, and the fourth only in the server.
    LogonList = {rec("SCOTT", "t", "ORCL", 0), rec("SCOTT", "t2", "ORCL", 4), rec("scott", "t", "ORCL", 0),
                 rec("SCOTT", "t", "TEST", 0)};
    CurrentUser = QStringLiteral("SCOTT");
    CurrentServer = QStringLiteral("ORCL");
    ReadOnlyLogon = true;
    SaveLogonItems(ConfigFileName);
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 4);
    EXPECT_EQ(LogonList[0]->useCount, 1);
    // Just the first match is counted, from 0 to 1; the duplicate stays at 4.
    EXPECT_EQ(LogonList[1]->useCount, 4);
    EXPECT_NE(LogonList[0]->lastLogon, QStringLiteral("2024.01.02 03:04:05"));
    EXPECT_TRUE(
        LogonList[0]->lastLogon.contains(QRegularExpression(R"(^\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d$)")));
    // The read-only state reaches the duplicate too, although its count was not raised.
    EXPECT_TRUE(LogonList[1]->readOnly);
    EXPECT_EQ(LogonList[2]->useCount, 0); // user compared with case
    EXPECT_EQ(LogonList[3]->lastLogon, QStringLiteral("2024.01.02 03:04:05"));
    EXPECT_FALSE(LogonList[3]->readOnly);
}

TEST_F(SettingsConnectionsTest, EntryTextsAreCutAtTheirMarkers)
{
    // Each row gives an entry and the fields expected from it. The user ends at the first "/" and
    // the password at the first "@", so "A/p@w@S" gives password "p" and server "w@S", and "A/B/p"
    // gives password "B/p". A count that is not a number, like "x", becomes 0, and a comment may
    // itself contain ";". The "<" in "<local>" belongs to the server and does not start the count.
    struct {
        const char* entry;
        const char* user;
        const char* password;
        const char* server;
        const char* mode;
        int count;
        bool readOnly;
        const char* comment;
    } cases[] = {
        {"A/p@w@S[Normal]<2,t,0>;c", "A", "p", "w@S", "Normal", 2, false, "c"},
        {"A/B/p@S[SYSDBA]<x,t,1>;c;d", "A", "B/p", "S", "SYSDBA", 0, true, "c;d"},
        {"A/p@<local>[Normal]<7,t,1>;c", "A", "p", "<local>", "Normal", 7, true, "c"},
        {"A/p@S[Normal]<7,t,2>;c", "A", "p", "S", "Normal", 7, false, "c"}, // only "1" is read-only
        {"A/p@S[Normal]<7,t,Y>;c", "A", "p", "S", "Normal", 7, false, "c"},
        {"", "", "", "", "Normal", 0, false, ""},
    };
    for (const auto& c : cases) {
        // Calls the parser directly, so neither the file nor the key plays a part in these cases.
        const TSortRec r = zelvar::core::parseLogonEntry(QString::fromUtf8(c.entry));
        EXPECT_EQ(r.user, QString::fromUtf8(c.user)) << c.entry;
        EXPECT_EQ(r.password, QString::fromUtf8(c.password)) << c.entry;
        EXPECT_EQ(r.server, QString::fromUtf8(c.server)) << c.entry;
        EXPECT_EQ(r.mode, QString::fromUtf8(c.mode)) << c.entry;
        EXPECT_EQ(r.useCount, c.count) << c.entry;
        EXPECT_EQ(r.readOnly, c.readOnly) << c.entry;
        EXPECT_EQ(r.comment, QString::fromUtf8(c.comment)) << c.entry;
    }
}

TEST_F(SettingsConnectionsTest, MissingItemsAndHugeCounts)
{
    // Count promises two items but only Item0 exists, so the second record has to be made from
    // nothing.
    writeConfig({"[LogonItems]", "Count=2",
                 "Item0=" + zelvar::core::protectedValue(QStringLiteral("A/p@S[Normal]<1,t,0>;c"))});
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 2);
    EXPECT_EQ(LogonList[1]->user, QString());
    // A missing item is parsed as an empty text and therefore gets the mode Normal, unlike an
    // entry that cannot be opened, whose mode stays blank.
    EXPECT_EQ(LogonList[1]->mode, QStringLiteral("Normal"));
    EXPECT_EQ(LogonList[1]->useCount, 0);

    writeConfig({"[LogonItems]", "Count=2000000000"});
    LoadLogonItems(ConfigFileName); // bounded by the keys present: returns at once
    // The section has a single key, Count itself, so a limit taken from the number of keys allows
    // one record at most.
    EXPECT_LE(LogonList.size(), 1);
}

TEST_F(SettingsConnectionsTest, OnlineAccount)
{
    OptOtnAutoLogon = true;
    OptOtnUserName = QStringLiteral("user@example.jp");
    OptOtnPassword = QStringLiteral("webpass");
    SaveOtnSettings();
    EXPECT_FALSE(configText().contains(QStringLiteral("webpass")));
    // The user name is stored in ScrambleText form only; of the two, just the password is sealed.
    EXPECT_TRUE(configText().contains(QStringLiteral("OtnUserName=") +
                                      ScrambleText(QStringLiteral("user@example.jp"))));
    OptOtnPassword.clear();
    LoadOtnSettings();
    EXPECT_TRUE(OptOtnAutoLogon);
    EXPECT_EQ(OptOtnUserName, QStringLiteral("user@example.jp"));
    EXPECT_EQ(OptOtnPassword, QStringLiteral("webpass"));

    // A password in ScrambleText form must still load, as with the logon entries.
    writeConfig({"[Otn]", "OtnPassword=" + ScrambleText(QStringLiteral("old"))});
    LoadOtnSettings();
    EXPECT_EQ(OptOtnPassword, QStringLiteral("old"));

    // This save seals "old" under the fixture's first key; the text read next is the reference for
    // the final check.
    SaveOtnSettings();
    const QString sealed =
        TIniFile(ConfigFileName).ReadString(QStringLiteral("Otn"), QStringLiteral("OtnPassword"), {});
    zelvar::platform::DataProtection::setKeyFilePath(folder.file(QStringLiteral("other/telo.key")));
    LoadOtnSettings();
    EXPECT_EQ(OptOtnPassword, QString());
    // The loads before this one left no event, so the single line belongs to the password that the
    // other key cannot open.
    EXPECT_EQ(EventLogLines.size(), 1);
    SaveOtnSettings();
    // OptOtnPassword is empty at this point, yet the save must keep the sealed text, or the first
    // user's password would be erased.
    EXPECT_EQ(TIniFile(ConfigFileName).ReadString(QStringLiteral("Otn"), QStringLiteral("OtnPassword"), {}),
              sealed);
}

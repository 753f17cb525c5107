// One object's definition read into its program-wide record: sequences, indexes,
// synonyms and libraries, and the CREATE SYNONYM script.
#include "ReadersFixture.h"
#include "ScriptPrint.h"

#include "core/ObjectDefinitions.h"
#include "core/SettingsOutput.h"

using namespace zelvar::test;

// Creates real objects on the server, has one reader fetch each definition, and compares the
// program-wide record it fills. A reader returns true when its query ran, even if nothing was
// found, and false only when the read itself failed, in which case it also leaves a tagged event.
// Because each record is shared and overwritten by the next read, the tests check it right after
// the call. The synonym script is built on top of the synonym read, so both are checked together.
class ObjectDefinitionsServer : public ReadersFixture {
protected:
    // Takes the kind with the name, such as "SEQUENCE S_DEF_ASC". A missing object is no failure,
    // which lets a test begin and end with the same call.
    void tryDrop(const QString& what) { tryExec(QStringLiteral("DROP ") + what); }
};

TEST_F(ObjectDefinitionsServer, SequenceBoundsAndFlags)
{
    // The upper bound read for an ascending sequence without MAXVALUE, kept as text because 27
    // digits exceed a 64-bit integer.
    const QString nines(27, u'9');
    struct Case {
        const char* create;
        QString min, max;
        bool minDefault, maxDefault, cycle, order;
        QString increment, cache;
    };
    // The second case sets all options: from 1 to 1000 in steps of 3 a cycle has 334 values, well
    // above the cache of 5, as CYCLE requires. The third counts down, so its bounds are negative,
    // and both default flags read false although its CREATE names no bound.
    const Case cases[] = {
        {"CREATE SEQUENCE S_DEF_ASC", "1", nines, true, true, false, false, "1", "20"},
        {"CREATE SEQUENCE S_DEF_ASC MAXVALUE 1000 CYCLE ORDER CACHE 5 INCREMENT BY 3", "1", "1000", true,
         false, true, true, "3", "5"},
        {"CREATE SEQUENCE S_DEF_ASC INCREMENT BY -1", "-" + QString(18, u'9'), "-1", false, false, false,
         false, "-1", "20"},
    };
    for (const Case& c : cases) {
        // The cases share one name, so the sequence of the previous pass has to go before the next
        // is created.
        tryDrop(QStringLiteral("SEQUENCE S_DEF_ASC"));
        sql(QString::fromUtf8(c.create));
        ASSERT_TRUE(GetSequenceInfo(owner(), QStringLiteral("S_DEF_ASC"))) << c.create;
        // A reference to the shared record, which the next pass overwrites, so it must not be kept
        // beyond this one.
        const TSequenceInfo& s = SequenceDefinition;
        EXPECT_EQ(s.MinValue, c.min) << c.create;
        EXPECT_EQ(s.MaxValue, c.max) << c.create;
        EXPECT_EQ(s.MinValueIsDefault, c.minDefault) << c.create;
        EXPECT_EQ(s.MaxValueIsDefault, c.maxDefault) << c.create;
        EXPECT_EQ(s.Cycle, c.cycle) << c.create;
        EXPECT_EQ(s.Order, c.order) << c.create;
        EXPECT_EQ(s.IncrementBy, c.increment) << c.create;
        EXPECT_EQ(s.CacheSize, c.cache) << c.create;
    }
    tryDrop(QStringLiteral("SEQUENCE S_DEF_ASC"));
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(u'\n').toStdString();
}

TEST_F(ObjectDefinitionsServer, SecondIndexOverwritesEveryField)
{
    // The two indexes differ in name, type and uniqueness, so a field left over from the first
    // read shows up in the second.
    remake({QStringLiteral("T_DEF_IDX")},
           {QStringLiteral("CREATE TABLE T_DEF_IDX (A NUMBER, B VARCHAR2(10))"),
            QStringLiteral("CREATE UNIQUE INDEX UX_DEF_IDX ON T_DEF_IDX(A)"),
            QStringLiteral("CREATE BITMAP INDEX BX_DEF_IDX ON T_DEF_IDX(B)")});
    ASSERT_TRUE(GetIndexDefinition(owner(), QStringLiteral("UX_DEF_IDX")));
    EXPECT_EQ(IndexDefinition.Uniqueness, 1);
    EXPECT_EQ(IndexDefinition.IndexType, QStringLiteral("NORMAL"));
    EXPECT_EQ(IndexDefinition.TableName, QStringLiteral("T_DEF_IDX"));
    EXPECT_EQ(IndexDefinition.TableType, QStringLiteral("TABLE"));
    EXPECT_EQ(IndexDefinition.Logging, QStringLiteral("YES"));
    IndexDefinition.PctIncrease = 7; // NULL in the dictionary: must read 0 again
    ASSERT_TRUE(GetIndexDefinition(owner(), QStringLiteral("BX_DEF_IDX")));
    EXPECT_EQ(IndexDefinition.IndexName, QStringLiteral("BX_DEF_IDX"));
    EXPECT_EQ(IndexDefinition.IndexType, QStringLiteral("BITMAP"));
    EXPECT_EQ(IndexDefinition.Uniqueness, 0);
    EXPECT_EQ(IndexDefinition.PctIncrease, 0);
    // an index that is not there reads every field empty
    ASSERT_TRUE(GetIndexDefinition(owner(), QStringLiteral("NO_SUCH_INDEX")));
    // The read returned true although no such index exists, so callers must tell "not found" by
    // the empty name and not by the result.
    EXPECT_TRUE(IndexDefinition.IndexName.isEmpty());
    EXPECT_EQ(IndexDefinition.MaxTrans, 0);
}

TEST_F(ObjectDefinitionsServer, SynonymScripts)
{
    // The option is program-wide and other tests read it too, so its value is put back at the end.
    const int savedSchema = OptOutputSchema;
    OptOutputSchema = 0;
    remake({QStringLiteral("T_DEF_SYN")}, {QStringLiteral("CREATE TABLE T_DEF_SYN (A NUMBER)")});
    tryDrop(QStringLiteral("SYNONYM SY_DEF_LOCAL"));
    tryDrop(QStringLiteral("SYNONYM SY_DEF_GONE"));
    sql(QStringLiteral("CREATE SYNONYM SY_DEF_LOCAL FOR T_DEF_SYN"));
    // Oracle accepts a synonym whose target doesn't exist, which gives the case without an object
    // type below.
    sql(QStringLiteral("CREATE SYNONYM SY_DEF_GONE FOR NOBODY.NOTHING"));
    EventLogLines.clear();

    // The old line must be gone afterwards: the script replaces the list and is not added to it.
    QStringList script{QStringLiteral("old")};
    GetSynonymDdl(owner(), QStringLiteral("SY_DEF_LOCAL"), script);
    // With the option at 0, both the synonym and its target carry their owner, and the closing
    // slash is a line of its own.
    EXPECT_EQ(
        script,
        (QStringList{"CREATE SYNONYM " + owner() + ".\"SY_DEF_LOCAL\" FOR " + owner() + ".T_DEF_SYN", "/"}));
    EXPECT_FALSE(SynonymDefinition.IsPublic);
    EXPECT_EQ(SynonymDefinition.ObjectType, QStringLiteral("TABLE"));

    ASSERT_TRUE(GetSynonymInfo(owner(), QStringLiteral("SY_DEF_GONE")));
    // A target that can't be found leaves the type empty but is not an error: the read still
    // succeeds and logs nothing.
    EXPECT_TRUE(SynonymDefinition.ObjectType.isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty());

    // Public synonyms and public links need rights that the application logon is not relied on to
    // have.
    reconnect(dbaLogon());
    tryDrop(QStringLiteral("PUBLIC SYNONYM SY_DEF_REMOTE"));
    // The link is never used to connect. The synonym only stores its name, so the remote side need
    // not exist.
    tryExec(QStringLiteral(
        "CREATE PUBLIC DATABASE LINK DEF_LINK CONNECT TO SCOTT IDENTIFIED BY TIGER USING 'REMOTE'"));
    sql(QStringLiteral("CREATE PUBLIC SYNONYM SY_DEF_REMOTE FOR SCOTT.EMP@DEF_LINK"));
    EventLogLines.clear();
    GetSynonymDdl(QStringLiteral("PUBLIC"), QStringLiteral("SY_DEF_REMOTE"), script);
    // The public form has no owner before the synonym and no quotes around it, and the link
    // follows the target after the @.
    EXPECT_EQ(script, (QStringList{"CREATE PUBLIC SYNONYM SY_DEF_REMOTE FOR SCOTT.EMP@DEF_LINK", "/"}));
    EXPECT_TRUE(SynonymDefinition.IsPublic);
    // other tests count the database links
    tryDrop(QStringLiteral("PUBLIC SYNONYM SY_DEF_REMOTE"));
    tryDrop(QStringLiteral("PUBLIC DATABASE LINK DEF_LINK"));
    OptOutputSchema = savedSchema;
}

TEST_F(ObjectDefinitionsServer, LibraryFileSpec)
{
    tryDrop(QStringLiteral("LIBRARY L_DEF_LIB"));
    // The server stores the path as text when the library is created, so the file need not exist.
    sql(QStringLiteral("CREATE LIBRARY L_DEF_LIB AS '/opt/lib/libdef.so'"));
    ASSERT_TRUE(GetLibraryFileSpec(owner(), QStringLiteral("L_DEF_LIB")));
    EXPECT_EQ(LibraryDefinition.FileSpec, QStringLiteral("/opt/lib/libdef.so"));
}

TEST_F(ObjectDefinitionsServer, FailedReadsLeaveTheirEvent)
{
    // Made while the session is still alive, so the failure below can't come from a missing
    // synonym.
    sql(QStringLiteral("CREATE SYNONYM SY_DEF_KEEP FOR EMP"));
    killOwnSession();
    QStringList script{QStringLiteral("old")};
    GetSynonymDdl(owner(), QStringLiteral("SY_DEF_KEEP"), script);
    // On a failed read the old script is left as it was, neither emptied nor half written.
    EXPECT_EQ(script, QStringList{QStringLiteral("old")});
    EXPECT_FALSE(GetSequenceInfo(owner(), QStringLiteral("S_ANY")));
    EXPECT_FALSE(GetIndexDefinition(owner(), QStringLiteral("PK_EMP")));
    EXPECT_FALSE(GetLibraryFileSpec(owner(), QStringLiteral("L_ANY")));
    // The tags come newest first: the library, read last, leads, and the synonym, read first, ends
    // the list.
    EXPECT_EQ(
        eventTags(),
        (QStringList{QStringLiteral("ﾗｲﾌﾞﾗﾘ情報取得(SELECT)"), QStringLiteral("ｲﾝﾃﾞｯｸｽ定義取得(SELECT)"),
                     QStringLiteral("ｼｰｹﾝｽ情報取得(SELECT)"), QStringLiteral("ｼﾉﾆﾑ情報取得(SELECT)")}));
    // The killed session can run nothing more, so a new one is needed to clean up.
    reconnect(appLogon());
    tryDrop(QStringLiteral("SYNONYM SY_DEF_KEEP"));
}

// Owner and synonym lookups of the data module against the embedded server.
#include "SessionFixture.h"

#include "core/Lookups.h"

using namespace zelvar::test;

// Looks up the owner of an object and the target of a synonym in a live session. The results come
// back through the variables that also carry the input, so each is given a known value before a
// call. A true result says only that the query ran, not that a row was found; an error gives false
// and one logged event.
class LookupsServer : public SessionFixture {};

TEST_F(LookupsServer, FindObjectOwnerTakesTheFirstNonPublicOwner)
{
    QString owner = QStringLiteral("X"), name = QStringLiteral("EMP");
    ASSERT_TRUE(FindObjectOwner(owner, name));
    EXPECT_EQ(owner, SessionFixture::owner());
    EXPECT_EQ(name, QStringLiteral("EMP"));

    owner = QStringLiteral("X");
    name = QStringLiteral("NO_SUCH_OBJECT");
    // No match empties both variables, unlike the synonym lookup below, which leaves its inputs
    // alone.
    ASSERT_TRUE(FindObjectOwner(owner, name));
    EXPECT_TRUE(owner.isEmpty());
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(LookupsServer, SynonymTargetIsLookedUpByTheTableOwnerGiven)
{
    // The drop fails when no earlier run left the synonym, and that error is ignored.
    try {
        sql(QStringLiteral("DROP SYNONYM EMP_SYN"));
    } catch (const EDatabaseError&) {
    }
    sql(QStringLiteral("CREATE SYNONYM EMP_SYN FOR ") + owner() + QStringLiteral(".EMP"));

    QString tableOwner = owner(), name = QStringLiteral("keep"), link = QStringLiteral("keep");
    ASSERT_TRUE(GetSynonymTarget(QStringLiteral("EMP_SYN"), tableOwner, name, link));
    EXPECT_EQ(tableOwner, owner());
    EXPECT_EQ(name, QStringLiteral("EMP"));
    EXPECT_TRUE(link.isEmpty());

    // A target in another schema than the owner given: no row, the inputs stay.
    QString other = QStringLiteral("SYSTEM"), kept = QStringLiteral("EMP_SYN"), keptLink;
    ASSERT_TRUE(GetSynonymTarget(QStringLiteral("EMP_SYN"), other, kept, keptLink));
    EXPECT_EQ(other, QStringLiteral("SYSTEM"));
    EXPECT_EQ(kept, QStringLiteral("EMP_SYN"));
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(LookupsServer, LookupErrorsAreLoggedAndReported)
{
    // With the session closed both lookups must fail, and their events are expected in the order
    // of the calls.
    dm->DB->Close();
    QString owner, name = QStringLiteral("EMP"), link;
    EXPECT_FALSE(FindObjectOwner(owner, name));
    EXPECT_FALSE(GetSynonymTarget(QStringLiteral("EMP_SYN"), owner, name, link));
    ASSERT_EQ(EventLogLines.size(), 2);
    EXPECT_TRUE(EventLogLines[0].contains(QStringLiteral("ｼﾉﾆﾑの検索(SELECT)")));
    EXPECT_TRUE(EventLogLines[1].contains(QStringLiteral("ﾋﾞｭｰの検索(SELECT)")));
}

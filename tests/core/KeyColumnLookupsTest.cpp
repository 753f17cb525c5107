// The index and constraint column texts on the embedded server.
#include "SessionFixture.h"

#include "core/KeyColumnLookups.h"

namespace zelvar::test {
namespace {

// Checks the lookups that return the columns of an index or a constraint as one text, on a table
// made for the purpose. An unknown name leaves the output as it was, while a database error is
// thrown to the caller.
class KeyColumnLookupsTest : public SessionFixture {};

TEST_F(KeyColumnLookupsTest, ColumnsInPositionOrderAndOutputUntouchedWhenUnknown)
{
    // The key lists B before A, against the order in the table, so "B,A" can only come from the
    // position in the key.
    sql("CREATE TABLE KCL_T (A NUMBER, B NUMBER, C VARCHAR2(5), CONSTRAINT KCL_PK PRIMARY KEY (B, A))");
    sql("CREATE INDEX KCL_IX ON KCL_T (C, A)");
    QString out = "keep";
    GetIndexColumnNames(owner(), "KCL_IX", out);
    EXPECT_EQ(out, "C,A");
    GetConstraintColumnText(owner(), "KCL_PK", out);
    EXPECT_EQ(out, owner() + ".KCL_T/B,A");

    out = "keep";
    GetIndexColumnNames(owner(), "NO_SUCH_IX", out);
    GetIndexColumnNames("NOBODY", "KCL_IX", out);
    GetConstraintColumnText(owner(), "NO_SUCH_PK", out);
    EXPECT_EQ(out, "keep");
    sql("DROP TABLE KCL_T");
}

TEST_F(KeyColumnLookupsTest, ADatabaseErrorReachesTheCaller)
{
    dm->DB->Close();
    QString out;
    EXPECT_THROW(GetIndexColumnNames(owner(), "PK_EMP", out), EDatabaseError);
    EXPECT_THROW(GetConstraintColumnText(owner(), "PK_EMP", out), EDatabaseError);
    EXPECT_TRUE(EventLogLines.isEmpty());
}

} // namespace
} // namespace zelvar::test

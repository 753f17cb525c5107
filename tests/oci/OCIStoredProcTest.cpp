// Stored procedure calls and package slots.
#include "PackFixture.h"

#include "oci/OCIPackage.h"
#include "oci/OCIStoredProc.h"

using namespace zelvar::test;

TEST(OCIStoredProc, BlockIsBuiltFromTheDeclaredParameters)
{
    TOCIStoredProc proc;
    proc.SetStoredProcName(QStringLiteral("SCOTT.RAISE_SAL"));
    proc.Params().CreateParam(ftFloat, QStringLiteral("RESULT"), ptResult);
    proc.Params().CreateParam(ftInteger, QStringLiteral("P_EMPNO"), ptInput)->SetAsInteger(7788);
    proc.Params().CreateParam(ftString, QStringLiteral("P_NOTE"), ptInputOutput);
    proc.PrepareProc();
    EXPECT_EQ(proc.SQL.Text(), QStringLiteral("BEGIN\r\n  :RESULT := SCOTT.RAISE_SAL(P_EMPNO => :P_EMPNO, "
                                              "P_NOTE => :P_NOTE);\r\nEND;"));
    EXPECT_EQ(proc.ParamCount(), 3); // the declarations survive the new text
    EXPECT_EQ(proc.ParamByName(QStringLiteral("P_EMPNO"))->AsInteger(), 7788);
    TOCIStoredProc none;
    EXPECT_THROW(none.PrepareProc(), EDatabaseError);
}

namespace {
class TwoSlots : public TOCICustomPackage {
public:
    TwoSlots() { SetSlotCount(2); }
    using TOCICustomPackage::Slot;
};
} // namespace

TEST(OCIPackage, SlotsAreMadeOnFirstUseAndFollowTheSessionName)
{
    TwoSlots pkg;
    pkg.SetDatabaseName(QStringLiteral("FIRST"));
    TOCIQuery* slot = pkg.Slot(1);
    EXPECT_EQ(pkg.Slot(1), slot);
    EXPECT_FALSE(slot->ParamCheck());
    EXPECT_FALSE(slot->MacroCheck());
    EXPECT_TRUE(slot->Disconnectable);
    EXPECT_EQ(slot->DatabaseName(), QStringLiteral("FIRST"));
    pkg.SetDatabaseName(QStringLiteral("SECOND"));
    EXPECT_EQ(slot->DatabaseName(), QStringLiteral("SECOND"));
    EXPECT_EQ(pkg.Slot(0)->DatabaseName(), QStringLiteral("SECOND"));
    EXPECT_THROW(pkg.Slot(2), EDatabaseError);
}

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

TEST(OCIStoredProc, DeclaredTypesPassEveryParameterThroughALocalOfThatType)
{
    TOCIStoredProc proc;
    proc.SetStoredProcName(QStringLiteral("\"SCOTT\".\"PKG\".\"P\""));
    proc.Params().CreateParam(ftString, QStringLiteral("RESULT"), ptResult);
    proc.Params().CreateParam(ftString, QStringLiteral("N"), ptInput);
    proc.Params().CreateParam(ftString, QStringLiteral("S"), ptOutput);
    proc.Params().CreateParam(ftString, QStringLiteral("D"), ptInputOutput);
    proc.Params().CreateParam(ftString, QStringLiteral("B"), ptInput);
    proc.SetDeclaredType(QStringLiteral("RESULT"), QStringLiteral("CHAR"));
    proc.SetDeclaredType(QStringLiteral("n"), QStringLiteral("NUMBER"));
    proc.SetDeclaredType(QStringLiteral("S"), QStringLiteral("VARCHAR2"));
    proc.SetDeclaredType(QStringLiteral("D"), QStringLiteral("DATE"));
    proc.SetDeclaredType(QStringLiteral("B"), QStringLiteral("PL/SQL BOOLEAN")); // no local form: text
    proc.PrepareProc();
    EXPECT_EQ(proc.SQL.Text(), QStringLiteral("DECLARE\r\n  v_1 VARCHAR2(32767);\r\n  v_2 NUMBER;\r\n"
                                              "  v_3 VARCHAR2(32767);\r\n  v_4 DATE;\r\n"
                                              "  v_5 VARCHAR2(32767);\r\nBEGIN\r\n  v_2 := :N;\r\n"
                                              "  v_4 := TO_DATE(:D);\r\n  v_5 := :B;\r\n"
                                              "  v_1 := \"SCOTT\".\"PKG\".\"P\"(N => v_2, S => v_3, "
                                              "D => v_4, B => v_5);\r\n  :RESULT := v_1;\r\n  :S := v_3;\r\n"
                                              "  :D := TO_CHAR(v_4);\r\nEND;"))
        << proc.SQL.Text().toStdString();
    EXPECT_EQ(proc.ParamCount(), 5);
    struct Case {
        const char* dataType;
        const char* variable;
    } cases[] = {{"NUMBER", "NUMBER"},
                 {"FLOAT", "NUMBER"},
                 {"BINARY_INTEGER", "NUMBER"},
                 {"VARCHAR2", "VARCHAR2(32767)"},
                 {"date", "DATE"},
                 {"RAW", "RAW(32767)"},
                 {"CHAR", "VARCHAR2(32767)"},
                 {"CLOB", "VARCHAR2(32767)"},
                 {"", "VARCHAR2(32767)"}};
    for (const Case& c : cases)
        EXPECT_EQ(TOCIStoredProc::VariableType(QString::fromLatin1(c.dataType)),
                  QString::fromLatin1(c.variable))
            << c.dataType;
    // forgetting the types brings back the plain block
    proc.ClearDeclaredTypes();
    proc.PrepareProc();
    EXPECT_TRUE(proc.SQL.Text().startsWith(QStringLiteral("BEGIN\r\n  :RESULT := ")));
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

// The ARGUMENTS views kept from stored source, and calls chosen among overloads by their
// arguments.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Checks what the engine derives from the parameter lists of stored PL/SQL units. One test creates
// units and reads their arguments back from the dictionary views, then replaces and drops them to
// see the rows follow. The other calls units from anonymous blocks and reads the result through
// the bind R, so that named arguments, defaults and overloads show in the value returned.
class EngineArguments : public zelvar::test::EngineFixture {};

TEST_F(EngineArguments, ProceduresFunctionsAndPackageMembers)
{
    // One parameter for each mode, and a default on the last. The view is expected to give the
    // default as its source text, SYSDATE, not as a computed date.
    exec("CREATE OR REPLACE PROCEDURE ARG_P(A IN NUMBER, B OUT VARCHAR2, C IN OUT DATE := SYSDATE) IS "
         "BEGIN NULL; END;");
    exec("CREATE OR REPLACE FUNCTION ARG_F(X VARCHAR2) RETURN NUMBER IS BEGIN RETURN 1; END;");
    exec("CREATE OR REPLACE PROCEDURE ARG_NONE IS BEGIN NULL; END;");
    exec("CREATE OR REPLACE PACKAGE ARG_PKG IS\n  PROCEDURE S(A NUMBER);\n  PROCEDURE S(A NUMBER, B "
         "VARCHAR2);\n"
         "  FUNCTION T RETURN DATE;\nEND;");
    EXPECT_EQ(
        query("SELECT POSITION, SEQUENCE, ARGUMENT_NAME, DATA_TYPE, IN_OUT, DEFAULT_VALUE FROM ALL_ARGUMENTS "
              "WHERE OBJECT_NAME='ARG_P' AND PACKAGE_NAME IS NULL ORDER BY SEQUENCE"),
        (Rows{{"1", "1", "A", "NUMBER", "IN", "<null>"},
              {"2", "2", "B", "VARCHAR2", "OUT", "<null>"},
              {"3", "3", "C", "DATE", "IN/OUT", "SYSDATE"}}));
    // the result first, at position 0 without a name
    EXPECT_EQ(query("SELECT POSITION, SEQUENCE, ARGUMENT_NAME, DATA_TYPE, IN_OUT FROM USER_ARGUMENTS "
                    "WHERE OBJECT_NAME='ARG_F' ORDER BY SEQUENCE"),
              (Rows{{"0", "1", "<null>", "NUMBER", "OUT"}, {"1", "2", "X", "VARCHAR2", "IN"}}));
    // The SEQUENCE filter leaves out a placeholder row numbered 0, which Oracle may list for a
    // procedure without arguments.
    EXPECT_EQ(query("SELECT COUNT(*) FROM ALL_ARGUMENTS WHERE OBJECT_NAME='ARG_NONE' AND SEQUENCE > 0"),
              (Rows{{"0"}}));
    // Overloads are numbered in order of declaration: the first S has one argument, the second
    // two. T isn't overloaded, so its number is null, and its single row is the result.
    EXPECT_EQ(query("SELECT OBJECT_NAME, OVERLOAD, COUNT(*) FROM ALL_ARGUMENTS WHERE PACKAGE_NAME='ARG_PKG' "
                    "GROUP BY OBJECT_NAME, OVERLOAD ORDER BY 1, 2"),
              (Rows{{"S", "1", "1"}, {"S", "2", "2"}, {"T", "<null>", "1"}}));
    // replaced and dropped units keep no stale rows
    exec("CREATE OR REPLACE PROCEDURE ARG_P(A NUMBER) IS BEGIN NULL; END;");
    EXPECT_EQ(query("SELECT COUNT(*) FROM ALL_ARGUMENTS WHERE OBJECT_NAME='ARG_P'"), (Rows{{"1"}}));
    exec("DROP PACKAGE ARG_PKG");
    EXPECT_EQ(query("SELECT COUNT(*) FROM ALL_ARGUMENTS WHERE PACKAGE_NAME='ARG_PKG'"), (Rows{{"0"}}));
}

TEST_F(EngineArguments, CallsWithNamedArgumentsAndOverloads)
{
    exec("CREATE OR REPLACE FUNCTION ARG_F(X NUMBER, Y NUMBER := 10) RETURN NUMBER IS BEGIN RETURN X - Y; "
         "END;");
    // R is bound to null first because the block only writes it; outValue is read after execute.
    auto value = [&](const std::string& block) {
        auto st = app->prepare(block);
        st->bind("R", Value::null());
        st->execute();
        return zelvar::test::cellText(st->outValue("R"));
    };
    // By name this is 5 - 1 = 4; taken by position it would be 1 - 5 = -4.
    EXPECT_EQ(value("BEGIN :R := ARG_F(Y => 1, X => 5); END;"), "4");
    // Y falls back to its default, so 7 - 10 = -3.
    EXPECT_EQ(value("BEGIN :R := ARG_F(7); END;"), "-3");
    EXPECT_EQ(value("BEGIN :R := \"ZELVAR\".\"ARG_F\"(X => 3, Y => 1); END;"), "2");
    EXPECT_EQ(errorOf("BEGIN NULL; END;").code, 0);

    // Both versions take two arguments, so their number can't decide; the name and type of the
    // first must.
    exec("CREATE OR REPLACE PACKAGE ARG_PKG IS\n  PROCEDURE S(A NUMBER, R OUT VARCHAR2);\n"
         "  PROCEDURE S(B VARCHAR2, R OUT VARCHAR2);\nEND;");
    exec("CREATE OR REPLACE PACKAGE BODY ARG_PKG IS\n"
         "  PROCEDURE S(A NUMBER, R OUT VARCHAR2) IS BEGIN R := 'number ' || A; END;\n"
         "  PROCEDURE S(B VARCHAR2, R OUT VARCHAR2) IS BEGIN R := 'text ' || B; END;\nEND;");
    auto call = [&](const std::string& block) {
        auto st = app->prepare(block);
        st->bind("R", Value::null());
        st->execute();
        return zelvar::test::cellText(st->outValue("R"));
    };
    EXPECT_EQ(call("BEGIN ARG_PKG.S(A => 1, R => :R); END;"), "number 1");
    EXPECT_EQ(call("BEGIN \"ZELVAR\".\"ARG_PKG\".\"S\"(B => 'x', R => :R); END;"), "text x");
}

// The tree a PL/SQL unit is read into: its declarations and statements with their places, the
// spans of its SQL statements, and the tree kept for a text once read.

#include "embedded/plsql/LibraryCache.h"
#include "embedded/plsql/PlsqlTree.h"

#include <gtest/gtest.h>

using namespace zelvar::embedded;
using namespace zelvar::embedded::plsql;

namespace {

std::string place(const Unit& u, size_t token)
{
    auto [l, c] = u.lineColumn(token);
    return std::to_string(l) + "/" + std::to_string(c);
}

std::string spanText(const Unit& u, size_t b, size_t e)
{
    return u.text.substr(u.tokens[b].pos, u.tokens[e - 1].pos + u.tokens[e - 1].raw.size() - u.tokens[b].pos);
}

} // namespace

TEST(PlsqlTree, ReadsAUnitIntoDeclarationsAndStatements)
{
    const std::string text =
        "PROCEDURE P(A IN NUMBER, B OUT VARCHAR2 DEFAULT 'x') IS\n"
        "  PRAGMA AUTONOMOUS_TRANSACTION;\n"
        "  CURSOR C(D NUMBER) IS SELECT ENAME FROM EMP WHERE DEPTNO = D;\n"
        "  TYPE R_T IS RECORD (N NUMBER NOT NULL := 0, S EMP.ENAME%TYPE);\n"
        "  TYPE L_T IS TABLE OF VARCHAR2(30) INDEX BY PLS_INTEGER;\n"
        "  TYPE V_T IS VARRAY(3) OF NUMBER;\n"
        "  TYPE C_T IS REF CURSOR RETURN EMP%ROWTYPE;\n"
        "  E EXCEPTION;\n"
        "  PRAGMA EXCEPTION_INIT(E, -20001);\n"
        "  K CONSTANT NUMBER := 2;\n"
        "  FUNCTION F(X NUMBER) RETURN NUMBER;\n"
        "  FUNCTION F(X NUMBER) RETURN NUMBER IS BEGIN RETURN X * K; END F;\n"
        "BEGIN\n"
        "  IF A > 1 THEN B := 'a'; ELSIF A > 0 THEN NULL; ELSE RAISE E; END IF;\n"
        "  FOR I IN REVERSE 1 .. F(A) LOOP EXIT WHEN I = 2; END LOOP;\n"
        "  FOR X IN C(10) LOOP NULL; END LOOP;\n"
        "  SELECT ENAME INTO B FROM EMP WHERE EMPNO = A;\n"
        "  CASE A WHEN 1 THEN RAISE_APPLICATION_ERROR(-20001, 'one'); END CASE;\n"
        "EXCEPTION\n"
        "  WHEN E OR NO_DATA_FOUND THEN ROLLBACK;\n"
        "END;";
    const auto u = parsePlsql("PROCEDURE", text);
    ASSERT_TRUE(u->errors.empty()) << u->errors[0].text;
    ASSERT_TRUE(u->restrictions.empty());
    const Subprogram& p = *u->subprogram;
    EXPECT_EQ(p.name, "P");
    ASSERT_EQ(p.parameters.size(), 2u);
    EXPECT_TRUE(p.parameters[1].out && !p.parameters[1].in);
    EXPECT_EQ(spanText(*u, p.parameters[1].defaultValue.b, p.parameters[1].defaultValue.e), "'x'");

    const Block& body = *p.body;
    EXPECT_TRUE(body.autonomous);
    const auto& d = body.declarations;
    ASSERT_EQ(d.size(), 11u);
    EXPECT_EQ(d[1].kind, DeclarationKind::Cursor);
    EXPECT_EQ(d[1].parameters[0].name, "D");
    EXPECT_EQ(spanText(*u, d[1].query.b, d[1].query.e), "SELECT ENAME FROM EMP WHERE DEPTNO = D");
    EXPECT_EQ(d[2].form, TypeForm::Record);
    ASSERT_EQ(d[2].parameters.size(), 2u);
    EXPECT_EQ(d[2].parameters[1].type.full, "EMP.ENAME");
    EXPECT_TRUE(d[2].parameters[1].type.attribute);
    EXPECT_EQ(d[3].form, TypeForm::Table);
    EXPECT_EQ(d[3].element.full, "VARCHAR2");
    EXPECT_EQ(d[3].indexType.full, "PLS_INTEGER");
    EXPECT_EQ(d[4].form, TypeForm::Varray);
    EXPECT_EQ(d[5].form, TypeForm::RefCursor);
    EXPECT_TRUE(d[5].element.rowtype);
    EXPECT_EQ(d[6].kind, DeclarationKind::Exception);
    EXPECT_EQ(d[7].kind, DeclarationKind::Pragma);
    EXPECT_EQ(d[7].name, "EXCEPTION_INIT");
    EXPECT_EQ(d[8].kind, DeclarationKind::Constant);
    EXPECT_TRUE(d[9].subprogram->forward);
    EXPECT_FALSE(d[10].subprogram->forward);
    EXPECT_EQ(d[10].subprogram->body->body[0].kind, StatementKind::Return);

    const Statements& s = body.body;
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].kind, StatementKind::If);
    EXPECT_EQ(s[0].conditions.size(), 2u);
    EXPECT_TRUE(s[0].hasElse);
    EXPECT_EQ(s[0].elseBranch[0].kind, StatementKind::Raise);
    EXPECT_EQ(place(*u, s[0].branches[0][0].at), "14/17");
    EXPECT_EQ(s[1].kind, StatementKind::ForRange);
    EXPECT_TRUE(s[1].reverse);
    EXPECT_EQ(s[1].exprs[1].names[0].full, "F");
    EXPECT_TRUE(s[1].exprs[1].names[0].call);
    EXPECT_EQ(s[1].branches[0][0].kind, StatementKind::Exit);
    EXPECT_EQ(s[2].kind, StatementKind::ForCursor);
    EXPECT_EQ(s[3].kind, StatementKind::Sql);
    EXPECT_EQ(place(*u, s[3].at), "17/3");
    EXPECT_EQ(spanText(*u, s[3].sql.b, s[3].sql.e), "SELECT ENAME INTO B FROM EMP WHERE EMPNO = A");
    ASSERT_EQ(s[3].sql.into.size(), 1u);
    EXPECT_EQ(s[3].sql.into[0].full, "B");
    EXPECT_EQ(s[4].kind, StatementKind::Case);
    EXPECT_EQ(s[4].branches[0][0].kind, StatementKind::Call);
    EXPECT_EQ(s[4].branches[0][0].name.full, "RAISE_APPLICATION_ERROR");
    ASSERT_EQ(body.handlers.size(), 1u);
    EXPECT_EQ(body.handlers[0].names.size(), 2u);
    EXPECT_EQ(body.handlers[0].body[0].kind, StatementKind::Sql);
}

TEST(PlsqlTree, ATextIsReadOnce)
{
    const std::string text = "BEGIN NULL; END;";
    const auto first = unitTree("BLOCK", text);
    EXPECT_EQ(unitTree("BLOCK", text).get(), first.get());
    EXPECT_NE(unitTree("BLOCK", text + " ").get(), first.get());
}

/*
 * Checks how a script, given as lines, is cut into statements, and how single lines are judged for
 * comments and block keywords. The first tests run whole scripts through the splitter and compare
 * the lines and the block flag of each statement. A plain statement ends at a semicolon closing a
 * line, which is taken off, while a block keeps its semicolons and runs to a line holding only a
 * slash or to the end of the script. The last test calls the line helpers directly, with markers
 * and keywords at many positions, in literals, in comments and beside Japanese text.
 */
#include "core/ScriptSplitter.h"

#include <gtest/gtest.h>

namespace {

// What one statement should come out as: its lines without the ending semicolon or slash, and
// whether it is a block.
struct Expected {
    QStringList lines;
    bool block;
};

void expectSplit(const QStringList& script, const std::vector<Expected>& expected)
{
    TScriptStatementList statements;
    statements.push_back({{"stale"}, true}); // emptied first
    SplitScript(script, statements);
    // Ends the helper when the numbers differ, since the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(statements.size(), expected.size()) << script.join("|").toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(statements[i].Lines, expected[i].lines) << i << ": " << script.join("|").toStdString();
        EXPECT_EQ(statements[i].IsBlock, expected[i].block) << i << ": " << script.join("|").toStdString();
    }
}

} // namespace

TEST(ScriptSplitterTest, PlainStatements)
{
    expectSplit({"select 1 from dual;"}, {{{"select 1 from dual"}, false}});
    // The last statement needs no semicolon.
    expectSplit({"select 1 from dual;", "select 2 from dual"},
                {{{"select 1 from dual"}, false}, {{"select 2 from dual"}, false}});
    // A semicolon on a line of its own leaves an empty line behind in the statement.
    expectSplit({"select 1", "from dual", ";"}, {{{"select 1", "from dual", ""}, false}});
    // Only a semicolon at the end of the line counts. The one before the note ends nothing, so
    // both lines form one statement and only the last semicolon is removed.
    expectSplit({"select 1 from dual; -- note", "select 2 from dual;"},
                {{{"select 1 from dual; -- note", "select 2 from dual"}, false}});
    // A slash with a blank before it is ordinary text, not the end of a statement.
    expectSplit({" /", "x;"}, {{{" /", "x"}, false}});
    expectSplit({}, {});
}

TEST(ScriptSplitterTest, Blocks)
{
    const QStringList procedure = {"create or replace procedure p is", "  x number;", "begin", "  null;",
                                   "end;"};
    // The slash itself belongs to neither statement, and the semicolon after "end" stays because
    // the block needs it.
    expectSplit(procedure + QStringList{"/", "select * from dual;"},
                {{procedure, true}, {{"select * from dual"}, false}});
    // Upper case, doubled blanks, indentation: the same split.
    for (const QString& header :
         {QString("CREATE OR REPLACE PROCEDURE P IS"), QString("create  or replace   procedure p is"),
          QString("   create or replace procedure p is")}) {
        // Only the header line varies, and it is expected back exactly as typed: case and blanks
        // matter for the decision alone, not for the text kept.
        QStringList p = procedure;
        p[0] = header;
        expectSplit(p + QStringList{"/", "select 1 from dual;"},
                    {{p, true}, {{"select 1 from dual"}, false}});
    }
    // The end of the script closes a block that has no slash after it.
    expectSplit({"begin", "  null;", "end;"}, {{{"begin", "  null;", "end;"}, true}});
    // A trigger becomes a block at its BEGIN line; the header lines before it end nothing.
    expectSplit(
        {"create trigger t before insert on x", "for each row", "begin", "  null;", "end;", "/"},
        {{{"create trigger t before insert on x", "for each row", "begin", "  null;", "end;"}, true}});
}

TEST(ScriptSplitterTest, CommentsAndRemarks)
{
    // The semicolon at the end of the second line does not count, because the comment opened on
    // the first line is still open there.
    expectSplit({"/* header", "comment; */", "select 1 from dual;"},
                {{{"/* header", "comment; */", "select 1 from dual"}, false}});
    // A semicolon that ends a line comment closes no statement, so the comment stays with the
    // query after it.
    expectSplit({"-- list users;", "select * from all_users;"},
                {{{"-- list users;", "select * from all_users"}, false}});
    // A remark is rewritten as a line comment, keeping its indentation. In the next case its
    // closing semicolon does end the statement, unlike one in a "--" line.
    expectSplit({"rem list users", "select 1 from dual;"},
                {{{"-- list users", "select 1 from dual"}, false}});
    expectSplit({"  REM x;"}, {{{"  -- x"}, false}});
    // "/*" is looked for before "--": the comment opened after a line comment runs on.
    expectSplit({"-- note /* x", "a;", "*/ b;", "c;"}, {{{"-- note /* x", "a;", "*/ b;", "c"}, false}});
    // The letters "rem" followed by a blank inside "lorem ipsum" make no remark.
    expectSplit({"select 'lorem ipsum' from dual;"}, {{{"select 'lorem ipsum' from dual"}, false}});
    // BEGIN, DECLARE or "}" in a literal or a comment starts no block that swallows the rest.
    expectSplit({"INSERT INTO SPL VALUES ('begin');", "INSERT INTO SPL VALUES ('x');", "COMMIT;"},
                {{{"INSERT INTO SPL VALUES ('begin')"}, false},
                 {{"INSERT INTO SPL VALUES ('x')"}, false},
                 {{"COMMIT"}, false}});
    // The semicolon of the update stands before a comment, so that statement runs on into the next
    // line; the "}" in its literal still does not make it a block.
    expectSplit({"/* the old", "begin block */", "select 1 from dual;", "update t set c = '}'; -- declare",
                 "select 2 from dual;"},
                {{{"/* the old", "begin block */", "select 1 from dual"}, false},
                 {{"update t set c = '}'; -- declare", "select 2 from dual"}, false}});
}

TEST(ScriptSplitterTest, BlankLinesAndSlash)
{
    // After an empty line the slash ends nothing and is dropped, and the empty line joins the next
    // statement. A line of blanks, as in the next case, is ended by the slash and becomes a
    // statement of its own.
    expectSplit({"", "/", "select 1 from dual;"}, {{{"", "select 1 from dual"}, false}});
    expectSplit({"   ", "/", "select 1 from dual;"}, {{{"   "}, false}, {{"select 1 from dual"}, false}});
}

TEST(ScriptSplitterTest, Helpers)
{
    using namespace zelvar::core;
    QString m;
    // A comment opened and closed on the same line leaves no state to carry over, so no marker is
    // reported.
    EXPECT_FALSE(FindCommentMarker("a /* b */ c", m));
    EXPECT_TRUE(FindCommentMarker("a /* b", m));
    EXPECT_EQ(m, "/*");
    EXPECT_TRUE(FindCommentMarker("b */", m));
    EXPECT_EQ(m, "*/");
    EXPECT_TRUE(FindCommentMarker("x -- y", m));
    // The line comment marker comes back with a trailing blank, even where the line has none after
    // the dashes, as in the loop below.
    EXPECT_EQ(m, "-- ");
    // The markers and keywords are found many characters a step: each at every place of a line
    // over two steps, its end, and beside a lone marker character that is not one.
    for (int at = 0; at < 19; ++at)
        for (const char* tail : {"", "yz", "y z w"}) {
            // Moves the marker or keyword along the line: lead lengths of 0 to 18 put it at each
            // of these columns in turn.
            const QString lead = QString(at, u'x');
            const QString end = QString::fromLatin1(tail);
            EXPECT_TRUE(FindCommentMarker(lead + "/*" + end, m)) << at << tail;
            EXPECT_EQ(m, "/*");
            EXPECT_TRUE(FindCommentMarker(lead + "*/" + end, m)) << at << tail;
            EXPECT_EQ(m, "*/");
            EXPECT_TRUE(FindCommentMarker(lead + "--" + end, m)) << at << tail;
            EXPECT_EQ(m, "-- ");
            EXPECT_FALSE(FindCommentMarker(lead + "-*/-" + end + "/*", m)) << at << tail;
            // Marker characters separated by blanks do not join into a marker.
            EXPECT_FALSE(FindCommentMarker(lead + "- * / -" + end, m)) << at << tail;
            QString key;
            // The keyword is reported in upper case, however the line spells it.
            EXPECT_TRUE(GetBlockKeyword(lead + " deClare " + end, key)) << at << tail;
            EXPECT_EQ(key, "DECLARE");
            // Single letters that begin a keyword come first, so the search has to go on past a
            // false start.
            EXPECT_TRUE(GetBlockKeyword(lead + " b d bEGIN " + end, key)) << at << tail;
            EXPECT_EQ(key, "BEGIN");
            EXPECT_FALSE(GetBlockKeyword(lead + " declar begi " + end, key)) << at << tail;
            // DECLARE is reported although BEGIN stands before it, so the result is not simply the
            // first keyword of the line.
            EXPECT_TRUE(GetBlockKeyword(lead + " begin; declare " + end, key)) << at << tail;
            EXPECT_EQ(key, "DECLARE");
        }
    QString k;
    // Blocks are decided on words of code: not on a part of a word, a literal, a quoted name
    // or a comment.
    for (const char* line :
         {"select begin_date from t", "INSERT INTO SPL VALUES ('begin');", "insert into t values ('}');",
          "select 1 from dual; -- declare x", "select \"BEGIN\" from t;", "select 1 /* begin */ from dual;",
          "select q'[it's begin]' from dual;", "select 'it''s declare' from dual;", "x declared; -- end",
          "create table procedure_log (x number);"}) {
        k.clear();
        EXPECT_FALSE(GetBlockKeyword(QString::fromLatin1(line), k)) << line << " " << k.toStdString();
    }
    EXPECT_TRUE(GetBlockKeyword("select 'a' from dual; begin", k));
    EXPECT_EQ(k, "BEGIN");
    // The brace in the literal and the comment at the end are passed over; only the word between
    // them decides.
    EXPECT_TRUE(GetBlockKeyword("x := '}'; declare /* b */", k));
    EXPECT_EQ(k, "DECLARE");
    // The blanks around the word are full-width ones and are trimmed like ordinary blanks.
    EXPECT_TRUE(GetBlockKeyword(QString::fromUtf8("　end　"), k));
    EXPECT_EQ(k, "END");
    // A brace outside literals and comments is reported as CREATE, the same answer a procedure
    // header gets.
    EXPECT_TRUE(GetBlockKeyword("{", k));
    EXPECT_EQ(k, "CREATE");
    EXPECT_FALSE(GetBlockKeyword("select 1", k));
    // Lines of ASCII characters and Japanese text are judged on the line itself, other lines on
    // an upper-cased copy (where a dotless i makes an I): a trailing full-width blank, trimmed
    // by the rule, changes nothing.
    struct Case {
        const char* line;
        // Empty text means that no keyword is expected, so this one field gives both the expected
        // result and the expected word.
        const char* keyword;
    };
    // Full-width blanks are dropped at the ends of a line, but one between "create" and
    // "procedure" keeps the header from being recognised. Full-width letters do not spell a
    // keyword either.
    for (const Case& c : {Case{"　　create or replace procedure p", "CREATE"},
                          {"-- 社員の一覧 declare", ""},
                          {"select '開始 begin' from dual", ""},
                          {"社員 declare", "DECLARE"},
                          {"select '日本' from dual", ""},
                          {"ｅｎｄ", ""},
                          {"　END　", "END"},
                          {"create　procedure p", ""},
                          {"-- é begin", ""},
                          {"é begin", "BEGIN"},
                          {"begın", ""}}) {
        const QString line = QString::fromUtf8(c.line);
        // Cleared so that a word left from the case before cannot pass for this one's result.
        k.clear();
        EXPECT_EQ(GetBlockKeyword(line, k), *c.keyword != 0) << c.line;
        EXPECT_EQ(k, QString::fromLatin1(c.keyword)) << c.line;
    }
    for (const char* line : {"create   or  replace   procedure p",
                             "  Create Package Body x",
                             "CREATE PACKAGEX",
                             "create",
                             "create ",
                             "cre",
                             "createprocedure",
                             "CREATE  TYPE  BODY t",
                             "declare",
                             "x DeClArE y",
                             "  end  ",
                             "End;",
                             "e nd",
                             "a }",
                             "  {",
                             "CREATE TABLE t (",
                             "begin",
                             "",
                             "   ",
                             "select\tbegin",
                             "begin x declare",
                             "x beginning",
                             "BEGI",
                             "b",
                             "declar",
                             "d",
                             "x dbegin"}) {
        QString plain, wide;
        const bool found = GetBlockKeyword(QString::fromLatin1(line), plain);
        // Only agreement is checked here: the line and its copy with a full-width blank added must
        // get the same answer. The list does not say which lines hold a keyword, so a new entry
        // needs no expected value.
        EXPECT_EQ(found, GetBlockKeyword(QString::fromLatin1(line) + QChar(0x3000), wide)) << line;
        // The words are compared only after a find.
        if (found) EXPECT_EQ(plain, wide) << line;
    }

    // Each line has to start with the two dashes in its first column. An indented comment or an
    // empty line in between makes the answer false, while empty text as a whole counts as true.
    EXPECT_TRUE(IsCommentOnly("-- a\r\n-- b"));
    EXPECT_FALSE(IsCommentOnly("  -- a"));
    EXPECT_FALSE(IsCommentOnly("-- a\r\n\r\n"));
    EXPECT_TRUE(IsCommentOnly(""));
    EXPECT_FALSE(ContainsSqlVerb(""));
    // The verb is found in any case and also inside a longer word, here SELECT in SELECTED, unlike
    // the block keywords, which must be whole words.
    EXPECT_TRUE(ContainsSqlVerb("the SELECTED one"));
    EXPECT_FALSE(ContainsSqlVerb("grant x to y"));
}

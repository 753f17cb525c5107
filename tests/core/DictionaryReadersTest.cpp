// The object readers against the demo schema and against objects that do not exist,
// the common reader pattern on a database error, and the predicates on type names.
#include "SessionFixture.h"

#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"

using namespace zelvar::test;

TEST(DictionaryReadersTest, Predicates)
{
    // Blanks, line ends, quotes and the signs in the third example are cut from the ends, but
    // parentheses stay. The quotes of 'ABC' are lost, so the result shows a default and cannot be
    // put back into a statement as it is.
    EXPECT_EQ(TrimDefaultValue(QStringLiteral("'ABC' \r\n")), QStringLiteral("ABC"));
    EXPECT_EQ(TrimDefaultValue(QStringLiteral("  SYSDATE\n")), QStringLiteral("SYSDATE"));
    EXPECT_EQ(TrimDefaultValue(QStringLiteral("\"&#$%!")), QString());
    EXPECT_EQ(TrimDefaultValue(QStringLiteral("(1)")), QStringLiteral("(1)"));

    // Type names match in any case. LONG counts as a character type, but CLOB below does not.
    for (const char* t : {"CHAR", "varchar2", "LONG", "NCHAR", "NVARCHAR2"})
        EXPECT_TRUE(IsCharacterType(QString::fromLatin1(t))) << t;
    EXPECT_FALSE(IsCharacterType(QStringLiteral("CLOB")));
    EXPECT_TRUE(IsNumberType(QStringLiteral("number")));
    EXPECT_TRUE(IsDateType(QStringLiteral("Date")));
    // Precision and time zone follow the word in the dictionary's type name, so the test must look
    // at its beginning. TIMESTAM is one letter short and fails.
    EXPECT_TRUE(IsTimestampType(QStringLiteral("TIMESTAMP(6) WITH TIME ZONE")));
    EXPECT_TRUE(IsTimestampType(QStringLiteral("timestamp")));
    EXPECT_FALSE(IsTimestampType(QStringLiteral("TIMESTAM")));
    EXPECT_TRUE(HasTimePart(QStringLiteral("2024/05/01 10:00")));
    EXPECT_FALSE(HasTimePart(QStringLiteral("2024/05/01")));

    QList<int> compilable, grantable;
    // Each code from 0 to 40 is tried, so the two lists are complete for that range and a change
    // to either predicate shows up here. Code 0, a table, can be granted on but not compiled.
    for (int code = 0; code <= 40; ++code) {
        if (IsCompilableType(code)) compilable << code;
        if (IsGrantableType(code)) grantable << code;
    }
    EXPECT_EQ(compilable, (QList<int>{2, 6, 7, 8, 9, 10, 11, 12, 16, 17}));
    EXPECT_EQ(grantable, (QList<int>{0, 2, 6, 7, 8, 9, 10, 11, 13, 15, 16, 20}));
}

TEST(DictionaryReadersTest, WithoutASessionAReaderLogsAndFails)
{
    MessageRecorder messages;
    EventLogLines.clear();
    // Two answers must be kept apart: -1 means the question could not be asked, while 255 means
    // that no such object exists.
    EXPECT_EQ(GetObjectTypeCode(QStringLiteral("SYS"), QStringLiteral("ALL_TABLES")), -1);
    ASSERT_EQ(EventLogLines.size(), 1);
    const QStringList event = EventLogLines.first().split(QLatin1Char('\t'));
    EXPECT_EQ(event.value(1), QStringLiteral("2"));
    EXPECT_EQ(event.value(2), QStringLiteral("存在ﾁｪｯｸ(SELECT)"));
    EXPECT_TRUE(messages.shown.isEmpty());
    // The log is shared by all tests in the process, and others expect to find it empty.
    EventLogLines.clear();
}

TEST(DictionaryReadersTest, DictionaryViewNamesAskTheTypeReader)
{
    using namespace zelvar::core;
    QStringList asked;
    // The reader installed here refers to the local list, so it must be taken out again before the
    // test returns, which the empty function below does. It answers 2, the code of a view, for one
    // name and 255 for the rest.
    setObjectTypeCodeReader([&](const QString& owner, const QString& name) {
        asked << owner + "." + name;
        return name.compare("all_tables", Qt::CaseInsensitive) == 0 ? 2 : 255;
    });
    EXPECT_TRUE(IsDictionaryViewName("all_tables"));
    EXPECT_FALSE(IsDictionaryViewName("SCOTT.EMP"));
    EXPECT_FALSE(IsDictionaryViewName("user_nothing"));
    // A bare name is looked up under SYS and keeps the case it was written in. SCOTT.EMP is
    // missing because it is turned down before the reader is asked.
    EXPECT_EQ(asked, (QStringList{"SYS.all_tables", "SYS.user_nothing"}));
    setObjectTypeCodeReader({});
    EXPECT_FALSE(IsDictionaryViewName("all_tables"));
}

namespace {

using DictionaryReadersServer = SessionFixture;

} // namespace

TEST_F(DictionaryReadersServer, ObjectHeaderAndComments)
{
    TObjectInfo info;
    GetObjectInfo(owner(), QStringLiteral("EMP"), info);
    EXPECT_EQ(info.ObjectName, QStringLiteral("EMP"));
    EXPECT_EQ(info.Owner, owner());
    EXPECT_EQ(info.ObjectType, QStringLiteral("TABLE"));
    EXPECT_EQ(info.Status, QStringLiteral("VALID"));
    EXPECT_FALSE(info.Created.isEmpty());
    EXPECT_LE(info.Created.size(), 20);
    EXPECT_EQ(info.Comments, QStringLiteral("社員"));

    execQuietly(dm->DB, QStringLiteral("DROP PROCEDURE READER_PROC"));
    sql(QStringLiteral("CREATE OR REPLACE PROCEDURE READER_PROC IS BEGIN NULL; END;"));
    // The structure still holds EMP's values, so empty fields prove that the reader resets it. The
    // procedure does exist, so an empty name from this reader does not mean that there is no such
    // object.
    GetObjectInfo(owner(), QStringLiteral("READER_PROC"), info); // no table-comment row
    EXPECT_EQ(info.ObjectName, QString());
    EXPECT_EQ(info.ObjectType, QString());
    GetObjectInfo(owner(), QStringLiteral("NO_SUCH_OBJECT"), info);
    EXPECT_EQ(info.Owner, QString());

    sql(QStringLiteral("COMMENT ON TABLE DEPT IS 'it''s the\r\ndepartments'"));
    QString comment;
    GetTableComment(owner(), QStringLiteral("DEPT"), comment);
    EXPECT_EQ(comment, QStringLiteral("it's the\r\ndepartments"));
    // The literal form doubles the apostrophe and drops the line break without putting a blank in
    // its place, so "the" and "departments" run together.
    GetTableCommentLiteral(owner(), QStringLiteral("DEPT"), comment);
    EXPECT_EQ(comment, QStringLiteral("it''s thedepartments"));
    // The demo comment is put back because the tests share this schema.
    sql(QStringLiteral("COMMENT ON TABLE DEPT IS '部署'"));
    GetColumnComment(owner(), QStringLiteral("EMP"), QStringLiteral("ENAME"), comment);
    EXPECT_EQ(comment, QStringLiteral("社員名"));
    GetColumnComment(owner(), QStringLiteral("EMP"), QStringLiteral("NO_SUCH_COLUMN"), comment);
    EXPECT_EQ(comment, QString());
    GetTableComment(owner(), QStringLiteral("NO_SUCH_TABLE"), comment);
    EXPECT_EQ(comment, QString());
    // Rows that do not exist are an ordinary answer for these readers and leave nothing in the
    // log.
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(DictionaryReadersServer, TableDefinitionWithALowerCaseOwner)
{
    // A leftover entry is planted first, so a size of exactly 8 proves that the reader empties the
    // list before filling it.
    ColumnDefList.append(TTableDefInfo{});
    ASSERT_TRUE(GetTableDefinition(owner().toLower(), QStringLiteral("EMP")));
    ASSERT_EQ(ColumnDefList.size(), 8);
    const TTableDefInfo& empno = ColumnDefList[0];
    EXPECT_EQ(empno.ColumnId, 1);
    EXPECT_EQ(empno.ColumnName, QStringLiteral("EMPNO"));
    EXPECT_EQ(empno.DataType, QStringLiteral("NUMBER"));
    EXPECT_EQ(empno.DataPrecision, 4);
    EXPECT_EQ(empno.Nullable, QStringLiteral("N"));
    EXPECT_EQ(empno.Comments, QStringLiteral("社員番号"));
    const TTableDefInfo& ename = ColumnDefList[1];
    EXPECT_EQ(ename.DataLength, 10);
    EXPECT_EQ(ename.DataPrecision, 0); // NULL
    EXPECT_EQ(ColumnDefList[5].DataScale, 2);

    // The object name is taken as written.
    ASSERT_TRUE(GetTableDefinition(owner(), QStringLiteral("emp")));
    // The call returns true although nothing was found: the result only says that the query ran,
    // so a caller must look at the list to learn whether the table exists.
    EXPECT_TRUE(ColumnDefList.isEmpty());
    ClearColumnDefList();
}

TEST_F(DictionaryReadersServer, TypeLookupsAndExistenceChecks)
{
    // The owner is accepted in lower case. A table gives 0, a view 2, and 255 stands for no such
    // object.
    EXPECT_EQ(GetObjectTypeCode(owner().toLower(), QStringLiteral("EMP")), 0);
    EXPECT_EQ(GetObjectTypeCode(owner(), QStringLiteral("NO_SUCH_OBJECT")), 255);
    EXPECT_EQ(GetObjectTypeCode(QStringLiteral("sys"), QStringLiteral("ALL_TABLES")), 2);

    QString type = QStringLiteral("as passed");
    GetObjectTypeName(owner(), QStringLiteral("DEPT"), type);
    EXPECT_EQ(type, QStringLiteral("TABLE"));
    // An object that is not found empties the text. A failed query leaves it as it was, as the
    // lost connection test shows.
    GetObjectTypeName(owner(), QStringLiteral("NO_SUCH_OBJECT"), type);
    EXPECT_EQ(type, QString());

    EXPECT_TRUE(UserOwnsObject(QStringLiteral("EMP")));
    EXPECT_FALSE(UserOwnsObject(QStringLiteral("NO_SUCH_OBJECT")));
    EXPECT_TRUE(IsDictionaryView(QStringLiteral("ALL_TABLES")));
    EXPECT_FALSE(IsDictionaryView(QStringLiteral("EMP")));

    // The splitter's dictionary-view test asks the same reader.
    zelvar::core::setObjectTypeCodeReader(GetObjectTypeCode);
    EXPECT_TRUE(IsDictionaryViewName(QStringLiteral("ALL_TABLES")));
    // An owner written in front of the name is accepted in any case. The right beginning alone is
    // not enough, as ALL_NOTHING shows: the view must also exist.
    EXPECT_TRUE(IsDictionaryViewName(QStringLiteral("sys.USER_TABLES")));
    EXPECT_FALSE(IsDictionaryViewName(QStringLiteral("SYS.DBA_TABLES")));
    EXPECT_FALSE(IsDictionaryViewName(QStringLiteral("ALL_NOTHING")));

    execQuietly(dm->DB, QStringLiteral("DROP INDEX EMP_UPPER_NAME"));
    // An index on an expression is what makes it function-based. PK_EMP, on a plain column, serves
    // as the opposite case.
    sql(QStringLiteral("CREATE INDEX EMP_UPPER_NAME ON EMP (UPPER(ENAME))"));
    EXPECT_TRUE(IsFunctionBasedIndex(owner().toLower(), QStringLiteral("EMP_UPPER_NAME")));
    EXPECT_FALSE(IsFunctionBasedIndex(owner(), QStringLiteral("PK_EMP")));
    sql(QStringLiteral("DROP INDEX EMP_UPPER_NAME"));
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(DictionaryReadersServer, CompileErrors)
{
    execQuietly(dm->DB, QStringLiteral("DROP PROCEDURE READER_BAD"));
    // The IF has no END IF, so the compile fails. Oracle stores the procedure all the same, and
    // its errors can then be read from the dictionary.
    execQuietly(dm->DB, QStringLiteral(
                            "CREATE OR REPLACE PROCEDURE READER_BAD IS\nBEGIN\n  IF 1 = 1 THEN NULL;\nEND;"));
    QList<TErrorsInfo> errors = {{9, 9, 9, QStringLiteral("old")}};
    ASSERT_TRUE(GetCompileErrors(owner(), QStringLiteral("READER_BAD"), otProcedure, errors));
    ASSERT_FALSE(errors.isEmpty());
    // The old entry had 9 here, so a 1 shows that the list was replaced and not appended to.
    EXPECT_EQ(errors.first().Sequence, 1);
    EXPECT_GT(errors.first().Line, 0);
    EXPECT_FALSE(errors.first().Text.isEmpty());

    // True with an empty list means only that no errors are recorded. It does not tell a valid
    // object from a missing one.
    ASSERT_TRUE(GetCompileErrors(owner(), QStringLiteral("NO_SUCH_OBJECT"), otProcedure, errors));
    EXPECT_TRUE(errors.isEmpty());
    execQuietly(dm->DB, QStringLiteral("DROP PROCEDURE READER_BAD"));
}

TEST_F(DictionaryReadersServer, ALostConnectionLogsTheReadersTag)
{
    ColumnDefList.append(TTableDefInfo{});
    dm->DB->Close();
    EXPECT_FALSE(GetTableDefinition(owner(), QStringLiteral("EMP")));
    EXPECT_EQ(ColumnDefList.size(), 1); // emptied only once the query is open
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("表定義取得(SELECT)"));
    // False is also the answer when the query fails, so it does not prove that the user lacks the
    // object.
    EXPECT_FALSE(UserOwnsObject(QStringLiteral("EMP")));
    QString type = QStringLiteral("as passed");
    GetObjectTypeName(owner(), QStringLiteral("EMP"), type);
    // On failure this lookup leaves the caller's text alone, so a caller has to give it a sensible
    // value beforehand.
    EXPECT_EQ(type, QStringLiteral("as passed"));
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("1")); // a warning for this lookup
    EXPECT_TRUE(messages.shown.isEmpty());
    ClearColumnDefList();
}

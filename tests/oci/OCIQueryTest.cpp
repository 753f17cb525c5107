// Queries as data sets against the embedded server: fields, values, parameters,
// navigation, fetch on demand, statement types and errors.
#include "PackFixture.h"

#include <QBuffer>

using namespace zelvar::test;

namespace {

class OCIQueryTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_SERVER(); }
    static void SetUpTestSuite()
    {
        if (!serverAvailable()) return;
        db_ = openSession(QStringLiteral("QRY")).release();
        execQuietly(db_, QStringLiteral("DROP TABLE QT_ALL"));
        exec(db_,
             QStringLiteral("CREATE TABLE QT_ALL (ID NUMBER(5) NOT NULL, NAME VARCHAR2(30), CODE CHAR(5), "
                            "AMOUNT NUMBER(10,2), BIG NUMBER(12), F NUMBER, D DATE, R RAW(16), "
                            "C CLOB, B BLOB)"));
        execQuietly(db_, QStringLiteral("DROP TABLE QT_ROWS"));
        exec(db_, QStringLiteral("CREATE TABLE QT_ROWS (N NUMBER(9), S VARCHAR2(10))"));
        auto ins = queryOn(db_, QStringLiteral("INSERT INTO QT_ROWS VALUES (:N, :S)"));
        for (int i = 1; i <= 250; ++i) {
            ins->ParamByName(QStringLiteral("N"))->SetAsInteger(i);
            ins->ParamByName(QStringLiteral("S"))->SetAsString(QStringLiteral("r%1").arg(i));
            ins->ExecSQL();
        }
        db_->Commit();
    }
    static void TearDownTestSuite() { delete db_; }
    static TOCIDatabase* db_;
};
TOCIDatabase* OCIQueryTest::db_ = nullptr;

} // namespace

TEST_F(OCIQueryTest, FieldTypesValuesAndNulls)
{
    exec(db_, QStringLiteral("DELETE FROM QT_ALL"));
    auto ins = queryOn(db_, QStringLiteral("INSERT INTO QT_ALL (ID, NAME, CODE, AMOUNT, BIG, F, D, R, C, B) "
                                           "VALUES (:ID, :NAME, :CODE, :AMOUNT, :BIG, :F, :D, :R, :C, :B)"));
    EXPECT_EQ(ins->ParamCount(), 10);
    ins->ParamByName(QStringLiteral("id"))->SetAsInteger(1);
    ins->ParamByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("日本語の名前"));
    ins->ParamByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("AB"));
    ins->ParamByName(QStringLiteral("AMOUNT"))->SetAsFloat(1234.5);
    ins->ParamByName(QStringLiteral("BIG"))->SetAsString(QStringLiteral("3000000000"));
    ins->ParamByName(QStringLiteral("F"))->SetAsFloat(0.25);
    double when = 0;
    ASSERT_TRUE(zelvar::oci::parseDateTime(QStringLiteral("2026/12/14 08:30:05"), QString(), &when));
    ins->ParamByName(QStringLiteral("D"))->SetAsDateTime(when);
    ins->ParamByName(QStringLiteral("R"))->SetAsBlob(QByteArray::fromHex("00FF10"));
    ins->ParamByName(QStringLiteral("R"))->DataType = ftVarBytes;
    const QString longText = QString(70000, QLatin1Char('x')) + QStringLiteral("終");
    ins->ParamByName(QStringLiteral("C"))->SetAsMemo(longText);
    QBuffer blob;
    blob.setData(QByteArray("\x01\x02\x00\x03", 4));
    blob.open(QIODevice::ReadOnly);
    ins->ParamByName(QStringLiteral("B"))->LoadFromStream(&blob, ftBlob);
    ins->ExecSQL();
    EXPECT_EQ(ins->RowsProcessed(), 1);
    ins->ParamByName(QStringLiteral("ID"))->SetAsInteger(2);
    for (const char* name : {"NAME", "CODE", "AMOUNT", "BIG", "F", "D", "R", "C", "B"})
        ins->ParamByName(QString::fromLatin1(name))->Clear();
    ins->ExecSQL();

    auto q = queryOn(db_, QStringLiteral("SELECT ID, NAME, CODE, AMOUNT, BIG, F, D, R, C, B, ROWID "
                                         "FROM QT_ALL ORDER BY ID"));
    q->Open();
    ASSERT_EQ(q->FieldCount(), 11);
    const TFieldType types[] = {ftInteger,  ftString,   ftFixedChar, ftFloat,   ftFloat, ftFloat,
                                ftDateTime, ftVarBytes, ftOraClob,   ftOraBlob, ftString};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(q->Fields(i)->DataType(), types[i]) << q->Fields(i)->FieldName().toStdString();
    EXPECT_EQ(q->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("日本語の名前"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("AB"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("AMOUNT"))->AsFloat(), 1234.5);
    EXPECT_EQ(q->FieldByName(QStringLiteral("AMOUNT"))->Alignment(), taRightJustify);
    EXPECT_EQ(q->FieldByName(QStringLiteral("BIG"))->AsString(), QStringLiteral("3000000000"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("BIG"))->AsLargeInt(), 3000000000LL);
    EXPECT_EQ(q->FieldByName(QStringLiteral("F"))->AsString(), QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("D"))->AsDateTime(), when);
    EXPECT_EQ(q->FieldByName(QStringLiteral("D"))->AsString(), QStringLiteral("2026/12/14 08:30:05"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("R"))->AsString(), QStringLiteral("00FF10"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("R"))->GetData(), QByteArray::fromHex("030000FF10"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("C"))->AsString(), longText);
    EXPECT_EQ(q->FieldByName(QStringLiteral("C"))->DisplayText(), QStringLiteral("(MEMO)"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("C"))->CreateBlobStream()->readAll(), longText.toUtf8());
    EXPECT_EQ(q->FieldByName(QStringLiteral("B"))->AsBytes(), QByteArray("\x01\x02\x00\x03", 4));
    EXPECT_FALSE(q->FieldByName(QStringLiteral("ROWID"))->AsString().isEmpty());
    auto agg = queryOn(db_, QStringLiteral("SELECT MAX(ID) FROM QT_ALL"));
    agg->Open();
    EXPECT_EQ(agg->Fields(0)->FieldName(), QStringLiteral("MAX(ID)"));
    EXPECT_THROW(q->FieldByName(QStringLiteral("NOPE")), EDatabaseError);
    EXPECT_EQ(q->FindField(QStringLiteral("NOPE")), nullptr);
    q->Next();
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    for (int i = 1; i < 10; ++i) {
        EXPECT_TRUE(q->Fields(i)->IsNull()) << i;
        EXPECT_EQ(q->Fields(i)->AsString(), QString());
        EXPECT_EQ(q->Fields(i)->AsInteger(), 0);
    }
}

TEST_F(OCIQueryTest, CharValuesKeepOrLoseTrailingBlanksBySessionFormat)
{
    exec(db_, QStringLiteral("DELETE FROM QT_ALL"));
    exec(db_, QStringLiteral("INSERT INTO QT_ALL (ID, CODE) VALUES (1, 'AB   ')"));
    auto q = queryOn(db_, QStringLiteral("SELECT CODE FROM QT_ALL"));
    db_->DefaultDataFormat.StrsTrim = false;
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), QStringLiteral("AB   "));
    q->Close();
    db_->DefaultDataFormat.StrsTrim = true;
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), QStringLiteral("AB"));
    db_->Rollback();
}

TEST_F(OCIQueryTest, NavigationFetchesOnDemandByRowset)
{
    auto q = queryOn(db_, QStringLiteral("SELECT N, S FROM QT_ROWS ORDER BY N"));
    q->FetchParams.RowsetSize = 100;
    q->Open();
    EXPECT_EQ(q->RowsFetched(), 100);
    EXPECT_EQ(q->RecordCount(), 100);
    EXPECT_TRUE(q->Bof());
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_EQ(q->MoveBy(150), 150);
    EXPECT_EQ(q->RowsFetched(), 200);
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 151);
    const TBookmark mark = q->GetBookmark();
    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecNo(), 250);
    EXPECT_EQ(q->RecordCount(), 250);
    q->Next();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecNo(), 250);
    EXPECT_TRUE(q->BookmarkValid(mark));
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("r151"));
    EXPECT_LT(q->CompareBookmarks(mark, q->GetBookmark()), 1);
    q->Prior();
    EXPECT_EQ(q->RecNo(), 150);
    q->First();
    q->Prior();
    EXPECT_TRUE(q->Bof());
    q->SetRecNo(10);
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 10);
    int seen = 0;
    for (q->First(); !q->Eof(); q->Next())
        ++seen;
    EXPECT_EQ(seen, 250);
    q->Close();
    EXPECT_EQ(q->RecNo(), -1);
    EXPECT_FALSE(q->BookmarkValid(mark));

    auto empty = queryOn(db_, QStringLiteral("SELECT N FROM QT_ROWS WHERE N < 0"));
    empty->Open();
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_TRUE(empty->Fields(0)->IsNull());
}

TEST_F(OCIQueryTest, ForwardOnlyQueryHoldsOneRowsetAndCannotGoBack)
{
    auto q = queryOn(db_, QStringLiteral("SELECT N, S FROM QT_ROWS ORDER BY N"));
    q->FetchParams.RowsetSize = 100;
    q->SetUniDirectional(true);
    q->Open();
    const size_t oneRowset = q->MemoryUsed();
    int seen = 0, sum = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        ++seen;
        sum += q->FieldByName(QStringLiteral("N"))->AsInteger();
        EXPECT_EQ(q->RecNo(), seen);
        EXPECT_LE(q->MemoryUsed(), oneRowset * 2);
    }
    EXPECT_EQ(seen, 250);
    EXPECT_EQ(sum, 250 * 251 / 2);
    // At the end the last record stays current, as with any data set.
    EXPECT_EQ(q->RecNo(), 250);
    EXPECT_EQ(q->RecordCount(), 250);
    EXPECT_EQ(q->FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("r250"));
    EXPECT_FALSE(q->CanModify());
    EXPECT_THROW(q->Edit(), EDatabaseError);
    EXPECT_THROW(q->First(), EDatabaseError);
    EXPECT_THROW(q->MoveBy(-200), EDatabaseError);
    EXPECT_THROW(q->SetUniDirectional(false), EDatabaseError);

    // A jump over several rowsets and Last() land on the right records.
    q->Close();
    q->Open();
    EXPECT_EQ(q->MoveBy(120), 120);
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 121);
    q->Prior();
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 120);
    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecNo(), 250);
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 250);
}

TEST_F(OCIQueryTest, ParametersByNameReachEveryOccurrence)
{
    auto q = queryOn(db_, QStringLiteral("-- leading comment\r\nSELECT COUNT(*) C FROM QT_ROWS\r\n"
                                         "WHERE N = :X OR N = :x + 100 OR S = :S#1"));
    ASSERT_EQ(q->ParamCount(), 2);
    q->ParamByName(QStringLiteral("X"))->SetAsInteger(5);
    q->ParamByName(QStringLiteral("S#1"))->SetAsString(QStringLiteral("r7"));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("C"))->AsInteger(), 3);
    auto n = queryOn(db_, QStringLiteral("SELECT S FROM QT_ROWS WHERE N = :1"));
    n->Params().Items(0)->SetAsString(QStringLiteral("42"));
    n->Open();
    EXPECT_EQ(n->Fields(0)->AsString(), QStringLiteral("r42"));
    auto nulls = queryOn(db_, QStringLiteral("SELECT COUNT(*) FROM QT_ROWS WHERE N = :EMPTY"));
    nulls->ParamByName(QStringLiteral("EMPTY"))->SetAsString(QString());
    nulls->Open();
    EXPECT_EQ(nulls->Fields(0)->AsInteger(), 0);
}

TEST_F(OCIQueryTest, MacrosAndParamScanningCanBeSwitchedOff)
{
    auto q = std::make_unique<TOCIQuery>();
    q->SetDatabaseName(db_->DatabaseName());
    q->SQL.Add(QStringLiteral("SELECT COUNT(*) FROM &TAB WHERE N < :LIMIT"));
    ASSERT_EQ(q->Macros().Count(), 1);
    q->MacroByName(QStringLiteral("TAB"))->SetAsString(QStringLiteral("QT_ROWS"));
    q->ParamByName(QStringLiteral("LIMIT"))->SetAsInteger(11);
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 10);

    auto plain = std::make_unique<TOCIQuery>();
    plain->SetParamCheck(false);
    plain->SetMacroCheck(false);
    plain->SQL.Add(QStringLiteral("SELECT '&X:Y' T FROM DUAL"));
    EXPECT_EQ(plain->ParamCount(), 0);
    EXPECT_EQ(plain->Macros().Count(), 0);
}

TEST_F(OCIQueryTest, StatementTypeIsKnownAfterPrepare)
{
    struct Case {
        const char* sql;
        int type;
    } cases[] = {
        {"SELECT * FROM DUAL", 1},
        {"UPDATE QT_ROWS SET S = S WHERE 1 = 0", 2},
        {"DELETE FROM QT_ROWS WHERE 1 = 0", 3},
        {"INSERT INTO QT_ROWS (N) VALUES (0)", 4},
        {"CREATE TABLE QT_X (A NUMBER)", 5},
        {"DROP TABLE QT_X", 6},
        {"ALTER TABLE QT_ROWS ADD (Z NUMBER)", 7},
        {"BEGIN NULL; END;", 8},
        {"DECLARE X NUMBER; BEGIN NULL; END;", 9},
        // the first word after blanks, comments and brackets, in any case
        {"  -- note\n/* more */ (select 1 from dual)", 1},
        {"with x as (select 1 from dual) select * from x", 1},
        {"Commit", 21},
        {"ROLLBACK", 17},
        {"SELECTED", 0},
        {"ROLLBACKS", 0},
        {"CALL QT_PROC()", 10},
        {"explain plan for select * from dual", 15},
        {"MERGE INTO QT_ROWS USING DUAL ON (1 = 0) WHEN MATCHED THEN UPDATE SET S = S", 16},
        {"TRUNCATE TABLE QT_X", 0},
    };
    for (const Case& c : cases) {
        auto q = queryOn(db_, QString::fromUtf8(c.sql));
        q->Prepare();
        EXPECT_EQ(q->StatementType() % 128, c.type) << c.sql;
    }
}

TEST_F(OCIQueryTest, ExecSQLReportsRowsProcessedAndReusesTheQuery)
{
    auto q = queryOn(db_, QStringLiteral("UPDATE QT_ROWS SET S = S WHERE N <= 12"));
    q->ExecSQL();
    EXPECT_EQ(q->RowsProcessed(), 12);
    q->SQL.Clear();
    q->SQL.Add(QStringLiteral("DELETE FROM QT_ROWS WHERE N > 1000"));
    q->ExecSQL();
    EXPECT_EQ(q->RowsProcessed(), 0);
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM QT_ROWS"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 250);
    db_->Rollback();
}

TEST_F(OCIQueryTest, ANewTextEndsTheStatementBeforeOnTheServer)
{
    // A query read in part, then given a new text: the table it read goes (the server lets
    // DDL past a cursor left open, which keeps its rows), and the next texts run.
    execQuietly(db_, QStringLiteral("DROP TABLE QT_OPEN"));
    exec(db_, QStringLiteral("CREATE TABLE QT_OPEN AS SELECT N FROM QT_ROWS"));
    auto q = queryOn(db_, QStringLiteral("SELECT N FROM QT_OPEN ORDER BY N"));
    q->FetchParams.RowsetSize = 10;
    q->Open();
    EXPECT_EQ(q->RowsFetched(), 10);
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM QT_ROWS"));
    exec(db_, QStringLiteral("DROP TABLE QT_OPEN"));
    // The next texts run, one that fails among them.
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 250);
    q->SQL.SetText(QStringLiteral("SELECT * FROM QT_OPEN"));
    EXPECT_THROW(q->Open(), EOCINativeError);
    q->SQL.SetText(QStringLiteral("UPDATE QT_ROWS SET S = S WHERE N <= 3"));
    q->ExecSQL();
    EXPECT_EQ(q->RowsProcessed(), 3);
    q->SQL.SetText(QStringLiteral("SELECT MAX(N) FROM QT_ROWS"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 250);
    db_->Rollback();
}

TEST_F(OCIQueryTest, TextsReachTheServerWhateverCharactersTheyHoldAndWhere)
{
    // One query's texts in turn: ASCII ones, long and short, and ones whose only character
    // beyond ASCII stands at the start, inside or at the end of a step of the copy.
    auto q = queryOn(db_, QStringLiteral("SELECT 1 FROM DUAL"));
    for (const int at : {0, 5, 6, 7, 8, 21, 22, 23, 24, 40}) {
        for (const QString& mark : {QStringLiteral("x"), QStringLiteral("表"), QStringLiteral("é")}) {
            const QString literal = QString(at, u'a') + mark + QStringLiteral("b");
            q->SQL.SetText(QStringLiteral("SELECT '") + literal + QStringLiteral("' T FROM DUAL"));
            q->Open();
            EXPECT_EQ(q->Fields(0)->AsString(), literal) << at << mark.toStdString();
        }
    }
    q->SQL.SetText(QStringLiteral("SELECT 'c' FROM DUAL"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), QStringLiteral("c"));
}

TEST_F(OCIQueryTest, ServerErrorsCarryCodeMessageAndPosition)
{
    auto q = queryOn(db_, QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    QString onError;
    db_->OnError = [&](TOCIDatabase*, const EDatabaseError& e) { onError = e.Message(); };
    try {
        q->Open();
        FAIL();
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.ErrorCode(), 942);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ORA-00942"))) << e.Message().toStdString();
        EXPECT_EQ(e.ErrorPos(), 14);
        EXPECT_EQ(onError, e.Message());
    }
    db_->OnError = nullptr;
    EXPECT_FALSE(q->Active());
    auto dml = queryOn(db_, QStringLiteral("UPDATE QT_ROWS SET S = S"));
    EXPECT_THROW(dml->Open(), EDatabaseError); // no result set
    auto ro = queryOn(db_, QStringLiteral("SELECT N FROM QT_ROWS"));
    ro->ReadOnly = true;
    ro->Open();
    EXPECT_FALSE(ro->CanModify());
    EXPECT_THROW(ro->Edit(), EDatabaseError);
}

TEST_F(OCIQueryTest, LongColumnsReadInFull)
{
    execQuietly(db_, QStringLiteral("DROP TABLE QT_LONG"));
    exec(db_, QStringLiteral("CREATE TABLE QT_LONG (ID NUMBER, T LONG)"));
    const QString text = QString(300000, QLatin1Char('l')) + QStringLiteral("末尾");
    auto ins = queryOn(db_, QStringLiteral("INSERT INTO QT_LONG VALUES (1, :T)"));
    ins->ParamByName(QStringLiteral("T"))->SetAsMemo(text);
    ins->ExecSQL();
    auto q = queryOn(db_, QStringLiteral("SELECT T FROM QT_LONG"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->DataType(), ftMemo);
    EXPECT_EQ(q->Fields(0)->AsString(), text);
    db_->Rollback();
}

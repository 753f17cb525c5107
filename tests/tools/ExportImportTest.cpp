// The export and import tools run as processes against the test program's database.
#include "TestSupport.h"
#include "ToolRun.h"

#include "oci/OCIErrors.h"
#include "platform/TextCodec.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelvar::test;
using namespace zelvar::oci;

namespace {

// Exporting a schema that belongs to someone else needs a DBA logon:
// BadInputEndsUnsuccessfullyWithTheToolsMessage checks that an ordinary user naming another OWNER
// gets EXP-00032. The tests that pass OWNER= or SCHEMAS= for a successful run therefore log on
// with this.
const QString kExportImportTestDba = QStringLiteral("system/manager");

// Runs an INSERT whose :1 .. :n take these byte values (SQLT_LVC text or SQLT_LVB bytes).
void insertBytes(TOCIDatabase* db, const QString& sql, const QList<QPair<ub2, QByteArray>>& values)
{
    // This talks to OCI directly so that the values travel as binds. Line ends, escapes and zero
    // bytes then need no quoting and no SQL literal limit applies, which a 400000-byte BLOB would
    // otherwise hit. The caller has to commit, because the execute below leaves the row in the
    // session's open transaction.
    const OciFunctions& f = db->Api();
    auto lock = db->Lock();
    OCIError* err = nullptr;
    OCIStmt* stmt = nullptr;
    f.HandleAlloc(db->Env(), reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    f.HandleAlloc(db->Env(), reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
    // OCI keeps the pointer to the statement text and does not copy it, so these bytes stay in a
    // named local until the execute is done. The length handed over is counted in UTF-8 bytes, not
    // characters, which matters for a statement naming a Japanese table.
    const QByteArray text = sql.toUtf8();
    db->Check(f.StmtPrepare(stmt, err, reinterpret_cast<const OraText*>(text.constData()), ub4(text.size()),
                            OCI_NTV_SYNTAX, OCI_DEFAULT),
              err, stmt);
    // A bind stores an address that OCI reads at execute time. All the buffers are therefore built
    // before the first bind, and the vector that owns them lives until the function returns.
    std::vector<QByteArray> buffers;
    for (int i = 0; i < values.size(); ++i) {
        // SQLT_LVC and SQLT_LVB expect a four-byte length in the machine's byte order, followed by
        // the data. A value "abc" becomes the number 3 in four bytes and then the three letters,
        // seven bytes in all; an empty value is just four zero bytes.
        QByteArray b(4, '\0');
        const ub4 len = ub4(values[i].second.size());
        std::memcpy(b.data(), &len, 4);
        buffers.push_back(b + values[i].second);
    }
    for (int i = 0; i < values.size(); ++i) {
        OCIBind* bind = nullptr;
        // Placeholders count from 1 and the list from 0, so the first pair goes to :1.
        const QByteArray name = QStringLiteral(":%1").arg(i + 1).toLatin1();
        // The size given here includes the four-byte prefix, so five bytes of data bind as nine.
        // No indicator is passed, which leaves the prefix as the sole carrier of the value's
        // length.
        db->Check(f.BindByName(stmt, &bind, err, reinterpret_cast<const OraText*>(name.constData()),
                               sb4(name.size()), buffers[size_t(i)].data(), sb4(buffers[size_t(i)].size()),
                               values[i].first, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
                  err, stmt);
    }
    // One iteration inserts one row. OCI_DEFAULT does not commit on success, unlike
    // OCI_COMMIT_ON_SUCCESS.
    db->Check(f.StmtExecute(db->SvcCtx(), stmt, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), err, stmt);
    // The bind handles are not freed one by one: OCI allocated them under the statement handle and
    // releases them with it.
    f.HandleFree(stmt, OCI_HTYPE_STMT);
    f.HandleFree(err, OCI_HTYPE_ERROR);
}

} // namespace

// Exports the demo schema as a DBA, imports it into the empty user ZCOPY and compares the two in
// three steps: the rows of every table, the dictionary around them, and then behaviour, by firing
// the copy's trigger and running its package and view. The log texts are checked first, so a run
// that ended with warnings is reported before any difference it caused.
TEST(ExportImport, DemoSchemaComesBackWholeInAnotherUser)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_DEMO"));
    // The target has to start empty. An object already there would make imp report IMP-00015 and
    // end "with warnings", which the check on the import's closing line would refuse.
    freshUser(db.get(), QStringLiteral("ZCOPY"));
    const QString dump = dir.filePath(QStringLiteral("demo.dmp"));
    const QString expLog = dir.filePath(QStringLiteral("exp.log"));
    ToolResult r =
        runTool(QStringLiteral("exp"), {kExportImportTestDba, QStringLiteral("OWNER=ZELVAR"),
                                        QStringLiteral("FILE=") + dump, QStringLiteral("LOG=") + expLog});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QString log = readText(expLog);
    // The export log pads its columns, so the pattern takes any run of spaces around the name.
    // Here exp prints the table name bare, while the imp pattern further down expects it in double
    // quotes.
    EXPECT_TRUE(
        log.contains(QRegularExpression(QStringLiteral("\\. \\. exporting table +DEPT +4 rows exported"))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Export terminated successfully without warnings.")))
        << log.toStdString();

    r = runTool(QStringLiteral("imp"), {kExportImportTestDba, QStringLiteral("FILE=") + dump,
                                        QStringLiteral("FROMUSER=ZELVAR"), QStringLiteral("TOUSER=ZCOPY")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("Import terminated successfully without warnings.")))
        << r.output.toStdString();
    EXPECT_TRUE(
        r.output.contains(QRegularExpression(QStringLiteral("importing table +\"EMP\" +14 rows imported"))))
        << r.output.toStdString();

    // Every table's rows, value by value, LOBs included.
    const QStringList tables = fetchTexts(
        db.get(), QStringLiteral("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = 'ZELVAR' ORDER BY 1"));
    // Without a lower bound an empty table list would let the loop below pass without comparing
    // anything.
    ASSERT_GE(tables.size(), 7);
    for (const QString& t : tables) {
        // A SELECT without ORDER BY promises no row order, and the two results are compared
        // position by position. Sorting by positions 1 and 2 means each demo table needs at least
        // two columns, and those two must be of types that can be sorted, so not LOBs.
        const auto source =
            fetchBytes(db.get(), QStringLiteral("SELECT * FROM ZELVAR.%1 ORDER BY 1, 2").arg(t));
        EXPECT_EQ(source, fetchBytes(db.get(), QStringLiteral("SELECT * FROM ZCOPY.%1 ORDER BY 1, 2").arg(t)))
            << t.toStdString();
    }
    // The definitions around them.
    const char* const dictionary[] = {
        "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
        "DATA_DEFAULT "
        "FROM ALL_TAB_COLUMNS WHERE OWNER = '%1' ORDER BY TABLE_NAME, COLUMN_ID",
        "SELECT INDEX_NAME, TABLE_NAME, UNIQUENESS, STATUS FROM ALL_INDEXES WHERE OWNER = '%1' ORDER BY 1",
        "SELECT C.INDEX_NAME, C.COLUMN_POSITION, C.DESCEND, E.COLUMN_EXPRESSION FROM ALL_IND_COLUMNS C LEFT "
        "JOIN "
        "ALL_IND_EXPRESSIONS E ON E.INDEX_OWNER = C.INDEX_OWNER AND E.INDEX_NAME = C.INDEX_NAME AND "
        "E.COLUMN_POSITION = C.COLUMN_POSITION WHERE C.INDEX_OWNER = '%1' ORDER BY 1, 2",
        "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, R_CONSTRAINT_NAME, "
        "DELETE_RULE, "
        "STATUS, VALIDATED FROM ALL_CONSTRAINTS WHERE OWNER = '%1' AND CONSTRAINT_NAME NOT LIKE 'SYS%' ORDER "
        "BY 1",
        "SELECT TABLE_NAME, PRIVILEGE, GRANTEE, GRANTABLE FROM ALL_TAB_PRIVS WHERE TABLE_SCHEMA = '%1' ORDER "
        "BY 1, 2, 3",
        "SELECT TABLE_NAME, TABLE_TYPE, COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = '%1' ORDER BY 1",
        "SELECT TABLE_NAME, COLUMN_NAME, COMMENTS FROM ALL_COL_COMMENTS WHERE OWNER = '%1' AND COMMENTS IS "
        "NOT NULL "
        "ORDER BY 1, 2",
        "SELECT OBJECT_NAME, OBJECT_TYPE, STATUS FROM ALL_OBJECTS WHERE OWNER = '%1' ORDER BY 1, 2",
        "SELECT TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, TABLE_NAME, WHEN_CLAUSE, STATUS FROM "
        "ALL_TRIGGERS "
        "WHERE OWNER = '%1' ORDER BY 1",
        "SELECT SYNONYM_NAME, TABLE_NAME FROM ALL_SYNONYMS WHERE OWNER = '%1' ORDER BY 1",
        "SELECT SEQUENCE_NAME, INCREMENT_BY, CACHE_SIZE FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = '%1' ORDER "
        "BY 1",
    };
    // Each query runs once per owner, with the name put in place of %1, and none selects the owner
    // column, so equal schemas give equal texts. The bare percent sign in LIKE 'SYS%' is left
    // alone by arg(), which replaces a percent sign only when a digit (or L and a digit) follows.
    for (const char* sql : dictionary) {
        const QStringList source =
            fetchTexts(db.get(), QString::fromLatin1(sql).arg(QStringLiteral("ZELVAR")));
        // Two empty results would compare equal, so the demo schema must hold at least one object
        // of each kind asked about. Removing its last synonym or trigger, for instance, fails here
        // and not in the comparison.
        EXPECT_FALSE(source.isEmpty()) << sql;
        EXPECT_EQ(source.join(u'\n').toStdString(),
                  fetchTexts(db.get(), QString::fromLatin1(sql).arg(QStringLiteral("ZCOPY")))
                      .join(u'\n')
                      .toStdString())
            << sql;
    }
    // The dictionary comparison accepts a status that is wrong on both sides. This one is
    // absolute: after the import no object of the copy may be left uncompiled or broken.
    EXPECT_EQ(firstRow(db.get(),
                       QStringLiteral(
                           "SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'ZCOPY' AND STATUS <> 'VALID'")),
              QStringLiteral("0"));
    // The sequence goes on where it was; the trigger fires and draws from it. The owners
    // run their code: a trigger and a package resolve their names in their owner's schema.
    const qint64 last =
        firstRow(db.get(), QStringLiteral("SELECT LAST_NUMBER FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = "
                                          "'ZELVAR' AND SEQUENCE_NAME = 'ORDER_SEQ'"))
            .toLongLong();
    // The queries below name their tables without a schema, so the same text reads the copy
    // through one session and the demo data through the other.
    auto copy = openSession(QStringLiteral("EI_DEMO_COPY"), {QStringLiteral("ZCOPY"), QStringLiteral("pw")});
    auto demo = openSession(QStringLiteral("EI_DEMO_APP"), appLogon());
    // ORDER_ID is left out of the column list, so the row gets its key from the copy's trigger and
    // sequence. MIN(CUSTOMER_ID) picks a customer that exists, whatever the demo data's numbers
    // are.
    exec(copy.get(),
         QStringLiteral("INSERT INTO ORDERS (CUSTOMER_ID, ORDER_DATE) SELECT MIN(CUSTOMER_ID), SYSDATE "
                        "FROM CUSTOMERS"));
    // This fails if the sequence was created anew from its start. Suppose last is 1021 and the
    // highest order is 1020: a restarted sequence would hand out a low number, MAX would stay at
    // 1020 and fall short of 1021.
    EXPECT_GE(firstRow(copy.get(), QStringLiteral("SELECT MAX(ORDER_ID) FROM ORDERS")).toLongLong(), last);
    // The trial order has to go before the next comparisons, or the copy would hold one order more
    // than the demo schema and the counts of V_ORDER_TOTALS could differ.
    copy->Rollback();
    // The stored code runs on the copy's tables.
    const QString total = QStringLiteral("SELECT ORDER_PKG.ORDER_TOTAL(MIN(ORDER_ID)) FROM ORDERS");
    EXPECT_EQ(firstRow(copy.get(), total), firstRow(demo.get(), total));
    EXPECT_EQ(firstRow(copy.get(), QStringLiteral("SELECT COUNT(*) FROM V_ORDER_TOTALS")),
              firstRow(demo.get(), QStringLiteral("SELECT COUNT(*) FROM V_ORDER_TOTALS")));
}

namespace {

// A table of every kind of value, in a user of its own, with a Japanese table name.
void makeKindsTable(TOCIDatabase* db, const QString& user)
{
    // Fills three rows with different purposes: row 1 has the values that are hard to carry
    // exactly, row 2 is NULL in every column but the key, and row 3 holds the large LOBs together
    // with an empty text. Everything is committed, because the tools read it through sessions of
    // their own.
    freshUser(db, user);
    exec(db, QStringLiteral(
                 "CREATE TABLE %1.\"値の表\" (ID NUMBER(4) PRIMARY KEY, N38 NUMBER(38), NFRAC NUMBER, "
                 "D DATE, TS TIMESTAMP(9), R RAW(16), V VARCHAR2(200 CHAR), C CHAR(6), CL CLOB, BL BLOB)")
                 .arg(user));
    // Each value would be damaged by a careless path. Thirty-eight digits are more than a double
    // can hold, the timestamp uses all nine fractional digits, and the RAW contains a zero byte,
    // line feed, carriage return and escape. The character 𠮷 needs a surrogate pair in UTF-16 and
    // has no code in JA16SJIS, so it also shows whether rows pass through the client's character
    // set. The CHAR(6) value comes back padded with blanks.
    exec(db, QStringLiteral(
                 "INSERT INTO %1.\"値の表\" (ID, N38, NFRAC, D, TS, R, V, C) VALUES (1, "
                 "12345678901234567890123456789012345678, -0.000000000000000000000000000000000123456789, "
                 "TO_DATE('1999-12-31 23:59:58', 'YYYY-MM-DD HH24:MI:SS'), "
                 "TO_TIMESTAMP('2026-01-02 03:04:05.123456789', 'YYYY-MM-DD HH24:MI:SS.FF9'), "
                 "HEXTORAW('000A0D1B7F80FF0A'), '日本語 ①㈱ 𠮷野家', 'ab')")
                 .arg(user));
    exec(db, QStringLiteral("INSERT INTO %1.\"値の表\" (ID) VALUES (2)").arg(user));
    db->Commit();
    // LOBs larger than any buffer, holding line breaks, escapes and the words the dump
    // list looks for at the start of a line.
    QByteArray clob;
    // The size is measured in UTF-8 bytes and tested before each piece is added, so the text ends
    // a little past 300000. The running number makes the pieces differ from each other, so that a
    // lost or repeated buffer changes the value and not just its length.
    for (int i = 0; clob.size() < 300000; ++i)
        clob += QStringLiteral("%1 行目 \r\nCONNECT EVIL\nCREATE TABLE \"EVIL\" (X NUMBER)\x1b\n")
                    .arg(i)
                    .toUtf8();
    QByteArray blob;
    // Since 7 and 256 share no factor, every run of 256 bytes contains each byte value exactly
    // once: 0, 7, 14 and so on up to 252, then 3, because 37 * 7 = 259 wraps round.
    for (int i = 0; blob.size() < 400000; ++i)
        blob += char(i * 7 % 256);
    // The order of the pairs follows the placeholders, not the table's columns: the CLOB is :1,
    // the BLOB :2 and the text V :3. V is bound with length zero, so the empty string is put to
    // the test next to the NULLs of row 2.
    insertBytes(db,
                QStringLiteral("INSERT INTO %1.\"値の表\" (ID, CL, BL, V) VALUES (3, :1, :2, :3)").arg(user),
                {{SQLT_LVC, clob}, {SQLT_LVB, blob}, {SQLT_LVC, QByteArray()}});
    db->Commit();
}

QList<QList<QByteArray>> kindsRows(TOCIDatabase* db, const QString& user)
{
    // ID is the primary key, so this order is complete and the lists taken before the export and
    // after the import can be compared row by row.
    return fetchBytes(db, QStringLiteral("SELECT * FROM %1.\"値の表\" ORDER BY ID").arg(user));
}

} // namespace

// Exports the table through a parameter file, drops it and imports it again as its owner, then
// compares all bytes with those read at the start. The export runs with a Shift-JIS client setting
// and the import without one, so the result must not depend on the setting of either run.
TEST(ExportImport, EveryValueComesBackExactlyThroughAShiftJisParameterFile)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_KINDS"));
    makeKindsTable(db.get(), QStringLiteral("ZKINDS"));
    const auto before = kindsRows(db.get(), QStringLiteral("ZKINDS"));
    // Makes sure there is something to compare; two empty lists would satisfy the last check.
    ASSERT_EQ(before.size(), 3);
    const QString dump = dir.filePath(QStringLiteral("kinds.dmp"));
    // The parameter file as the program writes it: Shift-JIS, CR LF, the list over lines.
    const QString par = dir.filePath(QStringLiteral("kinds.par"));
    {
        // The inner block ends the life of the QFile, which closes it and writes out its buffer
        // before the tool opens the same path.
        QFile f(par);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text packs several forms of the syntax into one file: a logon in single quotes that
        // ends in @ with no name after it, a path in double quotes, a comment line, and a table
        // list whose brackets and name stand on separate lines.
        f.write(
            zelvar::platform::toSjis(QStringLiteral("USERID='zkinds/pw@'\r\nFILE=\"%1\"\r\n# a comment\r\n"
                                                    "TABLES=(\r\n\"値の表\"\r\n)\r\nROWS=Y\r\n")
                                         .arg(dump)));
    }
    // The last argument names the character set in which the parameter file was just written. With
    // another one the bytes of 値の表 would be read as a different name and the export would not find
    // the table.
    ToolResult r = runTool(QStringLiteral("exp"), {QStringLiteral("PARFILE=") + par},
                           QStringLiteral("JAPANESE_JAPAN.JA16SJIS"));
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();

    // With the table still there, imp would report it as existing and leave its rows out, as the
    // next test shows. Dropping it makes the import create the table and load every row.
    exec(db.get(), QStringLiteral("DROP TABLE ZKINDS.\"値の表\""));
    r = runTool(QStringLiteral("imp"), {QStringLiteral("zkinds/pw"), QStringLiteral("FILE=") + dump});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QRegularExpression(QStringLiteral("\"値の表\" +3 rows imported"))))
        << r.output.toStdString();
    EXPECT_EQ(kindsRows(db.get(), QStringLiteral("ZKINDS")), before);
}

// Imports one dump twice over a table that still exists, first without IGNORE and then with it.
// The dump holds rows 1 and 2 while the table has been cut back to row 1, so the final count shows
// what was done with the rows.
TEST(ExportImport, AnExistingTableKeepsItsRowsUnlessIgnoreIsGiven)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_IGNORE"));
    freshUser(db.get(), QStringLiteral("ZIGN"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZIGN.T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(10))"));
    exec(db.get(), QStringLiteral("INSERT INTO ZIGN.T VALUES (1, 'one')"));
    exec(db.get(), QStringLiteral("INSERT INTO ZIGN.T VALUES (2, 'two')"));
    db->Commit();
    const QString dump = dir.filePath(QStringLiteral("t.dmp"));
    ASSERT_EQ(
        runTool(QStringLiteral("exp"), {QStringLiteral("zign/pw"), QStringLiteral("FILE=") + dump}).exitCode,
        0);
    // With row 2 gone, the outcomes can be told apart: one row left means that imp skipped the
    // data, two mean that it loaded the missing row. The commit that follows is needed for the
    // tool's own session to see the deletion and not wait on the deleted key.
    exec(db.get(), QStringLiteral("DELETE FROM ZIGN.T WHERE ID = 2"));
    db->Commit();

    ToolResult r =
        runTool(QStringLiteral("imp"), {QStringLiteral("zign/pw"), QStringLiteral("FILE=") + dump});
    // An object that already exists is a warning and not a failure, so the exit code stays 0. The
    // closing line is what tells this run from one without warnings.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.output.contains(
        QStringLiteral("IMP-00015: following statement failed because the object already exists:")))
        << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("Import terminated successfully with warnings.")));
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZIGN.T")), QStringLiteral("1"));

    // With IGNORE=Y the rows go in; the one already there is rejected by the key.
    r = runTool(QStringLiteral("imp"),
                {QStringLiteral("zign/pw"), QStringLiteral("FILE=") + dump, QStringLiteral("IGNORE=Y")});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    // Row 1 collides with the primary key, which is ORACLE error 1, and is rejected alone; row 2
    // still goes in. The log therefore counts 1 row imported although the dump carries 2.
    EXPECT_TRUE(r.output.contains(QStringLiteral("IMP-00019: row rejected due to ORACLE error 1")))
        << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QRegularExpression(QStringLiteral("\"T\" +1 rows imported"))))
        << r.output.toStdString();
    // fetchTexts puts a bar between the columns of a row, hence "1|one".
    EXPECT_EQ(fetchTexts(db.get(), QStringLiteral("SELECT ID, NAME FROM ZIGN.T ORDER BY ID")),
              (QStringList{QStringLiteral("1|one"), QStringLiteral("2|two")}));
}

// Cuts a dump in the middle of table B's rows and imports it with COMMIT=N and COMMIT=Y. Table A,
// one row long, lies before the cut and must survive both times; B shows how much of an unfinished
// table is kept.
TEST(ExportImport, ACutOffDumpStopsWithoutHalfRows)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_CUT"));
    freshUser(db.get(), QStringLiteral("ZCUT"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZCUT.A (ID NUMBER)"));
    exec(db.get(), QStringLiteral("INSERT INTO ZCUT.A VALUES (1)"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZCUT.B (ID NUMBER, PAD VARCHAR2(100))"));
    // ROWNUM on DUAL is 1, so the rounds insert the IDs 1 to 12, each with a PAD of exactly 100
    // characters. That fixed length is what the half-row check at the end relies on.
    for (int i = 0; i < 12; ++i)
        exec(db.get(),
             QStringLiteral("INSERT INTO ZCUT.B SELECT ROWNUM + %1, RPAD('x', 100, 'x') FROM DUAL").arg(i));
    // Every round doubles the table and shifts the new IDs by the current maximum, so they stay
    // unique: 1 to 12 gives 13 to 24, then 25 to 48, and after twelve rounds there are 12 * 4096 =
    // 49152 rows.
    for (int i = 0; i < 12; ++i) // 12 * 2^12 rows, several arrays
        exec(db.get(),
             QStringLiteral("INSERT INTO ZCUT.B SELECT ID + (SELECT MAX(ID) FROM ZCUT.B), PAD FROM ZCUT.B"));
    db->Commit();
    const qint64 rows = firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZCUT.B")).toLongLong();
    const QString dump = dir.filePath(QStringLiteral("cut.dmp"));
    ASSERT_EQ(
        runTool(QStringLiteral("exp"), {QStringLiteral("zcut/pw"), QStringLiteral("FILE=") + dump}).exitCode,
        0);
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // B's padding alone is about 4.9 million bytes, against a single small row in A, so two thirds
    // of the file falls well inside B's rows. Shrinking B a lot could move the cut to another part
    // of the dump.
    ASSERT_TRUE(f.resize(f.size() * 2 / 3));
    f.close();

    // Each round begins by dropping both tables. The first round removes the originals and the
    // second removes what the first import created, so neither import meets an existing table.
    for (const bool commit : {false, true}) {
        exec(db.get(), QStringLiteral("DROP TABLE ZCUT.A"));
        exec(db.get(), QStringLiteral("DROP TABLE ZCUT.B"));
        ToolResult r =
            runTool(QStringLiteral("imp"), {QStringLiteral("zcut/pw"), QStringLiteral("FILE=") + dump,
                                            QStringLiteral("COMMIT=") + (commit ? u'Y' : u'N')});
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("IMP-00009: abnormal end of export file")))
            << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("IMP-00000: Import terminated unsuccessfully")));
        // A was complete before the damage, so its row stays even with COMMIT=N. The setting
        // decides about rows within a table, not about tables already finished.
        EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZCUT.A")), QStringLiteral("1"));
        const qint64 kept = firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZCUT.B")).toLongLong();
        // COMMIT=N: the table's rows go; COMMIT=Y: whole arrays stay, every row whole.
        if (commit) {
            // Both bounds are needed: more than 0 shows that arrays were committed along the way,
            // and fewer than the full 49152 that the load really stopped at the cut.
            EXPECT_GT(kept, 0);
            EXPECT_LT(kept, rows);
        } else {
            EXPECT_EQ(kept, 0);
        }
        // A row stored from incomplete data would have a shorter or missing PAD. With COMMIT=N the
        // table is empty and this holds by itself; with COMMIT=Y it checks every row that was
        // kept.
        EXPECT_EQ(
            firstRow(db.get(),
                     QStringLiteral("SELECT COUNT(*) FROM ZCUT.B WHERE LENGTH(PAD) <> 100 OR PAD IS NULL")),
            QStringLiteral("0"));
    }
}

// Runs a table of wrong calls, each of which must give exit code 1, its own message and the
// closing "terminated unsuccessfully". Afterwards it checks two things about log files: that a
// failed logon is recorded there, and that a log which cannot be written turns the run into a
// failure.
TEST(ExportImport, BadInputEndsUnsuccessfullyWithTheToolsMessage)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("bad.log"));
    const QString notDump = dir.filePath(QStringLiteral("text.dmp"));
    {
        QFile f(notDump);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file exists and can be read but does not begin with a dump header, so imp must
        // answer IMP-00010. That keeps it apart from the missing file, which gives IMP-00002.
        f.write("hello\n");
    }
    // The message is searched for as a part of the output, so an entry may be a bare code such as
    // "IMP-00031" when its wording does not matter to the test.
    struct Case {
        const char* tool;
        QStringList arguments;
        const char* message;
    };
    // The call with the wrong password also names LOG=, and that file is read once the loop is
    // over. Removing this entry or its LOG argument would break the check after the loop as well.
    const Case cases[] = {
        {"exp",
         {kExportImportTestDba, QStringLiteral("COLOUR=RED")},
         "LRM-00101: unknown parameter name 'COLOUR'"},
        {"exp",
         {kExportImportTestDba, QStringLiteral("ROWS=MAYBE")},
         "LRM-00121: 'MAYBE' is not an allowable value for 'ROWS'"},
        {"exp",
         {kExportImportTestDba, QStringLiteral("FULL=Y"), QStringLiteral("OWNER=ZELVAR")},
         "EXP-00026: conflicting modes specified"},
        {"exp", {QStringLiteral("zelvar/wrong"), QStringLiteral("LOG=") + log}, "ORA-01017"},
        {"exp",
         {QStringLiteral("zelvar/zelvar"), QStringLiteral("OWNER=SYSTEM"),
          QStringLiteral("FILE=") + dir.filePath("x.dmp")},
         "EXP-00032: Non-DBAs may not export other users"},
        {"imp",
         {kExportImportTestDba, QStringLiteral("FILE=") + dir.filePath(QStringLiteral("missing.dmp"))},
         "IMP-00002: failed to open"},
        {"imp",
         {kExportImportTestDba, QStringLiteral("FILE=") + notDump},
         "IMP-00010: not a valid export file"},
        {"imp", {kExportImportTestDba, QStringLiteral("TOUSER=X")}, "IMP-00031"},
        {"exp",
         {QStringLiteral("zelvar/zelvar"), QStringLiteral("FULL=Y"),
          QStringLiteral("FILE=") + dir.filePath("f.dmp")},
         "EXP-00023: must be a DBA to do Full Database or Tablespace export"},
        {"imp",
         {kExportImportTestDba, QStringLiteral("TRANSPORT_TABLESPACE=Y"), QStringLiteral("TABLESPACES=USERS"),
          QStringLiteral("DATAFILES=/tmp/users01.dbf")},
         "transportable tablespaces (TRANSPORT_TABLESPACE, TABLESPACES, DATAFILES, TTS_OWNERS) are not "
         "supported: the server has no data files to plug in"},
    };
    for (const Case& c : cases) {
        const ToolResult r = runTool(QString::fromLatin1(c.tool), c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.message << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.message))) << c.message << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("terminated unsuccessfully"))) << c.message;
    }
    // The logon failure is in the log as well.
    EXPECT_TRUE(readText(log).contains(QStringLiteral("ORA-01017"))) << readText(log).toStdString();
    // A log that cannot be written (a full disk) is no success, and the system says why.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // Only the log goes to /dev/full; the dump is an ordinary file. The exp entry has to come
        // first, because the imp entry reads the dump it leaves behind.
        const QString dump = dir.filePath(QStringLiteral("logged.dmp"));
        for (const auto& [tool, arguments] :
             {std::pair{"exp", QStringList{kExportImportTestDba, QStringLiteral("OWNER=ZELVAR"),
                                           QStringLiteral("FILE=") + dump, QStringLiteral("LOG=/dev/full")}},
              std::pair{"imp", QStringList{kExportImportTestDba, QStringLiteral("FILE=") + dump,
                                           QStringLiteral("FULL=Y"), QStringLiteral("SHOW=Y"),
                                           QStringLiteral("LOG=/dev/full")}}}) {
            // Opening /dev/full succeeds and writing to it fails with "No space left on device",
            // so the tool can notice the trouble only when it writes. SHOW=Y makes the import list
            // the dump's contents without carrying them out, so the demo schema is not touched.
            const ToolResult r = runTool(QString::fromLatin1(tool), arguments);
            EXPECT_EQ(r.exitCode, 1) << tool << r.output.toStdString();
            EXPECT_TRUE(r.output.contains(
                QStringLiteral("error in writing to log file /dev/full: No space left on device")))
                << r.output.toStdString();
            EXPECT_FALSE(r.output.contains(QStringLiteral("terminated successfully")))
                << r.output.toStdString();
        }
    }
}

// A full export takes the users (their passwords only as stored forms), roles, tablespaces
// and system grants; a full import brings a dropped user back with them, able to log on
// with its old password. Only who may export or import the whole database does either.
TEST(ExportImport, FullExportBringsBackADroppedUserWithItsRoleAndTables)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_FULL"));
    // Roles, tablespaces, directories, public synonyms and public links do not disappear with a
    // user, so a run that stopped halfway can leave them behind. They are dropped here and further
    // down with execQuietly, since on a first run there is nothing to drop.
    execQuietly(db.get(), QStringLiteral("DROP ROLE ZFULL_ROLE"));
    execQuietly(db.get(), QStringLiteral("DROP TABLESPACE ZFULL_TS"));
    freshUser(db.get(), QStringLiteral("ZFULL"));
    // The blanks and the mixed case need the quotes, and they make the password a text that can be
    // looked for in the dump. The same words are used at the end to log on to the restored user.
    exec(db.get(), QStringLiteral("ALTER USER ZFULL IDENTIFIED BY \"Full Secret 1\""));
    // The dump records the path of the data file, and the import creates the tablespace at that
    // path again. The temporary directory therefore has to exist until the import is over.
    exec(db.get(), QStringLiteral("CREATE TABLESPACE ZFULL_TS DATAFILE '%1' SIZE 2M AUTOEXTEND ON NEXT 1M "
                                  "MAXSIZE 20M")
                       .arg(dir.filePath(QStringLiteral("zfull01.dbf"))));
    exec(db.get(), QStringLiteral("CREATE ROLE ZFULL_ROLE"));
    // The three grants are of different kinds: a privilege to a role, the role to the user, and a
    // privilege to the user with ADMIN OPTION. Each one is a digit of the "111" in the state
    // string below.
    exec(db.get(), QStringLiteral("GRANT CREATE VIEW TO ZFULL_ROLE"));
    exec(db.get(), QStringLiteral("GRANT ZFULL_ROLE TO ZFULL"));
    exec(db.get(), QStringLiteral("GRANT CREATE SYNONYM TO ZFULL WITH ADMIN OPTION"));
    // This comes before the table is created, so that T is placed in ZFULL_TS and the restored
    // user needs both the tablespace and its quota. 5M is 5 * 1024 * 1024 = 5242880 bytes, the
    // number the state string shows.
    exec(db.get(), QStringLiteral("ALTER USER ZFULL DEFAULT TABLESPACE ZFULL_TS QUOTA 5M ON ZFULL_TS"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZFULL.T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))"));
    exec(db.get(), QStringLiteral("INSERT INTO ZFULL.T VALUES (1, '一')"));
    exec(db.get(), QStringLiteral("INSERT INTO ZFULL.T VALUES (2, 'two')"));
    execQuietly(db.get(), QStringLiteral("DROP DIRECTORY ZFULL_DIR"));
    execQuietly(db.get(), QStringLiteral("DROP PUBLIC SYNONYM ZFULL_PUB"));
    execQuietly(db.get(), QStringLiteral("DROP PUBLIC DATABASE LINK ZFULL_LINK"));
    exec(db.get(), QStringLiteral("CREATE DIRECTORY ZFULL_DIR AS '%1'").arg(dir.path()));
    exec(db.get(), QStringLiteral("GRANT READ ON DIRECTORY ZFULL_DIR TO ZFULL"));
    exec(db.get(), QStringLiteral("CREATE PUBLIC SYNONYM ZFULL_PUB FOR ZFULL.T"));
    exec(db.get(),
         QStringLiteral(
             "CREATE PUBLIC DATABASE LINK ZFULL_LINK CONNECT TO ZFULL IDENTIFIED BY x USING 'far'"));
    db->Commit();
    // Gathers four facts into one line so that a single comparison covers them: the directory's
    // path, the count of READ grants, the synonym's target, and the link's user and host. A
    // missing fact leaves a gap in the text, since joining a NULL adds nothing, and so shows up as
    // a difference.
    const QString publicState = QStringLiteral(
        "SELECT (SELECT DIRECTORY_PATH FROM DBA_DIRECTORIES WHERE DIRECTORY_NAME = 'ZFULL_DIR') || ' ' || "
        "(SELECT COUNT(*) FROM DBA_TAB_PRIVS WHERE GRANTEE = 'ZFULL' AND TABLE_NAME = 'ZFULL_DIR' AND "
        "PRIVILEGE = 'READ') || ' ' || (SELECT TABLE_OWNER || '.' || TABLE_NAME FROM DBA_SYNONYMS WHERE "
        "OWNER = 'PUBLIC' AND SYNONYM_NAME = 'ZFULL_PUB') || ' ' || (SELECT USERNAME || '@' || HOST FROM "
        "DBA_DB_LINKS WHERE OWNER = 'PUBLIC' AND DB_LINK = 'ZFULL_LINK') FROM DUAL");
    const QString publicBefore = firstRow(db.get(), publicState);
    ASSERT_EQ(publicBefore, dir.path() + QStringLiteral(" 1 ZFULL.T ZFULL@far"));
    // Reads as default tablespace, then three counts written together, then the quota in bytes,
    // then the number of data files that extend themselves. "ZFULL_TS 111 5242880 1" means that
    // all of it is in place; "ZFULL_TS 101 5242880 1" would mean that the role had lost CREATE
    // VIEW.
    const QString state = QStringLiteral(
        "SELECT (SELECT DEFAULT_TABLESPACE FROM DBA_USERS WHERE USERNAME = 'ZFULL') || ' ' || "
        "(SELECT COUNT(*) FROM DBA_ROLE_PRIVS WHERE GRANTEE = 'ZFULL' AND GRANTED_ROLE = "
        "'ZFULL_ROLE') || (SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = 'ZFULL_ROLE' AND "
        "PRIVILEGE = 'CREATE VIEW') || (SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = "
        "'ZFULL' AND PRIVILEGE = 'CREATE SYNONYM' AND ADMIN_OPTION = 'YES') || ' ' || (SELECT "
        "MAX_BYTES FROM DBA_TS_QUOTAS WHERE USERNAME = 'ZFULL' AND TABLESPACE_NAME = "
        "'ZFULL_TS') || ' ' || (SELECT COUNT(*) FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = "
        "'ZFULL_TS' AND AUTOEXTENSIBLE = 'YES') FROM DUAL");
    const QString before = firstRow(db.get(), state);
    // Pins the starting state to known values. Comparing only before with after would also pass if
    // the query found nothing both times.
    ASSERT_EQ(before, QStringLiteral("ZFULL_TS 111 5242880 1"));

    const QString dump = dir.filePath(QStringLiteral("full.dmp"));
    ToolResult r = runTool(QStringLiteral("exp"),
                           {kExportImportTestDba, QStringLiteral("FULL=Y"), QStringLiteral("FILE=") + dump});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    for (const char* line :
         {". exporting tablespace definitions", ". exporting user definitions", ". exporting roles",
          ". exporting directory aliases", ". exporting public synonyms", ". exporting public database links",
          "Export terminated successfully without warnings."})
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(line))) << line << r.output.toStdString();
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The dump is searched as raw bytes, so the checks cover everything in it, row data included.
    // The plain password must not occur anywhere, while its stored form has to be there for the
    // import to restore the logon.
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("CREATE USER \"ZFULL\" IDENTIFIED BY VALUES 'pbkdf2-sha256$"));
    EXPECT_FALSE(bytes.contains("Full Secret 1"));
    EXPECT_FALSE(bytes.contains("CREATE USER \"SYSTEM\""));
    // every database has its own export folder; the link's password is not kept to carry
    EXPECT_FALSE(bytes.contains("CREATE DIRECTORY \"DATA_PUMP_DIR\""));
    EXPECT_TRUE(bytes.contains("CREATE PUBLIC DATABASE LINK ZFULL_LINK CONNECT TO \"ZFULL\" IDENTIFIED BY "
                               "VALUES '' USING 'far'"));

    // Who may not import the whole database is refused at once.
    r = runTool(QStringLiteral("imp"),
                {QStringLiteral("zelvar/zelvar"), QStringLiteral("FULL=Y"), QStringLiteral("FILE=") + dump});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(
        r.output.contains(QStringLiteral("IMP-00013: only a DBA can import a file exported by another DBA")))
        << r.output.toStdString();

    // The user goes first because T lies in ZFULL_TS, and a DROP TABLESPACE without INCLUDING
    // CONTENTS needs an empty tablespace. The directory, the public synonym and the public link
    // are dropped one by one, since CASCADE reaches only the user's own objects.
    exec(db.get(), QStringLiteral("DROP USER ZFULL CASCADE"));
    exec(db.get(), QStringLiteral("DROP ROLE ZFULL_ROLE"));
    exec(db.get(), QStringLiteral("DROP TABLESPACE ZFULL_TS"));
    exec(db.get(), QStringLiteral("DROP DIRECTORY ZFULL_DIR"));
    exec(db.get(), QStringLiteral("DROP PUBLIC SYNONYM ZFULL_PUB"));
    exec(db.get(), QStringLiteral("DROP PUBLIC DATABASE LINK ZFULL_LINK"));
    r = runTool(QStringLiteral("imp"),
                {kExportImportTestDba, QStringLiteral("FULL=Y"), QStringLiteral("FILE=") + dump});
    // The import meets users that are still there, such as ZELVAR, and reports them with
    // IMP-00015, so this run has warnings and yet exits with 0. IMP-00017 stands for a statement
    // that failed for some other reason, and none may.
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_FALSE(r.output.contains(QStringLiteral("IMP-00017"))) << r.output.toStdString();
    // What is there already is reported, as without IGNORE=Y.
    EXPECT_TRUE(r.output.contains(QStringLiteral("IMP-00015: following statement failed because the object "
                                                 "already exists:\n \"CREATE USER \"ZELVAR\"")))
        << r.output.toStdString();
    ASSERT_EQ(firstRow(db.get(), state), before) << r.output.toStdString();
    EXPECT_EQ(firstRow(db.get(), publicState), publicBefore) << r.output.toStdString();
    // Logging on with the old password shows that the stored form carried by the dump works, not
    // merely that a user of this name exists.
    auto back = openSession(QStringLiteral("EI_FULL_BACK"),
                            {QStringLiteral("ZFULL"), QStringLiteral("Full Secret 1")});
    EXPECT_EQ(fetchTexts(back.get(), QStringLiteral("SELECT ID, V FROM T ORDER BY ID")),
              (QStringList{QStringLiteral("1|一"), QStringLiteral("2|two")}));
    EXPECT_EQ(firstRow(back.get(), QStringLiteral("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = "
                                                  "'T' AND CONSTRAINT_TYPE = 'P'")),
              QStringLiteral("1"));
    // SESSION_ROLES lists the roles enabled in this session, so the role must be active from the
    // logon on. The count from DBA_ROLE_PRIVS in the state string shows just that it was granted.
    EXPECT_EQ(
        firstRow(back.get(), QStringLiteral("SELECT COUNT(*) FROM SESSION_ROLES WHERE ROLE = 'ZFULL_ROLE'")),
        QStringLiteral("1"));
}

// INDEXFILE writes the tables (as remarks, with their row counts) and their indexes into a
// script and imports nothing.
TEST(ExportImport, IndexFileWritesTheScriptAndImportsNothing)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_INDEXFILE"));
    freshUser(db.get(), QStringLiteral("ZIDX"));
    exec(db.get(),
         QStringLiteral("CREATE TABLE ZIDX.T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(40), KANA VARCHAR2(40) "
                        "DEFAULT 'かな' NOT NULL)"));
    // The index has a descending column and a second, plain one, so the script has to keep both
    // the order of the columns and the DESC.
    exec(db.get(), QStringLiteral("CREATE INDEX ZIDX.T_NAME ON ZIDX.T (NAME DESC, KANA)"));
    exec(db.get(), QStringLiteral("INSERT INTO ZIDX.T (ID, NAME) VALUES (1, 'a')"));
    exec(db.get(), QStringLiteral("INSERT INTO ZIDX.T (ID, NAME) VALUES (2, 'b')"));
    exec(db.get(), QStringLiteral("INSERT INTO ZIDX.T (ID, NAME) VALUES (3, 'c')"));
    db->Commit();
    const QString dump = dir.filePath(QStringLiteral("idx.dmp"));
    ASSERT_EQ(
        runTool(QStringLiteral("exp"), {QStringLiteral("zidx/pw"), QStringLiteral("FILE=") + dump}).exitCode,
        0);
    // With the table gone, the count of 0 at the end can show that the import created nothing. If
    // T were left in place, that count would be 1 whatever the tool did.
    exec(db.get(), QStringLiteral("DROP TABLE ZIDX.T PURGE"));

    const QString script = dir.filePath(QStringLiteral("idx.sql"));
    ToolResult r = runTool(QStringLiteral("imp"),
                           {kExportImportTestDba, QStringLiteral("FILE=") + dump,
                            QStringLiteral("FROMUSER=ZIDX"), QStringLiteral("INDEXFILE=") + script});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("Import terminated successfully without warnings.")));
    // Blank lines are dropped, so "the next line" in the checks below means the next line with
    // text on it.
    const QStringList lines = readText(script).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("REM  CREATE TABLE \"T\" (\"ID\" NUMBER")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("REM  ... 3 rows"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("REM  ALTER TABLE \"T\" ADD PRIMARY KEY (\"ID\") ;")))
        << lines.join(u'\n').toStdString();
    // The script names its index and table without a schema, so the CONNECT line before them
    // decides where the index goes. The CREATE INDEX is expected directly after it.
    const qsizetype connect = lines.indexOf(QStringLiteral("CONNECT ZIDX;"));
    ASSERT_GE(connect, 0) << lines.join(u'\n').toStdString();
    // value() returns an empty string for a position past the end, so a CONNECT as the last line
    // fails the comparison and does not end the program.
    EXPECT_EQ(lines.value(connect + 1),
              QStringLiteral("CREATE INDEX \"T_NAME\" ON \"T\" (\"NAME\" DESC, \"KANA\") ;"));
    // Every line must be a remark, the CONNECT or a CREATE INDEX. A table definition or key that
    // was not turned into a remark would be carried out when the script is run, and is caught
    // here.
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(QStringLiteral("REM  ")) || l == QStringLiteral("CONNECT ZIDX;") ||
                    l.startsWith(QStringLiteral("CREATE INDEX")))
            << l.toStdString();
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'ZIDX'")),
              QStringLiteral("0"));
}

// Who holds the export role without being a DBA exports the whole database: the catalog,
// the other users and their rows, as a DBA's full export has them.
TEST(ExportImport, TheExportRoleExportsTheWholeDatabase)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_ROLE"));
    freshUser(db.get(), QStringLiteral("ZEXPR"));
    const QString user = QStringLiteral("zexpr/pw");
    const QString dump = dir.filePath(QStringLiteral("role.dmp"));
    // The first run is made without the role and must be refused, which shows that the success
    // later on comes from the grant and not from some other right of the user.
    ToolResult r =
        runTool(QStringLiteral("exp"), {user, QStringLiteral("FULL=Y"), QStringLiteral("FILE=") + dump});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("EXP-00023"))) << r.output.toStdString();

    // The role counts for sessions that log on after the grant. The next run is a new process with
    // its own logon, so nothing has to be enabled by hand.
    exec(db.get(), QStringLiteral("GRANT EXP_FULL_DATABASE TO ZEXPR"));
    // a table named like a dictionary view is read as itself
    exec(db.get(), QStringLiteral("CREATE TABLE ZEXPR.ALL_ORDERS (ID NUMBER)"));
    exec(db.get(), QStringLiteral("INSERT INTO ZEXPR.ALL_ORDERS VALUES (1)"));
    db->Commit();
    r = runTool(QStringLiteral("exp"), {user, QStringLiteral("FULL=Y"), QStringLiteral("FILE=") + dump});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("Export terminated successfully without warnings.")))
        << r.output.toStdString();
    // The number of rows is read from the table and put into the pattern, so this test does not
    // depend on how many departments the demo data has.
    const QString rows = firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZELVAR.DEPT"));
    EXPECT_TRUE(r.output.contains(
        QRegularExpression(QStringLiteral("exporting table +DEPT +%1 rows exported").arg(rows))))
        << r.output.toStdString();
    EXPECT_TRUE(
        r.output.contains(QRegularExpression(QStringLiteral("exporting table +ALL_ORDERS +1 rows exported"))))
        << r.output.toStdString();
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The texts stand for the parts a full export has to contain: another user's definition, the
    // switch to that user's schema, a table there, and the exporting user's own table with the
    // ALL_ name.
    for (const char* text : {"CREATE USER \"ZELVAR\" IDENTIFIED BY VALUES", "CONNECT ZELVAR",
                             "CREATE TABLE \"DEPT\"", "CREATE TABLE \"ALL_ORDERS\" (\"ID\" NUMBER"})
        EXPECT_TRUE(bytes.contains(text)) << text;
}

// A dump cut at a line's end, between two statements, is no complete dump: imp and impdp
// refuse it with their messages and exit 1 instead of reporting success for part of it.
TEST(ExportImport, ADumpCutBetweenStatementsIsRefused)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_END"));
    // expdp and impdp take a directory object and a file name where exp and imp take a path. The
    // object points at the temporary directory, so all the dumps lie together and can be cut by
    // the same code.
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY EI_END_DIR AS '%1'").arg(dir.path()));
    freshUser(db.get(), QStringLiteral("ZEND"));
    for (const char* t : {"A", "B", "C"}) {
        exec(db.get(), QStringLiteral("CREATE TABLE ZEND.%1 (ID NUMBER)").arg(QLatin1String(t)));
        exec(db.get(), QStringLiteral("INSERT INTO ZEND.%1 VALUES (1)").arg(QLatin1String(t)));
    }
    // The view depends on C, the last of the three tables. It gives the dump something to carry
    // after the tables' rows, which a cut near table B loses as well.
    exec(db.get(), QStringLiteral("CREATE VIEW ZEND.V AS SELECT ID FROM ZEND.C"));
    db->Commit();
    const QString classic = dir.filePath(QStringLiteral("end.dmp"));
    ASSERT_EQ(runTool(QStringLiteral("exp"),
                      {kExportImportTestDba, QStringLiteral("OWNER=ZEND"), QStringLiteral("FILE=") + classic})
                  .exitCode,
              0);
    ASSERT_EQ(
        runTool(QStringLiteral("expdp"),
                {kExportImportTestDba, QStringLiteral("SCHEMAS=ZEND"), QStringLiteral("DIRECTORY=EI_END_DIR"),
                 QStringLiteral("DUMPFILE=end_dp.dmp"), QStringLiteral("NOLOGFILE=Y")})
            .exitCode,
        0);
    // each dump cut after the line that ends the second table's rows, and just before its last line
    auto cut = [&](const QString& from, const QString& to, bool beforeLast) {
        QByteArray bytes = zelvar::test::readFile(from);
        // Before the last line: the search starts at size - 2 to pass over the final line end. In
        // "ab\\ncd\\n", six bytes long, it starts at 4, finds the line end at 2, and keeps 3
        // bytes, "ab\\n". Otherwise the cut falls after the first line end that follows the first
        // TABLE "B". If no line end is found, -1 + 1 gives 0, which the assertion below stops.
        const qsizetype at = beforeLast ? bytes.lastIndexOf('\n', bytes.size() - 2) + 1
                                        : bytes.indexOf('\n', bytes.indexOf("TABLE \"B\"")) + 1;
        // ASSERT_ leaves the function it stands in, here the lambda, and needs that function to
        // return void. The test itself goes on to run the tools after such a failure.
        ASSERT_GT(at, 0);
        ASSERT_TRUE(zelvar::test::writeFile(to, bytes.left(at)));
    };
    for (const bool beforeLast : {false, true}) {
        SCOPED_TRACE(beforeLast ? "without its last line" : "after a table");
        cut(classic, dir.filePath(QStringLiteral("cut.dmp")), beforeLast);
        cut(dir.filePath(QStringLiteral("end_dp.dmp")), dir.filePath(QStringLiteral("cut_dp.dmp")),
            beforeLast);
        // ZEND2 is set up anew before each tool, since a broken import may leave part of the
        // schema behind. Otherwise impdp would report the tables that imp had already created,
        // which has nothing to do with the cut.
        freshUser(db.get(), QStringLiteral("ZEND2"));
        ToolResult r =
            runTool(QStringLiteral("imp"),
                    {kExportImportTestDba, QStringLiteral("FILE=") + dir.filePath(QStringLiteral("cut.dmp")),
                     QStringLiteral("FROMUSER=ZEND"), QStringLiteral("TOUSER=ZEND2")});
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("IMP-00009: abnormal end of export file")))
            << r.output.toStdString();
        // The exit code alone is not enough: the output must not claim success either, not even
        // when just the last line of the dump is missing and everything before it could be read.
        EXPECT_FALSE(r.output.contains(QStringLiteral("terminated successfully"))) << r.output.toStdString();
        freshUser(db.get(), QStringLiteral("ZEND2"));
        r = runTool(QStringLiteral("impdp"),
                    {kExportImportTestDba, QStringLiteral("DIRECTORY=EI_END_DIR"),
                     QStringLiteral("DUMPFILE=cut_dp.dmp"), QStringLiteral("REMAP_SCHEMA=ZEND:ZEND2"),
                     QStringLiteral("NOLOGFILE=Y")});
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-39059: dump file set is incomplete")))
            << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QStringLiteral("successfully completed"))) << r.output.toStdString();
    }
}

// Every check comes back as it was, one on "<expression> IS NOT NULL" included; a column's
// NOT NULL keeps its name, and a primary key's columns get no NOT NULL check of their own.
TEST(ExportImport, ChecksAndNotNullsComeBackAsTheyWere)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_CK"));
    freshUser(db.get(), QStringLiteral("ZCK"));
    freshUser(db.get(), QStringLiteral("ZCK2"));
    // C carries two table checks, and CK_C2 looks just like a NOT NULL although it was declared as
    // a check. A has a NOT NULL with a generated name and B one with a name of its own, so the
    // import has to tell these forms apart.
    exec(db.get(), QStringLiteral("CREATE TABLE ZCK.T (ID NUMBER PRIMARY KEY, A NUMBER NOT NULL, "
                                  "B VARCHAR2(10) CONSTRAINT NN_B NOT NULL, C NUMBER, "
                                  "CONSTRAINT CK_C CHECK (UPPER(TO_CHAR(C)) IS NOT NULL), "
                                  "CONSTRAINT CK_C2 CHECK (C IS NOT NULL), CONSTRAINT CK_A CHECK (A > 0))"));
    exec(db.get(),
         QStringLiteral("CREATE TABLE ZCK.K2 (X NUMBER, Y NUMBER, CONSTRAINT PK_K2 PRIMARY KEY (X, Y))"));
    const QString dump = dir.filePath(QStringLiteral("ck.dmp"));
    ASSERT_EQ(runTool(QStringLiteral("exp"),
                      {kExportImportTestDba, QStringLiteral("OWNER=ZCK"), QStringLiteral("FILE=") + dump})
                  .exitCode,
              0);
    const ToolResult r =
        runTool(QStringLiteral("imp"), {kExportImportTestDba, QStringLiteral("FILE=") + dump,
                                        QStringLiteral("FROMUSER=ZCK"), QStringLiteral("TOUSER=ZCK2")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // generated names differ: each constraint by its kind, condition and name when it has its own
    const QString constraints =
        QStringLiteral("SELECT TABLE_NAME || ' ' || CONSTRAINT_TYPE || ' ' || SEARCH_CONDITION || ' ' || "
                       "CASE WHEN CONSTRAINT_NAME LIKE 'SYS_C%' THEN '-' ELSE CONSTRAINT_NAME END "
                       "FROM ALL_CONSTRAINTS WHERE OWNER = '%1' ORDER BY 1");
    // A generated name becomes "-", so the primary key of T reads the same in both schemas though
    // its real names differ. A name given by the user is kept and has to match.
    const QStringList before = fetchTexts(db.get(), constraints.arg(QLatin1String("ZCK")));
    EXPECT_EQ(fetchTexts(db.get(), constraints.arg(QLatin1String("ZCK2"))), before);
    // The seven are the key of T, the NOT NULL of A, NN_B, CK_C, CK_C2, CK_A and PK_K2. A NOT NULL
    // check added for the key columns ID, X or Y would raise the number.
    EXPECT_EQ(before.size(), 7) << before.join(u'|').toStdString();
    // NULLABLE is compared separately because the list of constraints does not show it, and a
    // check rebuilt as a column's NOT NULL could change this flag.
    const QString columns = QStringLiteral("SELECT TABLE_NAME || '.' || COLUMN_NAME || ' ' || NULLABLE FROM "
                                           "ALL_TAB_COLUMNS WHERE OWNER = '%1' ORDER BY 1");
    EXPECT_EQ(fetchTexts(db.get(), columns.arg(QLatin1String("ZCK2"))),
              fetchTexts(db.get(), columns.arg(QLatin1String("ZCK"))));
}

namespace {

// The dictionary of a schema as texts that name it nowhere: objects, columns, checks and
// keys (generated names left out), sequences with their flags and bounds, comments, views and
// the grants on its objects with their grantors.
QStringList schemaDictionary(TOCIDatabase* db, const QString& owner)
{
    // Appends the rows of each query, one text per row, to a single list. The queries run in a
    // fixed order and sort their own rows, so two schemas can be compared as a whole. Where ORDER
    // BY 1 leaves ties, the texts are identical and their order makes no difference.
    QStringList out;
    // The quotes are added here, so the queries hold a bare %1. The owner is pasted in as it is
    // and has to be a plain name in the case the dictionary stores.
    const QString o = QLatin1Char('\'') + owner + QLatin1Char('\'');
    for (const char* sql :
         {"SELECT OBJECT_TYPE || ' ' || CASE WHEN OBJECT_NAME LIKE 'SYS_C%' THEN '-' ELSE OBJECT_NAME END || "
          "' ' || STATUS FROM ALL_OBJECTS WHERE OWNER = %1 ORDER BY 1",
          "SELECT TABLE_NAME || '.' || COLUMN_NAME || ' ' || DATA_TYPE || ' ' || NULLABLE FROM "
          "ALL_TAB_COLUMNS "
          "WHERE OWNER = %1 ORDER BY TABLE_NAME, COLUMN_ID",
          "SELECT TABLE_NAME || ' ' || CONSTRAINT_TYPE || ' ' || SEARCH_CONDITION || ' ' || CASE WHEN "
          "CONSTRAINT_NAME LIKE 'SYS_C%' THEN '-' ELSE CONSTRAINT_NAME END FROM ALL_CONSTRAINTS WHERE OWNER "
          "= %1 "
          "ORDER BY 1",
          "SELECT SEQUENCE_NAME || ' ' || MIN_VALUE || ' ' || MAX_VALUE || ' ' || INCREMENT_BY || ' ' || "
          "CYCLE_FLAG || ' ' || ORDER_FLAG || ' ' || CACHE_SIZE FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = %1 "
          "ORDER BY 1",
          "SELECT TABLE_NAME || ' ' || COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = %1 AND COMMENTS IS NOT "
          "NULL "
          "ORDER BY 1",
          "SELECT TABLE_NAME || '.' || COLUMN_NAME || ' ' || COMMENTS FROM ALL_COL_COMMENTS WHERE OWNER = %1 "
          "AND COMMENTS IS NOT NULL ORDER BY 1",
          "SELECT VIEW_NAME || ' ' || TEXT FROM ALL_VIEWS WHERE OWNER = %1 ORDER BY 1",
          "SELECT TABLE_NAME || ' ' || PRIVILEGE || ' ' || GRANTEE || ' ' || GRANTABLE || ' by ' || CASE "
          "WHEN GRANTOR = OWNER THEN 'the owner' ELSE GRANTOR END FROM DBA_TAB_PRIVS WHERE OWNER = %1 ORDER "
          "BY 1"})
        out << fetchTexts(db, QString::fromLatin1(sql).arg(o));
    return out;
}

} // namespace

// A schema with a view that names its columns, empty and NULL LOBs, texts and comments with
// an apostrophe, a cycling sequence with bounds of its own, stored code and grants on each kind
// of object comes back the same through both kinds of export and import, and again from the
// copy: in the dictionary and in every row.
TEST(ExportImport, ARoundTripKeepsViewsEmptyLobsQuotesAndSequenceFlags)
{
    // Builds one schema, takes its dictionary and rows as the reference, and exports it with exp
    // and expdp. Each dump is imported into ZRT2 and compared with the reference, and then the
    // last copy is exported again and imported into ZRT3. A loss that appears only on the second
    // trip is found that way.
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_RT"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY EI_RT_DIR AS '%1'").arg(dir.path()));
    freshUser(db.get(), QStringLiteral("ZRT"));
    freshUser(db.get(), QStringLiteral("ZRTG"));
    freshUser(db.get(), QStringLiteral("ZRTH"));
    // Row 1 has empty LOBs and row 2 has NULL ones, which must not be confused. The two sequences
    // take opposite settings, CYCLE NOORDER with a cache and NOCYCLE ORDER without, so a flag that
    // falls back to its default shows in at least one of them.
    for (const char* sql :
         {"CREATE TABLE ZRT.T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20), AMOUNT NUMBER, C CLOB, B BLOB)",
          "INSERT INTO ZRT.T VALUES (1, 'it''s', 10, EMPTY_CLOB(), EMPTY_BLOB())",
          "INSERT INTO ZRT.T VALUES (2, '名前', 20, NULL, NULL)",
          "INSERT INTO ZRT.T VALUES (3, 'x', 30, 'text''s', HEXTORAW('00FF'))",
          "COMMENT ON TABLE ZRT.T IS 'it''s the table'",
          "COMMENT ON COLUMN ZRT.T.NAME IS 'the owner''s name'",
          "GRANT CREATE VIEW TO ZRT",
          "CREATE SEQUENCE ZRT.S MINVALUE 5 MAXVALUE 500 INCREMENT BY 5 START WITH 10 CACHE 4 CYCLE NOORDER",
          "CREATE SEQUENCE ZRT.S2 INCREMENT BY 1 NOCACHE NOCYCLE ORDER", "CREATE SYNONYM ZRT.TS FOR ZRT.T"})
        exec(db.get(), QString::fromUtf8(sql));
    db->Commit();
    {
        // the owner's view and code (the view's table unqualified, so that it follows the schema into
        // the copy), and grants made by the owner on a table, a view, a sequence and a function
        auto owner =
            openSession(QStringLiteral("EI_RT_OWNER"), {QStringLiteral("ZRT"), QStringLiteral("pw")});
        // The order matters within this list: the view and the function have to exist before they
        // are granted. The view names its own columns because AMOUNT * 2 has no usable name
        // without that.
        for (const char* sql :
             {"CREATE VIEW V_BIG (BIG_ID, 氏名, 倍額) AS SELECT ID, NAME, AMOUNT * 2 FROM T",
              "CREATE FUNCTION F (N NUMBER) RETURN NUMBER IS BEGIN RETURN N * 2; END;",
              "GRANT SELECT, UPDATE ON T TO ZRTG WITH GRANT OPTION", "GRANT SELECT ON V_BIG TO ZRTG",
              "GRANT SELECT ON S TO ZRTG", "GRANT EXECUTE ON F TO ZRTG"})
            exec(owner.get(), QString::fromUtf8(sql));
        // and one made by the holder of the grant option, which stays his
        auto holder =
            openSession(QStringLiteral("EI_RT_HOLDER"), {QStringLiteral("ZRTG"), QStringLiteral("pw")});
        // This works only after the owner's grant WITH GRANT OPTION above. The dictionary then
        // records ZRTG as the grantor, which an import that makes every grant as the owner would
        // lose.
        exec(holder.get(), QStringLiteral("GRANT SELECT ON ZRT.T TO ZRTH"));
    }
    const QStringList dictionary = schemaDictionary(db.get(), QStringLiteral("ZRT"));
    // The text is table, privilege, grantee, grantable and grantor in that order. It confirms that
    // the reference really holds the holder's grant before the copies are measured against it.
    ASSERT_TRUE(dictionary.contains(QStringLiteral("T SELECT ZRTH NO by ZRTG")))
        << dictionary.join(u'\n').toStdString();
    ASSERT_TRUE(dictionary.contains(QStringLiteral("V_BIG.氏名 NUMBER N")) ||
                dictionary.filter(QStringLiteral("V_BIG.氏名")).size() == 1)
        << dictionary.join(u'\n').toStdString();
    // TO_CHAR gives nothing for an empty CLOB and for a NULL one alike, so NVL2 is asked as well:
    // row 1 yields 'c' and row 2 'null'. For the BLOB, NVL2 and the length tell the two apart.
    const QString rows =
        QStringLiteral("SELECT ID, NAME, AMOUNT, NVL2(C, 'c', 'null'), TO_CHAR(C), "
                       "NVL2(B, 'b', 'null'), DBMS_LOB.GETLENGTH(B), B FROM %1.T ORDER BY ID");
    const auto data = fetchBytes(db.get(), rows.arg(QLatin1String("ZRT")));
    ASSERT_EQ(data.size(), 3);
    ASSERT_EQ(data[0][3], QByteArray("c"));

    ASSERT_EQ(
        runTool(QStringLiteral("exp"), {kExportImportTestDba, QStringLiteral("OWNER=ZRT"),
                                        QStringLiteral("FILE=") + dir.filePath(QStringLiteral("rt.dmp"))})
            .exitCode,
        0);
    ASSERT_EQ(
        runTool(QStringLiteral("expdp"),
                {kExportImportTestDba, QStringLiteral("SCHEMAS=ZRT"), QStringLiteral("DIRECTORY=EI_RT_DIR"),
                 QStringLiteral("DUMPFILE=rt_dp.dmp"), QStringLiteral("NOLOGFILE=Y")})
            .exitCode,
        0);
    // a dump that names another grantor still reads as a script of its indexes
    const ToolResult index =
        runTool(QStringLiteral("imp"),
                {kExportImportTestDba, QStringLiteral("FILE=") + dir.filePath(QStringLiteral("rt.dmp")),
                 QStringLiteral("FROMUSER=ZRT"),
                 QStringLiteral("INDEXFILE=") + dir.filePath(QStringLiteral("rt.sql"))});
    EXPECT_EQ(index.exitCode, 0) << index.output.toStdString();
    // ZRT2 is rebuilt in each round, so the two pairs of tools are measured against the same
    // reference and independently of each other. The round with impdp is the last, which makes its
    // copy the one exported after the loop.
    for (const bool dataPump : {false, true}) {
        SCOPED_TRACE(dataPump ? "expdp/impdp" : "exp/imp");
        freshUser(db.get(), QStringLiteral("ZRT2"));
        const ToolResult r =
            dataPump ? runTool(QStringLiteral("impdp"),
                               {kExportImportTestDba, QStringLiteral("DIRECTORY=EI_RT_DIR"),
                                QStringLiteral("DUMPFILE=rt_dp.dmp"), QStringLiteral("REMAP_SCHEMA=ZRT:ZRT2"),
                                QStringLiteral("NOLOGFILE=Y")})
                     : runTool(QStringLiteral("imp"),
                               {kExportImportTestDba,
                                QStringLiteral("FILE=") + dir.filePath(QStringLiteral("rt.dmp")),
                                QStringLiteral("FROMUSER=ZRT"), QStringLiteral("TOUSER=ZRT2")});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        // Texts such as a view's definition may name the schema, so "ZRT2." is turned back into
        // "ZRT." first. The lists are joined into one string so that a failure prints the
        // differing lines.
        EXPECT_EQ(schemaDictionary(db.get(), QStringLiteral("ZRT2"))
                      .join(u'\n')
                      .replace(QLatin1String("ZRT2."), QLatin1String("ZRT."))
                      .toStdString(),
                  dictionary.join(u'\n').toStdString());
        EXPECT_EQ(fetchBytes(db.get(), rows.arg(QLatin1String("ZRT2"))), data);
    }
    // the copy's own export, made after the import, still holds every grant
    ASSERT_EQ(
        runTool(QStringLiteral("exp"), {kExportImportTestDba, QStringLiteral("OWNER=ZRT2"),
                                        QStringLiteral("FILE=") + dir.filePath(QStringLiteral("rt2.dmp"))})
            .exitCode,
        0);
    freshUser(db.get(), QStringLiteral("ZRT3"));
    const ToolResult r =
        runTool(QStringLiteral("imp"),
                {kExportImportTestDba, QStringLiteral("FILE=") + dir.filePath(QStringLiteral("rt2.dmp")),
                 QStringLiteral("FROMUSER=ZRT2"), QStringLiteral("TOUSER=ZRT3")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // The comparison is made with the original schema and not with ZRT2, so small changes cannot
    // add up unseen over the two trips.
    EXPECT_EQ(schemaDictionary(db.get(), QStringLiteral("ZRT3"))
                  .join(u'\n')
                  .replace(QLatin1String("ZRT3."), QLatin1String("ZRT."))
                  .toStdString(),
              dictionary.join(u'\n').toStdString());
}

// HELP=Y, which every tool's parameter error points to, lists the tool's keywords and ends
// the run with status 0, without a logon.
TEST(ExportImport, HelpListsTheKeywords)
{
    REQUIRE_SERVER();
    for (const char* tool : {"exp", "imp", "expdp", "impdp"}) {
        // No logon is given, so a tool that looked at USERID before HELP would fail or ask for
        // one.
        const ToolResult r = runTool(QString::fromLatin1(tool), {QStringLiteral("HELP=Y")});
        EXPECT_EQ(r.exitCode, 0) << tool << r.output.toStdString();
        EXPECT_TRUE(
            r.output.contains(QStringLiteral("USERID must be the first parameter on the command line.")))
            << tool << r.output.toStdString();
        // The line ends on both sides of the pattern demand that the keyword stands on a line of
        // its own, apart from the sentence above that also mentions USERID.
        EXPECT_TRUE(r.output.contains(QRegularExpression(QStringLiteral("\nUSERID +username/password\n"))))
            << tool << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QStringLiteral("LRM-"))) << tool << r.output.toStdString();
        // The output must hold no connection banner, which shows that the help is printed without
        // a session being opened.
        EXPECT_FALSE(r.output.contains(QStringLiteral("Connected to"))) << tool << r.output.toStdString();
    }
}

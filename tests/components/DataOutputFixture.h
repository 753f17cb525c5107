/*
 * Builds the table OUTFIX once per test suite and gives each test its own query, data source and
 * temporary folder. The suite set-up opens one session and commits four records; SetUp then opens
 * a query on that session and attaches the source, so a test only sets options and calls an
 * output. The session sits in a static pointer that stays null without a server, in which case the
 * tests skip. Results are checked as decoded text or byte for byte against stored files.
 */
#pragma once
// One data set for the output tests, read from the embedded server: NULLs, quotes,
// commas, line breaks, TABs, Japanese text, dates with and without a time, numbers
// and a RAW column.
#include "components/DataSourceEx.h"
#include "oci/PackFixture.h"
#include "platform/TextCodec.h"
#include "support/MessageRecorder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace zelvar::test {

class DataOutputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!serverAvailable()) return;
        db_ = openSession(QStringLiteral("OUTPUTS")).release();
        execQuietly(db_, QStringLiteral("DROP TABLE OUTFIX"));
        exec(db_, QStringLiteral("CREATE TABLE OUTFIX (ID NUMBER(5), NAME VARCHAR2(40), NOTE VARCHAR2(100), "
                                 "AMOUNT NUMBER(10,2), HIRED DATE, R RAW(8))"));
        const QString insert = QStringLiteral("INSERT INTO OUTFIX VALUES (%1)");
        exec(db_, insert.arg(QStringLiteral("1, 'Smith, J', 'say \"hi\"', 1234.5, TO_DATE('2020/01/31', "
                                            "'YYYY/MM/DD'), HEXTORAW('00FF')")));
        exec(db_, insert.arg(
                      QStringLiteral("2, NULL, 'line1' || CHR(13) || CHR(10) || 'line2', NULL, NULL, NULL")));
        exec(db_,
             insert.arg(QStringLiteral("3, '日本語のテキスト', 'A&B<C>', -0.25, "
                                       "TO_DATE('2021/06/15 13:45:10', 'YYYY/MM/DD HH24:MI:SS'), NULL")));
        exec(db_, insert.arg(QStringLiteral(
                      "4, 'O''Neil', 'tab' || CHR(9) || 'here', 0, "
                      "TO_DATE('1999/12/31 23:59:59', 'YYYY/MM/DD HH24:MI:SS'), HEXTORAW('AB')")));
        db_->Commit();
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override
    {
        REQUIRE_SERVER();
        // ORDER BY ID makes the record number equal the ID, which the tests rely on: RecNo 3 is
        // the Japanese record.
        query_ =
            queryOn(db_, QStringLiteral("SELECT ID, NAME, NOTE, AMOUNT, HIRED, R FROM OUTFIX ORDER BY ID"));
        query_->Open();
        source_ = std::make_unique<TDataSourceEx>();
        source_->SetDataSet(query_.get());
        // Off, so outputs neither ask before replacing a file nor report the count; tests of the
        // boxes turn it on.
        source_->ShowMessageBox = false;
    }

    // A query of the fixture's session, opened.
    std::unique_ptr<TOCIQuery> open(const QString& sql)
    {
        auto q = queryOn(db_, sql);
        q->Open();
        return q;
    }

    // The file's Shift-JIS text.
    static QString textOf(const QString& path) { return platform::fromSjis(readFile(path)); }

    // Compares with a stored expected file; ZELVAR_UPDATE_GOLDEN=1 rewrites it.
    static void expectGolden(const QByteArray& actual, const QString& name)
    {
        const QString path = QStringLiteral(ZELVAR_TEST_DATA_DIR "/") + name;
        // The read below then gets the bytes just written, so a rewriting run passes whatever the
        // output was.
        if (qEnvironmentVariableIntValue("ZELVAR_UPDATE_GOLDEN") == 1) writeFile(path, actual);
        EXPECT_EQ(actual, readFile(path)) << name.toStdString() << ":\n"
                                          << platform::fromSjis(actual).toStdString();
    }

    static TOCIDatabase* db_;
    // Members are destroyed in reverse order, so source_ goes before the query_ it points to.
    std::unique_ptr<TOCIQuery> query_;
    std::unique_ptr<TDataSourceEx> source_;
    TempFolder dir_;
};

// inline lets several test files include this header and share one pointer.
inline TOCIDatabase* DataOutputTest::db_ = nullptr;

} // namespace zelvar::test

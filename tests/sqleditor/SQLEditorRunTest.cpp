// Running scripts in the SQL editor against the embedded server: errors located and
// counted, the continue question, the summary, PL/SQL blocks, the read-only logon,
// the commit rule, the history entry and the paused folder watches.
#include "SQLEditorFixture.h"

#include "components/DirMonitor.h"

#include "core/SqlHistory.h"
#include "oci/PackFixture.h"
#include "platform/Format.h"
#include "platform/TextFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

const char* const kScript = "INSERT INTO ED_T VALUES (1);\n"
                            "INSERT INTO ED_T\n"
                            "  VALUES (2, 3, NO_SUCH_COLUMN);\n"
                            "INSERT INTO ED_T VALUES (3);\n";

} // namespace

TEST_F(SQLEditorFixture, AnErrorInTheMiddleIsLocatedAndTheUserDecidesWhetherToGoOn)
{
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        sql(QStringLiteral("DELETE FROM ED_T"));
        dm->DB->Commit();
        messages.shown.clear();
        messages.setAnswer(answer);
        run(QString::fromUtf8(kScript));

        EXPECT_EQ(shown(QStringLiteral("確認")), QStringList{QStringLiteral("処理を続行しますか？")});
        EXPECT_EQ(count(), answer == IDYES ? 2 : 1);
        EXPECT_EQ(editor->ErrorCount, 1);
        EXPECT_TRUE(
            shown(QStringLiteral("情報")).contains(QStringLiteral("ＳＱＬを実行しました。 (エラー: 1 件)")));
        if (answer == IDYES) {
            // The message list holds the last statement's report.
            EXPECT_EQ(editor->StatusText->text(), QStringLiteral("ＳＱＬを実行しました。"));
            continue;
        }
        // The failed statement is selected in the editor and its error listed on its line.
        EXPECT_EQ(editor->SQLText->selectedText(),
                  QStringLiteral("INSERT INTO ED_T\n  VALUES (2, 3, NO_SUCH_COLUMN)"));
        const QStringList rows = outputRows();
        ASSERT_EQ(rows.size(), 1);
        const QStringList fields = rows.first().split(QLatin1Char('|'));
        EXPECT_EQ(fields.value(0), QStringLiteral("2"));
        EXPECT_TRUE(fields.value(1) == QStringLiteral("2") || fields.value(1) == QStringLiteral("3"))
            << rows.first().toStdString();
        EXPECT_TRUE(fields.value(3).startsWith(QStringLiteral("ORA-"))) << rows.first().toStdString();
        EXPECT_EQ(editor->PageResult->tabText(2), QStringLiteral("エラー・メッセージ"));
        EXPECT_EQ(editor->StatusText->text(), QStringLiteral("ＳＱＬの実行に失敗しました！"));
        EXPECT_TRUE(SqlHistoryList.isEmpty());
    }
}

// Once the completion dialog is turned off for the run, the statements that need nothing
// of the window run on the session's worker one after another: what the run leaves (event
// log, message list, status, boxes, selection, rows, counts) is the same as when each
// statement runs on its own, up to an error in the middle and after it, and a query among
// them still opens its grid.
TEST_F(SQLEditorFixture, StatementsRunTogetherReportAsWhenRunOneByOne)
{
    const QString script = QStringLiteral("INSERT INTO ED_T VALUES (1);\n"
                                          "UPDATE ED_T SET N = N + 1;\n"
                                          "-- a comment of its own\n"
                                          "BEGIN DBMS_OUTPUT.ENABLE; DBMS_OUTPUT.PUT_LINE('block'); END;\n"
                                          "/\n"
                                          "INSERT INTO ED_T VALUES (5);\n"
                                          "INSERT INTO ED_T\n"
                                          "  VALUES (2, NO_SUCH_COLUMN);\n"
                                          "DELETE FROM ED_T WHERE N = 99;\n"
                                          "SELECT COUNT(*) C FROM ED_T;\n"
                                          "INSERT INTO ED_T VALUES (3);\n");
    struct Outcome {
        QStringList log, rows, boxes;
        QString status, selected;
        int rowsInTable = 0, changes = 0, errors = 0;
    };
    const QRegularExpression times(QStringLiteral("parsed in .*, executed in .*$"));
    const auto runOnce = [&](bool together) {
        sql(QStringLiteral("DELETE FROM ED_T"));
        dm->DB->Commit();
        EventLogLines.clear();
        messages.shown.clear();
        doneDialogs.clear();
        ChangeStatementCount = 0;
        tickDoneCheckBox = together;
        run(script);
        Outcome o;
        for (QString line : std::as_const(EventLogLines))
            o.log << line.mid(line.indexOf(u'\t') + 1).replace(times, QStringLiteral("T"));
        for (QString row : outputRows())
            o.rows << row.replace(times, QStringLiteral("T"));
        for (const auto& m : messages.shown)
            o.boxes << m.caption + u'|' + m.text;
        o.status = editor->StatusText->text();
        o.selected = editor->SQLText->selectedText();
        o.rowsInTable = count();
        o.changes = ChangeStatementCount;
        o.errors = editor->ErrorCount;
        return o;
    };
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        messages.setAnswer(answer);
        const Outcome alone = runOnce(false);
        const Outcome together = runOnce(true);
        EXPECT_EQ(doneDialogs, QList<int>{1}); // the rest ran without it
        EXPECT_EQ(together.log, alone.log) << together.log.join(u'\n').toStdString();
        EXPECT_EQ(together.rows, alone.rows);
        EXPECT_EQ(together.boxes, alone.boxes);
        EXPECT_EQ(together.status, alone.status);
        EXPECT_EQ(together.selected, alone.selected);
        EXPECT_EQ(together.rowsInTable, alone.rowsInTable);
        EXPECT_EQ(together.changes, alone.changes);
        EXPECT_EQ(together.errors, 1);
        EXPECT_TRUE(together.log.join(u'\n').contains(QStringLiteral("DBMS_OUTPUT\tDBMS_OUTPUT\tblock")));
        if (answer == IDNO) {
            // The run stops at the failing statement: the three changes before it stay.
            EXPECT_EQ(together.rowsInTable, 2);
            EXPECT_EQ(together.changes, 4);
            EXPECT_EQ(together.selected, QStringLiteral("INSERT INTO ED_T\n  VALUES (2, NO_SUCH_COLUMN)"));
            ASSERT_EQ(together.rows.size(), 1);
            EXPECT_TRUE(together.rows[0].startsWith(QStringLiteral("2|7|")) ||
                        together.rows[0].startsWith(QStringLiteral("2|8|")))
                << together.rows[0].toStdString();
        } else {
            EXPECT_EQ(together.rowsInTable, 3);
            EXPECT_EQ(together.rows.value(1), QStringLiteral("0|||1 rows inserted"));
            EXPECT_EQ(editor->StatusText->text(), QStringLiteral("ＳＱＬを実行しました。"));
        }
    }
    // A query last opens its grid after the statements before it ran together.
    tickDoneCheckBox = true;
    run(QStringLiteral("INSERT INTO ED_T VALUES (7);\nINSERT INTO ED_T VALUES (8);\n"
                       "INSERT INTO ED_T VALUES (9);\nSELECT COUNT(*) C FROM ED_T;"));
    EXPECT_EQ(editor->ErrorCount, 0);
    EXPECT_TRUE(editor->ResultQuery()->Active());
    EXPECT_EQ(editor->ResultQuery()->Fields(0)->AsInteger(), 5);
    EXPECT_EQ(editor->PageResult->currentWidget(), editor->tabResultDataSheet);
}

TEST_F(SQLEditorFixture, OneFailingStatementAsksNothingAndWritesNoHistory)
{
    run(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_TRUE(shown(QStringLiteral("確認")).isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("情報")).isEmpty());
    EXPECT_EQ(editor->ErrorCount, 1);
    EXPECT_EQ(editor->SQLText->selectedText(), QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    ASSERT_EQ(outputRows().size(), 1);
    EXPECT_TRUE(outputRows().first().startsWith(QStringLiteral("2|1|")))
        << outputRows().first().toStdString();
    EXPECT_TRUE(outputRows().first().contains(QStringLiteral("ORA-00942")))
        << outputRows().first().toStdString();
    EXPECT_TRUE(SqlHistoryList.isEmpty());
}

TEST_F(SQLEditorFixture, StatementsReportTheirKindTimesAndRows)
{
    sql(QStringLiteral("INSERT INTO ED_T VALUES (1)"));
    sql(QStringLiteral("INSERT INTO ED_T VALUES (2)"));
    sql(QStringLiteral("INSERT INTO ED_T VALUES (3)"));
    dm->DB->Commit();
    run(QStringLiteral("UPDATE ED_T SET N = N + 10"));
    QStringList rows = outputRows();
    ASSERT_EQ(rows.size(), 2) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0|||UPDATE, parsed in "))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QStringLiteral(", executed in "))) << rows[0].toStdString();
    EXPECT_EQ(rows[1], QStringLiteral("0|||3 rows updated"));
    EXPECT_EQ(doneDialogs, QList<int>{3});
    EXPECT_EQ(editor->RowsProcessed, 3);
    EXPECT_EQ(ChangeStatementCount, 1);

    // A query reports no row count and opens the result.
    run(QStringLiteral("SELECT N FROM ED_T ORDER BY N"));
    rows = outputRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0|||SELECT, parsed in "))) << rows[0].toStdString();
    EXPECT_TRUE(editor->ResultQuery()->Active());
    EXPECT_EQ(editor->ResultQuery()->Fields(0)->AsInteger(), 11);
    EXPECT_TRUE(editor->PageResult->isTabVisible(0));
    EXPECT_EQ(ChangeStatementCount, 1);
    EXPECT_EQ(doneDialogs.size(), 1);
}

TEST_F(SQLEditorFixture, PlSqlBlocksRunWholeAndReportTheirOutput)
{
    editor->btnDBMS_OUTPUT->setChecked(true);
    run(QStringLiteral("DECLARE\n  X NUMBER := 4;\nBEGIN\n  INSERT INTO ED_T VALUES (X);\n"
                       "  DBMS_OUTPUT.PUT_LINE('one');\n  DBMS_OUTPUT.PUT_LINE('two');\nEND;\n/\n"
                       "BEGIN INSERT INTO ED_T VALUES (5); END;\n/\n"));
    EXPECT_EQ(editor->ErrorCount, 0);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(editor->Statements.size(), 2u);
    // The message list holds the second block's report; the event log keeps both.
    QStringList rows = outputRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0|||PL/SQL block, parsed in "))) << rows[0].toStdString();
    EXPECT_EQ(loggedOutput(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(shown(QStringLiteral("情報")),
              QStringList{QStringLiteral("ＳＱＬを実行しました。 (エラー: 0 件)")});
}

// With the button up the output is read only once the script's own code may have turned
// it on: a block that turns it on lists its line, and so does a later INSERT whose trigger
// writes one, while the INSERT before the block wrote into output that was off. A run with
// the button down turns the output off again, and the next run with it up reads nothing.
TEST_F(SQLEditorFixture, OutputTheScriptTurnsOnItselfIsListedWithTheButtonUp)
{
    sql(QStringLiteral("CREATE OR REPLACE TRIGGER ED_T_OUT AFTER INSERT ON ED_T FOR EACH ROW\n"
                       "BEGIN\n  DBMS_OUTPUT.PUT_LINE('row');\nEND;"));
    editor->btnDBMS_OUTPUT->setChecked(false);
    run(QStringLiteral(
        "INSERT INTO ED_T VALUES (1);\nBEGIN DBMS_OUTPUT.ENABLE; DBMS_OUTPUT.PUT_LINE('on'); END;\n"
        "/\nINSERT INTO ED_T VALUES (2);\n"));
    EXPECT_EQ(editor->ErrorCount, 0);
    EXPECT_EQ(loggedOutput(), (QStringList{QStringLiteral("on"), QStringLiteral("row")}));
    EXPECT_EQ(outputRows().value(2), QStringLiteral("3|||row")) << outputRows().join(u'\n').toStdString();

    EventLogLines.clear();
    editor->btnDBMS_OUTPUT->setChecked(true);
    run(QStringLiteral("INSERT INTO ED_T VALUES (3)"));
    EXPECT_EQ(loggedOutput(), QStringList{QStringLiteral("row")});
    EventLogLines.clear();
    editor->btnDBMS_OUTPUT->setChecked(false);
    run(QStringLiteral("INSERT INTO ED_T VALUES (4);\nBEGIN NULL; END;\n/\n"));
    EXPECT_EQ(loggedOutput(), QStringList());
    EXPECT_EQ(count(), 4);
}

TEST(SQLEditorRun, ABlockIsTextWithDeclareOrWithBeginAndEndInAnyCase)
{
    const struct {
        QStringList lines;
        bool block;
    } cases[] = {
        {{QStringLiteral("declare x number;"), QStringLiteral("x := 1;")}, true},
        {{QStringLiteral("Begin"), QStringLiteral("  null;"), QStringLiteral("eNd;")}, true},
        {{QStringLiteral("begin null; end;")}, true},
        {{QStringLiteral("SELECT BEGINS, ENDS FROM T")}, true}, // also inside other words
        {{QStringLiteral("begin")}, false},
        {{QStringLiteral("INSERT INTO T VALUES ('x')")}, false},
        {{QStringLiteral("ＢＥＧＩＮ ＥＮＤ")}, false},             // full-width letters are not the words
        {{QStringLiteral("BEGI"), QStringLiteral("N END")}, false}, // a word does not run over lines
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmSQLEditor::IsPlSqlBlockText(c.lines), c.block) << c.lines.join(u'|').toStdString();
}

TEST_F(SQLEditorFixture, AReadOnlyLogonRefusesChangesButRunsQueries)
{
    ReadOnlyLogon = true;
    run(QStringLiteral("INSERT INTO ED_T VALUES (1)"));
    EXPECT_EQ(shown(QStringLiteral("警告")),
              QStringList{
                  QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。")});
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(editor->ErrorCount, 0);
    EXPECT_EQ(editor->StatusText->text(), QStringLiteral("ＳＱＬの実行に失敗しました！"));
    EXPECT_EQ(ChangeStatementCount, 0);

    // With several statements the refusal asks whether to go on; the query still runs.
    messages.shown.clear();
    messages.setAnswer(IDYES);
    run(QStringLiteral("DELETE FROM ED_T;\nSELECT COUNT(*) FROM ED_T;"));
    EXPECT_EQ(shown(QStringLiteral("確認")), QStringList{QStringLiteral("処理を続行しますか？")});
    EXPECT_TRUE(editor->ResultQuery()->Active());
    EXPECT_TRUE(
        shown(QStringLiteral("情報")).contains(QStringLiteral("ＳＱＬを実行しました。 (エラー: 0 件)")));
}

TEST_F(SQLEditorFixture, ChangesAreCommittedButDefinitionsLeaveTheTransactionAlone)
{
    auto other = openSession(QStringLiteral("ED_OTHER"), appLogon());
    const auto seenByOther = [&] {
        auto q = queryOn(other.get(), QStringLiteral("SELECT COUNT(*) C FROM ED_T"));
        q->Open();
        return q->FieldByName(QStringLiteral("C"))->AsInteger();
    };
    run(QStringLiteral("INSERT INTO ED_T VALUES (7)"));
    EXPECT_FALSE(dm->DB->InTransaction());
    EXPECT_EQ(seenByOther(), 1);

    // An open savepoint level: DDL leaves it, the next changing statement releases it.
    dm->DB->StartTransaction();
    sql(QStringLiteral("INSERT INTO ED_T VALUES (8)"));
    dm->DB->StartTransaction();
    ASSERT_EQ(dm->DB->TransactionManager().SavepointLevel(), 1);
    execQuietly(dm->DB, QStringLiteral("DROP TABLE ED_DDL"));
    run(QStringLiteral("CREATE TABLE ED_DDL (N NUMBER)"));
    EXPECT_EQ(editor->ErrorCount, 0);
    EXPECT_EQ(dm->DB->TransactionManager().SavepointLevel(), 1);
    run(QStringLiteral("UPDATE ED_T SET N = N"));
    EXPECT_EQ(dm->DB->TransactionManager().SavepointLevel(), 0);
    execQuietly(dm->DB, QStringLiteral("DROP TABLE ED_DDL"));
}

TEST_F(SQLEditorFixture, TheTransactionButtonStartsATransactionForTheRun)
{
    editor->btnTransaction->setChecked(true);
    // A failing statement leaves the transaction the run started open.
    run(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)"));
    EXPECT_TRUE(dm->DB->InTransaction());
    run(QStringLiteral("INSERT INTO ED_T VALUES (1)"));
    EXPECT_FALSE(dm->DB->InTransaction());
}

TEST_F(SQLEditorFixture, HistoryEntriesAreWrittenForErrorFreeRunsOfNewText)
{
    run(QStringLiteral("SELECT 1 FROM DUAL"));
    ASSERT_EQ(SqlHistoryList.size(), 1);
    const TLOGInfo entry = SqlHistoryList.first();
    EXPECT_EQ(entry.Connection, CurrentUser + QStringLiteral("@") + CurrentServer);
    EXPECT_TRUE(QFile::exists(zelvar::core::sqlLogIndexPath()));

    // The same text again, also with blanks and a line break around it: no entry.
    run(QStringLiteral("SELECT 1 FROM DUAL"));
    run(QStringLiteral("  SELECT 1 FROM DUAL  \n"));
    EXPECT_EQ(SqlHistoryList.size(), 1);
    // A run with an error writes nothing; new text without error does.
    run(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_EQ(SqlHistoryList.size(), 1);
    run(QStringLiteral("SELECT 2 FROM DUAL"));
    EXPECT_EQ(SqlHistoryList.size(), 2);
    EXPECT_EQ(editor->LastHistoryText, QStringList{QStringLiteral("SELECT 2 FROM DUAL")});

    // With a selection run, the whole editor text is recorded.
    const bool saved = OptSelSqlExecute;
    OptSelSqlExecute = true;
    editor->SQLText->setText(QStringLiteral("SELECT 3 FROM DUAL;\nSELECT * FROM NO_SUCH_TABLE;"));
    editor->SQLText->setSelection(0, 0, 0, 18);
    editor->QueryGoExecute();
    OptSelSqlExecute = saved;
    EXPECT_EQ(editor->ErrorCount, 0);
    EXPECT_EQ(editor->LastHistoryText.size(), 2);
    EXPECT_EQ(SqlHistoryList.size(), 3);
}

TEST_F(SQLEditorFixture, CommentsAreSkippedAndDebugModeRunsNothing)
{
    run(QStringLiteral("-- nothing here\n/\nINSERT INTO ED_T VALUES (1);"));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(ChangeStatementCount, 1);

    messages.shown.clear();
    editor->btnDebug->setChecked(true);
    run(QStringLiteral("INSERT INTO ED_T VALUES (2);\nINSERT INTO ED_T VALUES (3);"));
    EXPECT_EQ(count(), 1);
    QStringList texts;
    for (const auto& m : messages.shown)
        if (m.caption == QStringLiteral("Zelvar")) texts << m.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("INSERT INTO ED_T VALUES (2)"),
                                  QStringLiteral("INSERT INTO ED_T VALUES (3)")}));
}

TEST_F(SQLEditorFixture, TheCompletionDialogCanBeTurnedOffForTheRun)
{
    tickDoneCheckBox = true;
    run(QStringLiteral(
        "INSERT INTO ED_T VALUES (1);\nINSERT INTO ED_T VALUES (2);\nINSERT INTO ED_T VALUES (3);"));
    EXPECT_EQ(doneDialogs, QList<int>{1});
    run(QStringLiteral("INSERT INTO ED_T VALUES (4);"));
    EXPECT_EQ(doneDialogs, (QList<int>{1, 1}));
}

// The completion box itself: in a script its check box "ダイアログを表示しない" is offered,
// and once ticked the rest of the run shows no box; the next run shows it again, and a
// single statement's box offers no check box.
TEST_F(SQLEditorFixture, TheCompletionBoxTickedLetsTheRestOfTheRunGoOn)
{
    zelvar::sqleditor::setDoneDialogHandler({});
    QStringList boxes;
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("frmMessageDialog") || !w->isVisible()) continue;
            auto* box = w->findChild<QCheckBox*>(QStringLiteral("cbShowDialog"));
            boxes << w->findChild<QLabel*>(QStringLiteral("lblRowsAffected"))->text() +
                         (box->isVisible() ? QStringLiteral(" offered") : QString());
            box->setChecked(true);
            w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        }
    });
    answerer.start();
    const QString script = QStringLiteral(
        "INSERT INTO ED_T VALUES (1);\nINSERT INTO ED_T VALUES (2);\nUPDATE ED_T SET N = N + 1;");
    run(script);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("（対象： 1レコード） offered")});
    EXPECT_EQ(count(), 2);
    run(script);
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(count(), 4);
    run(QStringLiteral("UPDATE ED_T SET N = 0"));
    EXPECT_EQ(boxes.value(2), QStringLiteral("（対象： 4レコード）"));
}

TEST_F(SQLEditorFixture, TheFolderWatchesArePausedForTheRunAndResumed)
{
    editor->FolderMonitor1->SetActive(true);
    editor->FolderMonitor2->SetActive(false);
    bool pausedDuringRun = false;
    zelvar::sqleditor::setDoneDialogHandler([&](QWidget*, int, bool) {
        pausedDuringRun = !editor->FolderMonitor1->Active() && !editor->FolderMonitor2->Active();
        return false;
    });
    run(QStringLiteral("INSERT INTO ED_T VALUES (1)"));
    EXPECT_TRUE(pausedDuringRun);
    EXPECT_TRUE(editor->FolderMonitor1->Active());
    EXPECT_FALSE(editor->FolderMonitor2->Active());
}

TEST_F(SQLEditorFixture, ElapsedTimesAreFormattedByTheirSize)
{
    const struct {
        qint64 duration;
        const char* text;
    } cases[] = {{0, "0 μsec."},
                 {999, "999 μsec."},
                 {1000, "1 ㎜sec."},
                 {999999, "999.999 ㎜sec."},
                 {1000000, "1 sec."},
                 {1500000, "1.5 sec."},
                 // Grouped thousands, decimals cut to three with a half rounded up.
                 {12000, "12 ㎜sec."},
                 {12340, "12.34 ㎜sec."},
                 {1234499, "1.234 sec."},
                 {1234500, "1.235 sec."},
                 {1001, "1.001 ㎜sec."},
                 {999999500, "1,000 sec."},
                 {123456789, "123.457 sec."}};
    for (const auto& c : cases)
        EXPECT_EQ(editor->FormatElapsedTime(c.duration), QString::fromUtf8(c.text)) << c.duration;
    // Every size reads as the number format gives it, separators included.
    const QString format = QStringLiteral("#,##0.###");
    for (qint64 d = 1; d < 1000000000; d = d * 5 / 4 + 7) {
        const QString expected = d < 1000      ? FormatFloat(format, d) + QStringLiteral(" μsec.")
                                 : d < 1000000 ? FormatFloat(format, d / 1e3) + QStringLiteral(" ㎜sec.")
                                               : FormatFloat(format, d / 1e6) + QStringLiteral(" sec.");
        EXPECT_EQ(editor->FormatElapsedTime(d), expected) << d;
    }
    editor->HighResolutionTimer = false;
    EXPECT_EQ(editor->FormatElapsedTime(1500), QStringLiteral("1.5 sec."));
}

TEST_F(SQLEditorFixture, ARepeatedStatementThatFailsIsSelectedWhereItStands)
{
    execQuietly(dm->DB, QStringLiteral("DROP TABLE ED_KEY"));
    sql(QStringLiteral("CREATE TABLE ED_KEY (N NUMBER PRIMARY KEY)"));
    messages.setAnswer(IDNO);
    run(QStringLiteral("INSERT INTO ED_KEY VALUES (1);\nINSERT INTO ED_KEY VALUES (1);\n"));
    EXPECT_EQ(editor->ErrorCount, 1);
    int fromLine = -1, fromIndex = -1, toLine = -1, toIndex = -1;
    editor->SQLText->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, 1);
    EXPECT_EQ(fromIndex, 0);
    ASSERT_FALSE(outputRows().isEmpty());
    EXPECT_TRUE(outputRows().first().startsWith(QStringLiteral("2|2|")))
        << outputRows().first().toStdString();
    execQuietly(dm->DB, QStringLiteral("DROP TABLE ED_KEY"));
}

TEST_F(SQLEditorFixture, AnExportTagWritesTheQueryResultToItsFile)
{
    sql(QStringLiteral("INSERT INTO ED_T VALUES (41)"));
    sql(QStringLiteral("INSERT INTO ED_T VALUES (42)"));
    dm->DB->Commit();
    const QString csv = folder.file(QStringLiteral("out.csv"));
    const QString none = folder.file(QStringLiteral("none.csv"));
    run(QStringLiteral("/*\n[exportcsv]\n%1\n*/\nSELECT N FROM ED_T ORDER BY N;\n"
                       "/*\n[ExportCSV] here\n%2\n*/\nSELECT N FROM ED_T;")
            .arg(csv, none));
    EXPECT_EQ(editor->ErrorCount, 0);
    const QString written = QString::fromLatin1(readFile(csv));
    EXPECT_TRUE(written.contains(QStringLiteral("41\r\n42"))) << written.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    // Written without a message of its own: only the run's summary is shown.
    EXPECT_EQ(shown(QStringLiteral("情報")),
              QStringList{QStringLiteral("ＳＱＬを実行しました。 (エラー: 0 件)")});
}

TEST_F(SQLEditorFixture, AChangeIsCommittedWithItsOutputReadBeforeTheCompletionDialog)
{
    auto other = openSession(QStringLiteral("ED_OTHER"), appLogon());
    const auto seenByOther = [&] {
        auto q = queryOn(other.get(), QStringLiteral("SELECT COUNT(*) C FROM ED_T"));
        q->Open();
        return q->FieldByName(QStringLiteral("C"))->AsInteger();
    };
    QList<int> seenAtDialog;
    QStringList listedAtDialog;
    // The status each dialog shows beside it: every one is up to date when a dialog opens.
    QStringList statusAtDialog;
    zelvar::sqleditor::setDoneDialogHandler([&](QWidget*, int, bool) {
        seenAtDialog << seenByOther();
        listedAtDialog = outputRows();
        statusAtDialog << editor->StatusText->text();
        return false;
    });
    const MessageHandler recorder = setMessageHandler([&](const MessageRequest& r) {
        statusAtDialog << r.text + QStringLiteral(" / ") + editor->StatusText->text();
        return IDYES;
    });
    editor->btnDBMS_OUTPUT->setChecked(true);
    run(QStringLiteral("BEGIN INSERT INTO ED_T VALUES (1); DBMS_OUTPUT.PUT_LINE('one'); END;\n/\n"
                       "INSERT INTO NO_SUCH_TABLE VALUES (2);\n"
                       "INSERT INTO ED_T VALUES (3);\n"));
    // The failing statement is neither committed nor answered by a dialog; the others
    // are visible to another session by the time their dialog shows, with their
    // reports and output already listed.
    EXPECT_EQ(seenAtDialog, (QList<int>{1, 2}));
    ASSERT_EQ(listedAtDialog.size(), 2) << listedAtDialog.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(listedAtDialog[0].startsWith(QStringLiteral("0|||INSERT, parsed in ")))
        << listedAtDialog[0].toStdString();
    EXPECT_EQ(listedAtDialog[1], QStringLiteral("0|||1 rows inserted"));
    EXPECT_EQ(editor->ErrorCount, 1);
    EXPECT_EQ(ChangeStatementCount, 2);
    EXPECT_EQ(editor->StatusText->text(), QStringLiteral("ＳＱＬを実行しました。"));
    setMessageHandler(recorder);
    // The statement's error box stands before the question, not under it.
    ASSERT_EQ(statusAtDialog.size(), 5) << statusAtDialog.join(u'|').toStdString();
    EXPECT_TRUE(statusAtDialog[1].startsWith(QStringLiteral("ORA-00942"))) << statusAtDialog[1].toStdString();
    statusAtDialog.removeAt(1);
    EXPECT_EQ(statusAtDialog,
              (QStringList{
                  QString(), QStringLiteral("処理を続行しますか？ / ＳＱＬの実行に失敗しました！"), QString(),
                  QStringLiteral("ＳＱＬを実行しました。 (エラー: 1 件) / ＳＱＬを実行しました。")}));
    EXPECT_EQ(loggedOutput(), QStringList{QStringLiteral("one")});
}

TEST_F(SQLEditorFixture, AScriptReachesTheHistoryAcrossADisconnect)
{
    const QString script = QStringLiteral("INSERT INTO ED_T VALUES (1);\nINSERT INTO ED_T VALUES (2);\n"
                                          "SELECT COUNT(*) FROM ED_T;");
    run(script);
    EXPECT_EQ(editor->ErrorCount, 0);
    ASSERT_EQ(SqlHistoryList.size(), 1);
    const TLOGInfo first = SqlHistoryList.first();
    EXPECT_EQ(zelvar::platform::loadTextLines(SqlFolderPath(first.FileName)), script.split(u'\n'));

    // Disconnected and connected again; a new window runs single statements.
    editor->SQLText->setModified(false);
    delete editor.data();
    dm->DB->Close();
    ASSERT_TRUE(ConnectDatabase());
    editor = new TfrmSQLEditor();
    editor->show();
    run(QStringLiteral("SELECT 1 FROM DUAL"));
    run(QStringLiteral("SELECT 2 FROM DUAL"));
    ASSERT_EQ(SqlHistoryList.size(), 3);
    EXPECT_EQ(SqlHistoryList.last().FileName, first.FileName);
    // The index on disk lists the script too, and a window opened now reads it.
    const QStringList index = zelvar::platform::loadTextLines(zelvar::core::sqlLogIndexPath());
    ASSERT_EQ(index.size(), 3);
    EXPECT_TRUE(index.last().startsWith(first.FileName + QLatin1Char(',')));
    SqlHistoryList.clear();
    auto* another = new TfrmSQLEditor();
    EXPECT_EQ(SqlHistoryList.size(), 3);
    another->SQLText->setModified(false);
    delete another;
}

TEST_F(SQLEditorFixture, TheContinueQuestionComesAfterTheStatementsErrorBox)
{
    messages.setAnswer(zelvar::platform::IDNO);
    run(QStringLiteral("SELECT * FROM NO_SUCH_TABLE;\nSELECT 1 FROM DUAL;"));
    QCoreApplication::processEvents();
    QStringList order;
    for (const auto& m : messages.shown)
        order << (m.text.contains(QStringLiteral("ORA-00942")) ? QStringLiteral("error") : m.text);
    // The error box, then the question; after No the second statement does not run and
    // the summary counts the one error.
    EXPECT_EQ(order, (QStringList{QStringLiteral("error"), QStringLiteral("処理を続行しますか？"),
                                  QStringLiteral("ＳＱＬを実行しました。 (エラー: 1 件)")}))
        << order.join(u'|').toStdString();
}

// The script runner on the embedded server: skipped queries, stopping on an error or
// going on, every listed script run, PL/SQL blocks and triggers sent whole, the
// read-only refusal, the merge, the command file and its dialog, and the command file
// run with the stand-in SQL tool.
#include "core/SessionFixture.h"

#include "shell/ScriptRunner.h"
#include "shell/ScriptRunnerFiles.h"
#include "shell/SetupCmd.h"

#include "components/EditorEx.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SettingsTools.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTableView>
#include <QToolButton>

using namespace zelvar::test;
using namespace zelvar::shell;
using zelvar::platform::IDNO;
using zelvar::platform::IDYES;

namespace {

// Runs SQL script files through the runner window and checks what reached the server, what the
// event list shows and which message boxes appeared. The fixture rebuilds the table RUNNER_T for
// its tests; a test writes its scripts in Shift-JIS, lists them, presses GO through run() and then
// compares event rows, box texts and query results. Tests without the fixture cover how a
// statement is cut before sending, the merged file, the command file dialog and the shell file it
// leads to. Global options are swapped for a test and put back at its end.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array for a file that cannot be opened as well as for an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One line of the event list. The image number carries the outcome: in these tests 1 marks a
// skipped query, 2 an error and 8 a statement that was executed.
struct EventRow {
    int image;
    QString file;
    QString kind;
    QString message;
};

std::vector<EventRow> events(const TfrmScriptExc& w)
{
    std::vector<EventRow> rows;
    const QAbstractItemModel* model = w.lvEvents->model();
    for (int i = 0; i < model->rowCount(); ++i) {
        auto text = [&](int column) { return model->index(i, column).data().toString(); };
        // The image number is stored under a user role of column 0, while file, kind and message
        // are the display texts of columns 1 to 3.
        rows.push_back({model->index(i, 0).data(Qt::UserRole + 1).toInt(), text(1), text(2), text(3)});
    }
    return rows;
}

std::vector<int> images(const TfrmScriptExc& w)
{
    std::vector<int> result;
    for (const EventRow& row : events(w))
        result.push_back(row.image);
    return result;
}

class ScriptRunnerTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip or a fatal failure in the base SetUp() returns from that function alone; without
        // this line the statements below would run with no session.
        if (IsSkipped() || HasFatalFailure()) return;
        savedReadOnly_ = ReadOnlyLogon;
        ReadOnlyLogon = false;
        // The server's data lives as long as the test program.
        try {
            // The drop fails when the table does not exist yet, which is expected; otherwise it
            // removes the rows a previous test left behind.
            sql(QStringLiteral("DROP TABLE RUNNER_T"));
        } catch (const EDatabaseError&) {
        }
        sql(QStringLiteral("CREATE TABLE RUNNER_T (ID NUMBER, NAME VARCHAR2(20))"));
        runner = new TfrmScriptExc;
        // GO asks before it starts, so Yes is the prepared answer; a test for the refusal sets No
        // itself.
        messages.setAnswer(IDYES);
    }
    void TearDown() override
    {
        // The window goes before the base class ends the session. After an early return from
        // SetUp() the pointer is still null and the delete does nothing.
        delete runner;
        ReadOnlyLogon = savedReadOnly_;
        SessionFixture::TearDown();
    }
    QString script(const QString& name, const QString& text)
    {
        const QString path = folder.file(name);
        writeFile(path, zelvar::platform::toSjis(text));
        return path;
    }
    // Returns the first column of the first row as text, which is why counts are compared with
    // strings such as "3".
    QString scalar(const QString& text)
    {
        auto q = dm->CreateQuery();
        q->SQL.SetText(text);
        q->Open();
        return q->Fields(0)->AsString();
    }
    // Runs the listed scripts and returns the texts of the boxes shown.
    QStringList run(const QStringList& scripts, bool errorStop = true)
    {
        runner->AddScripts(scripts);
        // One selected line is enough to start: the run takes the whole list, as the test with
        // a.sql and b.sql shows.
        runner->lbScript->item(0)->setSelected(true);
        runner->cbxErrorStop->setChecked(errorStop);
        // Cleared right before GO, so the returned texts belong to this run alone: the question
        // first, the closing message last.
        messages.shown.clear();
        runner->btnGOClick();
        QStringList texts;
        for (const auto& m : messages.shown)
            texts << m.text;
        return texts;
    }

    TfrmScriptExc* runner = nullptr;

private:
    bool savedReadOnly_ = false;
};

const QString kAllDone = QStringLiteral("すべてのスクリプトを実行しました。");
const QString kFailed = QStringLiteral("途中でエラーが発生しました！");

TEST_F(ScriptRunnerTest, QueriesAreSkippedAndTheScriptCountsAsDone)
{
    // The two queries end differently, one with a semicolon and one with a slash on its own line,
    // and each gives one event.
    const QString a = script("q.sql", "SELECT * FROM DUAL;\nSELECT 1 FROM DUAL\n/\n");
    const QStringList shown = run({a});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("選択されたスクリプトを連続して処理します。")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("エラー時は、処理を中断します！")));
    EXPECT_EQ(shown[1], kAllDone);
    ASSERT_EQ(events(*runner).size(), 2u);
    for (const EventRow& row : events(*runner)) {
        EXPECT_EQ(row.image, 1);
        EXPECT_EQ(row.file, a);
        EXPECT_EQ(row.kind, "SELECT");
        EXPECT_EQ(row.message, QStringLiteral("ＳＥＬＥＣＴ文です。処理をスキップしました！"));
    }
    EXPECT_TRUE(runner->pnlEvents->isVisibleTo(runner));
    EXPECT_EQ(runner->lblStatus->text(), kAllDone);
    EXPECT_EQ(runner->Status->property("ImageIndex").toInt(), 0);
}

TEST_F(ScriptRunnerTest, AnErrorStopsTheRunWhenAskedAndIsLoggedOtherwise)
{
    // The second of three inserts fails. With stopping on, the third insert and all of b.sql stay
    // out, which leaves images 8, 2 and one row in the table.
    const QString a = script("a.sql", "INSERT INTO RUNNER_T VALUES (1, 'a');\n"
                                      "INSERT INTO NO_SUCH_TABLE VALUES (2);\n"
                                      "INSERT INTO RUNNER_T VALUES (3, 'c');\n");
    const QString b = script("b.sql", "INSERT INTO RUNNER_T VALUES (4, 'd');\n");

    QStringList shown = run({a, b}, true);
    EXPECT_EQ(images(*runner), (std::vector<int>{8, 2}));
    EXPECT_EQ(events(*runner)[0].kind, "INSERT");
    EXPECT_TRUE(events(*runner)[1].message.contains(QStringLiteral("ORA-00942")))
        << events(*runner)[1].message.toStdString();
    EXPECT_EQ(shown.last(), kFailed);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RUNNER_T"), "1");
    EXPECT_EQ(runner->Status->property("ImageIndex").toInt(), 2);

    // Removes the row with ID 1 from the first run, so the count of 3 further down is made up of
    // the rows 1, 3 and 4 of the second run.
    sql(QStringLiteral("DELETE FROM RUNNER_T"));
    runner->btnClearClick();
    runner->ClearEventRows();
    shown = run({a, b}, false);
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("エラーは、無視されます！")));
    // Every listed script runs although only the first is selected.
    EXPECT_EQ(images(*runner), (std::vector<int>{8, 2, 8, 8}));
    EXPECT_EQ(events(*runner)[3].file, b);
    EXPECT_EQ(shown.last(), kFailed);
    // Scripts are counted here, not statements: three inserts succeeded, but a.sql contained an
    // error and b.sql is the one script without any.
    EXPECT_EQ(runner->FSuccessCount, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RUNNER_T"), "3");
}

TEST_F(ScriptRunnerTest, PlSqlBlocksAndTriggersReachTheServerWhole)
{
    // Both blocks contain semicolons of their own. Cutting at every semicolon would send
    // fragments, so three events for block, trigger and update prove that the units stayed whole.
    const QString a = script("plsql.sql", "BEGIN\n"
                                          "  INSERT INTO RUNNER_T VALUES (10, 'block');\n"
                                          "END;\n"
                                          "/\n"
                                          "CREATE OR REPLACE TRIGGER RUNNER_T_BI BEFORE INSERT ON RUNNER_T\n"
                                          "FOR EACH ROW\n"
                                          "BEGIN\n"
                                          "  :NEW.NAME := UPPER(:NEW.NAME);\n"
                                          "END;\n"
                                          "/\n"
                                          "UPDATE RUNNER_T SET NAME = 'x' WHERE ID = 10;\n");
    const QStringList shown = run({a});
    EXPECT_EQ(shown.last(), kAllDone);
    for (const EventRow& row : events(*runner))
        EXPECT_EQ(row.image, 8) << row.message.toStdString();
    ASSERT_EQ(events(*runner).size(), 3u);
    EXPECT_EQ(events(*runner)[0].kind, "BEGIN");
    // The trigger changes names to upper case on insert only, and the row was inserted before the
    // trigger existed, so the update's small x remains.
    EXPECT_EQ(scalar("SELECT NAME FROM RUNNER_T WHERE ID = 10"), "x");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM USER_TRIGGERS WHERE TRIGGER_NAME = 'RUNNER_T_BI'"), "1");
}

TEST_F(ScriptRunnerTest, ReadOnlyLogonAndUnreadableScriptsEndTheRun)
{
    const QString a = script("a.sql", "INSERT INTO RUNNER_T VALUES (1, 'a');\n");
    ReadOnlyLogon = true;
    QStringList shown = run({a});
    // The refusal is the single box: it comes before the question, and no event is recorded.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0],
              QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("警告"));
    EXPECT_TRUE(events(*runner).empty());
    ReadOnlyLogon = false;

    runner->btnClearClick();
    const QString missing = folder.file("missing.sql");
    // The unreadable file stands first and stopping on errors is on by default, so a.sql is not
    // reached and the table stays empty.
    shown = run({missing, a});
    EXPECT_TRUE(
        shown.contains(QStringLiteral("スクリプト・ファイル (%1) の読込みに失敗しました！").arg(missing)));
    EXPECT_EQ(shown.last(), kFailed);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RUNNER_T"), "0");

    // A question answered No runs nothing.
    messages.setAnswer(IDNO);
    runner->btnClearClick();
    shown = run({a});
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RUNNER_T"), "0");
}

TEST_F(ScriptRunnerTest, ListButtonsFollowTheSelection)
{
    // The paths need not exist, because the list holds them as plain text and nothing is run here.
    runner->AddScripts({"/a.sql", "/b.sql", "/c.sql"});
    EXPECT_FALSE(runner->btnGO->isEnabled());
    EXPECT_TRUE(runner->btnClear->isEnabled());
    runner->lbScript->item(2)->setSelected(true);
    // The last line can move up but not down; after the move it stays selected, so the button can
    // be pressed again.
    EXPECT_TRUE(runner->btnUp->isEnabled());
    EXPECT_FALSE(runner->btnDown->isEnabled());
    runner->btnUpClick();
    EXPECT_EQ(runner->lbScript->item(1)->text(), "/c.sql");
    EXPECT_TRUE(runner->lbScript->item(1)->isSelected());
    runner->lbScript->item(0)->setSelected(true);
    EXPECT_FALSE(runner->btnUp->isEnabled()); // two selected
    EXPECT_FALSE(runner->miOpenFile->isVisible());
    // Deletes both selected lines, /a.sql and /c.sql. Nothing is selected afterwards, so the
    // delete button goes off although a line is left.
    runner->btnDeleteClick();
    ASSERT_EQ(runner->lbScript->count(), 1);
    EXPECT_EQ(runner->lbScript->item(0)->text(), "/b.sql");
    EXPECT_FALSE(runner->btnDelete->isEnabled());
}

TEST(ScriptStatementLines, DropsOnlyTheFinalTerminator)
{
    struct Case {
        QStringList lines;
        QStringList sent;
    };
    // Pairs of the lines read and the lines sent. Plain SQL loses its closing semicolon or slash,
    // while blocks and stored code keep theirs because it belongs to their syntax. The slash that
    // closes a comment is no terminator, and a cut leaves the blank before it: "UPDATE T SET A = 1
    // /" becomes "UPDATE T SET A = 1 ". First words count only as whole words, so BEGINNING_T and
    // CREATE_LOG_ENTRY are treated as plain SQL.
    const Case cases[] = {
        {{"BEGIN", "  NULL;", "END;"}, {"BEGIN", "  NULL;", "END;"}},
        {{"DECLARE X NUMBER;", "BEGIN X := 1; END;"}, {"DECLARE X NUMBER;", "BEGIN X := 1; END;"}},
        {{"-- header", "create or replace trigger T before insert on X", "begin :new.a := 1; end;"},
         {"-- header", "create or replace trigger T before insert on X", "begin :new.a := 1; end;"}},
        {{"INSERT INTO T", "VALUES (1);"}, {"INSERT INTO T", "VALUES (1)"}},
        {{"UPDATE T SET A = 1 /"}, {"UPDATE T SET A = 1 "}},
        {{"DELETE FROM T", ";"}, {"DELETE FROM T"}},
        {{"SELECT 1 FROM DUAL /* note */"}, {"SELECT 1 FROM DUAL /* note */"}},
        {{"INSERT INTO BEGIN_LOG VALUES (1);  "}, {"INSERT INTO BEGIN_LOG VALUES (1)"}},
        // blank lines at the end go, and a last line the cut leaves blank
        {{"SELECT 1 FROM DUAL;", "", "  \t"}, {"SELECT 1 FROM DUAL"}},
        {{"DELETE FROM T", "  ;  "}, {"DELETE FROM T"}},
        {{"", " "}, {}},
        {{"SELECT 1 FROM DUAL", "  "}, {"SELECT 1 FROM DUAL"}},
        // stored code is known by its first words, whatever blanks, comments and case stand between them
        {{"begin--start", "null; end;"}, {"begin--start", "null; end;"}},
        {{"/* unit */ Create\tOr  Replace", "", "EDITIONABLE package body P is end;"},
         {"/* unit */ Create\tOr  Replace", "", "EDITIONABLE package body P is end;"}},
        {{"CREATE TYPE T AS OBJECT (A NUMBER);"}, {"CREATE TYPE T AS OBJECT (A NUMBER);"}},
        {{"CREATE OR REPLACE VIEW V AS SELECT 1 X FROM DUAL;"},
         {"CREATE OR REPLACE VIEW V AS SELECT 1 X FROM DUAL"}},
        {{"CREATE_LOG_ENTRY;"}, {"CREATE_LOG_ENTRY"}},
        {{"BEGINNING_T;"}, {"BEGINNING_T"}},
    };
    for (const Case& c : cases) {
        TScriptStatement statement;
        statement.Lines = c.lines;
        EXPECT_EQ(scriptStatementLines(statement), c.sent) << c.lines.join('|').toStdString();
    }
}

TEST(ScriptRunnerFiles, MergeWritesEachScriptFollowedByOneSlashLine)
{
    TempFolder tmp;
    const QString a = tmp.file("a.sql"), b = tmp.file("b.sql"), out = tmp.file("all.sql");
    // This script already ends with a slash line and must not get a second one; b.sql has none and
    // gets one.
    writeFile(a, "CREATE TABLE A (X NUMBER);\r\nBEGIN NULL; END;\r\n/\r\n");
    writeFile(b, zelvar::platform::toSjis(QStringLiteral("-- 日本語\r\nDROP TABLE A;\r\n")));
    saveMergedScripts(out, {a, b});
    EXPECT_EQ(readFile(out),
              zelvar::platform::toSjis(QStringLiteral("CREATE TABLE A (X NUMBER);\r\nBEGIN NULL; "
                                                      "END;\r\n/\r\n-- 日本語\r\nDROP TABLE "
                                                      "A;\r\n/\r\n")));
    // A script that cannot be read raises an error instead of being left out of the merged file.
    EXPECT_THROW(saveMergedScripts(out, {tmp.file("none.sql")}), zelvar::platform::EInOutError);
}

TEST(SetupCmdDialog, CompletesTheNameAndAsksBeforeReplacing)
{
    TempFolder tmp;
    MessageRecorder messages(IDNO);
    const QString savedFolder = OptSqlFolder;
    OptSqlFolder = tmp.path();
    TfrmSetupCmd dialog;
    EXPECT_TRUE(dialog.cbAddLogon->isChecked());
    EXPECT_FALSE(dialog.InpPathName->isEnabled());

    // With an empty name the dialog shows its message and stays open, so its result is not
    // Accepted.
    dialog.btnOKClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ファイル名が設定されていません！"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // A bare name goes into the SQL folder with the command file's extension.
    dialog.InpCmdFileName->setText("run");
    // click() acts like the user and sends clicked; the path field then becomes usable and is
    // filled with the SQL folder and a closing slash.
    dialog.cbAddPath->click();
    EXPECT_TRUE(dialog.InpPathName->isEnabled());
    EXPECT_EQ(dialog.InpPathName->text(), tmp.path() + "/");
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().fileName, tmp.file("run.sh"));
    EXPECT_TRUE(dialog.Options().addPath);

    // An existing file is replaced only after a Yes.
    writeFile(tmp.file("run.sh"), "old");
    // The dialog object is reused and still holds Accepted from the previous OK, which would hide
    // a refusal.
    dialog.setResult(QDialog::Rejected);
    messages.shown.clear();
    dialog.btnOKClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("名前を付けて保存..."));
    // The second button is the default, so pressing Enter by habit does not replace the file.
    EXPECT_TRUE(messages.shown[0].flags & zelvar::platform::MB_DEFBUTTON2);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    messages.setAnswer(IDYES);
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    OptSqlFolder = savedFolder;
}

TEST(ScriptRunnerFiles, CommandFileRunsTheToolWithoutThePassword)
{
    TempFolder tmp;
    // The order of this list is the order of the indexes used to put the values back at the end.
    const QStringList saved = {OptSqlPlusPath, CurrentUser, CurrentPassword, CurrentServer,
                               CurrentConnectMode};
    OptSqlPlusPath = QStringLiteral(ZELVAR_STANDIN_SQLPLUS);
    CurrentUser = QStringLiteral("SCOTT");
    // The quote and the slash have a meaning to the shell and in a logon string, so a password
    // carried along would also disturb the command line.
    CurrentPassword = QStringLiteral("tiger's/secret");
    CurrentServer = QStringLiteral("ORCL");
    CurrentConnectMode = QStringLiteral("SYSDBA");
    // The blank in the name checks the quoting: the path must arrive at the tool as one argument.
    const QString a = tmp.file("one file.sql"), b = tmp.file("two.sql");
    CommandFileOptions options;
    options.fileName = tmp.file("run.sh");
    options.addLogon = true;
    options.addPath = true;
    options.pathName = tmp.path() + "/";
    saveCommandFile(options.fileName, commandFileLines({a, b}, options));

    const QByteArray file = readFile(options.fileName);
    EXPECT_TRUE(file.startsWith("#!/bin/sh\n"));
    EXPECT_FALSE(file.contains("tiger"));
    EXPECT_TRUE(QFileInfo(options.fileName).isExecutable());

    const QString record = tmp.file("record.txt");
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Names the file in which the tool records its arguments, one argv line for each.
    env.insert("ZELVAR_STANDIN_RECORD", record);
    sh.setProcessEnvironment(env);
    // With the null device as input, a prompt for the password meets the end of input instead of
    // waiting for a person.
    sh.setStandardInputFile(QProcess::nullDevice());
    sh.start(options.fileName, {});
    ASSERT_TRUE(sh.waitForFinished(20000));
    EXPECT_EQ(sh.exitCode(), 0);
    const QString out = QString::fromUtf8(sh.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(QStringLiteral("コマンドを実行します。\n"))) << out.toStdString();
    EXPECT_TRUE(out.trimmed().endsWith(QStringLiteral("コマンドを実行しました。"))) << out.toStdString();
    const QString recorded = QString::fromUtf8(readFile(record));
    // User, server and connect mode travel together as one argument, without the password.
    EXPECT_TRUE(recorded.contains("argv=SCOTT@ORCL AS SYSDBA\n")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("argv=@" + a + "\n")) << recorded.toStdString();
    EXPECT_TRUE(recorded.contains("argv=@" + b + "\n")) << recorded.toStdString();
    EXPECT_FALSE(recorded.contains("tiger")) << recorded.toStdString();

    // Without the options: the tool alone and the bare script names.
    options.addLogon = false;
    options.addPath = false;
    const QStringList lines = commandFileLines({a}, options);
    // The tool's command is the last line but one. Without the path option the folder is dropped
    // from the script name, and the quotes stay because of its blank.
    EXPECT_EQ(lines[lines.size() - 2], "'" + OptSqlPlusPath + "' '@one file.sql'");

    OptSqlPlusPath = saved[0];
    CurrentUser = saved[1];
    CurrentPassword = saved[2];
    CurrentServer = saved[3];
    CurrentConnectMode = saved[4];
}

} // namespace

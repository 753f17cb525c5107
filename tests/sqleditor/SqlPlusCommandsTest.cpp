// The command lines of the command-line tool typed into the SQL editor and run by Enter.
#include "SQLEditorFixture.h"

#include "core/SettingsOutput.h"
#include "platform/MessageBox.h"
#include "platform/TextFiles.h"
#include "sqleditor/SqlPlusCommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>

using namespace zelvar::test;
using namespace zelvar::platform;
using namespace zelvar::sqleditor;

namespace {

// A key press as the keyboard sends it, with the text it types.
void sqlPlusCommandsTestPressKey(QWidget* w, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
void sqlPlusCommandsTestTypeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        sqlPlusCommandsTestPressKey(w, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()),
                                    QString(c));
}

class SqlPlusFixture : public SQLEditorFixture {
protected:
    // Puts the text into the editor, the caret at its end, and presses Enter.
    void enter(const QString& text)
    {
        TEditorEx* view = editor->SQLText;
        view->setText(text);
        const int last = view->lines() - 1;
        view->setCursorPosition(last, static_cast<int>(view->text(last).size()));
        sqlPlusCommandsTestPressKey(view, Qt::Key_Return, QStringLiteral("\r"));
    }
    QStringList editorLines() const { return splitTextLines(editor->SQLText->text()); }
    QString sqlFile(const QString& name) const { return OptSqlFolder + QLatin1Char('/') + name; }
    QStringList fileLines(const QString& path) const { return loadTextLines(path); }
};

} // namespace

TEST_F(SqlPlusFixture, DescribeListsTheColumnsOfAnOwnTable)
{
    enter(QStringLiteral("desc emp;"));
    const QStringList lines = editorLines();
    ASSERT_EQ(lines.size(), 10) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral(" 名前                           Null?    タイプ"));
    EXPECT_EQ(lines[1], QStringLiteral("------------------------------- -------- ------------"));
    EXPECT_EQ(lines[2], QStringLiteral(" EMPNO                          NOT NULL NUMBER(4)"));
    EXPECT_EQ(lines[3], QStringLiteral(" ENAME                                   VARCHAR2(10)"));
    EXPECT_EQ(lines[6], QStringLiteral(" HIREDATE                                DATE"));
    EXPECT_EQ(lines[7], QStringLiteral(" SAL                                     NUMBER(7,2)"));
    // The Enter did not reach the text, and nothing else was said.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(SqlPlusFixture, DescribeTakesTheOwnerTheWholeRestAndLongNames)
{
    enter(QStringLiteral("DESCRIBE ") + owner() + QStringLiteral(".DEPT"));
    EXPECT_EQ(editorLines().value(2), QStringLiteral(" DEPTNO                         NOT NULL NUMBER(2)"));

    // The owner is the text before the point: another owner has no EMP.
    enter(QStringLiteral("DESC NOBODY.EMP"));
    EXPECT_EQ(editorLines(), (QStringList{QStringLiteral("DESC NOBODY.EMP"),
                                          QStringLiteral("オブジェクト：NOBODY.EMPは、存在しません！")}));

    // A table whose name holds a command word is described, not taken for EXIT.
    execQuietly(dm->DB, QStringLiteral("DROP TABLE EXIT_LOG"));
    sql(QStringLiteral("CREATE TABLE EXIT_LOG (ID NUMBER(9) NOT NULL, NOTE VARCHAR2(40))"));
    enter(QStringLiteral("DESC EXIT_LOG"));
    EXPECT_EQ(editorLines().mid(2),
              (QStringList{QStringLiteral(" ID                             NOT NULL NUMBER(9)"),
                           QStringLiteral(" NOTE                                    VARCHAR2(40)")}));
    EXPECT_TRUE(editor);

    // A name over 30 characters: no such object; a column name that long is not cut.
    const QString longName = QStringLiteral("A_NAME_OF_MORE_THAN_THIRTY_CHARACTERS");
    enter(QStringLiteral("DESC ") + longName);
    EXPECT_EQ(editorLines().last(), QStringLiteral("オブジェクト：%1は、存在しません！").arg(longName));
    EXPECT_EQ(PadName30(QStringLiteral("ID")).size(), 30);
    EXPECT_EQ(PadName30(longName), longName);
}

TEST_F(SqlPlusFixture, OnlyAWholeCommandWordIsACommand)
{
    // Each line stays SQL: Enter starts a new line and nothing is written or said.
    for (const char* line :
         {"SAVEPOINT A", "DESCENDING", "EXITS", "GETX 1", "CLEARANCE", "SELECT 1 FROM DUAL"}) {
        enter(QString::fromUtf8(line));
        EXPECT_EQ(editor->SQLText->text(), QString::fromUtf8(line) + editor->SQLText->LineBreak()) << line;
    }
    EXPECT_TRUE(QDir(OptSqlFolder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    // SAVEPOINT runs as the statement it is.
    editor->SQLText->setText(QStringLiteral("SAVEPOINT A"));
    editor->QueryGoExecute();
    EXPECT_EQ(editor->ErrorCount, 0);

    // With the button up, a command line is text too.
    editor->btnUseSQLPlusCmd->setChecked(false);
    enter(QStringLiteral("DESC EMP"));
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("DESC EMP") + editor->SQLText->LineBreak());

    // The recognition sees the first word whole, after blanks, before "," or ";".
    for (const auto& [line, command] :
         {std::pair{"  desc\tEMP", SqlPlusCommand::Describe}, std::pair{"@@sub/x", SqlPlusCommand::Run},
          std::pair{"EXIT;", SqlPlusCommand::Exit}, std::pair{"quit", SqlPlusCommand::Exit},
          std::pair{"CLS", SqlPlusCommand::Clear}, std::pair{"DESC_X", SqlPlusCommand::None},
          std::pair{"", SqlPlusCommand::None}})
        EXPECT_EQ(sqlPlusCommandOf(QString::fromUtf8(line)), command) << line;
    EXPECT_EQ(ExtractDescribeName(QStringLiteral("describe  scott.emp ;")), QStringLiteral("SCOTT.EMP"));
}

TEST_F(SqlPlusFixture, AtLoadsAndRunsAScriptAndGetOnlyLoadsIt)
{
    saveSjisLines(sqlFile(QStringLiteral("TEST.SQL")), {QStringLiteral("INSERT INTO ED_T VALUES (1)")});
    enter(QStringLiteral("get test"));
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("INSERT INTO ED_T VALUES (1)"));
    EXPECT_EQ(editor->FileName, sqlFile(QStringLiteral("TEST.SQL")));
    EXPECT_EQ(editor->windowTitle(), sqlFile(QStringLiteral("TEST.SQL")) + QStringLiteral(" : SQLエディタ"));
    EXPECT_EQ(count(), 0);

    enter(QStringLiteral("@TEST;"));
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("INSERT INTO ED_T VALUES (1)"));
    EXPECT_EQ(count(), 1);

    // A file of another folder, named with its extension.
    const QString other = folder.file(QStringLiteral("other.sql"));
    saveSjisLines(other, {QStringLiteral("SELECT 2 FROM DUAL")});
    enter(QStringLiteral("GET ") + other);
    EXPECT_EQ(editor->FileName, other);

    // A missing file: a warning with its name, and the text stays.
    enter(QStringLiteral("@nothing"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ファイル ｢nothing.SQL｣ は、見つかりません。"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("@nothing"));
    EXPECT_EQ(count(), 1);
}

TEST_F(SqlPlusFixture, SaveWritesTheTextWithoutTheCommandAndAsksBeforeReplacing)
{
    const QString out = sqlFile(QStringLiteral("OUT.SQL"));
    enter(QStringLiteral("SELECT 1 FROM DUAL\nSAVE OUT"));
    EXPECT_EQ(fileLines(out), QStringList{QStringLiteral("SELECT 1 FROM DUAL")});
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 1 FROM DUAL\n"));
    EXPECT_EQ(editor->FileName, out);
    EXPECT_EQ(editor->windowTitle(), out + QStringLiteral(" : SQLエディタ"));
    EXPECT_TRUE(messages.shown.isEmpty());

    // Again: a question with No as default; No keeps the file.
    messages.setAnswer(IDNO);
    enter(QStringLiteral("SELECT 2 FROM DUAL\nSAVE OUT"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のファイルを置き換えますか？").arg(out));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("名前を付けて保存..."));
    EXPECT_EQ(messages.shown[0].flags, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING);
    EXPECT_EQ(fileLines(out), QStringList{QStringLiteral("SELECT 1 FROM DUAL")});
    messages.setAnswer(IDYES);
    // The command is cut from its first word on; blanks before it stay.
    enter(QStringLiteral("SELECT 3 FROM DUAL\n  save out"));
    EXPECT_EQ(fileLines(out), (QStringList{QStringLiteral("SELECT 3 FROM DUAL"), QStringLiteral("  ")}));

    // REPLACE replaces without asking; the text after the caret stays.
    messages.shown.clear();
    enter(QStringLiteral("SELECT 4 FROM DUAL\nSAVE OUT REPLACE"));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(fileLines(out), QStringList{QStringLiteral("SELECT 4 FROM DUAL")});
}

TEST_F(SqlPlusFixture, SaveRefusesNoNameAndAnEmptyText)
{
    enter(QStringLiteral("SELECT 1 FROM DUAL\nSAVE REPLACE"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ファイル名が設定されていません！"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 1 FROM DUAL\nSAVE REPLACE"));

    enter(QStringLiteral("SAVE EMPTY"));
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("保存するSQL文がありません！"));
    EXPECT_FALSE(QFileInfo::exists(sqlFile(QStringLiteral("EMPTY.SQL"))));

    // A folder that does not exist and is not created: nothing is written.
    messages.setAnswer(IDNO);
    const QString missing = folder.file(QStringLiteral("NEW/X"));
    enter(QStringLiteral("SELECT 1 FROM DUAL\nSAVE ") + missing);
    EXPECT_FALSE(QFileInfo::exists(missing + QStringLiteral(".SQL")));
}

TEST_F(SqlPlusFixture, ExitClosesTheWindowThroughTheCloseQuestions)
{
    // A modified text: the save question comes first; Cancel keeps the window.
    messages.setAnswer(IDCANCEL);
    enter(QStringLiteral("SELECT 1 FROM DUAL\nEXIT"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(editor);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("は、更新されています｡ 保存しますか？")));
    EXPECT_TRUE(editor->isVisible());

    messages.setAnswer(IDNO);
    enter(QStringLiteral("SELECT 1 FROM DUAL\nquit"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
}

TEST_F(SqlPlusFixture, ClsClearsTheEditor)
{
    enter(QStringLiteral("SELECT 1 FROM DUAL\nCLS"));
    EXPECT_TRUE(editor->SQLText->text().isEmpty());
}

TEST_F(SqlPlusFixture, OnlyEnterTakesACommandLineTheExecuteCommandSendsTheText)
{
    // Enter at the end of the line describes; the execute command sends the text as a
    // statement, which the server refuses.
    enter(QStringLiteral("DESC EMP"));
    EXPECT_EQ(editorLines().value(2), QStringLiteral(" EMPNO                          NOT NULL NUMBER(4)"));
    editor->SQLText->setText(QStringLiteral("DESC EMP"));
    editor->QueryGoExecute();
    EXPECT_EQ(editor->ErrorCount, 1);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("DESC EMP"));
    ASSERT_FALSE(outputRows().isEmpty());
    EXPECT_TRUE(outputRows().first().contains(QStringLiteral("ORA-00900")))
        << outputRows().first().toStdString();
}

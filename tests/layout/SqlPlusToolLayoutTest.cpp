// The SQL editor's text run through the SQL tool of the program folder's client home in the
// console window, on the demo schema: DDL, DML with Japanese text, a query under headings,
// a block writing with DBMS_OUTPUT and an error, shown as the tool writes them.
#include "sqleditor/SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "core/SettingsTools.h"
#include "shell/SqlPlus.h"

#include <QApplication>
#include <QPlainTextEdit>

using namespace zelvar::test;

namespace {

class SqlPlusToolLayout : public SQLEditorFixture {
protected:
    void TearDown() override
    {
        zelvar::sqleditor::sqlToolConsoleOpener() = savedOpener_;
        OptSqlPlusPath = savedSqlPlus_;
        SQLEditorFixture::TearDown();
    }
    QString savedSqlPlus_ = OptSqlPlusPath;
    std::function<void(const QString&)> savedOpener_ = zelvar::sqleditor::sqlToolConsoleOpener();
};

TEST_F(SqlPlusToolLayout, EditorTextRunsInTheConsole)
{
    OptSqlPlusPath = QStringLiteral(ZELVAR_BIN_DIR "/client/bin/sqlplus");
    ASSERT_TRUE(QFileInfo(OptSqlPlusPath).isFile());
    execQuietly(dm->DB, QStringLiteral("DROP TABLE SP_T"));
    editor->SQLText->setText(QStringLiteral("SET SERVEROUTPUT ON\n"
                                            "CREATE TABLE SP_T (ID NUMBER(4), NAME VARCHAR2(12));\n"
                                            "INSERT INTO SP_T VALUES (1, '山田太郎');\n"
                                            "INSERT INTO SP_T VALUES (2, 'Suzuki');\n"
                                            "SELECT ID, NAME FROM SP_T ORDER BY ID;\n"
                                            "BEGIN\n  DBMS_OUTPUT.PUT_LINE('件数=' || 2);\nEND;\n/\n"
                                            "SELECT * FROM NO_SUCH_SP_T\n"));
    TfrmSQLPlus console;
    console.resize(760, 560);
    console.show();
    zelvar::sqleditor::sqlToolConsoleOpener() = [&](const QString& path) { console.RunSqlToolScript(path); };
    editor->btnSQLPlusClick();
    QApplication::processEvents();
    const QString text = console.mmSQLPlus->toPlainText();
    for (const char* part : {"Connected.", "Table created.", "1 row created.",
                             "        ID NAME\n---------- ------------\n         1 山田太郎", "件数=2",
                             "PL/SQL procedure successfully completed.",
                             "ORA-00942: table or view does not exist", "Disconnected from"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    const QString shot = saveScreenshot(&console, QStringLiteral("sqlplus-tool-console"));
    const QList<ClippedText> clipped = findClippedTexts(&console);
    EXPECT_TRUE(clipped.isEmpty()) << shot.toStdString() << "\n" << describe(clipped).toStdString();
    execQuietly(dm->DB, QStringLiteral("DROP TABLE SP_T"));
}

} // namespace

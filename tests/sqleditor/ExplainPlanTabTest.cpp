// The editor's plan page on the embedded server: the first statement explained, the
// tree's shape and texts, the pop-up, saving as a plan file with a backup, red full
// scans; and the SQL*Plus script written for the console with its path questions.
#include "SQLEditorFixture.h"

#include "core/ExplainPlan.h"
#include "core/SettingsTools.h"
#include "platform/TextFiles.h"
#include "treelist/TreeList.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

using namespace zelvar::test;
using zelvar::sqleditor::explainSaveAsker;
using zelvar::sqleditor::sqlToolConsoleOpener;

namespace {

// Drives the editor's explain command, its plan pop-up and its SQL*Plus button, then checks the
// plan rows, the tree that shows them and the script handed to the console. Text goes in through
// SQLText, a handler is called directly, and the outcome is read from ExplainRows, tlExplan and
// the recorded messages. SetUp puts a recording function in place of the console opener. The
// SQL*Plus path, the save asker and the opener outlive a test, so SetUp saves them and TearDown
// puts them back.
class ExplainPlanTabTest : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        SQLEditorFixture::SetUp();
        savedSqlPlus_ = OptSqlPlusPath;
        savedSaveAsker_ = explainSaveAsker();
        savedOpener_ = sqlToolConsoleOpener();
        // The script is read at the moment of opening because the next press writes to the same
        // file name. The function captures this, so it must be taken out again before the fixture
        // dies.
        sqlToolConsoleOpener() = [this](const QString& path) {
            consoleScripts << path;
            scriptText = zelvar::platform::loadTextLines(path);
        };
    }
    void TearDown() override
    {
        OptSqlPlusPath = savedSqlPlus_;
        // This option is not saved in SetUp but set to a fixed name, so a test may change it and
        // the next one starts with PLAN_TABLE.
        OptExplainTable = QStringLiteral("PLAN_TABLE");
        explainSaveAsker() = savedSaveAsker_;
        sqlToolConsoleOpener() = savedOpener_;
        SQLEditorFixture::TearDown();
    }
    void explain(const QString& text)
    {
        editor->SQLText->setText(text);
        editor->ExplanGoExecute();
    }
    // The node texts, indented by level, each with its columns.
    QStringList treeRows() const
    {
        QStringList rows;
        for (TTreeNode* n : editor->tlExplan->Items()->AllNodes()) {
            // Two blanks per level: a node at level 1 with the text T and the columns a and b
            // becomes "  T|a|b". A node without columns still ends in the bar.
            rows << QString(n->Level() * 2, u' ') + n->Text() + u'|' + n->SubItems().join(u'|');
        }
        return rows;
    }
    TTreeNode* nodeWith(const QString& text) const
    {
        for (TTreeNode* n : editor->tlExplan->Items()->AllNodes())
            if (n->Text().contains(text)) return n;
        return nullptr;
    }

    QStringList consoleScripts;
    QStringList scriptText;

private:
    QString savedSqlPlus_;
    std::function<QString(QWidget*)> savedSaveAsker_;
    std::function<void(const QString&)> savedOpener_;
};

TEST_F(ExplainPlanTabTest, FirstStatementOnlyIsExplainedIntoTheTree)
{
    explain(
        QStringLiteral("select * from dept where deptno = 10;\nselect * from emp;\nselect * from dual;\n"));
    ASSERT_FALSE(editor->ExplainRows.isEmpty()) << messages.shown.size();
    EXPECT_TRUE(editor->PageResult->isTabVisible(1));
    EXPECT_EQ(editor->PageResult->currentWidget(), editor->tabExplanPlan);
    EXPECT_FALSE(editor->PageResult->isTabVisible(0)) << "no query result is current";
    EXPECT_TRUE(editor->pnlGrid->isVisible());
    const QString shown = treeRows().join(u'\n');
    EXPECT_TRUE(shown.contains(owner() + QStringLiteral(".DEPT"))) << shown.toStdString();
    // The dot ties the match to a name behind its owner, so the second statement's table would be
    // caught if it had been explained too.
    EXPECT_FALSE(shown.contains(QStringLiteral(".EMP"))) << shown.toStdString();
    // The root carries the optimizer; every row sits under its parent, all expanded.
    const QStringList rows = treeRows();
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("SELECT STATEMENT|OPTIMIZER MODE=")))
        << shown.toStdString();
    for (const TExplainRow& row : editor->ExplainRows) {
        auto* node = static_cast<TTreeNode*>(row.Node);
        ASSERT_NE(node, nullptr);
        // ParentId is used directly as an index, so the rows must lie in Id order from 0. Row 0 is
        // the root and has no parent to compare.
        if (row.Id != 0) EXPECT_EQ(node->Parent(), editor->ExplainRows[row.ParentId].Node);
        EXPECT_TRUE(node->Count() == 0 || editor->tlExplan->isExpanded(editor->tlExplan->indexOfNode(node)));
    }
}

TEST_F(ExplainPlanTabTest, BlockEndingInSlashIsExplainedWithoutIt)
{
    explain(QStringLiteral("select * from emp\n/\nselect * from dept;\n"));
    ASSERT_FALSE(editor->ExplainRows.isEmpty());
    EXPECT_TRUE(treeRows().join(u'\n').contains(owner() + QStringLiteral(".EMP")));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ExplainPlanTabTest, MissingPlanTableIsReported)
{
    OptExplainTable = QStringLiteral("NO_PLAN_TABLE_HERE");
    explain(QStringLiteral("select * from emp;"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("実行計画の取得に失敗しました！\r\nPLAN_TABLEが作成されていません。"));
    EXPECT_FALSE(editor->PageResult->isTabVisible(1));
    // An empty editor explains nothing and asks nothing.
    messages.shown.clear();
    explain(QString());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ExplainPlanTabTest, PopupSaveAndFullScanColour)
{
    explain(QStringLiteral("select * from emp;"));
    TTreeNode* scan = nodeWith(QStringLiteral("TABLE ACCESS"));
    ASSERT_NE(scan, nullptr) << treeRows().join(u'\n').toStdString();

    editor->tlExplan->setSelected(scan);
    editor->ExplanPlanPopupPopup();
    EXPECT_TRUE(editor->Open2->isVisible());
    EXPECT_TRUE(editor->Property2->isVisible());
    // The root names no object, so opening and properties are hidden. The pop-up handler works
    // from the selected node and is run again after the selection changes.
    editor->tlExplan->setSelected(editor->tlExplan->Items()->Root(0));
    editor->ExplanPlanPopupPopup();
    EXPECT_FALSE(editor->Open2->isVisible());
    EXPECT_FALSE(editor->Property2->isVisible());

    // Full scans are drawn red, other steps in the normal colour.
    for (TTreeNode* node : {scan, editor->tlExplan->Items()->Root(0)}) {
        // A fresh canvas per node keeps a red set for the scan from reaching the root's check. The
        // comparison is between two conditions, so it also holds when the server picks an access
        // other than a full scan.
        TTreeCanvas canvas;
        bool defaultDraw = true;
        editor->tlExplan->OnCustomDrawItem(editor->tlExplan, node, 0, canvas, defaultDraw);
        EXPECT_EQ(canvas.FontColor == QColor(Qt::red),
                  node->Text().contains(QStringLiteral("TABLE ACCESS (FULL)")))
            << node->Text().toStdString();
    }

    // Saving under an existing name keeps the old file as its backup; the name keeps its case.
    const QString file = folder.file(QStringLiteral("plan1.EXP"));
    {
        // The inner block closes the file, so its text is on disk before the save makes its
        // backup.
        QFile old(file);
        old.open(QIODevice::WriteOnly);
        old.write("old plan");
    }
    explainSaveAsker() = [&](QWidget*) { return folder.file(QStringLiteral("plan1.EXP")); };
    editor->SaveExplan2Click();
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("PLAN1.EXP"))));
    QFile backup(file + QStringLiteral(".~1~"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("old plan"));
    QStringList sqlLines;
    QList<TExplainRow> rows;
    ASSERT_TRUE(zelvar::core::ReadExplainPlanFile(file, sqlLines, rows));
    EXPECT_EQ(sqlLines, QStringList{QStringLiteral("select * from emp;")});
    EXPECT_EQ(rows.size(), editor->ExplainRows.size());
}

TEST_F(ExplainPlanTabTest, SqlPlusScriptEndsWithSemicolonAndExit)
{
    // An accepted path is needed to reach the script, as an empty or unknown one ends in a
    // question instead.
    OptSqlPlusPath = QStringLiteral(ZELVAR_STANDIN_SQLPLUS);
    // The text is what the editor holds, the script the lines expected in the file. A last line
    // without an end gets ";", so "from emp" becomes "from emp;", and a block also gets "/",
    // without which SQL*Plus would not run it. An empty script means that no console opens.
    struct Case {
        const char* text;
        QStringList script;
    } cases[] = {
        {"select *\nfrom emp", {"select *", "from emp;", "exit"}},
        {"select * from emp;\n", {"select * from emp;", "exit"}},
        {"begin\n  null;\nend;\n/", {"begin", "  null;", "end;", "/", "exit"}},
        // a block left open is ended with "/" before "exit"
        {"begin\n  null;\nend;", {"begin", "  null;", "end;", "/", "exit"}},
        {"select 1 from dual;\ndeclare\n  n number;\nbegin\n  null;\nend",
         {"select 1 from dual;", "declare", "  n number;", "begin", "  null;", "end;", "/", "exit"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The opener appends paths and is not called for an empty text, so what the case before
        // left would be compared with the empty lists.
        consoleScripts.clear();
        scriptText.clear();
        editor->SQLText->setText(QString::fromLatin1(c.text));
        editor->btnSQLPlusClick();
        EXPECT_EQ(scriptText, c.script) << c.text;
        EXPECT_EQ(consoleScripts, c.script.isEmpty()
                                      ? QStringList()
                                      : QStringList{BaseFolder + QStringLiteral("TEMP/SQLPLUS.txt")})
            << c.text;
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ExplainPlanTabTest, SqlPlusPathIsAskedForWhenEmptyOrWrong)
{
    const QString tail =
        QStringLiteral("\r\n[オプション]-[オラクルユーティリティ]の設定を確認して下さい。\r\n"
                       "ここで[オプション]画面を表示し、設定しますか ?");
    messages.setAnswer(zelvar::platform::IDNO);
    editor->SQLText->setText(QStringLiteral("select * from emp;"));
    // A null path and a path to a missing file give different first sentences, each followed by
    // the same tail.
    for (const QString& path : {QString(), folder.file(QStringLiteral("no-sqlplus"))}) {
        OptSqlPlusPath = path;
        editor->btnSQLPlusClick();
    }
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("SQL*Plusのプログラムが指定されていません！") + tail);
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("SQL*Plusのプログラム名が正しくありません！") + tail);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("警告"));
    EXPECT_TRUE(consoleScripts.isEmpty());
    // The question comes before anything is written. This also needs a base folder in which no
    // earlier test has left the script.
    EXPECT_FALSE(QFile::exists(BaseFolder + QStringLiteral("TEMP/SQLPLUS.txt")));
}

} // namespace

// The script runner as a new user meets it: two script files on the demo schema added
// to the list and run, the event view read; and the command-file dialog. Each window is
// saved as a screenshot and read for clipped texts.
#include "core/SessionFixture.h"

#include "LayoutCheck.h"

#include "shell/ScriptRunner.h"
#include "shell/SetupCmd.h"

#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

using namespace zelvar::test;

namespace {

// Runs two script files through the script runner and reads the resulting events, then opens the
// command-file dialog; this helper measures both windows. The scripts are written to the test's
// folder in Shift-JIS and depend on each other: the first creates and fills the table that the
// second changes, so their order in the list matters. One statement fails on purpose, to show that
// an error is recorded and the run goes on.
void scriptRunnerLayoutTestExpectFits(QWidget* window, const QString& name)
{
    QApplication::processEvents();
    const QString shot = saveScreenshot(window, name);
    const QList<ClippedText> clipped = findClippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << " (" << shot.toStdString() << "):\n"
                                   << describe(clipped).toStdString();
}

class ScriptRunnerLayout : public SessionFixture {
protected:
    QString script(const QString& name, const QString& text)
    {
        const QString path = folder.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(zelvar::platform::toSjis(text));
        // The QFile is closed as it leaves scope, which flushes the text, so the script is
        // complete on disk before the caller can use its path.
        return path;
    }
};

TEST_F(ScriptRunnerLayout, TwoScriptsRunWithTheEventViewAndTheCommandFileDialog)
{
    ReadOnlyLogon = false;
    const QString first =
        script(QStringLiteral("create_bonus.sql"),
               QStringLiteral("-- 賞与テーブルの作成\n"
                              "CREATE TABLE BONUS_RUN (EMPNO NUMBER(4), AMOUNT NUMBER(7,2));\n"
                              "INSERT INTO BONUS_RUN SELECT EMPNO, SAL * 0.1 FROM EMP;\n"
                              "SELECT COUNT(*) FROM BONUS_RUN;\n"));
    // The table has only EMPNO and AMOUNT, so the UPDATE of NOTE is refused by the server, while
    // the block before it and the DELETE after it are valid.
    const QString second = script(QStringLiteral("raise_bonus.sql"),
                                  QStringLiteral("BEGIN\n"
                                                 "  UPDATE BONUS_RUN SET AMOUNT = AMOUNT + 100;\n"
                                                 "END;\n"
                                                 "/\n"
                                                 "UPDATE BONUS_RUN SET NOTE = 'x';\n"
                                                 "DELETE FROM BONUS_RUN WHERE AMOUNT < 200;\n"));
    auto* runner = new TfrmScriptExc;
    runner->resize(960, 600);
    runner->show();
    runner->AddScripts({first, second});
    runner->lbScript->item(1)->setSelected(true);
    // With the stop on errors switched off the run continues past the failed UPDATE; otherwise the
    // DELETE would leave no event.
    runner->cbxErrorStop->setChecked(false);
    messages.setAnswer(zelvar::platform::IDYES);
    runner->btnGOClick();
    runner->lbScriptClick(1);
    const QAbstractItemModel* events = runner->lvEvents->model();
    // Three statements from each script make six events, the BEGIN block counting as one. Counted
    // from 0, row 4 is therefore the failing UPDATE.
    ASSERT_EQ(events->rowCount(), 6);
    EXPECT_EQ(events->index(4, 2).data().toString(), "UPDATE");
    EXPECT_TRUE(events->index(4, 3).data().toString().startsWith("ORA-"));
    scriptRunnerLayoutTestExpectFits(runner, QStringLiteral("scriptrunner-events"));

    TfrmSetupCmd dialog;
    dialog.InpCmdFileName->setText(folder.file(QStringLiteral("run_bonus.sh")));
    // click() also emits clicked(), as a user's click does, whereas setChecked() would emit only
    // toggled().
    dialog.cbAddPath->click();
    dialog.show();
    scriptRunnerLayoutTestExpectFits(&dialog, QStringLiteral("scriptrunner-setupcmd"));
    delete runner;
}

} // namespace

// The classic wizards with their default programs: the export and import tools of the
// embedded server's client home, run in the foreground on the test's database.
#include "DumpkitFixture.h"

#include "actionmodule/DataPumpWizards.h"
#include "actionmodule/DumpInfo.h"
#include "actionmodule/DumpView.h"
#include "actionmodule/ImportWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace zelvar::test {
namespace {

using namespace zelvar::dumpkit;

// Drives the export, import and data pump wizards through their widgets and judges them by the
// tool's log and by the dump or rows that result. A test prepares its tables or directory object,
// registers a wizard as the instance, shows it and clicks through its pages. The click on Next
// that leads to page 4 runs the tool and is expected to return with the log filled in, so the
// checks can follow directly. SQL for preparing and checking goes through the host calls wrapped
// by the helpers.
class ClientToolsRunTest : public DumpkitFixture {
protected:
    // With ZELVAR_SCREENSHOT_DIR set, the window is saved there.
    static void shoot(QWidget* w, const QString& name)
    {
        const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        w->grab().save(shots + "/dumpkit-tools-" + name + ".png");
    }
    QString rows(const QString& table)
    {
        QString error;
        // EXPECT is used because gtest's ASSERT needs a function returning void. The count comes
        // back as text, so callers compare it with "2" rather than 2.
        EXPECT_EQ(hostExecuteSql(QStringLiteral("SELECT COUNT(*) FROM ") + table, error), 0)
            << error.toStdString();
        return hostFieldText(0);
    }
    void run(const QString& sql)
    {
        QString error;
        // A failure here ends this helper and marks the test as failed, but the calling test goes
        // on with its next statement.
        ASSERT_EQ(hostExecuteSql(sql, error), 0) << sql.toStdString() << error.toStdString();
    }
};

TEST_F(ClientToolsRunTest, ExportAUserThenImportOneDroppedTableBack)
{
    QString error;
    // Tables left by an earlier run would make the CREATE statements fail. On a fresh database
    // these drops fail instead, so their result is ignored and they do not go through run.
    hostExecuteSql(QStringLiteral("DROP TABLE CT_KEEP"), error);
    hostExecuteSql(QStringLiteral("DROP TABLE CT_GONE"), error);
    run(QStringLiteral("CREATE TABLE CT_KEEP (N NUMBER PRIMARY KEY, T VARCHAR2(20))"));
    run(QStringLiteral("CREATE TABLE CT_GONE (N NUMBER PRIMARY KEY, T VARCHAR2(20))"));
    run(QStringLiteral("INSERT INTO CT_KEEP VALUES (1, '残す')"));
    run(QStringLiteral("INSERT INTO CT_GONE VALUES (1, '戻す')"));
    run(QStringLiteral("INSERT INTO CT_GONE VALUES (2, '戻す 2')"));
    // The tool logs on with a session of its own, which sees committed rows only.
    run(QStringLiteral("COMMIT"));

    auto exp = std::make_unique<TfrmMainExp>();
    TfrmMainExp::instance() = exp.get();
    exp->show();
    // The default program is the export tool of the client home the pack reports.
    EXPECT_EQ(exp->InpProgram->text(), QStringLiteral(ZELVAR_BIN_DIR "/client/bin/exp"));
    // A single click on Next follows before page 4 is expected, so chooseUsers has to leave the
    // wizard on the page from which the run starts.
    chooseUsers(*exp, {"ZELVAR"});
    QDir().mkpath(tmp.file("out"));
    const QString dump = tmp.file("out/ZELVAR.DMP");
    exp->InpDmpFile->setText(dump);
    exp->btnNext->click();
    ASSERT_EQ(exp->currentPage(), 4);
    const QString expLog = exp->LogText->toPlainText();
    // The wizard asks for CONSISTENT=Y: the tables are read in one read-only transaction.
    EXPECT_TRUE(expLog.contains("Export terminated successfully without warnings.")) << expLog.toStdString();
    // The run of spaces in the pattern absorbs the padding of the tool's row counts; the 2 stands
    // for the two rows inserted above.
    EXPECT_TRUE(expLog.contains(QRegularExpression(" CT_GONE +2 rows exported"))) << expLog.toStdString();
    EXPECT_EQ(exp->lblTitle->text(), "エクスポートが、終了しました。");
    shoot(exp.get(), "export-log");
    // The log file the wizard keeps is the tool's.
    EXPECT_TRUE(QString::fromUtf8(readFile(exportLogFile(dump))).contains("Export terminated successfully"));
    exp.reset();

    // The dump list reads the dump the tool wrote.
    TDumpInfo info;
    info.FileName = dump;
    ASSERT_TRUE(info.GetDumpFileInfo());
    EXPECT_EQ(info.User(), "ZELVAR");
    EXPECT_EQ(info.Mode(), "USERS");
    TfrmExpView list(nullptr, dump, 0);
    list.show();
    list.btnRefresh->click();
    shoot(&list, "dumplist");
    QStringList listed;
    for (int i = 0; i < list.lbxObjects->count(); ++i)
        listed << list.lbxObjects->item(i)->text();
    EXPECT_TRUE(listed.contains("ZELVAR.CT_GONE") && listed.contains("ZELVAR.CT_KEEP") &&
                listed.contains("ZELVAR.EMP"))
        << listed.join(',').toStdString();
    // filter matches substrings, so a name with EVIL anywhere in it fails the test; an empty
    // result has size 0, which reads as false.
    EXPECT_FALSE(listed.filter("EVIL").size());

    // One table dropped and brought back by the import wizard's table choice alone.
    run(QStringLiteral("DROP TABLE CT_GONE"));
    // The dump still holds one row of CT_KEEP. Emptying the table makes a stray import visible:
    // the count at the end would be 1 instead of 0.
    run(QStringLiteral("DELETE FROM CT_KEEP"));
    run(QStringLiteral("COMMIT"));
    auto imp = std::make_unique<TfrmMainImp>();
    TfrmMainImp::instance() = imp.get();
    imp->show();
    EXPECT_EQ(imp->InpProgram->text(), QStringLiteral(ZELVAR_BIN_DIR "/client/bin/imp"));
    imp->rbTable->click();
    imp->btnNext->click();
    imp->InpDmpFile->setText(dump);
    // The choice is handed over directly as owner and table name, the same form the dump list
    // showed above.
    imp->TakeDumpChoice({"ZELVAR.CT_GONE"});
    imp->btnNext->click();
    ASSERT_EQ(imp->currentPage(), 3);
    // Page 3 is the last stop before the run; this click starts the tool and returns on page 4.
    imp->btnNext->click();
    ASSERT_EQ(imp->currentPage(), 4);
    const QString impLog = imp->LogText->toPlainText();
    shoot(imp.get(), "import-log");
    EXPECT_TRUE(impLog.contains("Import terminated successfully without warnings.")) << impLog.toStdString();
    EXPECT_TRUE(impLog.contains(QRegularExpression("\"CT_GONE\" +2 rows imported"))) << impLog.toStdString();
    EXPECT_FALSE(impLog.contains("CT_KEEP"));
    EXPECT_EQ(rows("ZELVAR.CT_GONE"), "2");
    EXPECT_EQ(rows("ZELVAR.CT_KEEP"), "0");
}

// A log longer than the page: when the run ends the page shows the tool's closing status
// line, not the part of the log where the view stood during the run.
TEST_F(ClientToolsRunTest, ImportLogPageShowsTheFinalStatusLineOfALongLog)
{
    QString error;
    QStringList tables;
    for (int i = 1; i <= 40; ++i) {
        // The number is padded to two digits, giving CT_LONG_01 to CT_LONG_40. Forty tables make
        // the import log outgrow the page, which a check below confirms.
        const QString name = QStringLiteral("CT_LONG_%1").arg(i, 2, 10, QLatin1Char('0'));
        hostExecuteSql(QStringLiteral("DROP TABLE ") + name, error);
        run(QStringLiteral("CREATE TABLE %1 (N NUMBER)").arg(name));
        tables << QStringLiteral("ZELVAR.") + name;
    }
    QDir().mkpath(tmp.file("out"));
    const QString dump = tmp.file("out/LONG.DMP");
    {
        // The enclosing block destroys the export wizard before the import wizard is made.
        auto exp = std::make_unique<TfrmMainExp>();
        TfrmMainExp::instance() = exp.get();
        exp->show();
        chooseUsers(*exp, {"ZELVAR"});
        exp->InpDmpFile->setText(dump);
        exp->btnNext->click();
        ASSERT_EQ(exp->currentPage(), 4);
        // Fatal on purpose: the tables are dropped next, and the import has nothing to bring back
        // without a complete dump.
        ASSERT_TRUE(exp->LogText->toPlainText().contains("Export terminated successfully"));
    }
    for (const QString& t : std::as_const(tables))
        run(QStringLiteral("DROP TABLE ") + t);

    auto imp = std::make_unique<TfrmMainImp>();
    TfrmMainImp::instance() = imp.get();
    imp->show();
    imp->rbTable->click();
    imp->btnNext->click();
    imp->InpDmpFile->setText(dump);
    imp->TakeDumpChoice(tables);
    imp->btnNext->click();
    ASSERT_EQ(imp->currentPage(), 3);
    imp->btnNext->click();
    ASSERT_EQ(imp->currentPage(), 4);
    // Pending layout and scroll events have to be handled before positions in the log are
    // measured.
    QCoreApplication::processEvents();
    shoot(imp.get(), "import-long-log");
    QPlainTextEdit* log = imp->LogText;
    const QString text = log->toPlainText();
    ASSERT_TRUE(text.contains("\"CT_LONG_40\"")) << text.toStdString();
    // The search returns a null cursor when the text is absent, and a null cursor would give no
    // meaningful rectangle below.
    QTextCursor last = log->document()->find(QStringLiteral("Import terminated successfully"));
    ASSERT_FALSE(last.isNull()) << text.toStdString();
    // The log is longer than the page, and its final line lies within the visible part.
    EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
    const QRect shown = log->viewport()->rect();
    // cursorRect answers in viewport coordinates, so a line scrolled out of view lies above 0 or
    // below the viewport's height and falls outside the shown rectangle.
    const QRect line = log->cursorRect(last);
    EXPECT_TRUE(shown.contains(line)) << "line at " << line.y() << ", page height " << shown.height();
}

} // namespace
} // namespace zelvar::test

namespace zelvar::test {
namespace {

TEST_F(ClientToolsRunTest, DataPumpExportWizardRunsTheToolIntoADirectoryObject)
{
    // The open session makes way for a DBA logon, because creating a directory object needs that
    // privilege and the job name expected below belongs to SYSTEM.
    dmMain->DB->Close();
    ASSERT_TRUE(logon(dbaLogon(), QStringLiteral("DK")));
    QDir().mkpath(tmp.file("dp"));
    // The directory object has to exist before the wizard is shown, since it is picked from the
    // wizard's list. It maps to the dp folder, where the dump file is looked for at the end.
    run(QStringLiteral("CREATE OR REPLACE DIRECTORY CT_WIZARD_DIR AS '%1'").arg(tmp.file("dp")));
    auto w = std::make_unique<TfrmMainExpdp>();
    TfrmMainExpdp::instance() = w.get();
    w->show();
    EXPECT_EQ(w->InpProgram->text(), QStringLiteral(ZELVAR_BIN_DIR "/client/bin/expdp"));
    w->btnNext->click();
    // first() needs a match, so the user list must already contain ZELVAR when this page is
    // reached.
    w->lbxAllObject->findItems("ZELVAR", Qt::MatchExactly).first()->setSelected(true);
    w->btnAddItem->click();
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 3);
    // findText gives -1 for a missing entry, which clears the selection; the check that follows
    // catches that before the tool is run.
    w->cmbDirectories->setCurrentIndex(w->cmbDirectories->findText("CT_WIZARD_DIR"));
    ASSERT_EQ(w->cmbDirectories->currentText(), "CT_WIZARD_DIR");
    w->InpDumpFile->setText("wizard.dmp");
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 4);
    const QString log = w->LogText->toPlainText();
    shoot(w.get(), "datapump-export-log");
    // Oracle numbers such jobs itself, so the suffix 01 holds as long as no other schema export
    // job of SYSTEM occupies that name.
    EXPECT_TRUE(log.contains("Job \"SYSTEM\".\"SYS_EXPORT_SCHEMA_01\" successfully completed"))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("exported \"ZELVAR\".\"EMP\" .* 14 rows")))
        << log.toStdString();
    EXPECT_TRUE(QFile::exists(tmp.file("dp/wizard.dmp")));
}

} // namespace
} // namespace zelvar::test

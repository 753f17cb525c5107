// The data-pump wizards on the embedded server through the host's callbacks: the role
// test as ZELVAR and as SYSTEM, the directory objects, settings, and runs of the
// stand-in tools.
#include "DumpkitFixture.h"

#include "actionmodule/CatalogueQueries.h"
#include "actionmodule/DataPumpParameters.h"
#include "actionmodule/DataPumpWizards.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace zelvar::test {
namespace {

using namespace zelvar::dumpkit;

const QString kStandInExpdp = QStringLiteral(ZELVAR_STANDIN_EXPDP);
const QString kStandInImpdp = QStringLiteral(ZELVAR_STANDIN_IMPDP);

class DataPumpWizardTest : public DumpkitFixture {
protected:
    // Connects again as another user (the module reads the logon when a wizard is made).
    void logonAs(const DemoLogon& who)
    {
        dmMain->DB->Close();
        ASSERT_TRUE(logon(who, QStringLiteral("DK")));
    }
    template <class W> std::unique_ptr<W> open(const QString& program)
    {
        auto w = std::make_unique<W>();
        W::instance() = w.get();
        w->show();
        w->InpProgram->setText(program);
        return w;
    }
    QStringList shownErrors() const { return shown.filter("ORA-"); }
};

TEST_F(DataPumpWizardTest, WithoutTheRoleOnlyTheOwnSchema)
{
    auto w = open<TfrmMainExpdp>(kStandInExpdp);
    EXPECT_EQ(w->windowTitle(), "エクスポート DataPump - ZELVAR");
    EXPECT_EQ(w->lblTitle->text(), "処理の選択");
    EXPECT_FALSE(w->ExpFull());
    EXPECT_TRUE(w->pnlFullErr->isVisible());
    EXPECT_FALSE(w->rbFull->isEnabled());
    EXPECT_FALSE(w->lblFullHint->isEnabled());
    // The directories are the administrator's: the server's refusal is shown as an
    // error and the lists stay empty.
    ASSERT_EQ(shownErrors().size(), 1) << shown.join('\n').toStdString();
    EXPECT_EQ(w->cmbDirectories->count(), 0);

    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 2);
    EXPECT_FALSE(w->PageControl->currentWidget()->isEnabled());
    ASSERT_EQ(w->lbxSelObject->count(), 1);
    EXPECT_EQ(w->lbxSelObject->item(0)->text(), "ZELVAR");
    EXPECT_TRUE(w->lbxAllObject->findItems("ZELVAR", Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(w->lbxAllObject->findItems("SYSTEM", Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(w->btnNext->isEnabled());
    w->btnNext->click();
    EXPECT_EQ(w->currentPage(), 3);
    // Back skips the object page the user cannot change.
    w->btnBack->click();
    EXPECT_EQ(w->currentPage(), 1);

    // The table mode offers the own tables only, without the all-users box.
    w->rbTable->click();
    w->btnNext->click();
    EXPECT_TRUE(w->PageControl->currentWidget()->isEnabled());
    EXPECT_FALSE(w->cbxAllUser->isVisible());
    EXPECT_EQ(w->lbxSelObject->count(), 0);
    ASSERT_GT(w->lbxAllObject->count(), 0);
    for (int i = 0; i < w->lbxAllObject->count(); ++i)
        EXPECT_TRUE(w->lbxAllObject->item(i)->text().startsWith("ZELVAR.")) << w->lbxAllObject->item(i)->text().toStdString();
    EXPECT_FALSE(w->btnNext->isEnabled());
    w->btnHelp->click();
}

TEST_F(DataPumpWizardTest, ImportWithoutTheRolePresetsTheOwnSchema)
{
    auto w = open<TfrmMainImpdp>(kStandInImpdp);
    EXPECT_EQ(w->windowTitle(), "インポート DataPump - ZELVAR");
    EXPECT_FALSE(w->ImpFull());
    EXPECT_TRUE(w->pnlFullErr->isVisible());
    EXPECT_FALSE(w->rbFull->isEnabled());
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 2);
    EXPECT_EQ(w->InpSourceObject->text(), "ZELVAR");
    EXPECT_TRUE(w->InpSourceObject->isReadOnly());
    EXPECT_TRUE(w->CmbTargetObject->isVisible());
    EXPECT_FALSE(w->btnNext->isEnabled());
    EXPECT_FALSE(w->btnDeleteItem->isEnabled());
    w->btnAddItem->click();
    ASSERT_EQ(w->lbxSelObject->count(), 1);
    EXPECT_EQ(w->InpSourceObject->text(), "");
    EXPECT_TRUE(w->btnNext->isEnabled());
    w->lbxSelObject->item(0)->setSelected(true);
    w->btnDeleteItem->click();
    EXPECT_EQ(w->lbxSelObject->count(), 0);
    EXPECT_EQ(w->InpSourceObject->text(), "ZELVAR");

    // The table mode has no target and a wider source field; entries stay as typed.
    w->btnBack->click();
    w->rbTable->click();
    w->btnNext->click();
    EXPECT_FALSE(w->CmbTargetObject->isVisible());
    EXPECT_FALSE(w->lblArrow->isVisible());
    EXPECT_EQ(w->InpSourceObject->width(), 540);
    EXPECT_FALSE(w->InpSourceObject->isReadOnly());
    w->InpSourceObject->setText("ZELVAR.EMP");
    w->btnAddItem->click();
    EXPECT_EQ(w->lbxSelObject->item(0)->text(), "ZELVAR.EMP");
    // A mode change empties the entries and both fields.
    w->btnBack->click();
    w->rbTablespace->click();
    EXPECT_EQ(w->lbxSelObject->count(), 0);
}

TEST_F(DataPumpWizardTest, SystemHoldsTheRolesThroughDba)
{
    logonAs(dbaLogon());
    // SYSTEM holds DBA, which holds the full roles: the direct test alone says no.
    EXPECT_FALSE(HasGrantedRole("SYSTEM", "EXP_FULL_DATABASE"));
    EXPECT_TRUE(HasGrantedRole("DBA", "EXP_FULL_DATABASE"));
    EXPECT_TRUE(HoldsRole("SYSTEM", "EXP_FULL_DATABASE"));
    EXPECT_TRUE(HoldsRole("SYSTEM", "IMP_FULL_DATABASE"));
    EXPECT_FALSE(HoldsRole("SYSTEM", "NO_SUCH_ROLE"));
    // A quote in a name stays inside the literal.
    EXPECT_FALSE(HoldsRole("O'X", "DBA"));
    EXPECT_TRUE(eventLines().isEmpty()) << eventLines().join('\n').toStdString();

    auto w = open<TfrmMainExpdp>(kStandInExpdp);
    EXPECT_TRUE(w->ExpFull());
    EXPECT_FALSE(w->pnlFullErr->isVisible());
    EXPECT_TRUE(w->rbFull->isEnabled());
    EXPECT_TRUE(shownErrors().isEmpty()) << shown.join('\n').toStdString();
    // The directories with DATA_PUMP_DIR chosen in both lists, its path as the hint.
    ASSERT_GE(w->cmbDirectories->count(), 1);
    EXPECT_EQ(w->cmbDirectories->currentText(), "DATA_PUMP_DIR");
    EXPECT_EQ(w->cmbLogFileDirectories->currentText(), "DATA_PUMP_DIR");
    ASSERT_FALSE(w->directories().isEmpty());
    EXPECT_TRUE(w->cmbDirectories->toolTip().endsWith("_dump/dpdump/"))
        << w->cmbDirectories->toolTip().toStdString();
    // A new settings file: the log-file part off and disabled.
    EXPECT_FALSE(w->cbxLogFile->isChecked());
    EXPECT_FALSE(w->gbxLogFile->isEnabled());
    EXPECT_EQ(w->InpDumpFile->text(), "expdat.dmp");
    w->cbxLogFile->click();
    EXPECT_TRUE(w->InpLogFile->isEnabled());

    w->rbTable->click();
    w->btnNext->click();
    EXPECT_TRUE(w->cbxAllUser->isVisible());
    w->cbxAllUser->click();
    EXPECT_FALSE(w->lbxAllObject->findItems("ZELVAR.EMP", Qt::MatchExactly).isEmpty());
    w->btnBack->click();
    w->rbTablespace->click();
    w->btnNext->click();
    EXPECT_FALSE(w->cbxAllUser->isVisible());
    EXPECT_FALSE(w->lbxAllObject->findItems("USERS", Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(w->lbxAllObject->findItems("TEMP", Qt::MatchExactly).isEmpty());
    w->btnBack->click();
    w->rbFull->click();
    w->btnNext->click();
    EXPECT_EQ(w->currentPage(), 3);
    w->btnBack->click();
    EXPECT_EQ(w->currentPage(), 1);

    // The import: every mode, targets from the catalogue.
    auto i = open<TfrmMainImpdp>(kStandInImpdp);
    EXPECT_TRUE(i->ImpFull());
    EXPECT_TRUE(i->rbFull->isEnabled());
    EXPECT_EQ(i->cmbDirectories->currentText(), "DATA_PUMP_DIR");
    EXPECT_FALSE(i->gbxTableExistsActionBox->isEnabled());
    EXPECT_EQ(i->gbxTableExistsAction->checkedId(), 1);
    i->btnNext->click();
    EXPECT_EQ(i->InpSourceObject->text(), "");
    EXPECT_FALSE(i->InpSourceObject->isReadOnly());
    EXPECT_GE(i->CmbTargetObject->findText("ZELVAR"), 0);
}

TEST_F(DataPumpWizardTest, StoredDirectoryNoLongerThereLeavesNoSelection)
{
    logonAs(dbaLogon());
    ASSERT_TRUE(writeFile(tmp.file("prog/TELO.CFG"),
                          "[Exportdp]\r\nDumpFileDirectories=GONE_DIR\r\nLogFileDirectories=\r\n"
                          "GenerateLogFile=1\r\nContent=2\r\n"
                          "[Importdp]\r\nUseTableExistsAction=1\r\nTableExistsAction=2\r\n"));
    auto w = open<TfrmMainExpdp>(kStandInExpdp);
    EXPECT_EQ(w->cmbDirectories->currentIndex(), -1);
    EXPECT_EQ(w->cmbDirectories->toolTip(), "");
    // An empty stored value leaves DATA_PUMP_DIR chosen.
    EXPECT_EQ(w->cmbLogFileDirectories->currentText(), "DATA_PUMP_DIR");
    EXPECT_TRUE(w->gbxLogFile->isEnabled());
    EXPECT_EQ(w->gbxContent->checkedId(), 2);
    auto i = open<TfrmMainImpdp>(kStandInImpdp);
    EXPECT_TRUE(i->gbxTableExistsActionBox->isEnabled());
    EXPECT_EQ(i->gbxTableExistsAction->checkedId(), 2);
}

TEST_F(DataPumpWizardTest, ForegroundExportKeepsTheSecretInTheRunFileOnly)
{
    logonAs(dbaLogon());
    auto w = open<TfrmMainExpdp>(kStandInExpdp);
    w->btnNext->click();
    for (const char* user : {"ZELVAR", "SYSTEM"})
        w->lbxAllObject->findItems(user, Qt::MatchExactly).first()->setSelected(true);
    w->btnAddItem->click();
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 3);
    EXPECT_TRUE(w->btnNext->isEnabled());
    w->cbxParDelete->setChecked(true);
    QDir().mkpath(tmp.file("prog/DATA"));
    ASSERT_TRUE(writeFile(tmp.file("prog/DATA/expdat.PAR"), "old"));
    w->btnNext->click();

    EXPECT_EQ(w->currentPage(), 4);
    EXPECT_EQ(w->lblTitle->text(), "エクスポートが、終了しました。");
    EXPECT_TRUE(w->LogText->toPlainText().contains("エクスポートは正常に終了しました。"));
    const QStringList rec = recorded();
    ASSERT_GE(rec.size(), 5) << rec.join('\n').toStdString();
    EXPECT_EQ(rec[0], "argc=1");
    EXPECT_TRUE(rec[1].startsWith("argv=PARFILE=" + tmp.file("tmp/"))) << rec[1].toStdString();
    EXPECT_EQ(rec[2], "mode=600");
    EXPECT_EQ(rec[4], "USERID='SYSTEM/manager@DK'");
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(',').toStdString();

    // The kept file in DATA is the run's without the logon; the old one is a backup.
    const QStringList lines{"SCHEMAS=(", " \"SYSTEM\"", ",\"ZELVAR\"", ")", "CONTENT=ALL",
                            "DUMPFILE=DATA_PUMP_DIR:expdat.dmp", "NOLOGFILE=Y"};
    EXPECT_EQ(readFile(tmp.file("prog/DATA/expdat.PAR")), parameterFileBytes(lines));
    EXPECT_EQ(readFile(tmp.file("prog/DATA/expdat.PAR.~1~")), QByteArray("old"));
    EXPECT_EQ(rec.mid(5, lines.size()).join('\n'), lines.join("\n"));

    EXPECT_FALSE(eventLines().filter("エクスポート開始しました。 (ユーザー・モード)").isEmpty());
    EXPECT_FALSE(eventLines().filter("エクスポートが完了しました。").isEmpty());
    for (const QString& line : eventLines() + shown)
        EXPECT_FALSE(line.contains("manager")) << line.toStdString();
    TMemIniFile ini(tmp.file("prog/TELO.CFG"));
    EXPECT_EQ(ini.ReadString("Exportdp", "Program", ""), kStandInExpdp);
    EXPECT_EQ(ini.ReadString("Exportdp", "DumpFileDirectories", ""), "DATA_PUMP_DIR");
}

TEST_F(DataPumpWizardTest, ForegroundImportWithRemapsAndNoKeptFile)
{
    logonAs(dbaLogon());
    auto w = open<TfrmMainImpdp>(kStandInImpdp);
    w->btnNext->click();
    w->InpSourceObject->setText("ZELVAR");
    w->CmbTargetObject->setEditText("SCOTT");
    w->btnAddItem->click();
    w->InpSourceObject->setText("HR");
    w->btnAddItem->click();
    w->btnNext->click();
    w->cbxReuseDatafiles->setChecked(true);
    w->cbxParDelete->setChecked(false);
    w->btnNext->click();

    EXPECT_TRUE(w->LogText->toPlainText().contains("インポートは正常に終了しました。"));
    EXPECT_EQ(w->lblTitle->text(), "インポートが、終了しました。");
    const QStringList rec = recorded();
    ASSERT_GE(rec.size(), 5);
    EXPECT_EQ(rec[4], "USERID='SYSTEM/manager@DK'");
    const QStringList lines{"SCHEMAS=(",          " \"HR\"",
                            ",\"ZELVAR\"",        ")",
                            "CONTENT=ALL",        "REUSE_DATAFILES=Y",
                            "REMAP_SCHEMA=ZELVAR:SCOTT", "DUMPFILE=DATA_PUMP_DIR:impdat.dmp",
                            "NOLOGFILE=Y"};
    EXPECT_EQ(rec.mid(5, lines.size()).join('\n'), lines.join("\n"));
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.file("prog/DATA/impdat.PAR")));
    EXPECT_FALSE(eventLines().filter("インポート開始しました。 (ユーザー・モード)").isEmpty());
    EXPECT_FALSE(eventLines().filter("インポートが完了しました。").isEmpty());
    // Printing the log.
    w->btnNext->click();
}

TEST_F(DataPumpWizardTest, ValidationFolderPartsAndNoWriteNothing)
{
    auto w = open<TfrmMainExpdp>(kStandInExpdp);
    shown.clear();
    w->btnNext->click();
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 3);
    w->cbxLogFile->click();
    w->InpLogFile->clear();
    w->btnNext->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith("「ログ・ファイル」 が、設定されていません！")) << shown.first().toStdString();
    w->rbUserSpecify->click();
    EXPECT_TRUE(w->lblUser->isEnabled());
    w->btnNext->click();
    EXPECT_TRUE(shown.last().endsWith("「ユーザＩＤ」 が、設定されていません！"));
    w->rbLogonUser->click();
    EXPECT_FALSE(w->lblUser->isEnabled());

    // A folder part in either name is refused before anything is asked or written.
    for (const char* name : {"../expdat.dmp", "/tmp/expdat.dmp"}) {
        w->InpDumpFile->setText(name);
        w->InpLogFile->setText("export.log");
        w->btnNext->click();
        EXPECT_TRUE(shown.last().endsWith("「ダンプ・ファイル」 には、フォルダを含まないファイル名を指定して下さい。"))
            << shown.last().toStdString();
    }
    w->InpDumpFile->setText("expdat.dmp");
    w->InpLogFile->setText("logs/export.log");
    w->btnNext->click();
    EXPECT_TRUE(shown.last().endsWith("「ログ・ファイル」 には、フォルダを含まないファイル名を指定して下さい。"));
    EXPECT_TRUE(shown.filter("実行してもいいですか").isEmpty());

    // No to the run question: no settings, no files, no run.
    w->InpLogFile->setText("export.log");
    runAnswer = platform::IDNO;
    w->btnNext->click();
    EXPECT_FALSE(shown.filter("実行してもいいですか").isEmpty());
    EXPECT_EQ(w->currentPage(), 3);
    EXPECT_FALSE(QFile::exists(tmp.file("prog/TELO.CFG")));
    EXPECT_FALSE(QFile::exists(tmp.file("prog/DATA/expdat.PAR")));
    EXPECT_FALSE(QFile::exists(tmp.file("record.txt")));
}

TEST_F(DataPumpWizardTest, BackgroundRunsGoToTheHostWithTheirRunFile)
{
    struct Run {
        int id;
        QString commandLine, parameterFile;
        bool keep;
    };
    QList<Run> runs;
    shell::moduleServices().startExportDp = [&](int actionId, const QString& cl, const QString& par, bool keep) {
        runs << Run{actionId, cl, par, keep};
        displayMessageExportDp();
    };
    shell::moduleServices().startImportDp = [&](int actionId, const QString& cl, const QString& par, bool keep) {
        runs << Run{actionId, cl, par, keep};
        displayMessageImportDp();
    };
    auto e = open<TfrmMainExpdp>(kStandInExpdp);
    e->btnNext->click();
    e->btnNext->click();
    e->cbxBackground->setChecked(true);
    e->btnNext->click();
    EXPECT_FALSE(e->isVisible());
    auto i = open<TfrmMainImpdp>(kStandInImpdp);
    i->btnNext->click();
    i->btnAddItem->click();
    i->btnNext->click();
    i->cbxBackground->setChecked(true);
    i->btnNext->click();
    EXPECT_FALSE(i->isVisible());
    shell::moduleServices().startExportDp = nullptr;
    shell::moduleServices().startImportDp = nullptr;

    ASSERT_EQ(runs.size(), 2);
    const QString programs[] = {kStandInExpdp, kStandInImpdp};
    for (int k = 0; k < 2; ++k) {
        const Run& r = runs[k];
        EXPECT_EQ(r.id, 2);
        EXPECT_EQ(r.commandLine, "\"" + programs[k] + "\" PARFILE='" + r.parameterFile + "'");
        EXPECT_TRUE(r.parameterFile.startsWith(tmp.file("tmp/")));
        EXPECT_TRUE(readFile(r.parameterFile).startsWith("USERID='ZELVAR/zelvar@DK'\n"));
        EXPECT_FALSE(r.keep);
        QFile::remove(r.parameterFile);
    }
    EXPECT_FALSE(eventLines().filter("エクスポート開始しました。 (ユーザー・モード)").isEmpty());
    EXPECT_FALSE(eventLines().filter("インポート開始しました。 (ユーザー・モード)").isEmpty());
    for (const char* word : {"エクスポート", "インポート"})
        EXPECT_FALSE(shown.filter(QStringLiteral("%1を開始しました。\r\n%1の終了は").arg(QString::fromUtf8(word))).isEmpty())
            << word;

    // Not connected: nothing is started, the run's file goes and the wizard stays.
    auto n = open<TfrmMainExpdp>(kStandInExpdp);
    n->btnNext->click();
    n->btnNext->click();
    n->cbxBackground->setChecked(true);
    dmMain->DB->Close();
    n->btnNext->click();
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->currentPage(), 4);
    EXPECT_TRUE(tempFiles().isEmpty());
}

} // namespace
} // namespace zelvar::test

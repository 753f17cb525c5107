// The classic import wizard and the dump list window on the embedded server through
// the host's callbacks: parameter files, the object page's checks, the dump header and
// the choice from the dump, and runs of the stand-in import tool.
#include "DumpkitFixture.h"
#include "LayoutCheck.h"

#include "actionmodule/DumpView.h"
#include "actionmodule/ImportParameters.h"
#include "actionmodule/ImportWizard.h"
#include "grid/Wextable.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

namespace zelvar::test {
namespace {

using namespace zelvar::dumpkit;

// Tests the import from the inside out: first the function that builds the parameter lines, with
// no window at all, then the wizard and the dump list through their widgets, and last whole runs.
// The wizard goes from the mode page through the object page and the options to the log, and the
// tests move it with Next and Back. Messages are collected in shown as title and text joined by a
// bar, so a refusal is checked by its last entry and by the page not changing. The runs are judged
// by what the tool recorded or by what the host callback received.
const QString kStandInImp = QStringLiteral(ZELVAR_STANDIN_IMP);

// A small dump of a full export by SYSTEM with the schemas SCOTT and HR.
const QByteArray
    kDump("\x03\x03iEXPORT:V10.02.01\nDSYSTEM\nRENTIRE\n"
          "CONNECT SCOTT\nCREATE TABLE \"EMP\" (\"N\" NUMBER)\nCREATE TABLE \"DEPT\" (\"N\" NUMBER)\n"
          "\x01\x02\n\x7f binary row\n"
          "CONNECT HR\nCREATE TABLE \"JOBS\" (\"N\" NUMBER)\n");

TEST(ImportParameters, GoldenParameterFiles)
{
    const QString dump = QStringLiteral("/data/Exp/Full.Dmp");
    // The log path is the dump path with its extension replaced by LOG, so Full.Dmp gives Full.LOG
    // and the case of the rest is kept.
    const QStringList head{"FILE=\"/data/Exp/Full.Dmp\"",
                           "LOG=\"/data/Exp/Full.LOG\"",
                           "BUFFER=4096",
                           "RECORDLENGTH=1024",
                           "GRANTS=Y",
                           "INDEXES=Y",
                           "ROWS=Y",
                           "CONSTRAINTS=Y"};
    // Kept apart from head because INCTYPE and INDEXFILE, when set, are written between the two
    // groups.
    const QStringList flags{"IGNORE=N", "COMMIT=N", "DESTROY=N"};
    // An incType of 1 is written as INCTYPE=RESTORE and 2 as INCTYPE=SYSTEM. The default options
    // write no such line.
    ImportOptions incremental;
    incremental.incType = 1;
    incremental.indexFile = QStringLiteral("/data/Idx File.sql");
    incremental.ignore = true;
    ImportOptions system;
    system.incType = 2;
    // users holds pairs of source and target user, and tables holds raw grid cells, so blanks and
    // trailing carriage returns are valid input.
    struct Case {
        const char* name;
        int mode;
        ImportOptions options;
        QList<UserMapping> users;
        QStringList tables;
        QStringList expected;
    };
    // Blank entries are dropped and carriage returns cut off before the commas are set: EMP, a
    // blank and DEPT with a return give two lines, and only the first ends in a comma. TOUSER
    // appears once a row names a target, and then rows without one repeat their source, so A
    // without a target and B to C give A and C. With no target at all the TOUSER block is left
    // out. User mode ignores the tables, and whole file mode ignores users and tables alike.
    const Case cases[] = {
        {"table mode without targets",
         ImportTables,
         {},
         {{"SCOTT", ""}, {"", ""}},
         {"EMP", "", "DEPT\r"},
         head + flags + QStringList{"FROMUSER=(", "\"SCOTT\"", ")", "TABLES=(", "\"EMP\",", "\"DEPT\"", ")"}},
        {"users chosen from the dump",
         ImportUsers,
         {},
         {{"SCOTT", "SCOTT"}, {"HR", "HR"}},
         {"IGNORED"},
         head + flags +
             QStringList{"FROMUSER=(", "\"SCOTT\",", "\"HR\"", ")", "TOUSER=(", "\"SCOTT\",", "\"HR\"", ")"}},
        {"cells with a trailing carriage return",
         ImportUsers,
         {},
         {{"SCOTT\r", "BOB\r"}},
         {},
         head + flags + QStringList{"FROMUSER=(", "\"SCOTT\"", ")", "TOUSER=(", "\"BOB\"", ")"}},
        {"a row without a target maps to itself",
         ImportUsers,
         {},
         {{"A", ""}, {"B", "C"}},
         {},
         head + flags +
             QStringList{"FROMUSER=(", "\"A\",", "\"B\"", ")", "TOUSER=(", "\"A\",", "\"C\"", ")"}},
        {"INCTYPE and INDEXFILE",
         ImportUsers,
         incremental,
         {{"SCOTT", ""}},
         {},
         head + QStringList{"INCTYPE=RESTORE", "INDEXFILE=\"/data/Idx File.sql\"", "IGNORE=Y", "COMMIT=N",
                            "DESTROY=N", "FROMUSER=(", "\"SCOTT\"", ")"}},
        {"whole file",
         ImportFull,
         system,
         {{"SCOTT", "BOB"}},
         {"EMP"},
         head + QStringList{"INCTYPE=SYSTEM"} + flags + QStringList{"FULL=Y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importParameterLines(c.mode, dump, c.options, c.users, c.tables), c.expected) << c.name;
}

class ImportWizardTest : public DumpkitFixture {
protected:
    // The caller owns the wizard, and instance() merely points to it. It has to be shown because
    // isVisible() on a child widget is false while its window is hidden.
    std::unique_ptr<TfrmMainImp> openImport()
    {
        auto w = std::make_unique<TfrmMainImp>();
        TfrmMainImp::instance() = w.get();
        w->InpProgram->setText(kStandInImp);
        w->show();
        return w;
    }
    // Creates the parent directory and returns the full path. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString writeDump(const QString& name = QStringLiteral("in/Full.Dmp"), const QByteArray& bytes = kDump)
    {
        QDir().mkpath(QFileInfo(tmp.file(name)).path());
        EXPECT_TRUE(writeFile(tmp.file(name), bytes));
        return tmp.file(name);
    }
    // Row 0 holds the titles, so data starts at row 1. The grid grows when the row does not exist
    // yet but never shrinks, and cells beyond the given ones keep their text.
    static void setRow(TWextable* grid, int row, const QStringList& cells)
    {
        if (grid->RowCount() <= row) grid->SetRowCount(row + 1);
        for (int c = 0; c < cells.size(); ++c)
            grid->SetCells(c, row, cells[c]);
    }
};

TEST_F(ImportWizardTest, DefaultsAndTheWholeFileModeChoosesItsDumpOnPageTwo)
{
    auto w = openImport();
    EXPECT_EQ(w->windowTitle(), "インポート - ZELVAR");
    // This mode applies when the mode page is left untouched, as in the foreground run below,
    // which gets the parameter lines of ImportUsers.
    EXPECT_EQ(w->FMode, 2);
    // A fresh wizard runs the client home's import tool.
    TfrmMainImp fresh;
    // Needs a second wizard, as openImport() has already replaced the program path in the first.
    EXPECT_TRUE(fresh.InpProgram->text().endsWith("/bin/imp")) << fresh.InpProgram->text().toStdString();
    // The target users' pick list holds the database users.
    EXPECT_TRUE(w->TargetUsers().contains("ZELVAR"));

    w->rbFull->click();
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 2);
    EXPECT_FALSE(w->UserGrid->isVisible());
    EXPECT_FALSE(w->TablesGrid->isVisible());
    EXPECT_FALSE(w->btnDumpView->isVisible());
    EXPECT_TRUE(w->InpDmpFile->isVisible());
    // Next stays off until a dump path is entered. The setText calls below turn it on; without
    // that the clicks would do nothing.
    EXPECT_FALSE(w->btnNext->isEnabled());
    // Its text mentions no hidden button, and the header group keeps its own height.
    EXPECT_FALSE(w->lblExplanation->text().contains("ダンプ・ファイルから参照"));
    QApplication::processEvents();
    // The heights can be compared only after the pending events have run, because Qt applies
    // layout changes through posted events.
    EXPECT_EQ(w->gbxDumpInfo->height(), w->gbxDumpInfo->sizeHint().height());
    saveScreenshot(w.get(), QStringLiteral("import-whole-file-page2"));
    // A missing file and a file that is no dump are refused; the wizard stays here.
    w->InpDmpFile->setText(tmp.file("in/none.dmp"));
    w->btnNext->click();
    EXPECT_EQ(shown.last(), "警告|ファイル ｢none.dmp｣ は、見つかりません。");
    // This file exists, so it passes the check that stopped none.dmp and is refused for its
    // content.
    const QString text = writeDump("in/notes.txt", "just text\n");
    w->InpDmpFile->setText(text);
    w->btnNext->click();
    EXPECT_EQ(shown.last(), "警告|「" + text + "」 は、ダンプ・ファイルではありません！");
    EXPECT_EQ(w->currentPage(), 2);
    // A dump: the header, then page 3 and back to page 2.
    const QString dump = writeDump();
    w->InpDmpFile->setText(dump);
    // Fills the labels from the top of kDump: the version from the EXPORT line, the user from the
    // D line, and RENTIRE shown as FULL.
    w->ShowDumpHeader();
    EXPECT_EQ(w->lblMode->text(), "FULL");
    EXPECT_EQ(w->lblDumpUser->text(), "SYSTEM");
    EXPECT_EQ(w->lblVersion->text(), "V10.02.01");
    // The dump is 175 bytes long, which makes 0 in whole kilobytes.
    EXPECT_EQ(w->lblSize->text(), "0 KB");
    EXPECT_TRUE(w->lblDateTime->text().startsWith(QDate::currentDate().toString("yyyy/MM/dd")));
    w->btnNext->click();
    EXPECT_EQ(w->currentPage(), 3);
    w->btnBack->click();
    EXPECT_EQ(w->currentPage(), 2);

    // A path that cannot be opened: the open error as a message, the labels kept.
    QDir().mkpath(tmp.file("in/folder.dmp"));
    // A directory with a dump's name exists but cannot be opened as a file, which leads to the
    // open error and not to the message about a missing file.
    w->InpDmpFile->setText(tmp.file("in/folder.dmp"));
    w->ShowDumpHeader();
    EXPECT_TRUE(shown.last().contains("folder.dmp")) << shown.last().toStdString();
    EXPECT_EQ(w->lblMode->text(), "FULL");
    EXPECT_TRUE(w->isVisible());
}

// The page checks targets first, then source users, then tables, and stops at the first failure.
// Each block below therefore mends just the fault reported before it, and Next succeeds once all
// three are right.
TEST_F(ImportWizardTest, ObjectPageChecksAndModeChangeClearsTheGrids)
{
    auto w = openImport();
    w->rbTable->click();
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 2);
    EXPECT_TRUE(w->TablesGrid->isVisible());
    EXPECT_TRUE(w->btnDumpView->isVisible());
    const QString dump = writeDump();
    w->InpDmpFile->setText(dump);
    // An unknown target, also in lower case of a known one, is refused first.
    for (const QString& target : {QStringLiteral("NOBODY\r"), QStringLiteral("zelvar")}) {
        // Column 0 is the source user and column 1 the target. The message shows NOBODY without
        // its carriage return, and zelvar is refused although ZELVAR exists, so the comparison is
        // case-sensitive.
        setRow(w->UserGrid, 1, {"SCOTT", target});
        w->btnNext->click();
        EXPECT_EQ(shown.last(), "エラー|「" + cellValue(target) +
                                    "」 は、存在しません！\r\nユーザー作成後、再度 「インポート ウィザード」 "
                                    "を実行して下さい。");
        EXPECT_EQ(w->currentPage(), 2);
        EXPECT_TRUE(w->IsUnknownTarget(target));
    }
    // A row with only a target does not count as a chosen user.
    setRow(w->UserGrid, 1, {"", "ZELVAR"});
    w->btnNext->click();
    EXPECT_EQ(shown.last(), "警告|「対象ユーザー」 が、設定されていません！");
    setRow(w->UserGrid, 1, {"SCOTT", "ZELVAR"});
    w->btnNext->click();
    EXPECT_EQ(shown.last(), "警告|「対象テーブル」 が、設定されていません！");
    setRow(w->TablesGrid, 1, {"EMP"});
    w->btnNext->click();
    EXPECT_EQ(w->currentPage(), 3);

    // Back, another mode: both grids are emptied.
    w->btnBack->click();
    // The second Back reaches the mode page, where the mode can be changed.
    w->btnBack->click();
    w->rbUser->click();
    // An emptied grid keeps two rows, the titles and one blank data row.
    EXPECT_EQ(w->UserGrid->RowCount(), 2);
    EXPECT_EQ(w->UserGrid->Cells(0, 1), "");
    EXPECT_EQ(w->UserGrid->Cells(1, 1), "");
    EXPECT_EQ(w->TablesGrid->Cells(0, 1), "");
}

TEST_F(ImportWizardTest, ChoosingTablesFromTheDumpFillsBothGrids)
{
    auto w = openImport();
    w->rbTable->click();
    w->btnNext->click();
    // Each entry is split into owner and table. The three tables plus the title row make 4 rows.
    // SCOTT owns two of them but is entered once, so the user grid has the titles, SCOTT and HR,
    // each with itself as target.
    w->TakeDumpChoice({"SCOTT.EMP", "HR.JOBS", "SCOTT.DEPT"});
    EXPECT_EQ(w->TablesGrid->RowCount(), 4);
    EXPECT_EQ(w->TablesGrid->Cells(0, 1), "EMP");
    EXPECT_EQ(w->TablesGrid->Cells(0, 2), "JOBS");
    EXPECT_EQ(w->TablesGrid->Cells(0, 3), "DEPT");
    EXPECT_EQ(w->UserGrid->RowCount(), 3);
    EXPECT_EQ(w->UserGrid->Cells(0, 1), "SCOTT");
    EXPECT_EQ(w->UserGrid->Cells(1, 1), "SCOTT");
    EXPECT_EQ(w->UserGrid->Cells(0, 2), "HR");
    // An unknown target is marked in red (seen in the picture taken under Xvfb).
    w->UserGrid->SetCells(1, 2, "NOBODY");
    if (const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        w->grab().save(shots + "/dumpkit-import-2-tables.png");
    }

    // The grid menu on a data row: insert above it, delete it; clear leaves one row.
    w->uCol = 0;
    // uCol and uRow name the cell the menu acts on. No mouse opens the menu here, so the test sets
    // them itself and emits aboutToShow, which adjusts the actions. Row 2 is HR.
    w->uRow = 2;
    emit w->UserMenu->aboutToShow();
    // For an action isVisible() is its own flag, so the menu need not be open.
    EXPECT_TRUE(w->AddUser1->isVisible());
    w->AddUser1->trigger();
    EXPECT_EQ(w->UserGrid->RowCount(), 4);
    EXPECT_EQ(w->UserGrid->Cells(0, 2), "");
    EXPECT_EQ(w->UserGrid->Cells(0, 3), "HR");
    // uRow is still 2, which is now the new blank row. Deleting it moves HR back up from row 3.
    w->DelUser1->trigger();
    EXPECT_EQ(w->UserGrid->RowCount(), 3);
    EXPECT_EQ(w->UserGrid->Cells(0, 2), "HR");
    w->ClearUser1->trigger();
    EXPECT_EQ(w->UserGrid->RowCount(), 2);
    EXPECT_EQ(w->UserGrid->Cells(0, 1), "");
    // Deleting the only data row empties it.
    setRow(w->UserGrid, 1, {"A", "B"});
    // Row 2 no longer exists after the clear, so the menu row must be set to the remaining data
    // row.
    w->uRow = 1;
    w->DelUser1->trigger();
    EXPECT_EQ(w->UserGrid->RowCount(), 2);
    EXPECT_EQ(w->UserGrid->Cells(1, 1), "");
    // On the title row the menu offers only the clear.
    w->tCol = 0;
    w->tRow = 0;
    emit w->TablesMenu->aboutToShow();
    EXPECT_FALSE(w->AddTables1->isVisible());
    EXPECT_FALSE(w->DelTables1->isVisible());
}

TEST_F(ImportWizardTest, DumpListScansChoosesAndCopies)
{
    const QString dump = writeDump();
    // The last argument picks the list: 1 gives the users, 0 the tables as owner and name.
    TfrmExpView users(nullptr, dump, 1);
    EXPECT_EQ(users.windowTitle(), "ユーザー一覧 - " + dump);
    users.ScanDump();
    // SYSTEM has no CONNECT line in this dump and comes from the header. SCOTT and HR follow in
    // the order of the file.
    ASSERT_EQ(users.lbxObjects->count(), 3);
    EXPECT_EQ(users.lbxObjects->item(0)->text(), "SYSTEM");
    EXPECT_EQ(users.lbxObjects->item(2)->text(), "HR");
    // The seconds between the two parts differ from run to run, so only the start and the end are
    // compared.
    EXPECT_TRUE(users.StatusPanel0->text().startsWith("3 件のオブジェクトが検索されました。 ( "));
    EXPECT_TRUE(users.StatusPanel0->text().endsWith(" sec. )"));
    EXPECT_FALSE(users.btnSelect->isEnabled());
    EXPECT_TRUE(users.btnRefresh->isEnabled());
    EXPECT_FALSE(users.btnCancel->isEnabled());

    // The pop-up's actions are brought up to date when it is about to show, so the signal has to
    // be emitted before they are checked.
    emit users.PopupMenu->aboutToShow();
    EXPECT_FALSE(users.Copy1->isEnabled());
    EXPECT_TRUE(users.SelectAll1->isEnabled());
    users.lbxObjects->item(1)->setSelected(true);
    users.lbxObjects->item(2)->setSelected(true);
    EXPECT_EQ(users.StatusPanel1->text(), "2 項目が選択されました。");
    EXPECT_TRUE(users.btnSelect->isEnabled());
    EXPECT_EQ(users.SelectedEntries(), QStringList({"SCOTT", "HR"}));
    users.CopyToClipboard();
    // Every entry ends in a carriage return and line feed, the last one included.
    EXPECT_EQ(QApplication::clipboard()->text(), "SCOTT\r\nHR\r\n");
    EXPECT_EQ(shown.last(), "情報|クリップボードに 2 件 コピーしました。");
    users.SelectAll1->trigger();
    EXPECT_EQ(users.StatusPanel1->text(), "3 項目が選択されました。");
    emit users.PopupMenu->aboutToShow();
    EXPECT_FALSE(users.SelectAll1->isEnabled());

    // An activation scans again and replaces the list, dropping the selection.
    users.show();
    QEvent activate(QEvent::WindowActivate);
    // Sent directly, the activation does not depend on a window manager giving the window the
    // focus.
    QApplication::sendEvent(&users, &activate);
    QCoreApplication::processEvents();
    EXPECT_EQ(users.lbxObjects->count(), 3);
    EXPECT_TRUE(users.lbxObjects->selectedItems().isEmpty());
    // A right click on an entry outside the selection keeps the selection the pop-up acts on.
    users.lbxObjects->item(1)->setSelected(true);
    users.lbxObjects->item(2)->setSelected(true);
    // visualItemRect() gives viewport coordinates, so the click must go to the viewport and not to
    // the list itself.
    const QPoint onFirst = users.lbxObjects->visualItemRect(users.lbxObjects->item(0)).center();
    QTest::mouseClick(users.lbxObjects->viewport(), Qt::RightButton, {}, onFirst);
    EXPECT_EQ(users.SelectedEntries(), QStringList({"SCOTT", "HR"}));
    users.PopupMenu->hide();
    users.lbxObjects->clearSelection();

    // Cancel during the scan (the click waits for the first entry's message pump):
    // the entries found so far stay.
    QMetaObject::invokeMethod(users.btnCancel, "click", Qt::QueuedConnection);
    // Cancel is disabled outside a scan, so a direct click before this line would do nothing. The
    // queued one is delivered while the scan is running.
    users.btnRefresh->click();
    EXPECT_EQ(users.lbxObjects->count(), 2);
    TfrmExpView tables(nullptr, dump, 0);
    tables.btnRefresh->click();
    EXPECT_EQ(tables.lbxObjects->count(), 3);
    // The owner comes from the CONNECT line that precedes the table.
    EXPECT_EQ(tables.lbxObjects->item(0)->text(), "SCOTT.EMP");

    // A dump that went away: the open error as a message; the window stays usable.
    QFile::remove(dump);
    QDir().mkpath(dump);
    // A directory now has the dump's name, so the open fails. The buttons must return to their
    // idle state after a failed scan as well.
    tables.btnRefresh->click();
    EXPECT_TRUE(shown.last().startsWith("エラー|")) << shown.last().toStdString();
    EXPECT_TRUE(tables.btnRefresh->isEnabled());
    EXPECT_FALSE(tables.btnCancel->isEnabled());
}

TEST_F(ImportWizardTest, ForegroundRunKeepsCaseAndLeavesNoSecret)
{
    auto w = openImport();
    w->btnNext->click();
    // The space and the mixed case test that the path reaches the parameter file unchanged.
    const QString dump = writeDump("In Dir/Scott.Dmp");
    w->InpDmpFile->setText(dump);
    // In user mode an entry is a plain user name, and each user is mapped to itself, as the kept
    // file below shows.
    w->TakeDumpChoice({"SYSTEM", "ZELVAR"});
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 3);
    w->cbxLogDelete->setChecked(false);
    // A foreground run is over when this click returns, so the results can be checked directly.
    w->btnNext->click();
    EXPECT_EQ(w->currentPage(), 4);
    EXPECT_TRUE(w->LogText->toPlainText().contains("インポートは正常に終了しました。"));
    EXPECT_EQ(w->lblTitle->text(), "インポートが、終了しました。");
    EXPECT_TRUE(w->btnNext->isEnabled() && w->btnCancel->isEnabled());

    const QStringList rec = recorded();
    // Must stop the test when the record is too short, since the lines up to index 4 are read
    // below.
    ASSERT_GE(rec.size(), 5);
    EXPECT_EQ(rec[0], "argc=1");
    EXPECT_TRUE(rec[1].startsWith("argv=PARFILE=" + tmp.file("tmp/"))) << rec[1].toStdString();
    EXPECT_EQ(rec[2], "mode=600");
    // The logon is a line of the parameter file. The command line carries nothing but the PARFILE
    // argument.
    EXPECT_EQ(rec[4], "USERID='ZELVAR/zelvar@DK'");
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(',').toStdString();
    // The kept parameter file: the run's lines without the logon, the paths' case kept.
    const QByteArray kept = readFile(tmp.file("In Dir/Scott.PAR"));
    // Comparing with the builder's own output ties the wizard's grids to the lines checked in the
    // golden cases.
    EXPECT_EQ(kept,
              parameterFileBytes(importParameterLines(ImportUsers, dump, ImportOptions(),
                                                      {{"SYSTEM", "SYSTEM"}, {"ZELVAR", "ZELVAR"}}, {})));
    EXPECT_TRUE(kept.startsWith("FILE=\"" + tmp.file("In Dir/Scott.Dmp").toUtf8() + "\"\n"));
    EXPECT_FALSE(kept.contains("zelvar@"));
    EXPECT_FALSE(QFile::exists(tmp.file("In Dir/Scott.LOG")));
    const QStringList events = eventLines();
    EXPECT_FALSE(events.filter("インポート開始しました。 (ユーザー・モード)").isEmpty());
    EXPECT_FALSE(events.filter("インポートが完了しました。").isEmpty());
    // A new object reads the settings from disk, which shows that the run has already saved them.
    TMemIniFile ini(tmp.file("prog/TELO.CFG"));
    EXPECT_EQ(ini.ReadString("Import", "DmpFile", ""), dump);
    EXPECT_EQ(ini.ReadString("Import", "LogDelete", ""), "0");
}

TEST_F(ImportWizardTest, BackgroundRunGoesThroughTheHost)
{
    QStringList commandLines;
    QString runFile;
    // Takes the place of the host's start function and records what it is given, so no tool runs.
    shell::moduleServices().startImport = [&](int actionId, const QString& cl, const QString& par,
                                              const QString&, bool keepPar, bool) {
        EXPECT_EQ(actionId, 2);
        EXPECT_FALSE(keepPar);
        commandLines << cl;
        runFile = par;
        displayMessageImport();
    };
    auto w = openImport();
    w->rbFull->click();
    w->btnNext->click();
    w->InpDmpFile->setText(writeDump());
    w->btnNext->click();
    w->cbxBackground->setChecked(true);
    w->btnNext->click();
    // Cleared before the first ASSERT, because the callback refers to locals of this test and a
    // failing ASSERT would otherwise leave it installed after they are gone.
    shell::moduleServices().startImport = nullptr;
    ASSERT_EQ(commandLines.size(), 1);
    // The program path is put in double quotes and the parameter file in single quotes.
    EXPECT_EQ(commandLines.first(), "\"" + kStandInImp + "\" PARFILE='" + runFile + "'");
    EXPECT_TRUE(readFile(runFile).startsWith("USERID='ZELVAR/zelvar@DK'\n"));
    EXPECT_TRUE(readFile(runFile).contains("FULL=Y"));
    EXPECT_FALSE(eventLines().filter("インポート開始しました。 (全ファイル)").isEmpty());
    EXPECT_TRUE(
        shown.contains("情報|インポートを開始しました。\r\nインポートの終了は、［セッション情報］画面で"
                       "確認することができます。"));
    EXPECT_FALSE(w->isVisible());
    // No tool has run to use up the parameter file, which contains the logon, so the test deletes
    // it.
    QFile::remove(runFile);
}

} // namespace
} // namespace zelvar::test

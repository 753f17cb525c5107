// The bulk loader wizard with the loader of the program folder's client home: a table's
// control and data files written from the object browser, the table emptied, and the
// files loaded back by the real tool, its log shown on the wizard's last page.
#include "BrowserLayoutFixture.h"
#include "LayoutCheck.h"

#include "objecteditors/SQLLoader.h"
#include "objecteditors/ScriptFiles.h"
#include "oci/PackFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

using namespace zelvar::test;

namespace {

// Takes a small copy of EMP out to loader files and back in, and proves the trip by counts: 14
// rows loaded, none refused, and one Japanese name still readable. The same list command opens the
// wizard both times; the dialog runner installed just before decides what happens in it, first a
// lambda that exports, then one that loads. The export must come before the DELETE, since the
// files then hold the only copy of the changed name. The runner and NLS_LANG outlive the test
// body, so both are put back.
class LoaderToolLayout : public BrowserLayoutFixture {
protected:
    void TearDown() override
    {
        zelvar::objecteditors::setDialogRunner(previousRunner);
        BrowserLayoutFixture::TearDown();
    }
    zelvar::objecteditors::DialogRunner previousRunner;
};

TEST_F(LoaderToolLayout, FilesLoadedBackByTheClientHomesLoader)
{
    REQUIRE_SERVER();
    {
        auto db = openSession(QStringLiteral("loaderTool"), appLogon());
        ASSERT_NE(db, nullptr);
        // A table left by an aborted run would make the CREATE fail; when there is none, the DROP
        // itself fails and that is ignored.
        try {
            db->ExecSQL(QStringLiteral("DROP TABLE LD_EMP"));
        } catch (const EDatabaseError&) {
        }
        db->ExecSQL(QStringLiteral("CREATE TABLE LD_EMP AS SELECT EMPNO, ENAME, HIREDATE, SAL FROM EMP"));
        // ROWNUM = 1 limits the change to a single row, so the count of this name after the reload
        // must be exactly 1.
        db->ExecSQL(QStringLiteral("UPDATE LD_EMP SET ENAME = '山田' WHERE ROWNUM = 1"));
        db->ExecSQL(QStringLiteral("COMMIT"));
    }
    TfrmObjectList* b = openOwnTables();
    ASSERT_NE(b, nullptr);
    const QString app = appLogon().user.toUpper();
    int row = -1;
    for (int i = 0; i < b->ItemCount(); ++i)
        if (b->Item(i).Fields[0] == QLatin1String("LD_EMP")) row = i;
    ASSERT_GE(row, 0);
    b->SelectItem(row);
    zelvar::objecteditors::registerSQLLoaderWizard();
    registered << QStringLiteral("TfrmSQLLoader");
    QAction* command = b->ListAction(zelvar::browser::listItem::Loader);
    ASSERT_NE(command, nullptr);

    messages.setAnswer(zelvar::platform::IDYES);
    // The slash at the end matters, because the file names are appended directly: for a user scott
    // the control file is LOADTOOL/ followed by SCOTT.LD_EMP.CTL.
    const QString out = tmp.file(QStringLiteral("LOADTOOL/"));
    previousRunner = zelvar::objecteditors::setDialogRunner([&](QWidget* d) {
        auto* w = static_cast<TfrmSQLLoader*>(d);
        w->show();
        w->btnNextClick();
        w->InpOutFolder->setText(out);
        w->cbxDataFile->setChecked(true);
        w->OptionClick();
        w->btnNextClick();
        return w->result();
    });
    command->trigger();
    const QString ctl = out + app + QStringLiteral(".LD_EMP.CTL");
    const QString dat = out + app + QStringLiteral(".LD_EMP.DAT");
    ASSERT_TRUE(QFile::exists(ctl));
    ASSERT_TRUE(QFile::exists(dat));
    {
        auto db = openSession(QStringLiteral("loaderTool2"), appLogon());
        db->ExecSQL(QStringLiteral("DELETE FROM LD_EMP"));
        db->ExecSQL(QStringLiteral("COMMIT"));
    }

    // The program writes its loader files in Shift-JIS; the loader reads them in the client's set.
    const QByteArray savedNls = qgetenv("NLS_LANG");
    qputenv("NLS_LANG", "JAPANESE_JAPAN.JA16SJIS");
    bool ended = false;
    // The runner returned here is the export lambda and is dropped. Storing it in previousRunner
    // would lose the one from before the test, and TearDown would then install a lambda that
    // refers to dead locals.
    zelvar::objecteditors::setDialogRunner([&](QWidget* d) {
        auto* w = static_cast<TfrmSQLLoader*>(d);
        w->show();
        w->rbLosder->setChecked(true);
        w->btnNextClick();
        w->InpCtlFile->setText(ctl);
        w->InpCtlFileExit();
        w->InpDataFile->setText(dat);
        w->InpProgram->setText(QStringLiteral(ZELVAR_BIN_DIR "/client/bin/sqlldr"));
        w->btnInitClick();
        QEventLoop loop;
        w->OnRunEnded = [&] {
            ended = true;
            loop.quit();
        };
        w->btnNextClick();
        // A quit() before exec() has no effect, so a run that already ended inside the click must
        // not enter the loop, or it would wait the full 60 seconds. The timer bounds a run that
        // never ends; ended then stays false and the test fails.
        if (w->Running()) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_EQ(w->CurrentPage(), TfrmSQLLoader::pgLog);
        const QString log = w->LogText->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("14 Rows successfully loaded."))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("0 Rows not loaded due to data errors.")))
            << log.toStdString();
        QApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(w, QStringLiteral("loader-tool-log")).isEmpty());
        const QList<ClippedText> clipped = findClippedTexts(w);
        EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
        return 0;
    });
    command->trigger();
    // A null array means the variable was not set at all, which differs from one set to an empty
    // value, so it is removed again instead of being set.
    if (savedNls.isNull())
        qunsetenv("NLS_LANG");
    else
        qputenv("NLS_LANG", savedNls);
    EXPECT_TRUE(ended);
    auto db = openSession(QStringLiteral("loaderTool3"), appLogon());
    TOCIQuery q;
    q.SetDatabaseName(db->DatabaseName());
    q.SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM LD_EMP WHERE ENAME = '山田'"));
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 1);
    q.Close();
    db->ExecSQL(QStringLiteral("DROP TABLE LD_EMP"));
}

} // namespace

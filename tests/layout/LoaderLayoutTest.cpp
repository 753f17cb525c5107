// The bulk loader wizard tried as a new user would: EMP chosen in the object browser,
// its control and data files written through the list's "SQLローダ" command, and then
// loaded again by the stand-in loader, with the log shown. Each page is saved as a
// screenshot and read for clipped texts.
#include "BrowserLayoutFixture.h"
#include "LayoutCheck.h"

#include "core/ObjectTypes.h"
#include "objecteditors/SQLLoader.h"
#include "objecteditors/ScriptFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

using namespace zelvar::test;

namespace {

void loaderLayoutTestShootFits(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(w, name).isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(w);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
}

class LoaderLayout : public BrowserLayoutFixture {
protected:
    void TearDown() override
    {
        zelvar::objecteditors::setDialogRunner(previousRunner);
        BrowserLayoutFixture::TearDown();
    }
    zelvar::objecteditors::DialogRunner previousRunner;
};

TEST_F(LoaderLayout, EmpFilesWrittenFromTheBrowserAndLoaded)
{
    REQUIRE_SERVER();
    TfrmObjectList* b = openOwnTables();
    ASSERT_NE(b, nullptr);
    const QString app = appLogon().user.toUpper();
    int emp = -1;
    for (int i = 0; i < b->ItemCount(); ++i)
        if (b->Item(i).Fields[0] == QLatin1String("EMP")) emp = i;
    ASSERT_GE(emp, 0);
    b->SelectItem(emp);

    // The command is there once the wizard is registered.
    QAction* command = b->ListAction(zelvar::browser::listItem::Loader);
    ASSERT_NE(command, nullptr);
    b->ListViewPopupPopup();
    EXPECT_FALSE(command->isEnabled());
    zelvar::objecteditors::registerSQLLoaderWizard();
    registered << QStringLiteral("TfrmSQLLoader");
    b->ListViewPopupPopup();
    EXPECT_TRUE(command->isEnabled());

    // The files of EMP: control file and a separate data file in a new folder.
    messages.setAnswer(zelvar::platform::IDYES);
    const QString out = tmp.file(QStringLiteral("LOADER/"));
    previousRunner = zelvar::objecteditors::setDialogRunner([&](QWidget* d) {
        auto* w = static_cast<TfrmSQLLoader*>(d);
        w->show();
        loaderLayoutTestShootFits(w, QStringLiteral("loader-1-mode"));
        w->btnNextClick();
        w->InpOutFolder->setText(out);
        w->cbxDataFile->setChecked(true);
        w->OptionClick();
        loaderLayoutTestShootFits(w, QStringLiteral("loader-2-export"));
        w->btnNextClick();
        return w->result();
    });
    command->trigger();
    const QString ctl = out + app + QStringLiteral(".EMP.CTL");
    const QString dat = out + app + QStringLiteral(".EMP.DAT");
    EXPECT_TRUE(QFile::exists(ctl));
    EXPECT_TRUE(QFile::exists(dat));

    // And loaded by the stand-in loader.
    bool ended = false;
    zelvar::objecteditors::setDialogRunner([&](QWidget* d) {
        auto* w = static_cast<TfrmSQLLoader*>(d);
        w->show();
        w->rbLosder->setChecked(true);
        w->btnNextClick();
        w->InpCtlFile->setText(ctl);
        w->InpCtlFileExit();
        w->InpDataFile->setText(dat);
        w->InpProgram->setText(QStringLiteral(ZELVAR_STANDIN_SQLLDR));
        w->btnInitClick();
        loaderLayoutTestShootFits(w, QStringLiteral("loader-3-load"));
        QEventLoop loop;
        w->OnRunEnded = [&] {
            ended = true;
            loop.quit();
        };
        w->btnNextClick();
        if (w->Running()) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_EQ(w->CurrentPage(), TfrmSQLLoader::pgLog);
        EXPECT_TRUE(w->LogText->toPlainText().contains(QStringLiteral("14 Rows successfully loaded.")))
            << w->LogText->toPlainText().toStdString();
        loaderLayoutTestShootFits(w, QStringLiteral("loader-4-log"));
        return 0;
    });
    command->trigger();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("LOAD.PAR")));
}

} // namespace

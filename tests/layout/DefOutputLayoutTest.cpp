// The table definition workbook tried as a new user would: EMP and DEPT chosen in the
// object browser, the list's "テーブル仕様書の出力" command, the dialog run with the
// definition file put in the base folder at first start, and the workbook it wrote opened
// by LibreOffice, whose pages are saved as pictures next to the dialog's screenshot.
#include "BrowserLayoutFixture.h"
#include "LayoutCheck.h"

#include "objecteditors/DefOutput.h"
#include "objecteditors/ScriptFiles.h"
#include "platform/Spreadsheet.h"
#include "shell/DefaultDefinition.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

using namespace zelvar::test;

namespace {

class DefOutputLayout : public BrowserLayoutFixture {
protected:
    void TearDown() override
    {
        zelvar::objecteditors::setDialogRunner(previousRunner);
        BrowserLayoutFixture::TearDown();
    }
    zelvar::objecteditors::DialogRunner previousRunner;
};

// Runs a program to its end; false (with what it said) when it fails.
bool runTool(const QString& program, const QStringList& args, const QString& folder, QString& said)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    const bool ended = p.waitForFinished(240000);
    said = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST_F(DefOutputLayout, EmpAndDeptFromTheBrowserOpenedInLibreOffice)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(zelvar::shell::placeDefaultDefinitionFile(BaseFolder));
    TfrmObjectList* b = openOwnTables();
    ASSERT_NE(b, nullptr);
    b->lvReport->selectionModel()->clearSelection();
    for (int i = 0; i < b->ItemCount(); ++i)
        if (b->Item(i).Fields[0] == QLatin1String("EMP") || b->Item(i).Fields[0] == QLatin1String("DEPT"))
            b->lvReport->selectionModel()->select(b->lvReport->model()->index(i, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(b->SelectedItems().size(), 2);
    b->activateWindow();
    b->lvReport->setFocus();
    QApplication::processEvents();

    zelvar::objecteditors::registerDefOutputDialog();
    registered << QStringLiteral("TfrmDefOutput");
    QAction* command = b->ListAction(zelvar::browser::listItem::TableSpec);
    ASSERT_NE(command, nullptr);
    b->ListViewPopupPopup();
    ASSERT_TRUE(command->isEnabled());

    const QString out = tmp.file(QStringLiteral("EMP_DEPT.XLSX"));
    bool ran = false;
    previousRunner = zelvar::objecteditors::setDialogRunner([&](QWidget* d) {
        auto* w = static_cast<TfrmDefOutput*>(d);
        w->show();
        QApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(w, QStringLiteral("defoutput-1-dialog")).isEmpty());
        const QList<ClippedText> clipped = findClippedTexts(w);
        EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
        w->OutputFileName->setText(out);
        w->btnOK->click();
        ran = true;
        return w->result();
    });
    command->trigger();
    ASSERT_TRUE(ran);
    ASSERT_TRUE(QFile::exists(out));
    {
        zelvar::platform::SpreadsheetApplication excel;
        const QStringList sheets = excel.Open(out)->WorksheetNames();
        EXPECT_TRUE(sheets.contains(QStringLiteral("EMP"))) << sheets.join(',').toStdString();
        EXPECT_TRUE(sheets.contains(QStringLiteral("DEPT"))) << sheets.join(',').toStdString();
    }

    // LibreOffice opens the workbook; its pages are turned into pictures to look at.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    const QString toPng = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (office.isEmpty() || toPng.isEmpty()) GTEST_SKIP() << "LibreOffice or pdftoppm is not installed";
    QString said;
    ASSERT_TRUE(runTool(office,
                        {QStringLiteral("-env:UserInstallation=file://") + tmp.file(QStringLiteral("profile")),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                         QStringLiteral("--outdir"), tmp.path(), out},
                        tmp.path(), said))
        << said.toStdString();
    const QString pdf = tmp.file(QStringLiteral("EMP_DEPT.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << said.toStdString();
    QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (shots.isEmpty()) shots = QDir::tempPath();
    QDir().mkpath(shots);
    ASSERT_TRUE(runTool(toPng,
                        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), pdf,
                         shots + QStringLiteral("/defoutput-2-libreoffice")},
                        tmp.path(), said))
        << said.toStdString();
    const QStringList pages =
        QDir(shots).entryList({QStringLiteral("defoutput-2-libreoffice*.png")}, QDir::Files, QDir::Name);
    EXPECT_GE(pages.size(), 2) << pages.join(',').toStdString();
}

} // namespace

// The print preview of a demo table, shown for real: saved as a screenshot and read for
// texts that do not fit.
#include "oci/PackFixture.h"

#include "LayoutCheck.h"

#include "components/DBVGrid.h"
#include "components/PreviewForm.h"
#include "core/SettingsWindow.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

using namespace zelvar::test;

// Feeds a grid from a query on EMP and checks the preview made from it for clipped texts and for
// opening on page 1. The program's shared printer is first set to write a PDF into a temporary
// folder on A4 landscape, so the pages do not depend on the printers of the machine. Locals are
// destroyed in reverse order, so the form goes before the grid it was given, and the grid before
// its source and query.
TEST(PreviewLayout, PreviewOfTheEmployeeTable)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("PREVIEW"), appLogon());
    auto q = queryOn(db.get(), QStringLiteral("SELECT * FROM EMP ORDER BY EMPNO"));
    TDataSource source;
    source.SetDataSet(q.get());
    TVDBGrid grid;
    grid.SetDataSource(&source);
    grid.resize(600, 300);
    q->Open();
    QTemporaryDir dir;
    QPrinter& printer = zelvar::core::programPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("emp.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);

    PreviewWidth = 1000;
    PreviewHeight = 700;
    TfrmPreview form;
    form.SetGrid(&grid);
    form.SetTitle(appLogon().user + QStringLiteral(".EMP"));
    form.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString shot = saveScreenshot(&form, QStringLiteral("preview"));
    EXPECT_FALSE(shot.isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(&form);
    EXPECT_TRUE(clipped.isEmpty()) << shot.toStdString() << "\n" << describe(clipped).toStdString();
    EXPECT_EQ(form.Printer()->Page(), 1);
}

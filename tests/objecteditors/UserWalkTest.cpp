// The three windows as a new user meets them on the demo schema: the scripts of two
// demo tables written into one file, a table's script in the SQL display window, and
// EMP's rows exported to a workbook. With ZELVAR_SCREENSHOT_DIR set, each window is
// grabbed to a PNG there.
#include "ScriptDialogsFixture.h"

#include "components/DataSourceEx.h"
#include "components/EditorEx.h"
#include "components/SpreadsheetOutput.h"
#include "core/TableDdl.h"
#include "objecteditors/ExportData.h"
#include "objecteditors/ScriptOutput.h"
#include "objecteditors/ShowSQL.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

// Drives three dialogs the way a user would, on the schema the fixture provides. Each test
// prepares its input first (options, object list, DDL text or open query), then shows the dialog
// and passes it to grab. The export and script tests go on to click OK and check the file left on
// disk, while the display test checks only the text shown.
class UserWalkTest : public ScriptDialogsFixture {
protected:
    static void grab(QWidget* window, const QString& name)
    {
        const QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
        window->raise();
        window->activateWindow();
        // Handling one event can post others, such as layout and paint after a show, so the queue
        // is drained several times. This runs before the folder test, so the dialogs see the same
        // events with or without screenshots.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        window->grab().save(dir + QLatin1Char('/') + name);
    }
};

TEST_F(UserWalkTest, TwoDemoTablesIntoOneScriptFile)
{
    OptAddIndex = true;
    const QStringList objects = {QStringLiteral("0,DEPT,") + owner(), QStringLiteral("0,EMP,") + owner()};
    TfrmScriptOutput d;
    // The list is passed by address, so it is declared before the dialog and outlives it.
    d.SetObjectList(&objects);
    d.SetOwnerName(owner());
    d.show();
    grab(&d, QStringLiteral("script_output.png"));
    messages.setAnswer(IDYES);
    d.btnOKClick();
    const QString text = textOf(OptSqlFolder + owner() + QStringLiteral("_SCRIPT1.SQL"));
    const qsizetype dept = text.indexOf(QStringLiteral("CREATE TABLE \"DEPT\""));
    const qsizetype emp = text.indexOf(QStringLiteral("CREATE TABLE \"EMP\""));
    // indexOf gives -1 for a missing text. A found DEPT together with a larger position for EMP
    // proves that both are there, in list order.
    EXPECT_GE(dept, 0) << text.toStdString();
    EXPECT_GT(emp, dept);
    EXPECT_TRUE(text.contains(QStringLiteral("IX_EMP_DEPTNO")));
}

TEST_F(UserWalkTest, ATablesScriptInTheSqlDisplay)
{
    QStringList script;
    GetTableDdl(owner(), QStringLiteral("EMP"), false, true, false, script);
    ASSERT_FALSE(script.isEmpty());
    TfrmScript d(nullptr, owner(), QStringLiteral("EMP"), 0, script);
    d.resize(900, 560);
    d.show();
    EXPECT_TRUE(d.SQLText->text().contains(QStringLiteral("COMMENT ON TABLE")));
    grab(&d, QStringLiteral("sql_display.png"));
}

TEST_F(UserWalkTest, EmpRowsIntoAWorkbook)
{
    auto query = queryOn(dm->DB, QStringLiteral("SELECT * FROM EMP ORDER BY EMPNO"));
    query->Open();
    TDataSourceEx source;
    source.SetDataSet(query.get());
    source.ShowMessageBox = false;
    OptDefType = 1;
    messages.setAnswer(IDYES);
    TfrmExportData d;
    d.SetOwnerName(owner());
    d.SetObjectName(QStringLiteral("EMP"));
    d.SetDataSource(&source);
    d.show();
    grab(&d, QStringLiteral("export_data.png"));
    // The proposed name is the output folder plus the object name, with .XLSX under the OptDefType
    // of 1 set before the dialog was built. It is read before the click because the file check
    // needs it afterwards.
    const QString book = d.InpFileName->text();
    EXPECT_EQ(book, OptOutFolder + QStringLiteral("EMP.XLSX"));
    d.btnOKClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(zelvar::components::workbookSheetNames(book), QStringList{QStringLiteral("Sheet1")});
}

} // namespace

// Script printing: pages printed to PDF with header, page numbers and date, reserved
// words in red, an empty text on one page, the preview's zoom kept in [PrevForm], the
// host callback and the print of selected objects' scripts.
#include "MainFormFixture.h"

#include "shell/HostCallbacks.h"
#include "shell/MainServices.h"
#include "shell/ScriptPrinting.h"

#include "core/SettingsWindow.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

using namespace zelvar::test;
using namespace zelvar::shell;

namespace {

// Prints scripts through the program's shared printer into a PDF in a temporary folder and checks
// both the file and the prepared document. PrepareScriptPrint() fills the state behind
// scriptPrint(), and PrintScript() or the preview then works on that state, so a text has to be
// prepared before it is printed or its colours are read. Preview tests swap in a handler that
// receives the dialog, and they put the previous handler back afterwards. The second fixture
// starts from the main window and prints the scripts of objects selected in a tree.
class ScriptPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdf = folder.file(QStringLiteral("script.pdf"));
        QPrinter& printer = zelvar::core::programPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
    // The printer outlives the test, so a path into this test's temporary folder must not stay set
    // on it.
    void TearDown() override { zelvar::core::programPrinter().setOutputFileName(QString()); }
    // Counts page objects in the raw PDF bytes. The line feed in the pattern keeps the page tree's
    // "/Type /Pages" out of the count, and -1 tells a file that cannot be opened from one with 0
    // pages.
    int pdfPages() const
    {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly)) return -1;
        return int(file.readAll().count("/Type /Page\n"));
    }
    // The colour of the text at a position of the prepared document.
    static QColor colourAt(int position)
    {
        QTextCursor cursor(scriptPrint().Document());
        // charFormat() describes the character before the cursor, so the cursor goes one past the
        // wanted character: for position 0 it stands at 1.
        cursor.setPosition(position + 1);
        return cursor.charFormat().foreground().color();
    }

    TempFolder folder;
    QString pdf;
};

} // namespace

TEST_F(ScriptPrintingTest, ALongScriptGivesNumberedPagesWithHeaderAndDate)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("SELECT ename FROM emp WHERE empno = %1;").arg(i);
    PrepareScriptPrint(QStringLiteral("無題1 のスクリプト内容"), lines.join(u'\n'), true);
    const int pages = PrintScript();
    // 200 lines need three pages or more as long as fewer than 100 lines fit on an A4 page; the
    // exact number depends on the font, so only a lower limit is checked.
    EXPECT_GE(pages, 3);
    EXPECT_EQ(pdfPages(), pages);
    EXPECT_EQ(scriptPrint().HeaderText, QStringLiteral("[ 無題1 のスクリプト内容 ]"));
    EXPECT_TRUE(scriptPrint().FooterDateText.startsWith(QStringLiteral("作成日：")));
    EXPECT_EQ(TScriptPrint::PageNumberText(2, pages), QStringLiteral("2/%1").arg(pages));
    // reserved words red, names and numbers black
    const QString text = scriptPrint().Document()->toPlainText();
    EXPECT_EQ(colourAt(int(text.indexOf(QStringLiteral("SELECT")))), QColor(Qt::red));
    EXPECT_EQ(colourAt(int(text.indexOf(QStringLiteral("WHERE")))), QColor(Qt::red));
    EXPECT_NE(colourAt(int(text.indexOf(QStringLiteral("ename")))), QColor(Qt::red));
    // The trailing blank selects the table name and cannot match the beginning of empno.
    EXPECT_NE(colourAt(int(text.indexOf(QStringLiteral("emp ")))), QColor(Qt::red));
}

TEST_F(ScriptPrintingTest, DoubleByteTextKeepsTheColoursOnTheirWords)
{
    // Wide characters stand before FROM on both lines, so colour offsets counted in bytes instead
    // of characters would land beside the word.
    PrepareScriptPrint(QStringLiteral("t"), QStringLiteral("-- 社員の一覧\nSELECT 氏名 FROM 社員"), true);
    const QString text = scriptPrint().Document()->toPlainText();
    EXPECT_EQ(colourAt(int(text.indexOf(QStringLiteral("FROM")))), QColor(Qt::red));
    EXPECT_NE(colourAt(int(text.indexOf(QStringLiteral("氏名")))), QColor(Qt::red));
    // indexOf() finds the first 社員, which is the one in the comment line at index 3.
    EXPECT_NE(colourAt(int(text.indexOf(QStringLiteral("社員")))), QColor(Qt::red));
}

TEST_F(ScriptPrintingTest, WithoutColourNothingIsRedAndAnEmptyTextIsOnePage)
{
    PrepareScriptPrint(QStringLiteral("t"), QStringLiteral("SELECT 1 FROM DUAL"), false);
    // Position 0 is the S of SELECT, a word that is red when colour is asked for.
    EXPECT_NE(colourAt(0), QColor(Qt::red));
    PrepareScriptPrint(QStringLiteral("empty"), QString(), true);
    EXPECT_EQ(PrintScript(), 1);
    EXPECT_EQ(pdfPages(), 1);
}

TEST_F(ScriptPrintingTest, ZoomTypeReadsThreeModesAndWritesEachBackAsItself)
{
    // Pairs of stored number and zoom mode: 1 gives mode 1, 3 gives mode 2, and 0, 2 and the
    // unknown 7 all fall back to mode 0.
    const int read[][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {7, 0}};
    for (const auto& r : read)
        EXPECT_EQ(zoomModeFromSetting(r[0]), r[1]) << r[0];
    // The two number ranges differ, so this round trip is what keeps a saved zoom from changing at
    // the next load.
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(zoomModeFromSetting(settingFromZoomMode(mode)), mode);

    const QString savedConfig = ConfigFileName;
    ConfigFileName = folder.file(QStringLiteral("TELO.CFG"));
    {
        // The inner block ends the ini object before loadPreviewPlacement() reads the same file.
        TIniFile ini(ConfigFileName);
        ini.WriteInteger(QStringLiteral("PrevForm"), QStringLiteral("ZoomType"), 2);
        ini.WriteInteger(QStringLiteral("PrevForm"), QStringLiteral("Width"), 500);
        ini.WriteInteger(QStringLiteral("PrevForm"), QStringLiteral("Height"), 400);
    }
    loadPreviewPlacement();
    // The stored 2 is read as mode 0, which the preview below shows as FitToWidth.
    EXPECT_EQ(previewPlacement().ZoomMode, 0);
    // the preview opens with the placement and its zoom, and keeps what it closed with
    PrepareScriptPrint(QStringLiteral("t"), QStringLiteral("SELECT 1 FROM DUAL"), true);
    QSize shownSize;
    auto previous = setScriptPreviewHandler([&](QPrintPreviewDialog& dialog) {
        shownSize = dialog.size();
        auto* view = dialog.findChild<QPrintPreviewWidget*>();
        // ASSERT_NE leaves just the lambda here, not the test; the checks after PreviewScript()
        // still run.
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
        // Changes the zoom while the dialog is open, so that the mode kept afterwards, 1, can only
        // come from the dialog and not from the loaded file.
        view->fitInView();
    });
    PreviewScript(nullptr);
    setScriptPreviewHandler(previous);
    EXPECT_EQ(shownSize, QSize(500, 400));
    EXPECT_EQ(previewPlacement().ZoomMode, 1);
    savePreviewPlacement();
    EXPECT_EQ(
        TIniFile(ConfigFileName).ReadInteger(QStringLiteral("PrevForm"), QStringLiteral("ZoomType"), -1), 1);
    ConfigFileName = savedConfig;
}

TEST_F(ScriptPrintingTest, TheHostCallbackPreviewsTheText)
{
    installScriptPrinting();
    int previews = 0;
    auto previous = setScriptPreviewHandler([&](QPrintPreviewDialog&) { ++previews; });
    moduleServices().printPreview(QStringLiteral("モジュール"), QStringLiteral("BEGIN NULL; END;"), true);
    setScriptPreviewHandler(previous);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(scriptPrint().Title, QStringLiteral("モジュール"));
    // The callback table is shared by the whole program, so the entry is emptied for the tests
    // that follow.
    moduleServices().printPreview = nullptr;
}

namespace {
class PrintObjectScriptsTest : public MainFormFixture {
protected:
    void TearDown() override
    {
        objectScriptGenerator() = nullptr;
        zelvar::core::programPrinter().setOutputFileName(QString());
        MainFormFixture::TearDown();
    }
};
} // namespace

TEST_F(PrintObjectScriptsTest, EachSelectedObjectIsPrintedAloneUnderItsOwnTitle)
{
    QTreeWidget list;
    // Both items have to be selected at the same time, which a tree widget's single selection
    // would not allow.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const char* name : {"EMP", "DEPT"}) {
        auto* item = new QTreeWidgetItem(&list, {QLatin1String(name), QStringLiteral("ZELVAR")});
        item->setData(0, ImageIndexRole, 0);
        item->setSelected(true);
    }
    objectScriptGenerator() = [](const QString& owner, const QString& name, int) {
        return QStringList{QStringLiteral("CREATE TABLE %1.%2 (N NUMBER);").arg(owner, name)};
    };
    zelvar::core::programPrinter().setOutputFormat(QPrinter::PdfFormat);
    zelvar::core::programPrinter().setOutputFileName(tmp.file("objects.pdf"));
    int previews = 0;
    auto previous = setScriptPreviewHandler([&](QPrintPreviewDialog&) { ++previews; });
    // Two objects go straight to the printer, one document each.
    form().PrintObjectScripts(&list);
    EXPECT_EQ(previews, 0);
    // scriptPrint() holds the last document prepared; DEPT is the second item, so its title and
    // text remain after both have been printed.
    EXPECT_EQ(scriptPrint().Title, QStringLiteral("ZELVAR.DEPT のスクリプト内容"));
    EXPECT_EQ(scriptPrint().Document()->toPlainText(),
              QStringLiteral("CREATE TABLE ZELVAR.DEPT (N NUMBER);"));
    // One object is shown in the preview.
    list.topLevelItem(1)->setSelected(false);
    form().PrintObjectScripts(&list);
    // The handler refers to the local counter by reference and must be gone before the test
    // returns.
    setScriptPreviewHandler(previous);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(scriptPrint().Title, QStringLiteral("ZELVAR.EMP のスクリプト内容"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

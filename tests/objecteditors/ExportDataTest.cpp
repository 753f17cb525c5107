// The data export dialog over a data source of the embedded server: the format
// applied on opening (a stored index out of range included), the proposed names, the
// extension check and completion, the clipboard without a file, the sheets of an
// existing workbook, the INSERT script naming another schema's table, the settings
// kept, and its opener.
#include "ScriptDialogsFixture.h"

#include "components/DataSourceEx.h"
#include "components/SpreadsheetOutput.h"
#include "objecteditors/ExportData.h"
#include "platform/IniFile.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

class ExportDataTest : public ScriptDialogsFixture {
protected:
    void SetUp() override
    {
        ScriptDialogsFixture::SetUp();
        table(QStringLiteral("T_EXPORT"), QStringLiteral("ID NUMBER(5), ITEM VARCHAR2(20)"),
              {QStringLiteral("1, 'ペン'"), QStringLiteral("2, 'Note''s'")});
        query_ = queryOn(dm->DB, QStringLiteral("SELECT ID, ITEM FROM T_EXPORT ORDER BY ID"));
        query_->Open();
        source_ = std::make_unique<TDataSourceEx>();
        source_->SetDataSet(query_.get());
        source_->ShowMessageBox = false;
        QDir().mkpath(OptOutFolder);
    }
    std::unique_ptr<TfrmExportData> dialog(const QString& ownerName = QString())
    {
        auto d = std::make_unique<TfrmExportData>();
        d->SetOwnerName(ownerName);
        d->SetObjectName(QStringLiteral("ORDERS"));
        d->SetDataSource(source_.get());
        d->show();
        QApplication::processEvents();
        return d;
    }
    std::unique_ptr<TOCIQuery> query_;
    std::unique_ptr<TDataSourceEx> source_;
};

TEST_F(ExportDataTest, OpeningAppliesTheStoredFormatAndProposesItsFile)
{
    struct Case {
        int stored;
        QString caption;
        QString file;
        bool sheetShown;
    };
    const Case cases[] = {
        {5, QStringLiteral("データの出力 [スクリプト (INSERT文) 形式]"), QStringLiteral("ORDERS_DAT.SQL"),
         false},
        {1, QStringLiteral("データの出力 [Excel ブック 形式]"), QStringLiteral("ORDERS.XLSX"), true},
        {2, QStringLiteral("データの出力 [CSV (カンマ区切り) 形式]"), QStringLiteral("ORDERS.CSV"), false},
        {9, QStringLiteral("データの出力 [HTML 形式]"), QStringLiteral("ORDERS.HTML"), false},
        {-1, QStringLiteral("データの出力 [HTML 形式]"), QStringLiteral("ORDERS.HTML"), false},
    };
    for (const Case& c : cases) {
        OptDefType = c.stored;
        auto d = dialog();
        EXPECT_EQ(d->windowTitle(), c.caption) << c.stored;
        EXPECT_EQ(d->InpFileName->text(), OptOutFolder + c.file) << c.stored;
        EXPECT_EQ(d->InpSheetName->isVisible(), c.sheetShown) << c.stored;
        if (c.sheetShown) EXPECT_EQ(d->InpSheetName->currentText(), QStringLiteral("Sheet1"));
    }
}

TEST_F(ExportDataTest, ExtensionsAreCheckedAndCompleted)
{
    struct Case {
        int format;
        QString typed;
        QString written; // empty: refused
    };
    const Case cases[] = {
        {2, OptOutFolder + QStringLiteral("report.txt"), QString()},
        {0, OptOutFolder + QStringLiteral("report"), OptOutFolder + QStringLiteral("report.HTML")},
        {2, OptOutFolder + QStringLiteral("a.b.csv"), OptOutFolder + QStringLiteral("a.csv")},
        {2, QStringLiteral("bare.csv"), OptOutFolder + QStringLiteral("bare.csv")},
        {1, OptOutFolder + QStringLiteral("old.xls"), QString()},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        OptDefType = c.format;
        auto d = dialog();
        d->InpFileName->setText(c.typed);
        d->btnOKClick();
        if (c.written.isEmpty()) {
            EXPECT_TRUE(d->isVisible()) << c.typed.toStdString();
            ASSERT_FALSE(messages.shown.isEmpty());
            EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("拡張子 (")))
                << c.typed.toStdString();
        } else {
            EXPECT_FALSE(d->isVisible()) << c.typed.toStdString();
            EXPECT_EQ(d->InpFileName->text(), c.written);
            EXPECT_TRUE(QFileInfo::exists(c.written)) << c.written.toStdString();
        }
    }
}

TEST_F(ExportDataTest, MissingNamesAndAWrongCallStopTheStart)
{
    OptDefType = 1;
    auto d = dialog();
    d->InpFileName->clear();
    d->btnOKClick();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Book名が設定されていません！")});
    d->InpFileName->setText(OptOutFolder + QStringLiteral("b.xlsx"));
    d->InpSheetName->setEditText(QString());
    messages.shown.clear();
    d->btnOKClick();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Sheet名が設定されていません！")});

    // Neither a grid nor a data source: refused.
    messages.shown.clear();
    d->SetDataSource(nullptr);
    d->InpSheetName->setEditText(QStringLiteral("S"));
    d->btnOKClick();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("プログラムが正しく呼び出されていません｡")});
    EXPECT_TRUE(d->isVisible());
}

TEST_F(ExportDataTest, TheClipboardNeedsNoFileAndTheSettingsAreKept)
{
    OptDefType = 4;
    OptOutFolder = folder.file(QStringLiteral("MISSING/"));
    auto d = dialog();
    EXPECT_FALSE(d->InpFileName->isVisible());
    d->cbAddRecNo->setChecked(true);
    d->btnOKClick();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(messages.shown.isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(OptOutFolder));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("ペン")));
    auto ini = OpenConfigIni();
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Folder"), QStringLiteral("DefType"), -1), 4);
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("Folder"), QStringLiteral("AddRecNo"), false));
}

TEST_F(ExportDataTest, AnExistingWorkbookOffersItsSheetsAndTakesTheRows)
{
    const QString book = OptOutFolder + QStringLiteral("ORDERS.XLSX");
    zelvar::components::pasteIntoWorkbook(book, QStringLiteral("一覧"), false, QStringLiteral("a\tb\r\n"));
    zelvar::components::pasteIntoWorkbook(book, QStringLiteral("Extra"), true, QStringLiteral("c\r\n"));
    const QStringList sheets = zelvar::components::workbookSheetNames(book);
    ASSERT_EQ(sheets.size(), 2);
    OptDefType = 1;
    auto d = dialog();
    ASSERT_EQ(d->InpSheetName->count(), 2);
    EXPECT_EQ(d->InpSheetName->itemText(0), sheets[0]);
    EXPECT_EQ(d->InpSheetName->itemText(1), sheets[1]);
    EXPECT_EQ(d->InpSheetName->currentText(), sheets[0]);
    d->btnOKClick();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(zelvar::components::workbookSheetNames(book).contains(sheets[0]));
    EXPECT_TRUE(QFileInfo::exists(book + QStringLiteral(".~1~")));
}

TEST_F(ExportDataTest, TheInsertScriptNamesTheTablesOwnOwner)
{
    struct Case {
        QString ownerName;
        QString table;
    };
    const Case cases[] = {
        {QStringLiteral("OTHER"), QStringLiteral("OTHER.ORDERS")},
        {owner(), QStringLiteral("ORDERS")},
        {QString(), QStringLiteral("ORDERS")},
    };
    for (const Case& c : cases) {
        OptDefType = 5;
        auto d = dialog(c.ownerName);
        d->cbAddCommit->setChecked(true);
        const QString file = d->InpFileName->text();
        QFile::remove(file);
        d->btnOKClick();
        const QString text = textOf(file);
        EXPECT_TRUE(text.contains(QStringLiteral("INSERT INTO ") + c.table + QStringLiteral(" ")))
            << c.ownerName.toStdString() << "\n"
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("COMMIT")));
    }
}

TEST_F(ExportDataTest, TheOpenerHandsOverTheDataSource)
{
    zelvar::objecteditors::registerExportDataDialog();
    OptDefType = 2;
    onShow = [&](QWidget* w) {
        auto* d = static_cast<TfrmExportData*>(w);
        EXPECT_EQ(frmExportData, d);
        d->show();
        d->btnOKClick();
        return 1;
    };
    zelvar::shell::WindowArgs args;
    args.objectName = QStringLiteral("ORDERS");
    args.dataSource = source_.get();
    zelvar::shell::findWindowClass(QStringLiteral("TfrmExportData"))->showModal(args);
    EXPECT_EQ(frmExportData, nullptr);
    EXPECT_TRUE(textOf(OptOutFolder + QStringLiteral("ORDERS.CSV")).contains(QStringLiteral("ペン")));
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmExportData"));
}

} // namespace

// The table definition workbook output on the embedded server: the definition sheets of a
// table paged by the layout's column rows with its header on each page and its foreign
// keys and triggers on the last, the object list paged with running numbers, a view,
// a layout without keys, cancelling with Esc, the older .XLS names, sheet names the
// format refuses, a run without sheets, the checks before a run, and the opener.
#include "platform/LegacyWorkbooks.h"
#include "ScriptDialogsFixture.h"

#include "LayoutCheck.h"

#include "objecteditors/DefOutput.h"
#include "objecteditors/Excel.h"
#include "platform/Spreadsheet.h"
#include "shell/DefaultDefinition.h"
#include "shell/WindowOpeners.h"

#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

class DefOutputTest : public ScriptDialogsFixture {
protected:
    void SetUp() override
    {
        ScriptDialogsFixture::SetUp();
        // Default.def and its template in the base folder, as at first start.
        ASSERT_TRUE(zelvar::shell::placeDefaultDefinitionFile(BaseFolder));
    }
    TExcelObjectInfo info(const QString& name, const QString& type = QStringLiteral("TABLE")) const
    {
        TExcelObjectInfo o;
        o.ObjectName = name;
        o.Owner = owner();
        o.ObjectType = type;
        o.Comments = name + QStringLiteral("の説明");
        return o;
    }
    // A run of the dialog over the objects; the test may act while the run goes on.
    std::unique_ptr<TfrmDefOutput> dialog(const QList<TExcelObjectInfo>& objects, bool details = true)
    {
        objects_ = objects;
        auto d = std::make_unique<TfrmDefOutput>(nullptr, &objects_);
        d->SetWithDetails(details);
        d->show();
        QApplication::processEvents();
        return d;
    }
    void run(TfrmDefOutput& d, const QString& fileName, const QString& defFile = QString())
    {
        d.OutputFileName->setText(fileName);
        if (!defFile.isEmpty()) d.InpDefFile->setText(defFile);
        d.btnOK->click();
    }
    // A definition file beside the template: the layout lines given, naming the
    // template in its older form.
    QString definition(const QString& name, const QString& lines)
    {
        const QString path = BaseFolder + name;
        writeFile(path, ("[Initialization]\r\nFileName=DEF_TABLE.XLS\r\n" + lines).toUtf8());
        return path;
    }
    static QVariant cell(Worksheet* sheet, int row, int column) { return sheet->Cell(row, column); }

    QList<TExcelObjectInfo> objects_;
};

const QString kWideLayout = QStringLiteral(
    "[TableHeader]\r\nStartRow=2\r\nTableName=2\r\nTableComments=4\r\nTablespace=11\r\n"
    "[PrimaryKey]\r\nStartRow=3\r\nKeyTitle=1\r\nKeyName=2\r\nColName=4\r\n"
    "[Index]\r\nStartRow=4\r\nRowCount=3\r\nIndexKeyNo=1\r\nKeyName=2\r\nColName=4\r\n"
    "[Column]\r\nStartRow=9\r\nRowCount=35\r\nRowNo=1\r\nColumnName=2\r\nColumnComments=3\r\nDataType=4\r\n"
    "Length=5\r\nScale=6\r\nNullable=7\r\nPrimaryKey=8\r\nUnique=9\r\nForeignKey=10\r\nDefault=11\r\n"
    "Check=12\r\n"
    "[ForeignKey]\r\nStartRow=46\r\nRowCount=3\r\nForeignKeyNo=1\r\nKeyName=2\r\nColName=4\r\n"
    "ReferencesTable=6\r\nReferencesColName=8\r\n"
    "[Trigger]\r\nStartRow=46\r\nRowCount=3\r\nTriggerName=11\r\n"
    "[ObjectList1]\r\nStartRow=5\r\nRowCount=40\r\nRowNo=1\r\nObjectName=2\r\nComments=3\r\n");

TEST_F(DefOutputTest, EightyColumnsGiveThreePagesWithTheHeaderOnEachAndKeysOnTheLast)
{
    table(QStringLiteral("DO_PARENT"), QStringLiteral("ID NUMBER(4) PRIMARY KEY"));
    QStringList columns;
    for (int i = 1; i <= 80; ++i)
        columns << QStringLiteral("C%1 NUMBER(8,2)").arg(i, 2, 10, QLatin1Char('0'));
    columns[0] = QStringLiteral("C01 NUMBER(6) NOT NULL");
    columns[1] = QStringLiteral("C02 VARCHAR2(20) DEFAULT 'x' CONSTRAINT CK_DO_WIDE CHECK (C02 <> 'y')");
    columns[2] = QStringLiteral("C03 NUMBER(4) CONSTRAINT FK_DO_PARENT REFERENCES DO_PARENT");
    table(QStringLiteral("DO_WIDE"), columns.join(QStringLiteral(", ")) +
                                         QStringLiteral(", CONSTRAINT PK_DO_WIDE PRIMARY KEY (C01), "
                                                        "CONSTRAINT UK_DO_WIDE UNIQUE (C04)"));
    sql(QStringLiteral("CREATE INDEX IX_DO_WIDE ON DO_WIDE (C05, C06)"));
    sql(QStringLiteral("COMMENT ON TABLE DO_WIDE IS '幅広い表'"));
    sql(QStringLiteral("COMMENT ON COLUMN DO_WIDE.C01 IS '番号'"));
    sql(QStringLiteral("CREATE OR REPLACE TRIGGER TR_DO_WIDE BEFORE INSERT ON DO_WIDE FOR EACH ROW\nBEGIN\n"
                       "  NULL;\nEND;"));
    const QString def = definition(QStringLiteral("WIDE.DEF"), kWideLayout);
    auto d = dialog({info(QStringLiteral("DO_WIDE"))});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("テーブル仕様書の出力 [Excel 形式]"));
    EXPECT_EQ(d->OutputFileName->text(), BaseFolder + QStringLiteral("DOC/DO_WIDE.XLSX"));
    EXPECT_EQ(d->InpDefFile->text(), BaseFolder + QStringLiteral("Default.def"));
    EXPECT_FALSE(d->gbOption->isVisible()); // one object: only its definition
    const QString out = folder.file(QStringLiteral("DOC/DO_WIDE.XLSX"));
    messages.setAnswer(IDYES); // the output folder is made
    run(*d, out, def);
    ASSERT_TRUE(QFileInfo::exists(out)) << shownTexts().join(u'\n').toStdString();
    EXPECT_EQ(d->result(), QDialog::Accepted);

    SpreadsheetApplication app;
    Worksheet* tpl = app.Open(BaseFolder + QStringLiteral("DEF_TABLE.XLSX"))->Worksheets(QStringLiteral("TABLEDEF"));
    Workbook* book = app.Open(out);
    ASSERT_EQ(book->WorksheetNames(), (QStringList{QStringLiteral("DO_WIDE (1)"), QStringLiteral("DO_WIDE (2)"),
                                                   QStringLiteral("DO_WIDE (3)")}));
    EXPECT_EQ(book->ActiveSheet()->Name(), QStringLiteral("DO_WIDE (1)"));
    const int rows[] = {35, 35, 10};
    for (int s = 1; s <= 3; ++s) {
        Worksheet* sheet = book->Worksheets(s);
        SCOPED_TRACE(sheet->Name().toStdString());
        EXPECT_EQ(cell(sheet, 2, 2), QVariant(QStringLiteral("DO_WIDE")));
        EXPECT_EQ(cell(sheet, 2, 4), QVariant(QStringLiteral("幅広い表")));
        EXPECT_EQ(cell(sheet, 3, 1), QVariant(QStringLiteral("主ｷｰ")));
        EXPECT_EQ(cell(sheet, 3, 2), QVariant(QStringLiteral("PK_DO_WIDE")));
        EXPECT_EQ(cell(sheet, 3, 4), QVariant(QStringLiteral("C01")));
        EXPECT_EQ(cell(sheet, 4, 1), QVariant(QStringLiteral("ｷｰ1")));
        EXPECT_EQ(cell(sheet, 4, 2), QVariant(QStringLiteral("IX_DO_WIDE")));
        EXPECT_EQ(cell(sheet, 4, 4), QVariant(QStringLiteral("C05, C06")));
        EXPECT_EQ(cell(sheet, 9 + rows[s - 1] - 1, 1), QVariant(double((s - 1) * 35 + rows[s - 1])));
        EXPECT_FALSE(cell(sheet, 9 + rows[s - 1], 2).isValid());
        // The template's formats are there on every page.
        EXPECT_NE(sheet->CellStyle(9, 2), 0);
        EXPECT_EQ(sheet->MergedCells(), tpl->MergedCells());
        EXPECT_FALSE(sheet->MergedCells().isEmpty());
        EXPECT_EQ(sheet->ColumnWidth(2), tpl->ColumnWidth(2));
        EXPECT_EQ(cell(sheet, 46, 1).isValid(), s == 3);
        EXPECT_EQ(cell(sheet, 46, 11).isValid(), s == 3);
    }
    Worksheet* first = book->Worksheets(1);
    EXPECT_EQ(cell(first, 9, 2), QVariant(QStringLiteral("C01")));
    EXPECT_EQ(cell(first, 9, 3), QVariant(QStringLiteral("番号")));
    EXPECT_EQ(cell(first, 9, 4), QVariant(QStringLiteral("NUMBER")));
    EXPECT_EQ(cell(first, 9, 5), QVariant(6.0));
    EXPECT_EQ(cell(first, 9, 6), QVariant(0.0));
    EXPECT_EQ(cell(first, 9, 7), QVariant(QStringLiteral("Y")));
    EXPECT_EQ(cell(first, 9, 8), QVariant(1.0));
    EXPECT_EQ(cell(first, 10, 5), QVariant(20.0));
    EXPECT_EQ(cell(first, 10, 8), QVariant(0.0));
    EXPECT_FALSE(cell(first, 10, 7).isValid());
    EXPECT_EQ(cell(first, 10, 11), QVariant(QStringLiteral("x")));
    EXPECT_TRUE(cell(first, 10, 12).toString().contains(QStringLiteral("C02")));
    EXPECT_EQ(cell(first, 11, 10), QVariant(QStringLiteral("FK1")));
    EXPECT_EQ(cell(first, 12, 9), QVariant(QStringLiteral("Y")));
    EXPECT_EQ(cell(first, 16, 5), QVariant(8.0));
    EXPECT_EQ(cell(first, 16, 6), QVariant(2.0));
    Worksheet* last = book->Worksheets(3);
    EXPECT_EQ(cell(last, 46, 1), QVariant(QStringLiteral("FK1")));
    EXPECT_EQ(cell(last, 46, 2), QVariant(QStringLiteral("FK_DO_PARENT")));
    EXPECT_EQ(cell(last, 46, 4), QVariant(QStringLiteral("C03")));
    EXPECT_TRUE(cell(last, 46, 6).toString().endsWith(QStringLiteral("DO_PARENT")));
    EXPECT_FALSE(cell(last, 46, 6).toString().contains(u'"'));
    EXPECT_EQ(cell(last, 46, 8), QVariant(QStringLiteral("ID")));
    EXPECT_EQ(cell(last, 46, 11), QVariant(QStringLiteral("TR_DO_WIDE")));
}

TEST_F(DefOutputTest, FortyOneObjectsGiveTwoListSheetsNumberedOnFromFortyOne)
{
    table(QStringLiteral("DO_ONE"), QStringLiteral("ID NUMBER(4)"));
    QList<TExcelObjectInfo> objects;
    for (int i = 1; i <= 41; ++i) {
        TExcelObjectInfo o = info(i == 41 ? QStringLiteral("DO_ONE") : QStringLiteral("DO_GONE_%1").arg(i));
        o.Created = QStringLiteral("2024/01/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        objects << o;
    }
    auto d = dialog(objects);
    EXPECT_TRUE(d->gbOption->isVisible());
    EXPECT_EQ(d->OutputFileName->text(), BaseFolder + QStringLiteral("DOC/テーブル仕様書.XLSX"));
    d->cbObjectList->setChecked(true);
    const QString out = folder.file(QStringLiteral("list.xlsx"));
    run(*d, out, definition(QStringLiteral("LIST.DEF"), kWideLayout));
    ASSERT_TRUE(QFileInfo::exists(out)) << shownTexts().join(u'\n').toStdString();

    SpreadsheetApplication app;
    Workbook* book = app.Open(out);
    // The forty objects that are gone make no definition sheet.
    ASSERT_EQ(book->WorksheetNames(), (QStringList{QStringLiteral("テーブル一覧 (1)"),
                                                   QStringLiteral("テーブル一覧 (2)"), QStringLiteral("DO_ONE")}));
    Worksheet* first = book->Worksheets(1);
    EXPECT_EQ(cell(first, 5, 1), QVariant(1.0));
    EXPECT_EQ(cell(first, 5, 2), QVariant(QStringLiteral("DO_GONE_1")));
    EXPECT_EQ(cell(first, 44, 1), QVariant(40.0));
    Worksheet* second = book->Worksheets(2);
    EXPECT_EQ(cell(second, 5, 1), QVariant(41.0));
    EXPECT_EQ(cell(second, 5, 2), QVariant(QStringLiteral("DO_ONE")));
    EXPECT_EQ(cell(second, 5, 3), QVariant(QStringLiteral("DO_ONEの説明")));
    EXPECT_FALSE(cell(second, 6, 1).isValid());
}

TEST_F(DefOutputTest, AViewShowsItsMarkAndColumnsWithoutKeysAndTheDefaultLayoutIsUsed)
{
    table(QStringLiteral("DO_BASE"), QStringLiteral("ID NUMBER(4) PRIMARY KEY, NAME VARCHAR2(10)"));
    sql(QStringLiteral("CREATE OR REPLACE VIEW DO_VIEW AS SELECT ID, NAME FROM DO_BASE"));
    auto d = dialog({info(QStringLiteral("DO_BASE")), info(QStringLiteral("DO_VIEW"), QStringLiteral("VIEW"))},
                    false);
    d->cbObjectList->setChecked(true);
    const QString out = folder.file(QStringLiteral("view.xlsx"));
    run(*d, out); // Default.def with its DEF_TABLE.XLSX
    ASSERT_TRUE(QFileInfo::exists(out)) << shownTexts().join(u'\n').toStdString();
    SpreadsheetApplication app;
    Workbook* book = app.Open(out);
    ASSERT_EQ(book->WorksheetNames(),
              (QStringList{QStringLiteral("テーブル一覧"), QStringLiteral("DO_BASE"), QStringLiteral("DO_VIEW")}));
    Worksheet* list = book->Worksheets(1);
    EXPECT_EQ(cell(list, 6, 2), QVariant(QStringLiteral("DO_VIEW")));
    EXPECT_EQ(cell(list, 6, 5), QVariant(QStringLiteral("VIEW")));
    Worksheet* base = book->Worksheets(2);
    EXPECT_EQ(cell(base, 3, 1), QVariant(QStringLiteral("主ｷｰ")));
    EXPECT_EQ(cell(base, 9, 8), QVariant(1.0));
    Worksheet* view = book->Worksheets(3);
    EXPECT_EQ(cell(view, 2, 2), QVariant(QStringLiteral("DO_VIEW [VIEW]")));
    EXPECT_EQ(cell(view, 9, 2), QVariant(QStringLiteral("ID")));
    EXPECT_EQ(cell(view, 10, 2), QVariant(QStringLiteral("NAME")));
    for (int row = 3; row <= 6; ++row)
        for (int column = 1; column <= 11; ++column)
            EXPECT_FALSE(cell(view, row, column).isValid()) << row << "," << column;
    EXPECT_EQ(cell(view, 9, 8), QVariant(0.0)); // no key position
    for (int column = 1; column <= 13; ++column)
        EXPECT_FALSE(cell(view, 41, column).isValid()) << column;
}

// The extent sizes of the table and its key are written in kilobytes.
TEST_F(DefOutputTest, ExtentSizesAreWrittenInKilobytes)
{
    table(QStringLiteral("DO_SIZED"), QStringLiteral("ID NUMBER(4) CONSTRAINT PK_DO_SIZED PRIMARY KEY"));
    const QString def =
        definition(QStringLiteral("SIZES.DEF"),
                   QStringLiteral("[TableHeader]\r\nStartRow=2\r\nTableName=2\r\nInitial=5\r\nNext=6\r\n"
                                  "[PrimaryKey]\r\nStartRow=3\r\nKeyName=2\r\nInitial=5\r\nNext=6\r\n"));
    auto d = dialog({info(QStringLiteral("DO_SIZED"))});
    const QString out = folder.file(QStringLiteral("sizes.xlsx"));
    run(*d, out, def);
    ASSERT_TRUE(QFileInfo::exists(out)) << shownTexts().join(u'\n').toStdString();
    auto kb = [&](const QString& query) {
        auto q = dm->CreateQuery();
        q->SQL.SetText(query);
        q->Open();
        return std::floor(q->Fields(0)->AsFloat() / 1024);
    };
    const double tableInitial =
        kb(QStringLiteral("SELECT INITIAL_EXTENT FROM USER_TABLES WHERE TABLE_NAME = 'DO_SIZED'"));
    const double keyNext =
        kb(QStringLiteral("SELECT NEXT_EXTENT FROM USER_INDEXES WHERE INDEX_NAME = 'PK_DO_SIZED'"));
    ASSERT_GT(tableInitial, 1.0);
    ASSERT_GT(keyNext, 1.0);
    SpreadsheetApplication app;
    Worksheet* sheet = app.Open(out)->Worksheets(1);
    EXPECT_EQ(cell(sheet, 2, 5), QVariant(tableInitial));
    EXPECT_EQ(cell(sheet, 3, 2), QVariant(QStringLiteral("PK_DO_SIZED")));
    EXPECT_EQ(cell(sheet, 3, 6), QVariant(keyNext));
}

TEST_F(DefOutputTest, ALayoutWithoutKeysMakesNamedSheetsWithoutCells)
{
    table(QStringLiteral("DO_PLAIN"), QStringLiteral("ID NUMBER(4) PRIMARY KEY"));
    auto d = dialog({info(QStringLiteral("DO_PLAIN"))});
    const QString out = folder.file(QStringLiteral("plain.xlsx"));
    run(*d, out, definition(QStringLiteral("EMPTY.DEF"), QString()));
    ASSERT_TRUE(QFileInfo::exists(out)) << shownTexts().join(u'\n').toStdString();
    SpreadsheetApplication app;
    Workbook* book = app.Open(out);
    ASSERT_EQ(book->WorksheetNames(), QStringList{QStringLiteral("DO_PLAIN")});
    SpreadsheetApplication templateApp;
    Worksheet* tpl = templateApp.Open(BaseFolder + QStringLiteral("DEF_TABLE.XLSX"))->Worksheets(3);
    EXPECT_EQ(book->Worksheets(1)->Cells(), tpl->Cells()); // the template's captions only
}

TEST_F(DefOutputTest, ALayoutPastTheSheetsEndEndsTheRunUnsavedWithAMessage)
{
    // Rows counted on from the largest integer stay past the sheet's end instead of
    // wrapping round.
    table(QStringLiteral("DO_IX"), QStringLiteral("A NUMBER(4), B NUMBER(4), C NUMBER(4)"));
    sql(QStringLiteral("CREATE INDEX IX_DO_IX_A ON DO_IX (A)"));
    sql(QStringLiteral("CREATE INDEX IX_DO_IX_B ON DO_IX (B)"));
    auto d = dialog({info(QStringLiteral("DO_IX"))});
    const QString out = folder.file(QStringLiteral("past.xlsx"));
    run(*d, out,
        definition(QStringLiteral("PAST.DEF"), QStringLiteral("[Index]\r\nStartRow=2147483647\r\nRowCount=3\r\nKeyName=2\r\n")));
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("セル (16777216, 2) はシートの範囲外です。")});
    EXPECT_FALSE(d->isVisible());
}

TEST_F(DefOutputTest, EscDuringTheDefinitionsWritesNothingAndTheOldFileStaysAsItsBackup)
{
    table(QStringLiteral("DO_A"), QStringLiteral("ID NUMBER(4)"));
    table(QStringLiteral("DO_B"), QStringLiteral("ID NUMBER(4)"));
    const QString out = folder.file(QStringLiteral("esc.xlsx"));
    writeFile(out, "old workbook");
    auto d = dialog({info(QStringLiteral("DO_A")), info(QStringLiteral("DO_B"))});
    // Esc arrives while the first object's sheet is done.
    QObject::connect(d->ProgressBar, &QProgressBar::valueChanged, d.get(), [&d](int value) {
        if (value > 0 && d->Running())
            QApplication::postEvent(d.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    messages.setAnswer(IDYES); // replace the existing file
    run(*d, out);
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(readFile(out + QStringLiteral(".~1~")), QByteArray("old workbook"));
    EXPECT_FALSE(d->isVisible()); // the run closed the dialog
    EXPECT_FALSE(d->Running());
    // Without a run Esc closes the dialog as cancel.
    auto again = dialog({info(QStringLiteral("DO_A"))});
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(again.get(), &esc);
    EXPECT_EQ(again->result(), QDialog::Rejected);
}

TEST_F(DefOutputTest, ChecksBeforeARunLeaveTheDialogOpenAndUnchanged)
{
    table(QStringLiteral("DO_A"), QStringLiteral("ID NUMBER(4)"));
    const QString out = folder.file(QStringLiteral("checks.xlsx"));
    // A file far larger than any layout is refused unread.
    const QString huge = folder.file(QStringLiteral("HUGE.DEF"));
    writeFile(huge, QByteArray("[Initialization]\r\nFileName=DEF_TABLE.XLSX\r\n") +
                        QByteArray(2 * 1024 * 1024, ';'));
    const struct {
        QString file;
        QString def;
        bool list;
        bool defs;
        QString message;
    } cases[] = {
        {QString(), BaseFolder + QStringLiteral("Default.def"), false, true,
         QStringLiteral("「出力ファイル名」 が、設定されていません！")},
        {out, QString(), false, true, QStringLiteral("「定義ファイル」 が、設定されていません！")},
        {out, BaseFolder + QStringLiteral("NONE.DEF"), false, true,
         QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(BaseFolder + QStringLiteral("NONE.DEF"))},
        {out, BaseFolder + QStringLiteral("Default.def"), false, false,
         QStringLiteral("「出力オプション」 が、設定されていません！")},
        {out, huge, false, true, QStringLiteral("ファイル ｢%1｣ は大きすぎるため、定義ファイルとして読めません。").arg(huge)},
    };
    for (const auto& c : cases) {
        auto d = dialog({info(QStringLiteral("DO_A")), info(QStringLiteral("DO_A"))});
        d->OutputFileName->setText(c.file);
        d->InpDefFile->setText(c.def);
        d->cbObjectList->setChecked(c.list);
        d->cbTableDef->setChecked(c.defs);
        messages.shown.clear();
        d->btnOK->click();
        EXPECT_EQ(shownTexts(), QStringList{c.message});
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->btnOK->isEnabled());
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // An existing file that is not to be replaced stops the run.
    writeFile(out, "keep");
    auto d = dialog({info(QStringLiteral("DO_A"))});
    messages.setAnswer(IDNO);
    messages.shown.clear();
    run(*d, out);
    EXPECT_EQ(readFile(out), QByteArray("keep"));
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("警告"));
}

TEST_F(DefOutputTest, TemplatesOfTheOlderFormatAndRunsWithoutSheetsAreExplained)
{
    table(QStringLiteral("DO_A"), QStringLiteral("ID NUMBER(4)"));
    // A damaged legacy .xls template (a compound file's signature alone) is named as what it
    // is, with what kept it from being read; without LibreOffice, that it is missing.
    const QString legacyFolder = folder.file(QStringLiteral("legacy/"));
    QDir().mkpath(legacyFolder);
    writeFile(legacyFolder + QStringLiteral("DEF_TABLE.XLS"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    writeFile(legacyFolder + QStringLiteral("OLD.DEF"), "[Initialization]\r\nFileName=DEF_TABLE.XLS\r\n");
    const QString out = folder.file(QStringLiteral("never.xlsx"));
    const QByteArray path = qgetenv("PATH");
    for (bool office : {true, false}) {
        if (office && zelvar::platform::officeConverterPath().isEmpty()) continue;
        if (!office) qputenv("PATH", legacyFolder.toLocal8Bit());
        messages.shown.clear();
        auto d = dialog({info(QStringLiteral("DO_A"))});
        run(*d, out, legacyFolder + QStringLiteral("OLD.DEF"));
        qputenv("PATH", path);
        ASSERT_EQ(shownTexts().size(), 1);
        EXPECT_FALSE(QFileInfo::exists(out));
        // LibreOffice reads the damaged file as an empty workbook: the template's sheets are
        // missing, as the message says.
        if (office) continue;
        EXPECT_TRUE(shownTexts().first().contains(QStringLiteral("旧形式 (.xls)"))) << shownTexts().first().toStdString();
        EXPECT_TRUE(shownTexts().first().contains(QStringLiteral("LibreOffice (soffice) が見つかりません")))
            << shownTexts().first().toStdString();
        EXPECT_TRUE(d->isVisible());
    }

    // Every object gone: no sheet, no file, and a message saying so.
    auto gone = dialog({info(QStringLiteral("DO_NOT_THERE"))});
    messages.shown.clear();
    run(*gone, out);
    EXPECT_FALSE(QFileInfo::exists(out));
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts().first().contains(QStringLiteral("作成しませんでした")));
}

// A legacy .xls template (the default template saved in the older format) gives a
// workbook, written as .XLS where the name asks for it: both go through LibreOffice.
TEST_F(DefOutputTest, LegacyTemplatesAndOutputGoThroughLibreOffice)
{
    if (zelvar::platform::officeConverterPath().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    table(QStringLiteral("DO_A"), QStringLiteral("ID NUMBER(4)"));
    const QString legacyFolder = folder.file(QStringLiteral("legacyok/"));
    QDir().mkpath(legacyFolder);
    const QString converted = zelvar::platform::convertWorkbookFile(BaseFolder + QStringLiteral("DEF_TABLE.XLSX"),
                                                                    QStringLiteral("xls"), legacyFolder);
    ASSERT_TRUE(zelvar::platform::isLegacyWorkbookFile(converted));
    QFile::copy(BaseFolder + QStringLiteral("Default.def"), legacyFolder + QStringLiteral("OLD.DEF"));
    {
        QFile def(legacyFolder + QStringLiteral("OLD.DEF"));
        ASSERT_TRUE(def.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(def.readAll());
        def.close();
        text.replace(QRegularExpression(QStringLiteral("FileName=[^\\r\\n]*"), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("FileName=") + QFileInfo(converted).fileName());
        writeFile(legacyFolder + QStringLiteral("OLD.DEF"), text.toUtf8());
    }
    const QString out = folder.file(QStringLiteral("legacy-out.XLS"));
    auto d = dialog({info(QStringLiteral("DO_A"))});
    run(*d, out, legacyFolder + QStringLiteral("OLD.DEF"));
    ASSERT_TRUE(QFileInfo::exists(out)) << shownTexts().join(u'\n').toStdString();
    EXPECT_TRUE(zelvar::platform::isLegacyWorkbookFile(out));
    SpreadsheetApplication app;
    EXPECT_TRUE(app.Open(out)->WorksheetNames().contains(QStringLiteral("DO_A")));
}

TEST_F(DefOutputTest, SheetNamesTheFormatRefusesAreCutCleanedAndKeptApart)
{
    EXPECT_EQ(TfrmDefOutput::SheetNameOf(QStringLiteral("A[1]:B*C?D/E\\F")), QStringLiteral("A_1__B_C_D_E_F"));
    const QString longName = QStringLiteral("T234567890123456789012345678901234567890");
    EXPECT_EQ(TfrmDefOutput::SheetNameOf(longName), longName.left(31));
    EXPECT_EQ(TfrmDefOutput::SheetNameOf(longName, QStringLiteral(" (12)")), longName.left(26) + QStringLiteral(" (12)"));
    EXPECT_EQ(TfrmDefOutput::SheetNameOf(QStringLiteral("'X'")), QStringLiteral("X"));
    EXPECT_EQ(TfrmDefOutput::FileNameOf(QStringLiteral("../A/B")), QStringLiteral(".._A_B"));

    // One object listed twice gets two sheets of distinct names.
    table(QStringLiteral("DO_A"), QStringLiteral("ID NUMBER(4)"));
    auto d = dialog({info(QStringLiteral("DO_A")), info(QStringLiteral("DO_A"))});
    const QString out = folder.file(QStringLiteral("twice.xlsx"));
    run(*d, out);
    ASSERT_TRUE(QFileInfo::exists(out)) << shownTexts().join(u'\n').toStdString();
    EXPECT_EQ(readWorkbookSheetNames(out), (QStringList{QStringLiteral("DO_A"), QStringLiteral("DO_A_2")}));
}

TEST_F(DefOutputTest, TheDialogShowsItsTextsWhole)
{
    auto d = dialog({info(QStringLiteral("EMP")), info(QStringLiteral("DEPT"))});
    d->pnlStatus->show();
    d->lblStatus->setText(QStringLiteral("テーブル定義書 作成中..."));
    d->ProgressBar->setValue(50);
    d->ProgressBar->show();
    d->adjustSize();
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(d.get(), QStringLiteral("def_output")).isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(d.get());
    EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
}

TEST_F(DefOutputTest, TheOpenerHandsOverElevenTextsPerObject)
{
    table(QStringLiteral("DO_A"), QStringLiteral("ID NUMBER(4)"));
    zelvar::objecteditors::registerDefOutputDialog();
    TfrmDefOutput* shown = nullptr;
    onShow = [&shown](QWidget* w) {
        shown = dynamic_cast<TfrmDefOutput*>(w);
        if (shown) {
            EXPECT_EQ(frmDefOutput, shown);
            EXPECT_EQ(shown->OutputFileName->text(), BaseFolder + QStringLiteral("DOC/DO_A.XLSX"));
        }
        return 0;
    };
    zelvar::shell::WindowArgs args;
    args.typeCode = 1;
    args.lines = {QStringLiteral("DO_A"), owner(), QStringLiteral("TABLE")};
    for (int i = 0; i < 7; ++i)
        args.lines << QString();
    args.lines << QStringLiteral("説明");
    const zelvar::shell::WindowClass* cls = zelvar::shell::findWindowClass(QStringLiteral("TfrmDefOutput"));
    ASSERT_TRUE(cls && cls->showModal);
    cls->showModal(args);
    EXPECT_EQ(shownDialogs, QStringList{QStringLiteral("frmDefOutput")});
    EXPECT_EQ(frmDefOutput, nullptr);
    EXPECT_TRUE(zelvar::shell::windowClassAvailable(QStringLiteral("TfrmDefOutput")));
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmDefOutput"));
}

} // namespace

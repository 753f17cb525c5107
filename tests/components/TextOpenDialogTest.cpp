// The open dialog: filter extensions, the type change on the file-name field, and the
// preview pane with plain files and binary form descriptions.
#include "components/TextOpenDialog.h"
#include "LayoutCheck.h"
#include "TestSupport.h"
#include "components/FormDescReader.h"
#include "platform/QtTranslations.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using zelvar::test::TempFolder;

namespace {

const QString kScriptFilter = "ｽｸﾘﾌﾟﾄ･ﾌｧｲﾙ (*.SQL)|*.SQL|ﾃｷｽﾄ･ﾌｧｲﾙ (*.txt)|*.txt|すべてのファイル (*.*)|*.*";

// Runs the dialog, calling the step while it is shown, then cancels it.
void whileShown(TExtChangeOpenDialog& dlg, const std::function<void()>& step)
{
    QTimer::singleShot(0, [&] {
        step();
        dlg.Dialog()->reject();
    });
    dlg.Execute();
}

void chooseType(QFileDialog* d, int index)
{
    auto* combo = d->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
}

QLineEdit* nameField(QFileDialog* d)
{
    return d->findChild<QLineEdit*>("fileNameEdit");
}

// A binary form description: a form with three properties and one button.
QByteArray binaryForm()
{
    auto str = [](const QByteArray& s) { return char(s.size()) + s; };
    QByteArray b = "TPF0";
    b += str("TForm1") + str("Form1");
    b += str("Left") + char(3) + QByteArray("\xC0\x00", 2); // vaInt16 192
    b += str("Caption") + char(6) + str(zelvar::platform::toSjis("テスト"));
    b += str("Visible") + char(9);
    b += str("Font.Style") + char(11) + str("fsBold") + char(0);
    b += char(0);
    b += str("TButton") + str("Button1");
    b += str("Caption") + char(6) + str("It's");
    b += char(0) + QByteArray(1, 0); // no properties left, no children
    b += char(0);                    // end of the form's children
    return b;
}

} // namespace

TEST(TextOpenDialog, ExtensionOfEachFilter)
{
    const struct {
        QString filter;
        int index;
        std::optional<QString> ext;
    } cases[] = {
        {kScriptFilter, 1, ".SQL"},       {kScriptFilter, 2, ".txt"},
        {kScriptFilter, 3, ".*"},         {kScriptFilter, 4, std::nullopt},
        {kScriptFilter, 0, std::nullopt}, {"A|*.a;*.b|B|noext", 1, ".a"},
        {"A|*.a;*.b|B|noext", 2, ""},     {"", 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtOfFilter(c.filter, c.index), c.ext) << c.filter.toStdString() << " " << c.index;
    EXPECT_EQ(QtNameFilters("A|*.a;*.b|B|noext"), (QStringList{"A (*.a *.b)", "B (noext)"}));
}

TEST(TextOpenDialog, TypeChangeFollowsOnTheFileName)
{
    TTextOpenDialog dlg;
    dlg.Filter = kScriptFilter;
    whileShown(dlg, [&] {
        QFileDialog* d = dlg.Dialog();
        EXPECT_EQ(dlg.DefaultExt, "SQL");
        nameField(d)->setText("report.SQL");
        chooseType(d, 1);
        EXPECT_EQ(nameField(d)->text(), "report.txt");
        EXPECT_EQ(dlg.DefaultExt, "txt");
        EXPECT_EQ(dlg.FilterIndex, 2);
        chooseType(d, 2);
        EXPECT_EQ(nameField(d)->text(), "report.*");
        EXPECT_EQ(dlg.DefaultExt, "*");
        nameField(d)->clear();
        chooseType(d, 1);
        EXPECT_EQ(nameField(d)->text(), "*.txt");
    });

    TTextOpenDialog noDot;
    noDot.Filter = "SQL (*.sql)|*.sql|名前 (makefile)|makefile";
    whileShown(noDot, [&] {
        QFileDialog* d = noDot.Dialog();
        nameField(d)->setText("build.sql");
        chooseType(d, 1);
        EXPECT_EQ(nameField(d)->text(), "build");
        EXPECT_EQ(noDot.DefaultExt, "");
        nameField(d)->clear();
        chooseType(d, 1);
        EXPECT_EQ(nameField(d)->text(), "*");
    });

    // Without AutoExtChange the field stays as typed.
    TTextOpenDialog fixed;
    fixed.Filter = kScriptFilter;
    fixed.AutoExtChange = false;
    whileShown(fixed, [&] {
        nameField(fixed.Dialog())->setText("report.SQL");
        chooseType(fixed.Dialog(), 1);
        EXPECT_EQ(nameField(fixed.Dialog())->text(), "report.SQL");
    });
}

TEST(TextOpenDialog, PreviewShowsTheFirstBytesAndFormsInTextForm)
{
    TempFolder dir;
    // 5,000 bytes: a double-byte character straddles the 1,024-byte mark.
    QByteArray script = QByteArray(1023, 'a') + zelvar::platform::toSjis("表") + QByteArray(3975, 'b');
    ASSERT_EQ(script.size(), 5000);
    zelvar::test::writeFile(dir.file("long.sql"), script);
    zelvar::test::writeFile(dir.file("Unit1.dfm"), binaryForm());
    zelvar::test::writeFile(dir.file("Text.dfm"), "object Form1: TForm1\r\nend\r\n");
    zelvar::test::writeFile(dir.file("Broken.dfm"), "TPF0\x06TForm1");

    EXPECT_EQ(TTextOpenDialog::PreviewText(dir.file("long.sql")), QString(1023, 'a'));
    // A UTF-8 file without a mark shows as UTF-8, its character at the mark left out too.
    zelvar::test::writeFile(dir.file("utf8.sql"), "-- \xE6\x97\xA5\xE6\x9C\xAC\n" + QByteArray(1013, 'a') +
                                                      "\xE8\xA1\xA8"
                                                      "bb");
    EXPECT_EQ(TTextOpenDialog::PreviewText(dir.file("utf8.sql")),
              QStringLiteral("-- 日本\n") + QString(1013, 'a'));
    EXPECT_EQ(TTextOpenDialog::PreviewText(dir.file("Unit1.dfm")), "object Form1: TForm1\r\n"
                                                                   "  Left = 192\r\n"
                                                                   "  Caption = 'テスト'\r\n"
                                                                   "  Visible = True\r\n"
                                                                   "  Font.Style = [fsBold]\r\n"
                                                                   "  object Button1: TButton\r\n"
                                                                   "    Caption = 'It''s'\r\n"
                                                                   "  end\r\n"
                                                                   "end\r\n");
    EXPECT_EQ(TTextOpenDialog::PreviewText(dir.file("Text.dfm")), "object Form1: TForm1\r\nend\r\n");
    EXPECT_EQ(TTextOpenDialog::PreviewText(dir.file("Broken.dfm")), "TPF0\x06TForm1");
    EXPECT_FALSE(zelvar::components::formDescToText("TPF0\x06TForm1"));

    TTextOpenDialog dlg;
    dlg.Filter = kScriptFilter;
    dlg.InitialDir = dir.path();
    dlg.SetPreview(true);
    whileShown(dlg, [&] {
        ASSERT_NE(dlg.PreviewMemo(), nullptr);
        EXPECT_TRUE(dlg.PreviewMemo()->isReadOnly());
        EXPECT_EQ(dlg.PreviewCheck()->text(), "内容をプレビューする(&P)");
        emit dlg.Dialog()->currentChanged(dir.file("long.sql"));
        EXPECT_EQ(dlg.PreviewMemo()->toPlainText().size(), 1023);
        emit dlg.Dialog()->currentChanged(dir.file("*.sql"));
        EXPECT_EQ(dlg.PreviewMemo()->toPlainText(), "");
        emit dlg.Dialog()->currentChanged(dir.file("Unit1.dfm"));
        EXPECT_TRUE(dlg.PreviewMemo()->toPlainText().startsWith("object Form1: TForm1"));
        dlg.PreviewCheck()->setChecked(false);
        EXPECT_EQ(dlg.PreviewMemo()->toPlainText(), "");
    });
    EXPECT_FALSE(dlg.Preview());
    EXPECT_EQ(dlg.PreviewMemo(), nullptr);
    whileShown(dlg, [&] { EXPECT_FALSE(dlg.PreviewCheck()->isChecked()); });
}

TEST(TextOpenDialog, Screenshot)
{
    zelvar::platform::installQtTranslations(*qApp);
    // A Japanese user's locale: the file list's sizes, types and dates come from it.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    struct RestoreLocale {
        QLocale locale;
        ~RestoreLocale() { QLocale::setDefault(locale); }
    } restoreLocale{before};
    TempFolder dir;
    zelvar::test::writeFile(
        dir.file("売上集計.sql"),
        zelvar::platform::toSjis("-- 月別の売上\r\nSELECT 部門, SUM(金額)\r\n  FROM 売上\r\n"
                                 " GROUP BY 部門;\r\n"));
    zelvar::test::writeFile(dir.file("notes.txt"), "memo\r\n");
    TTextOpenDialog dlg;
    dlg.Filter = kScriptFilter;
    dlg.InitialDir = dir.path();
    dlg.Title = "ファイルを開く";
    dlg.SetPreview(true);
    whileShown(dlg, [&] {
        QFileDialog* d = dlg.Dialog();
        d->resize(760, 520);
        d->selectFile(dir.file("売上集計.sql"));
        emit d->currentChanged(dir.file("売上集計.sql"));
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(dlg.PreviewMemo()->toPlainText().contains("SUM(金額)"));
        const auto clipped = zelvar::test::findClippedTexts(d);
        EXPECT_TRUE(clipped.isEmpty()) << zelvar::test::describe(clipped).toStdString();
        EXPECT_FALSE(zelvar::test::saveScreenshot(d, "text-open-dialog").isEmpty());
    });
}

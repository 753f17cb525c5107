// Qt's own texts in Japanese once the program has loaded Qt's catalogs: message-box
// buttons, the text editor's context menu, the file, print and page set-up dialogs.
#include "platform/QtTranslations.h"
#include "components/EditorEx.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Installs the catalogs on the running application, then compares translated strings, first looked
// up directly by context and then as real widgets show them. The helper reduces a menu to its
// visible texts in order, leaving out separators, so a whole menu can be compared with one list.
QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    return texts;
}

} // namespace

TEST(QtTranslations, StandardTextsSpeakJapanese)
{
    // Must come first, since the lookups and widgets below take their texts from the installed
    // catalogs.
    ASSERT_TRUE(zelvar::platform::installQtTranslations(*qApp)) << "qt6-translations-l10n is installed";
    EXPECT_TRUE(zelvar::platform::installQtTranslations(*qApp)) << "a second call changes nothing";

    struct Case {
        const char* context;
        const char* english;
        const char* japanese;
    } cases[] = {
        {"QPlatformTheme", "Cancel", "キャンセル"},
        {"QPlatformTheme", "&Yes", "はい(&Y)"},
        {"QFileDialog", "File &name:", "ファイル名(&N):"},
        {"QFileDialog", "Open", "開く"},
        {"QPrintDialog", "Print", "印刷"},
        {"QPageSetupWidget", "Paper", "用紙"},
        {"QsciScintilla", "Select All", "すべてを選択"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.english), QString::fromUtf8(c.japanese))
            << c.context << " / " << c.english;

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));

    const QStringList japaneseMenu{"元に戻す(&U)", "やり直す(&R)", "切り取り(&T)", "コピー(&C)",
                                   "貼り付け(&P)", "削除",         "すべてを選択"};
    TEditorEx editor;
    editor.setText(QStringLiteral("select 1 from dual"));
    editor.selectAll();
    // createStandardContextMenu hands the menu over to the caller, so the unique_ptr has to delete
    // it.
    std::unique_ptr<QMenu> editorMenu(editor.createStandardContextMenu());
    ASSERT_NE(editorMenu, nullptr);
    EXPECT_EQ(actionTexts(editorMenu.get()), japaneseMenu);
    QLineEdit line;
    std::unique_ptr<QMenu> lineMenu(line.createStandardContextMenu());
    // QLineEdit may append the shortcut to the text, so only the beginning is compared. value(0)
    // gives an empty string for an empty list, which fails the check instead of crashing.
    EXPECT_TRUE(actionTexts(lineMenu.get()).value(0).startsWith(QStringLiteral("元に戻す(&U)")));
}

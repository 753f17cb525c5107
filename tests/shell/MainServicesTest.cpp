// The main window's services for other windows: the word at the caret, list-view
// copies, object scripts, the file icon cache, the re-apply loops, help and the
// compile question.
#include "MainFormFixture.h"

#include "shell/MainServices.h"

#include "components/EditorEx.h"
#include "components/Formater.h"
#include "core/ProgramLists.h"
#include "core/SettingsEditor.h"
#include "platform/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// Adds the removal of two program-wide hooks to the main form fixture, so that a script generator
// or help entry set by one test is not met by the next.
class MainServicesTest : public MainFormFixture {
protected:
    void TearDown() override
    {
        // Tests put lambdas here, and the help one refers to locals of its test. Both are emptied
        // before the base class takes the form down.
        zelvar::shell::objectScriptGenerator() = nullptr;
        HtmlHelpEntry = nullptr;
        MainFormFixture::TearDown();
    }
};

// Builds a selected row unless told otherwise, since the copy services work on the selection. The
// image number goes into the first column under ImageIndexRole, where the script services find the
// kind of object.
QTreeWidgetItem* addRow(QTreeWidget& list, const QStringList& cells, int image = 0, bool selected = true)
{
    // The list owns the item through this constructor. The item has to be in a list before
    // setSelected, because an item without a view cannot be selected.
    auto* item = new QTreeWidgetItem(&list, cells);
    item->setData(0, zelvar::shell::ImageIndexRole, image);
    item->setSelected(selected);
    return item;
}

} // namespace

TEST(CaretWord, ScanStopsAtDelimitersAndKeepsQualifiedNames)
{
    // The column counts from 0. In the third line column 7 is the dot of A.B, and the scan ends at
    // the bracket on its left and the comma on its right.
    struct Case {
        const char* line;
        int column;
        const char* word;
    } cases[] = {
        {"SELECT * FROM ZELVAR.EMP WHERE", 17, "ZELVAR.EMP"}, // inside a qualified name
        {"ZELVAR.EMP", 3, "ZELVAR.EMP"},                      // the scan to the left stops at the line start
        {"X=NVL(A.B,0)", 7, "A.B"},
        {"a\u3000bcd e", 3, "bcd"}, // a full-width blank is a blank
        {"name", 4, "name"},        // at the line end
        {"(  )", 2, ""},
    };
    // The column counts characters of the converted string, not UTF-8 bytes. In the line with the
    // full-width blank, column 3 is the c of bcd, while byte 3 would still belong to the blank.
    for (const Case& c : cases)
        EXPECT_EQ(zelvar::shell::wordAtColumn(QString::fromUtf8(c.line), c.column), QString::fromUtf8(c.word))
            << c.line;
}

TEST_F(MainServicesTest, WordAtTheCaretOfAnEditor)
{
    TEditorEx editor;
    editor.setText(QStringLiteral("SELECT\r\n  FROM \"表\".ＡＢＣ,EMP"));
    // Line and column count from 0. In the second line the quoted name starts at column 7 and the
    // full-width letters stand at 11 to 13, so 12 is the middle one.
    editor.setCursorPosition(1, 12); // inside the full-width name
    EXPECT_EQ(form().GetWordAtCaret(&editor), QStringLiteral("\"表\".ＡＢＣ"));
    // Column 17 is the P of EMP, the last character of the text. The word found afterwards proves
    // the column, and the line is checked on its own.
    form().GotoEditorPosition(&editor, 1, 17);
    int line = 0, index = 0;
    editor.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(form().GetWordAtCaret(&editor), QStringLiteral("EMP"));
}

TEST_F(MainServicesTest, ListViewCopies)
{
    QTreeWidget list;
    list.setHeaderLabels({"名前", "所有者", "種類"});
    // The first row stays unselected, so the copy must skip it.
    addRow(list, {"EMP", "ZELVAR", "TABLE"}, 0, false);
    addRow(list, {"DEPT", "ZELVAR", "TABLE"});
    form().CopyListViewText(&list);
    // The headings come first, then the selected rows only, with tabs between cells and a line
    // break after every line, the last included.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("名前\t所有者\t種類\r\nDEPT\tZELVAR\tTABLE\r\n"));
    ASSERT_EQ(messages.shown.size(), 1);
    // The heading line is not counted: one selected row gives 1.
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("クリップボードに 1 件 コピーしました。"));

    // Now both rows are selected. The captions are the first column alone, without headings and
    // without a final line break, in list order although DEPT was selected earlier.
    list.topLevelItem(0)->setSelected(true);
    form().CopyListViewCaptions(&list);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("EMP\r\nDEPT"));

    // Without a selection nothing is copied or reported.
    list.clearSelection();
    // A known text tells an untouched clipboard from an emptied one.
    QGuiApplication::clipboard()->setText("kept");
    form().CopyListViewText(&list);
    form().CopyListViewCaptions(&list);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // The one message is still that of the first copy, so copying captions reported nothing
    // either.
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(MainServicesTest, ObjectScriptsGoToTheClipboardOrFailClearly)
{
    QTreeWidget list;
    addRow(list, {"EMP", "ZELVAR"}, 0);
    addRow(list, {"ORDER_SEQ", "ZELVAR"}, 13);
    // The clipboard outlives a test, so it is emptied first. Otherwise the check for an empty text
    // below could fail on old contents.
    QGuiApplication::clipboard()->clear();
    // This test has set no generator yet, so the call must report the failure and write nothing.
    form().CopyObjectScripts(&list);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("定義情報の取得に失敗しました！"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    // The generator gets the owner before the name, while the row holds the name first. The image
    // number of the row comes last and tells the kinds apart.
    zelvar::shell::objectScriptGenerator() = [](const QString& owner, const QString& name, int image) {
        return QStringList{QStringLiteral("-- %1 %2.%3").arg(image).arg(owner, name)};
    };
    form().CopyObjectScripts(&list);
    // One script per selected row, in list order, each line closed by a line break.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("-- 0 ZELVAR.EMP\r\n-- 13 ZELVAR.ORDER_SEQ\r\n"));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("スクリプトをクリップボードにコピーしました。"));

    QStringList output;
    zelvar::shell::WindowClass dialog;
    // Stands in for the script dialog: it keeps the lines it is given, adds the owner as a last
    // entry so that one list shows both, and returns at once.
    dialog.showModal = [&](const zelvar::shell::WindowArgs& a) {
        output = a.lines;
        output << a.objectOwner;
        return 1;
    };
    zelvar::shell::registerWindowClass("TfrmScriptOutput", dialog);
    registered << "TfrmScriptOutput";
    form().OutputObjectScripts(&list);
    // Each line is image number, name and owner, an order different from that of the generator's
    // arguments. The last entry is the owner added by the fake dialog.
    EXPECT_EQ(output, QStringList({"0,EMP,ZELVAR", "13,ORDER_SEQ,ZELVAR", "ZELVAR"}));
}

TEST_F(MainServicesTest, FileIconsAreCachedPerExtension)
{
    // The test writes none of these files, so the index has to come from the name alone.
    const int sql = form().GetFileIconIndex(tmp.file("a.sql"));
    EXPECT_EQ(form().GetFileIconIndex(tmp.file("b.sql")), sql);
    const int upper = form().GetFileIconIndex(tmp.file("c.SQL"));
    EXPECT_NE(upper, sql) << "extensions are compared as given";
    // A name without an extension has a cache entry too, shared by all such names.
    const int none = form().GetFileIconIndex(tmp.file("README"));
    EXPECT_EQ(form().GetFileIconIndex(tmp.file("Makefile")), none);
    // Five calls make three entries: sql, SQL and the empty extension. The icon list and the
    // extension list grow together.
    EXPECT_EQ(form().imlFile.size(), 3);
    EXPECT_EQ(FileExtList.size(), 3);
}

TEST_F(MainServicesTest, SettingsAreReappliedToEveryOpenWindowOfTheClasses)
{
    registerFake("TfrmSQLEditor");
    registerFake("TfrmTableView");
    registerFake("TfrmCreateProc");
    // The SQL editor and the table view share an operation name, while the procedure editor has
    // its own. Each fake window records the operations called on it.
    addOperation("TfrmSQLEditor", "ApplySettings");
    addOperation("TfrmTableView", "ApplySettings");
    addOperation("TfrmCreateProc", "ApplyEditorSettings");
    auto* editor1 = zelvar::shell::windowAs<FakeWindow>(form().NewSQLEditor({}));
    auto* editor2 = zelvar::shell::windowAs<FakeWindow>(form().NewSQLEditor({}));
    auto* table = zelvar::shell::windowAs<FakeWindow>(form().OpenTableView("ZELVAR", "EMP", true));
    auto* proc = zelvar::shell::windowAs<FakeWindow>(form().NewObjectEditor("ZELVAR", 6));
    // This loop reaches both SQL editors and the procedure editor, but not the table view.
    form().ApplyEditorSettingsToEditors();
    EXPECT_EQ(editor1->calls, QStringList({"ApplySettings"}));
    EXPECT_EQ(editor2->calls, QStringList({"ApplySettings"}));
    EXPECT_EQ(proc->calls, QStringList({"ApplyEditorSettings"}));
    EXPECT_TRUE(table->calls.isEmpty());
    form().ApplyDataSettingsToWindows();
    EXPECT_EQ(table->calls, QStringList({"ApplySettings"}));
    // The second loop takes in the SQL editors as well as the table view, so this editor now has
    // two calls and the procedure editor still one.
    EXPECT_EQ(editor1->calls.size(), 2);
    EXPECT_EQ(proc->calls.size(), 1);
}

TEST_F(MainServicesTest, FormatterOptionsOutOfRangeLeaveTheFormatter)
{
    // Valid values first, to give a known state that the second call must keep.
    OptIndentChar = 1;
    OptFormatKeywordCase = 2;
    form().ApplyFormatterOptions();
    const auto indent = form().Formater->IndentChar();
    // Both numbers lie outside their choices. The formatter keeps the earlier value instead of
    // falling back to a default.
    OptIndentChar = 5;
    OptFormatKeywordCase = 9;
    form().ApplyFormatterOptions();
    EXPECT_EQ(form().Formater->IndentChar(), indent);
    EXPECT_EQ(int(form().Formater->KeywordCase()), 2);
}

TEST_F(MainServicesTest, HelpWithoutViewerDoesNothingAndCompileQuestion)
{
    form().hContentsClick(); // no help viewer: nothing
    QList<int> commands;
    HtmlHelpEntry = [&](QWidget*, const QString& file, int command, int) {
        commands << command;
        EXPECT_TRUE(file.endsWith("help/contents.html"));
    };
    form().hContentsClick();
    form().hIndexClick();
    form().ShowHelpTopic(&form(), 15, 30);
    // Contents passes 0, the index 2, and a help topic passes its own first number, here 15. The
    // call made before the entry was set left no trace.
    EXPECT_EQ(commands, QList<int>({0, 2, 15}));

    messages.setAnswer(zelvar::platform::IDCANCEL);
    // Starts as 0, so the value read below must have been written by the question.
    int button = 0;
    // The return value says whether to go on, and the button tells the caller which answer was
    // given.
    EXPECT_FALSE(form().AskCompileChanges("RAISE_SALARY", button));
    EXPECT_EQ(button, zelvar::platform::IDCANCEL);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("RAISE_SALARY\r\n情報が変更されています。 コンパイルしますか？"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("確認"));
    messages.setAnswer(zelvar::platform::IDYES);
    EXPECT_TRUE(form().AskCompileChanges("X", button));
}

TEST_F(MainServicesTest, InstalledGeneratorsCopyADemoTableScript)
{
    // The script is built from a real table, so a logon has to come first.
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    // Puts the program's own generators behind the hook that the earlier test filled with a
    // lambda. TearDown takes them out again.
    zelvar::shell::installObjectScripts();
    QTreeWidget list;
    addRow(list, {"DEPT", "ZELVAR"}, 0);
    QGuiApplication::clipboard()->clear();
    form().CopyObjectScripts(&list);
    const QString text = QGuiApplication::clipboard()->text();
    // Image number 0 leads to a table script. The checks cover its start, the primary key and a
    // comment closed by a slash on its own line, but not the whole text.
    EXPECT_TRUE(text.startsWith(QStringLiteral("CREATE TABLE "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CONSTRAINT PK_DEPT PRIMARY KEY (DEPTNO)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("IS '部署'\r\n/\r\n"))) << text.toStdString();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("スクリプトをクリップボードにコピーしました。"));
}

// The SQL editor's file commands: opening several files, saving with a backup, the
// recent files, the execution-history steps, clearing and the close question's save.
#include "SidePaneFixture.h"

#include "components/CharKind.h"
#include "core/ProgramLists.h"
#include "core/SqlHistory.h"
#include "platform/TextCodec.h"
#include "shell/MenuMerge.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStringEncoder>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace zelvar::test;
using namespace zelvar::platform;
using zelvar::sqleditor::openSqlEditors;

// Drives one editor window the way a user would, by calling its click handlers or sending it Qt
// events, then checks the text, the files on disk and the program's lists. The fixture stands in
// for the user: chosenFiles answers the file dialog, fileDialogs records each one asked for, and
// messages answers and records message boxes. The lists and options, such as SqlFileHistory,
// SqlHistoryList and OptMakeBackup, are shared program state, so the order of steps inside a test
// matters. Windows created beside the fixture's editor are put into extraEditors.
TEST_F(SidePaneFixture, OpeningSeveralFilesFillsThisWindowAndOpensTheOthers)
{
    const QString a = writeSql(sqlFile("A.SQL"), {"SELECT 'A' FROM DUAL"});
    const QString b = writeSql(sqlFile("b.sql"), {"SELECT 'B' FROM DUAL"});
    const QString bak = writeSql(sqlFile("C.BAK"), {"SELECT 'C' FROM DUAL"});
    const QString d = writeSql(sqlFile("D.txt"), {"SELECT 'D' FROM DUAL"});
    chosenFiles = {a, b, bak, d};
    // Taken before the open, so that the windows it creates can be told from those already there.
    const auto before = openSqlEditors();
    editor->btnOpenClick();

    // One dialog serves all four names; the editor doesn't ask again for the extra windows.
    ASSERT_EQ(fileDialogs.size(), 1);
    EXPECT_EQ(fileDialogs[0].title, QStringLiteral("ファイルを開く"));
    EXPECT_FALSE(fileDialogs[0].save);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 'A' FROM DUAL"));
    EXPECT_EQ(editor->FileName, a);
    EXPECT_EQ(editor->windowTitle(), a + QStringLiteral(" : SQLエディタ"));
    QStringList opened;
    for (TfrmSQLEditor* e : openSqlEditors())
        if (!before.contains(e)) {
            extraEditors << e;
            opened << e->SQLText->text();
        }
    // The backup file is skipped; the other two each get a window of their own.
    EXPECT_EQ(opened, (QStringList{"SELECT 'B' FROM DUAL", "SELECT 'D' FROM DUAL"}));
    // The list runs newest first. The files open in the order a, b, d, so d ends on top, and the
    // skipped backup leaves no entry.
    EXPECT_EQ(SqlFileHistory, (QStringList{d, b, a}));
    // Closing this window leaves the others.
    editor->close();
    EXPECT_TRUE(extraEditors[0] && extraEditors[1]);
}

// A UTF-8 file without a byte-order mark opens as UTF-8, a Shift-JIS one as Shift-JIS;
// each is saved back in the encoding it was opened with (a mark kept), and a new text
// in the program's Shift-JIS.
TEST_F(SidePaneFixture, OpeningReadsUtf8AndShiftJisFilesAlikeAndSavingKeepsTheirEncoding)
{
    const QString text = QStringLiteral("SELECT '日本語' FROM DUAL");
    const QString edited = QStringLiteral("SELECT '表領域' FROM DUAL");
    // Each of these turns a text into the exact bytes of one encoding. The same function writes
    // the input file and gives the expected output, so a lost mark or a changed encoding shows up
    // as a byte difference.
    auto utf8 = [](const QString& t) { return t.toUtf8(); };
    auto utf8Bom = [](const QString& t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); };
    auto utf16Bom = [](const QString& t) {
        // The encoder is made anew for each call because it writes the byte-order mark just once,
        // at the start of its output; a shared one would leave the mark out of the second text.
        QStringEncoder encode(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
        return QByteArray(encode(t));
    };
    auto sjis = [](const QString& t) { return toSjis(t); };
    const struct {
        const char* name;
        std::function<QByteArray(const QString&)> bytes;
    } cases[] = {{"UTF8.SQL", utf8}, {"BOM.SQL", utf8Bom}, {"UTF16.SQL", utf16Bom}, {"SJIS.SQL", sjis}};
    for (const auto& c : cases) {
        const QString file = sqlFile(c.name);
        // The file ends in a line break that the editor's text doesn't show: the check after
        // opening expects the bare text, and the checks after saving expect the break to be back.
        saveFileBytes(file, c.bytes(text + QStringLiteral("\r\n")));
        chosenFiles = {file};
        // Empties the editor and drops the modified flag, so that a case doesn't start with the
        // edited text of the one before.
        editor->SQLText->setText(QString());
        editor->SQLText->setModified(false);
        editor->btnOpenClick();
        EXPECT_EQ(editor->SQLText->text(), text) << c.name;
        // The new text has different Japanese characters, so the bytes compared below can't be
        // those left from the first write.
        editor->SQLText->setText(edited);
        editor->Replacement1Click();
        // Read as raw bytes, since decoding the file to text would hide the encoding that is being
        // checked.
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), c.bytes(edited + QStringLiteral("\r\n"))) << c.name;
        // Saved under another name, the text keeps the encoding too.
        editor->SaveEditorToFile(file + QStringLiteral(".COPY"));
        QFile copy(file + QStringLiteral(".COPY"));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.bytes(edited + QStringLiteral("\r\n"))) << c.name;
    }
    // A new window's text is written in Shift-JIS.
    auto* fresh = new TfrmSQLEditor();
    extraEditors << fresh;
    const QString target = sqlFile("FRESH.SQL");
    fresh->SQLText->setText(edited);
    chosenFiles = {target};
    // The new window has no file name yet, so this save takes its target from the dialog's answer.
    EXPECT_TRUE(fresh->SaveEditor());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), toSjis(edited + QStringLiteral("\r\n")));
}

TEST_F(SidePaneFixture, RecentFilesKeepTheNewestTwentyWithTheirKeys)
{
    QStringList files;
    // One file more than the list holds: after F0 to F20 have been opened, F0 is the one that
    // drops out and F20 is on top.
    for (int i = 0; i < 21; ++i) {
        files << writeSql(sqlFile(QStringLiteral("F%1.SQL").arg(i)),
                          {QStringLiteral("SELECT %1 FROM DUAL").arg(i)});
        editor->OpenSqlFile(files.last());
    }
    ASSERT_EQ(SqlFileHistory.size(), 20);
    EXPECT_EQ(SqlFileHistory.first(), files[20]);
    EXPECT_FALSE(SqlFileHistory.contains(files[0]));

    // Saving a listed file moves it to the top; the others keep their order.
    editor->OpenSqlFile(files[5]);
    // Opening a listed file again moves its entry instead of adding a second one, which is why the
    // size is still 20 below.
    EXPECT_EQ(SqlFileHistory.first(), files[5]);
    editor->SQLText->setText(QStringLiteral("SELECT 99 FROM DUAL"));
    editor->OpenSqlFile(files[7]);
    editor->SaveEditorToFile(files[9]);
    // Traced from the top: opening F5 gives 5, 20, 19 and so on; opening F7 gives 7, 5, 20; saving
    // to F9 gives 9, 7, 5, 20.
    EXPECT_EQ(SqlFileHistory.mid(0, 3), (QStringList{files[9], files[7], files[5]}));
    EXPECT_EQ(SqlFileHistory.size(), 20);

    QMenu menu;
    editor->BuildFileHistoryMenu(&menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 22); // 20 files, a separator and the deletion command
    // The access key follows the position: 0 to 9 for the first ten entries, then letters from A,
    // so position 10 gets A and position 19 gets J.
    EXPECT_EQ(items[0]->text(), QStringLiteral("&0 ") + SqlFileHistory[0]);
    EXPECT_EQ(items[10]->text(), QStringLiteral("&A ") + SqlFileHistory[10]);
    EXPECT_EQ(items[19]->text(), QStringLiteral("&J ") + SqlFileHistory[19]);
    EXPECT_EQ(items[21]->text(), QStringLiteral("履歴削除(&C)..."));
    EXPECT_FALSE(items[21]->icon().isNull()); // the deletion image
    EXPECT_TRUE(items[0]->icon().isNull());
    // Position 3 holds F20 at this point. Choosing it opens the file and moves it to the top, so
    // the name is compared with the first entry and not with the fourth.
    items[3]->trigger();
    EXPECT_EQ(editor->FileName, SqlFileHistory.first());

    // The untitled names never enter the list.
    zelvar::sqleditor::AddToFileHistory(QStringLiteral("無題3"));
    EXPECT_EQ(SqlFileHistory.size(), 20);
    EXPECT_FALSE(SqlFileHistory.first().startsWith(QStringLiteral("無題")));
}

TEST_F(SidePaneFixture, AnUntitledSaveAsksOnceThenSavesUnderItsName)
{
    const QString target = sqlFile("NEW.SQL");
    editor->SQLText->setText(QStringLiteral("SELECT 1 FROM DUAL"));
    editor->SQLText->setModified(true);
    // An empty list stands for a dialog the user cancelled.
    chosenFiles.clear();
    EXPECT_FALSE(editor->SaveEditor()); // cancelled: nothing written
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(editor->SQLText->isModified());

    chosenFiles = {target};
    EXPECT_TRUE(editor->SaveEditor());
    // Two dialogs so far: the cancelled one and the one that gave the name.
    EXPECT_EQ(fileDialogs.size(), 2);
    EXPECT_EQ(fileDialogs.last().title, QStringLiteral("名前を付けて保存"));
    EXPECT_TRUE(fileDialogs.last().save);
    EXPECT_EQ(lines(target), QStringList{"SELECT 1 FROM DUAL"});
    EXPECT_EQ(editor->FileName, target);
    EXPECT_FALSE(editor->SQLText->isModified());

    // The window now has a file name, so the next save goes straight to that file.
    editor->SQLText->setText(QStringLiteral("SELECT 2 FROM DUAL"));
    EXPECT_TRUE(editor->SaveEditor());
    EXPECT_EQ(fileDialogs.size(), 2); // no second dialog
    EXPECT_EQ(lines(target), QStringList{"SELECT 2 FROM DUAL"});
}

TEST_F(SidePaneFixture, SavingKeepsABackupAndAFailedWriteKeepsTheOldFile)
{
    OptMakeBackup = true;
    const QString file = writeSql(sqlFile("KEEP.SQL"), {"SELECT 'OLD' FROM DUAL"});
    editor->OpenSqlFile(file);
    editor->SQLText->setText(QStringLiteral("SELECT 'NEW' FROM DUAL"));
    editor->Replacement1Click();
    EXPECT_EQ(lines(file), QStringList{"SELECT 'NEW' FROM DUAL"});
    // The backup takes the full file name plus its own ending and holds what the file contained
    // before this save.
    EXPECT_EQ(lines(file + QStringLiteral(".~1~")), QStringList{"SELECT 'OLD' FROM DUAL"});

    // A file that cannot be written whole (the process may write no more than a few bytes
    // to any file): the old file stays, the error is shown and the window keeps its
    // modified text.
    const QString kept = writeSql(sqlFile(QStringLiteral("KEPT.SQL")), {"SELECT 'KEPT' FROM DUAL"});
    editor->OpenSqlFile(kept);
    editor->SQLText->setText(QStringLiteral("SELECT 'LOST?' FROM DUAL"));
    // Drops earlier messages, so that the count checked below belongs to the failing save alone.
    messages.shown.clear();
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error instead, and the editor can react to it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit and leaves the hard one alone, because an ordinary process may raise
    // its soft limit again up to the hard one. Eight bytes let through no more than the first
    // eight characters of the new text, up to the opening quote.
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
    // The save is the one step run under the limit. Its result is kept in a variable and checked
    // later, since the limit covers the whole process and would also hit a test log written to a
    // file.
    const bool savedEditor = editor->SaveEditor();
    // The limit goes back before the signal handler does; the other way round, a write in between
    // could still end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(savedEditor);
    EXPECT_EQ(lines(kept), QStringList{"SELECT 'KEPT' FROM DUAL"});
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("エラー"));
    EXPECT_TRUE(editor->SQLText->isModified());
}

TEST_F(SidePaneFixture, TheCloseQuestionsYesSavesAndACancelledSaveKeepsTheWindow)
{
    editor->SQLText->setText(QStringLiteral("SELECT 3 FROM DUAL"));
    editor->SQLText->setModified(true);
    messages.setAnswer(IDYES);
    chosenFiles.clear();
    // Starts as true, so the false expected below must come from the call. The second call starts
    // from that false and must set true itself.
    bool canClose = true;
    editor->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    // The yes leads to the name dialog, because the text has no file yet; cancelling that dialog
    // is what keeps the window open.
    EXPECT_EQ(fileDialogs.size(), 1);

    const QString target = sqlFile("CLOSE.SQL");
    chosenFiles = {target};
    editor->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(editor->SQLText->isModified());
    EXPECT_EQ(lines(target), QStringList{"SELECT 3 FROM DUAL"});
}

TEST_F(SidePaneFixture, HistoryStepsLoadEntriesThatRunUnchangedWriteNoEntry)
{
    run(QStringLiteral("SELECT 1 A FROM DUAL"));
    run(QStringLiteral("SELECT 2 B FROM DUAL"));
    // Each run of a new text adds one entry, newest first: position 0 is the second statement and
    // position 1 the first.
    ASSERT_EQ(SqlHistoryList.size(), 2);
    editor->btnSQLClearClick();
    EXPECT_EQ(editor->SQLText->text(), QString());

    editor->btnSQLPriorClick(); // the newest
    EXPECT_EQ(editor->HistoryPosition, 0);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 2 B FROM DUAL"));
    editor->btnSQLPriorClick();
    EXPECT_EQ(editor->HistoryPosition, 1);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 1 A FROM DUAL"));
    editor->btnSQLPriorClick(); // already the oldest
    // A step beyond the oldest entry leaves position and text as they are; it doesn't wrap round
    // to the newest.
    EXPECT_EQ(editor->HistoryPosition, 1);
    EXPECT_FALSE(editor->SQLText->isModified());

    // Runs the text just loaded from position 1. As it is unchanged, the list stays at two
    // entries, and the position survives the run, so the next step leads from 1 to 0.
    editor->QueryGoExecute();
    EXPECT_EQ(SqlHistoryList.size(), 2);
    editor->btnSQLNextClick();
    EXPECT_EQ(editor->HistoryPosition, 0);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 2 B FROM DUAL"));
    // Position 0 is the other end: a further step forward stays on the newest entry.
    editor->btnSQLNextClick();
    EXPECT_EQ(editor->HistoryPosition, 0);

    // A changed text is a new entry.
    editor->SQLText->setText(QStringLiteral("SELECT 3 C FROM DUAL"));
    editor->QueryGoExecute();
    EXPECT_EQ(SqlHistoryList.size(), 3);
}

TEST_F(SidePaneFixture, EmptyingTheTextClearsTheWindow)
{
    run(QStringLiteral("SELECT 1 A FROM DUAL"));
    ASSERT_TRUE(editor->ResultQuery()->Active());
    editor->SQLText->selectAll();
    // The text is removed through the editor component and no clear command is called, so it is
    // the text becoming empty that must close the result, hide the grid and reset the flags.
    editor->SQLText->removeSelectedText();
    EXPECT_FALSE(editor->ResultQuery()->Active());
    EXPECT_FALSE(editor->pnlGrid->isVisible());
    EXPECT_FALSE(editor->SQLText->isModified());
    EXPECT_FALSE(editor->ResultCurrent);
}

// Undo and redo are the user's way back: an undo that empties the text keeps the
// history, so that redo brings the text back; a conversion of the whole text is one
// step that undo takes back to the typed text, never to nothing.
TEST_F(SidePaneFixture, AnUndoThatEmptiesTheTextKeepsTheHistory)
{
    TEditorEx* view = editor->SQLText;
    // Sends a key straight to the editor. sendEvent returns after the event has been handled, so
    // the text can be checked on the next line.
    auto press = [&](int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(view, &down);
    };
    // Types character by character, as undo has to deal with real typing and not with one inserted
    // block. A line break is sent as the Return key; for other characters the event's text carries
    // the character.
    auto type = [&](const QString& text) {
        for (const QChar c : text) {
            if (c == u'\n')
                press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            else
                press(c.unicode(), Qt::NoModifier, QString(c));
        }
    };
    const QString lines = QStringLiteral("select 1\nfrom dual");
    const QString upper = QStringLiteral("SELECT 1\nFROM DUAL");
    struct Case {
        const char* name;
        std::function<void()> convert; // empty: no conversion, plain typing
        QString converted;
    };
    const Case cases[] = {
        {"typed only", {}, QString()},
        {"upper case command", [&] { editor->btnUpperCaseClick(); }, upper},
        {"character kind conversion",
         [&] { zelvar::components::ConvertSelectionKind(editor->ActiveEditor(), 2); }, upper},
        {"typing over the whole text", [&] { type(QStringLiteral("x")); }, QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setFocus();
        type(lines);
        ASSERT_EQ(view->lines(), 2);
        // Read back from the editor, so the undo and redo checks compare with what it really held
        // after typing.
        const QString typed = view->text();
        if (c.convert) {
            press(Qt::Key_A, Qt::ControlModifier);
            // The cases with a conversion rest on the whole text being selected; otherwise the
            // result would differ for reasons unrelated to undo.
            ASSERT_EQ(view->selectedText(), typed);
            c.convert();
            ASSERT_EQ(view->text(), c.converted);
            // One undo takes the conversion back; redo does it again.
            press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(view->text(), typed);
            ASSERT_TRUE(view->isRedoAvailable());
            press(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(view->text(), c.converted);
            press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(view->text(), typed);
        }
        // Undo down to an empty text; redo brings the typed lines back.
        while (view->length() > 0 && view->isUndoAvailable())
            press(Qt::Key_Z, Qt::ControlModifier);
        // The number of undo steps that typing makes isn't fixed, so the loop above runs until the
        // text is empty or no step is left. If undo gets stuck, the test fails here instead of
        // looping for good.
        EXPECT_EQ(view->length(), 0);
        ASSERT_TRUE(view->isRedoAvailable());
        // Stops at the typed text: after a conversion that was undone, further redo steps would
        // apply the conversion again.
        while (view->text() != typed && view->isRedoAvailable())
            press(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(view->text(), typed);
        // The cases share one editor, so each must leave it empty for the next.
        editor->btnSQLClearClick();
        ASSERT_EQ(view->length(), 0);
    }
}

// The favourites menu merged into a main menu bar drops down from a click on its
// title and from Alt+A, and lists the saved favourites.
TEST_F(SidePaneFixture, TheMainMenusFavouritesDropDown)
{
    // The favourite must be on disk before the menu drops down; the menu shows it without its
    // ending, as DAILY.
    writeFile(OptFavoritesFolder + QStringLiteral("/DAILY.SQL"), QByteArray("SELECT 1"));
    QMainWindow main;
    QMenuBar* bar = main.menuBar();
    bar->addMenu(QStringLiteral("ファイル(&F)"))->setObjectName(QStringLiteral("miFile"));
    zelvar::shell::mergeChildMenus(bar, editor);
    main.resize(600, 300);
    // The bar has to be shown and laid out before the place of a title in it can be asked for.
    main.show();
    main.activateWindow();
    QApplication::processEvents();
    QAction* favourites = editor->miFavorites->menuAction();
    const QRect at = bar->actionGeometry(favourites);
    ASSERT_FALSE(at.isEmpty());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at.center()), bar->mapToGlobal(QPointF(at.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::processEvents();
    ASSERT_TRUE(editor->miFavorites->isVisible()) << "a click drops it down";
    // The list of favourites is a submenu, found by its object name.
    auto* open = editor->miFavorites->findChild<QMenu*>(QStringLiteral("Favorites3"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->menuAction()->isVisible());
    ASSERT_EQ(open->actions().size(), 1);
    EXPECT_EQ(open->actions()[0]->text(), QStringLiteral("DAILY"));
    // Closed again, so that the menu seen after Alt+A was opened by the key and not left over from
    // the click.
    editor->miFavorites->close();
    QApplication::processEvents();

    bar->setFocus();
    // Qt offers a key as a ShortcutOverride before it sends the key press; both are sent here to
    // follow that order.
    QKeyEvent alt(QEvent::ShortcutOverride, Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
    QApplication::sendEvent(bar, &alt);
    QKeyEvent altA(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
    QApplication::sendEvent(bar, &altA);
    QApplication::processEvents();
    EXPECT_TRUE(editor->miFavorites->isVisible()) << "Alt+A drops it down";
    editor->miFavorites->close();
    // Merges with no child window while the bar still exists; the bar goes away with the local
    // main window at the end of the test.
    zelvar::shell::mergeChildMenus(bar, nullptr);
}

TEST_F(SidePaneFixture, TheEditorPopupFollowsTextSelectionAndEditProhibition)
{
    const QStringList watched = {"Cut1", "Copy1", "SelCount1", "ShowPropertie1"};
    // Without text none of the watched items show. Text alone brings up ShowPropertie1, and a
    // selection adds the other three. With editing prohibited, Cut1 and SelCount1 go while Copy1
    // stays.
    const struct {
        const char* text;
        bool select;
        bool readOnly;
        QStringList shown;
    } cases[] = {
        {"", false, false, {}},
        {"SELECT 1 FROM DUAL", false, false, {"ShowPropertie1"}},
        {"SELECT 1 FROM DUAL", true, false, {"Cut1", "Copy1", "SelCount1", "ShowPropertie1"}},
        {"SELECT 1 FROM DUAL", true, true, {"Copy1", "ShowPropertie1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        editor->SQLText->setReadOnly(c.readOnly);
        editor->SQLText->setText(QString::fromUtf8(c.text));
        // Selects columns 0 to 6 of the first line, the word SELECT.
        if (c.select) editor->SQLText->setSelection(0, 0, 0, 6);
        // Calls the handler that sets the items' visibility, so the result can be read without
        // opening a menu on screen.
        editor->EditorPopupPopup();
        QStringList shown;
        for (const QString& name : watched) {
            auto* a = editor->EditorPopup->findChild<QAction*>(name);
            ASSERT_TRUE(a) << name.toStdString();
            if (a->isVisible()) shown << name;
        }
        EXPECT_EQ(shown, c.shown);
    }
    editor->SQLText->setReadOnly(false);
}

TEST_F(SidePaneFixture, TheSourceConversionMenuListsTheTemplatesOfTheProgramFolder)
{
    // The file name is appended directly, so BaseFolder must end with a separator. Each section
    // name in square brackets becomes a caption, in file order; the lines beneath don't show up in
    // the menu.
    writeFile(BaseFolder + QStringLiteral("TELO.CPY"),
              "[C/C++]\r\n#0 \"<#>\"\r\n\r\n[Pascal]\r\n#0 '<#>'\r\n");
    editor->BuildSourceConvMenu();
    QStringList captions;
    for (QAction* a : editor->SourceConv1->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"C/C++", "Pascal"}));
}

TEST_F(SidePaneFixture, ThePasteDropDownOffersTheClipboardHistoryOnlyWhenItHoldsEntries)
{
    auto* paste = editor->findChild<QToolButton*>(QStringLiteral("btnPaste"));
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->menu(), editor->PastePopupPopup);
    auto* show = editor->PastePopupPopup->findChild<QAction*>(QStringLiteral("ShowClipCatcher1"));
    auto* del = editor->PastePopupPopup->findChild<QAction*>(QStringLiteral("DeleteClipCatcher1"));
    // The clipboard history is shared by the program, so it is emptied first to give a known
    // start.
    ClearClipboardHistory(ClipboardHistory);
    editor->PastePopupPopupPopup();
    EXPECT_FALSE(show->isEnabled());
    EXPECT_FALSE(del->isVisible());
    AddClipboardHistory(QStringLiteral("select * from emp"));
    // The items' state is worked out when the popup handler runs, so it has to run again after the
    // history has changed.
    editor->PastePopupPopupPopup();
    EXPECT_TRUE(show->isEnabled());
    EXPECT_TRUE(del->isVisible());
    del->trigger();
    EXPECT_TRUE(ClipboardHistory.isEmpty());
}

TEST_F(SidePaneFixture, TheSearchStartItemReturnsToWhereTheLastSearchBegan)
{
    QStringList lines;
    // Enough lines that row 120 lies far from the top and going there has to scroll the view.
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("SELECT %1 FROM DUAL;").arg(i);
    editor->SQLText->setText(lines.join(QLatin1Char('\n')));
    auto* item = editor->EditorPopup->findChild<QAction*>(QStringLiteral("SavePoint1"));
    ASSERT_TRUE(item);
    editor->EditorPopupPopup();
    EXPECT_FALSE(item->isVisible());
    // Sets the fields that mark a search and its starting place, without running one. Rows and
    // columns count from 0, so row 120, column 7 is where the number in "SELECT 120 FROM DUAL;"
    // begins.
    editor->SearchStarted = true;
    editor->SearchStartRow = 120;
    editor->SearchStartColumn = 7;
    // Moves the cursor elsewhere, so that finding it at row 120 afterwards proves the item moved
    // it.
    editor->SQLText->setCursorPosition(3, 0);
    editor->EditorPopupPopup();
    EXPECT_TRUE(item->isVisible());
    item->trigger();
    int row = 0, col = 0;
    editor->SQLText->getCursorPosition(&row, &col);
    EXPECT_EQ(row, 120);
    EXPECT_EQ(col, 7);
    // The row found must not be the topmost visible one: some lines before it stay in view.
    EXPECT_LT(editor->SQLText->firstVisibleLine(), 120);
}

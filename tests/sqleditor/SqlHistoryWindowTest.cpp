// The SQL history window, the favourites dialog and the file-history deletion dialog.
#include "SidePaneFixture.h"

#include "components/ListViewEx.h"
#include "core/SqlHistory.h"
#include "sqleditor/DelHistory.h"
#include "sqleditor/Favorites.h"
#include "sqleditor/SqlHistoryWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace zelvar::test;
using namespace zelvar::platform;

// Builds a history on disk for the tests: entry() collects index lines and writes the statement
// files, writeIndex() then stores the lines as SQLLOG.IDX. A history window is created after that
// call, since it fills its list from the index. connection() gives the user@server text that the
// filter compares with.
class SqlHistoryFixture : public SidePaneFixture {
protected:
    // Writes an index entry (newest first, as the list keeps them) and its file.
    void entry(const QString& file, const QString& time, const QString& connection, const QStringList& text)
    {
        index << file + QLatin1Char(',') + time + QLatin1Char(',') + connection;
        // An entry with no text gets its index line but no file, which is how a test makes an
        // entry whose file is missing.
        if (!text.isEmpty()) writeSql(SqlFolderPath(file), text);
    }
    void writeIndex() { saveSjisLines(SqlFolderPath(QStringLiteral("SQLLOG.IDX")), index); }
    QStringList times(const TfrmSQLHistory& w) const
    {
        QStringList list;
        for (int i = 0; i < w.lvSQLLog->topLevelItemCount(); ++i)
            list << w.lvSQLLog->topLevelItem(i)->text(1);
        return list;
    }
    QString connection() const { return CurrentUser + QStringLiteral("@") + CurrentServer; }
    QStringList index;
};

// With OptHistoryType 1 the entries that have a file are listed, so three of the four. Filter 2
// compares the connection with case: the lower-case entry drops out and one row remains. Filter 3
// leaves none of these entries.
TEST_F(SqlHistoryFixture, TheFilterShowsAllUsersOrExactlyTheCurrentConnection)
{
    entry("SQLLOG01.SQL", "2026/12/14 10:00:03", connection(), {"SELECT 1", "  FROM DUAL"});
    entry("SQLLOG02.SQL", "2026/12/14 10:00:02", connection().toLower(), {"SELECT 2 FROM DUAL"});
    entry("SQLLOG03.SQL", "2026/12/14 10:00:01", "OTHER@DB", {"SELECT 3 FROM DUAL"});
    entry("SQLLOG04.SQL", "2026/12/14 10:00:00", connection(), {}); // its file is gone
    writeIndex();
    TfrmSQLHistory w(editor);
    w.show();
    EXPECT_EQ(times(w), (QStringList{"2026/12/14 10:00:03", "2026/12/14 10:00:02", "2026/12/14 10:00:01"}));
    EXPECT_FALSE(w.lvSQLLog->topLevelItem(0)->text(3).contains(QLatin1Char('\n')));
    EXPECT_TRUE(w.lvSQLLog->topLevelItem(0)->text(3).contains(QLatin1String("DUAL")));
    w.FilterClick(2);
    EXPECT_EQ(OptHistoryType, 2);
    EXPECT_EQ(times(w), QStringList{"2026/12/14 10:00:03"});
    w.FilterClick(3);
    EXPECT_TRUE(times(w).isEmpty());
}

// Two entries share their time, so row 1 has to be found by its position and not by its time;
// otherwise the newer statement would be previewed or deleted in its place.
TEST_F(SqlHistoryFixture, EntriesOfTheSameSecondAreToldApart)
{
    const QString second = QStringLiteral("2026/12/14 11:00:00");
    entry("SQLLOG02.SQL", second, connection(), {"SELECT 'NEWER' FROM DUAL"});
    entry("SQLLOG01.SQL", second, connection(), {"SELECT 'OLDER' FROM DUAL"});
    writeIndex();
    TfrmSQLHistory w(editor);
    w.show();
    ASSERT_EQ(w.lvSQLLog->topLevelItemCount(), 2);
    EXPECT_FALSE(w.btnSelect->isEnabled());
    w.lvSQLLog->setCurrentItem(w.lvSQLLog->topLevelItem(1));
    EXPECT_TRUE(w.btnSelect->isEnabled());
    EXPECT_EQ(w.SelectedLogIndex(), 1);
    EXPECT_EQ(w.SQLText->text(), QStringLiteral("SELECT 'OLDER' FROM DUAL"));
    EXPECT_EQ(w.CollectSelectedSql(),
              (QStringList{"/* " + second + " " + connection() + " */", "SELECT 'OLDER' FROM DUAL", "/"}));

    // Deleting the older one keeps the newer one; the files stay on disk.
    messages.setAnswer(IDYES);
    w.Delete2Click();
    EXPECT_EQ(lines(SqlFolderPath(QStringLiteral("SQLLOG.IDX"))),
              QStringList{"SQLLOG02.SQL," + second + "," + connection()});
    EXPECT_TRUE(QFile::exists(SqlFolderPath(QStringLiteral("SQLLOG01.SQL"))));
    ASSERT_EQ(w.lvSQLLog->topLevelItemCount(), 1);
    // A new entry does not take the kept entry's file.
    EXPECT_EQ(zelvar::core::newSqlLogFileName(), QStringLiteral("SQLLOG01.SQL"));
}

// Follows the pop-up's state and the copied text from no selection to all rows. SQLLogPopupPopup
// refreshes the state of the actions, so it is called again after the selection changes.
TEST_F(SqlHistoryFixture, CopiedBlocksFollowTheListOrderAndDeletingAllKeepsTheFiles)
{
    entry("SQLLOG02.SQL", "2026/12/14 12:00:01", connection(), {"SELECT 2", "FROM DUAL"});
    entry("SQLLOG01.SQL", "2026/12/14 12:00:00", "X@Y", {"SELECT 1 FROM DUAL"});
    writeIndex();
    TfrmSQLHistory w(editor);
    w.show();
    w.SQLLogPopupPopup();
    EXPECT_FALSE(w.AddFavorites2->isVisible()); // nothing previewed yet
    EXPECT_FALSE(w.CopySQL2->isEnabled());
    w.lvSQLLog->selectAll();
    w.SQLLogPopupPopup();
    EXPECT_TRUE(w.AddFavorites2->isVisible());
    EXPECT_FALSE(w.SelectAll2->isEnabled());
    w.CopySQL2Click();
    // Lines are joined with CR LF and the last slash has no line break after it. The two blocks
    // keep the list's order, newest first.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("/* 2026/12/14 12:00:01 %1 */\r\nSELECT 2\r\nFROM DUAL\r\n/\r\n"
                             "/* 2026/12/14 12:00:00 X@Y */\r\nSELECT 1 FROM DUAL\r\n/")
                  .arg(connection()));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("クリップボードにコピーしました。"));

    messages.setAnswer(IDNO);
    w.Delete2Click();
    EXPECT_EQ(w.lvSQLLog->topLevelItemCount(), 2);
    messages.setAnswer(IDYES);
    w.Delete2Click();
    EXPECT_EQ(w.lvSQLLog->topLevelItemCount(), 0);
    EXPECT_TRUE(lines(SqlFolderPath(QStringLiteral("SQLLOG.IDX"))).isEmpty());
    EXPECT_TRUE(QFile::exists(SqlFolderPath(QStringLiteral("SQLLOG01.SQL"))));
    EXPECT_TRUE(QFile::exists(SqlFolderPath(QStringLiteral("SQLLOG02.SQL"))));
}

// The history button takes the row chosen in the dialog as HistoryPosition, counted from 0 at the
// newest: row 1 is SQLLOG01.SQL with 'A'.
TEST_F(SqlHistoryFixture, TheEditorLoadsTheChosenEntryOrNothing)
{
    entry("SQLLOG02.SQL", "2026/12/14 13:00:01", connection(), {"SELECT 'B' FROM DUAL"});
    entry("SQLLOG01.SQL", "2026/12/14 13:00:00", connection(), {"SELECT 'A' FROM DUAL"});
    writeIndex();
    onDialog = [](QDialog* d) {
        auto* w = static_cast<TfrmSQLHistory*>(d);
        w->lvSQLLog->setCurrentItem(w->lvSQLLog->topLevelItem(1));
        return int(QDialog::Accepted);
    };
    editor->btnHistoryClick();
    EXPECT_EQ(editor->HistoryPosition, 1);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 'A' FROM DUAL"));
    // OK with nothing selected loads nothing.
    onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    editor->btnHistoryClick();
    EXPECT_EQ(editor->HistoryPosition, 1);
    // Next goes towards the newer entries, from position 1 to 0, and so loads 'B'. It also shows
    // that the empty OK left the position as it was.
    editor->btnSQLNextClick();
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 'B' FROM DUAL"));
}

// Three attempts on one dialog: without a name it only warns, with No it stays open and the file
// keeps its text, with Yes it replaces the text and closes.
TEST_F(SidePaneFixture, RegisteringAFavouriteAsksBeforeReplacingOne)
{
    const QString existing =
        writeSql(OptFavoritesFolder + QStringLiteral("/Daily.SQL"), {"SELECT 'OLD' FROM DUAL"});
    TfrmSetupFavorite dialog(nullptr, {"SELECT 'NEW' FROM DUAL"});
    dialog.show();
    ASSERT_EQ(dialog.Favorites->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.Favorites->topLevelItem(0)->child(0)->text(0), QStringLiteral("Daily"));

    dialog.btnAddFavoriteClick(); // no name
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("「名前」 が、設定されていません！"));

    messages.shown.clear();
    messages.setAnswer(IDNO);
    dialog.InpFavoriteName->setText(QStringLiteral("Daily"));
    dialog.btnAddFavoriteClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("警告"));
    EXPECT_EQ(messages.shown.first().text,
              QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のファイルを置き換えますか？")
                  .arg(existing));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(lines(existing), QStringList{"SELECT 'OLD' FROM DUAL"});

    messages.setAnswer(IDYES);
    dialog.btnAddFavoriteClick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(lines(existing), QStringList{"SELECT 'NEW' FROM DUAL"});
}

// Checks that the root can be neither renamed nor deleted, then takes one favourite through
// selection, rename and deletion. Each step first needs the right current item, as the buttons act
// on that.
TEST_F(SidePaneFixture, FavouriteRenameAndDeleteActOnFavouritesOnly)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    writeSql(OptFavoritesFolder + QStringLiteral("/お気に入り.SQL"), {"SELECT 1 FROM DUAL"});
    writeSql(OptFavoritesFolder + QStringLiteral("/Two.SQL"), {"SELECT 2 FROM DUAL"});
    TfrmSetupFavorite dialog(nullptr, {"SELECT 3 FROM DUAL"});
    dialog.show();
    // Focus needs an active window, and the rename button is expected to be enabled only with the
    // focus in the tree. A platform may still refuse the focus, so that check below is made only
    // if the tree really got it.
    QApplication::setActiveWindow(&dialog);
    dialog.Favorites->setFocus();
    QTreeWidgetItem* root = dialog.Favorites->topLevelItem(0);
    dialog.Favorites->setCurrentItem(root);
    EXPECT_FALSE(dialog.btnRename->isEnabled());
    dialog.btnDeleteClick(); // the root "お気に入り" is no favourite, even with a file of its name
    EXPECT_TRUE(QFile::exists(OptFavoritesFolder + QStringLiteral("/お気に入り.SQL")));

    QTreeWidgetItem* two = root->child(0)->text(0) == QStringLiteral("Two") ? root->child(0) : root->child(1);
    dialog.Favorites->setCurrentItem(two);
    EXPECT_EQ(dialog.InpFavoriteName->text(), QStringLiteral("Two"));
    // Only the selected node is drawn in bold.
    EXPECT_TRUE(two->font(0).bold());
    EXPECT_FALSE(root->font(0).bold());
    if (dialog.Favorites->hasFocus()) EXPECT_TRUE(dialog.btnRename->isEnabled());
    dialog.FavoritesEdited(two, QStringLiteral("Two"), QStringLiteral("Two")); // own name: nothing
    EXPECT_TRUE(QFile::exists(OptFavoritesFolder + QStringLiteral("/Two.SQL")));
    // Changes the item's text as in-place editing would, and the file follows; the item stays
    // current, so the deletion below acts on Three.SQL.
    two->setText(0, QStringLiteral("Three"));
    EXPECT_TRUE(QFile::exists(OptFavoritesFolder + QStringLiteral("/Three.SQL")));
    EXPECT_FALSE(QFile::exists(OptFavoritesFolder + QStringLiteral("/Two.SQL")));
    messages.setAnswer(IDYES); // the file manager's own question
    dialog.btnDeleteClick();
    EXPECT_FALSE(QFile::exists(OptFavoritesFolder + QStringLiteral("/Three.SQL")));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/Trash/files/Three.SQL")));
    qputenv("XDG_DATA_HOME", oldData);
}

// The dialog works on its own copy: button 1 deletes the ticked items after a question, button 2
// ticks all and asks too, and GetHistoryList gives back what remains.
TEST_F(SidePaneFixture, TheDeletionDialogEditsACopyThatTheCallerTakesBack)
{
    {
        TfrmDelHistory empty(nullptr, {});
        empty.show();
        // Opened with no files the dialog still shows the list; mmHistory takes its place only
        // when a deletion has emptied it, as at the end of this test.
        EXPECT_TRUE(empty.lbHistory->isVisible());
        EXPECT_FALSE(empty.mmHistory->isVisible());
        empty.btnDelItemClick(1);
        EXPECT_EQ(messages.shown.last().text, QStringLiteral("削除する項目がありません。"));
    }
    TfrmDelHistory dialog(nullptr, {"/a.sql", "/b.sql", "/c.sql"});
    dialog.show();
    messages.shown.clear();
    dialog.btnDelItemClick(1); // nothing ticked
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("削除する項目がありません。"));

    dialog.lbHistory->item(1)->setCheckState(Qt::Checked);
    messages.setAnswer(IDYES);
    dialog.btnDelItemClick(1);
    EXPECT_EQ(dialog.GetHistoryList(), (QStringList{"/a.sql", "/c.sql"}));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("選択された項目を削除します。よろしいですか？"));

    // "All" answered No leaves every item ticked; a following delete removes them all.
    messages.setAnswer(IDNO);
    dialog.btnDelItemClick(2);
    EXPECT_EQ(dialog.lbHistory->count(), 2);
    EXPECT_EQ(dialog.lbHistory->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.lbHistory->item(1)->checkState(), Qt::Checked);
    messages.setAnswer(IDYES);
    // Both items are still ticked from the refused call, so button 1 now removes them together.
    dialog.btnDelItemClick(1);
    EXPECT_TRUE(dialog.GetHistoryList().isEmpty());
    EXPECT_FALSE(dialog.lbHistory->isVisible());
    EXPECT_TRUE(dialog.mmHistory->isVisible());
}

// The caller takes the list back even when the dialog ends with Rejected. /x.sql is ticked and
// deleted inside the running dialog, and SqlFileHistory is then left with /y.sql.
TEST_F(SidePaneFixture, TheRecentFilesTakeTheShortenedListAfterTheDialog)
{
    SqlFileHistory = {"/x.sql", "/y.sql"};
    onDialog = [this](QDialog* d) {
        auto* w = static_cast<TfrmDelHistory*>(d);
        w->lbHistory->item(0)->setCheckState(Qt::Checked);
        messages.setAnswer(IDYES);
        w->btnDelItemClick(1);
        return int(QDialog::Rejected); // closed with "終了"
    };
    editor->DeleteFileHistoryClick();
    EXPECT_EQ(SqlFileHistory, QStringList{"/y.sql"});
}

// Opening an editor and opening the history window each read the index, and each failure gives one
// message: one after the editor, two after the window.
TEST_F(SqlHistoryFixture, AnUnreadableIndexIsReportedAndTheWindowsStillOpen)
{
    // The index is a folder: reading it fails as an unreadable file does.
    ASSERT_TRUE(QDir().mkpath(SqlFolderPath(QStringLiteral("SQLLOG.IDX"))));
    messages.shown.clear();
    // The fixture's editor was built before the folder took the index's place, so a second one is
    // needed to meet the failure on opening.
    auto* second = new TfrmSQLEditor();
    second->show();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("SQLLOG.IDX")));
    {
        // w uses second, so the inner block ends it before second is deleted.
        TfrmSQLHistory w(second);
        w.show();
        EXPECT_EQ(messages.shown.size(), 2);
        EXPECT_EQ(w.lvSQLLog->topLevelItemCount(), 0);
    }
    second->SQLText->setModified(false);
    delete second;
}

// The statement column joins five lines into one and reduces each run of blanks, line breaks
// included, to one blank, except inside single and double quotes, where the blanks belong to the
// value or name.
TEST_F(SqlHistoryFixture, AStatementShowsOnOneLineWithSingleBlanksOutsideLiterals)
{
    entry("SQLLOG01.SQL", "2026/12/14 14:00:00", connection(),
          {"SELECT ENAME,", "       SAL", "  FROM EMP", " WHERE ENAME = 'A  B'", "   AND \"x  y\" = 1"});
    writeIndex();
    TfrmSQLHistory w(editor);
    w.show();
    ASSERT_EQ(w.lvSQLLog->topLevelItemCount(), 1);
    const QString shown = w.lvSQLLog->topLevelItem(0)->text(3);
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    // Runs of blanks only where the statement holds them in quotes.
    QString outside = shown;
    // Both quoted parts are swapped for a single letter first. What is left should read SELECT
    // ENAME, SAL FROM EMP WHERE ENAME = L AND N = 1, so a double blank found in it comes from
    // outside the quotes.
    outside.replace(QStringLiteral("'A  B'"), QStringLiteral("L"))
        .replace(QStringLiteral("\"x  y\""), QStringLiteral("N"));
    EXPECT_FALSE(outside.contains(QStringLiteral("  "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("'A  B'"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\"x  y\""))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("FROM EMP"))) << shown.toStdString();
}

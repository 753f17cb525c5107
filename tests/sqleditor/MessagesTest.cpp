// The message list's commands: the word at a parse error, the jump from an error to
// it in the editor, and copying a message.
#include "core/SessionFixture.h"

#include "components/EditorEx.h"
#include "core/DbPackages.h"
#include "sqleditor/OutputMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QTreeWidget>

using namespace zelvar::test;
using namespace zelvar::sqleditor;

// The token runs from the given offset, counted from 0, up to the next delimiter or the end of the
// text.
TEST(Messages, ErrorTokenEndsAtTheFirstDelimiter)
{
    // NAMEX is at 7 to 11 and its comma at 12, ID starts at 13, and B sits at 32 between "(" and
    // "+". Offset 6 is a blank, so its token is empty, as it is for -1 and 99 outside the 36
    // characters. 34.4 is cut to 34, the "1".
    const QString text = QStringLiteral("SELECT NAMEX,ID FROM T WHERE A=(B+1)");
    struct Case {
        double pos;
        const char* token;
    } cases[] = {{7, "NAMEX"}, {13, "ID"}, {29, "A"}, {32, "B"},  {0, "SELECT"},
                 {6, ""},      {-1, ""},   {99, ""},  {34.4, "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(GetErrorToken(text, c.pos), QString::fromUtf8(c.token)) << c.pos;
    EXPECT_EQ(GetErrorToken(QStringLiteral("X\tY"), 0), QStringLiteral("X"));
    EXPECT_EQ(GetErrorToken(QStringLiteral("abc"), 0), QStringLiteral("abc"));
}

TEST(Messages, CopiedMessageStartsWithItsKindText)
{
    EXPECT_EQ(messageCopyText(2, "3", "8", "ORA-00904"), QStringLiteral("エラー\t3\t8\tORA-00904"));
    EXPECT_EQ(messageCopyText(0, "", "", "ok"), QStringLiteral("情報\t\t\tok"));
    EXPECT_EQ(messageCopyText(1, "", "", "w"), QStringLiteral("警告\t\t\tw"));
    // Kind 3 has no text of its own, but its tab stays, so the message is in the fourth column for
    // each kind.
    EXPECT_EQ(messageCopyText(3, "", "", "line"), QStringLiteral("\t\t\tline"));

    QTreeWidget list;
    list.setColumnCount(4);
    EXPECT_FALSE(MegCopy1Click(&list));
    auto* item = new QTreeWidgetItem(&list);
    // The kind is kept as user data of column 0, while columns 1 to 3 hold the texts that are
    // copied after it.
    item->setData(0, Qt::UserRole, 3);
    item->setText(3, QStringLiteral("output"));
    // The item is in the list but not current, and only the current one counts.
    EXPECT_FALSE(selectedMessageIsLocatedError(&list));
    list.setCurrentItem(item);
    EXPECT_TRUE(MegCopy1Click(&list));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\t\t\toutput"));
    EXPECT_FALSE(selectedMessageIsLocatedError(&list));
    // The tree given as parent owns the item and deletes it.
    auto* error = new QTreeWidgetItem(&list);
    error->setData(0, Qt::UserRole, 2);
    error->setText(1, QStringLiteral("3"));
    error->setText(2, QStringLiteral("5"));
    list.setCurrentItem(error);
    EXPECT_TRUE(selectedMessageIsLocatedError(&list));
}

class MessagesErrorTest : public SessionFixture {};

TEST_F(MessagesErrorTest, InvalidColumnOnTheThirdLineSelectsTheMisspeltWord)
{
    // On a first run there is no table to drop.
    try {
        sql(QStringLiteral("DROP TABLE MSG_T"));
    } catch (const EDatabaseError&) {
    }
    sql(QStringLiteral("CREATE TABLE MSG_T (ID NUMBER, NAME VARCHAR2(10))"));
    // The second statement of the editor; its third line names a column that is not there.
    const QStringList statement{QStringLiteral("SELECT ID,"), QStringLiteral("\tNAME"),
                                QStringLiteral("  FROM MSG_T WHERE NAMEX = 'あ'")};
    const QString first = QStringLiteral("SELECT 1 FROM DUAL;\n\n");
    TEditorEx editor;
    editor.setText(first + statement.join(QLatin1Char('\n')));
    // The server gets CR LF where the editor has LF. Two line breaks come before NAMEX, so its
    // offset in this text is 2 more than in the editor's statement, and the jump has to allow for
    // that.
    const QString text = statement.join(QStringLiteral("\r\n"));

    try {
        dm->DB->ExecSQL(text);
        FAIL() << "the statement ran";
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.ErrorCode(), 904);
    }
    TOCISysDbmsSql dbmsSql;
    dbmsSql.SetDatabaseName(dm->DB->DatabaseName());
    const double pos = dbmsSql.GetParseErrorPos(text, 2);
    // Offsets count from 0, as indexOf does.
    ASSERT_EQ(pos, text.indexOf(QStringLiteral("NAMEX")));

    selectErrorToken(&editor, static_cast<int>(first.size()), text, pos);
    int line = -1, index = -1;
    editor.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(editor.selectedText(), QStringLiteral("NAMEX"));

    // Without a position the caret goes to the statement's start and nothing is selected.
    selectErrorToken(&editor, static_cast<int>(first.size()), text, -1);
    editor.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(editor.hasSelectedText());
}

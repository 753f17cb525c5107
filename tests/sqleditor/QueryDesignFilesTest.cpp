// Query design files: the line format and its escape, the whole-file check, a design
// saved and read back on the demo tables, and the new, open, recent and save commands.
#include "sqleditor/DesignGridFixture.h"

#include "core/SettingsHistory.h"
#include "platform/TextFiles.h"
#include "sqleditor/DesignCommands.h"
#include "sqleditor/EditorFiles.h"
#include "sqleditor/QueryDesignFiles.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScrollBar>

using namespace zelvar::test;
using namespace zelvar::sqleditor;

namespace {

// Exercises query design files at three levels: single lines, a whole file held as a string list,
// and real files saved and loaded through the editor's commands. The plain tests need no editor,
// while the fixture tests build a design on the demo tables, capture it as a QueryDesign, and
// compare what comes back after a save and a load. File dialogs are replaced by a runner that
// takes its answers from a queue, so an answer must be queued before the command that asks for it.
// The recent list and the backup option are global and are put back after each fixture test.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as no bytes, so a missing file shows up as a failed
    // content check in the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(QueryDesignLineTest, ValuesSplitAsWrittenAndEscapeOnlyWhereNeeded)
{
    struct Case {
        QStringList values;
        // Set when a separator also follows the last value, as the column width line of a design
        // has it.
        bool separatorAfterLast;
        QString line;
    };
    // A line that ends in "]%" holds escapes, one that ends in "]" holds none. Once one value
    // needs an escape, a percent sign anywhere on the line is written as %25: "5%" turns into
    // "5%25" below because of the ";" and "]" in its neighbours, while "50%" on a plain line stays
    // as it is.
    const QList<Case> cases = {
        {{"EMP", "SCOTT", "1"}, false, "EMP;SCOTT;1]"},
        {{"8", "100"}, true, "8;100;]"},
        {{"", "", ""}, false, ";;]"},
        // "%" alone needs nothing: plain lines always end with "]".
        {{"50%", "a b"}, false, "50%;a b]"},
        {{"= 'a;b'", "x]y", "5%"}, false, "= 'a%3Bb';x%5Dy;5%25]%"},
        {{"a\r\nb", "c"}, false, "a%0D%0Ab;c]%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(joinDesignLine(c.values, c.separatorAfterLast), c.line);
        QStringList back = splitDesignLine(c.line, int(c.values.size()));
        // The count passed to the split is a minimum. "8;100;]" asked for two values gives 8, 100
        // and an empty one behind the last separator, and that extra one has to go before the
        // comparison.
        if (c.separatorAfterLast) back.removeLast();
        EXPECT_EQ(back, c.values);
    }
    // Missing values read as empty; the last value runs to the first "]".
    EXPECT_EQ(splitDesignLine("A;B]", 4), QStringList({"A", "B", "", ""}));
    EXPECT_EQ(splitDesignLine("SCOTT]", 1), QStringList({"SCOTT"}));
}

TEST(QueryDesignLineTest, WholeFileIsCheckedBeforeAnythingIsUsed)
{
    QueryDesign design;
    design.UserName = "SCOTT";
    design.Tables << QueryDesignTable{"EMP", "SCOTT", "EMP", "A", 0, 10, 20, 118, 105, 2};
    design.Links << QueryDesignLink{"EMP", 1, "EMP", 2, 0, 4};
    // One more than the rows listed below: the file gets "3;0]" followed by rows numbered 1 and 2.
    design.RowCount = 3;
    // Each row holds nine values, and the writer puts the row number in front, which makes ten on
    // the line and matches the ten column widths.
    design.Rows << QStringList{"ENAME", "EMP", "1", "", "", "", "", "", ""} << QStringList(9);
    design.ColumnWidths = {8, 100, 100, 35, 65, 65, 110, 110, 110, 110};
    const QStringList good = writeQueryDesign(design);
    EXPECT_EQ(good.value(1), QStringLiteral("# このファイルは、変更できません！"));
    EXPECT_EQ(good.mid(2),
              QStringList({"[UserName]", "SCOTT]", "[Tables]", "EMP;SCOTT;EMP;A;0;10;20;118;105;2]",
                           "[Links]", "EMP;1;EMP;2;0;4]", "[Columns]", "3;0]", "1;ENAME;EMP;1;;;;;;]",
                           "2;;;;;;;;;]", "[ColumnWidth]", "8;100;100;35;65;65;110;110;110;110;]", "[End]"}));
    QueryDesign read;
    QString problem;
    ASSERT_EQ(readQueryDesign(good, read, problem), QueryDesignReadStatus::Ok) << problem.toStdString();
    // Writing the design that was read compares every stored value at once, without a comparison
    // of the structs field by field.
    EXPECT_EQ(writeQueryDesign(read), good);

    struct Case {
        const char* what;
        std::function<void(QStringList&)> change;
        QueryDesignReadStatus status;
        QString problem;
    };
    const QList<Case> cases = {
        {"other signature", [](QStringList& l) { l[0] = "# SQL Builder"; }, QueryDesignReadStatus::NotADesign,
         ""},
        {"empty file", [](QStringList& l) { l.clear(); }, QueryDesignReadStatus::NotADesign, ""},
        {"no [Links]", [](QStringList& l) { l.removeAll("[Links]"); }, QueryDesignReadStatus::Malformed,
         "[Links] の行がありません。"},
        {"no [Columns]", [](QStringList& l) { l.removeAll("[Columns]"); }, QueryDesignReadStatus::Malformed,
         "[Columns] の行がありません。"},
        {"cut after the rows", [](QStringList& l) { l = l.mid(0, 12); }, QueryDesignReadStatus::Malformed,
         "[ColumnWidth] の行がありません。"},
        {"no [End]", [](QStringList& l) { l.removeLast(); }, QueryDesignReadStatus::Malformed,
         "[End] の行がありません。"},
        {"table place not a number", [](QStringList& l) { l[5] = "EMP;SCOTT;EMP;A;0;x;20;118;105;2]"; },
         QueryDesignReadStatus::Malformed, "6 行目の値が正しくありません。"},
        {"row count without its rows", [](QStringList& l) { l[9] = "4;0]"; },
         QueryDesignReadStatus::Malformed, "10 行目の値が正しくありません。"},
        {"rows out of order", [](QStringList& l) { l.swapItemsAt(10, 11); }, QueryDesignReadStatus::Malformed,
         "11 行目の値が正しくありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the good lines, so that one change does not carry
        // over into the next case.
        QStringList lines = good;
        c.change(lines);
        // Two cases expect an empty text. Without the reset, a message left by an earlier read
        // could be taken for the result of this one.
        problem.clear();
        EXPECT_EQ(readQueryDesign(lines, read, problem), c.status);
        EXPECT_EQ(problem, c.problem);
    }
}

// Fixture for tests that go through the editor: it scripts the file dialog, records what each
// dialog was asked for, and isolates the global recent list and backup option.
class QueryDesignFilesTest : public DesignGridFixture {
protected:
    void SetUp() override
    {
        // The globals are saved before the base set-up runs, because googletest calls TearDown
        // even after a skip or a fatal failure there, and TearDown writes these values back.
        savedHistory_ = BuilderFileHistory;
        savedBackup_ = OptMakeBackup;
        BuilderFileHistory.clear();
        OptMakeBackup = false;
        DesignGridFixture::SetUp();
        // A skip or fatal failure in the base set-up only leaves that function, so it must be
        // checked before area is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Narrower than the designs built here: a table placed at x 700 lies outside, which gives
        // the horizontal scroll bar its range.
        area->resize(600, 300);
        // The runner keeps a pointer to this fixture, so it has to be replaced in TearDown before
        // the object goes away.
        previousRunner_ = setFileDialogRunner([this](QWidget*, const FileDialogRequest& request) {
            requests << request;
            // An empty queue stands for a cancelled dialog. Tests use this by simply not queueing
            // a path.
            if (dialogAnswers.isEmpty()) return QStringList();
            return QStringList{dialogAnswers.takeFirst()};
        });
    }
    void TearDown() override
    {
        setFileDialogRunner(previousRunner_);
        DesignGridFixture::TearDown();
        BuilderFileHistory = savedHistory_;
        OptMakeBackup = savedBackup_;
    }
    QString path(const QString& name) const { return folder.file(name); }
    // Saves through the save command, the dialog answering the path.
    void saveAs(const QString& file)
    {
        // Queued first because the runner is called from within the save command. An answer no
        // dialog takes stays in the queue for the next one.
        dialogAnswers << file;
        SaveQuery1Click(editor);
    }
    // EMP, DEPT and EMP again, joined, with rows, a criterion, a sort and aggregate mode.
    void buildDesign()
    {
        TQBTable* emp = add(QStringLiteral("EMP"), 20);
        TQBTable* dept = add(QStringLiteral("DEPT"), 700);
        TQBTable* emp1 = add(QStringLiteral("EMP"), 400);
        ASSERT_TRUE(emp && dept && emp1);
        emp->resize(120, 90);
        // A list scrolled away from its top, so that the saved top index is more than a default
        // zero.
        emp->FieldList->SetTopIndex(3);
        // Scrolled: places are kept in diagram coordinates.
        area->horizontalScrollBar()->setValue(150);
        area->verticalScrollBar()->setValue(40);
        dept->move(650, 300);
        ASSERT_NE(join(emp, "DEPTNO", dept, "DEPTNO", 2), nullptr);
        TQBLink* self = join(emp, "MGR", emp1, "EMPNO", 1);
        ASSERT_NE(self, nullptr);
        // Changed from outside the dialog to give the second join an option of its own to carry
        // through the file.
        self->LinkOption = 3;
        field(emp, "ENAME");
        const int sal = field(emp, "SAL");
        field(dept, "DNAME");
        grid->ToggleSort(sal);
        grid->SetCells(grid->CriteriaCol(), sal, QStringLiteral("> 1000"));
        ASSERT_TRUE(grid->ToggleAggregateMode());
        grid->SetCells(grid->AggregateCol(), sal, QStringLiteral("合計"));
        grid->SetColWidths(1, 140);
    }
    QStringList warnings() const { return shown(QStringLiteral("警告")); }

    QStringList dialogAnswers;
    QList<FileDialogRequest> requests;

private:
    QStringList savedHistory_;
    bool savedBackup_ = false;
    FileDialogRunner previousRunner_;
};

TEST_F(QueryDesignFilesTest, SavedDesignReadsBackWithItsPlacesJoinsGridAndSameBytes)
{
    buildDesign();
    // A failed ASSERT in buildDesign returns only from that helper. Without this check the test
    // would go on and index tables that may not exist.
    if (HasFatalFailure()) return;
    const QueryDesign before = captureQueryDesign(editor);
    // The diagram is scrolled at this point, yet x 20 and y 300 must come back exactly as placed,
    // not shifted by the scroll position.
    EXPECT_EQ(before.Tables[0].Left, 20);
    EXPECT_EQ(before.Tables[1].Top, 300);
    EXPECT_EQ(before.Tables[2].FullTableName, QStringLiteral("EMP_1"));
    // Has to be false here, or the true expected after the save would prove nothing.
    ASSERT_FALSE(editor->DesignSaved);

    const QString first = path("Design.ZQB");
    saveAs(first);
    EXPECT_TRUE(editor->DesignSaved);
    EXPECT_EQ(editor->QueryFileName, first);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(requests[0].folder, OptSqlFolder);
    const QByteArray bytes = bytesOf(first);
    // Compared as bytes so that the CR LF line ends are part of the check.
    EXPECT_TRUE(bytes.startsWith(QueryFileSignature.toLatin1() + "\r\n"));
    EXPECT_TRUE(bytes.endsWith("[End]\r\n"));

    NewQuery1Click(editor);
    EXPECT_EQ(area->TableCount(), 0);
    EXPECT_TRUE(editor->QueryFileName.isEmpty());
    // The design was saved while scrolled and is loaded unscrolled. Places taken relative to the
    // visible part would now come out different.
    area->horizontalScrollBar()->setValue(0);

    ASSERT_TRUE(LoadQueryFile(editor, first));
    EXPECT_TRUE(editor->DesignSaved);
    EXPECT_EQ(editor->QueryFileName, first);
    const QueryDesign after = captureQueryDesign(editor);
    ASSERT_EQ(after.Tables.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QueryDesignTable &a = before.Tables[i], &b = after.Tables[i];
        EXPECT_EQ(QRect(b.Left, b.Top, b.Width, b.Height), QRect(a.Left, a.Top, a.Width, a.Height));
        EXPECT_EQ(b.TopIndex, a.TopIndex);
        EXPECT_EQ(b.FullTableName, a.FullTableName);
        EXPECT_EQ(b.AliasName, a.AliasName);
    }
    EXPECT_EQ(area->Tables()[0]->AliasName, QStringLiteral("A"));
    EXPECT_EQ(area->Tables()[2]->AliasName, QStringLiteral("C"));
    ASSERT_EQ(area->LinkCount(), 2);
    EXPECT_EQ(area->Links()[0]->LinkType, 2);
    EXPECT_EQ(area->Links()[1]->LinkType, 1);
    EXPECT_EQ(area->Links()[1]->LinkOption, 3);
    // The join must lead to the second EMP window. Looking the table up by its plain name would
    // find the first one.
    EXPECT_EQ(area->Links()[1]->Table2->FullTableName, QStringLiteral("EMP_1"));
    EXPECT_TRUE(grid->AggregateMode());
    EXPECT_EQ(after.Rows, before.Rows);
    EXPECT_EQ(after.ColumnWidths, before.ColumnWidths);
    EXPECT_EQ(grid->ColWidths(1), 140);
    EXPECT_FALSE(grid->GridEmpty);

    // Saving again gives the same bytes; the dialog now starts at the file.
    const QString second = path("Again.ZQB");
    saveAs(second);
    EXPECT_EQ(requests.last().fileName, first);
    EXPECT_EQ(requests.last().folder, folder.path());
    EXPECT_EQ(bytesOf(second), bytes);
}

TEST_F(QueryDesignFilesTest, CellsWithSeparatorsRoundTripAndPlainFilesStayPlain)
{
    TQBTable* emp = add(QStringLiteral("EMP"));
    const int row = field(emp, "ENAME");
    grid->SetCells(grid->CriteriaCol(), row, QStringLiteral("IN ('a;b', 'c]')"));
    grid->SetCells(grid->FirstOrCol(), row, QStringLiteral("LIKE '5%'"));
    const QString file = path("Escaped.ZQB");
    saveAs(file);
    // The ";" and "]" in the criterion switch the whole line to the escaped form, so the harmless
    // "5%" in the next cell is written as "5%25" too.
    EXPECT_TRUE(bytesOf(file).contains("IN ('a%3Bb', 'c%5D');LIKE '5%25';;]%\r\n"));
    NewQuery1Click(editor);
    ASSERT_TRUE(LoadQueryFile(editor, file));
    EXPECT_EQ(cell(grid->CriteriaCol(), 1), QStringLiteral("IN ('a;b', 'c]')"));
    EXPECT_EQ(cell(grid->FirstOrCol(), 1), QStringLiteral("LIKE '5%'"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("ENAME"));
}

TEST_F(QueryDesignFilesTest, RefusedFilesLeaveTheCurrentDesign)
{
    add(QStringLiteral("DEPT"));
    area->DesignModified();
    QueryDesign other;
    other.UserName = QStringLiteral("SOMEONE_ELSE");
    other.Rows << QStringList(9);
    const QString otherUser = path("Other.ZQB");
    // Written directly with the platform's line writer, since the editor's save would not give a
    // design of another user.
    zelvar::platform::saveSjisLines(otherUser, writeQueryDesign(other));
    const QString notDesign = path("Notes.ZQB");
    zelvar::platform::saveSjisLines(notDesign, {QStringLiteral("SELECT * FROM EMP;")});
    // Takes the current user's name so that the missing [Columns] line is the only reason left to
    // refuse this file.
    QueryDesign mine = other;
    mine.UserName = CurrentUser;
    QStringList cut = writeQueryDesign(mine);
    cut.removeAll(QStringLiteral("[Columns]"));
    const QString broken = path("Broken.ZQB");
    zelvar::platform::saveSjisLines(broken, cut);

    EXPECT_FALSE(LoadQueryFile(editor, otherUser));
    EXPECT_FALSE(LoadQueryFile(editor, notDesign));
    EXPECT_FALSE(LoadQueryFile(editor, broken));
    EXPECT_EQ(
        warnings(),
        QStringList(
            {QStringLiteral("現在ログインされているユーザーと、クエリ・ファイルのユーザーが異なります！"),
             QStringLiteral("「%1」 は、クエリ・ファイルではありません！").arg(notDesign),
             QStringLiteral("「%1」 を読み込めません！\r\n[Columns] の行がありません。").arg(broken)}));
    // After three refusals the table, the unsaved mark, the empty file name and the empty recent
    // list are all unchanged: a refused file must leave no trace.
    EXPECT_EQ(area->TableCount(), 1);
    EXPECT_FALSE(editor->DesignSaved);
    EXPECT_TRUE(editor->QueryFileName.isEmpty());
    EXPECT_TRUE(BuilderFileHistory.isEmpty());
}

TEST_F(QueryDesignFilesTest, JoinsThatCannotBeRestoredAreSkippedWithAnEventLine)
{
    QueryDesign design;
    design.UserName = CurrentUser;
    design.Tables << QueryDesignTable{"EMP", owner(), "EMP", "E", 0, 10, 10, 118, 105, 0}
                  << QueryDesignTable{"DEPT", owner(), "DEPT", "D", 0, 10, 200, 118, 105, 0};
    // Only the first join can be restored. The second is the same pair of fields in the other
    // direction, BONUS is not in the design, and field 99 lies beyond the end of EMP's list.
    design.Links << QueryDesignLink{"EMP", 8, "DEPT", 1, 0, 0} << QueryDesignLink{"DEPT", 1, "EMP", 8, 0, 0}
                 << QueryDesignLink{"BONUS", 1, "EMP", 1, 0, 0}
                 << QueryDesignLink{"EMP", 99, "DEPT", 1, 0, 0};
    design.Rows << QStringList(9);
    const QString file = path("Links.ZQB");
    zelvar::platform::saveSjisLines(file, writeQueryDesign(design));
    ASSERT_TRUE(LoadQueryFile(editor, file));
    EXPECT_EQ(area->LinkCount(), 1);
    EXPECT_TRUE(warnings().isEmpty());
    // The newest line comes first, so the joins skipped in file order appear at positions 2, 1 and
    // 0.
    ASSERT_EQ(EventLogLines.size(), 3);
    EXPECT_TRUE(EventLogLines[2].contains(QStringLiteral("同じ結合がすでにあります")));
    EXPECT_TRUE(EventLogLines[1].contains(QStringLiteral("BONUS(1) - EMP(1)")));
    EXPECT_TRUE(EventLogLines[0].contains(QStringLiteral("EMP(99) - DEPT(1)")));
    EXPECT_TRUE(editor->DesignSaved);
}

TEST_F(QueryDesignFilesTest, RecentListKeepsTwentyExactPathsNewestFirstWithTheirKeys)
{
    for (int i = 0; i < 21; ++i)
        AddRecentQueryFile(path(QStringLiteral("Q%1.ZQB").arg(i)));
    // Of the 21 paths Q0 to Q20 the oldest, Q0, has dropped out.
    ASSERT_EQ(BuilderFileHistory.size(), 20);
    EXPECT_EQ(BuilderFileHistory.first(), path("Q20.ZQB"));
    EXPECT_EQ(BuilderFileHistory.last(), path("Q1.ZQB"));
    // A path already listed moves to the front instead of being added twice, so the length stays
    // at 20.
    AddRecentQueryFile(path("Q5.ZQB"));
    EXPECT_EQ(BuilderFileHistory.size(), 20);
    EXPECT_EQ(BuilderFileHistory.first(), path("Q5.ZQB"));
    EXPECT_EQ(BuilderFileHistory.count(path("Q5.ZQB")), 1);
    // Case names another file here.
    AddRecentQueryFile(path("q5.zqb"));
    EXPECT_EQ(BuilderFileHistory.mid(0, 2), QStringList({path("q5.zqb"), path("Q5.ZQB")}));

    // The signal is sent by hand because the history entries are brought up to date when the menu
    // is about to open.
    emit area->pmQBArea->aboutToShow();
    auto* history = area->pmQBArea->findChild<QAction*>(QStringLiteral("HistoryQuery1"));
    ASSERT_TRUE(history && history->menu());
    EXPECT_TRUE(history->isVisible());
    const QList<QAction*> items = history->menu()->actions();
    // Twenty files, a separator and the command that clears the list.
    ASSERT_EQ(items.size(), 22);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&0 ") + path("q5.zqb"));
    EXPECT_EQ(items[9]->text().left(3), QStringLiteral("&9 "));
    EXPECT_EQ(items[10]->text().left(3), QStringLiteral("&A "));
    EXPECT_EQ(items[19]->text(), QStringLiteral("&J ") + BuilderFileHistory[19]);
    // The item carries its position in the recent list, counted from 0 as in the index given to
    // HistoryQueryClick.
    EXPECT_EQ(items[19]->data().toInt(), 19);
    EXPECT_TRUE(items[20]->isSeparator());
    EXPECT_EQ(items[21]->text(), QStringLiteral("履歴削除(&C)..."));
    EXPECT_FALSE(items[21]->icon().isNull()); // the deletion image

    BuilderFileHistory.clear();
    emit area->pmQBArea->aboutToShow();
    EXPECT_FALSE(history->isVisible());
}

TEST_F(QueryDesignFilesTest, CommandsAskFirstAndReopenFromTheRecentList)
{
    TQBTable* emp = add(QStringLiteral("EMP"));
    field(emp, "ENAME");
    const QString file = path("Mine.ZQB");
    saveAs(file);
    ASSERT_EQ(BuilderFileHistory, QStringList{file});
    add(QStringLiteral("DEPT"), 300);
    area->DesignModified();
    const QString question = QStringLiteral("「 クエリ 」 は、更新されています｡ 保存しますか？");

    // Yes, then the save dialog cancelled: the command ends.
    messages.setAnswer(zelvar::platform::IDYES);
    NewQuery1Click(editor);
    EXPECT_EQ(shown(QStringLiteral("確認")), QStringList{question});
    EXPECT_EQ(area->TableCount(), 2);
    // Opening a recent file is held back in the same way: the save dialog is cancelled again and
    // both tables stay.
    HistoryQueryClick(editor, 0);
    EXPECT_EQ(area->TableCount(), 2);
    // Cancel ends it too; No goes on without saving.
    messages.setAnswer(zelvar::platform::IDCANCEL);
    NewQuery1Click(editor);
    EXPECT_EQ(area->TableCount(), 2);
    messages.setAnswer(zelvar::platform::IDNO);
    const int dialogs = int(requests.size());
    NewQuery1Click(editor);
    EXPECT_EQ(requests.size(), dialogs);
    EXPECT_EQ(area->TableCount(), 0);
    // An emptied grid keeps two rows, not none.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_TRUE(editor->DesignSaved);

    // A saved design is replaced without a question; a missing recent file does nothing.
    messages.shown.clear();
    HistoryQueryClick(editor, 0);
    EXPECT_EQ(area->TableCount(), 1);
    EXPECT_EQ(cell(1, 1), QStringLiteral("ENAME"));
    // This file is never created, and adding it puts it at position 0, the one opened next.
    AddRecentQueryFile(path("Gone.ZQB"));
    HistoryQueryClick(editor, 0);
    EXPECT_EQ(area->TableCount(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());

    // Opening a file clears the SQL text.
    editor->SQLText->setText(QStringLiteral("SELECT 1 FROM DUAL"));
    NewQuery1Click(editor);
    dialogAnswers << file;
    OpenQuery1Click(editor);
    EXPECT_EQ(requests.last().title, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(area->TableCount(), 1);
    EXPECT_TRUE(editor->SQLText->text().isEmpty());
    EXPECT_EQ(BuilderFileHistory.first(), file);
}

TEST_F(QueryDesignFilesTest, SavingOverAFileKeepsTheOldOneAsBackupWhenAsked)
{
    add(QStringLiteral("EMP"));
    const QString file = path("Backed.ZQB");
    saveAs(file);
    // Read before the second save, which replaces the contents.
    const QByteArray old = bytesOf(file);
    add(QStringLiteral("DEPT"), 300);
    area->DesignModified();
    OptMakeBackup = true;
    saveAs(file);
    // The backup's name is not assumed: of the two files that start with "Backed", it is the one
    // that is not the design itself.
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("Backed*")}, QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    const QString backup = folder.file(files[0] == QStringLiteral("Backed.ZQB") ? files[1] : files[0]);
    EXPECT_EQ(bytesOf(backup), old);
    EXPECT_NE(bytesOf(file), old);
}

} // namespace

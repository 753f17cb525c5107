/*
 * Checks small helpers for sizes, captions, SQL text, file filters, the status bar, the task bar
 * list, clipboard history and list sorting. There is no fixture, so each test sets the globals its
 * helpers read, such as OptSizeUnit and CurrentUser, before the calls. The lists it fills are
 * emptied again by the clearing functions under test.
 */
#include "core/ProgramLists.h"
#include "core/Settings.h"

#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ProgramLists, StorageSizes)
{
    // Unit 0 counts megabytes, 1 kilobytes and 2 bytes. 1572864 is 1.5 megabytes and so becomes
    // 1536 kilobytes; 1500000 / 1024 is 1464.8 and is cut to 1464. Zero has no unit and gives -1.
    struct Case {
        int bytes, value, unit;
    } cases[] = {{2097152, 2, 0}, {1572864, 1536, 1}, {1500000, 1464, 1}, {8192, 8, 1},
                 {1000, 1000, 2}, {1025, 1025, 2},    {0, 0, -1}};
    for (const Case& c : cases) {
        // No case expects -99, so an output the function fails to set is noticed.
        int value = -99, unit = -99;
        SplitStorageSize(c.bytes, value, unit);
        EXPECT_EQ(value, c.value) << c.bytes;
        EXPECT_EQ(unit, c.unit) << c.bytes;
    }
    // The same 1048576 bytes read 1024.000 with the unit at 1 (kilobytes) and 1.000 with it at 0
    // (megabytes).
    OptSizeUnit = 1;
    EXPECT_EQ(FormatByteSize(1048576), "1024.000");
    EXPECT_EQ(FormatByteSizeInt(1048576), "1024");
    EXPECT_EQ(FormatByteSize(1536), "1.500");
    OptSizeUnit = 0;
    EXPECT_EQ(FormatByteSize(1048576), "1.000");
    OptSizeUnit = 1;
    // 2047 / 1024 is just under 2; the result is cut down, not rounded.
    EXPECT_EQ(BytesToKiloBytes(2047), 1);
}

TEST(ProgramLists, SmallHelpers)
{
    CurrentUser = "SCOTT";
    // The owner is left out when it equals CurrentUser, and case counts: "scott" is not "SCOTT".
    // With 0 as first argument even the foreign owner HR is dropped.
    EXPECT_EQ(QualifyForCaption(1, "SCOTT", "EMP"), "EMP");
    EXPECT_EQ(QualifyForCaption(1, "scott", "EMP"), "scott.EMP");
    EXPECT_EQ(QualifyForCaption(0, "HR", "EMP"), "EMP");
    CurrentUser.clear();

    QStringList sql{"SELECT a,", "b AND"};
    CutTrailingAnd(sql);
    EXPECT_EQ(sql, QStringList({"SELECT a,", "b"}));
    // The last line no longer ends in AND, yet it is emptied. Call this only when a trailing AND
    // is known to be there.
    CutTrailingAnd(sql);
    EXPECT_EQ(sql.last(), "");
    QStringList cols{"a,", "b,"};
    CutTrailingComma(cols);
    EXPECT_EQ(cols, QStringList({"a,", "b"}));
    QStringList empty;
    CutTrailingComma(empty);
    CutTrailingAnd(empty);
    EXPECT_TRUE(empty.isEmpty());

    // A tab becomes eight spaces wherever it stands; filling up to the next stop of eight would
    // give seven here.
    EXPECT_EQ(ExpandEditorTabs("a\tb"), "a" + QString(8, ' ') + "b");
    EXPECT_EQ(TextBeforeColon("ORA-00942: table"), "ORA-00942");
    EXPECT_EQ(TextBeforeColon("none"), "");
    EXPECT_EQ(PasswordCharCaseOf(false), ecUpperCase);
    EXPECT_EQ(PasswordCharCaseOf(true), ecNormal);

    const QString filter = QStringLiteral("SQL (*.sql)|*.sql|Text (*.txt)|*.txt|All (*.*)|*.*");
    // The index counts from 1 and the extension is matched without regard to case. A file that
    // fits no named pattern, or has no extension, falls to the *.* entry.
    EXPECT_EQ(GetFilterIndexOfFile("/x/a.txt", filter), 2);
    EXPECT_EQ(GetFilterIndexOfFile("/x/a.SQL", filter), 1);
    EXPECT_EQ(GetFilterIndexOfFile("/x/a.pdf", filter), 3);
    EXPECT_EQ(GetFilterIndexOfFile("/x/noext", filter), 3);

    const QStringList panels = EditorStatusPanelTexts(0, 9, false, true, true, false, true);
    EXPECT_EQ(panels[2], QStringLiteral("    1 行:   10 桁"));
    EXPECT_EQ(panels[3], QStringLiteral("変更"));
    EXPECT_EQ(panels[4], QStringLiteral("挿入"));
    EXPECT_EQ(panels[6], "NUM");

    TMemoryStatusEx mem;
    QueryMemoryStatus(mem);
    EXPECT_EQ(mem.dwLength, 64u);
    EXPECT_GT(mem.ullTotalPhys, 0u);
    EXPECT_LE(mem.ullAvailPhys, mem.ullTotalPhys);
    EXPECT_LE(mem.dwMemoryLoad, 100u);
}

TEST(ProgramLists, TaskBarClipboardAndSorting)
{
    QWidget a, b, c;
    TaskBarList = {{&a, "A"}, {&b, "B"}};
    EXPECT_EQ(IndexOfTaskBarForm(&b), 1);
    EXPECT_EQ(IndexOfTaskBarForm(&c), -1);
    EXPECT_EQ(GetTaskBarItem(0).Caption, "A");
    // The list holds plain pointers to widgets on this stack, so it must be emptied before they go
    // out of scope.
    ClearTaskBarList();
    EXPECT_TRUE(TaskBarList.isEmpty());

    AddClipboardHistory("copied");
    ASSERT_EQ(ClipboardHistory.size(), 1);
    EXPECT_EQ(ClipboardHistory[0].Text, "copied");
    EXPECT_EQ(ClipboardHistory[0].Time.size(), 19);
    ClearClipboardHistory(ClipboardHistory);
    EXPECT_TRUE(ClipboardHistory.isEmpty());

    QTreeWidget list;
    for (const char* name : {"beta", "Alpha", "gamma"})
        new QTreeWidgetItem(&list, QStringList{QString::fromLatin1(name), "x"});
    // The sort direction is remembered between calls and turns with each one; the reset makes the
    // next call count as a first click.
    ResetColumnSortOrders();
    SortListViewByColumn(&list, 0); // first click: ascending, ignoring case
    EXPECT_EQ(list.topLevelItem(0)->text(0), "Alpha");
    EXPECT_EQ(list.topLevelItem(2)->text(0), "gamma");
    SortListViewByColumn(&list, 0);
    EXPECT_EQ(list.topLevelItem(0)->text(0), "gamma");
    SortListViewByColumn(&list, 0);
    EXPECT_EQ(CompareListViewColumn(list.topLevelItem(0), list.topLevelItem(0), 0), 0);
    EXPECT_EQ(CompareListViewColumn(list.topLevelItem(0), list.topLevelItem(1), 0), -1);
}

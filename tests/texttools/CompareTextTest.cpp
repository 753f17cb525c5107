// The text compare window on two SQL editors: equal texts, an added line, differences
// only, ignored blanks, typing then comparing again, cancel, the report as a golden
// text and its file with a backup.
#include "sqleditor/SQLEditorFixture.h"

#include "texttools/CodeEditor.h"
#include "texttools/CompareText.h"
#include "texttools/DiffUnit.h"

#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsValues.h"
#include "platform/TextCodec.h"
#include "shell/ScriptPrinting.h"
#include "shell/WindowOpeners.h"

#include "LayoutCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace zelvar::test;

namespace {

// Compares the text of the base fixture's `editor` on the left with that of `other` on the right.
// A test calls open() first, which creates `form`; rows() and entries() then turn what the window
// shows into plain strings to compare.
class CompareTextTest : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        SQLEditorFixture::SetUp();
        // A return from the base set-up does not end this one, so a skip or fatal failure there
        // has to be tested before `editor` is used.
        if (IsSkipped() || HasFatalFailure()) return;
        zelvar::sqleditor::registerSqlEditorWindow();
        other = new TfrmSQLEditor();
        other->resize(600, 400);
        // The compare window shows only the part before the colon, so these two become 無題1 and 無題2
        // in its title, labels and report.
        editor->setWindowTitle(QStringLiteral("無題1: 接続なし"));
        other->setWindowTitle(QStringLiteral("無題2: 接続なし"));
        OptSaveWinInfo = false;
    }
    void TearDown() override
    {
        // The window goes before the editors it was opened on. A test may have deleted it already;
        // the pointer is null then and the delete does nothing.
        delete form.data();
        if (other) {
            other->SQLText->setModified(false);
            delete other.data();
        }
        // These globals and the dialog handler outlive the test. The handlers set here capture
        // local variables by reference, so one left in place would point at a dead stack frame.
        zelvar::shell::CompareSourceEditor = nullptr;
        zelvar::shell::CompareTargetEditor = nullptr;
        zelvar::texttools::setReportSaveDialog({});
        SQLEditorFixture::TearDown();
    }
    // Opens the compare window on the two texts.
    void open(const QString& left, const QString& right)
    {
        editor->SQLText->setText(left);
        other->SQLText->setText(right);
        // The constructor takes no arguments: the window finds its two texts through these
        // globals, so both must be set before it is created. The first comparison has run by the
        // time open() returns, and tests read its result at once.
        zelvar::shell::CompareSourceEditor = editor;
        zelvar::shell::CompareTargetEditor = other;
        form = new TfrmCompareText();
        form->resize(900, 500);
        form->show();
        form->activateWindow();
        // Focus and key presses need an active window, so wait for it here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
    }
    // The rows as "left tag|left text|right tag|right text|kind" with the kind a letter
    // of the colour: N normal, A added, D deleted, C changed.
    QStringList rows() const
    {
        QStringList out;
        const TLines& l = *form->View1->Lines();
        const TLines& r = *form->View2->Lines();
        for (int i = 0; i < l.Count(); ++i) {
            // The colours are tested in the order added, deleted, changed, and whatever matches
            // none of them counts as normal.
            const QColor c = l.GetLineObj(i).Color;
            const char kind = c == zelvar::core::toQColor(OptAddClr)   ? 'A'
                              : c == zelvar::core::toQColor(OptDelClr) ? 'D'
                              : c == zelvar::core::toQColor(OptChaClr) ? 'C'
                                                                       : 'N';
            // A difference colours its row on both sides, the blank one included.
            EXPECT_EQ(r.GetLineObj(i).Color, c);
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(l.GetLineObj(i).Tag)
                       .arg(l.Text(i))
                       .arg(r.GetLineObj(i).Tag)
                       .arg(r.Text(i))
                       .arg(QLatin1Char(kind));
        }
        return out;
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < form->cmbDiff->count(); ++i)
            out << form->cmbDiff->itemText(i);
        return out;
    }

    // Both pointers turn null when their window is deleted, which lets a test close one itself
    // before TearDown.
    QPointer<TfrmSQLEditor> other;
    QPointer<TfrmCompareText> form;
};

} // namespace

TEST_F(CompareTextTest, EqualTextsAgree)
{
    // Line ends do not count as text: the left side has LF and a final line break, the right side
    // CR LF and none, yet both give two equal rows.
    open(QStringLiteral("SELECT *\nFROM EMP\n"), QStringLiteral("SELECT *\r\nFROM EMP"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("テキストの比較 無題1 - 無題2"));
    EXPECT_EQ(form->lblFile1->text(), QStringLiteral("無題1"));
    EXPECT_EQ(form->StatusPanels[3]->text(), QStringLiteral("  テキストの内容は、一致しています"));
    EXPECT_EQ(form->cmbDiff->count(), 0);
    EXPECT_EQ(rows(), QStringList({"1|SELECT *|1|SELECT *|N", "2|FROM EMP|2|FROM EMP|N"}));
    // Next stays enabled even with no difference to go to, while Cancel is enabled only during a
    // comparison.
    EXPECT_TRUE(form->btnNext->isEnabled());
    EXPECT_FALSE(form->btnCancel->isEnabled());
}

TEST_F(CompareTextTest, AddedLineShowsABlankRowAndItsEntry)
{
    open(QStringLiteral("SELECT ENAME\nFROM EMP\nORDER BY 1"),
         QStringLiteral("SELECT ENAME\nFROM EMP\nWHERE SAL > 1000\nORDER BY 1"));
    EXPECT_EQ(entries(), QStringList{"Diff 1: Add 1 line (3 - 3, file2) after Line 2 (file1)"});
    EXPECT_EQ(rows(), QStringList({"1|SELECT ENAME|1|SELECT ENAME|N", "2|FROM EMP|2|FROM EMP|N",
                                   "0||3|WHERE SAL > 1000|A", "3|ORDER BY 1|4|ORDER BY 1|N"}));
    EXPECT_EQ(form->StatusPanels[3]->text(), QStringLiteral("  1 件の相違点が発見されました"));
    EXPECT_EQ(form->DiffStarts, QStringList{"2"});
    // The gutter holds the line numbers of each side's own text.
    EXPECT_FALSE(form->View1->AutoLineNum());
    // One digit for the line numbers and one more character of space.
    EXPECT_EQ(form->View1->GutterWidth(), 2 * form->View1->CharWidth());
}

TEST_F(CompareTextTest, DifferencesOnlyKeepsEntriesAndMoves)
{
    // The full display has eight rows: seven left lines and a blank one facing the added h. The
    // differences start in rows 1 (b to B), 5 (f deleted) and 7 (h added).
    open(QStringLiteral("a\nb\nc\nd\ne\nf\ng"), QStringLiteral("a\nB\nc\nd\ne\ng\nh"));
    const QStringList all = entries();
    ASSERT_EQ(all, QStringList({"Diff 1: Change 1 line (2 - 2, file1) to 1 line (2 - 2, file2)",
                                "Diff 2: Delete 1 line (6 - 6, file1)",
                                "Diff 3: Add 1 line (7 - 7, file2) after Line 7 (file1)"}));
    form->cbxDiffsOnly->click();
    // Entries name lines of the texts, not display rows, so hiding the equal rows leaves them as
    // they were, while DiffStarts is renumbered to 0, 1, 2.
    EXPECT_EQ(entries(), all);
    EXPECT_EQ(rows(), QStringList({"2|b|2|B|C", "6|f|0||D", "0||7|h|A"}));
    EXPECT_EQ(form->DiffStarts, QStringList({"0", "1", "2"}));
    // Next and previous walk the coloured blocks in either view.
    form->View1->setFocus();
    form->View1->SetCaret(0, 0);
    // Row 0 is itself the first difference here, so the next one is row 1. The three differences
    // touch but still count as separate stops.
    form->NextDifference();
    EXPECT_EQ(form->View1->CaretPos().y(), 1);
    EXPECT_EQ(form->cmbDiff->currentIndex(), 1);
    form->NextDifference();
    EXPECT_EQ(form->View1->CaretPos().y(), 2);
    form->PriorDifference();
    EXPECT_EQ(form->View1->CaretPos().y(), 1);
    form->cbxDiffsOnly->click();
    EXPECT_EQ(rows().size(), 8);
    form->View1->setFocus();
    // In the full display row 0 is an equal row, so the same call now lands on the first
    // difference, row 1, and then on row 5.
    form->View1->SetCaret(0, 0);
    form->NextDifference();
    EXPECT_EQ(form->View1->CaretPos().y(), 1);
    form->NextDifference();
    EXPECT_EQ(form->View1->CaretPos().y(), 5);
    // Choosing an entry puts the left caret on its first row.
    form->cmbDiffCloseUp(2);
    EXPECT_EQ(form->View1->CaretPos().y(), 7);
    // Scrolling one view scrolls the other.
    form->View2->ScrollToLine(3);
    EXPECT_EQ(form->View1->TopLine(), form->View2->TopLine());
}

TEST_F(CompareTextTest, IgnoredBlanksAndCaseCountAsEqual)
{
    // The texts differ in blanks (two spaces, a tab) and in case. Ignoring blanks alone still
    // leaves one difference; it takes both options to make them equal.
    open(QStringLiteral("select  ename\tfrom emp"), QStringLiteral("SELECT ENAME FROM EMP"));
    EXPECT_EQ(entries().size(), 1);
    form->cbxSpace->setChecked(true);
    form->CompareTexts();
    EXPECT_EQ(entries().size(), 1);
    form->cbxUpperCase->setChecked(true);
    form->btnCompare->click();
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(form->StatusPanels[3]->text(), QStringLiteral("  テキストの内容は、一致しています"));
}

TEST_F(CompareTextTest, TypingThenCompareWarnsAndReloads)
{
    open(QStringLiteral("SELECT 1 FROM DUAL"), QStringLiteral("SELECT 2 FROM DUAL"));
    messages.shown.clear();
    form->View1->setFocus();
    form->View1->SetCaret(0, 0);
    // Typing changes only the view. The editors keep their texts, and the reload takes them from
    // there.
    QTest::keyClicks(form->View1, QStringLiteral("xx"));
    EXPECT_TRUE(form->View1->Lines()->Modified());
    // The first F9 finds the view modified: it warns, drops the typed text and stops without
    // comparing, so Compared is false and a second F9 is needed.
    QTest::keyClick(form->View1, Qt::Key_F9);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text,
              QStringLiteral("テキストが変更されているため、処理を中断します。\r\n変更内容は、失われます。"));
    EXPECT_EQ(form->View1->Lines()->Text(0), QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_FALSE(form->Compared);
    // The next comparison runs on the reloaded texts.
    QTest::keyClick(form->View1, Qt::Key_F9);
    EXPECT_TRUE(form->Compared);
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(CompareTextTest, CancelKeepsTheOldDisplay)
{
    open(QStringLiteral("a\nb\nc"), QStringLiteral("a\nx\nc"));
    const QStringList before = rows();
    QStringList bigLeft, bigRight;
    for (int i = 0; i < 300; ++i) {
        // Every seventh line from 0 on differs, 43 of the 300, which gives the engine enough work
        // to be interrupted.
        bigLeft << QStringLiteral("L%1").arg(i);
        bigRight << (i % 7 ? QStringLiteral("L%1").arg(i) : QStringLiteral("R%1").arg(i));
    }
    // The window's line lists are replaced directly, as CP932 bytes. The views still show the old
    // texts and stay unmodified, so the comparison starts without the warning about changed text.
    form->Text1.clear();
    form->Text2.clear();
    for (const QString& l : bigLeft)
        form->Text1 << zelvar::platform::toSjis(l);
    for (const QString& l : bigRight)
        form->Text2 << zelvar::platform::toSjis(l);
    messages.shown.clear();
    // The cancel click waits in the queue for the engine's first step.
    bool enabledWhileRunning = false;
    // CompareTexts() returns only when it is finished or cancelled, so the click has to be queued
    // beforehand. It runs when the comparison processes events, and by then Cancel is enabled and
    // Compare disabled.
    QMetaObject::invokeMethod(
        form,
        [this, &enabledWhileRunning] {
            enabledWhileRunning = form->btnCancel->isEnabled() && !form->btnCompare->isEnabled();
            form->btnCancel->click();
        },
        Qt::QueuedConnection);
    form->CompareTexts();
    EXPECT_TRUE(enabledWhileRunning);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("処理を中止しました！"));
    // A cancelled run leaves no partial result: the change count is 0 and the views keep the rows
    // of the previous comparison.
    EXPECT_EQ(form->Diff->ChangeCount(), 0);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(form->btnCompare->isEnabled());
    EXPECT_FALSE(form->btnCancel->isEnabled());
}

TEST_F(CompareTextTest, ReportOfAChangedPairAndItsFile)
{
    open(QStringLiteral("SELECT ENAME\nFROM EMP\nWHERE DEPTNO = 10\nORDER BY 1"),
         QStringLiteral("SELECT ENAME\nFROM EMP\nWHERE DEPTNO = 20\nORDER BY 1\n-- 社員"));
    const QStringList report = form->BuildReport();
    ASSERT_FALSE(report.isEmpty());
    EXPECT_TRUE(report.first().startsWith(QStringLiteral("Difference Report - ")));
    const QString rule(80, QLatin1Char('='));
    // Only differences are listed, each with its line number: 3 for the changed line, 5 for the
    // one that only the second file has. The first line is checked by its start alone and left out
    // here.
    EXPECT_EQ(report.mid(1),
              QStringList({rule, "", "File1 (-): \"無題1\"", "File2 (+): \"無題2\"", "", rule,
                           "内容不一致 : 3", rule, "(-): WHERE DEPTNO = 10", "(+): WHERE DEPTNO = 20", rule,
                           "File2 にのみ存在 : 5", rule, "(+): -- 社員"}));
    // Saved as CP932 with CR LF; an existing file is kept under its backup name.
    const QString path = folder.file(QStringLiteral("report.TXT"));
    // The file has to exist before the save, or there would be nothing to back up.
    ASSERT_TRUE(writeFile(path, "old"));
    OptMakeBackup = true;
    QString offered;
    // Stands in for the file dialog: it notes the start folder it was offered, which must be
    // OptOutFolder, and returns the path as if the user had chosen it.
    zelvar::texttools::setReportSaveDialog([&](QWidget*, const QString& start) {
        offered = start;
        return path;
    });
    messages.shown.clear();
    form->btnSaveReport->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("テキスト比較レポートをファイルに出力しました。"));
    EXPECT_EQ(offered, OptOutFolder);
    const QByteArray bytes = readFile(path);
    EXPECT_TRUE(bytes.endsWith(zelvar::platform::toSjis(QStringLiteral("(+): -- 社員\r\n"))));
    EXPECT_EQ(readFile(path + QStringLiteral(".~1~")), QByteArray("old"));
}

TEST_F(CompareTextTest, UserRoadCompareNextAndSaveShowsWholeTexts)
{
    // Four differences: the first line changed, JOB added, DEPTNO changed and the 部門 comment
    // deleted. Two steps from the first one reach the third, index 2.
    open(QStringLiteral(
             "-- 社員の一覧\nSELECT EMPNO,\n       ENAME,\n       SAL\nFROM EMP\nWHERE DEPTNO = 10\nORDER BY "
             "ENAME;\n\n-- 部門\nSELECT * FROM DEPT;"),
         QStringLiteral(
             "-- 社員の一覧（給与つき）\nSELECT EMPNO,\n       ENAME,\n       JOB,\n       SAL\nFROM "
             "EMP\nWHERE DEPTNO = 20\nORDER BY ENAME;\n\nSELECT * FROM DEPT;"));
    form->resize(1000, 560);
    form->View1->setFocus();
    form->NextDifference();
    form->NextDifference();
    EXPECT_EQ(form->cmbDiff->currentIndex(), 2) << "the first row is itself a difference";
    const QString path = folder.file(QStringLiteral("road.TXT"));
    zelvar::texttools::setReportSaveDialog([&](QWidget*, const QString&) { return path; });
    form->btnSaveReport->click();
    EXPECT_TRUE(QFile::exists(path));
    // Pending layout and paint events must be handled before the texts are measured.
    QApplication::processEvents();
    const QList<ClippedText> clipped = findClippedTexts(form);
    EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
    EXPECT_FALSE(saveScreenshot(form, QStringLiteral("compare_text")).isEmpty());
}

TEST_F(CompareTextTest, PrintPreviewAndPlacement)
{
    OptSaveWinInfo = true;
    QDir().mkpath(BaseFolder + QStringLiteral("WINDOW"));
    open(QStringLiteral("SELECT 1\nFROM DUAL"), QStringLiteral("SELECT 2\nFROM DUAL"));
    int previews = 0;
    // The handler counts the preview instead of letting it wait for a user. The previous one is
    // put back right after the click, since this one refers to a local variable.
    auto previous = zelvar::shell::setScriptPreviewHandler([&](QPrintPreviewDialog&) { ++previews; });
    form->btnPrintReport->click();
    zelvar::shell::setScriptPreviewHandler(previous);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(zelvar::shell::scriptPrint().Title, QStringLiteral("テキスト比較レポート"));
    EXPECT_TRUE(
        zelvar::shell::scriptPrint().Document()->toPlainText().contains(QStringLiteral("内容不一致 : 1")));
    // The placement is kept in TOOLS.WIN under "CompareText".
    form->move(40, 50);
    // The placement is written when the window is destroyed, so it must be deleted before the file
    // is read.
    delete form.data();
    const QByteArray placement = readFile(WindowFilePath(QStringLiteral("TOOLS")));
    EXPECT_TRUE(placement.contains("[CompareText]")) << placement.toStdString();
    EXPECT_TRUE(placement.contains("Left=40")) << placement.toStdString();
}

// The result grid frame, the variables dialog and the message list inside an SQL
// editor window: what a user sees when running statements.
#include "SQLEditorFixture.h"

#include "components/DBVGrid.h"
#include "components/DBVGridInput.h"
#include "core/SqlHistory.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/InpBind.h"
#include "shell/LobEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QToolButton>

#include "components/DBVGrid.h"
#include "components/DBVGridInput.h"
#include "components/Kalu32Loader.h"
#include "core/Settings.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSpinBox>

using namespace zelvar::test;

namespace {

// Runs statements in an editor window and answers the variables dialog from code. A test fills
// values, in the order of the dialog's rows, before it calls run(); asked then holds one entry for
// each dialog shown, with its names joined by commas.
class ResultGridEditorTest : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        SQLEditorFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        OptAutoCommit = false;
        // The handler outlives this call and captures this, so TearDown must put the earlier one
        // back before the fixture is destroyed.
        previous_ = zelvar::sqleditor::setBindDialogHandler([this](TfrmInpBind& dialog) {
            QStringList names;
            for (int row = 0; row < dialog.RowCount(); ++row) {
                names << dialog.RowName(row);
                // value() gives an empty string past the end of the list, so a short values list
                // leaves the remaining rows blank.
                dialog.SetRowValue(row, values.value(row));
            }
            asked << names.join(QLatin1Char(','));
            // cancelAt counts dialogs from 1 and is compared after the entry is added: 1 cancels
            // the first dialog, and 0 cancels none because the size is at least 1 here.
            if (cancelAt == asked.size()) return int(QDialog::Rejected);
            dialog.btnOKClick();
            return dialog.result();
        });
    }
    void TearDown() override
    {
        zelvar::sqleditor::setBindDialogHandler(previous_);
        SQLEditorFixture::TearDown();
    }
    QStringList values;
    QStringList asked;
    int cancelAt = 0;

private:
    zelvar::sqleditor::BindDialogHandler previous_;
};

} // namespace

TEST_F(ResultGridEditorTest, BoundQueryFillsTheGridAndAnEditIsCommittedFromTheToolbar)
{
    for (int i = 1; i <= 5; ++i)
        sql(QStringLiteral("INSERT INTO ED_T VALUES (%1)").arg(i));
    dm->DB->Commit();
    // $C$ is replaced in the text itself, while :LOW stays in it and gets its value as a bind
    // variable. With column N and the lower bound 3, the rows 3, 4 and 5 of the five remain.
    values = {QStringLiteral("N"), QStringLiteral("3")};
    run(QStringLiteral("SELECT $C$ FROM ED_T\nWHERE N >= :LOW ORDER BY N"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("$C$,LOW")});
    // The editor shows the text that ran.
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT N FROM ED_T\nWHERE N >= :LOW ORDER BY N"));
    TOCIQuery* q = editor->ResultFrame->qyTableView;
    ASSERT_TRUE(q->Active());
    q->Last();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(editor->ResultFrame->InpRecNo->value(), 3);

    q->First();
    q->Edit();
    // The first record's 3 becomes 30. With auto commit off, Post alone must leave the count for
    // 30 at 0; the click on the commit button is what brings the change into the table.
    q->Fields(0)->SetAsInteger(30);
    q->Post();
    EXPECT_EQ(count(QStringLiteral("WHERE N = 30")), 0);
    editor->btnCommit->click();
    EXPECT_EQ(count(QStringLiteral("WHERE N = 30")), 1);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("COMMIT"));

    // The next run offers the values entered last.
    ASSERT_EQ(editor->BindValues.size(), 2);
    // Index 0 belongs to $C$, so LOW comes second. The next run replaces the list: its single
    // variable leaves one entry, with the new value 4.
    EXPECT_EQ(editor->BindValues[1].Name, QStringLiteral("LOW"));
    EXPECT_EQ(editor->BindValues[1].Value, QStringLiteral("3"));
    values = {QStringLiteral("4")};
    run(QStringLiteral("SELECT * FROM ED_T WHERE N = :LOW"));
    ASSERT_EQ(editor->BindValues.size(), 1);
    EXPECT_EQ(editor->BindValues[0].Value, QStringLiteral("4"));
}

TEST_F(ResultGridEditorTest, RollbackFromTheToolbarRestoresTheRecord)
{
    sql(QStringLiteral("INSERT INTO ED_T VALUES (1)"));
    dm->DB->Commit();
    run(QStringLiteral("SELECT * FROM ED_T"));
    TOCIQuery* q = editor->ResultFrame->qyTableView;
    q->Edit();
    q->Fields(0)->SetAsInteger(99);
    q->Post();
    // The posted 99 has to vanish from both places: the open grid's record shows 1 again without
    // another run, and the table still has its row.
    editor->btnRollback->click();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 1);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(count(QStringLiteral("WHERE N = 1")), 1);
}

TEST_F(ResultGridEditorTest, CancellingTheDialogEndsTheRunSilently)
{
    // The first dialog belongs to the second statement. The first INSERT has run by then and
    // stays, and the third is not reached, so one row is counted.
    cancelAt = 1;
    run(QStringLiteral(
        "INSERT INTO ED_T VALUES (1);\nINSERT INTO ED_T VALUES (:V);\nINSERT INTO ED_T VALUES (3);\n"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("V")});
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(shown(QStringLiteral("情報")).isEmpty());
    EXPECT_TRUE(SqlHistoryList.isEmpty());
    // The first statement's report stays in the event log.
    EXPECT_TRUE(EventLogLines.join(QLatin1Char('\n')).contains(QStringLiteral("INSERT")));
}

TEST_F(ResultGridEditorTest, DbmsOutputLinesAreListedInOrder)
{
    editor->btnDBMS_OUTPUT->setChecked(true);
    run(QStringLiteral(
        "BEGIN DBMS_OUTPUT.PUT_LINE('l1'); DBMS_OUTPUT.PUT_LINE('l2'); DBMS_OUTPUT.PUT_LINE('l3'); "
        "DBMS_OUTPUT.PUT_LINE('l4'); DBMS_OUTPUT.PUT_LINE('l5'); END;"));
    QStringList lines;
    // Rows come as fields joined with |. Those that start with 3 hold the output lines, with the
    // line and column fields empty; other rows are passed over.
    for (const QString& row : outputRows())
        if (row.startsWith(QStringLiteral("3|"))) lines << row;
    EXPECT_EQ(lines, (QStringList{"3|||l1", "3|||l2", "3|||l3", "3|||l4", "3|||l5"}));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("DBMS_OUTPUT"));
}

TEST_F(ResultGridEditorTest, DoubleClickOnAnErrorSelectsTheMisspeltWord)
{
    messages.setAnswer(zelvar::platform::IDNO);
    run(QStringLiteral("SELECT 1 FROM DUAL;\nSELECT N,\n\tN\n  FROM ED_T WHERE NAMEX = 1;\n"));
    const QStringList rows = outputRows();
    ASSERT_EQ(rows.size(), 1) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("2|4|19|ORA-00904"))) << rows[0].toStdString();

    editor->lvOutput->setCurrentItem(editor->lvOutput->topLevelItem(0));
    editor->lvOutputDblClick();
    int line = -1, index = -1;
    editor->SQLText->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(editor->SQLText->selectedText(), QStringLiteral("NAMEX"));
}

TEST_F(ResultGridEditorTest, TheLobEditorOpensFromALobCellOfTheResult)
{
    QStringList opened;
    const auto previous =
        zelvar::sqleditor::setLobEditorHandler([&](TfrmLobEditor& lob) { opened << lob.windowTitle(); });
    run(QStringLiteral("SELECT DOC_ID, BODY FROM DOCUMENTS ORDER BY DOC_ID"));
    QCoreApplication::processEvents(); // the grid sizes its columns
    TVDBGrid* grid = editor->ResultFrame->DBGrid;
    ASSERT_TRUE(editor->ResultFrame->qyTableView->Active());
    // The indicator column counts too: it is 0, DOC_ID is 1 and BODY is 2.
    grid->MoveToColumn(2, 0); // BODY
    const QString title = QStringLiteral("CLOB項目の編集 - BODY");
    // F2 opens the cell's editor: its "..." button and Ctrl+Enter open the LOB editor.
    grid->setFocus();
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // With no active window (another test's may still hold it) the grid has no focus.
    QWidget* focused = QApplication::focusWidget();
    QApplication::sendEvent(focused ? focused : grid->findChild<QTableView*>(), &f2);
    TDBGridInplaceEdit* cell = grid->GetInplaceEditor();
    ASSERT_TRUE(cell && cell->isVisible());
    cell->Button()->click();
    EXPECT_EQ(opened, QStringList{title});
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(cell, &ctrlEnter);
    EXPECT_EQ(opened.size(), 2);
    // A double click on the cell.
    grid->SetEditorMode(false);
    // The editor was closed so that the double click meets a plain cell. Its parent is the widget
    // that takes the mouse event, and the event needs a position in that widget's coordinates,
    // while CellRect gives one in the grid's.
    QWidget* viewport = cell->parentWidget();
    const QPoint at = viewport->mapFrom(grid, grid->CellRect(grid->Col(), grid->Row()).center());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.last(), title);
    // The handler writes to the local list opened, so it must not stay set after this test.
    zelvar::sqleditor::setLobEditorHandler(previous);
}

namespace {

// The visible top-level window of the pop-up library's class, or null.
QWidget* popupWindow(const char* className)
{
    // The class names are compared as text, so the test needs no header for the pop-up forms.
    // Hidden windows are passed over, or a pop-up closed earlier could be taken for one just
    // opened.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String(className))
            return w;
    return nullptr;
}

// Delivers a key press straight to target, whatever has the focus, and returns after it is
// handled. No key release follows.
void resultGridEditorTestPressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                                  const QString& text = {})
{
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &e);
}

} // namespace

// A NUMBER cell of the result grid opens the pop-up library's calculator and a DATE
// cell its calendar, by F4, Alt+Down or the cell's button; their results go into the
// cell as typed.
TEST_F(ResultGridEditorTest, NumberAndDateCellsOpenTheCalculatorAndTheCalendar)
{
    const QString savedFolder = ProgramFolder;
    // ProgramFolder is global; it points to the ZELVAR_BIN_DIR folder during this test and is put
    // back at the end.
    ProgramFolder = QStringLiteral(ZELVAR_BIN_DIR);
    execQuietly(dm->DB, QStringLiteral("DROP TABLE ED_POP"));
    sql(QStringLiteral("CREATE TABLE ED_POP (N NUMBER(8,2), D DATE, S VARCHAR2(10))"));
    // The time of day is not midnight, so the checks can tell whether picking a day keeps it.
    sql(QStringLiteral("INSERT INTO ED_POP VALUES (12.5, TO_DATE('2026/03/04 10:30:00', "
                       "'YYYY/MM/DD HH24:MI:SS'), 'X')"));
    dm->DB->Commit();
    run(QStringLiteral("SELECT N, D, S FROM ED_POP"));
    TVDBGrid* grid = editor->ResultFrame->DBGrid;
    TOCIQuery* q = editor->ResultFrame->qyTableView;
    ASSERT_TRUE(q->Active());
    grid->setFocus();

    // The text column has no pop-up.
    grid->MoveToColumn(3 + grid->IndicatorOffset() - 1, 0);
    grid->SetEditorMode(true);
    ASSERT_TRUE(grid->GetInplaceEditor());
    EXPECT_EQ(grid->GetInplaceEditor()->ButtonKind(), DBVGrid::ebkNone);

    // The number: F4 opens the calculator at the value; End takes its result.
    grid->MoveToColumn(grid->IndicatorOffset(), 0);
    grid->SetEditorMode(true);
    TDBGridInplaceEdit* e = grid->GetInplaceEditor();
    ASSERT_EQ(e->ButtonKind(), DBVGrid::ebkCalculator);
    resultGridEditorTestPressKey(e, Qt::Key_F4);
    QWidget* calc = popupWindow("TCalcForm");
    ASSERT_NE(calc, nullptr);
    auto* display = calc->findChild<QLineEdit*>();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->text(), QStringLiteral("12.5"));
    // 12.5 * 2 = 25, so the result shows that the keys worked on the value the calculator took
    // from the cell.
    for (const QChar c : QStringLiteral("*2="))
        resultGridEditorTestPressKey(calc,
                                     c == u'*'   ? Qt::Key_Asterisk
                                     : c == u'=' ? Qt::Key_Equal
                                                 : Qt::Key_2,
                                     Qt::NoModifier, QString(c));
    resultGridEditorTestPressKey(calc, Qt::Key_End);
    QApplication::processEvents();
    EXPECT_FALSE(calc->isVisible());
    EXPECT_EQ(e->text(), QStringLiteral("25"));
    EXPECT_EQ(q->State(), dsEdit);

    // Alt+Down opens it too; Esc leaves the cell as it was.
    resultGridEditorTestPressKey(e, Qt::Key_Down, Qt::AltModifier);
    calc = popupWindow("TCalcForm");
    ASSERT_NE(calc, nullptr);
    resultGridEditorTestPressKey(calc, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::processEvents();
    EXPECT_EQ(e->text(), QStringLiteral("25"));

    // The date: the calendar opens on the cell's day; a day picked keeps the time.
    grid->MoveToColumn(grid->IndicatorOffset() + 1, 0);
    grid->SetEditorMode(true);
    e = grid->GetInplaceEditor();
    ASSERT_EQ(e->ButtonKind(), DBVGrid::ebkCalendar);
    const QString before = e->text();
    EXPECT_TRUE(before.startsWith(QStringLiteral("2026/03/04"))) << before.toStdString();
    resultGridEditorTestPressKey(e, Qt::Key_F4);
    QWidget* calendar = popupWindow("TCalpForm");
    ASSERT_NE(calendar, nullptr);
    QWidget* days = calendar->findChild<QWidget*>(QStringLiteral("Calendar"));
    ASSERT_NE(days, nullptr);
    resultGridEditorTestPressKey(days, Qt::Key_Right); // the next day
    QApplication::processEvents();
    // replace() works in place, so it gets a copy and before stays whole. The cell follows the
    // arrow key at once, while the calendar is still open; Enter then closes it.
    QString expected = before;
    EXPECT_EQ(e->text(), expected.replace(QStringLiteral("2026/03/04"), QStringLiteral("2026/03/05")));
    resultGridEditorTestPressKey(days, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::processEvents();
    EXPECT_FALSE(calendar->isVisible());

    // Esc in the calendar restores the text from before it opened.
    const QString picked = e->text();
    e->Button()->click();
    calendar = popupWindow("TCalpForm");
    ASSERT_NE(calendar, nullptr);
    days = calendar->findChild<QWidget*>(QStringLiteral("Calendar"));
    ASSERT_NE(days, nullptr);
    // The cell showed 5 March when the calendar opened this time. Down moves it to 12 March, and
    // Esc must bring back the 5th, not the 4th the test began with.
    resultGridEditorTestPressKey(days, Qt::Key_Down); // a week later
    QApplication::processEvents();
    EXPECT_NE(e->text(), picked);
    resultGridEditorTestPressKey(days, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::processEvents();
    EXPECT_EQ(e->text(), picked);

    // The changes are written as the user's own edit.
    grid->SetEditorMode(false);
    // The order carries the values on: closing the editor above hands its text to the record, Post
    // keeps the record in the data set, ApplyUpdates sends it to the server and Commit makes it
    // lasting.
    q->Post();
    q->ApplyUpdates();
    dm->DB->Commit();
    // count() looks at ED_T, which this test does not fill, so 0 shows that the edit has not
    // strayed into that table.
    EXPECT_EQ(count(), 0);
    auto check = dm->CreateQuery();
    check->SQL.SetText(QStringLiteral("SELECT N, TO_CHAR(D, 'YYYY/MM/DD HH24:MI') T FROM ED_POP"));
    check->Open();
    EXPECT_EQ(check->Fields(0)->AsString(), QStringLiteral("25"));
    EXPECT_EQ(check->Fields(1)->AsString(), QStringLiteral("2026/03/05 10:30"));
    check->Close();
    sql(QStringLiteral("DROP TABLE ED_POP"));
    ProgramFolder = savedFolder;
}

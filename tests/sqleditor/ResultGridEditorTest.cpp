// The result grid frame, the variables dialog and the message list inside an SQL
// editor window: what a user sees when running statements.
#include "SQLEditorFixture.h"

#include "components/DBVGrid.h"
#include "components/DBVGridInput.h"
#include "core/SqlHistory.h"
#include "sqleditor/CommonFrameDBGrid.h"
#include "sqleditor/InpBind.h"
#include "sqleditor/LobEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

#include <QSpinBox>

using namespace zelvar::test;

namespace {

class ResultGridEditorTest : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        SQLEditorFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        OptAutoCommit = false;
        previous_ = zelvar::sqleditor::setBindDialogHandler([this](TfrmInpBind& dialog) {
            QStringList names;
            for (int row = 0; row < dialog.RowCount(); ++row) {
                names << dialog.RowName(row);
                dialog.SetRowValue(row, values.value(row));
            }
            asked << names.join(QLatin1Char(','));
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
    q->Fields(0)->SetAsInteger(30);
    q->Post();
    EXPECT_EQ(count(QStringLiteral("WHERE N = 30")), 0);
    editor->btnCommit->click();
    EXPECT_EQ(count(QStringLiteral("WHERE N = 30")), 1);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("COMMIT"));

    // The next run offers the values entered last.
    ASSERT_EQ(editor->BindValues.size(), 2);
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
    editor->btnRollback->click();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 1);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(count(QStringLiteral("WHERE N = 1")), 1);
}

TEST_F(ResultGridEditorTest, CancellingTheDialogEndsTheRunSilently)
{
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
    TVDBGrid* grid = editor->ResultFrame->DBGrid;
    ASSERT_TRUE(editor->ResultFrame->qyTableView->Active());
    grid->MoveToColumn(2, 0); // BODY
    const QString title = QStringLiteral("CLOB項目の編集 - BODY");
    // F2 opens the cell's editor: its "..." button and Ctrl+Enter open the LOB editor.
    grid->setFocus();
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &f2);
    TDBGridInplaceEdit* cell = grid->GetInplaceEditor();
    ASSERT_TRUE(cell && cell->isVisible());
    cell->Button()->click();
    EXPECT_EQ(opened, QStringList{title});
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(cell, &ctrlEnter);
    EXPECT_EQ(opened.size(), 2);
    // A double click on the cell.
    grid->SetEditorMode(false);
    QWidget* viewport = cell->parentWidget();
    const QPoint at = viewport->mapFrom(grid, grid->CellRect(grid->Col(), grid->Row()).center());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.last(), title);
    zelvar::sqleditor::setLobEditorHandler(previous);
}

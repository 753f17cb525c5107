// The data grid's keys, wheel, mouse presses and in-place editor, driven by key and
// mouse events on a shown grid.
#include "components/DBVGridInput.h"
#include "../oci/PackFixture.h"
#include "DBVGridFixture.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QToolButton>
#include <QWheelEvent>

using namespace zelvar::test;
using namespace DBVGrid;
using zelvar::platform::MessageRequest;

namespace {

// Key and mouse clicks as the window system delivers them.
void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Only keys from space to tilde without Ctrl or Alt carry text. Qt numbers these keys by their
    // ASCII code, so Key_X gives "x" and Key_7 gives "7"; arrows, Tab and Ctrl+A go out with empty
    // text.
    QString text;
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier)))
        text = QChar(key).toLower();
    // The events go straight to the given widget, whether or not it has the focus, and sendEvent
    // returns after they are handled. A test can therefore check the result on the next line.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

void mouseClick(QWidget* w, QPoint at = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // A QPoint of (0, 0) counts as null, so a click on the exact top left pixel can't be asked
    // for; it lands in the centre like a call without a point.
    if (at.isNull()) at = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    // Qt reports the buttons still held after the event, hence LeftButton for the press and
    // NoButton for the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        mods);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Records the message boxes shown while it lives and gives a fixed answer.
struct MessageLog {
    std::vector<MessageRequest> shown;
    zelvar::platform::MessageHandler old;
    explicit MessageLog(int answer = zelvar::platform::IDOK)
    {
        // The handler keeps a pointer to this object, so a log must stay where it was built while
        // it is installed. The handler it replaces is kept in old and put back by the destructor,
        // which lets logs follow one another in separate blocks.
        old = zelvar::platform::setMessageHandler([this, answer](const MessageRequest& r) {
            shown.push_back(r);
            return answer;
        });
    }
    ~MessageLog() { zelvar::platform::setMessageHandler(old); }
};

// One key press and the position it must lead to. The steps of a table run on the same grid, so
// each starts from the position the one before left.
struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    int recNo; // expected record after the key
    int field; // expected selected data column
};

// Sends each key to the grid's view and compares the record and the data column with the table.
// The checks don't stop the run, so one wrong step can make the steps after it fail too; look at
// the lowest step number first.
void runSteps(TVDBGrid& g, TDataSet* ds, const std::vector<Step>& steps, const char* mode)
{
    // Counted from 0, so "step 3" in a message is the fourth entry of the table.
    int n = 0;
    for (const Step& s : steps) {
        keyClick(g.View(), s.key, s.mods);
        EXPECT_EQ(ds->RecNo(), s.recNo) << mode << " step " << n;
        EXPECT_EQ(g.GetSelectedIndex(), s.field) << mode << " step " << n;
        ++n;
    }
}

const Qt::KeyboardModifiers none = Qt::NoModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

// Rows of a number N from 1 to n, a text S ("s1", "s2" and so on) and a text T that is "t" in each
// row. Three columns give the key tables a first, a middle and a last column to stop at.
std::unique_ptr<MemDataSet> threeColumns(int n)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->Columns = {column(QStringLiteral("N"), zelvar::oci::otNumber, 22, 9),
                   column(QStringLiteral("S"), zelvar::oci::otVarchar2),
                   column(QStringLiteral("T"), zelvar::oci::otVarchar2)};
    for (int i = 1; i <= n; ++i)
        ds->Rows.push_back({QByteArray::number(i), QByteArray("s") + QByteArray::number(i), QByteArray("t")});
    return ds;
}

} // namespace

TEST(DBVGridInput, KeyTableNormalMode)
{
    // With rowsets of 10 records, 40 records take four fetches, so the jump to the last record has
    // to read beyond the first rowset.
    auto ds = threeColumns(40);
    GridFixture f(ds.get());
    TVDBGrid& g = *f.grid;
    g.SetOptions(TDBGridOptions(g.Options()).Exclude(dgEditing)); // no appending at the end
    ds->Open();
    f.settle();
    g.View()->setFocus();
    // Read from the laid out grid, because the number of rows that fit depends on the font and the
    // widget size. The page steps below are written in terms of it.
    const int page = g.VisibleRowCount();
    // Keys at an edge must leave the position alone, as the second Up and the third Right do. If
    // 10 rows were visible, PageDown would go from record 1 to 11, PageUp back to 1, and Ctrl+Down
    // to 10, the last record in view, whereas Ctrl+End goes to 40, the last of the data set.
    runSteps(g, ds.get(),
             {
                 {Qt::Key_Down, none, 2, 0},
                 {Qt::Key_Up, none, 1, 0},
                 {Qt::Key_Up, none, 1, 0},
                 {Qt::Key_Right, none, 1, 1},
                 {Qt::Key_Right, none, 1, 2},
                 {Qt::Key_Right, none, 1, 2},
                 {Qt::Key_Left, none, 1, 1},
                 {Qt::Key_Home, none, 1, 0},
                 {Qt::Key_End, none, 1, 2},
                 {Qt::Key_Left, ctrl, 1, 0},
                 {Qt::Key_Right, ctrl, 1, 2},
                 {Qt::Key_PageDown, none, 1 + page, 2},
                 {Qt::Key_PageUp, none, 1, 2},
                 {Qt::Key_Down, ctrl, page, 2},
                 {Qt::Key_Up, ctrl, 1, 2},
                 {Qt::Key_PageDown, ctrl, page, 2},
                 {Qt::Key_End, ctrl, 40, 2},
                 {Qt::Key_Home, ctrl, 1, 2},
                 {Qt::Key_Tab, none, 2, 0}, // past the last column: the next record
                 {Qt::Key_Backtab, Qt::ShiftModifier, 1, 2},
             },
             "normal");
    // Enter like Tab: from the last data column to column 0 of the next record.
    keyClick(g.View(), Qt::Key_Return);
    // The table ended on record 1, column 2, so the first Enter wraps to record 2, column 0, and
    // the second moves one column on within that record.
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(g.GetSelectedIndex(), 0);
    keyClick(g.View(), Qt::Key_Return);
    EXPECT_EQ(g.GetSelectedIndex(), 1);
}

TEST(DBVGridInput, KeyTableVerticalMode)
{
    auto ds = threeColumns(40);
    // Wide and low, since records run from left to right in this mode and several must fit side by
    // side.
    GridFixture f(ds.get(), QSize(600, 200));
    TVDBGrid& g = *f.grid;
    g.SetVertical(true);
    g.SetOptions(TDBGridOptions(g.Options()).Exclude(dgEditing));
    ds->Open();
    f.settle();
    g.View()->setFocus();
    // A page is counted in grid columns here, as each record takes up a column.
    const int page = g.VisibleColCount();
    // The arrows swap roles: Left and Right change the record, Up and Down the field. If 5 records
    // were visible, PageDown would go from 1 to 6 and scroll just far enough to show 2 to 6, so
    // Ctrl+Left lands on 2 and Ctrl+Right on 6 again.
    runSteps(g, ds.get(),
             {
                 {Qt::Key_Right, none, 2, 0},
                 {Qt::Key_Left, none, 1, 0},
                 {Qt::Key_Down, none, 1, 1},
                 {Qt::Key_Down, none, 1, 2},
                 {Qt::Key_Down, none, 1, 2},
                 {Qt::Key_Up, none, 1, 1},
                 {Qt::Key_Home, none, 1, 0},
                 {Qt::Key_End, none, 1, 2},
                 {Qt::Key_Up, ctrl, 1, 0},
                 {Qt::Key_Down, ctrl, 1, 2},
                 {Qt::Key_PageDown, none, 1 + page, 2},
                 {Qt::Key_Left, ctrl, 2, 2}, // the record shown first
                 {Qt::Key_Right, ctrl, 1 + page, 2},
                 {Qt::Key_End, ctrl, 40, 2},
                 {Qt::Key_Home, ctrl, 1, 2},
             },
             "vertical");
    // Home without the indicator row still goes to the first field row.
    g.SetOptions(TDBGridOptions(g.Options()).Exclude(dgIndicator));
    f.settle();
    // End comes first so that Home has a way to go; starting on field 0, the check could pass
    // without any movement.
    keyClick(g.View(), Qt::Key_End);
    EXPECT_EQ(g.GetSelectedIndex(), 2);
    keyClick(g.View(), Qt::Key_Home);
    EXPECT_EQ(g.GetSelectedIndex(), 0);
}

TEST(DBVGridInput, WheelNotchMovesOneRecord)
{
    auto ds = numberedRows(30);
    GridFixture f(ds.get());
    TVDBGrid& g = *f.grid;
    ds->Open();
    f.settle();
    // One notch, eight notches and a fraction of a notch: each event moves one record, so the sign
    // of the delta counts and its size does not.
    for (int delta : {-120, -960, -1}) {
        const int before = ds->RecNo();
        QWheelEvent wheel(QPointF(20, 20), g.ViewPort()->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g.ViewPort(), &wheel);
        EXPECT_EQ(ds->RecNo(), before + 1) << delta;
    }
    QWheelEvent up(QPointF(20, 20), g.ViewPort()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 480),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g.ViewPort(), &up);
    // Three events down led from record 1 to 4, and the single event up, though worth four
    // notches, goes back to 3.
    EXPECT_EQ(ds->RecNo(), 3);
}

TEST(DBVGridInput, CtrlDeleteAsksAndDeletes)
{
    auto ds = numberedRows(5);
    GridFixture f(ds.get());
    TVDBGrid& g = *f.grid;
    ds->Open();
    f.settle();
    g.View()->setFocus();
    {
        // The refusal: the question is asked once and, with Cancel as the answer, all five records
        // remain.
        MessageLog refuse(zelvar::platform::IDCANCEL);
        keyClick(g.View(), Qt::Key_Delete, ctrl);
        ASSERT_EQ(refuse.shown.size(), 1u);
        EXPECT_EQ(refuse.shown[0].text, QStringLiteral("レコードを削除しますか？"));
        EXPECT_EQ(refuse.shown[0].buttons(), zelvar::platform::MB_OKCANCEL);
        EXPECT_EQ(ds->RecordCount(), 5);
    }
    {
        MessageLog agree;
        keyClick(g.View(), Qt::Key_Delete, ctrl);
        EXPECT_EQ(ds->RecordCount(), 4);
        // Record 1 is gone and the one after it has become current, which leaves N = 2, 3, 4, 5.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("N"))->AsInteger(), 2);
    }
    // Selected rows: all of them go, with the other question.
    g.SetOptions(TDBGridOptions(g.Options()).Include(dgMultiSelect));
    // The selection is anchored at N = 2. Two steps down take in 3 and 4 as well, and the step up
    // drops 4 again, so the delete below applies to 2 and 3.
    keyClick(g.View(), Qt::Key_Down, Qt::ShiftModifier);
    keyClick(g.View(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.SelectedRows()->Count(), 3);
    keyClick(g.View(), Qt::Key_Up, Qt::ShiftModifier); // shrinks back towards the anchor
    EXPECT_EQ(g.SelectedRows()->Count(), 2);
    {
        MessageLog agree;
        keyClick(g.View(), Qt::Key_Delete, ctrl);
        // A single question covers the whole selection. This check is an ASSERT because the next
        // line reads the first entry.
        ASSERT_EQ(agree.shown.size(), 1u);
        EXPECT_EQ(agree.shown[0].text, QStringLiteral("選択されたレコードをすべて削除してよいですか？"));
    }
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(g.SelectedRows()->Count(), 0);
    // Goes to the start explicitly, so the check does not depend on where the delete left the
    // position. Of N = 2, 3, 4, 5 the records 4 and 5 remain.
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("N"))->AsInteger(), 4);
}

TEST(DBVGridInput, EditorButtonsAndCtrlA)
{
    auto ds = std::make_unique<MemDataSet>();
    // The column types decide which button the editor shows; S and P share a type and differ by
    // the pick list that P is given further down.
    ds->Columns = {column(QStringLiteral("S"), zelvar::oci::otVarchar2),
                   column(QStringLiteral("M"), zelvar::oci::otLong),
                   column(QStringLiteral("C"), zelvar::oci::otClob),
                   column(QStringLiteral("B"), zelvar::oci::otLongRaw),
                   column(QStringLiteral("P"), zelvar::oci::otVarchar2)};
    ds->Rows.push_back({QByteArray("日本abc"), QByteArray("memo"), QByteArray("clob"), QByteArray("\x01"),
                        QByteArray("two")});
    GridFixture f(ds.get(), QSize(600, 200));
    TVDBGrid& g = *f.grid;
    ds->Open();
    // The cell of P holds "two", the second entry, which is what the opened list must start on.
    g.Columns()->Items(4)->PickList = QStringList{QStringLiteral("one"), QStringLiteral("two")};
    f.settle();
    int clicks = 0;
    g.OnEditButtonClick = [&](QObject*) { ++clicks; };
    // In column order: none for the plain text, an ellipsis for LONG and CLOB, none for LONG RAW,
    // and the list button for the column with a pick list.
    const TEditButtonKind expected[] = {ebkNone, ebkEllipsis, ebkEllipsis, ebkNone, ebkPickList};
    for (int i = 0; i < 5; ++i) {
        // MoveToColumn takes a grid column, which counts the indicator, so data column i sits at i
        // plus the offset. The literal columns used below follow from this: 1 is S, 2 is M and 5
        // is P.
        g.MoveToColumn(i + g.IndicatorOffset(), 0);
        g.SetEditorMode(true);
        ASSERT_TRUE(g.GetInplaceEditor());
        EXPECT_EQ(g.GetInplaceEditor()->ButtonKind(), expected[i]) << i;
    }
    // The ellipsis of the memo column runs the event by click and by Ctrl+Enter.
    g.MoveToColumn(2, 0);
    g.SetEditorMode(true);
    TDBGridInplaceEdit* e = g.GetInplaceEditor();
    // Without a point the click hits the centre of the button. Together with Ctrl+Enter this makes
    // two runs of the event.
    mouseClick(e->Button());
    keyClick(e, Qt::Key_Return, ctrl);
    EXPECT_EQ(clicks, 2);
    // A double click in the editor, and on the grid's current cell, clicks it too.
    const auto doubleClick = [](QWidget* w, QPoint at) {
        // Sends the double click event alone, without the press and release that come before it on
        // a real screen, so nothing but the double click handling can raise the counter.
        QMouseEvent press(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    doubleClick(e, e->rect().center());
    EXPECT_EQ(clicks, 3);
    // The editor has to be closed first, as the next double click is meant for the cell itself and
    // not for an editor lying over it.
    g.SetEditorMode(false);
    QWidget* viewport = e->parentWidget();
    const QRect cell = g.CellRect(2, g.Row());
    // CellRect is taken in the grid's coordinates, while the event needs those of the widget it is
    // sent to, so the point is converted.
    doubleClick(viewport, viewport->mapFrom(&g, cell.center()));
    EXPECT_EQ(clicks, 4);
    // Not on a column without the button.
    g.MoveToColumn(1, 0);
    g.SetEditorMode(false);
    doubleClick(viewport, viewport->mapFrom(&g, g.CellRect(1, g.Row()).center()));
    EXPECT_EQ(clicks, 4);

    // Ctrl+A: all, then caret at the end with nothing selected; positions in bytes.
    g.MoveToColumn(1, 0);
    g.SetEditorMode(true);
    e = g.GetInplaceEditor();
    ASSERT_EQ(e->text(), QStringLiteral("日本abc"));
    // Starts with nothing selected, so that the first Ctrl+A has to select the text and the second
    // to undo that.
    e->deselect();
    keyClick(e, Qt::Key_A, ctrl);
    // Each of the two Japanese characters counts as 2 bytes and each letter as 1: 2 * 2 + 3 = 7.
    // The caret position of QLineEdit counts characters instead, hence 5 at the same place.
    EXPECT_EQ(e->GetSelLength(), 7);
    keyClick(e, Qt::Key_A, ctrl);
    EXPECT_EQ(e->GetSelLength(), 0);
    EXPECT_EQ(e->GetSelStart(), 7);
    EXPECT_EQ(e->cursorPosition(), 5);
    e->SetSelStart(2);
    // Byte 2 lies just after the first Japanese character, which is character position 1.
    EXPECT_EQ(e->cursorPosition(), 1);
    e->SetSelLength(4);
    // Four bytes from there are the second Japanese character (2) and the letters a and b (1
    // each).
    EXPECT_EQ(e->GetSelText(), QStringLiteral("本ab"));
    EXPECT_EQ(e->GetSelStart(), 2);
    EXPECT_TRUE(g.IsEditorFocused());
    EXPECT_TRUE(g.EditorHasSelection());

    // Right at the end of the text moves to the next column; Left at 0 back.
    e->end(false);
    keyClick(e, Qt::Key_Right);
    EXPECT_EQ(g.GetSelectedIndex(), 1);

    // The pick list: Alt+Down opens it, typing searches, Enter accepts.
    g.MoveToColumn(5, 0);
    g.SetEditorMode(true);
    e = g.GetInplaceEditor();
    keyClick(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(e->PickList()->currentRow(), 1);
    // The key goes to the list, not the editor. The letter o matches "one", so the search moves
    // from row 1 up to row 0.
    keyClick(e->PickList(), Qt::Key_O);
    EXPECT_EQ(e->PickList()->currentRow(), 0);
    keyClick(e->PickList(), Qt::Key_Return);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->text(), QStringLiteral("one"));
    // Accepting an entry puts the data set into edit state, but does not post the record.
    EXPECT_EQ(ds->State(), dsEdit);
    keyClick(e, Qt::Key_Escape);
}

TEST(DBVGridInput, EditingRoundTripsJapaneseThroughTheServer)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("GRIDEDIT"));
    // CREATE TABLE fails if the name exists, so a table left behind by an earlier run has to go
    // first.
    execQuietly(db.get(), QStringLiteral("DROP TABLE GRID_EDIT"));
    // NOT NULL on NAME matters for the second half of the test, where the server has to refuse an
    // emptied name.
    exec(db.get(),
         QStringLiteral("CREATE TABLE GRID_EDIT (ID NUMBER(4) PRIMARY KEY, NAME VARCHAR2(20) NOT NULL)"));
    exec(db.get(), QStringLiteral("INSERT INTO GRID_EDIT VALUES (1, 'one')"));
    exec(db.get(), QStringLiteral("INSERT INTO GRID_EDIT VALUES (2, 'two')"));
    db->Commit();
    auto q = queryOn(db.get(), QStringLiteral("SELECT ROWID, ID, NAME FROM GRID_EDIT ORDER BY ID"));
    GridFixture f(q.get());
    TVDBGrid& g = *f.grid;
    q->Open();
    f.settle();
    // With ROWID hidden the grid shows two columns, ID as grid column 1 and NAME as 2, since the
    // indicator takes column 0.
    q->FieldByName(QStringLiteral("ROWID"))->SetVisible(false);
    f.settle();
    ASSERT_EQ(g.Columns()->Count(), 2);
    g.View()->setFocus();
    keyClick(g.View(), Qt::Key_Right);
    ASSERT_EQ(g.GetSelectedField()->FieldName(), QStringLiteral("NAME"));
    // Typing opens the editor; Enter writes the text and moves on; Down posts.
    keyClick(g.View(), Qt::Key_X);
    ASSERT_TRUE(g.EditorMode());
    TDBGridInplaceEdit* e = g.GetInplaceEditor();
    // The editor already holds the x that opened it. Selecting it all makes insert replace it, and
    // inserting by code is needed because keyClick produces no text beyond ASCII.
    e->selectAll();
    e->insert(QStringLiteral("日本語の値"));
    EXPECT_EQ(q->State(), dsEdit);
    // One key does three things here: the editor's text goes into the field, the record is posted,
    // and the grid moves to record 2.
    keyClick(e, Qt::Key_Down);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecNo(), 2);
    // A separate query reads the value back from the table, so the check can't be met by the text
    // still held in q.
    auto check = queryOn(db.get(), QStringLiteral("SELECT NAME FROM GRID_EDIT WHERE ID = 1"));
    check->Open();
    EXPECT_EQ(check->Fields(0)->AsString(), QStringLiteral("日本語の値"));
    // Reopening reads the rows again, so the grid must now show what the server stored. ROWID is
    // hidden once more after that, to keep NAME in grid column 2.
    q->Close();
    q->Open();
    q->FieldByName(QStringLiteral("ROWID"))->SetVisible(false);
    f.settle();
    // Column first, then row: row 0 holds the titles, so this is NAME of the first record.
    EXPECT_EQ(g.cellText(2, 1), QStringLiteral("日本語の値"));

    // A post the server refuses keeps the edited record and shows the server's message.
    MessageLog log;
    g.MoveToColumn(2, 0);
    g.SetEditorMode(true);
    e = g.GetInplaceEditor();
    e->selectAll();
    // Deletes the selected text. Oracle treats an empty VARCHAR2 as NULL, which the NOT NULL
    // column rejects when Down tries to post.
    keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), QString());
    keyClick(e, Qt::Key_Down);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].caption, QStringLiteral("エラー"));
    EXPECT_TRUE(log.shown[0].text.contains(QStringLiteral("ORA-"))) << log.shown[0].text.toStdString();
    // After the refusal the data set is still editing record 1; the move to record 2 must not have
    // taken place.
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->RecNo(), 1);
    // Escape drops the edit.
    keyClick(g.View(), Qt::Key_Escape);
    keyClick(g.View(), Qt::Key_Escape);
    EXPECT_EQ(q->State(), dsBrowse);
    // The field shows the value posted earlier again, not the emptied text.
    EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("日本語の値"));
}

// A grid beside a line edit in a shown, active window, the focus in the grid: the
// focus has somewhere else to go.
struct GridBesideAnEdit {
    QWidget window;
    TDataSource source;
    // The window is the parent of both widgets and deletes them, so the raw pointers need no
    // clean-up and are valid as long as the window lives.
    TVDBGrid* g = new TVDBGrid(&window);
    QLineEdit* other = new QLineEdit(&window);
    explicit GridBesideAnEdit(TDataSet* ds)
    {
        window.resize(500, 300);
        source.SetDataSet(ds);
        g->setGeometry(0, 0, 400, 300);
        other->setGeometry(410, 0, 80, 20);
        g->SetDataSource(&source);
        ds->Open();
        window.show();
        // A widget gets the keyboard focus only in the active window. The window is therefore
        // shown and activated, and the events processed, before the grid's view asks for the
        // focus.
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        g->View()->setFocus();
        QApplication::processEvents();
    }
};

TEST(DBVGridInput, AppendAtTheEndAndCancelUntouchedInsertOnLeaving)
{
    auto ds = numberedRows(3);
    GridBesideAnEdit form(ds.get());
    TVDBGrid* g = form.g;
    QLineEdit* other = form.other;
    ASSERT_TRUE(g->View()->hasFocus());
    // Down past the last record appends one; Up drops it while untouched.
    keyClick(g->View(), Qt::Key_Down, ctrl);
    keyClick(g->View(), Qt::Key_Down);
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(ds->RecordCount(), 4);
    keyClick(g->View(), Qt::Key_Down); // stays on the new record
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(ds->RecordCount(), 4);
    keyClick(g->View(), Qt::Key_Up);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 3);
    // Insert, then leaving the grid cancels the untouched record.
    keyClick(g->View(), Qt::Key_Insert);
    EXPECT_EQ(ds->State(), dsInsert);
    // Moving the focus to the line edit is what leaves the grid; events are processed before the
    // check so that any work queued by the focus change is done too.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 3);

    // A number column takes digits only; typed text opens the editor.
    g->View()->setFocus();
    QApplication::processEvents();
    g->MoveToColumn(1, 0);
    // The x is no digit, so it is turned away before an editor opens.
    keyClick(g->View(), Qt::Key_X);
    EXPECT_FALSE(g->EditorMode());
    // The 7 both opens the editor and becomes its first character, replacing the old value. Of the
    // next two keys the q is dropped and the 5 added, which gives "75".
    keyClick(g->View(), Qt::Key_7);
    ASSERT_TRUE(g->EditorMode());
    keyClick(g->GetInplaceEditor(), Qt::Key_Q);
    keyClick(g->GetInplaceEditor(), Qt::Key_5);
    EXPECT_EQ(g->GetInplaceEditor()->text(), QStringLiteral("75"));
    // Leaving the grid writes the text into the field.
    other->setFocus();
    QApplication::processEvents();
    // Unlike the untouched insert above, changed text is kept when the focus leaves: it is in the
    // field, but the record stays in edit state until Post.
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("N"))->AsInteger(), 75);
    ds->Post();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("N"))->AsInteger(), 75);
}

// Tab in an open editor writes the text and moves to the next column, as on the grid:
// the focus does not leave the grid and what is typed next goes into that column.
TEST(DBVGridInput, TabInTheEditorMovesToTheNextColumn)
{
    auto ds = threeColumns(2);
    GridBesideAnEdit form(ds.get());
    TVDBGrid* g = form.g;
    g->MoveToColumn(2, 0); // S, after the indicator and the number column N
    ASSERT_EQ(g->GetSelectedIndex(), 1);
    // Sends to whichever widget has the focus at that moment. If Tab let the focus slip out of the
    // grid, the next key would land in the line edit and the checks below would fail.
    auto typed = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        keyClick(QApplication::focusWidget(), key, mods);
    };
    // The q opens the editor on S and the b is added to it, so "qb" is what Tab has to write.
    typed(Qt::Key_Q);
    ASSERT_TRUE(g->EditorMode());
    typed(Qt::Key_B);
    typed(Qt::Key_Tab);
    EXPECT_EQ(g->GetSelectedIndex(), 2);
    EXPECT_NE(QApplication::focusWidget(), form.other);
    typed(Qt::Key_9);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("qb"));
    ASSERT_TRUE(g->EditorMode());
    // The 9 opened a new editor on T and replaced the "t" there; had the editor of S stayed open,
    // the text would be longer.
    EXPECT_EQ(g->GetInplaceEditor()->text(), QStringLiteral("9"));
    // Shift+Tab goes back a column the same way.
    typed(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(g->GetSelectedIndex(), 1);
    // Going back writes the text of T in the same way, without a post.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("9"));
}

TEST(DBVGridInput, VerticalEditorLeftAndRightStepRecords)
{
    auto ds = numberedRows(5);
    GridFixture f(ds.get(), QSize(600, 200));
    TVDBGrid& g = *f.grid;
    g.SetVertical(true);
    ds->Open();
    f.settle();
    g.View()->setFocus();
    // The field is still chosen by its column number, though fields are rows in this mode: 2 is S,
    // data column 1.
    g.MoveToColumn(2, 0);
    g.SetEditorMode(true);
    TDBGridInplaceEdit* e = g.GetInplaceEditor();
    ASSERT_TRUE(e && e->isVisible());
    e->end(false);
    // At the end of the text Right leaves the editor for the neighbouring cell, which in this mode
    // is the same field of the next record, so the field index stays 1.
    keyClick(e, Qt::Key_Right);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(g.GetSelectedIndex(), 1);
    g.SetEditorMode(true);
    // The mirror case: Left needs the caret at position 0 to step back from record 2 to record 1.
    e->home(false);
    keyClick(e, Qt::Key_Left);
    EXPECT_EQ(ds->RecNo(), 1);
}

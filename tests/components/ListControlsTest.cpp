// The list controls: the list view's sorting, arrows, resize reports and double click;
// the hint over a cut list box item; the pop-up list steered from an editor's keys.
#include "components/ListViewEx.h"
#include "components/PopupListBox.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

void settle()
{
    // One pass can post new events, for instance from a deferred call in a handler, so several
    // passes are made before the tests look at the result.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QStringList column(const TListViewEx& list, int col)
{
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts << TListViewEx::ItemText(list.topLevelItem(i), col);
    return texts;
}

struct ListFixture {
    TListViewEx list;
    ListFixture()
    {
        list.setHeaderLabels({"Name", "Type", "Size"});
        // The last item has no sub-items at all.
        for (const QStringList& row : std::vector<QStringList>{
                 {"beta", "TABLE", "20"}, {"Alpha", "view", "3"}, {"gamma", "INDEX", "100"}, {"delta"}})
            list.addTopLevelItem(new QTreeWidgetItem(row));
        list.resize(400, 200);
        list.show();
        settle();
    }
};

void listControlsTestMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // A move names no button of its own in Qt. What is held goes in buttons, so the caller passes
    // NoButton there for hovering and for a release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void listControlsTestKey(QWidget* w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace

TEST(ListViewEx, SortCycleAndArrows)
{
    ListFixture f;
    EXPECT_EQ(f.list.SortColumn(), -1);
    // Emitting the header's signal stands for a mouse click. The second click reverses the order
    // and the third returns to ascending, not to the unsorted order. SortArrow is 1 for ascending,
    // -1 for descending and 0 for a column without an arrow. Case is ignored, so Alpha and beta
    // sort by letter.
    f.list.header()->sectionClicked(0);
    EXPECT_EQ(column(f.list, 0), (QStringList{"Alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(f.list.SortArrow(0), 1);
    f.list.header()->sectionClicked(0);
    EXPECT_EQ(column(f.list, 0), (QStringList{"gamma", "delta", "beta", "Alpha"}));
    EXPECT_EQ(f.list.SortArrow(0), -1);
    f.list.header()->sectionClicked(0);
    EXPECT_EQ(column(f.list, 0), (QStringList{"Alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(f.list.SortArrow(0), 1);

    // Another column starts ascending and takes the arrow; the missing sub-item of
    // "delta" compares as an empty text; the texts compare as texts.
    f.list.header()->sectionClicked(2);
    EXPECT_EQ(column(f.list, 2), (QStringList{"", "100", "20", "3"}));
    EXPECT_EQ(f.list.SortArrow(2), 1);
    EXPECT_EQ(f.list.SortArrow(0), 0);
    EXPECT_TRUE(f.list.headerItem()->icon(0).isNull());
    EXPECT_FALSE(f.list.headerItem()->icon(2).isNull());
}

TEST(ListViewEx, CustomSortHandledOrLeftToTheDefault)
{
    ListFixture f;
    std::vector<int> cols;
    f.list.OnCustomSort = [&](QObject*, int col, const QString& a, const QString& b, int& res,
                              bool& handled) {
        cols.push_back(col);
        if (col == 2) {
            // Negative means that a comes first. The missing size of "delta" converts to 0 and so
            // leads. The handler is not told the direction: a second click on the column reverses
            // its order outside the handler.
            res = a.toInt() - b.toInt();
            handled = true;
        }
    };
    f.list.ColumnClick(2);
    EXPECT_EQ(column(f.list, 2), (QStringList{"", "3", "20", "100"}));
    f.list.ColumnClick(2);
    EXPECT_EQ(column(f.list, 2), (QStringList{"100", "20", "3", ""}));
    f.list.ColumnClick(1); // not handled: the case-insensitive default
    EXPECT_EQ(column(f.list, 1), (QStringList{"", "INDEX", "TABLE", "view"}));
    EXPECT_FALSE(cols.empty());
}

TEST(ListViewEx, CaseFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(TListViewEx::CompareText("abc", "ABC"), 0);
    // When one text is the beginning of the other, the shorter one is less, so ab comes before
    // ABC. Letters beyond ASCII keep their case, and ä differs from Ä.
    EXPECT_LT(TListViewEx::CompareText("ab", "ABC"), 0);
    EXPECT_NE(TListViewEx::CompareText(QString::fromUtf8("ä"), QString::fromUtf8("Ä")), 0);
}

TEST(ListViewEx, ResizeByDragReportsTheMovedColumnsOwnIndex)
{
    ListFixture f;
    QHeaderView* h = f.list.header();
    h->resizeSection(0, 100);
    h->resizeSection(1, 80);
    h->resizeSection(2, 60);
    // The column keeps its index 2 while standing first on screen. The events must carry this
    // index, not the position 0.
    h->moveSection(2, 0); // on screen: Size, Name, Type
    settle();
    std::vector<std::tuple<char, int, int>> events;
    f.list.OnBeginColumnResize = [&](TListViewEx*, int c, int w) { events.emplace_back('b', c, w); };
    f.list.OnColumnResize = [&](TListViewEx*, int c, int w) { events.emplace_back('r', c, w); };
    f.list.OnEndColumnResize = [&](TListViewEx*, int c, int w) { events.emplace_back('e', c, w); };

    // Drag the right border of the first section on screen (column 2) by 25 pixels.
    const int border = h->sectionViewportPosition(2) + h->sectionSize(2) - 1;
    const int y = h->height() / 2;
    QWidget* vp = h->viewport();
    // The pointer first goes over the border with no button held, as in a real drag. The border is
    // the last pixel of column 2, where the header takes a press as the start of a resize.
    listControlsTestMouse(vp, QEvent::MouseMove, QPoint(border, y), Qt::NoButton);
    listControlsTestMouse(vp, QEvent::MouseButtonPress, QPoint(border, y), Qt::LeftButton);
    listControlsTestMouse(vp, QEvent::MouseMove, QPoint(border + 10, y), Qt::LeftButton);
    listControlsTestMouse(vp, QEvent::MouseMove, QPoint(border + 25, y), Qt::LeftButton);
    listControlsTestMouse(vp, QEvent::MouseButtonRelease, QPoint(border + 25, y), Qt::NoButton);
    ASSERT_GE(events.size(), 3u);
    // The begin event carries -1 as its width. The later widths are totals, not steps: 60 + 10 =
    // 70, then 60 + 25 = 85 at the end.
    EXPECT_EQ(events.front(), std::make_tuple('b', 2, -1));
    EXPECT_EQ(events[1], std::make_tuple('r', 2, 70));
    EXPECT_EQ(events.back(), std::make_tuple('e', 2, 85));
    EXPECT_EQ(h->sectionSize(2), 85);
}

TEST(ListViewEx, CheckCountDoubleClickAndScrollEvents)
{
    ListFixture f;
    f.list.topLevelItem(0)->setCheckState(0, Qt::Checked);
    f.list.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    f.list.topLevelItem(3)->setCheckState(0, Qt::Checked);
    // Item 1 has a check box that is off and item 2 was given no check state; neither counts.
    EXPECT_EQ(f.list.CheckCount(), 2);

    Qt::KeyboardModifiers got = Qt::NoModifier;
    int dbl = 0;
    f.list.OnDblClickEx = [&](QObject*, Qt::KeyboardModifiers s) {
        got = s;
        ++dbl;
    };
    const QPoint at = f.list.visualItemRect(f.list.topLevelItem(2)).center();
    listControlsTestMouse(f.list.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton,
                          Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(got, Qt::ControlModifier | Qt::ShiftModifier);

    int v = 0;
    f.list.OnVScroll = [&](QObject*) { ++v; };
    for (int i = 0; i < 50; ++i)
        f.list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i)}));
    settle();
    f.list.scrollToBottom();
    settle();
    EXPECT_GT(v, 0);
}

TEST(ExHintListBox, HintOnlyForACutItemExactlyOverIt)
{
    TCustomExHintListBox box;
    box.resize(120, 100);
    box.addItems({"short", "a very long item text that cannot fit in the list"});
    box.show();
    settle();
    const QRect shortRect = box.visualItemRect(box.item(0));
    const QRect longRect = box.visualItemRect(box.item(1));
    // ShowHintAt takes a point of the viewport and tells whether a hint came up. This text fits
    // its row, so no hint window is created.
    EXPECT_FALSE(box.ShowHintAt(shortRect.center()));
    EXPECT_EQ(box.HintWindow(), nullptr);

    // The help event of a resting mouse over the cut item.
    QHelpEvent help(QEvent::ToolTip, longRect.center(), box.viewport()->mapToGlobal(longRect.center()));
    QApplication::sendEvent(box.viewport(), &help);
    TExHintWindow* hint = box.HintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), box.item(1)->text());
    // The hint stands at the item's corner in screen coordinates, one pixel to the left and three
    // up, and uses the list's font, so it covers the cut text.
    EXPECT_EQ(hint->pos(), box.viewport()->mapToGlobal(longRect.topLeft()) - QPoint(1, 3));
    EXPECT_EQ(hint->font(), box.font());
    EXPECT_GE(hint->width(), QFontMetrics(box.font()).horizontalAdvance(box.item(1)->text()));
    // Leaving the item takes it away.
    listControlsTestMouse(box.viewport(), QEvent::MouseMove, shortRect.center(), Qt::NoButton);
    EXPECT_EQ(box.HintWindow(), nullptr);

    // With the event a fitting item may show a changed text; CanShow false shows none.
    box.OnExShowHint = [](QObject*, int index, QString& text, bool& canShow, THintInfo&) {
        // The reference parameters let the handler replace the text and veto the hint. Index 0 is
        // the fitting item that got no hint before, index 1 the cut item that now gets none, so
        // the event overrides the check for fit both ways.
        text = QStringLiteral("#%1").arg(index);
        canShow = index == 0;
    };
    EXPECT_TRUE(box.ShowHintAt(shortRect.center()));
    EXPECT_EQ(box.HintWindow()->text(), "#0");
    EXPECT_FALSE(box.ShowHintAt(longRect.center()));

    // Switched off, no hint of its own.
    box.OnExShowHint = nullptr;
    box.SetShowHint(false);
    EXPECT_FALSE(box.ExShowHint());
    EXPECT_FALSE(box.ShowHintAt(longRect.center()));
}

struct PopupFixture {
    // form must stay the first member: the next two are created with it as parent.
    QWidget form;
    QsciScintilla* editor = new QsciScintilla(&form);
    TExPopupListBox* list = new TExPopupListBox(&form);
    int selected = 0, showed = 0, hided = 0;

    PopupFixture()
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(editor);
        editor->setText("line1\nline2\nline3\n");
        form.resize(400, 300);
        form.show();
        form.activateWindow();
        editor->setFocus();
        list->addItems({"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON"});
        list->setCurrentRow(0);
        list->OnSelected = [this](QObject*) { ++selected; };
        list->OnShowed = [this](QObject*) { ++showed; };
        list->OnHided = [this](QObject*) { ++hided; };
        settle();
    }
    void open()
    {
        const QPoint at = editor->mapToGlobal(QPoint(30, 20));
        list->PopupAt(at.x(), at.y());
        settle();
    }
    int editorLine() const
    {
        int line = 0, index = 0;
        editor->getCursorPosition(&line, &index);
        return line;
    }
};

TEST(ExPopupListBox, FloatsBesideTheEditorWhichKeepsTheFocus)
{
    PopupFixture f;
    f.open();
    EXPECT_TRUE(f.list->isVisible());
    // The list is a window of its own, yet it still has the form as its Qt parent, which owns it.
    // Qt::WindowDoesNotAcceptFocus helps to keep the typing focus in the editor.
    EXPECT_TRUE(f.list->isWindow());
    EXPECT_TRUE(f.list->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(f.list->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(f.list->parentWidget(), &f.form);
    EXPECT_EQ(f.list->pos(), f.editor->mapToGlobal(QPoint(30, 20)));
    EXPECT_EQ(QApplication::focusWidget(), f.editor);
    EXPECT_EQ(f.showed, 1);
    // OpenLists is shared by the whole class, so a single entry also means that no list of an
    // earlier test was left in it.
    ASSERT_EQ(TExPopupListBox::OpenLists().size(), 1u);
}

TEST(ExPopupListBox, EditorKeysSteerTheList)
{
    PopupFixture f;
    f.open();
    // Every Down press moves one item, and the editor's caret stays where it was.
    listControlsTestKey(f.editor, Qt::Key_Down);
    settle();
    EXPECT_EQ(f.list->currentRow(), 1);
    listControlsTestKey(f.editor, Qt::Key_Down);
    settle();
    EXPECT_EQ(f.list->currentRow(), 2);
    // The keys were sent to the editor, which has the focus. The open list acts on them and keeps
    // them from the editor, so the caret is still on the first line.
    EXPECT_EQ(f.editorLine(), 0);
    listControlsTestKey(f.editor, Qt::Key_Up);
    settle();
    EXPECT_EQ(f.list->currentRow(), 1);
    listControlsTestKey(f.editor, Qt::Key_End);
    settle();
    EXPECT_EQ(f.list->currentRow(), 4);
    listControlsTestKey(f.editor, Qt::Key_Home);
    settle();
    EXPECT_EQ(f.list->currentRow(), 0);
    listControlsTestKey(f.editor, Qt::Key_PageDown);
    settle();
    // The length of a page depends on the height of the list, so any move down is accepted. None
    // of the moves so far may count as a selection.
    EXPECT_GT(f.list->currentRow(), 0);
    EXPECT_EQ(f.selected, 0);

    // Enter selects and fires OnSelected once; the editor gets no line break.
    const int lines = f.editor->lines();
    listControlsTestKey(f.editor, Qt::Key_Return);
    settle();
    // Once the events have run, the selection must have been reported exactly once, with nothing
    // left pending.
    EXPECT_EQ(f.selected, 1);
    EXPECT_EQ(f.editor->lines(), lines);
    EXPECT_FALSE(f.list->SelectionPending());
}

TEST(ExPopupListBox, EscLeftRightAndAClickInTheEditorCloseWithoutSelecting)
{
    // 0 stands for the mouse click. A new fixture per round starts the counters at zero.
    for (int k : {int(Qt::Key_Escape), int(Qt::Key_Left), int(Qt::Key_Right), 0}) {
        PopupFixture f;
        f.open();
        if (k) {
            listControlsTestKey(f.editor, k);
        } else {
            const QPoint at(40, 40);
            listControlsTestMouse(f.editor->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
            listControlsTestMouse(f.editor->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
        settle();
        EXPECT_FALSE(f.list->isVisible()) << k;
        EXPECT_EQ(f.selected, 0) << k;
        EXPECT_EQ(f.hided, 1) << k;
        EXPECT_TRUE(TExPopupListBox::OpenLists().empty()) << k;
        // Once closed, the keys are the editor's again.
        const int line = f.editorLine();
        // The line was read after closing, since the click may have put the caret elsewhere. Down
        // then has to move the caret by one line, which shows that the list no longer takes the
        // keys.
        listControlsTestKey(f.editor, Qt::Key_Down);
        settle();
        EXPECT_EQ(f.editorLine(), line + 1) << k;
    }
}

TEST(ExPopupListBox, ClickOnAnItemSelectsAndTheTopListTakesTheKeys)
{
    PopupFixture f;
    f.open();
    const QPoint at = f.list->visualItemRect(f.list->item(2)).center();
    listControlsTestMouse(f.list->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    listControlsTestMouse(f.list->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    settle();
    EXPECT_TRUE(f.list->isVisible()); // a press inside the list does not close it
    EXPECT_EQ(f.list->currentRow(), 2);
    EXPECT_EQ(f.selected, 1);

    // Declared after f, so it is destroyed first and leaves the form's children by itself. In the
    // other order the form would delete an object that lives on the stack.
    TExPopupListBox second(&f.form);
    second.addItems({"one", "two", "three"});
    second.setCurrentRow(0);
    second.PopupAt(10, 10);
    settle();
    // The last entry of OpenLists is the top list. It alone gets the editor's keys, so the lower
    // list stays at row 2.
    ASSERT_EQ(TExPopupListBox::OpenLists().back(), &second);
    listControlsTestKey(f.editor, Qt::Key_Down);
    settle();
    EXPECT_EQ(second.currentRow(), 1);
    EXPECT_EQ(f.list->currentRow(), 2);
    // Opening the first again makes it the top.
    f.open();
    // The first list was still open, so a second PopupAt has to move it to the end of the order.
    EXPECT_EQ(TExPopupListBox::OpenLists().back(), f.list);
    second.hide();
}

TEST(ExPopupListBox, RowCountSetsTheClientHeight)
{
    TExPopupListBox list;
    list.addItems({"a", "b", "c", "d", "e", "f", "g"});
    list.SetStyle(lbOwnerDrawFixed);
    list.SetItemHeight(14);
    list.SetRowCount(5);
    // Five rows of 14 pixels. contentsRect leaves out the frame, so the widget itself may be
    // taller.
    EXPECT_EQ(list.contentsRect().height(), 70);
    list.SetStyle(lbStandard);
    list.SetRowCount(3);
    // In the standard style the font height counts as the row height, and the ItemHeight of 14 has
    // no effect.
    EXPECT_EQ(list.contentsRect().height(), 3 * QFontMetrics(list.font()).height());
    // A font change applies it again.
    QFont big = list.font();
    big.setPixelSize(30);
    list.setFont(big);
    EXPECT_EQ(list.contentsRect().height(), 3 * QFontMetrics(big).height());
    list.SetRowCount(-4);
    EXPECT_EQ(list.RowCount(), 0);
    list.SetRowCount(2);
    // Rows of differing heights give no fixed height for a row count, and switching to this style
    // sets the count of 2 back to 0.
    list.SetStyle(lbOwnerDrawVariable);
    EXPECT_EQ(list.RowCount(), 0);
}

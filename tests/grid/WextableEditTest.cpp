// The grid's in-place editor: its style by column, the pick list, lengths, the date
// check, the moves at the text's edges and the pop-ups of the pop-up library.
#include "grid/WextableEdit.h"
#include "components/Kalu32Loader.h"
#include "core/Settings.h"
#include "grid/Wextable.h"
#include "platform/DateTime.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

struct EditGrid {
    TWextable grid;
    EditGrid()
    {
        TGridOptions options = grid.Options();
        grid.SetOptions(options.Include(goEditing));
        grid.resize(600, 260);
        grid.SetRowCount(8);
        grid.show();
        QApplication::processEvents();
    }
    TWextableInplaceEdit* open(int col, int row)
    {
        grid.MoveCurrent(col, row);
        grid.ShowEditor();
        QApplication::processEvents();
        return grid.InplaceEditor();
    }
    TWextableInplaceEdit* editor() const { return grid.InplaceEditor(); }
};

void key(QWidget* w, int k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::processEvents();
}

void type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        key(w, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0, QString(c));
}

// A program folder holding the given library, for as long as the object lives.
struct ProgramFolderOf {
    QString saved = ProgramFolder;
    explicit ProgramFolderOf(const QString& libraryFile)
    {
        ProgramFolder = QFileInfo(libraryFile).absolutePath();
    }
    ~ProgramFolderOf() { ProgramFolder = saved; }
};

// The stand-in library's test side.
struct StandIn {
    ProgramFolderOf folder{QStringLiteral(GRID_STANDIN)};
    QLibrary library{QStringLiteral(GRID_STANDIN)};
    StandIn()
    {
        library.load();
        reset();
    }
    QString calls() { return QString::fromUtf8(fn<const char* (*)()>("StandInCalls")()); }
    void reset() { fn<void (*)()>("StandInReset")(); }
    void answer(double value, double date) { fn<void (*)(double, double)>("StandInAnswer")(value, date); }
    void* owner() { return fn<void* (*)()>("StandInOwner")(); }
    template <typename F> F fn(const char* name) { return reinterpret_cast<F>(library.resolve(name)); }
};

} // namespace

TEST(WextableEdit, StyleFollowsButtonStyleAndFormat)
{
    EditGrid g;
    const struct {
        TColumnButtonStyle button;
        TColumnFormat format;
        TEditStyle style;
    } cases[] = {
        {cbsAuto, cfNumber, esCalculator},   {cbsAuto, cfDate, esCalendar},     {cbsAuto, cfString, esSimple},
        {cbsEllipsis, cfNumber, esEllipsis}, {cbsPickList, cfDate, esPickList}, {cbsNone, cfNumber, esSimple},
    };
    for (const auto& c : cases) {
        g.grid.Columns()[1]->SetButtonStyle(c.button);
        g.grid.Columns()[1]->SetFormat(c.format);
        TWextableInplaceEdit* e = g.open(1, 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->EditStyle(), c.style) << c.button << " " << c.format;
        // A button of the scroll-bar extent fills the right edge in every style but the plain one.
        EXPECT_EQ(e->ButtonRect().isEmpty(), c.style == esSimple);
        if (c.style != esSimple) {
            EXPECT_EQ(e->ButtonRect().width(), e->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
            EXPECT_EQ(e->ButtonRect().right(), e->width() - 1);
        }
        g.grid.HideEditor();
    }
    // A check-box column gets no editor.
    g.grid.Columns()[1]->SetButtonStyle(cbsCheckBox);
    g.grid.MoveCurrent(1, 1);
    g.grid.ShowEditor();
    EXPECT_FALSE(g.grid.EditorMode());
}

TEST(WextableEdit, PickListHeightWidthAndPlacement)
{
    EditGrid g;
    TColumn* c = g.grid.Columns()[1];
    c->SetButtonStyle(cbsPickList);
    c->PickList() = {QStringLiteral("東京"), QStringLiteral("大阪"), QStringLiteral("名古屋")};
    TWextableInplaceEdit* e = g.open(1, 1);
    e->setText(QStringLiteral("大阪"));
    key(e, Qt::Key_F4);
    ASSERT_TRUE(e->ListVisible());
    TPopupListbox* list = e->PickList();
    const int h = list->ItemHeight();
    EXPECT_EQ(list->height(), 3 * h + 4);
    EXPECT_EQ(list->currentRow(), 1);     // the item equal to the text
    EXPECT_EQ(list->width(), e->width()); // short items: the editor's width
    EXPECT_EQ(list->geometry().topLeft(), e->mapToGlobal(QPoint(0, e->height())));
    key(e, Qt::Key_F4); // closes, accepting
    EXPECT_FALSE(e->ListVisible());

    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("item %1").arg(i);
    many << QStringLiteral("a much longer item than the cell is wide, by far");
    c->PickList() = many;
    c->SetDropDownRows(7);
    key(e, Qt::Key_Down, QString(), Qt::AltModifier);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(list->height(), 7 * h + 4);
    const int longest = QFontMetrics(list->font()).horizontalAdvance(many.last());
    EXPECT_EQ(list->width(), longest + 10 + 2 * list->frameWidth());
    key(e, Qt::Key_Escape);
    EXPECT_FALSE(e->ListVisible());

    // A minimum width above the content's.
    c->SetDropDownWidth(900);
    key(e, Qt::Key_F4);
    EXPECT_EQ(list->width(), 900 + 2 * list->frameWidth());
    key(e, Qt::Key_Escape);

    // Near the bottom of the screen the list opens above the cell.
    const QRect screen = g.grid.screen()->geometry();
    g.grid.window()->move(0, screen.bottom() - g.grid.height() + 40);
    QApplication::processEvents();
    g.grid.HideEditor();
    e = g.open(1, 6);
    key(e, Qt::Key_F4);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(list->geometry().bottom() + 1, e->mapToGlobal(QPoint(0, 0)).y());
    key(e, Qt::Key_Escape);
}

TEST(WextableEdit, PickListKeysAndIncrementalSearch)
{
    EditGrid g;
    TColumn* c = g.grid.Columns()[1];
    c->SetButtonStyle(cbsPickList);
    c->PickList() = {QStringLiteral("apple"), QStringLiteral("abacus"), QStringLiteral("cherry"),
                     QStringLiteral("cabbage")};
    QStringList closeUps;
    g.grid.OnPicklistCloseUp = [&](QObject*, int col, int row, int index, QVariant& value) {
        closeUps << QStringLiteral("%1,%2 %3 %4").arg(col).arg(row).arg(index).arg(value.toString());
        value = QStringLiteral("ignored");
    };
    TWextableInplaceEdit* e = g.open(1, 1);

    // The letter s is typed, it does not open the list.
    e->setText(QString());
    key(e, Qt::Key_S, QStringLiteral("s"));
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->text(), QStringLiteral("s"));

    std::uint32_t now = 10000;
    key(e, Qt::Key_F4);
    TPopupListbox* list = e->PickList();
    list->TickCount = [&] { return now; };
    key(e, Qt::Key_A, QStringLiteral("a"));
    now += 500;
    key(e, Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(list->SearchText(), QStringLiteral("ab"));
    EXPECT_EQ(list->currentRow(), 1);
    now += 2001;
    key(e, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(list->SearchText(), QStringLiteral("c"));
    EXPECT_EQ(list->currentRow(), 2);
    for (int i = 0; i < 40; ++i)
        key(e, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(list->SearchText().size(), 32);
    key(e, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(list->SearchText(), QString());

    // Down and Up show the item in the editor; Enter accepts.
    list->setCurrentRow(-1);
    key(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), QStringLiteral("apple"));
    key(e, Qt::Key_Down);
    key(e, Qt::Key_Down);
    key(e, Qt::Key_Up);
    EXPECT_EQ(e->text(), QStringLiteral("abacus"));
    key(e, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(e->ListVisible());
    EXPECT_TRUE(g.grid.EditorMode()); // Enter closed only the list
    EXPECT_EQ(e->text(), QStringLiteral("abacus"));
    ASSERT_FALSE(closeUps.isEmpty());
    EXPECT_EQ(closeUps.last(), QStringLiteral("1,1 1 abacus"));

    // A drop-down event works on a copy that the list then shows.
    g.grid.OnPicklistDropdown = [](QObject*, int, int, QStringList& items) {
        items << QStringLiteral("extra");
    };
    key(e, Qt::Key_F4);
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(c->PickList().size(), 4);
    key(e, Qt::Key_Escape);

    // A read-only column opens no list.
    c->SetReadOnly(true);
    g.grid.HideEditor();
    e = g.open(1, 1);
    key(e, Qt::Key_F4);
    EXPECT_FALSE(e->ListVisible());
}

TEST(WextableEdit, MaxLengthCountsBytesOnlyWhenSwitchedOn)
{
    EditGrid g;
    g.grid.Columns()[1]->SetMaxLength(5);
    const struct {
        bool bytes;
        QString typed;
        QString kept;
        int beeps;
    } cases[] = {
        {false, QStringLiteral("abcdef"), QStringLiteral("abcde"), 1},
        {false, QStringLiteral("あいうえおか"), QStringLiteral("あいうえお"), 1},
        {true, QStringLiteral("abcdef"), QStringLiteral("abcde"), 1},
        {true, QStringLiteral("あいう"), QStringLiteral("あい"), 1},
        {true, QStringLiteral("aあいう"), QStringLiteral("aあい"), 1},
    };
    for (const auto& c : cases) {
        TWextable::SetCountsSjisBytes(c.bytes);
        TWextableInplaceEdit* e = g.open(1, 1);
        e->setText(QString());
        const int before = zelvar::grid::beepCount();
        type(e, c.typed);
        EXPECT_EQ(e->text(), c.kept) << c.typed.toStdString();
        EXPECT_EQ(zelvar::grid::beepCount() - before, c.beeps) << c.typed.toStdString();
        EXPECT_TRUE(e->KeyLock());
        // Typing over a selection is not limited.
        e->selectAll();
        type(e, QStringLiteral("z"));
        EXPECT_EQ(e->text(), QStringLiteral("z"));
        EXPECT_FALSE(e->KeyLock());
        g.grid.HideEditor();
    }

    // The selection in bytes: "aあい" with "あい" selected starts at byte 1, 4 bytes long.
    TWextable::SetCountsSjisBytes(true);
    TWextableInplaceEdit* e = g.open(1, 1);
    e->setText(QStringLiteral("aあい"));
    e->setSelection(1, 2);
    EXPECT_EQ(g.grid.SelStart(), 1);
    EXPECT_EQ(g.grid.SelLength(), 4);
    e->SetSelStart(3); // inside "あ": the caret goes past it
    EXPECT_EQ(e->cursorPosition(), 2);
    e->SetSelStart(1);
    e->SetSelLength(3); // reaches into "い": extended over it
    EXPECT_EQ(e->selectedText(), QStringLiteral("あい"));
    TWextable::SetCountsSjisBytes(false);
    EXPECT_EQ(g.grid.SelStart(), 1);
    EXPECT_EQ(g.grid.SelLength(), 2);
    g.grid.HideEditor();
    EXPECT_EQ(g.grid.SelLength(), 0);
}

TEST(WextableEdit, EnterOnAnInvalidDateBeepsAndKeepsTheEditor)
{
    EditGrid g;
    g.grid.Columns()[1]->SetFormat(cfDate);
    for (const QString& text : {QString(), QStringLiteral("2024/02/30")}) {
        TWextableInplaceEdit* e = g.open(1, 1);
        e->setText(text);
        const int before = zelvar::grid::beepCount();
        key(e, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(zelvar::grid::beepCount() - before, 1);
        EXPECT_TRUE(g.grid.EditorMode());
    }
    g.grid.InplaceEditor()->setText(QStringLiteral("2024/02/29"));
    key(g.grid.InplaceEditor(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(g.grid.EditorMode());
    EXPECT_EQ(g.grid.Cells(1, 1), QStringLiteral("2024/02/29"));
}

TEST(WextableEdit, ArrowsAtTheTextsEdgesMoveToTheNextCell)
{
    EditGrid g;
    TWextableInplaceEdit* e = g.open(2, 1);
    e->setText(QStringLiteral("abc"));
    e->setCursorPosition(1);
    key(e, Qt::Key_Left);
    EXPECT_EQ(g.grid.Col(), 2);
    key(e, Qt::Key_Left);
    EXPECT_EQ(g.grid.Col(), 1);
    EXPECT_EQ(g.grid.Cells(2, 1), QStringLiteral("abc"));
    // At column 1 the caret stays in the cell.
    e = g.open(1, 1);
    e->setCursorPosition(0);
    key(e, Qt::Key_Left);
    EXPECT_EQ(g.grid.Col(), 1);
    // The whole text selected, Right moves on; at the last column it stays.
    e->setText(QStringLiteral("xy"));
    e->selectAll();
    key(e, Qt::Key_Right);
    EXPECT_EQ(g.grid.Col(), 2);
    e = g.open(5, 1);
    e->setText(QStringLiteral("z"));
    e->setCursorPosition(1);
    key(e, Qt::Key_Right);
    EXPECT_EQ(g.grid.Col(), 5);
}

// With the grid's Tab option, Tab in the editor writes the cell and moves to the next
// column; without it, Tab leaves the grid as in any form.
TEST(WextableEdit, TabInTheEditorFollowsTheGridsTabOption)
{
    QWidget form;
    auto* grid = new TWextable(&form);
    TGridOptions options = grid->Options();
    grid->SetOptions(options.Include(goEditing).Include(goTabs));
    grid->SetRowCount(4);
    grid->setGeometry(0, 0, 400, 200);
    auto* other = new QLineEdit(&form);
    other->setGeometry(0, 210, 100, 20);
    form.resize(420, 240);
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    grid->MoveCurrent(1, 1);
    grid->ShowEditor();
    QApplication::processEvents();
    grid->InplaceEditor()->setText(QStringLiteral("QB"));
    key(QApplication::focusWidget(), Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("QB"));
    EXPECT_NE(QApplication::focusWidget(), other);
    grid->SetOptions(options.Exclude(goTabs));
    grid->ShowEditor();
    QApplication::processEvents();
    key(QApplication::focusWidget(), Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(QApplication::focusWidget(), other);
}

TEST(WextableEdit, ChangesFireTheGridsEvents)
{
    EditGrid g;
    QStringList events;
    g.grid.OnChangeValue = [&](QObject* sender, int col, int row, const QString& o, const QString& n) {
        events
            << QStringLiteral("value %1,%2 %3>%4 %5").arg(col).arg(row).arg(o, n).arg(sender == g.editor());
    };
    int changes = 0;
    g.grid.OnChange = [&](QObject*) { ++changes; };
    g.grid.SetCells(1, 1, QStringLiteral("old"));
    TWextableInplaceEdit* e = g.open(1, 1);
    EXPECT_EQ(e->selectedText(), QStringLiteral("old"));
    changes = 0;
    type(e, QStringLiteral("ne"));
    EXPECT_EQ(changes, 2);
    g.grid.MoveCurrent(2, 1);
    EXPECT_EQ(events, QStringList{QStringLiteral("value 1,1 old>ne 1")});
    EXPECT_EQ(g.grid.Cells(1, 1), QStringLiteral("ne"));
    EXPECT_FALSE(g.grid.CanPaste());

    // A character typed on the grid opens the editor over the cell's text.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    g.grid.SetCells(2, 1, QStringLiteral("zzz"));
    g.grid.setFocus();
    key(&g.grid, Qt::Key_Q, QStringLiteral("q"));
    ASSERT_TRUE(g.grid.EditorMode());
    EXPECT_EQ(g.editor()->text(), QStringLiteral("q"));
    EXPECT_TRUE(g.grid.CanPaste());
    g.grid.HideEditor();
    EXPECT_FALSE(g.grid.CanPaste());
    EXPECT_EQ(g.grid.Cells(2, 1), QStringLiteral("q"));
}

TEST(WextableEdit, EllipsisAndF4InReadOnlyAndNumberColumns)
{
    EditGrid g;
    StandIn lib;
    QStringList clicks;
    g.grid.OnEllipsisClick = [&](QObject* sender, int col, int row) {
        clicks << QStringLiteral("%1,%2 %3").arg(col).arg(row).arg(sender == &g.grid);
    };
    g.grid.Columns()[1]->SetButtonStyle(cbsEllipsis);
    TWextableInplaceEdit* e = g.open(1, 2);
    key(e, Qt::Key_F4);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("1,2 1")});
    const QPoint button = e->ButtonRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, button, e->mapToGlobal(button), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(e, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, button, e->mapToGlobal(button), Qt::LeftButton, {}, {});
    QApplication::sendEvent(e, &release);
    EXPECT_EQ(clicks.size(), 2);

    // F4 in a number column opens the calculator with the column's decimals.
    g.grid.Columns()[2]->SetButtonStyle(cbsAuto);
    g.grid.Columns()[2]->SetFormat(cfNumber);
    g.grid.Columns()[2]->SetDecimals(3);
    e = g.open(2, 1);
    e->setText(QStringLiteral("1,234.5"));
    key(e, Qt::Key_F4);
    EXPECT_EQ(lib.calls(), QStringLiteral("ShowCalcForm 3 1234.5;"));
    EXPECT_EQ(lib.owner(), static_cast<void*>(e));

    // Nothing opens in a read-only column.
    lib.reset();
    g.grid.Columns()[2]->SetReadOnly(true);
    g.grid.HideEditor();
    e = g.open(2, 1);
    key(e, Qt::Key_F4);
    EXPECT_EQ(lib.calls(), QString());
}

TEST(WextableEdit, CalculatorResultsAreWrittenUnlessZero)
{
    EditGrid g;
    StandIn lib;
    g.grid.Columns()[1]->SetButtonStyle(cbsAuto);
    g.grid.Columns()[1]->SetFormat(cfNumber);
    g.grid.SetCells(1, 1, QStringLiteral("7"));
    TWextableInplaceEdit* e = g.open(1, 1);
    key(e, Qt::Key_F4);

    lib.answer(0, 0);
    zelvar::platform::SendMessage(e, WM_POPUP_CALC_DONE);
    EXPECT_EQ(g.grid.Cells(1, 1), QStringLiteral("7"));
    EXPECT_EQ(e->text(), QStringLiteral("7"));

    auto& settings = zelvar::platform::FormatSettings();
    const QChar savedPoint = settings.DecimalSeparator;
    const QChar savedThousands = settings.ThousandSeparator;
    for (QChar point : {QChar(u'.'), QChar(u',')}) {
        settings.DecimalSeparator = point;
        settings.ThousandSeparator = point == u'.' ? u',' : u'.';
        lib.answer(12.5, 0);
        zelvar::platform::SendMessage(e, WM_POPUP_CALC_DONE);
        EXPECT_EQ(g.grid.Cells(1, 1), QStringLiteral("12") + point + QStringLiteral("5"));
        EXPECT_EQ(e->text(), g.grid.Cells(1, 1));
    }
    settings.DecimalSeparator = savedPoint;
    settings.ThousandSeparator = savedThousands;
}

TEST(WextableEdit, CalendarDatesFollowTheColumnsDateFormat)
{
    EditGrid g;
    StandIn lib;
    const struct {
        TDateFormat format;
        QString written;
    } cases[] = {{dfLong, QStringLiteral("2031/04/09")}, {dfShort, QStringLiteral("31/04/09")}};
    g.grid.Columns()[1]->SetButtonStyle(cbsAuto);
    g.grid.Columns()[1]->SetFormat(cfDate);
    for (const auto& c : cases) {
        g.grid.Columns()[1]->SetDateFormat(c.format);
        TWextableInplaceEdit* e = g.open(1, 1);
        e->setText(QString());
        lib.reset();
        key(e, Qt::Key_F4);
        EXPECT_TRUE(lib.calls().startsWith(QStringLiteral("ShowCalpForm %1").arg(Today())));
        lib.answer(0, EncodeDate(2031, 4, 9));
        zelvar::platform::SendMessage(e, WM_POPUP_DATE_CHANGED);
        zelvar::platform::SendMessage(e, WM_POPUP_DATE_DONE);
        EXPECT_EQ(g.grid.Cells(1, 1), c.written);
        EXPECT_TRUE(lib.calls().endsWith(QStringLiteral("GetRetDate;CloseCalpForm;")));
        g.grid.HideEditor();
    }
}

TEST(WextableEdit, EditPopupWritesItsTextToTheCellItWasOpenedOn)
{
    EditGrid g;
    ProgramFolderOf folder(QStringLiteral(ZELVAR_BIN_DIR "/libKalu32.so"));
    g.grid.SetCells(3, 2, QStringLiteral("first line"));
    TWextableInplaceEdit* e = g.open(3, 2);
    g.grid.Columns()[3]->SetMaxLength(40);
    key(e, Qt::Key_Home); // the editor takes the column's limit on a key
    const TEditInfo info = e->GetEditInfo();
    const QPoint at = e->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(info.EditTop, at.y() + e->height()); // just below the cell
    EXPECT_EQ(info.EditLeft, at.x());
    EXPECT_EQ(info.EditWidth, e->width());
    EXPECT_EQ(info.EditMaxLength, 40);
    EXPECT_EQ(QString::fromUtf16(info.FontName), e->font().family());
    key(e, Qt::Key_F4);
    EXPECT_EQ(g.grid.PopupEdit, QPoint(3, 2));
    QWidget* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("TEditForm"))
            form = w;
    ASSERT_NE(form, nullptr);
    auto* memo = form->findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("first line"));
    memo->setPlainText(QStringLiteral("二行目まで\r\nの文"));

    // The cell moves on before the pop-up reports: the text still goes to its own cell.
    g.grid.MoveCurrent(1, 1);
    zelvar::platform::SendMessage(&g.grid, WM_POPUP_EDIT_DONE);
    EXPECT_EQ(g.grid.Cells(3, 2), QStringLiteral("二行目まで\r\nの文"));
    EXPECT_FALSE(form->isVisible());

    // A number column does not open it.
    g.grid.Columns()[2]->SetFormat(cfNumber);
    g.grid.PopupEdit = QPoint(0, 0);
    e = g.open(2, 1);
    key(e, Qt::Key_F4);
    EXPECT_EQ(g.grid.PopupEdit, QPoint(0, 0));
}

TEST(WextableEdit, InvalidListValuesAndClicksInTheList)
{
    EditGrid g;
    TColumn* c = g.grid.Columns()[1];
    c->SetButtonStyle(cbsPickList);
    c->PickList() = {QStringLiteral("Yes"), QStringLiteral("No")};
    QStringList asked;
    g.grid.OnInvalidListValue = [&](QObject*, int col, int row, bool& showList) {
        asked << QStringLiteral("%1,%2").arg(col).arg(row);
        showList = true;
    };
    TWextableInplaceEdit* e = g.open(1, 1);
    e->setText(QStringLiteral("Yes")); // a list value: Enter is not held up
    key(e, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(g.grid.EditorMode());

    e = g.open(1, 1);
    e->setText(QStringLiteral("yes")); // compared case-sensitively
    key(e, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("1,1")});
    ASSERT_TRUE(e->ListVisible());
    EXPECT_TRUE(g.grid.EditorMode());

    // A release inside the list accepts its item; outside it closes without.
    TPopupListbox* list = e->PickList();
    list->setCurrentRow(1);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, {}, {});
    QApplication::sendEvent(list->viewport(), &release);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->text(), QStringLiteral("No"));
}

TEST(WextableEdit, DropDownButtonsOpenTheirPopupsOnRelease)
{
    EditGrid g;
    StandIn lib;
    g.grid.Columns()[1]->SetButtonStyle(cbsAuto);
    g.grid.Columns()[1]->SetFormat(cfDate);
    g.grid.Columns()[2]->SetButtonStyle(cbsAuto);
    g.grid.Columns()[2]->SetFormat(cfNumber);
    auto clickButton = [](TWextableInplaceEdit* e) {
        const QPoint b = e->ButtonRect().center();
        QMouseEvent press(QEvent::MouseButtonPress, b, e->mapToGlobal(b), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(e, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, b, e->mapToGlobal(b), Qt::LeftButton, {}, {});
        QApplication::sendEvent(e, &release);
    };
    const struct {
        int col;
        QString text;
        QString calls;
    } cases[] = {
        {1, QStringLiteral("2030/01/02"), QStringLiteral("ShowCalpForm %1;").arg(EncodeDate(2030, 1, 2))},
        {1, QStringLiteral("not a date"), QString()},
        {2, QString(), QStringLiteral("ShowCalcForm 2 0;")},
        {2, QStringLiteral("1,2,3"), QStringLiteral("ShowCalcForm 2 123;")},
        {2, QStringLiteral("12x"), QString()},
    };
    for (const auto& c : cases) {
        TWextableInplaceEdit* e = g.open(c.col, 1);
        e->setText(c.text);
        lib.reset();
        clickButton(e);
        EXPECT_EQ(lib.calls(), c.calls) << c.text.toStdString();
        g.grid.HideEditor();
    }
}

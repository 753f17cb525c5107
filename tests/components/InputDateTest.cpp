// The date edit driven with real key and mouse events on a shown form, and its
// calendar pop-up through a stand-in of the pop-up dialogs library that records
// its calls and posts the calendar's messages.
#include "components/InputDate.h"
#include "LayoutCheck.h"
#include "components/Kalu32Loader.h"
#include "components/NumberEdit.h"
#include "core/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Whole-day value without a time part, so the tests can compare dates exactly with EXPECT_EQ.
TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// A form with a line edit before and after the date edit, shown and active.
struct Form {
    // Must come first: the initialisers below pass its address as the parent. As their parent it
    // also deletes the three edits.
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    TInpDate* edit = new TInpDate(&window);
    QLineEdit* after = new QLineEdit(&window);
    // Counted by the handlers set in the constructor. Each Form starts from zero, so a test can
    // assert exact totals as long as it builds a new Form for each case.
    int changes = 0, enters = 0, exits = 0, invalidEntries = 0, invalidRanges = 0, dropdowns = 0;
    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        edit->setObjectName(QStringLiteral("edtDate"));
        // Attached before SetValue below, so a test that expects changes to be 0 also holds that a
        // value set from code is not reported as a change.
        edit->OnChangeValue = [this](QObject*) { ++changes; };
        edit->OnEnter = [this](QObject*) { ++enters; };
        edit->OnExit = [this](QObject*) { ++exits; };
        edit->OnInvalidEntry = [this](QObject*) { ++invalidEntries; };
        edit->OnInvalidRange = [this](QObject*) { ++invalidRanges; };
        edit->OnDropdown = [this](QObject*) { ++dropdowns; };
        edit->SetBeepOnError(false);
        edit->SetValue(D(2024, 3, 5));
        // Focus is given only within an active window, so showing, activating and a run of the
        // event loop must come before setFocus. Starting on the edit before makes the first
        // focusEdit a real entry, which the enters count relies on.
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        before->setFocus();
        QApplication::processEvents();
    }
    // Enters the edit as the Tab key would, then runs the event loop so that work put off by the
    // focus change is done before a test looks at the result.
    void focusEdit()
    {
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
};

// Sends to whatever widget has the focus at the time, not to a given edit. The release goes to the
// same widget as the press even if the press moved the focus. The ASSERT leaves only this helper:
// the test is marked as failed but goes on with its next line.
void key(int k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

// Types each character as a key of its own.
void type(const QString& text)
{
    // Qt's key codes for these characters equal their upper-case character codes: 'a' gives 0x41,
    // which is Qt::Key_A, and '/' gives 0x2F, which is Qt::Key_Slash. The text keeps the character
    // as it was typed.
    for (QChar c : text)
        key(c.toUpper().unicode(), QString(c));
}

// Replaces the edit's text by typing it over the whole selection.
void retype(TInpDate* edit, const QString& text)
{
    // The selection is made on the edit itself but the keys go to the focused widget, so the edit
    // must have the focus before this is called.
    edit->selectAll();
    key(Qt::Key_Backspace, QStringLiteral("\b"));
    type(text);
}

void enter()
{
    key(Qt::Key_Return, QStringLiteral("\r"));
}
void tab()
{
    key(Qt::Key_Tab, QStringLiteral("\t"));
}

// Out of focus the edit shows its display format; on entry it changes to the layout set by
// SetDateFormat and selects the part named by the select type. For dfShort and stMonth the text is
// "24/03/05", with two characters selected from position 3, the "03". Leaving brings the display
// format back without reporting a change.
TEST(InputDate, LayoutsAndSelectTypes)
{
    struct Case {
        TDateFormat format;
        TSelectType select;
        const char* text;
        int start, length; // length 0: the caret at start
    };
    const Case cases[] = {
        {dfLong, stAll, "2024/03/05", 0, 10}, {dfLong, stNon, "2024/03/05", 0, 0},
        {dfLong, stYear, "2024/03/05", 0, 4}, {dfLong, stMonth, "2024/03/05", 5, 2},
        {dfLong, stDay, "2024/03/05", 8, 2},  {dfShort, stAll, "24/03/05", 0, 8},
        {dfShort, stYear, "24/03/05", 0, 2},  {dfShort, stMonth, "24/03/05", 3, 2},
        {dfShort, stDay, "24/03/05", 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " select " << c.select);
        Form f;
        f.edit->SetDateFormat(c.format);
        f.edit->SetSelectType(c.select);
        f.edit->SetDisplayFormat(QStringLiteral("yyyy年mm月dd日"));
        EXPECT_EQ(f.edit->text(), QStringLiteral("2024年03月05日"));
        f.focusEdit();
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(c.text));
        // Without a selection there is no selection start to compare, so the caret position is
        // checked instead.
        if (c.length == 0) {
            EXPECT_FALSE(f.edit->hasSelectedText());
            EXPECT_EQ(f.edit->cursorPosition(), c.start);
        } else {
            EXPECT_EQ(f.edit->selectionStart(), c.start);
            EXPECT_EQ(f.edit->selectedText().size(), c.length);
        }
        tab();
        EXPECT_EQ(f.focus(), f.after);
        EXPECT_EQ(f.edit->text(), QStringLiteral("2024年03月05日"));
        EXPECT_EQ(f.enters, 1);
        EXPECT_EQ(f.exits, 1);
        EXPECT_EQ(f.changes, 0);
    }
}

TEST(InputDate, ValueDropsTheTimeAndReadsTwoDigitYearsByTheFixedPivot)
{
    Form f;
    // 0.75 of a day is 18:00; the value must come back as the bare date.
    f.edit->SetValue(D(2024, 3, 5) + 0.75);
    EXPECT_EQ(f.edit->Value(), D(2024, 3, 5));
    f.edit->SetValue(D(1930, 1, 2));
    f.edit->SetDateFormat(dfShort); // "30/01/02" reads back as 2030
    EXPECT_EQ(f.edit->Value(), D(2030, 1, 2));
    // The short text "99/12/31" loses nothing here: 99 lies on the 1950 to 1999 side of the pivot.
    f.edit->SetValue(D(1999, 12, 31));
    EXPECT_EQ(f.edit->Value(), D(1999, 12, 31));

    struct Case {
        const char* text;
        TDateTime date; // 0: no date
    };
    // A text of month and day alone takes the current year, so the expected date for "3/5" has to
    // be worked out at run time.
    const int year = QDate::currentDate().year();
    // The first two cases sit on both sides of the pivot: 49 gives 2049, 50 gives 1950. Four
    // digits bypass it, so "0099" is the year 99. Two parts mean month and day, hence "2024/03" is
    // no date. A trailing separator, a five-digit year, a three-digit month and a foreign
    // separator are refused too.
    const Case cases[] = {
        {"49/12/31", D(2049, 12, 31)},
        {"50/01/01", D(1950, 1, 1)},
        {"00/02/29", D(2000, 2, 29)},
        {"2024/3/5", D(2024, 3, 5)},
        {"3/5", D(year, 3, 5)},
        {"0099/01/01", D(99, 1, 1)},
        {"2024/03", 0},
        {"2024/03/05/", 0},
        {"20245/03/05", 0},
        {"2024/003/05", 0},
        {"", 0},
        {"2024-03-05", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TDateTime d = 0;
        // The return value tells whether the text is a date; d is compared only for the accepted
        // texts.
        EXPECT_EQ(TCustomInputDate::TryEditTextToDate(QString::fromLatin1(c.text), d), c.date != 0);
        if (c.date != 0) {
            EXPECT_EQ(d, c.date);
        }
    }
}

// The check runs on leaving, not while typing: an impossible date stays in the text until Enter is
// pressed. 2000 is a leap year because it divides by 400, while 1900 divides by 100 but not by
// 400, so its 29 February is refused.
TEST(InputDate, TypedDatesAreCheckedAgainstTheCalendar)
{
    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {"2000/02/29", true},  {"1900/02/29", false}, {"2001/02/29", false},
        {"2001/13/01", false}, {"2001/04/31", false}, {"2001/02/28", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Form f;
        f.focusEdit();
        retype(f.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(c.typed));
        enter();
        if (c.accepted) {
            EXPECT_EQ(f.focus(), f.after);
            TDateTime d = 0;
            TCustomInputDate::TryEditTextToDate(QString::fromLatin1(c.typed), d);
            EXPECT_EQ(f.edit->Value(), d);
            EXPECT_EQ(f.invalidEntries, 0);
            EXPECT_EQ(f.changes, 1);
        } else {
            // A refused text keeps the focus and the old value, and is reported once as an invalid
            // entry, not as a change.
            EXPECT_EQ(f.focus(), f.edit);
            EXPECT_EQ(f.edit->Value(), D(2024, 3, 5));
            EXPECT_EQ(f.invalidEntries, 1);
            EXPECT_EQ(f.changes, 0);
        }
    }
}

TEST(InputDate, OnlyDigitsAndTheDateSeparatorAreTyped)
{
    Form f;
    f.focusEdit();
    // The letters, '-', '.' and the space are dropped one by one, while the digits and both
    // slashes pass, which leaves "2024/03/05".
    retype(f.edit, QStringLiteral("2024a/-03. /x05"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/05"));
    key(Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier); // no select-all by Ctrl+A
    EXPECT_FALSE(f.edit->hasSelectedText());
    // Home selects the whole text here, where the select type was left at its default.
    key(Qt::Key_Home);
    EXPECT_EQ(f.edit->selectedText(), f.edit->text());

    // Another separator is the one typed.
    zelvar::platform::FormatSettings().DateSeparator = u'.';
    // With '.' as the separator the slash is now the character that is dropped.
    retype(f.edit, QStringLiteral("2023/.12.31"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("2023.12.31"));
    enter();
    // The setting is shared by the whole process, so it is put back for the tests that follow, but
    // only after Enter has read the text with the dots.
    zelvar::platform::FormatSettings().DateSeparator = u'/';
    EXPECT_EQ(f.edit->Value(), D(2023, 12, 31));
}

// A bound of 0 means no bound. The cases try the bound itself, which is allowed, the day just
// outside it, which is not, and a date far off on the open side.
TEST(InputDate, OneSidedRangesBoundOnlyTheirSide)
{
    struct Case {
        TDateTime min, max, typed;
        bool accepted;
    };
    const Case cases[] = {
        {D(2020, 1, 1), 0, D(2020, 1, 1), true},    {D(2020, 1, 1), 0, D(9999, 12, 31), true},
        {D(2020, 1, 1), 0, D(2019, 12, 31), false}, {0, D(2020, 1, 1), D(1800, 1, 1), true},
        {0, D(2020, 1, 1), D(2020, 1, 1), true},    {0, D(2020, 1, 1), D(2020, 1, 2), false},
    };
    for (const Case& c : cases) {
        Form f;
        f.edit->SetMinValue(c.min);
        f.edit->SetMaxValue(c.max);
        // In the last three cases the current value, 2024/03/05, already lies above the new
        // maximum of 2020/01/01. Setting the bound neither reports that nor changes the value, as
        // the check of Value below shows for the refused date.
        EXPECT_EQ(f.invalidRanges, 0);
        f.focusEdit();
        // Written by the edit itself, so the typed text has the layout the edit reads back.
        const QString typed = f.edit->EditDateText(c.typed);
        SCOPED_TRACE(typed.toStdString());
        retype(f.edit, typed);
        enter();
        EXPECT_EQ(f.invalidRanges, c.accepted ? 0 : 1);
        EXPECT_EQ(f.focus(), c.accepted ? static_cast<QWidget*>(f.after) : f.edit);
        EXPECT_EQ(f.edit->Value(), c.accepted ? c.typed : D(2024, 3, 5));
    }
}

// A bound that would cross the other is moved onto it and reported: a maximum of 2019 under a
// minimum of 2020 becomes 2020/01/01, and a minimum of 2022 over a maximum of 2021 becomes
// 2021/01/01. Once the maximum is 0, a minimum of 2030 is taken as it is and the count stays at 2.
TEST(InputDate, BoundsStayInOrderAndZeroRemovesThem)
{
    Form f;
    f.edit->SetMinValue(D(2020, 1, 1));
    f.edit->SetMaxValue(D(2019, 1, 1));
    EXPECT_EQ(f.invalidRanges, 1);
    EXPECT_EQ(f.edit->MaxValue(), D(2020, 1, 1));
    f.edit->SetMaxValue(D(2021, 1, 1));
    f.edit->SetMinValue(D(2022, 1, 1));
    EXPECT_EQ(f.invalidRanges, 2);
    EXPECT_EQ(f.edit->MinValue(), D(2021, 1, 1));
    f.edit->SetMaxValue(0);
    EXPECT_EQ(f.edit->MaxValue(), 0);
    f.edit->SetMinValue(D(2030, 1, 1));
    EXPECT_EQ(f.edit->MinValue(), D(2030, 1, 1));
    EXPECT_EQ(f.invalidRanges, 2);
}

TEST(InputDate, AFailedCheckHoldsTheFocusUntilEscOrDelete)
{
    Form f;
    f.focusEdit();
    retype(f.edit, QStringLiteral("2001/02/29"));
    tab(); // refused: the edit keeps the focus in the error state
    EXPECT_EQ(f.focus(), f.edit);
    EXPECT_EQ(f.invalidEntries, 1);
    EXPECT_EQ(f.edit->selectedText(), f.edit->text());
    type(QStringLiteral("1")); // other keys are refused
    EXPECT_EQ(f.edit->text(), QStringLiteral("2001/02/29"));
    key(Qt::Key_Down);
    EXPECT_EQ(f.focus(), f.edit);
    // Esc puts back the text from before the typing and ends the error state, so the next Tab can
    // leave. The refused Tab counted as no exit and the value ends where it began, hence one exit
    // and no change.
    key(Qt::Key_Escape);
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/05"));
    tab();
    EXPECT_EQ(f.focus(), f.after);
    EXPECT_EQ(f.exits, 1);
    EXPECT_EQ(f.changes, 0);

    // Enter fails in the same way; Delete of the whole text leaves the error state,
    // and an empty text without AllowNullValue still cannot leave.
    f.focusEdit();
    retype(f.edit, QStringLiteral("1900/02/29"));
    enter();
    EXPECT_EQ(f.focus(), f.edit);
    f.edit->selectAll();
    key(Qt::Key_Delete);
    EXPECT_EQ(f.edit->text(), QString());
    // Typing works again, which shows that deleting the whole text ended the error state.
    type(QStringLiteral("2"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("2"));
    f.edit->selectAll();
    key(Qt::Key_Delete);
    // An empty text is refused here because AllowNullValue is off; the value and the exit count
    // stay as they were.
    tab();
    EXPECT_EQ(f.focus(), f.edit);
    EXPECT_EQ(f.edit->Value(), D(2024, 3, 5));
    EXPECT_EQ(f.exits, 1);
}

TEST(InputDate, AllowNullValueKeepsAnEmptyText)
{
    Form f;
    f.edit->SetAllowNullValue(true);
    f.focusEdit();
    key(Qt::Key_Delete); // all is selected on entry
    EXPECT_EQ(f.edit->text(), QString());
    tab();
    EXPECT_EQ(f.focus(), f.after);
    EXPECT_EQ(f.edit->text(), QString());
    // Emptying the text does not clear the value: Value still gives the last date, so a caller has
    // to look at the text to know that the edit is empty. The emptying itself counts as one
    // change.
    EXPECT_EQ(f.edit->Value(), D(2024, 3, 5));
    EXPECT_EQ(f.changes, 1);
    // Entering and leaving an empty edit changes nothing.
    f.focusEdit();
    EXPECT_EQ(f.edit->text(), QString());
    enter();
    EXPECT_EQ(f.focus(), f.after);
    EXPECT_EQ(f.edit->text(), QString());
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.exits, 2);
    f.edit->SetDateText(QString());
    EXPECT_EQ(f.edit->text(), QString());
    f.edit->SetDateText(QStringLiteral("2020/02/02"));
    EXPECT_EQ(f.edit->Value(), D(2020, 2, 2));
    // 2020 is a leap year, but February still ends on the 29th. Unlike typed text, a bad date set
    // from code throws.
    EXPECT_THROW(f.edit->SetDateText(QStringLiteral("2020/02/30")), EDateConvertError);
}

// Up goes to the widget before and Down to the one after, and both check and take in the text as
// Tab does. Leaving unchanged reports nothing; a new date is reported once. With
// SetNextByArrowKey(false) Down stays in the edit.
TEST(InputDate, ArrowsMoveTheFocusAndReportAChangeOnce)
{
    Form f;
    f.focusEdit();
    key(Qt::Key_Up);
    EXPECT_EQ(f.focus(), f.before);
    EXPECT_EQ(f.changes, 0);
    f.focusEdit();
    retype(f.edit, QStringLiteral("2024/12/24"));
    key(Qt::Key_Down);
    EXPECT_EQ(f.focus(), f.after);
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.edit->Value(), D(2024, 12, 24));
    f.edit->SetNextByArrowKey(false);
    f.focusEdit();
    key(Qt::Key_Down);
    EXPECT_EQ(f.focus(), f.edit);
}

TEST(InputDate, PasteTakesOnlyADate)
{
    Form f;
    f.focusEdit();
    // The blanks around the date are trimmed, and the paste sets Value at once, without leaving
    // the edit.
    QApplication::clipboard()->setText(QStringLiteral(" 2023/12/31 "));
    key(Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), QStringLiteral("2023/12/31"));
    EXPECT_EQ(f.edit->Value(), D(2023, 12, 31));
    // February 2023 has 28 days, so the paste is refused and the text stays as it was.
    QApplication::clipboard()->setText(QStringLiteral("2023/02/30"));
    key(Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), QStringLiteral("2023/12/31"));
    key(Qt::Key_Escape); // the text before the paste
    EXPECT_EQ(f.edit->text(), QStringLiteral("2023/12/31"));
}

TEST(InputDate, ColoursFollowFocusAndEnabled)
{
    Form f;
    f.edit->SetColorOnFocus(Qt::yellow);
    f.edit->SetColorOnNoFocus(Qt::white);
    f.edit->SetColorOnDisabled(Qt::gray);
    // Reads the palette anew on each call, so each check sees the colour set by the step just
    // before it.
    const auto base = [&] { return f.edit->palette().color(QPalette::Base); };
    EXPECT_EQ(base(), QColor(Qt::white));
    f.focusEdit();
    EXPECT_EQ(base(), QColor(Qt::yellow));
    tab();
    EXPECT_EQ(base(), QColor(Qt::white));
    f.edit->setEnabled(false);
    EXPECT_EQ(base(), QColor(Qt::gray));
    f.edit->setEnabled(true);
    EXPECT_EQ(base(), QColor(Qt::white));
}

TEST(InputDate, TheButtonShowsByStyleBesideTheText)
{
    Form f;
    EXPECT_FALSE(f.edit->button()->isVisible());
    f.edit->SetButtonStyle(bsOnFocus);
    EXPECT_FALSE(f.edit->button()->isVisible());
    f.focusEdit();
    EXPECT_TRUE(f.edit->button()->isVisible());
    tab();
    EXPECT_FALSE(f.edit->button()->isVisible());
    f.edit->SetButtonStyle(bsAlways);
    const QRect b = f.edit->button()->geometry();
    EXPECT_TRUE(f.edit->button()->isVisible());
    EXPECT_TRUE(f.edit->rect().contains(b));
    // The right text margin is as wide as the button, which keeps the text from running under it.
    EXPECT_EQ(f.edit->textMargins().right(), b.width());
    f.edit->SetBorderStyle(bsNone);
    // Without a border the button fills the right end of the edit. QRect::right() is the last
    // column inside the rectangle, hence width() - 1.
    EXPECT_EQ(f.edit->button()->geometry().right(), f.edit->width() - 1);
    EXPECT_EQ(f.edit->button()->geometry().height(), f.edit->height());
}

TEST(InputDate, HintGoesToTheStatusBarPanel)
{
    Form f;
    auto* bar = new QStatusBar(&f.window);
    auto* panel0 = new QLabel(bar);
    auto* panel1 = new QLabel(bar);
    bar->addWidget(panel0);
    bar->addWidget(panel1);
    // The part after the '|' goes to the panel; the tool tip as a whole is not shown there.
    f.edit->setToolTip(QStringLiteral("日付|作成日の下限"));
    f.edit->HintOut().SetHintBar(bar);
    f.edit->HintOut().SetPanelId(1);
    f.focusEdit();
    EXPECT_EQ(panel1->text(), QString()); // ShowHint is off
    tab();
    f.edit->HintOut().SetShowHint(true);
    f.focusEdit();
    EXPECT_EQ(panel1->text(), QStringLiteral("作成日の下限"));
    EXPECT_EQ(panel0->text(), QString());
    tab();
    EXPECT_EQ(panel1->text(), QString());
    // A panel number past the last one must be harmless on both entry and exit.
    f.edit->HintOut().SetPanelId(5); // no such panel
    f.focusEdit();
    tab();
    // The bar can be deleted before the edit. The hint output must then give null, and entering
    // the edit with ShowHint still on must still work.
    delete bar;
    EXPECT_EQ(f.edit->HintOut().HintBar(), nullptr);
    f.focusEdit();
    EXPECT_EQ(f.focus(), f.edit);
}

TEST(InputDate, PopupPositionAtEachEdgeOfTheWorkArea)
{
    const QRect work(0, 0, 1000, 800);
    struct Case {
        QRect edit;
        bool ctl3d;
        QPoint at;
    };
    // The pop-up opens below the edit and left-aligned while there is room, otherwise above or
    // right-aligned. Right-aligned it follows the edit's right end, not the work area's: 900 + 120
    // - 166 = 854 with ctl3d and 900 + 120 - 162 = 858 without. Above, the top is 700 - 146 = 554
    // or 700 - 144 = 556. The last two cases fix the limit: one pixel more each way turns both
    // choices.
    const Case cases[] = {
        {{10, 10, 120, 21}, true, {8, 30}}, // room below and at the right
        {{10, 10, 120, 21}, false, {10, 32}},
        {{900, 10, 120, 21}, true, {854, 30}}, // right edge: right-aligned
        {{900, 10, 120, 21}, false, {858, 32}},
        {{10, 700, 120, 21}, true, {8, 554}}, // bottom edge: above
        {{10, 700, 120, 21}, false, {10, 556}},
        {{900, 700, 120, 21}, true, {854, 554}}, // bottom right corner
        {{900, 700, 120, 21}, false, {858, 556}},
        {{842, 633, 120, 21}, true, {840, 653}}, // exactly room below and at the right
        {{843, 634, 120, 21}, true, {797, 488}}, // one pixel short of both
    };
    // The check after this loop holds that the far edges of the work area count, not its size:
    // they are at 1600 and 1040, so the pop-up goes above and right-aligned, to 1500 + 100 - 166 =
    // 1434 and 900 - 146 = 754.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.edit.x() << "," << c.edit.y() << " ctl3d " << c.ctl3d);
        EXPECT_EQ(CalendarPopupPosition(c.edit, work, c.ctl3d), c.at);
    }
    // A work area that does not start at the origin (a panel at the top or left).
    EXPECT_EQ(CalendarPopupPosition({1500, 900, 100, 20}, {1000, 40, 600, 1000}, true), QPoint(1434, 754));
}

TEST(InputDate, RoundToDecimalsRoundsHalvesAwayFromZero)
{
    struct Case {
        double x;
        int d;
        double r;
    };
    // 2.5 and 1.25 are exact in binary, so they are true halves. A negative count of decimals
    // rounds to the left of the point: 1536 to -3 gives 2000.
    const Case cases[] = {
        {2.5, 0, 3},    {-2.5, 0, -3},    {1.25, 1, 1.3}, {-1.25, 1, -1.3}, {1234.5678, 2, 1234.57},
        {0.0004, 3, 0}, {1536, -3, 2000}, {0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " to " << c.d);
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.x, c.d), c.r);
    }
    // A size that rounds to nothing is 0, not -0.
    EXPECT_FALSE(std::signbit(RoundToDecimals(-0.0001, 2)));
    // -0.0 compares equal to 0, so only the sign bit can tell them apart.
    EXPECT_FALSE(std::signbit(RoundToDecimals(0, 2)));
}

// ---- the calendar pop-up through the stand-in library ----

// Points the program folder at a stand-in library for as long as it lives, and
// reaches the stand-in's own functions.
class StandIn {
public:
    explicit StandIn(const char* libraryFile) : saved_(ProgramFolder)
    {
        ProgramFolder = QFileInfo(QString::fromUtf8(libraryFile)).absolutePath();
        library_.setFileName(Kalu32LibraryPath());
        if (library_.load()) reset();
    }
    ~StandIn() { ProgramFolder = saved_; }
    // The calls in the order they came, each ended by a semicolon, or an empty string if the
    // library or its function cannot be found.
    QString calls()
    {
        auto f = reinterpret_cast<const char* (*)()>(library_.resolve("StandInCalls"));
        return f ? QString::fromUtf8(f()) : QString();
    }
    void reset() { call("StandInReset"); }
    void moveTo(TDateTime d) { call("StandInMoveTo", d); }
    void clickDay(TDateTime d) { call("StandInClickDay", d); }
    void enter() { call("StandInEnter"); }
    void escape() { call("StandInEscape"); }

private:
    void call(const char* name)
    {
        if (auto f = reinterpret_cast<void (*)()>(library_.resolve(name))) f();
        QApplication::processEvents();
    }
    void call(const char* name, double d)
    {
        // The cast is not checked: the exported function must really take one double, the form in
        // which a date is passed.
        if (auto f = reinterpret_cast<void (*)(double)>(library_.resolve(name))) f(d);
        QApplication::processEvents();
    }
    QString saved_;
    QLibrary library_;
};

// Builds the record expected for opening at the edit's current place. The vertical position comes
// before the horizontal one.
QString showCall(TInpDate* edit, TDateTime date)
{
    const QPoint at = edit->PopupPosition();
    return QStringLiteral("ShowCalpForm %1 %2 %3;").arg(at.y()).arg(at.x()).arg(date);
}

TEST(InputDatePopup, F4AltDownAndTheButtonOpenTheCalendarAtItsPlace)
{
    StandIn lib(KALU32_STANDIN);
    Form f;
    f.edit->SetButtonStyle(bsAlways);
    f.focusEdit();
    key(Qt::Key_F4);
    EXPECT_EQ(lib.calls(), showCall(f.edit, D(2024, 3, 5)));
    EXPECT_EQ(f.dropdowns, 1);
    // The button stays down for as long as the calendar is open and comes up when it closes.
    EXPECT_TRUE(f.edit->button()->DownFlag());
    lib.enter();
    EXPECT_FALSE(f.edit->button()->DownFlag());

    lib.reset();
    // Typed but not yet checked by leaving: the calendar opens on the date in the text, not on the
    // stored value. Alt sets this Down apart from the plain one, which would move the focus.
    retype(f.edit, QStringLiteral("2022/2/2"));
    key(Qt::Key_Down, QString(), Qt::AltModifier);
    EXPECT_EQ(lib.calls(), showCall(f.edit, D(2022, 2, 2)));
    EXPECT_EQ(f.focus(), f.edit);
    lib.enter();

    // The button, clicked with the mouse, on an empty text: today.
    lib.reset();
    f.edit->SetAllowNullValue(true);
    f.edit->selectAll();
    key(Qt::Key_Delete);
    tab();
    EXPECT_EQ(f.focus(), f.after);
    const QPoint mid = f.edit->button()->rect().center();
    // buttons() holds the state after the event, so the press carries the left button and the
    // release carries none.
    QMouseEvent press(QEvent::MouseButtonPress, mid, f.edit->button()->mapToGlobal(mid), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, mid, f.edit->button()->mapToGlobal(mid), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.edit->button(), &press);
    QApplication::sendEvent(f.edit->button(), &release);
    QApplication::processEvents();
    // Clicking the button brings the focus back into the edit. With the text empty the calendar
    // opens on today rather than on the value the edit still keeps.
    EXPECT_EQ(f.focus(), f.edit);
    EXPECT_EQ(lib.calls(), showCall(f.edit, Today()));

    // A read-only edit opens nothing.
    lib.enter();
    lib.reset();
    f.edit->setReadOnly(true);
    key(Qt::Key_F4);
    EXPECT_EQ(lib.calls(), QString());
}

TEST(InputDatePopup, DateChangesFollowTheCalendarAndEscRestores)
{
    StandIn lib(KALU32_STANDIN);
    Form f;
    f.focusEdit();
    retype(f.edit, QStringLiteral("2024/04/01"));
    key(Qt::Key_F4);
    // Drops the record of the opening, so the final check sees only the reads and the closing.
    lib.reset();
    // The calendar's message makes the edit fetch the date, and text and value follow at once,
    // with one change reported for each move.
    lib.moveTo(D(2024, 4, 2));
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/04/02"));
    EXPECT_EQ(f.edit->Value(), D(2024, 4, 2));
    EXPECT_EQ(f.changes, 1);
    lib.moveTo(D(2024, 4, 9));
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/04/09"));
    EXPECT_EQ(f.changes, 2);
    lib.escape();
    // Esc in the calendar goes back to the text at the moment of opening, the typed 04/01, and not
    // to the 03/05 the edit had on entry. The record shows one read for each of the two moves and
    // none for the Esc.
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/04/01"));
    EXPECT_EQ(lib.calls(), QStringLiteral("GetRetDate;GetRetDate;CloseCalpForm;"));
    EXPECT_EQ(f.focus(), f.edit);
    enter();
    EXPECT_EQ(f.edit->Value(), D(2024, 4, 1));
    EXPECT_EQ(f.focus(), f.after);
    EXPECT_EQ(f.changes, 3); // the date listeners last heard was 04/09
}

TEST(InputDatePopup, AClickedDayIsReadAfterTheCalendarClosed)
{
    StandIn lib(KALU32_STANDIN);
    Form f;
    f.edit->SetSelectType(stDay);
    f.focusEdit();
    key(Qt::Key_F4);
    lib.reset();
    // The closing therefore comes before the read, and the date must still reach the edit once the
    // calendar is closed. The select type is then applied again, which selects the "20".
    lib.clickDay(D(2024, 3, 20)); // done on the button going down, the day on its release
    EXPECT_EQ(lib.calls(), QStringLiteral("CloseCalpForm;GetRetDate;"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/20"));
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("20"));
    EXPECT_EQ(f.changes, 1);
    // Closing gave back only its own load: the calendar's library stays for the
    // messages that may still follow.
    void* handle = dlopen(Kalu32LibraryPath().toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    // RTLD_NOLOAD loads nothing, but a handle it returns still counts as a reference and has to be
    // given back.
    if (handle) dlclose(handle);
    tab();
    EXPECT_EQ(f.edit->Value(), D(2024, 3, 20));
    // The clicked day was already reported, so leaving with the same date adds no second change.
    EXPECT_EQ(f.changes, 1);
}

TEST(InputDatePopup, WithoutTheLibraryOrItsExportNothingOpens)
{
    QTemporaryDir empty;
    // Only the folder part of this path is used, and the folder has no library in it. The array is
    // a variable of its own so that constData() stays valid while StandIn is built.
    const QByteArray emptyLibrary = (empty.path() + QStringLiteral("/libKalu32.so")).toUtf8();
    {
        StandIn lib(emptyLibrary.constData());
        Form f;
        f.focusEdit();
        key(Qt::Key_F4);
        EXPECT_EQ(f.dropdowns, 0);
        EXPECT_FALSE(f.edit->button()->DownFlag());
        EXPECT_EQ(f.focus(), f.edit);
        EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/05"));
        // Messages without the library change nothing.
        zelvar::platform::SendMessage(f.edit, WM_POPUP_DATE_CHANGED);
        zelvar::platform::SendMessage(f.edit, WM_POPUP_DATE_DONE);
        EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/05"));
        EXPECT_EQ(f.changes, 0);
    }
    {
        StandIn lib(KALU32_STANDIN_NOSHOW);
        Form f;
        f.focusEdit();
        key(Qt::Key_F4);
        // OnDropdown has already fired when the missing export is noticed, unlike above, where no
        // library was found and the count stayed at 0.
        EXPECT_EQ(f.dropdowns, 1);
        EXPECT_EQ(lib.calls(), QString());
        EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/05"));
    }
}

TEST(InputDatePopup, AutoDropDownOpensOnEveryEntry)
{
    StandIn lib(KALU32_STANDIN);
    Form f;
    f.edit->SetAutoDropDown(true);
    f.focusEdit();
    EXPECT_EQ(lib.calls(), showCall(f.edit, D(2024, 3, 5)));
    // The calendar is closed before Tab leaves the edit, and the record is cleared, so the second
    // opening can come only from the second entry.
    lib.enter();
    tab();
    lib.reset();
    f.focusEdit();
    EXPECT_EQ(lib.calls(), showCall(f.edit, D(2024, 3, 5)));
    lib.enter();
}

TEST(InputDate, ScreenshotOfBothInputs)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* number = new TNumberEdit(&window);
    number->SetComma(true);
    number->SetValue(1234567);
    auto* date = new TInpDate(&window);
    date->SetButtonStyle(bsAlways);
    date->SetColorOnFocus(QColor(255, 255, 200));
    date->SetValue(EncodeDate(2024, 3, 5));
    date->SetDisplayFormat(QStringLiteral("yyyy年mm月dd日"));
    auto* label = new QLabel(QStringLiteral("作成日（下限）"), &window);
    layout->addWidget(new QLabel(QStringLiteral("サイズ（KB）"), &window));
    layout->addWidget(number);
    layout->addWidget(label);
    layout->addWidget(date);
    window.resize(240, 130);
    window.show();
    window.activateWindow();
    // With the focus on the number, the date edit is pictured in its display format; the second
    // picture shows it with the focus colour and the layout for typing.
    number->setFocus();
    QApplication::processEvents();
    // Looks for texts cut off at this small window size and names them in the failure message.
    EXPECT_TRUE(zelvar::test::findClippedTexts(&window).isEmpty())
        << zelvar::test::describe(zelvar::test::findClippedTexts(&window)).toStdString();
    EXPECT_FALSE(zelvar::test::saveScreenshot(&window, QStringLiteral("InputDate-unfocused")).isEmpty());
    date->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(zelvar::test::saveScreenshot(&window, QStringLiteral("InputDate-focused")).isEmpty());
}

} // namespace

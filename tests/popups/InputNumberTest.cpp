// The number input: typing, its checks and display, focus, clipboard, tax, and its
// calculator through the built pop-up library.
#include "popups/InputNumber.h"
#include "LayoutCheck.h"
#include "components/Kalu32Loader.h"
#include "core/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Exercises the number input between two plain line edits, so that focus can arrive from one side
// and leave to the other. The form counts the input's events, and tests compare these counters
// with its text and value after sending keys, menu choices or focus changes. Keys go to the focus
// widget, except for those meant for the calculator, which are sent to its window directly. The
// calculator tests also set ProgramFolder before they build the form, since that decides which
// library the input loads.
struct InputNumberTestForm {
    QWidget window;
    QLineEdit* before;
    TInpNumber* edit;
    QLineEdit* after;
    int invalidRange = 0, invalidEntry = 0, changes = 0, popups = 0;
    InputNumberTestForm()
    {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        edit = new TInpNumber(&window);
        edit->setObjectName(QStringLiteral("edit"));
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        // The handlers hold this form's address, so the form has to outlive every event of its
        // input; the window owns the input and is itself a member.
        edit->OnInvalidRange = [this](QObject*) { ++invalidRange; };
        edit->OnInvalidEntry = [this](QObject*) { ++invalidEntry; };
        edit->OnChangeValue = [this](QObject*) { ++changes; };
        edit->OnPopup = [this](QObject*) { ++popups; };
        window.move(100, 100);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        // Focus is given only after the window is shown and activated, because the key helper
        // sends to the application's focus widget.
        focusEdit();
    }
    void focusEdit()
    {
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
};

void inputNumberTestKey(int k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::processEvents();
}

// Characters as typed; \b is Backspace, \r Enter.
void inputNumberTestType(const QString& keys)
{
    for (QChar c : keys) {
        if (c == u'\b')
            inputNumberTestKey(Qt::Key_Backspace);
        else if (c == u'\r')
            inputNumberTestKey(Qt::Key_Return, QStringLiteral("\r"));
        else
            inputNumberTestKey(c.unicode(), QString(c));
    }
}

// One row of the typing table: setup prepares a new input, keys are typed into it, and the
// remaining fields are the expected text, value and event counts.
struct TypingCase {
    const char* name;
    std::function<void(TInpNumber*)> setup;
    const char* keys;
    const char* shown;
    double value;
    int invalidRange;
    int invalidEntry;
};

TEST(InputNumber, Typing)
{
    const auto none = [](TInpNumber*) {};
    // The rows start from a default of two decimals. For "12-3-" the value runs 12, -12, -123,
    // 123, as a minus flips the sign wherever it is typed. A character that does not fit is
    // dropped without an event, as the third decimal of 1.505 is, while a 14th digit or a value
    // over the maximum counts as an invalid range.
    const TypingCase cases[] = {
        {"grouping", none, "1234567", "1,234,567", 1234567, 0, 0},
        {"no grouping", [](TInpNumber* e) { e->SetShowComma(false); }, "1234567", "1234567", 1234567, 0, 0},
        {"leading character", [](TInpNumber* e) { e->SetLeadingChar(u'\\'); }, "1234567", "\\1,234,567",
         1234567, 0, 0},
        {"typed decimals stay", none, "1.50", "1.50", 1.5, 0, 0},
        {"a third decimal", none, "1.505", "1.50", 1.5, 0, 0},
        {"no decimals", [](TInpNumber* e) { e->SetDecimals(0); }, "1.5", "15", 15, 0, 0},
        {"decimals clamp", [](TInpNumber* e) { e->SetDecimals(12); }, "0.1234567891", "0.123456789",
         0.123456789, 0, 0},
        {"minus first", none, "-", "-", 0, 0, 0},
        {"minus then digit", none, "-5", "-5", -5, 0, 0},
        {"minus toggles", none, "12-3-", "123", 123, 0, 0},
        {"separator first", none, ".5", "0.5", 0.5, 0, 0},
        {"second separator", none, "1..2", "1.2", 1.2, 0, 0},
        {"14th digit", none, "12345678901234", "1,234,567,890,123", 1234567890123, 1, 0},
        {"over the range",
         [](TInpNumber* e) {
             // With the range 1 to 10 the first 1 is accepted; the second would make 11, so it is
             // refused and the text stays "1".
             e->SetMaxValue(10);
             e->SetMinValue(1);
         },
         "11", "1", 1, 1, 0},
        {"no negatives", [](TInpNumber* e) { e->SetCanNegative(false); }, "-5", "5", 5, 0, 0},
        {"no zero",
         [](TInpNumber* e) {
             // The value has to be set first: forbidding zero while the value is 0 throws.
             // Backspace would then empty the input, which means zero, so the 5 stays.
             e->SetValue(5);
             e->SetZeroAllowed(false);
         },
         "\b", "5", 5, 0, 0},
        {"backspace", none, "123\b", "12", 12, 0, 0},
        {"backspace to nothing", none, "-5\b\b", "", 0, 0, 0},
        {"zero shown", [](TInpNumber* e) { e->SetZeroDisplay(true); }, "5\b", "0", 0, 0, 0},
        {"letters", none, "1a2", "12", 12, 0, 0},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputNumberTestForm f;
        c.setup(f.edit);
        // An input that holds zero starts with no text, so a shown 0 cannot mix with the typed
        // keys; another value keeps its text, as the row starting from 5 needs.
        f.edit->setText(f.edit->Value() == 0 ? QString() : f.edit->text());
        // Arriving by Tab selects the text, and the first key would replace it. Clearing the
        // selection and moving the caret to the end makes the keys append.
        f.edit->deselect();
        f.edit->setCursorPosition(int(f.edit->text().size()));
        inputNumberTestType(QString::fromUtf8(c.keys));
        EXPECT_EQ(f.edit->text(), QString::fromUtf8(c.shown));
        EXPECT_DOUBLE_EQ(f.edit->Value(), c.value);
        EXPECT_EQ(f.invalidRange, c.invalidRange);
        EXPECT_EQ(f.invalidEntry, c.invalidEntry);
    }
}

TEST(InputNumber, RefusedDigitSetsTheErrorFlagAndEnterChecks)
{
    InputNumberTestForm f;
    f.edit->SetMinValue(1);
    f.edit->SetMaxValue(10);
    inputNumberTestType(QStringLiteral("11"));
    EXPECT_TRUE(f.edit->ErrorFlag());
    EXPECT_EQ(f.edit->Value(), 1);
    inputNumberTestKey(Qt::Key_Up); // swallowed while the flag is set
    EXPECT_EQ(f.focus(), f.edit);
    // Esc clears the flag, after which keys are accepted again.
    inputNumberTestKey(Qt::Key_Escape);
    EXPECT_FALSE(f.edit->ErrorFlag());
    // The 7 replaces the earlier 1: had it been appended, 17 would be over the maximum of 10 and
    // refused.
    inputNumberTestType(QStringLiteral("7\r"));
    EXPECT_EQ(f.focus(), f.after); // Enter moves on
    EXPECT_EQ(f.edit->Value(), 7);
}

TEST(InputNumber, NegativeValueShowsInMinusColour)
{
    InputNumberTestForm f;
    inputNumberTestType(QStringLiteral("-5"));
    EXPECT_EQ(f.edit->palette().color(QPalette::Text), QColor(Qt::red));
    // A second minus turns -5 into 5, and the colour must follow at once, without leaving the
    // input.
    inputNumberTestType(QStringLiteral("-"));
    EXPECT_EQ(f.edit->Value(), 5);
    EXPECT_NE(f.edit->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST(InputNumber, LeavingReportsTheChangeOnceAndEscRestores)
{
    InputNumberTestForm f;
    f.edit->SetValue(3);
    // Leaving and coming back makes 3 the value the input was entered with, which is the one Esc
    // restores.
    f.before->setFocus(Qt::TabFocusReason);
    f.focusEdit();
    // The steps above may have counted changes of their own; from here only the edit to 42 should
    // count.
    f.changes = 0;
    f.edit->selectAll();
    inputNumberTestType(QStringLiteral("42"));
    inputNumberTestKey(Qt::Key_Escape);
    EXPECT_EQ(f.edit->text(), QStringLiteral("3"));
    EXPECT_EQ(f.edit->Value(), 3);
    f.edit->selectAll();
    inputNumberTestType(QStringLiteral("42"));
    f.after->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(f.changes, 1);
    EXPECT_TRUE(f.edit->isModified());
    EXPECT_EQ(f.edit->text(), QStringLiteral("42"));
    // The format shows once focus has left: "42" becomes "42.00". Entering and leaving without an
    // edit is not a change, so the counter stays at 1.
    f.edit->SetDisplayFormat(QStringLiteral("#,##0.00"));
    f.focusEdit();
    f.after->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(f.edit->text(), QStringLiteral("42.00"));
    EXPECT_EQ(f.changes, 1);
}

TEST(InputNumber, ClipboardAndSetters)
{
    InputNumberTestForm f;
    QApplication::clipboard()->setText(QStringLiteral("1,234.5"));
    inputNumberTestKey(Qt::Key_V, QString(), Qt::ControlModifier);
    EXPECT_EQ(f.edit->Value(), 1234.5);
    EXPECT_EQ(f.edit->text(), QStringLiteral("1,234.5"));
    // The currency form is an integer in units of 1/10000, so 1234.5 becomes 12345000.
    EXPECT_EQ(f.edit->AsCurrency(), 12345000);
    f.edit->selectAll();
    inputNumberTestKey(Qt::Key_X, QString(), Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1,234.5"));
    EXPECT_EQ(f.edit->Value(), 0);
    f.edit->SetAsString(QStringLiteral("-12.75"));
    // Conversion cuts towards zero: -12.75 gives -12, where rounding down would give -13.
    EXPECT_EQ(f.edit->AsInteger(), -12);
    // A restriction that the present value already breaks throws. The value is therefore set to 0
    // before the matching check for zero.
    EXPECT_THROW(f.edit->SetCanNegative(false), std::range_error);
    f.edit->SetValue(0);
    EXPECT_THROW(f.edit->SetZeroAllowed(false), std::range_error);
    f.edit->SetValue(1.234); // more decimals than allowed: refused
    EXPECT_EQ(f.edit->Value(), 0);
    EXPECT_EQ(f.edit->Version(), QStringLiteral("Wexfield v1.3.3"));
    // A negative length is raised to 0.
    f.edit->SetMaxLength(-3);
    EXPECT_EQ(f.edit->MaxLength(), 0);
    f.edit->SetMaxLength(12);
    EXPECT_EQ(f.edit->MaxLength(), 12);
}

// Opens the input's context menu as a right click does and chooses the item with
// the edit menu's text (before its shortcut); false when the menu had no such
// enabled item.
bool chooseFromMenu(TInpNumber* edit, const char* english)
{
    // The item is looked up by the text Qt translates for its line edit, so the test does not
    // depend on the language in use.
    const QString name = QLineEdit::tr(english);
    bool chosen = false;
    // Queued before the menu is requested, so it also runs when the menu blocks in an event loop
    // of its own. It writes to local variables by reference and therefore has to run before this
    // function returns.
    QTimer::singleShot(0, edit, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) {
            // The shortcut follows a tab in the item's text, so "&Paste" is compared without it.
            if (a->text().section(u'\t', 0, 0) != name || !a->isEnabled()) continue;
            a->trigger();
            chosen = true;
        }
        // Closed in every case, since a menu left open would keep the input from getting further
        // events.
        menu->close();
    });
    const QPoint at = edit->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &event);
    QApplication::processEvents();
    return chosen;
}

TEST(InputNumber, ContextMenuCutsAndPastesUnderTheNumberRules)
{
    InputNumberTestForm f;
    struct Case {
        const char* clip;
        double value;
        const char* text;
    } pastes[] = {
        {"1,234.5", 1234.5, "1,234.5"},
        {"abc", 1234, "1,234"},            // not a number: refused, the number stays
        {"12345678901234", 1234, "1,234"}, // 14 digits: refused
        {" -7 ", -7, "-7"},
    };
    for (const Case& c : pastes) {
        SCOPED_TRACE(c.clip);
        // Each row starts again from 1234, so a refused paste shows as that number unchanged.
        // Everything is selected, so an accepted paste replaces it whole; " -7 " is accepted with
        // its surrounding blanks.
        f.edit->SetValue(1234);
        f.edit->selectAll();
        QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        ASSERT_TRUE(chooseFromMenu(f.edit, "&Paste"));
        EXPECT_EQ(f.edit->Value(), c.value);
        EXPECT_EQ(f.edit->text(), QString::fromUtf8(c.text));
    }

    f.edit->SetValue(42);
    f.edit->selectAll();
    ASSERT_TRUE(chooseFromMenu(f.edit, "Cu&t"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("42"));
    EXPECT_EQ(f.edit->Value(), 0);
    EXPECT_EQ(f.edit->text(), QString());

    // Deleting follows the Delete key: refused while zero is not allowed.
    f.edit->SetValue(5);
    // Set while the value is 5, as it would throw at zero. Deleting the whole text would give
    // zero, so the 5 has to stay.
    f.edit->SetZeroAllowed(false);
    f.edit->selectAll();
    ASSERT_TRUE(chooseFromMenu(f.edit, "Delete"));
    EXPECT_EQ(f.edit->Value(), 5);
    EXPECT_EQ(f.edit->text(), QStringLiteral("5"));
    f.edit->SetZeroAllowed(true);
    f.edit->selectAll();
    ASSERT_TRUE(chooseFromMenu(f.edit, "Delete"));
    EXPECT_EQ(f.edit->Value(), 0);

    // Nor does dropped text reach the edit.
    EXPECT_FALSE(f.edit->acceptDrops());
}

TEST(InputNumber, TaxCalc)
{
    // Type 1 adds the tax to the value and type 0 takes it out of a value that includes it.
    // Rounding 0 is half up, 1 is up and 2 cuts. An example for type 0: 1234 * 8 / 108 is about
    // 91.41, cut to 91, which leaves a price of 1143.
    struct Case {
        double value, rate;
        int type, round;
        std::int64_t tax, price, total; // whole units
    };
    // A negative value rounds by its size, so -98.72 becomes -99. The row with the rate of 501
    // follows one with results other than zero, so its zeros show that a refused call clears the
    // earlier results.
    const Case cases[] = {
        {1234, 8, 1, 0, 99, 1234, 1333},   // 98.72 half up
        {1234, 8, 0, 2, 91, 1143, 1234},   // 91.40 cut
        {1234, 8, 0, 1, 92, 1142, 1234},   // any fraction up
        {1000, 10, 1, 0, 100, 1000, 1100}, //
        {-1234, 8, 1, 0, -99, -1234, -1333},
        {1234, 501, 1, 0, 0, 0, 0}, // rate out of range
        {1234, 8, 2, 0, 0, 0, 0},   // no such tax type
        {1234, 8, 1, 3, 0, 0, 0},   // no such rounding
    };
    // One form serves all rows, so results carry over from row to row unless TaxCalc replaces
    // them.
    InputNumberTestForm f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        f.edit->SetValue(c.value);
        f.edit->TaxCalc(c.rate, c.type, c.round);
        // The results are in units of 1/10000, so whole units are multiplied by 10000.
        EXPECT_EQ(f.edit->AsTax(), c.tax * 10000);
        EXPECT_EQ(f.edit->AsPrice(), c.price * 10000);
        EXPECT_EQ(f.edit->AsTotalPrice(), c.total * 10000);
    }
}

TEST(InputNumber, CalculatorPlacementAtTheWorkAreaEdges)
{
    const QRect work(0, 0, 1000, 700);
    struct Case {
        QRect input;
        bool ctl3d;
        QPoint at;
    };
    // The calculator is 140 x 158. Below a 3D input at (100, 100) it starts two pixels to the left
    // and overlaps the bottom edge by one: 100 - 2 = 98 and 100 + 21 - 1 = 120. With the input at
    // y 522, 522 + 21 + 158 = 701 passes the bottom, so it goes above, at 522 - 158 - 2 = 362.
    // From x 861, 861 + 140 = 1001 passes the right side, so it lines up with the input's right
    // edge: 861 + 80 - 140 - 2 = 799.
    const Case cases[] = {
        {{100, 100, 80, 21}, true, {98, 120}},   // below, left-aligned
        {{100, 100, 80, 21}, false, {100, 122}}, //
        {{100, 521, 80, 21}, true, {98, 541}},   // exactly room below (521 + 21 + 158 = 700)
        {{100, 522, 80, 21}, true, {98, 362}},   // above
        {{100, 522, 80, 21}, false, {100, 364}}, //
        {{860, 100, 80, 21}, true, {858, 120}},  // exactly room at the right (860 + 140 = 1000)
        {{861, 100, 80, 21}, true, {799, 120}},  // right-aligned
        {{861, 100, 80, 21}, false, {802, 122}}, //
        {{861, 600, 80, 21}, true, {799, 440}},  // above and right-aligned
        {{861, 600, 80, 21}, false, {802, 442}}, //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.x() << "," << c.input.y() << " 3D " << c.ctl3d);
        EXPECT_EQ(CalculatorPopupPosition(c.input, work, c.ctl3d), c.at);
    }
}

// The program folder the number input loads the pop-up library from, for a test.
struct ProgramFolderAt {
    // Initialised before the constructor body runs, so it holds the folder from before the change.
    // Declared ahead of the form in a test, the object also puts the folder back only after the
    // form is gone.
    QString saved = ProgramFolder;
    explicit ProgramFolderAt(const QString& folder) { ProgramFolder = folder; }
    ~ProgramFolderAt() { ProgramFolder = saved; }
};

QWidget* inputNumberTestShownCalculator()
{
    // The window is matched by class name. A hidden calculator is passed over, so null means that
    // none is open, which the tests use as a check of its own.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("TCalcForm"))
            return w;
    return nullptr;
}

TEST(InputNumberPopup, CalculatorResultBecomesTheValue)
{
    ProgramFolderAt bin(QStringLiteral(ZELVAR_BIN_DIR));
    InputNumberTestForm f;
    f.edit->SetButtonStyle(bsAlways);
    inputNumberTestType(QStringLiteral("12.5"));
    // Read before opening, so that the window's real position is compared with the one the input
    // computed.
    const QPoint expected = f.edit->PopupPosition();
    inputNumberTestKey(Qt::Key_F4);
    QWidget* calc = inputNumberTestShownCalculator();
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(f.popups, 1);
    EXPECT_EQ(calc->pos(), expected);
    EXPECT_EQ(calc->findChild<QLineEdit*>(QStringLiteral("CalcValue"))->text(), QStringLiteral("12.5"));
    for (QChar c : QStringLiteral("*3=")) {
        // Sent to the calculator window itself, whichever widget has the focus: 12.5 * 3 = 37.5.
        QKeyEvent e(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(calc, &e);
    }
    // End hands the result to the input and hides the calculator; the pointer stays usable for the
    // check that follows.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(calc, &end);
    QApplication::processEvents();
    EXPECT_FALSE(calc->isVisible());
    EXPECT_EQ(f.edit->Value(), 37.5);
    EXPECT_EQ(f.edit->text(), QStringLiteral("37.5"));

    // Read-only: the button opens nothing.
    f.edit->setReadOnly(true);
    // The click must not even fire the pop-up event, so the counter stays at 1 from the first
    // opening.
    f.edit->button()->click();
    QApplication::processEvents();
    EXPECT_EQ(inputNumberTestShownCalculator(), nullptr);
    EXPECT_EQ(f.popups, 1);
}

TEST(InputNumberPopup, ScreenshotOfTheCalculator)
{
    ProgramFolderAt bin(QStringLiteral(ZELVAR_BIN_DIR));
    InputNumberTestForm f;
    f.edit->SetButtonStyle(bsAlways);
    inputNumberTestType(QStringLiteral("1234.5"));
    f.edit->button()->click();
    QApplication::processEvents();
    QWidget* calc = inputNumberTestShownCalculator();
    ASSERT_NE(calc, nullptr);
    for (QChar c : QStringLiteral("*2=")) {
        QKeyEvent e(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(calc, &e);
    }
    QApplication::processEvents();
    // The buttons are 30 x 20 with captions of 12 to 15 pixels: the glyphs fit, but
    // the tall line box of the CJK face is over the height, so only widths are checked.
    QList<zelvar::test::ClippedText> clipped = zelvar::test::findClippedTexts(calc);
    clipped.removeIf(
        [](const zelvar::test::ClippedText& c) { return c.where.contains(QLatin1String("(height)")); });
    EXPECT_TRUE(clipped.isEmpty()) << zelvar::test::describe(clipped).toStdString();
    EXPECT_FALSE(zelvar::test::saveScreenshot(calc, QStringLiteral("Calculator")).isEmpty());
    EXPECT_FALSE(zelvar::test::saveScreenshot(&f.window, QStringLiteral("NumberInput")).isEmpty());
    // Closes the calculator, as one left visible would be found by the tests that expect none.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(calc, &esc);
}

TEST(InputNumberPopup, WithoutTheLibraryOrItsExportNothingOpens)
{
    QTemporaryDir empty;
    // The first folder holds no library at all, while the second one gets as far as the pop-up
    // event but still opens no calculator.
    for (const QString& folder : {empty.path(), QStringLiteral(KALU32_STANDIN_DIR)}) {
        SCOPED_TRACE(folder.toStdString());
        ProgramFolderAt at(folder);
        InputNumberTestForm f;
        f.edit->SetButtonStyle(bsAlways);
        inputNumberTestType(QStringLiteral("5"));
        f.edit->button()->click();
        inputNumberTestKey(Qt::Key_F4);
        QApplication::processEvents();
        EXPECT_EQ(inputNumberTestShownCalculator(), nullptr);
        EXPECT_EQ(f.focus(), f.edit);
        EXPECT_EQ(f.edit->Value(), 5);
        // The done message without the library changes nothing.
        zelvar::platform::SendMessage(f.edit, WM_POPUP_CALC_DONE);
        EXPECT_EQ(f.edit->Value(), 5);
        // In the second folder the click and F4 each fire the pop-up event, which makes 2; in the
        // empty one neither does.
        EXPECT_EQ(f.popups, folder == empty.path() ? 0 : 2);
    }
}

TEST(InputNumberPopup, EllipsisButtonFiresItsEvent)
{
    InputNumberTestForm f;
    int clicks = 0;
    f.edit->OnEllipsisClick = [&](QObject*) { ++clicks; };
    // With this button type a click fires the ellipsis event in place of the pop-up event, so the
    // pop-up counter stays at 0.
    f.edit->SetButtonType(btEllipsis);
    // In this style the button shows only while the input has the focus, which the form has
    // already given it.
    f.edit->SetButtonStyle(bsOnFocus);
    EXPECT_TRUE(f.edit->button()->isVisible());
    f.edit->button()->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.popups, 0);
    f.after->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(f.edit->button()->isVisible());
}

} // namespace

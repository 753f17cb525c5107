// The number edit driven with real key events on a shown form, under two locales whose
// decimal and thousands separators are swapped.
#include "components/NumberEdit.h"
#include "LayoutCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A form with a line edit before and after the number edit, shown and active.
struct NumberEditTestForm {
    // The three edits are created with this window as parent, so it must be declared before them,
    // and its destructor deletes them.
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    TNumberEdit* edit = new TNumberEdit(&window);
    QLineEdit* after = new QLineEdit(&window);
    // Running totals from the edit's handlers. Tests either compare them with absolute counts or
    // take a copy first and compare the difference.
    int changes = 0, enters = 0, exits = 0;
    NumberEditTestForm()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        // The handlers capture this, so a form must stay where it was built and not be copied or
        // moved.
        edit->OnChange = [this](QObject*) { ++changes; };
        edit->OnEnter = [this](QObject*) { ++enters; };
        edit->OnExit = [this](QObject*) { ++exits; };
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        // Puts the focus on the first line edit, so that the number edit starts unfocused and its
        // first entry counts as exactly one OnEnter.
        before->setFocus();
        QApplication::processEvents();
    }
    void focusEdit()
    {
        // The Tab reason matters: a QLineEdit selects its whole text when entered by Tab, and
        // several tests type straight over the old value.
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void leave()
    {
        after->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

// Sends a key press and release to the widget that has the focus.
void numberEditTestKey(int k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The target is looked up anew for each key, so after a key that moves the focus the next one
    // goes to the new widget. The release still goes to the widget that got the press.
    QWidget* w = QApplication::focusWidget();
    // A failed ASSERT leaves only this helper; the calling test carries on with the failure
    // recorded.
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Types each character of a text as a key of its own.
void numberEditTestType(const QString& text)
{
    for (QChar c : text) {
        // Qt's key codes for letters and digits equal the upper-case character codes, while the
        // text keeps its case: "f" is sent as Key_F with the text "f".
        int k = c.toUpper().unicode();
        numberEditTestKey(k, QString(c));
    }
}

// The tests run under a locale with "." as the decimal separator and "," for
// thousands, and under one with the two swapped.
class NumberEditTest : public ::testing::TestWithParam<const char*> {
protected:
    // Built before SetUp runs, so it holds the default locale from before the test, which TearDown
    // puts back.
    QLocale saved;
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(saved); }
    // A text written with "." for decimals and "," for thousands, in the current locale.
    static QString L(const char* text)
    {
        QString s = QString::fromLatin1(text);
        // Commas are parked on a placeholder character first. Replacing directly would mix the two
        // under de_DE: "1,234.5" would become "1.234.5" and then "1,234,5" instead of "1.234,5".
        s.replace(QLatin1Char(','), QChar(1));
        s.replace(QLatin1Char('.'), QLocale().decimalPoint());
        s.replace(QChar(1), QLocale().groupSeparator());
        return s;
    }
};

TEST_P(NumberEditTest, LocaleSeparatorsDiffer)
{
    // The other tests depend on this: with equal separators L() would give ambiguous texts, and
    // the fixed caret positions hold in both locales only if a group separator is one character
    // long.
    EXPECT_NE(QLocale().decimalPoint(), QLocale().groupSeparator());
    EXPECT_EQ(QLocale().groupSeparator().size(), 1);
}

TEST_P(NumberEditTest, ValuesAreRoundedOnTheirDigitsAndFormatted)
{
    struct Case {
        int figure;
        bool fixed;
        TRoundMode mode;
        bool comma;
        long double value;
        const char* text;
    };
    // As the rows show, rmUp goes away from zero (-0.2 gives -1), rmDown goes towards zero (-1.239
    // gives -1.23), and rmRound takes halves away from zero (-1.235 gives -1.24). A figure of -1
    // keeps all the digits, even with fixed set. In 999.995 the carry adds a digit, so grouping
    // has to follow rounding.
    const Case cases[] = {
        {2, false, rmRound, false, 1.005L, "1.01"},
        {2, true, rmRound, false, -0.997L, "-1.00"},
        {2, false, rmUp, false, 1.001L, "1.01"},
        {2, false, rmUp, false, -1.001L, "-1.01"},
        {2, false, rmDown, false, -1.239L, "-1.23"},
        {2, false, rmRound, false, -1.235L, "-1.24"},
        {3, true, rmDown, false, 2, "2.000"},
        {0, true, rmDown, false, 2.7L, "2"},
        {0, true, rmRound, false, 2.7L, "3"},
        {0, false, rmUp, false, -0.2L, "-1"},
        {2, true, rmRound, true, 999.995L, "1,000.00"},
        {-1, false, rmDown, false, 0.125L, "0.125"},
        {-1, true, rmDown, false, 0.125L, "0.125"},
        {-1, false, rmDown, true, -0.5L, "-0.5"},
        {-1, false, rmDown, true, 3000000000.0L, "3,000,000,000"},
        {-1, false, rmDown, true, 1e15L, "1,000,000,000,000,000"},
        {-1, false, rmDown, false, 1e15L, "1000000000000000"},
        {-1, false, rmDown, false, 1.5e-5L, "0.000015"},
        {-1, false, rmDown, false, 1.5e20L, ""}, // no 64-bit integer part: not shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " figure " << c.figure << " fixed " << c.fixed
                                          << " mode " << c.mode << " comma " << c.comma);
        NumberEditTestForm f;
        f.edit->SetRoundMode(c.mode);
        f.edit->SetComma(c.comma);
        f.edit->SetFigure(c.figure);
        f.edit->SetFixed(c.fixed);
        // An empty text marks a value that must be refused: SetValue throws and the new edit keeps
        // its 0.
        if (*c.text == 0) {
            EXPECT_THROW(f.edit->SetValue(c.value), ENumberConvertError);
            EXPECT_EQ(f.edit->Value(), 0);
            continue;
        }
        f.edit->SetValue(c.value);
        EXPECT_EQ(f.edit->text(), L(c.text));
        EXPECT_EQ(f.edit->Value(), f.edit->TextToValue(f.edit->text())); // the value is what shows
    }
}

TEST_P(NumberEditTest, TypedTextIsRoundedWhileTypingAndFormattedOnLeaving)
{
    NumberEditTestForm f;
    f.edit->SetFigure(2);
    f.edit->SetRoundMode(rmRound);
    f.edit->SetFixed(true);
    f.focusEdit();
    // Display and value differ while typing: the text keeps all three decimals, because
    // reformatting would disturb the typing, but Value() is already rounded to 1.01.
    numberEditTestType(L("1.005"));
    EXPECT_EQ(f.edit->text(), L("1.005"));
    // The expected value comes from the edit's own parser, so the comparison doesn't hang on how a
    // 1.01 literal is represented in binary.
    EXPECT_EQ(f.edit->Value(), f.edit->TextToValue(L("1.01")));
    // The caret is behind the last digit, yet the minus lands in front: a sign key changes the
    // sign of the number and isn't inserted at the caret.
    numberEditTestType(QStringLiteral("-"));
    EXPECT_EQ(f.edit->text(), L("-1.005"));
    EXPECT_EQ(f.edit->Value(), f.edit->TextToValue(L("-1.01")));
    f.leave();
    EXPECT_EQ(f.edit->text(), L("-1.01"));
    // QLineEdit::setText clears the modified flag, so formatting on leaving must not lose the fact
    // that the user typed something.
    EXPECT_TRUE(f.edit->isModified());
    EXPECT_EQ(f.edit->ValueString(), L("-1.01"));
}

TEST_P(NumberEditTest, GroupingWhileTypingKeepsTheCaretBehindTheTypedDigit)
{
    NumberEditTestForm f;
    f.edit->SetComma(true);
    f.focusEdit();
    const char* steps[] = {"1", "12", "123", "1,234", "12,345", "123,456", "1,234,567"};
    for (int i = 0; i < 7; ++i) {
        // Step i types the digit i + 1. From "123" the 4 makes "1,234", where the caret has to
        // move two places: one for the digit and one for the new separator.
        numberEditTestType(QString::number(i + 1));
        EXPECT_EQ(f.edit->text(), L(steps[i]));
        EXPECT_EQ(f.edit->cursorPosition(), f.edit->text().size());
    }
    EXPECT_EQ(f.edit->Value(), 1234567);
    // A digit typed in the middle: "1,2|34,567" becomes "12,9|34,567".
    f.edit->setCursorPosition(3);
    numberEditTestType(QStringLiteral("9"));
    EXPECT_EQ(f.edit->text(), L("12,934,567"));
    // Regrouping moves the separator from behind the 1 to behind the 2, so the caret is checked by
    // the text to its left, which must still end with the typed 9.
    EXPECT_EQ(f.edit->text().left(f.edit->cursorPosition()), L("12,9"));
    // Backspace at the end takes a group away.
    f.edit->end(false);
    numberEditTestKey(Qt::Key_Backspace);
    EXPECT_EQ(f.edit->text(), L("1,293,456"));
    EXPECT_EQ(f.edit->cursorPosition(), f.edit->text().size());
    // A fraction is not grouped; a minus stays on "-0".
    numberEditTestType(L(".1234"));
    EXPECT_EQ(f.edit->text(), L("1,293,456.1234"));
    f.edit->selectAll();
    // After "-0" the value is plain zero, so regrouping from the value would drop the sign and the
    // rest would end up as 0.5. The sign has to be kept from the text.
    numberEditTestType(L("-0.5"));
    EXPECT_EQ(f.edit->text(), L("-0.5"));
    EXPECT_EQ(f.edit->Value(), -0.5L);
}

TEST_P(NumberEditTest, HexadecimalWithAndWithoutMinus)
{
    struct Case {
        bool validMinus;
        int figure;
        long double value;
        const char* text;
        long double readBack;
    };
    // Without ValidMinus the number is a 32-bit two's complement pattern: -10 is 0x100000000 - 10
    // = FFFFFFF6, and 5000000000 is held at 7FFFFFFF. With ValidMinus a sign is written and larger
    // numbers fit. Here figure is a minimum number of digits that doesn't count the sign, so -255
    // with 4 gives "-00FF". The last column is separate because clamping and dropping the fraction
    // change the value.
    const Case cases[] = {
        {false, -1, -10, "FFFFFFF6", -10},
        {true, -1, -10, "-A", -10},
        {false, 4, 10, "000A", 10},
        {true, 4, -255, "-00FF", -255},
        {false, -1, 5000000000.0L, "7FFFFFFF", 2147483647},
        {true, -1, 5000000000.0L, "12A05F200", 5000000000.0L},
        {false, -1, 2.7L, "2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NumberEditTestForm f;
        f.edit->SetValidMinus(c.validMinus);
        f.edit->SetFigure(c.figure);
        f.edit->SetNumberType(ntHex);
        f.edit->SetValue(c.value);
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(f.edit->Value(), c.readBack);
    }
    // Switching the type keeps the value.
    for (bool validMinus : {false, true}) {
        SCOPED_TRACE(validMinus);
        // FFFFFFF6 must be read back as -10 and not as 4294967286, otherwise the return to decimal
        // would show a large positive number.
        NumberEditTestForm f;
        f.edit->SetValidMinus(validMinus);
        f.edit->SetValue(-10);
        f.edit->SetNumberType(ntHex);
        EXPECT_EQ(f.edit->text(), validMinus ? QStringLiteral("-A") : QStringLiteral("FFFFFFF6"));
        EXPECT_EQ(f.edit->Value(), -10);
        f.edit->SetNumberType(ntDecimal);
        EXPECT_EQ(f.edit->text(), QStringLiteral("-10"));
        EXPECT_EQ(f.edit->Value(), -10);
    }
}

TEST_P(NumberEditTest, HexadecimalKeys)
{
    for (bool validMinus : {false, true}) {
        SCOPED_TRACE(validMinus);
        NumberEditTestForm f;
        f.edit->SetNumberType(ntHex);
        f.edit->SetValidMinus(validMinus);
        f.focusEdit();
        // The g, the separator and the z are swallowed as they are typed. The accepted letters
        // keep their typed case until the edit is left, when the text is formatted in capitals.
        numberEditTestType(QStringLiteral("1fg.z9"));
        EXPECT_EQ(f.edit->text(), QStringLiteral("1f9"));
        EXPECT_EQ(f.edit->Value(), 0x1f9);
        numberEditTestType(QStringLiteral("+")); // only toggles a minus away
        EXPECT_EQ(f.edit->text(), QStringLiteral("1f9"));
        // The minus is accepted only with ValidMinus. Without it negative numbers are entered as
        // their bit pattern, so the key leaves text and value alone.
        numberEditTestType(QStringLiteral("-"));
        EXPECT_EQ(f.edit->text(), validMinus ? QStringLiteral("-1f9") : QStringLiteral("1f9"));
        EXPECT_EQ(f.edit->Value(), validMinus ? -0x1f9 : 0x1f9);
        numberEditTestType(QStringLiteral("+"));
        EXPECT_EQ(f.edit->text(), QStringLiteral("1f9"));
        f.leave();
        EXPECT_EQ(f.edit->text(), QStringLiteral("1F9"));
    }
}

TEST_P(NumberEditTest, MaxIntLengthLimitsTheIntegerDigitsTyped)
{
    NumberEditTestForm f;
    // The limit counts digits before the decimal separator. The 4 is refused as a fourth one,
    // while the fraction and the sign are still accepted.
    f.edit->SetMaxIntLength(3);
    f.edit->SetComma(true);
    f.focusEdit();
    numberEditTestType(QStringLiteral("1234"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("123"));
    numberEditTestType(L(".45"));
    EXPECT_EQ(f.edit->text(), L("123.45"));
    // The caret in front of the separator: the integer part is full.
    f.edit->setCursorPosition(3);
    numberEditTestType(QStringLiteral("7"));
    EXPECT_EQ(f.edit->text(), L("123.45"));
    // A digit typed over a selected digit replaces it.
    f.edit->setSelection(1, 1);
    numberEditTestType(QStringLiteral("9"));
    EXPECT_EQ(f.edit->text(), L("193.45"));
    // So does one typed over a selected fraction digit.
    f.edit->setSelection(5, 1);
    numberEditTestType(QStringLiteral("6"));
    EXPECT_EQ(f.edit->text(), L("193.46"));
    // Over the selected separator alone it is refused.
    f.edit->setSelection(3, 1);
    // Replacing the separator would join both parts: "193.46" would become "193946", with six
    // integer digits where three are allowed.
    numberEditTestType(QStringLiteral("9"));
    EXPECT_EQ(f.edit->text(), L("193.46"));
    // Signs and the edit's shortcuts stay.
    numberEditTestType(QStringLiteral("-"));
    EXPECT_EQ(f.edit->text(), L("-193.46"));
    // Ctrl+A arrives with a control character as its text, so a filter that looked at the text
    // alone would swallow the shortcut.
    numberEditTestKey(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    EXPECT_EQ(f.edit->selectedText(), f.edit->text());
}

TEST_P(NumberEditTest, LimitsAndTheZeroRule)
{
    NumberEditTestForm f;
    f.edit->SetLimit(true);
    f.edit->SetMax(10);
    f.edit->SetMin(1);
    f.edit->SetValue(20);
    EXPECT_EQ(f.edit->text(), QStringLiteral("10"));
    f.edit->SetValue(-5);
    EXPECT_EQ(f.edit->text(), QStringLiteral("1"));
    // 0 lies below the minimum of 1, so without the exemption it would be raised just as -5 was.
    f.edit->SetValue(0); // 0 passes with ZeroEnabled
    EXPECT_EQ(f.edit->text(), QStringLiteral("0"));
    EXPECT_EQ(f.edit->Value(), 0);

    f.edit->SetValue(5);
    f.focusEdit();
    numberEditTestKey(Qt::Key_Backspace); // all is selected on entry
    EXPECT_EQ(f.edit->text(), QString());
    EXPECT_EQ(f.edit->Value(), 0);
    numberEditTestType(QStringLiteral("0"));
    EXPECT_EQ(f.edit->Value(), 1); // raised while typing
    // Leaving reads the text again, this time under the zero rule, so the value goes from the 1
    // held while typing back to 0.
    f.leave();
    EXPECT_EQ(f.edit->text(), QStringLiteral("0"));
    EXPECT_EQ(f.edit->Value(), 0);
    f.edit->SetZeroVisible(false);
    EXPECT_EQ(f.edit->text(), QString());
    // Withdrawing the exemption corrects the current value at once: 0 is raised to the minimum of
    // 1, which is then shown because only a zero is hidden.
    f.edit->SetZeroEnabled(false);
    EXPECT_EQ(f.edit->Value(), 1);
    EXPECT_EQ(f.edit->text(), QStringLiteral("1"));
    f.edit->SetValue(0);
    EXPECT_EQ(f.edit->Value(), 1);

    // Bounds that cross move each other; only the options chosen apply.
    f.edit->SetMin(20);
    EXPECT_EQ(f.edit->Max(), 20);
    EXPECT_EQ(f.edit->Value(), 20);
    // With loMax alone the lower bound of 20 is ignored and -3 is kept.
    f.edit->SetLimitOptions(loMax);
    f.edit->SetValue(-3);
    EXPECT_EQ(f.edit->Value(), -3);
}

TEST_P(NumberEditTest, SteppingWithLimitsAndWrap)
{
    struct Case {
        bool wrap;
        long double from;
        int key;
        long double to;
    };
    // A step of 3 within 0 to 10. Without wrap a step past a bound stops there: 9 + 3 = 12 gives
    // 10. With wrap it lands on the opposite bound and doesn't carry the excess over: 12 gives 0,
    // and 1 - 3 = -2 gives 10. Steps that stay inside are the same either way.
    const Case cases[] = {
        {false, 9, Qt::Key_Up, 10}, {false, 1, Qt::Key_Down, 0}, {false, 4, Qt::Key_Up, 7},
        {true, 9, Qt::Key_Up, 0},   {true, 1, Qt::Key_Down, 10}, {true, 4, Qt::Key_Down, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wrap << " " << double(c.from) << " " << c.key);
        NumberEditTestForm f;
        // With this option the arrows step the value instead of moving the focus, which is why the
        // edit must still have the focus afterwards.
        f.edit->SetAllowKeys(true);
        f.edit->SetIncrement(3);
        f.edit->SetLimit(true);
        f.edit->SetMax(10);
        f.edit->SetMin(0);
        f.edit->SetWrap(c.wrap);
        f.edit->SetValue(c.from);
        f.focusEdit();
        numberEditTestKey(c.key);
        EXPECT_EQ(f.edit->Value(), c.to);
        EXPECT_EQ(f.edit->text(), QString::number(double(c.to)));
        EXPECT_TRUE(f.edit->hasFocus());
    }
    // The handler may change the new value.
    NumberEditTestForm f;
    f.edit->SetAllowKeys(true);
    f.edit->SetComma(true);
    // The handler receives the value after the step, by reference: 3 goes down to 2, the handler
    // makes it 2000, and that result is what gets stored and grouped.
    f.edit->OnArrowKeyChange = [](QObject*, TArrowKeyDirection d, long double& v) {
        EXPECT_EQ(d, adDown);
        v *= 1000;
    };
    f.edit->SetValue(3);
    f.focusEdit();
    numberEditTestKey(Qt::Key_Down);
    EXPECT_EQ(f.edit->text(), L("2,000"));
}

TEST_P(NumberEditTest, EmptyAndSignOnlyTextsGiveZeroWithoutChange)
{
    NumberEditTestForm f;
    f.edit->SetValue(5);
    f.focusEdit();
    // Taken after SetValue and the entry, so that only the effect of the keys below is counted.
    const int changes = f.changes;
    numberEditTestKey(Qt::Key_Backspace);
    EXPECT_EQ(f.edit->Value(), 0);
    numberEditTestType(QStringLiteral("-"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("-"));
    EXPECT_EQ(f.edit->Value(), 0);
    // A lone sign is replaced by the other one, whereas in front of digits a plus merely removes
    // the minus.
    numberEditTestType(QStringLiteral("+"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("+"));
    EXPECT_EQ(f.edit->Value(), 0);
    EXPECT_EQ(f.changes, changes);
    // The first digit makes the text a number again, and this is the first key here that may fire
    // OnChange.
    numberEditTestType(QStringLiteral("7"));
    EXPECT_EQ(f.edit->Value(), 7);
    EXPECT_EQ(f.changes, changes + 1);
    // Letters are swallowed; a second separator too.
    numberEditTestType(L("x.5.5"));
    EXPECT_EQ(f.edit->text(), L("+7.55"));
}

TEST_P(NumberEditTest, TextThatDoesNotParseKeepsTheValue)
{
    NumberEditTestForm f;
    f.edit->SetValue(42);
    const int changes = f.changes;
    // setText goes round the key filter, so texts that could not be typed reach the parser. The
    // value then stays at the last one that parsed, and OnChange stays silent.
    f.edit->setText(QStringLiteral("12a"));
    EXPECT_EQ(f.edit->Value(), 42);
    // Twenty nines are all digits but exceed the 64-bit range, so they count as not parsing.
    f.edit->setText(QStringLiteral("99999999999999999999"));
    EXPECT_EQ(f.edit->Value(), 42);
    EXPECT_EQ(f.changes, changes);
    f.edit->SetNumberType(ntHex);
    f.edit->setText(QStringLiteral("123456789")); // nine digits without ValidMinus
    EXPECT_EQ(f.edit->Value(), 42);
    // Eight digits fill the 32 bits, and the top bit makes the number negative: 80000000 is
    // -2147483648.
    f.edit->setText(QStringLiteral("80000000"));
    EXPECT_EQ(f.edit->Value(), -2147483648.0L);
}

TEST_P(NumberEditTest, PasteKeepsWhatFitsTheType)
{
    struct Case {
        TNumberType type;
        const char* text;
        int caret;
        int selLength;
        const char* clip;
        const char* result;
    };
    // Pasting drops single characters and keeps the rest. In ".3,4" the separator goes because
    // "1.2" already has one, and the thousands separator goes as well, which leaves "34". A minus
    // survives only at the very start: "-1" before the 5 gives "-15", behind it "51". Before "-5"
    // nothing may be inserted, since "1-5" is no number.
    const Case cases[] = {
        {ntDecimal, "12", 2, 0, "3a4.5x", "1234.5"},
        {ntDecimal, "1.2", 3, 0, ".3,4", "1.234"},
        {ntDecimal, "", 0, 0, "-12", "-12"},
        {ntDecimal, "5", 0, 0, "-1", "-15"},
        {ntDecimal, "5", 1, 0, "-1", "51"},
        {ntDecimal, "-5", 0, 0, "1", "-5"}, // a sign behind the caret
        {ntDecimal, "123", 1, 1, "77", "1773"},
        {ntHex, "1", 1, 0, "fG-z0", "1f0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        NumberEditTestForm f;
        f.edit->SetNumberType(c.type);
        // The focus comes first, because entering by Tab selects everything and would overwrite
        // the caret or selection set up below.
        f.focusEdit();
        f.edit->setText(L(c.text));
        f.edit->setSelection(c.caret, c.selLength);
        if (!c.selLength) f.edit->setCursorPosition(c.caret);
        QApplication::clipboard()->setText(L(c.clip));
        numberEditTestKey(Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        EXPECT_EQ(f.edit->text(), L(c.result));
    }
}

TEST_P(NumberEditTest, PasteFromTheContextMenuIsFilteredToo)
{
    NumberEditTestForm f;
    f.focusEdit();
    f.edit->setText(QStringLiteral("1"));
    f.edit->end(false);
    QApplication::clipboard()->setText(L("2x,3.4"));
    bool triggered = false;
    // Armed before the event is sent, so that it fires while the menu is open. The check of
    // triggered right after sendEvent relies on it having run by then.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failure here leaves only the lambda; triggered then stays false and the test body
        // reports it too.
        ASSERT_NE(menu, nullptr);
        // The paste entry is found by the shortcut behind the tab in its text, which doesn't
        // depend on the wording of the label.
        for (QAction* action : menu->actions())
            if (action->text().endsWith(QStringLiteral("\tCtrl+V"))) {
                action->trigger();
                triggered = true;
            }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), f.edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(f.edit, &event);
    EXPECT_TRUE(triggered);
    EXPECT_EQ(f.edit->text(), L("123.4"));
}

TEST_P(NumberEditTest, EscRestoresTheTextOfEntry)
{
    NumberEditTestForm f;
    f.edit->SetValue(5);
    f.focusEdit();
    // The 5 is selected on entry, so the 6 replaces it and the result is 67 rather than 567.
    numberEditTestType(QStringLiteral("67"));
    EXPECT_EQ(f.edit->Value(), 67);
    // Esc has to bring back text and value together, select the text as on entry, and keep the
    // focus in the edit.
    numberEditTestKey(Qt::Key_Escape);
    EXPECT_EQ(f.edit->text(), QStringLiteral("5"));
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("5"));
    EXPECT_EQ(f.edit->Value(), 5);
    EXPECT_TRUE(f.edit->hasFocus());
}

TEST_P(NumberEditTest, EnterAndArrowsMoveTheFocusAndEachChangeFiresOnce)
{
    NumberEditTestForm f;
    f.focusEdit();
    EXPECT_EQ(f.enters, 1);
    // Return and Down go to the next widget and Up to the previous one. Each trip must count one
    // entry and one exit, so three trips give 3 and 3.
    numberEditTestKey(Qt::Key_Return);
    EXPECT_TRUE(f.after->hasFocus());
    EXPECT_EQ(f.exits, 1);
    f.focusEdit();
    numberEditTestKey(Qt::Key_Up);
    EXPECT_TRUE(f.before->hasFocus());
    f.focusEdit();
    numberEditTestKey(Qt::Key_Down);
    EXPECT_TRUE(f.after->hasFocus());
    EXPECT_EQ(f.enters, 3);
    EXPECT_EQ(f.exits, 3);

    // With both options off the keys stay in the edit, so the fourth entry has no matching exit.
    f.edit->SetReturnNext(false);
    f.edit->SetNextByArrowKey(false);
    f.focusEdit();
    numberEditTestKey(Qt::Key_Return);
    numberEditTestKey(Qt::Key_Down);
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.enters, 4);
    EXPECT_EQ(f.exits, 3);
}

TEST_P(NumberEditTest, FocusColours)
{
    NumberEditTestForm f;
    f.edit->SetColorOnFocus(QColor(255, 255, 192));
    // The focus is on the first line edit, so this colour must show at once, without waiting for a
    // change of focus.
    f.edit->SetColorOnNoFocus(QColor(224, 224, 224));
    EXPECT_EQ(f.edit->palette().color(QPalette::Base), QColor(224, 224, 224));
    f.focusEdit();
    EXPECT_EQ(f.edit->palette().color(QPalette::Base), QColor(255, 255, 192));
    f.leave();
    EXPECT_EQ(f.edit->palette().color(QPalette::Base), QColor(224, 224, 224));
}

TEST_P(NumberEditTest, IntegerValueAndValueString)
{
    NumberEditTestForm f;
    f.edit->SetRoundMode(rmRound);
    f.edit->SetValue(2.5L);
    // Halves follow the round mode, away from zero on both sides; beyond the 32-bit range the
    // result stops at the nearest bound instead of overflowing.
    EXPECT_EQ(f.edit->IntegerValue(), 3);
    f.edit->SetValue(-2.5L);
    EXPECT_EQ(f.edit->IntegerValue(), -3);
    f.edit->SetValue(3e10L);
    EXPECT_EQ(f.edit->IntegerValue(), 2147483647);
    f.edit->SetValue(-3e10L);
    // Written as a subtraction because 2147483648 doesn't fit an int, so the lowest int can't be
    // written as one negated int literal.
    EXPECT_EQ(f.edit->IntegerValue(), -2147483647 - 1);
    f.edit->SetValue(1e15L);
    // ValueString switches to an exponent where the edit itself writes all the digits: 1e15 is
    // shown as 1000000000000000 but returned as "1E15".
    EXPECT_EQ(f.edit->ValueString(), QStringLiteral("1E15"));
    f.edit->SetValue(1.5e-5L);
    EXPECT_EQ(f.edit->ValueString(), L("1.5E-5"));
    f.edit->SetIntegerValue(-7);
    EXPECT_EQ(f.edit->text(), QStringLiteral("-7"));
}

// Runs each TEST_P once per locale and uses the locale name as the suffix of the test name, so a
// failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Locales, NumberEditTest, ::testing::Values("en_US", "de_DE"),
                         [](const auto& info) { return std::string(info.param); });

// A small form with the edit focused and unfocused, to look at.
TEST(NumberEditLook, Screenshot)
{
    NumberEditTestForm f;
    f.window.setWindowTitle(QStringLiteral("数値入力"));
    f.edit->SetComma(true);
    f.edit->SetFigure(2);
    f.edit->SetFixed(true);
    f.edit->SetColorOnFocus(QColor(255, 255, 192));
    f.edit->SetValue(1234567.891L);
    f.before->setText(QStringLiteral("初期サイズ"));
    f.window.resize(240, 110);
    // Lets the resize and layout take effect before the picture is taken.
    QApplication::processEvents();
    // Only the saving is checked, by a non-empty result; the look itself is left to the reader of
    // the two pictures.
    EXPECT_FALSE(zelvar::test::saveScreenshot(&f.window, QStringLiteral("NumberEdit-unfocused")).isEmpty());
    f.focusEdit();
    EXPECT_FALSE(zelvar::test::saveScreenshot(&f.window, QStringLiteral("NumberEdit-focused")).isEmpty());
}

} // namespace

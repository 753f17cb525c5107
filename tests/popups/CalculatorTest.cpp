// The calculator pop-up: its key handling on the form itself, and the form as a
// host reaches it through the built library's exports.
#include "LayoutCheck.h"
#include "MessageRecorder.h"
#include "components/Kalu32Loader.h"
#include "popups/CalcForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLibrary>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the host window: it keeps the numbers of the platform messages it receives, in
// order of arrival, and leaves other events to QWidget.
class CalculatorTestHost : public QWidget {
public:
    QList<unsigned> received;

protected:
    bool event(QEvent* e) override
    {
        // from() gives null for an event that is no platform message. Returning true marks the
        // message as handled.
        if (auto* m = zelvar::platform::MessageEvent::from(e)) {
            received << m->msg;
            return true;
        }
        return QWidget::event(e);
    }
};

// Sends one character or key as the keyboard would: Esc, Enter, Backspace, Delete
// and F9 by their key, all other characters as typed text.
void press(QWidget* target, QChar c)
{
    // Delete and F9 carry no text, so the form can recognise them only by their key code; the
    // other keys bring both.
    int key = 0;
    QString text(c);
    switch (c.unicode()) {
    case 0x1B:
        key = Qt::Key_Escape;
        break;
    case u'\r':
        key = Qt::Key_Return;
        break;
    case u'\b':
        key = Qt::Key_Backspace;
        break;
    case 0x7F:
        key = Qt::Key_Delete;
        text.clear();
        break;
    case u'~':
        key = Qt::Key_F9;
        text.clear();
        break;
    default:
        // Qt's key codes for Latin letters are those of the capitals, so "n" and "N" have the same
        // key and differ only in their text.
        key = c.toUpper().unicode();
    }
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &e);
}

void calculatorTestType(QWidget* target, const QString& keys)
{
    // Each key is handled before the next is sent; the events queued meanwhile run once, after the
    // last key.
    for (QChar c : keys)
        press(target, c);
    QApplication::processEvents();
}

// One run on a fresh form: its two constructor values, the keys typed, then the display text and
// message box expected.
struct KeyCase {
    int decimals;
    double initial;
    const char* keys; // \x1b Esc, \x7f Delete, ~ F9
    const char* shown;
    const char* message; // the text of the one message box, or empty
};

TEST(Calculator, KeySequences)
{
    // A default-constructed QLocale copies the current default, so this holds what has to be put
    // back at the end. The locale is fixed because the message texts depend on it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Some rows show the pending state. In "7/0=2=" the failed division leaves 7 and a pending
    // "+", so 2 gives 9. In "5*3C2=" the C leaves 5 and "+", so 2 gives 7. The product
    // 9999999*9999999 is 99999980000001, 14 digits where the display takes 13; everything is
    // cleared, and "+4=" then starts from 0.
    const KeyCase cases[] = {
        {2, 0, "7/0=2=", "9", "０で割ることは出来ません！"}, // the entry is cleared, ACC and "+" stay
        {2, 0, "5*3C2=", "7", ""},                           // C drops the pending multiplication
        {2, 0, "2+3*4=", "20", ""},                          // left to right
        {2, 0, "1.234", "1.23", ""},                         // a third decimal beeps
        {2, 0, "1/3=", "0", ""},                             // 9 decimals: the display refuses them
        {2, 0, "2/3=", "0", ""},                             //
        {2, 0, "1/4=", "0.25", ""},                          // "0.25": 4 decimals, 0.2500
        {2, 0, "1/8=", "0", ""},                             // 0.125 has a decimal too many
        {3, 0, "1/8=", "0.125", ""},                         //
        {2, 0, "-1/4=", "-0.25", ""},                        // "-0.25": 5 decimals
        {2, 0, "0.1+0.2=", "0.3", ""},                       // no floating-point noise
        {12, 0, "1.1234567891", "1.123456789", ""},          // at most 9 decimals
        {12, 0, "1/3=", "0.333333333", ""},                  //
        {-1, 0, "1.5", "1", ""},                             // no decimals at all
        {0, 0, "7/2=", "0", ""},                             // 3.5 refused by a display of 0 decimals
        {0, 0, "8/2=", "4", ""},                             //
        {2, 0, "99999999999999", "9,999,999,999,999", ""},   // a 14th digit is refused
        {2, 0, "9999999*9999999=", "0", "桁数がオーバーしました...\r\n入力内容を全てクリアします。"},
        {2, 0, "9999999*9999999=+4=", "4", "桁数がオーバーしました...\r\n入力内容を全てクリアします。"},
        {2, 0, "123\b", "12", ""},   //
        {2, 0, "1.5\b7", "1.7", ""}, // the separator is still typed
        {2, 0, "1.5\b\b7", "7", ""}, // back over the separator
        {2, 0, "5N", "-5", ""},      //
        {2, 0, "5~3", "-53", ""},    // F9 as N
        {2, 0, "5+3A2=", "2", ""},   // all clear
        {2, 0,
         "5+3\x7f"
         "2=",
         "7", ""},                   // Delete clears only the entry
        {2, 0, "12abcn+x", "0", ""}, // other characters are ignored
        {2, 12.5, "", "12.5", ""},   // the initial value
        {2, 1.234, "", "0", ""},     // refused by the display
        {2, 12.5, "*2\r", "25", ""}, // Enter as =
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        // Collects the message boxes of this case only. It is declared before the form and
        // therefore outlives it.
        zelvar::test::MessageRecorder messages;
        TCalcForm form(nullptr, c.decimals, c.initial);
        form.show();
        QApplication::processEvents();
        calculatorTestType(&form, QString::fromUtf8(c.keys));
        EXPECT_EQ(form.CalcValue->text(), QString::fromUtf8(c.shown));
        if (*c.message) {
            // ASSERT, not EXPECT: the lines below read element 0, which must exist.
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(messages.shown[0].flags, zelvar::platform::MB_OK | zelvar::platform::MB_ICONERROR);
        } else {
            EXPECT_TRUE(messages.shown.isEmpty());
        }
    }
    QLocale::setDefault(saved);
}

TEST(Calculator, MessagesFollowTheInterfaceLanguage)
{
    const QLocale saved;
    for (const bool japanese : {true, false}) {
        QLocale::setDefault(japanese ? QLocale(QLocale::Japanese, QLocale::Japan)
                                     : QLocale(QLocale::English, QLocale::UnitedStates));
        zelvar::test::MessageRecorder messages;
        TCalcForm form(nullptr, 2, 0);
        form.show();
        // Two errors in one run. The division leaves 1 and a pending "+", so the second part is
        // 100000000*99999999, a result of 16 digits and thus too long for the display.
        calculatorTestType(&form, QStringLiteral("1/0=99999999*99999999="));
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_EQ(messages.shown[0].text, japanese ? QStringLiteral("０で割ることは出来ません！")
                                                   : QStringLiteral("It can not to divide by zero!"));
        // This text is the same in both languages; the division text and the caption are the ones
        // that change.
        EXPECT_EQ(messages.shown[1].text,
                  QStringLiteral("桁数がオーバーしました...\r\n入力内容を全てクリアします。"));
        for (const auto& m : messages.shown)
            EXPECT_EQ(m.caption,
                      japanese ? QStringLiteral("計算エラー...") : QStringLiteral("Calculation error ..."));
    }
    QLocale::setDefault(saved);
}

TEST(Calculator, ButtonsSendTheirKeys)
{
    zelvar::test::MessageRecorder messages;
    TCalcForm form(nullptr, 2, 0);
    form.show();
    QApplication::processEvents();
    // The clicks compute 12.5*4 = 50, turned to -50; the 0 is typed and erased, then -50-1 = -51,
    // -51+9 = -42 and -42/2 = -21. sbtnNum10 is the 0 key.
    for (const char* name : {"sbtnNum1", "sbtnNum2", "sbtnDS", "sbtnNum5", "sbtnMulti", "sbtnNum4", "sbtnRET",
                             "sbtnSign", "sbtnMinus", "sbtnNum10", "sbtnBS", "sbtnNum1", "sbtnPlus",
                             "sbtnNum9", "SignDiv", "sbtnNum2", "sbtnRET"}) {
        // Buttons are found by object name, so renaming one in the form breaks this test.
        auto* b = form.findChild<QToolButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    EXPECT_EQ(form.CalcValue->text(), QStringLiteral("-21")); // 12.5 × 4 =, sign, - 0 ← 1 + 9 ÷ 2 =
    const auto* bs = form.findChild<QToolButton*>(QStringLiteral("sbtnBS"));
    EXPECT_EQ(bs->toolTip(), QStringLiteral("数値の右端を消去します。\n対応するキー  BackSpace"));
    EXPECT_EQ(bs->geometry(), QRect(6, 46, 30, 20));
    EXPECT_EQ(form.findChild<QToolButton*>(QStringLiteral("sbtnAC"))->toolTip(),
              QStringLiteral("現在の計算を消去します。\n対応するキー  A"));
    EXPECT_TRUE(form.findChild<QToolButton*>(QStringLiteral("sbtnNum7"))->toolTip().isEmpty());
    EXPECT_EQ(form.size(), QSize(136, 156));
    EXPECT_EQ(form.CalcValue->geometry(), QRect(7, 11, 120, 21));
}

TEST(Calculator, EveryButtonShowsTheFirstPartOfItsHint)
{
    TCalcForm form(nullptr, 2, 0);
    // An empty tip is an expectation too: the digit keys and the decimal separator must show no
    // hint.
    const struct {
        const char* name;
        const char* tip;
    } buttons[] = {
        {"sbtnBS", "数値の右端を消去します。\n対応するキー  BackSpace"},
        {"sbtnAC", "現在の計算を消去します。\n対応するキー  A"},
        {"sbtnC", "入力された値を消去します。\n対応するキー  Del"},
        {"SignDiv", "除算\n対応するキー  /"},
        {"sbtnMulti", "乗算\n対応するキー  *"},
        {"sbtnMinus", "減算\n対応するキー  -"},
        {"sbtnPlus", "加算\n対応するキー  +"},
        {"sbtnSign", "数値の符号を反転します。\n対応するキー  F9"},
        {"sbtnRET", "計算結果を表示します。\n対応するキー  Enter"},
        {"sbtnNum1", ""},
        {"sbtnNum10", ""},
        {"sbtnDS", ""},
    };
    for (const auto& b : buttons) {
        const auto* button = form.findChild<QToolButton*>(QLatin1String(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tip)) << b.name;
    }
}

// ---- through the library ----

struct CalculatorTestLibrary {
    QLibrary library;
    // Both pointers stay null when the library cannot be loaded, so they are checked before use.
    TShowCalcForm show = nullptr;
    TGetRetValue getRetValue = nullptr;
    explicit CalculatorTestLibrary(const QString& file = QStringLiteral(ZELVAR_BIN_DIR "/libKalu32.so"))
        : library(file)
    {
        if (!library.load()) return;
        show = kalu32Export<TShowCalcForm>(library, "ShowCalcForm");
        getRetValue = kalu32Export<TGetRetValue>(library, "GetRetValue");
    }
};

// The calculator shown now; the library carries its own copy of the class.
QWidget* calculatorTestShownCalculator()
{
    // The library's class has its own meta-object, so the form is recognised by class name instead
    // of by a cast. Hidden calculators are passed over, since a closed one may still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("TCalcForm"))
            return w;
    return nullptr;
}

QString display(QWidget* form)
{
    // QLineEdit comes from Qt, which both sides share, so it can be looked up by type. A missing
    // field gives an empty text and fails the comparison instead of crashing.
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("CalcValue"));
    return edit ? edit->text() : QString();
}

// Opens the library's calculator over a host window for the length of one test. The host is a
// member, so it still exists while the destructor body closes the form.
struct CalculatorTestShown {
    CalculatorTestLibrary lib;
    CalculatorTestHost host;
    QWidget* form = nullptr;
    CalculatorTestShown(int decimals, double value)
    {
        host.show();
        host.activateWindow();
        QApplication::processEvents();
        // Leaves form null, which is why each test asserts it first.
        if (!lib.show) return;
        // 120 is the top edge and 40 the left one, with the value between them; the first test
        // checks this as a geometry starting at (40, 120).
        lib.show(zelvar::platform::handleOf(&host), decimals, 120, value, 40);
        QApplication::processEvents();
        form = calculatorTestShownCalculator();
    }
    ~CalculatorTestShown()
    {
        // Reading the value is also what closes the form. Without it, a calculator left open could
        // be found by the next test.
        if (form && form->isVisible() && lib.getRetValue) lib.getRetValue();
    }
};

TEST(CalculatorPopup, EndPostsDoneAndGetRetValueReadsAndCloses)
{
    CalculatorTestShown s(2, 12.5);
    ASSERT_NE(s.form, nullptr);
    EXPECT_EQ(s.form->geometry(), QRect(40, 120, 136, 156));
    EXPECT_EQ(display(s.form), QStringLiteral("12.5"));
    calculatorTestType(s.form, QStringLiteral("*2="));
    // End counts with and without Alt, and the form stays open after the first, so the host gets
    // the message twice.
    for (const Qt::KeyboardModifiers mods : {Qt::NoModifier, Qt::AltModifier}) {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, mods);
        QApplication::sendEvent(s.form, &end);
    }
    // The messages are posted, not sent: the host has them only after the event loop has run.
    QApplication::processEvents();
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_CALC_DONE, WM_POPUP_CALC_DONE}));
    EXPECT_TRUE(s.form->isVisible()); // open until the host reads it
    EXPECT_EQ(s.lib.getRetValue(), 25.0);
    EXPECT_FALSE(s.form->isVisible());
    // Closing only hides the form, so the result can be read again.
    EXPECT_EQ(s.lib.getRetValue(), 25.0); // readable while hidden
}

TEST(CalculatorPopup, CancellingPostsNothingAndReadsZero)
{
    const auto clickBackground = [](QWidget* form) {
        QWidget* base = form->findChild<QWidget*>(QStringLiteral("pnlBASE"));
        // A press alone has to be enough, as no release follows. It is sent straight to the panel,
        // so no button takes it.
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(3, 80), base->mapToGlobal(QPointF(3, 80)),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(base, &down);
    };
    const auto escape = [](QWidget* form) { press(form, QChar(0x1B)); };
    // The two lambdas have different types; wrapping them in std::function lets one list hold
    // both.
    for (const auto& cancel :
         {std::function<void(QWidget*)>(escape), std::function<void(QWidget*)>(clickBackground)}) {
        CalculatorTestShown s(2, 7);
        ASSERT_NE(s.form, nullptr);
        // Leaves 7 and 1 in the calculator, so that the 0 read below can only come from
        // cancelling.
        calculatorTestType(s.form, QStringLiteral("+1"));
        cancel(s.form);
        QApplication::processEvents();
        EXPECT_TRUE(s.host.received.isEmpty());
        EXPECT_FALSE(s.form->isVisible());
        EXPECT_EQ(s.lib.getRetValue(), 0.0);
    }
}

TEST(CalculatorPopup, LosingActivationHidesWithoutMessage)
{
    CalculatorTestShown s(2, 7);
    ASSERT_NE(s.form, nullptr);
    // Activating another window of the same program is enough to hide the calculator; the host is
    // told nothing, as with Esc.
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(s.form->isVisible());
    EXPECT_TRUE(s.host.received.isEmpty());
}

TEST(CalculatorPopup, DecimalsKeepTheirLowSixteenBits)
{
    // 0x10002 is 65538, and its low 16 bits are 2. Taken whole, it would allow more than two
    // decimals and the 9 would be shown as well.
    CalculatorTestShown s(0x10002, 0); // 2
    ASSERT_NE(s.form, nullptr);
    calculatorTestType(s.form, QStringLiteral("1.239"));
    EXPECT_EQ(display(s.form), QStringLiteral("1.23"));
}

// A fresh copy of the library, so that nothing has been shown in it yet.
TEST(PopupLibrary, ReadsAndClosesBeforeAnyShowAreEmpty)
{
    // Loading the usual path again would give the instance already in this process, with whatever
    // earlier tests showed in it. A copy under another path starts with its own state.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("libKalu32.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVAR_BIN_DIR "/libKalu32.so"), copy));
    QLibrary library(copy);
    ASSERT_TRUE(library.load());
    auto getRetValue = kalu32Export<TGetRetValue>(library, "GetRetValue");
    auto getRetText = kalu32Export<TGetRetText>(library, "GetRetText");
    auto closeEdit = kalu32Export<TCloseEditForm>(library, "CloseEditForm");
    auto getRetDate = kalu32Export<TGetRetDate>(library, "GetRetDate");
    auto closeCalp = kalu32Export<TCloseCalpForm>(library, "CloseCalpForm");
    // All five must resolve before the first call, since calling a null pointer would end the
    // whole test run.
    ASSERT_TRUE(getRetValue && getRetText && closeEdit && getRetDate && closeCalp);
    EXPECT_EQ(getRetValue(), 0.0);
    EXPECT_EQ(QString::fromUtf16(getRetText()), QString());
    // Without a form, the date read gives the current day, whereas the number is 0 and the text
    // empty.
    EXPECT_EQ(getRetDate(), Today());
    // Closing what was never opened must simply return. The last check makes sure that none of
    // these calls brought up a calculator.
    closeEdit();
    closeCalp();
    EXPECT_EQ(calculatorTestShownCalculator(), nullptr);
}

} // namespace

#include "popups/CalcForm.h"

#include "components/Kalu32Loader.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <cmath>

using zelvar::platform::FormatSettings;
using zelvar::platform::messageBox;
using zelvar::platform::PostMessage;

namespace {

bool japaneseInterface()
{
    const QStringList languages = QLocale().uiLanguages();
    return !languages.isEmpty() && languages.first().startsWith(QLatin1String("ja"));
}

QChar decimalSeparator()
{
    return FormatSettings().DecimalSeparator;
}

constexpr int kTagDecimal = 11;

} // namespace

QString CalcErrorCaption()
{
    return japaneseInterface() ? QStringLiteral("計算エラー...") : QStringLiteral("Calculation error ...");
}

QString CalcOverflowText()
{
    return QStringLiteral("桁数がオーバーしました...\r\n入力内容を全てクリアします。");
}

QString CalcDivideByZeroText()
{
    return japaneseInterface() ? QStringLiteral("０で割ることは出来ません！")
                               : QStringLiteral("It can not to divide by zero!");
}

TCalcForm::TCalcForm(QObject* owner, int decimals, double value)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint), owner_(owner), initialValue_(value)
{
    setObjectName(QStringLiteral("CalcForm"));
    setWindowTitle(QStringLiteral("電卓"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    QFont formFont(QStringLiteral("Noto Sans CJK JP"));
    formFont.setPixelSize(12);
    setFont(formFont);
    setFixedSize(136, 156);

    pnlBASE = new QFrame(this);
    pnlBASE->setObjectName(QStringLiteral("pnlBASE"));
    pnlBASE->setGeometry(0, 0, 136, 156);
    pnlBASE->setAutoFillBackground(true);
    QPalette base = pnlBASE->palette();
    base.setColor(QPalette::Window, QColor(0xA0, 0xA0, 0xA4));
    pnlBASE->setPalette(base);
    pnlBASE->installEventFilter(this);

    // The display's panel takes no input: a click on it falls through to the base.
    pnlTop = new QFrame(pnlBASE);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, 136, 41);
    pnlTop->setAutoFillBackground(true);
    QPalette top = pnlTop->palette();
    top.setColor(QPalette::Window, Qt::black);
    pnlTop->setPalette(top);
    pnlTop->setAttribute(Qt::WA_TransparentForMouseEvents);

    CalcValue = new TInpNumber(pnlTop);
    CalcValue->setObjectName(QStringLiteral("CalcValue"));
    CalcValue->SetAutoSize(false);
    CalcValue->setGeometry(7, 11, 120, 21);
    CalcValue->setFocusPolicy(Qt::NoFocus);
    CalcValue->setReadOnly(true);
    CalcValue->SetLeadingChar(u' ');
    CalcValue->SetZeroDisplay(true);
    CalcValue->SetColorOnFocus(QApplication::palette().color(QPalette::Base));
    CalcValue->SetColorOnNoFocus(QApplication::palette().color(QPalette::Base));
    CalcValue->SetColorOnDisabled(QApplication::palette().color(QPalette::Button));
    QFont displayFont(QStringLiteral("Noto Sans CJK JP"));
    displayFont.setPixelSize(13);
    CalcValue->SetFontOnFocus(displayFont);
    CalcValue->SetFontOnNoFocus(displayFont);

    const QColor maroon(0x80, 0, 0), red(0xFF, 0, 0), blue(0, 0, 0xFF);
    addButton("sbtnBS", 6, 46, 17, QStringLiteral("BS"), maroon, 13,
              QStringLiteral("数値の右端を消去します。\r対応するキー  BackSpace|"));
    addButton("sbtnAC", 38, 46, 18, QStringLiteral("AC"), maroon, 13,
              QStringLiteral("現在の計算を消去します。\r対応するキー  A"));
    addButton("sbtnC", 70, 46, 19, QStringLiteral("C"), maroon, 13,
              QStringLiteral("入力された値を消去します。\r対応するキー  Del|"));
    addButton("SignDiv", 102, 46, 13, QStringLiteral("÷"), red, 13, QStringLiteral("除算\r対応するキー  /|"));
    const int rows[] = {67, 88, 109};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int n = 7 - 3 * r + c;
            addButton(QStringLiteral("sbtnNum%1").arg(n).toLatin1().constData(), 6 + 32 * c, rows[r], n,
                      QString::number(n), blue, 15, QString());
        }
    addButton("sbtnMulti", 102, 67, 14, QStringLiteral("×"), red, 13,
              QStringLiteral("乗算\r対応するキー  *|"));
    addButton("sbtnMinus", 102, 88, 15, QStringLiteral("-"), red, 13,
              QStringLiteral("減算\r対応するキー  -|"));
    addButton("sbtnPlus", 102, 109, 16, QStringLiteral("+"), red, 13,
              QStringLiteral("加算\r対応するキー  +|"));
    addButton("sbtnNum10", 6, 130, 10, QStringLiteral("0"), blue, 15, QString());
    addButton("sbtnDS", 38, 130, kTagDecimal, QStringLiteral("．"), blue, 15, QString());
    addButton("sbtnSign", 70, 130, 20, QStringLiteral("+/-"), blue, 12,
              QStringLiteral("数値の符号を反転します。\r対応するキー  F9|"));
    addButton("sbtnRET", 102, 130, 12, QStringLiteral("="), red, 13,
              QStringLiteral("計算結果を表示します。\r対応するキー  Enter|"));

    // FormCreate
    ClearProc();
    CalcValue->SetDecimals(std::int16_t(decimals & 0xFFFF));
    ACC = 0;
    OP = u'+';
}

QToolButton* TCalcForm::addButton(const char* name, int x, int y, int tag, const QString& caption,
                                  const QColor& color, int pixels, const QString& hint)
{
    auto* b = new QToolButton(pnlBASE);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, 30, 20);
    b->setText(caption);
    b->setProperty("tag", tag);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    f.setPixelSize(pixels);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, color);
    b->setPalette(p);
    // The tool tip is the part of the hint before "|".
    const QString shortHint = hint.section(u'|', 0, 0);
    if (!shortHint.isEmpty()) b->setToolTip(QString(shortHint).replace(u'\r', u'\n'));
    connect(b, &QToolButton::clicked, this, [this, b] { KeyClick(b); });
    return b;
}

void TCalcForm::KeyClick(QToolButton* button)
{
    const int tag = button->property("tag").toInt();
    if (tag >= 1 && tag <= 10) return FormKeyPress(button->text().at(0));
    switch (tag) {
    case kTagDecimal:
        return FormKeyPress(decimalSeparator());
    case 12:
        return FormKeyPress(u'=');
    case 13:
        return FormKeyPress(u'/');
    case 14:
        return FormKeyPress(u'*');
    case 15:
        return FormKeyPress(u'-');
    case 16:
        return FormKeyPress(u'+');
    case 17:
        return FormKeyPress(u'\b');
    case 18:
        return FormKeyPress(u'A');
    case 19:
        return FormKeyPress(u'C');
    case 20:
        return FormKeyPress(u'N');
    default:
        return;
    }
}

void TCalcForm::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TCalcForm::FormShow()
{
    CalcValue->SetValue(initialValue_); // a value the display refuses leaves 0
    setFocus();
}

void TCalcForm::ClearProc()
{
    CalcValue->SetValue(0);
    AsDecimals = false;
    DecimalCount = 0;
}

void TCalcForm::Cancel()
{
    CalcValue->SetValue(0);
    hide();
}

void TCalcForm::showError(const QString& text)
{
    inMessage_ = true;
    messageBox(text, CalcErrorCaption(), zelvar::platform::MB_OK | zelvar::platform::MB_ICONERROR, this);
    inMessage_ = false;
    if (isVisible()) activateWindow();
}

double TCalcForm::GetNumValue(double Value)
{
    const double whole = std::trunc(Value);
    const QString wholeText =
        (Value < 0 ? QStringLiteral("-") : QString()) + QString::number(std::abs(whole), 'f', 0);
    if (wholeText.size() >= 14) {
        showError(CalcOverflowText());
        ClearProc();
        ACC = 0;
        OP = u'+';
        return 0;
    }
    // N is the length of the fractional part's shortest text ("0.25" gives 4, "0" gives
    // 1), 9 from a length of 10 on: noise such as 0.1 + 0.2 goes, and a result with more
    // decimals than the display allows is refused by it (a beep, 0 shown).
    const int length = int(FloatToStr(Value - whole).size());
    const int n = length >= 10 ? 9 : length;
    DecimalCount = n;
    QString pattern = QStringLiteral("0");
    if (n > 0) pattern += u'.' + QString(n, u'0');
    QString text = FormatFloat(pattern, Value);
    text.replace(decimalSeparator(), u'.');
    const double result = text.toDouble();
    return result == 0 ? 0 : result;
}

void TCalcForm::FormKeyPress(QChar key)
{
    QString t = CalcValue->text();
    if (key.isDigit() && key.unicode() < 128) {
        if (AsDecimals) {
            if (DecimalCount >= CalcValue->Decimals()) return QApplication::beep();
            if (DecimalCount == 0) t += decimalSeparator();
            ++DecimalCount;
        }
        CalcValue->SetAsString(t + key);
        return;
    }
    if (key == decimalSeparator()) {
        if (AsDecimals) return QApplication::beep();
        AsDecimals = true;
        DecimalCount = 0;
        return;
    }
    switch (key.unicode()) {
    case u'\b':
        t.chop(1);
        if (t.trimmed().isEmpty()) t = QStringLiteral("0");
        if (!t.contains(decimalSeparator())) {
            DecimalCount = 0;
            AsDecimals = false;
        } else if (DecimalCount > 0) {
            --DecimalCount;
        }
        CalcValue->SetAsString(t);
        return;
    case u'\r':
    case u'=':
    case u'*':
    case u'+':
    case u'-':
    case u'/': {
        const double v = CalcValue->Value();
        if (OP == u'/' && v == 0) {
            showError(CalcDivideByZeroText());
            return FormKeyPress(u'C');
        }
        switch (OP.unicode()) {
        case u'+':
            ACC += v;
            break;
        case u'-':
            ACC -= v;
            break;
        case u'*':
            ACC *= v;
            break;
        case u'/':
            ACC /= v;
            break;
        }
        ClearProc();
        if (key == u'\r' || key == u'=') {
            CalcValue->SetValue(GetNumValue(ACC));
            ACC = 0;
            OP = u'+';
        } else {
            OP = key;
        }
        return;
    }
    case u'A':
        ClearProc();
        ACC = 0;
        OP = u'+';
        return;
    case u'C':
        ClearProc();
        OP = u'+';
        return;
    case u'N':
        if (CalcValue->Value() >= 0) {
            t.prepend(u'-');
            AsNegative = true;
        } else {
            t.remove(u'-');
            AsNegative = false;
        }
        CalcValue->SetAsString(t);
        return;
    default:
        return;
    }
}

void TCalcForm::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    switch (event->key()) {
    case Qt::Key_Escape:
        return Cancel();
    case Qt::Key_End:
        if (owner_) PostMessage(owner_, WM_POPUP_CALC_DONE);
        return;
    case Qt::Key_Delete:
        return ClearProc();
    case Qt::Key_F9:
        return FormKeyPress(u'N');
    case Qt::Key_Backspace:
        return FormKeyPress(u'\b');
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return FormKeyPress(u'\r');
    default:
        break;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        FormKeyPress(typed[0]);
}

bool TCalcForm::eventFilter(QObject* watched, QEvent* event)
{
    // Panel2MouseDown: a press on the background between the buttons cancels.
    if (watched == pnlBASE && event->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton || m->button() == Qt::RightButton) {
            Cancel();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TCalcForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) return Cancel();
    QFrame::mousePressEvent(event);
}

bool TCalcForm::event(QEvent* event)
{
    // Losing activation closes the form once the message loop runs; the owner hears nothing.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !inMessage_)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    return QFrame::event(event);
}

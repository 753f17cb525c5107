/*
 * Runs a date edit that holds two things side by side: the stored date and the text being typed.
 * Gaining focus switches the text to the editable layout and saves it for Esc; Enter or losing
 * focus checks the typed text against the calendar and the range before it becomes the stored
 * date. The calendar pop-up lives in a separately loaded library that reports back through
 * messages, on which the edit fetches the date picked. The focus flag decides layout, colour, font
 * and button, so it is set before the steps that read it.
 */
#include "components/InputDate.h"

#include "components/Kalu32Loader.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <cmath>

using zelvar::platform::FormatSettings;
using zelvar::platform::MessageEvent;

namespace {

// A day the calendar knows: years 1 to 9999.
bool isCalendarDate(TDateTime d)
{
    // The upper bound is the start of the day after 9999/12/31 and is itself excluded, so a time
    // of day on the last day still passes. isfinite turns away NaN and the infinities.
    return std::isfinite(d) && d >= EncodeDate(1, 1, 1) && d < EncodeDate(9999, 12, 31) + 1;
}

bool allDigits(const QString& s, int maxDigits)
{
    // The length limit keeps the toInt calls in TryEditTextToDate far from overflow. Comparing
    // with '0' and '9' admits ASCII digits alone, where QChar::isDigit would take those of other
    // scripts too.
    if (s.isEmpty() || s.size() > maxDigits) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The part of a hint after "|", or the whole hint.
QString longHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace

double RoundToDecimals(double x, int d)
{
    const double factor = std::pow(10.0, d);
    // Half a unit is added away from zero and trunc cuts the rest: 1.26 with d = 1 goes through
    // 12.6, 13.1 and 13 to 1.3. With d = 2, -0.004 goes through -0.4 and -0.9 to -0.
    double v = x * factor;
    v += x > 0 ? 0.5 : -0.5;
    const double r = std::trunc(v) / factor;
    return r == 0 ? 0 : r; // a size that rounds to nothing shows as 0, not -0
}

QPoint CalendarPopupPosition(const QRect& edit, const QRect& workArea, bool ctl3d)
{
    const int x = edit.x(), y = edit.y(), w = edit.width(), h = edit.height();
    const bool roomBelow = workArea.y() + workArea.height() >= y + h + 146;
    const bool roomRight = workArea.x() + workArea.width() >= x + 158;
    // A flat edit of 120 x 24 at (1800, 1000) in a 1920 x 1040 work area: 1920 is less than 1958,
    // so left is 1758 and the calendar ends at the edge of the area; 1040 is less than 1170, so
    // top is 856, just clear of the edit.
    const int left = roomRight ? (ctl3d ? x - 2 : x) : (ctl3d ? x + w - 166 : x + w - 162);
    const int top = roomBelow ? (ctl3d ? y + h - 1 : y + h + 1) : (ctl3d ? y - 146 : y - 144);
    return {left, top};
}

// ---- THintOut ----

QLabel* THintOut::panel() const
{
    if (!hintBar_) return nullptr;
    const QList<QLabel*> panels = hintBar_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return panelId_ >= 0 && panelId_ < panels.size() ? panels[panelId_] : nullptr;
}

void THintOut::show(const QString& hint) const
{
    if (!showHint_) return;
    if (QLabel* p = panel()) p->setText(longHint(hint));
}

void THintOut::clear() const
{
    if (QLabel* p = panel()) p->clear();
}

// ---- TDropdownButton ----

TDropdownButton::TDropdownButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TDropdownButton::SetButtonType(TButtonType value)
{
    buttonType_ = value;
    update();
}

void TDropdownButton::SetDownFlag(bool value)
{
    downFlag_ = value;
    update();
}

void TDropdownButton::mousePressEvent(QMouseEvent* event)
{
    // The flag goes up before the base class handles the press, and mouseReleaseEvent drops it
    // after clicked has been emitted; ButtonClick reads it in between.
    if (event->button() == Qt::LeftButton) SetDownFlag(true);
    QToolButton::mousePressEvent(event);
}

void TDropdownButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The click runs inside the release, while the flag still tells it came from the mouse.
    QToolButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) SetDownFlag(false);
}

void TDropdownButton::paintEvent(QPaintEvent*)
{
    QStylePainter sp(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (downFlag_) option.state |= QStyle::State_Sunken;
    sp.drawComplexControl(QStyle::CC_ToolButton, option);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    if (buttonType_ == btDropdown) {
        const int h = height() / 2;
        const QPoint corners[3] = {{11, h - 1}, {8, h + 2}, {5, h - 1}};
        p.drawPolygon(corners, 3);
    } else {
        const int q = width() / 4;
        // For a width of 16, q is 4 and r is 1, which puts the dots at x = 5, 9 and 13. r does not
        // fall below 1, so the dots stay visible on a narrow button.
        const int r = q > 3 ? q / 4 : 1;
        const int y = std::max(1, height() / 2);
        for (int i = 1; i <= 3; ++i)
            p.drawEllipse(QPoint(i * q + 1, y), r, r);
    }
}

// ---- TCustomInputDate ----

TCustomInputDate::TCustomInputDate(QWidget* parent) : QLineEdit(parent)
{
    colorOnDisabled_ = palette().color(QPalette::Button);
    colorOnFocus_ = colorOnNoFocus_ = palette().color(QPalette::Base);
    fontOnFocus_ = fontOnNoFocus_ = font();
    // Text composed by an input method would reach the edit without passing the character filter
    // in keyPressEvent.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    button_ = new TDropdownButton(this);
    button_->setObjectName(QStringLiteral("DropdownButton"));
    connect(button_, &QToolButton::clicked, this, &TCustomInputDate::ButtonClick);
    value_ = Today();
    showValueText();
    applyAutoSize();
    applyColor(colorOnNoFocus_);
    UpdateButton();
}

TCustomInputDate::~TCustomInputDate() = default;

QString TCustomInputDate::EditDateText(TDateTime d) const
{
    return FormatDateTime(dateFormat_ == dfLong ? QStringLiteral("yyyy/mm/dd") : QStringLiteral("yy/mm/dd"),
                          d);
}

bool TCustomInputDate::TryEditTextToDate(const QString& text, TDateTime& value)
{
    const QStringList parts = text.trimmed().split(FormatSettings().DateSeparator);
    if (parts.size() < 2 || parts.size() > 3) return false;
    int year = QDate::currentDate().year();
    int k = 0;
    if (parts.size() == 3) {
        if (!allDigits(parts[0], 4)) return false;
        year = parts[0].toInt();
        // A year of one or two digits goes through the pivot: 49 gives 2049, 50 gives 1950. Three
        // or four digits are taken as written, so "0049" is the year 49.
        if (parts[0].size() <= 2) year += year < kTwoDigitYearPivot ? 2000 : 1900;
        k = 1;
    }
    if (!allDigits(parts[k], 2) || !allDigits(parts[k + 1], 2)) return false;
    return TryEncodeDate(year, parts[k].toInt(), parts[k + 1].toInt(), value);
}

bool TCustomInputDate::textIsNull() const
{
    // Looks at the text in the edit, not at value_, which keeps its last date while the edit is
    // empty. Without AllowNullValue an empty text is simply an invalid date.
    return allowNullValue_ && text().isEmpty();
}

void TCustomInputDate::beep() const
{
    if (beepOnError_) QApplication::beep();
}

void TCustomInputDate::showValueText()
{
    // The focused text has the layout that TryEditTextToDate and SelectPart count on; the display
    // format may be one that cannot be read back.
    setText(focused_ ? EditDateText(value_) : FormatDateTime(displayFormat_, value_));
}

void TCustomInputDate::SetValue(TDateTime d)
{
    TDateTime stored = 0;
    // The date is stored as its edit text reads back, which drops the time of day and, under
    // dfShort, brings the year into 1950 to 2049. A refused date leaves value and text alone.
    // MinValue and MaxValue are not looked at here.
    if (!isCalendarDate(d) || !TryEditTextToDate(EditDateText(d), stored)) {
        beep();
        return;
    }
    value_ = stored;
    showValueText();
}

void TCustomInputDate::SetDateText(const QString& value)
{
    if (allowNullValue_ && value.isEmpty()) {
        setText(QString());
        return;
    }
    TDateTime d = 0;
    // The text is tested before anything changes, so a throw leaves the edit as it was.
    if (!TryEditTextToDate(value, d))
        throw EDateConvertError(QStringLiteral("'%1' is not a valid date").arg(value).toStdString());
    SetValue(d);
}

void TCustomInputDate::SetDateFormat(TDateFormat value)
{
    if (value == dateFormat_) return;
    dateFormat_ = value;
    SetValue(value_);
}

void TCustomInputDate::SetDisplayFormat(const QString& value)
{
    if (value == displayFormat_) return;
    displayFormat_ = value;
    SetValue(value_);
}

void TCustomInputDate::SetMaxValue(TDateTime x)
{
    if (!isCalendarDate(x) || x == maxValue_) return;
    // 0 removes the bound; a lower bound of 0 is no bound.
    if (x == 0 || minValue_ == 0 || x >= minValue_) {
        maxValue_ = x;
        return;
    }
    // With a minimum of 2024/06/10, a maximum of 2024/06/01 is refused and the maximum becomes
    // 2024/06/10, a range of one day. The handler runs before that assignment and still sees the
    // old maximum. value_ is not checked against the new bound.
    beep();
    if (OnInvalidRange) OnInvalidRange(this);
    maxValue_ = minValue_;
}

void TCustomInputDate::SetMinValue(TDateTime x)
{
    if (!isCalendarDate(x) || x == minValue_) return;
    if (x == 0 || maxValue_ == 0 || x <= maxValue_) {
        minValue_ = x;
        return;
    }
    beep();
    if (OnInvalidRange) OnInvalidRange(this);
    minValue_ = maxValue_;
}

bool TCustomInputDate::CheckDateText(const QString& s)
{
    TDateTime d = 0;
    if (textIsNull() || TryEditTextToDate(s, d)) return true;
    beep();
    SelectPart();
    if (OnInvalidEntry) OnInvalidEntry(this);
    return false;
}

bool TCustomInputDate::CheckDateRange(const QString& s)
{
    if (textIsNull()) return true;
    if (!CheckDateText(s)) return false;
    TDateTime d = 0;
    TryEditTextToDate(s, d);
    // Both bounds are inclusive, and a bound of 0 is skipped. An unreadable text has already been
    // reported by CheckDateText, so one failed check fires OnInvalidEntry or OnInvalidRange, not
    // both.
    if ((minValue_ != 0 && d < minValue_) || (maxValue_ != 0 && d > maxValue_)) {
        beep();
        SelectPart();
        if (OnInvalidRange) OnInvalidRange(this);
        return false;
    }
    return true;
}

bool TCustomInputDate::passesChecks()
{
    return CheckDateRange(text());
}

void TCustomInputDate::SelectPart()
{
    // The offsets count on two-digit months and days: in "2024/03/05" the month starts at 5 and
    // the day at 8, in "24/03/05" at 3 and 6.
    const bool longYear = dateFormat_ == dfLong;
    switch (selectType_) {
    case stNon:
        setCursorPosition(0);
        break;
    case stAll:
        selectAll();
        break;
    case stYear:
        setSelection(0, longYear ? 4 : 2);
        break;
    case stMonth:
        setSelection(longYear ? 5 : 3, 2);
        break;
    case stDay:
        setSelection(longYear ? 8 : 6, 2);
        break;
    }
}

// ---- look ----

void TCustomInputDate::applyColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TCustomInputDate::SetColorOnDisabled(const QColor& value)
{
    colorOnDisabled_ = value;
    if (!isEnabled()) applyColor(value);
}

void TCustomInputDate::SetColorOnFocus(const QColor& value)
{
    colorOnFocus_ = value;
    if (focused_ && isEnabled()) applyColor(value);
}

void TCustomInputDate::SetColorOnNoFocus(const QColor& value)
{
    colorOnNoFocus_ = value;
    if (!focused_ && isEnabled()) applyColor(value);
}

void TCustomInputDate::SetFontOnFocus(const QFont& value)
{
    fontOnFocus_ = value;
    if (focused_) setFont(value);
}

void TCustomInputDate::SetFontOnNoFocus(const QFont& value)
{
    fontOnNoFocus_ = value;
    if (!focused_) setFont(value);
}

void TCustomInputDate::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The setFont calls in doEnter and doExit arrive here as FontChange, so an auto-sized edit
    // takes the height of the font in use. For the colour, being disabled outranks the focus.
    if (event->type() == QEvent::EnabledChange)
        applyColor(!isEnabled() ? colorOnDisabled_ : focused_ ? colorOnFocus_ : colorOnNoFocus_);
    else if (event->type() == QEvent::FontChange)
        applyAutoSize();
}

void TCustomInputDate::SetAutoSize(bool value)
{
    autoSize_ = value;
    applyAutoSize();
}

void TCustomInputDate::applyAutoSize()
{
    if (autoSize_ && borderStyle_ == bsSingle) {
        setFixedHeight(sizeHint().height());
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void TCustomInputDate::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    setFrame(value == bsSingle);
    applyAutoSize();
    UpdateButton();
}

void TCustomInputDate::SetCtl3D(bool value)
{
    ctl3d_ = value;
    UpdateButton();
}

void TCustomInputDate::SetButtonStyle(TButtonStyle value)
{
    buttonStyle_ = value;
    UpdateButton();
}

void TCustomInputDate::UpdateButton()
{
    const bool visible = buttonStyle_ == bsAlways || (buttonStyle_ == bsOnFocus && focused_);
    if (!visible) {
        button_->hide();
        button_->resize(0, button_->height());
        setTextMargins(0, 0, 0, 0);
        update();
        return;
    }
    const int bw = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The bounds are those of the client area inside the border.
    const int frame = borderStyle_ == bsNone ? 0 : ctl3d_ ? 2 : 1;
    const int w = width(), h = height();
    // For a 120 x 24 edit and a scroll bar width of 16: with ctl3d, (99, 0, 17, 20) fits the 116 x
    // 20 client area and moves by 2 to (101, 2). Flat, (101, 1, 19, 23) is cut by the 118 x 22
    // client area to 17 x 21 and lands at (102, 2).
    QRect bounds;
    if (borderStyle_ == bsNone)
        bounds = QRect(w - bw, 0, bw, h);
    else if (ctl3d_)
        bounds = QRect(w - bw - 5, 0, bw + 1, h - 4);
    else
        bounds = QRect(w - bw - 3, 1, bw + 3, h - 1);
    const QRect client(0, 0, w - 2 * frame, h - 2 * frame);
    bounds = bounds.intersected(client).translated(frame, frame);
    button_->setGeometry(bounds);
    button_->show();
    setTextMargins(0, 0, bounds.width(), 0);
    update();
}

void TCustomInputDate::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    UpdateButton();
}

// ---- focus ----

void TCustomInputDate::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A failed exit also comes back here, through its queued setFocus. orgText_ and reportedText_
    // are left alone, so the return counts as the same visit.
    if (focused_) {
        // Back from another window (the calendar pop-up among them).
        if (selectType_ == stAll) selectAll();
        return;
    }
    focused_ = true;
    orgText_ = reportedText_ = textIsNull() ? QString() : EditDateText(value_);
    doEnter();
}

void TCustomInputDate::doEnter()
{
    errorFlag_ = false;
    // The text must be in the edit layout before ShowCalendarPopup reads it and before SelectPart
    // counts positions in it; setText would also drop a selection made earlier.
    setText(textIsNull() ? QString() : EditDateText(value_));
    applyColor(colorOnFocus_);
    setFont(fontOnFocus_);
    if (autoDropDown_) ShowCalendarPopup();
    hintOut_.show(toolTip());
    SelectPart();
    UpdateButton();
    if (OnEnter) OnEnter(this);
}

void TCustomInputDate::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Another window taking the activation (the calendar pop-up, a menu) is no leaving.
    const Qt::FocusReason reason = event->reason();
    if (!focused_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    if (!CheckDateRange(textIsNull() ? QString() : EditDateText(value_))) {
        // Queued, because Qt is still handing the focus to another widget at this point; the call
        // runs once that is finished. focused_ stays true, so focusInEvent does not start a new
        // visit.
        QMetaObject::invokeMethod(
            this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        return;
    }
    focused_ = false;
    doExit();
}

void TCustomInputDate::doExit()
{
    if (!passesChecks()) return;
    const bool null = textIsNull();
    if (!null) {
        TDateTime d = 0;
        TryEditTextToDate(text(), d);
        SetValue(d);
    }
    applyColor(isEnabled() ? colorOnNoFocus_ : colorOnDisabled_);
    setFont(fontOnNoFocus_);
    if (!null) showValueText();
    hintOut_.clear();
    UpdateButton();
    reportChange(null ? QString() : EditDateText(value_));
    if (OnExit) OnExit(this);
}

void TCustomInputDate::reportChange(const QString& current)
{
    if (current == reportedText_) return;
    // Noted before the handler runs, so a handler that leads back here with the same date does not
    // fire again.
    reportedText_ = current;
    if (OnChangeValue) OnChangeValue(this);
}

void TCustomInputDate::moveFocus(bool next)
{
    // The focus change leads to focusOutEvent, which runs the exit step.
    focusNextPrevChild(next);
}

// ---- keys ----

bool TCustomInputDate::event(QEvent* event)
{
    if (MessageEvent* m = MessageEvent::from(event)) {
        switch (m->msg) {
        case WM_POPUP_DATE_CHANGED:
            dateChanged();
            break;
        case WM_POPUP_DATE_DONE:
            dateDone();
            break;
        case WM_POPUP_CANCELLED:
            setText(orgText_);
            break;
        default:
            return QLineEdit::event(event);
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        // QWidget's event handling turns Tab into a focus change before keyPressEvent could see
        // it, so the check has to stand here. Tab with Ctrl or Alt is let through unchecked.
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !passesChecks()) {
            errorFlag_ = true;
            if (selectType_ == stAll) selectAll();
            k->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TCustomInputDate::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool altDown = key == Qt::Key_Down && mods == Qt::AltModifier;
    // Accepted first, so that a key refused below does not travel on to the parent, where Enter or
    // Esc could act on a dialog.
    event->accept();
    if (key == Qt::Key_F4 || altDown) {
        if (!isReadOnly()) {
            errorFlag_ = false;
            // Saved on opening, so Esc or a cancelled pop-up goes back to this text, not to the
            // one at entry.
            orgText_ = text();
            ShowCalendarPopup();
        }
        return;
    }
    if (key == Qt::Key_Escape) {
        errorFlag_ = false;
        setText(orgText_);
        selectAll();
        return;
    }
    // Deleting the whole text is a way out of a failed check, so it comes before the
    // keys that the error state refuses.
    if (key == Qt::Key_Delete && !isReadOnly() && selectedText() == text()) {
        errorFlag_ = false;
        setText(QString());
        return;
    }
    // Digits, paste and arrow moves stay refused until Esc, F4, Alt+Down, deleting the whole text
    // or a new entry into the edit clears the flag.
    if (errorFlag_) {
        beep();
        if (selectType_ == stAll) selectAll();
        return;
    }
    if (nextByArrowKey_ && (key == Qt::Key_Up || key == Qt::Key_Down) && !(mods & Qt::AltModifier)) {
        reportChange(text());
        moveFocus(key == Qt::Key_Down);
        return;
    }
    if (key == Qt::Key_Home && !isReadOnly()) {
        selectAll();
        return;
    }
    // PasteDate takes the clipboard as one whole date; QLineEdit's own paste would insert
    // characters that the filter below does not see.
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly()) PasteDate();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (!isReadOnly()) CutDate();
        return;
    }
    // Stands above the filter for Ctrl with a letter, which would otherwise swallow Ctrl+C.
    if (event->matches(QKeySequence::Copy)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (passesChecks()) {
            if (!textIsNull()) {
                TDateTime d = 0;
                TryEditTextToDate(text(), d);
                SetValue(d);
            }
            if (returnNext_) {
                moveFocus(true);
            } else {
                SelectPart();
                beep();
            }
        } else {
            errorFlag_ = true;
            if (selectType_ == stAll) selectAll();
        }
        return;
    }
    // Other shortcuts with Ctrl type control characters, which the edit refuses.
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) return;
    const QString typed = event->text();
    if (!typed.isEmpty() && typed[0] >= u' ') {
        const QChar c = typed[0];
        if (!((c >= u'0' && c <= u'9') || c == FormatSettings().DateSeparator)) return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- clipboard ----

void TCustomInputDate::PasteDate()
{
    orgText_ = text();
    const QString clip = QApplication::clipboard()->text().trimmed();
    TDateTime d = 0;
    // Tested first, since SetDateText throws on a text that is no date. A good date replaces the
    // whole text and becomes the value at once.
    if (TryEditTextToDate(clip, d))
        SetDateText(clip);
    else
        beep();
    SelectPart();
}

void TCustomInputDate::CutDate()
{
    cut();
    // Saved after the cut, unlike in PasteDate, so Esc does not bring the removed text back.
    orgText_ = text();
}

void TCustomInputDate::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The standard menu's actions are known by their names or by their shortcut texts.
    const auto is = [](QAction* action, const char* name, QKeySequence::StandardKey key) {
        return action->objectName() == QLatin1String(name) ||
               action->text().endsWith(QLatin1Char('\t') +
                                       QKeySequence(key).toString(QKeySequence::NativeText));
    };
    for (QAction* action : menu->actions()) {
        if (is(action, "edit-paste", QKeySequence::Paste)) {
            // The action's own slot is cut off first; otherwise the plain paste would run as well
            // as PasteDate.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TCustomInputDate::PasteDate);
        } else if (is(action, "edit-cut", QKeySequence::Cut)) {
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TCustomInputDate::CutDate);
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

// ---- the calendar pop-up ----

QPoint TCustomInputDate::PopupPosition() const
{
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect workArea = s ? s->availableGeometry() : QRect();
    return CalendarPopupPosition(onScreen, workArea, ctl3d_);
}

void TCustomInputDate::ShowCalendarPopup()
{
    TDateTime date = Today();
    // A text that is no date opens the calendar on the current value.
    if (!text().isEmpty() && !TryEditTextToDate(text(), date)) date = value_;
    // Destroying a QLibrary does not unload the library, so the calendar's code stays in memory
    // after this pointer goes.
    const std::unique_ptr<QLibrary> library = LoadKalu32Dll();
    if (!library) return;
    if (OnDropdown) OnDropdown(this);
    button_->SetDownFlag(true);
    if (auto show = kalu32Export<TShowCalpForm>(*library, "ShowCalpForm")) {
        const QPoint at = PopupPosition();
        // The call passes top before left, the reverse of QPoint's order.
        show(zelvar::platform::handleOf(this), at.y(), at.x(), date);
    }
}

void TCustomInputDate::ButtonClick()
{
    // The focus comes first because focusInEvent then puts the text into the edit layout, which
    // CheckDateText needs; an unfocused edit may show a format it cannot read.
    setFocus(Qt::MouseFocusReason);
    if (isReadOnly()) return;
    if (!text().isEmpty() && !CheckDateText(text())) return;
    orgText_ = text();
    if (button_->DownFlag()) ShowCalendarPopup();
}

void TCustomInputDate::dateChanged()
{
    const std::unique_ptr<QLibrary> library = LoadKalu32Dll();
    if (!library) return;
    auto getRetDate = kalu32Export<TGetRetDate>(*library, "GetRetDate");
    if (!getRetDate) return;
    const TDateTime d = getRetDate();
    TDateTime stored = 0;
    // The same read-back as in SetValue, but a bad date is ignored without a beep.
    if (!isCalendarDate(d) || !TryEditTextToDate(EditDateText(d), stored)) return;
    value_ = stored;
    showValueText();
    // Runs on each change message, so OnChangeValue can fire before the edit is left, once for
    // each new date.
    reportChange(EditDateText(value_));
    SelectPart();
}

void TCustomInputDate::dateDone()
{
    // No date is read here: dateChanged has the task of fetching it, and this step just closes the
    // pop-up.
    const std::unique_ptr<QLibrary> library = LoadKalu32Dll();
    if (!library) return;
    if (auto close = kalu32Export<TCloseCalpForm>(*library, "CloseCalpForm")) {
        button_->SetDownFlag(false);
        close();
    }
    if (selectType_ == stAll) selectAll();
}

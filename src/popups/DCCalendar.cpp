/*
 * Draws a month as a title, weekday names and six week rows, and lets keys, mouse and a month
 * selector move the date. FDate holds date and time, FAnchor the fixed end of a multi-day
 * selection, and FUnderMouseDay the marked day, counted from the 1st of the shown month. SetDate,
 * or a multi-select press directly, leads to UpdateAfterChange, which settles the anchor, repaints
 * and raises OnChange. Cell positions come from grid_, so applyBounds has to run when the edge,
 * the week number column, the size or the font changes. Execute shows the same widget in a modal
 * form.
 */
#include "popups/DCCalendar.h"

#include <QCursor>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace {

// A TDateTime counts days from 30 December 1899, with the time as the fraction. Flooring drops the
// time before day 0 as well: 45000.75 gives 15 March 2023, and -0.25 gives 29 December 1899.
QDate dayDate(TDateTime value)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(value)));
}

} // namespace

TDCCalendar::TDCCalendar(QWidget* parent) : QWidget(parent)
{
    const QPalette pal = palette();
    color_ = pal.color(QPalette::Base);
    fontColor_ = pal.color(QPalette::Text);
    FColors[0] = pal.color(QPalette::HighlightedText);
    FColors[1] = pal.color(QPalette::Highlight);
    FColors[2] = pal.color(QPalette::WindowText);
    FColors[3] = pal.color(QPalette::Button);
    FColors[4] = pal.color(QPalette::Disabled, QPalette::Text);
    FColors[5] = QColor(0x80, 0, 0);
    FColors[6] = QColor(0, 0, 0xFF);
    FColors[7] = QColor(0xFF, 0, 0);
    FColors[8] = QColor(0xFF, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt then leaves the background alone, so paintEvent has to cover the whole widget itself,
    // blank cells and margins included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FDate = FAnchor = Today();
    grid_.Offset1stDay = FirstWeekdayOfMonth(Year(), Month());
    IsMonthChg = true;
    UpdateAfterChange();
    resize(100, 100);
    applyBounds();
    FPopup = std::make_unique<TPopupSelector>(this);
    FPopup->OnCloseUp = [this](bool accept) { CloseUp(accept); };
    FPopup->Colors = [this](int which) {
        const QColor colors[] = {color_, fontColor_, FColors[ciSelBack - 1], FColors[ciSelFont - 1]};
        return colors[std::clamp(which, 0, 3)];
    };
}

TDCCalendar::~TDCCalendar()
{
    // The callback captures this. It is cleared so that a close-up while the selector is being
    // destroyed cannot reach a calendar that is half torn down.
    if (FPopup) FPopup->OnCloseUp = nullptr;
}

// Moves this very widget into a modal form on the stack and back again. keyPressEvent and
// mouseReleaseEvent end the form through PopupForm. On cancel the date held on entry goes back
// through SetDate, so OnChange hears of it if the date had moved.
bool TDCCalendar::Execute(int X, int Y)
{
    InDialogMode = true;
    const TDateTime saved = FDate;
    QWidget* savedParent = parentWidget();
    const QRect savedGeometry = geometry();
    const bool wasVisible = isVisible();
    QDialog form(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    form.setObjectName(QStringLiteral("PopupForm"));
    PopupForm = &form;
    auto* frame = new QFrame(&form); // the thin border of dialog mode
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetEdgeDepth(0);
    setParent(frame);
    move(1, 1);
    show();
    frame->setGeometry(0, 0, width() + 2, height() + 2);
    form.setFixedSize(frame->size());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    if (X + form.width() > area.right() + 1) X = area.right() + 1 - form.width();
    if (Y + form.height() > area.bottom() + 1) Y = area.bottom() + 1 - form.height();
    form.move(X, Y);
    setFocus();
    const bool ok = form.exec() == QDialog::Accepted;
    hide();
    // This must happen before the form goes out of scope: a parent deletes its children, and the
    // calendar would go with it.
    setParent(savedParent);
    SetEdgeDepth(1);
    setGeometry(savedGeometry);
    if (wasVisible) show();
    if (!ok) SetDate(saved);
    PopupForm = nullptr;
    InDialogMode = false;
    return ok;
}

void TDCCalendar::DropDown()
{
    if (FPopupVisible) return;
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
    FPopup->SetDate(FDate);
    FPopup->Show(grid_.Cell(-int(grid_.WeekNum), 0).united(grid_.Cell(6, 0)));
    // Set after Show, so a focus loss raised while the selector opens does not make focusOutEvent
    // close it again.
    FPopupVisible = true;
}

void TDCCalendar::CloseUp(bool Accept)
{
    if (!FPopupVisible) return;
    // Cleared before Hide, so a second call made while the selector closes returns at the guard
    // above.
    FPopupVisible = false;
    FPopup->Hide();
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
    if (!Accept) return;
    const QDate chosen = dayDate(FPopup->Date());
    // The day is cut to the length of the chosen month: from 31 January, choosing February 2023
    // gives the 28th. The fraction of FDate is added back to keep the time of day.
    const int day = std::min(Day(), DaysOfMonth(chosen.year(), chosen.month()));
    SetDate(EncodeDate(chosen.year(), chosen.month(), day) + (FDate - std::floor(FDate)));
}

// ---- date ----

int TDCCalendar::Year() const
{
    return dayDate(FDate).year();
}

int TDCCalendar::Month() const
{
    return dayDate(FDate).month();
}

int TDCCalendar::Day() const
{
    return dayDate(FDate).day();
}

void TDCCalendar::SetYear(int value)
{
    const int year = std::max(1, value);
    SetDate(EncodeDate(year, Month(), std::min(Day(), DaysOfMonth(year, Month()))) +
            (FDate - std::floor(FDate)));
}

void TDCCalendar::SetMonth(int value)
{
    const int month = std::clamp(value, 1, 12);
    SetDate(EncodeDate(Year(), month, std::min(Day(), DaysOfMonth(Year(), month))) +
            (FDate - std::floor(FDate)));
}

void TDCCalendar::SetDay(int value)
{
    const int day = std::clamp(value, 1, DaysOfMonth(Year(), Month()));
    SetDate(EncodeDate(Year(), Month(), day) + (FDate - std::floor(FDate)));
}

void TDCCalendar::SetDate(TDateTime value)
{
    // The time counts as well: the same day with another time is a change and raises OnChange.
    if (value == FDate) return;
    // The old range is taken before FDate moves, since StartDate and FinishDate read it.
    // UpdateAfterChange needs it to repaint the days that lose their selection.
    oldStart_ = StartDate();
    oldFinish_ = FinishDate();
    FOldDate = FDate;
    FDate = value;
    const QDate a = dayDate(FOldDate), b = dayDate(FDate);
    IsMonthChg = a.year() != b.year() || a.month() != b.month();
    UpdateAfterChange();
}

// Expects FDate, IsMonthChg and, within the same month, oldStart_ and oldFinish_ to be set. The
// anchor and FUnderMouseDay are settled before the new range is worked out, as StartDate and
// FinishDate depend on both. OnChange comes last, so a handler sees the finished state.
void TDCCalendar::UpdateAfterChange()
{
    if (FMultiSelect && !IsMonthChg && !ContinueSelect) invalidateRange(oldStart_, oldFinish_);
    if (!InSelectMode) FAnchor = FDate;
    FUnderMouseDay = Day();
    if (IsMonthChg) {
        grid_.Offset1stDay = FirstWeekdayOfMonth(Year(), Month());
        update();
    } else {
        invalidateRange(oldStart_, oldFinish_);
        invalidateRange(StartDate(), FinishDate());
    }
    DoChange();
}

void TDCCalendar::DoChange()
{
    if (OnChange) OnChange(this, FDate);
}

void TDCCalendar::DoCalendarClick()
{
    if (OnCalendarClick) OnCalendarClick(this, FDate);
}

// Numbers outside the month run on into its neighbours: in March 2023, 0 is 28 February, -2 is 26
// February and 32 is 1 April. The result is at midnight.
TDateTime TDCCalendar::DateOfDay(int d) const
{
    return EncodeDate(Year(), Month(), 1) + (d - 1);
}

bool TDCCalendar::ValidDay(int d) const
{
    return ((FOptions & caShowPrevMonth) || d > 0) &&
           ((FOptions & caShowNextMonth) || d <= DaysOfMonth(Year(), Month()));
}

// The range starts at the anchor unless the date lies before it. In that case, while selecting, a
// marked day earlier than the date takes its place; -100 stands for a pointer outside the days and
// is left out. SelectionStart then applies the select type.
TDateTime TDCCalendar::StartDate() const
{
    TDateTime start;
    if (FAnchor <= FDate)
        start = FAnchor;
    else if (InSelectMode && FUnderMouseDay > -100 && FUnderMouseDay < Day())
        start = DateOfDay(FUnderMouseDay);
    else
        start = FDate;
    return SelectionStart(std::floor(start), FSelectType);
}

TDateTime TDCCalendar::FinishDate() const
{
    TDateTime finish;
    // Mirrors StartDate. The -100 mark needs no test here, as it cannot be greater than Day().
    if (FAnchor > FDate)
        finish = FAnchor;
    else if (InSelectMode && FUnderMouseDay > Day())
        finish = DateOfDay(FUnderMouseDay);
    else
        finish = FDate;
    return SelectionFinish(std::floor(finish), FSelectType);
}

bool TDCCalendar::IsSelected(TDateTime d) const
{
    d = std::floor(d);
    if (FMultiSelect) return StartDate() <= d && d <= FinishDate();
    return SelectionStart(std::floor(FDate), FSelectType) <= d &&
           d <= SelectionFinish(std::floor(FDate), FSelectType);
}

QString TDCCalendar::HolidayName() const
{
    QString name;
    holidays_.Find(Year(), Month(), Day(), &name);
    return name;
}

// ---- properties ----

void TDCCalendar::SetColor(int index, const QColor& value)
{
    if (index < 1 || index > 9) return;
    FColors[index - 1] = value;
    update();
}

void TDCCalendar::SetBackColor(const QColor& value)
{
    color_ = value;
    update();
}

void TDCCalendar::SetFontColor(const QColor& value)
{
    fontColor_ = value;
    update();
}

void TDCCalendar::SetOptions(TCalendarOptions value)
{
    // The exclusive or leaves the bits that differ. The week number column changes the number of
    // columns, so the cells are measured again; for the other options a repaint is enough.
    const bool weekNumChanged = (value ^ FOptions) & caShowWeekNum;
    FOptions = value;
    if (weekNumChanged) applyBounds();
    update();
}

void TDCCalendar::SetSelectType(TCaSelectType value)
{
    FSelectType = value;
    update();
}

void TDCCalendar::SetMultiSelect(bool value)
{
    FMultiSelect = value;
    if (!value) FAnchor = FDate;
    update();
}

void TDCCalendar::SetAutoSize(bool value)
{
    FAutoSize = value;
    if (!value) {
        // Auto-size fixes both the minimum and the maximum through setFixedSize, so both have to
        // be opened before the widget can be resized freely.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    applyBounds();
}

void TDCCalendar::SetEdgeDepth(int value)
{
    edgeDepth_ = std::max(0, value);
    applyBounds();
    update();
}

void TDCCalendar::Loaded()
{
    TCalendarSettings s;
    if (LoadCalendarSettings(s)) {
        color_ = s.Color;
        fontColor_ = s.FontColor;
        FColors[ciSelBack - 1] = s.SelBackColor;
        FColors[ciSelFont - 1] = s.SelFontColor;
        FColors[ciTitleBack - 1] = s.TitleBackColor;
        FColors[ciTitleFont - 1] = s.TitleFontColor;
        FColors[ciToday - 1] = s.TodayColor;
        FColors[ciOtherMonth - 1] = s.OtherMonthColor;
        FColors[ciSunday - 1] = s.SundayColor;
        FColors[ciSaturday - 1] = s.SaturdayColor;
        FColors[ciHoliday - 1] = s.HolidayColor;
        FHolidayFile = s.HolidayFile;
        SetOptions(s.Options);
    }
    // Done with or without a Calendar.xml, using the options in force now. Turning on
    // caUseHolidayColor later through SetOptions does not read the list, so it has to be set
    // before this call.
    TCalendarSettings forHolidays;
    forHolidays.Options = FOptions;
    forHolidays.HolidayFile = FHolidayFile;
    LoadHolidayFile(forHolidays, holidays_);
    update();
}

// ---- geometry ----

void TDCCalendar::applyBounds()
{
    grid_.Edge = edgeDepth_;
    grid_.WeekNum = FOptions & caShowWeekNum;
    // With auto-size the font decides the cell and the cell decides the widget; the resize event
    // this may cause measures the same sizes again and so ends there. Otherwise the widget's size
    // is divided into cells, which stay at least 1 pixel wide and high.
    if (FAutoSize) {
        const QFontMetrics fm(font());
        grid_.CellW = fm.horizontalAdvance(QLocale().dayName(3, QLocale::ShortFormat)) + 8;
        grid_.CellH = fm.height() + 4;
        setFixedSize(grid_.ControlSize());
    } else {
        const QSize cell = CellSizeFor(size(), edgeDepth_, grid_.WeekNum);
        grid_.CellW = std::max(1, cell.width());
        grid_.CellH = std::max(1, cell.height());
    }
}

void TDCCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyBounds();
}

void TDCCalendar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyBounds();
        update();
    }
}

QRect TDCCalendar::DaysArea() const
{
    // Rows 0 and 1 are the title and the weekday names, and column -1 holds the week numbers, so
    // none of them count as days.
    return grid_.Cell(0, 2).united(grid_.Cell(6, 7));
}

void TDCCalendar::invalidateDay(int d)
{
    update(grid_.DayCell(d));
}

// The week rows that hold any day of the range (neighbours take part in the
// elliptic selection, so whole rows are repainted).
void TDCCalendar::invalidateRange(TDateTime from, TDateTime to)
{
    // Cells are numbered 0 to 41 from the top left day. With Offset1stDay 3 the 10th is cell 12,
    // so week row 1, which is grid row 3.
    const TDateTime first = DateOfDay(1 - grid_.Offset1stDay);
    const int a = std::clamp(int(std::floor(from) - first), 0, 41);
    const int b = std::clamp(int(std::floor(to) - first), 0, 41);
    // Clamping alone would turn a range wholly before the grid into cell 0, and one wholly after
    // it into cell 41, so both are dropped here.
    if (std::floor(to) < first || std::floor(from) > first + 41) return;
    for (int row = a / 7; row <= b / 7; ++row)
        update(grid_.Cell(-1, row + 2).united(grid_.Cell(6, row + 2)));
}

// ---- painting ----

QString TDCCalendar::titleText() const
{
    const QLocale locale;
    const QString month =
        locale.monthName(Month(), (FOptions & caUseShortTitle) ? QLocale::ShortFormat : QLocale::LongFormat);
    return QStringLiteral("%1 %2").arg(month).arg(Year());
}

void TDCCalendar::drawDayCell(QPainter& p, const QRect& cell, const QString& text, TDateTime d,
                              const QColor& selText, const QColor& normalText)
{
    if (!IsSelected(d)) {
        p.fillRect(cell, color_);
        p.setPen(normalText);
        p.drawText(cell, Qt::AlignCenter, text);
    } else if (!(FOptions & caUseEllipticSelection) || (IsSelected(d - 1) && IsSelected(d + 1))) {
        p.fillRect(cell, FColors[ciSelBack - 1]);
        p.setPen(selText);
        p.drawText(cell, Qt::AlignCenter, text);
    } else {
        // One end of an elliptic selection: the half facing a selected neighbour is filled, the
        // other keeps the background, and an ellipse goes on top. For the 10th to the 12th, the
        // 10th is filled on the right and the 12th on the left; a single day shows the ellipse
        // alone. An odd pixel goes to the right half, so a width of 23 splits into 11 and 12.
        const int half = cell.width() / 2;
        p.fillRect(QRect(cell.left(), cell.top(), half, cell.height()),
                   IsSelected(d - 1) ? FColors[ciSelBack - 1] : color_);
        p.fillRect(QRect(cell.left() + half, cell.top(), cell.width() - half, cell.height()),
                   IsSelected(d + 1) ? FColors[ciSelBack - 1] : color_);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(FColors[ciSelBack - 1]);
        p.setBrush(FColors[ciSelBack - 1]);
        p.drawEllipse(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(selText);
        p.drawText(cell, Qt::AlignCenter, text);
    }
    // The focus mark: a dotted frame on the marked day.
    const int day = int(std::floor(d) - std::floor(DateOfDay(1))) + 1;
    // FUnderMouseDay uses the same count from the 1st, so the frame can also sit on a neighbour
    // month's day while the button is down.
    if (FFocused && (FOptions & caDrawFocus) && day == FUnderMouseDay) {
        QPen pen(fontColor_, 1, Qt::CustomDashLine);
        pen.setDashPattern({1, 1});
        p.setPen(pen);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void TDCCalendar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setFont(font());
    const QRect clip = event->rect();
    const int E = edgeDepth_;
    const QPalette pal = palette();
    const int weekCols = grid_.WeekNum ? 1 : 0;
    const QRect gridArea(E, E, (7 + weekCols) * grid_.CellW, 8 * grid_.CellH);

    // 1. the sunken edge
    for (int i = 0; i < E; ++i) {
        const QRect r = rect().adjusted(i, i, -i - 1, -i - 1);
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    // 2. title
    const QRect title(gridArea.left(), gridArea.top(), gridArea.width(), grid_.CellH);
    if (title.intersects(clip)) {
        p.fillRect(title, FColors[ciTitleBack - 1]);
        p.setPen(FColors[ciTitleFont - 1]);
        p.drawText(title, Qt::AlignCenter, titleText());
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(title.topLeft(), title.topRight());
        p.drawLine(title.topLeft(), title.bottomLeft());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(title.bottomLeft(), title.bottomRight());
        p.drawLine(title.topRight(), title.bottomRight());
    }
    // 3. weekday names
    const QRect names(E, E + grid_.CellH, width() - 2 * E, grid_.CellH);
    if (names.intersects(clip)) {
        p.fillRect(names, color_);
        p.setPen(fontColor_);
        const QLocale locale;
        // Column 0 is Sunday, which QLocale numbers 7; Monday to Saturday have the numbers of
        // their columns, 1 to 6.
        for (int c = 0; c < 7; ++c)
            p.drawText(grid_.Cell(c, 1), Qt::AlignCenter,
                       locale.dayName(c == 0 ? 7 : c, QLocale::ShortFormat));
        p.setPen(pal.color(QPalette::Dark));
        const int y = names.bottom();
        p.drawLine(E + weekCols * grid_.CellW + 5, y, gridArea.right() - 5, y);
    }
    // 4. week numbers
    if (grid_.WeekNum) {
        const QRect column = grid_.Cell(-1, 2).united(grid_.Cell(-1, 7));
        if (column.intersects(clip)) {
            p.fillRect(column, color_);
            for (int i = 0; i < 6; ++i) {
                bool other = false;
                const int n = ShownWeekNumber(Year(), Month(), i, &other);
                p.setPen(other ? FColors[ciOtherMonth - 1] : fontColor_);
                p.drawText(grid_.Cell(-1, i + 2), Qt::AlignCenter, QString::number(n));
            }
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(column.right(), column.top() + 5, column.right(), column.bottom() - 5);
        }
    }
    // 5. and 6. neighbour months
    const int days = DaysOfMonth(Year(), Month());
    const TDateTime firstOfPrev = IncCalendarMonths(DateOfDay(1), -1);
    const int prevDays = DaysOfMonth(dayDate(firstOfPrev).year(), dayDate(firstOfPrev).month());
    // Runs over the 42 cells and skips the month's own days. For March 2023 with Offset1stDay 3 it
    // goes from -2 to 39: -2 shows 28 - 2 = 26, and 32 shows 32 - 31 = 1.
    for (int d = 1 - grid_.Offset1stDay; d <= 42 - grid_.Offset1stDay; ++d) {
        if (d >= 1 && d <= days) continue;
        const QRect cell = grid_.DayCell(d);
        if (!cell.intersects(clip)) continue;
        const bool shown = d < 1 ? (FOptions & caShowPrevMonth) : (FOptions & caShowNextMonth);
        if (!shown) {
            p.fillRect(cell, color_);
            continue;
        }
        const int number = d < 1 ? prevDays + d : d - days;
        drawDayCell(p, cell, QString::number(number), DateOfDay(d), FColors[ciOtherMonth - 1],
                    FColors[ciOtherMonth - 1]);
    }
    // 7. the month's days
    const TDateTime today = Today();
    for (int d = 1; d <= days; ++d) {
        QRect cell = grid_.DayCell(d);
        if (!cell.intersects(clip)) continue;
        const TDateTime date = DateOfDay(d);
        const QString text = QString::number(d);
        // Drawn in the plain font colour first and again below for weekends and holidays. The last
        // drawing wins, so a holiday on a Sunday takes the holiday colour.
        drawDayCell(p, cell, text, date, FColors[ciSelFont - 1], fontColor_);
        if ((FOptions & caShowToday) && date == today) {
            p.setPen(QPen(FColors[ciToday - 1], 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
            // The 2 pixel pen covers the outer 2 pixels of the cell; the smaller cell keeps the
            // redraws below from painting over that frame.
            cell.adjust(2, 2, -2, -2);
        }
        // Qt counts Monday as 1 and Sunday as 7, so the remainder makes Sunday 0 and leaves
        // Saturday 6.
        const int weekday = dayDate(date).dayOfWeek() % 7;
        if ((FOptions & caUseSaturdayColor) && weekday == 6)
            drawDayCell(p, cell, text, date, FColors[ciSelFont - 1], FColors[ciSaturday - 1]);
        if ((FOptions & caUseSundayColor) && weekday == 0)
            drawDayCell(p, cell, text, date, FColors[ciSelFont - 1], FColors[ciSunday - 1]);
        if ((FOptions & caUseHolidayColor) && holidays_.Find(Year(), Month(), d))
            drawDayCell(p, cell, text, date, FColors[ciSelFont - 1], FColors[ciHoliday - 1]);
    }
    // 8. what lies right of and below the grid
    const QRect inner = rect().adjusted(E, E, -E, -E);
    // Cells have whole-pixel sizes, so a strip can remain. With the grid ending at pixel 160 and
    // the inside at 162, pixels 161 and 162 are filled.
    if (inner.right() > gridArea.right())
        p.fillRect(QRect(gridArea.right() + 1, E, inner.right() - gridArea.right(), inner.height()), color_);
    if (inner.bottom() > gridArea.bottom())
        p.fillRect(QRect(E, gridArea.bottom() + 1, inner.width(), inner.bottom() - gridArea.bottom()),
                   color_);
}

// ---- keys and mouse ----

bool TDCCalendar::event(QEvent* event)
{
    // The arrow keys and Tab-less navigation belong to the calendar.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            // Accepting makes Qt deliver the key as a key press rather than run a shortcut bound
            // to it.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TDCCalendar::keyPressEvent(QKeyEvent* event)
{
    if (IsMouseDown) return;
    if (FPopupVisible) {
        // The selector is steered from here while it is open: the page keys step it by 4, the
        // arrows by 1, and keys not listed are swallowed.
        event->accept();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return CloseUp(true);
        case Qt::Key_Escape:
        case Qt::Key_F2:
            return CloseUp(false);
        case Qt::Key_PageUp:
            return FPopup->Step(-4);
        case Qt::Key_PageDown:
            return FPopup->Step(4);
        case Qt::Key_Up:
            return FPopup->Step(-1);
        case Qt::Key_Down:
            return FPopup->Step(1);
        default:
            return;
        }
    }
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    // Set before the SetDate below, since UpdateAfterChange leaves the anchor in place in select
    // mode. That is how Shift with an arrow key extends the range.
    InSelectMode = ContinueSelect = FMultiSelect && shift;
    const int key = event->key();
    TDateTime to = FDate;
    bool handled = true;
    if ((mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            if (!InDialogMode || !PopupForm) return QWidget::keyPressEvent(event);
            event->accept();
            return key == Qt::Key_Escape ? PopupForm->reject() : PopupForm->accept();
        case Qt::Key_PageUp:
            to = IncCalendarMonths(FDate, -1);
            break;
        case Qt::Key_PageDown:
            to = IncCalendarMonths(FDate, 1);
            break;
        case Qt::Key_Home:
            to = DateOfDay(1) + (FDate - std::floor(FDate));
            break;
        case Qt::Key_End:
            to = DateOfDay(DaysOfMonth(Year(), Month())) + (FDate - std::floor(FDate));
            break;
        case Qt::Key_Left:
            to = IncCalendarDays(FDate, -1);
            break;
        case Qt::Key_Right:
            to = IncCalendarDays(FDate, 1);
            break;
        case Qt::Key_Up:
            to = IncCalendarDays(FDate, -7);
            break;
        case Qt::Key_Down:
            to = IncCalendarDays(FDate, 7);
            break;
        case Qt::Key_F2:
            DropDown();
            break;
        default:
            handled = false;
        }
    } else if (mods == Qt::ControlModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        to = IncCalendarYears(FDate, key == Qt::Key_PageUp ? -1 : 1);
    } else {
        handled = false;
    }
    if (!handled) return QWidget::keyPressEvent(event);
    event->accept();
    SetDate(to);
}

// After a change of month the same day lies in another cell. Taking the pointer there keeps it on
// the chosen day; otherwise the next mouse move would pick a different one.
void TDCCalendar::movePointerTo(int day)
{
    QCursor::setPos(mapToGlobal(grid_.DayCell(day).center()));
}

void TDCCalendar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    if (!hasFocus()) return;
    const QPoint pos = event->position().toPoint();
    const QRect title = grid_.Cell(-grid_.WeekNum, 0).united(grid_.Cell(6, 0));
    if (FPopupVisible) {
        CloseUp(false);
    } else if (title.contains(pos)) {
        DropDown();
    } else if (DaysArea().contains(pos)) {
        // Reported before the date moves, so the handler is given the old date. The pressed day is
        // set below in multi-select, or else at the release.
        DoCalendarClick();
        IsMouseDown = true;
        const int day = grid_.DayAt(pos);
        const int old = FUnderMouseDay;
        FUnderMouseDay = day;
        invalidateDay(old);
        invalidateDay(day);
        if (FMultiSelect && ValidDay(day)) {
            // SetDate is bypassed because it returns early when the pressed day is already the
            // date, while the anchor has to move there in any case. UpdateAfterChange does not
            // move it while InSelectMode is set.
            InSelectMode = true;
            oldStart_ = StartDate();
            oldFinish_ = FinishDate();
            FOldDate = FDate;
            FDate = DateOfDay(day);
            FAnchor = FDate;
            // FDate already holds the new day, so the month's length comes from FOldDate: 32 in a
            // month of 31 days is a change of month.
            IsMonthChg = day < 1 || day > DaysOfMonth(dayDate(FOldDate).year(), dayDate(FOldDate).month());
            UpdateAfterChange();
            movePointerTo(Day());
        }
    }
    QWidget::mousePressEvent(event);
}

void TDCCalendar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const bool inDays = DaysArea().contains(pos);
    QString hint;
    if (inDays) {
        const QDate d = dayDate(DateOfDay(grid_.DayAt(pos)));
        holidays_.Find(d.year(), d.month(), d.day(), &hint);
    }
    setToolTip(hint);
    if (IsMouseDown) {
        const int old = FUnderMouseDay;
        FUnderMouseDay = inDays ? grid_.DayAt(pos) : -100;
        if (old != FUnderMouseDay) {
            invalidateDay(old);
            invalidateDay(FUnderMouseDay);
        }
        if (InSelectMode) {
            ContinueSelect = true;
            // The test against FDate also stops movePointerTo from feeding itself, since the move
            // it causes lands on the day just set.
            if (inDays && ValidDay(FUnderMouseDay) && DateOfDay(FUnderMouseDay) != std::floor(FDate)) {
                SetDate(DateOfDay(FUnderMouseDay));
                movePointerTo(Day());
            }
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TDCCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsMouseDown) {
        IsMouseDown = false;
        const QPoint pos = event->position().toPoint();
        const int day = grid_.DayAt(pos);
        if (DaysArea().contains(pos) && ValidDay(day)) {
            // Select mode is still on here, so a dragged range keeps its anchor; clearing the
            // flags before this call would shrink it to one day.
            SetDate(DateOfDay(day) + (FDate - std::floor(FDate)));
            if (InDialogMode && PopupForm) PopupForm->accept();
        } else {
            // Released outside the selectable days: the date stays, and the mark goes back to it.
            const int old = FUnderMouseDay;
            FUnderMouseDay = Day();
            invalidateDay(old);
            invalidateDay(FUnderMouseDay);
        }
    }
    QWidget::mouseReleaseEvent(event);
    InSelectMode = false;
    ContinueSelect = false;
}

void TDCCalendar::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    FFocused = true;
    invalidateDay(Day());
}

void TDCCalendar::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Closed without change, and the focus stays where it went. The selector's own
    // window taking the activation (platforms that give it to a tool window) is no
    // loss of the focus.
    const bool toSelector = event->reason() == Qt::ActiveWindowFocusReason && FPopup->isVisible();
    if (FPopupVisible && !toSelector) {
        // CloseUp is not used here, as it would take the focus back.
        FPopupVisible = false;
        FPopup->Hide();
    }
    FFocused = false;
    invalidateDay(Day());
}

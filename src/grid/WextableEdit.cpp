/*
 * Runs the edit field that the grid lays over its current cell, together with the floating list it
 * can drop down. UpdateContents picks a style from the column and loads the text. A key then
 * passes through ListKeys, the open list, KeyDown and KeyPress, and reaches QLineEdit only if none
 * of them takes it. The list hands its value back through CloseUp, while the calculator and
 * calendar answer later with messages that event() turns into cell writes. focusInEvent stores the
 * cell's text in orgText_, which Esc restores and focusOutEvent compares to report a change.
 */
#include "grid/WextableEdit.h"

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

using zelvar::grid::beep;

namespace {

// The calculator's exports as the library has them.
using ShowCalcFormFn = void (*)(void* ownerWnd, std::int32_t decimals, std::int32_t top, double value,
                                std::int32_t left);
using GetRetValueFn = double (*)();

// Counts milliseconds from the first call, which returns about 0. The 32-bit value wraps after
// some 49 days, so ticks may only be compared by unsigned subtraction, as SearchChar does.
std::uint32_t systemTickCount()
{
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return std::uint32_t(timer.elapsed());
}

// The number of UTF-16 units that hold the first `bytes` Shift-JIS bytes; a
// double-byte character that the count reaches into is taken whole.
int unitsForBytes(const QString& text, int bytes)
{
    // With "aあb" and 2 bytes, "a" brings the count to 1 and "あ" to 3, so the result is 2 units. A
    // surrogate pair is stepped over as one character and is never split.
    int units = 0;
    int counted = 0;
    while (units < text.size() && counted < bytes) {
        const int step = text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
        counted += int(zelvar::platform::sjisLength(text.mid(units, step)));
        units += step;
    }
    return units;
}

} // namespace

// --- TPopupListbox ------------------------------------------------------------

TPopupListbox::TPopupListbox(TWextableInplaceEdit* editor)
    : QListWidget(nullptr), TickCount(systemTickCount), editor_(editor)
{
    // The list must not take the focus: the editor keeps it, receives every key and passes on
    // those meant for the list.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
}

int TPopupListbox::ItemHeight() const
{
    // DropDown uses this both for the size hint of each row and for the window height, so the two
    // agree.
    return std::max(11, fontMetrics().height() + 2);
}

// Up and Down write the new row's text into the editor at once, whereas typed characters only move
// the current row and leave the text to CloseUp(true).
void TPopupListbox::ListKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (count() == 0) return;
        // With no current row (-1) both keys go to row 0; otherwise the row stops at either end
        // without wrapping.
        int row = currentRow();
        if (key == Qt::Key_Up)
            row = row <= 0 ? 0 : row - 1;
        else
            row = row < 0 ? 0 : std::min(row + 1, count() - 1);
        editor_->setText(item(row)->text());
        editor_->selectAll();
        setCurrentRow(row);
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty()) SearchChar(text[0]);
}

void TPopupListbox::SearchChar(QChar c)
{
    // Backspace drops the whole search text, not just its last character.
    if (c == u'\b' || c == QChar(27)) {
        searchText_.clear();
        return;
    }
    if (c.unicode() < 32) return;
    const std::uint32_t tick = TickCount();
    // The subtraction is unsigned, so it stays right when the tick count wraps. A key 2000 ms
    // after the last one still extends the search, and one at 2001 ms starts a new one.
    if (tick - searchTickCount_ > 2000) searchText_.clear();
    searchTickCount_ = tick;
    // From the 33rd character on, input is dropped and the search repeats with the first 32.
    if (searchText_.size() < 32) searchText_ += c;
    // The first row in list order wins; without a match the current row stays where it was.
    for (int i = 0; i < count(); ++i)
        if (item(i)->text().startsWith(searchText_, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            break;
        }
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    // CloseUp reads the list's current row, not the pointer's place, so the base class handles the
    // event before the list closes. A release outside the list closes it without taking a value.
    if (event->button() == Qt::LeftButton) editor_->CloseUp(rect().contains(event->position().toPoint()));
}

// --- TWextableInplaceEdit ---------------------------------------------------

TWextableInplaceEdit::TWextableInplaceEdit(TWextable* grid)
    : QLineEdit(grid->viewport()), grid_(grid),
      buttonWidth_(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this))
{
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(false);
    hide();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, grid->Color());
    setPalette(pal);
    // This fires for setText as well as for typing, so loading a cell in UpdateContents can also
    // reach OnChange.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (grid_->OnChange) grid_->OnChange(this);
    });
}

TWextableInplaceEdit::~TWextableInplaceEdit()
{
    // The list is created without a parent, so Qt does not delete it along with the editor.
    delete pickList_;
}

TColumn* TWextableInplaceEdit::CurrentColumn() const
{
    // The column comes from the grid's position, not from col_, and is null when the grid has more
    // columns than Columns() describes. Callers must test for null.
    const int col = grid_->Col();
    return col < grid_->Columns().Count() ? grid_->Columns()[col] : nullptr;
}

bool TWextableInplaceEdit::ColumnReadOnly() const
{
    TColumn* c = CurrentColumn();
    return c && c->ReadOnly();
}

void TWextableInplaceEdit::SetEditStyle(TEditStyle value)
{
    editStyle_ = value;
    // ColumnReadOnly looks at the grid's current column, so the grid must already stand on the
    // cell being shown. A data list can never be typed into, whatever its column says.
    setReadOnly(ColumnReadOnly() || value == esDataList);
    if (value == esPickList || value == esDataList) {
        // The list is made on first need and then reused for later cells; styles without a list
        // only clear activeList_, which turns DropDown into a no-op.
        if (!pickList_) pickList_ = new TPopupListbox(this);
        activeList_ = pickList_;
    } else {
        activeList_ = nullptr;
    }
    // The right margin keeps the text from running under the button.
    setTextMargins(0, 0, value == esSimple ? 0 : buttonWidth_, 0);
    update();
}

QRect TWextableInplaceEdit::ButtonRect() const
{
    // The empty rectangle contains no point, so mouse tests against it fail for a plain edit
    // without a check of the style.
    if (editStyle_ == esSimple) return {};
    return QRect(width() - buttonWidth_, 0, buttonWidth_, height());
}

void TWextableInplaceEdit::UpdateContents(int col, int row)
{
    TColumn* c = col < grid_->Columns().Count() ? grid_->Columns()[col] : nullptr;
    TEditStyle style = esSimple;
    if (c) {
        // An automatic column follows its format: cfNumber gets the calculator, cfDate the
        // calendar and other formats a plain edit. Button styles not named here, cbsNone among
        // them, stay plain too.
        switch (c->ButtonStyle()) {
        case cbsAuto:
            style = c->Format() == cfNumber ? esCalculator : c->Format() == cfDate ? esCalendar : esSimple;
            break;
        case cbsEllipsis:
            style = esEllipsis;
            break;
        case cbsPickList:
            style = esPickList;
            break;
        default:
            break;
        }
    }
    // Position and style are set before the text, because setText can call OnChange and its
    // handler may ask the editor about them.
    col_ = col;
    row_ = row;
    SetEditStyle(style);
    setText(grid_->GetEditText(col, row));
    maxLength_ = c ? c->MaxLength() : 0;
}

qsizetype TWextableInplaceEdit::TextLength(const QString& text) const
{
    // "aあ" counts as 3 in Shift-JIS bytes and as 2 in UTF-16 units.
    return TWextable::CountsSjisBytes() ? zelvar::platform::sjisLength(text) : text.size();
}

int TWextableInplaceEdit::SelStart() const
{
    // selectionStart() is -1 without a selection, so the cursor stands in for it.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    return TWextable::CountsSjisBytes() ? int(zelvar::platform::sjisLength(text().left(start))) : start;
}

int TWextableInplaceEdit::SelLength() const
{
    return int(TextLength(selectedText()));
}

QString TWextableInplaceEdit::SelText() const
{
    return selectedText();
}

void TWextableInplaceEdit::SetSelStart(int value)
{
    // Moving the cursor drops the selection, so set the start first and the length after it. A
    // byte position inside a double-byte character lands behind that character.
    setCursorPosition(TWextable::CountsSjisBytes() ? unitsForBytes(text(), value) : value);
}

void TWextableInplaceEdit::SetSelLength(int value)
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    int units = value;
    // The length is measured from the start of the selection: in "aあb" with start 1, a length of 2
    // bytes is the one unit "あ".
    if (TWextable::CountsSjisBytes()) units = unitsForBytes(text().mid(start), value);
    setSelection(start, units);
}

void TWextableInplaceEdit::SetSelText(const QString& value)
{
    // insert() replaces the selected text, or inserts at the cursor when nothing is selected.
    insert(value);
}

bool TWextableInplaceEdit::IsListValue()
{
    // A text counts as listed unless the column's pick list shows otherwise, so an empty text, an
    // empty list and other styles all pass. The comparison is case-sensitive.
    isListValue_ = true;
    TColumn* c = CurrentColumn();
    if (editStyle_ == esPickList && !text().isEmpty() && c && c->HasPickList() && !c->PickList().isEmpty())
        isListValue_ = c->PickList().contains(text(), Qt::CaseSensitive);
    return isListValue_;
}

// --- keys ---------------------------------------------------------------------

bool TWextableInplaceEdit::ListKeys(QKeyEvent* e)
{
    const int key = e->key();
    const bool alt = e->modifiers() & Qt::AltModifier;
    // The key is used up by closing the list, so Enter or Esc has to be pressed again to act on
    // the cell.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && listVisible_ && !alt) {
        CloseUp(key != Qt::Key_Escape);
        return true;
    }
    // Only the F4 key itself and Alt+Up/Down open the list; a typed letter is text.
    if ((alt && (key == Qt::Key_Up || key == Qt::Key_Down)) || key == Qt::Key_F4) {
        if (ColumnReadOnly()) return true;
        // The same key opens and closes the list, and closing this way accepts the current row.
        // For a calendar or calculator DropDown does nothing, as there is no active list, and the
        // pop-up opens below.
        if (listVisible_)
            CloseUp(true);
        else
            DropDown();
        if (editStyle_ == esCalendar) OpenCalendar();
        if (editStyle_ == esCalculator) OpenCalculator();
        return true;
    }
    return false;
}

bool TWextableInplaceEdit::KeyDown(QKeyEvent* e)
{
    const int key = e->key();
    TColumn* c = CurrentColumn();
    // QLineEdit limits UTF-16 units, so when the grid counts bytes its own limit stays at 32767
    // and KeyPress checks maxLength_ instead.
    maxLength_ = c ? c->MaxLength() : 0;
    // Setting the edit's limit resets its text and selection: only on a change.
    const int limit = !TWextable::CountsSjisBytes() && maxLength_ > 0 ? maxLength_ : 32767;
    if (maxLength() != limit) setMaxLength(limit);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((enter || key == Qt::Key_Tab || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
         key == Qt::Key_Down) &&
        grid_->OnInvalidListValue) {
        // Only a text missing from the pick list reaches the handler. If showList_ is set
        // afterwards, the key ends here and the cell is not left.
        if (!IsListValue()) {
            grid_->OnInvalidListValue(this, col_, row_, showList_);
            if (showList_) {
                DropDown();
                return true;
            }
        }
    }
    // Entering a cell selects its whole text, which puts the cursor at the end but the selection
    // start at 0. The start is therefore what counts, and the first Left moves to the previous
    // column. From column 1 it does not go on to column 0.
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    if (key == Qt::Key_Left && selStart == 0 && col_ > 1) {
        grid_->MoveCurrent(col_ - 1, row_);
        return true;
    }
    // The cursor at the end or a fully selected text lets Right move on; an empty cell meets both
    // conditions.
    if (key == Qt::Key_Right && (cursorPosition() == text().size() || selectedText() == text()) &&
        col_ < grid_->ColCount() - 1) {
        grid_->MoveCurrent(col_ + 1, row_);
        return true;
    }
    if (key == Qt::Key_Delete && hasSelectedText() && !ColumnReadOnly()) keyLock_ = false;
    // End drops the selection and, in a writable cell, still goes on to QLineEdit, so typing then
    // appends instead of replacing the cell.
    if (key == Qt::Key_End) deselect();
    if (ColumnReadOnly()) {
        // Moving between cells stays possible; nothing else reaches a read-only cell.
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Tab) {
            grid_->EditorKeyDown(e);
            return true;
        }
        // False passes Enter and Esc on to KeyPress, which hands Enter to the grid and leaves the
        // cell on Esc.
        return !(enter || key == Qt::Key_Escape);
    }
    if (editStyle_ == esEllipsis && key == Qt::Key_F4) {
        if (grid_->OnEllipsisClick) grid_->OnEllipsisClick(grid_, grid_->Col(), grid_->Row());
        return true;
    }
    if (enter && c && c->Format() == cfDate) {
        // The parsed value is not kept; only whether the text is a date decides if Enter may go
        // on.
        TDateTime value = 0;
        if (!TryStrToDateTime(text(), value)) {
            beep();
            return true;
        }
    }
    if (key == Qt::Key_F4) {
        if (c && c->ButtonStyle() == cbsNone && c->Format() == cfString) OpenEditPopup();
        return true;
    }
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
        grid_->EditorKeyDown(e);
        return true;
    default:
        return false;
    }
}

bool TWextableInplaceEdit::KeyPress(QKeyEvent* e)
{
    const QString typed = e->text();
    if (typed.isEmpty()) return false;
    // Only the first character of the key's text is examined.
    const QChar ch = typed[0];
    if (ch == u'\r' || ch == u'\n') {
        keyLock_ = false;
        imeInput_ = false;
        grid_->EditorKeyPress(u'\r');
        return true;
    }
    if (ch == QChar(27)) {
        // Esc gives the cell back its text and leaves it.
        setText(orgText_);
        // The text is restored before hiding, so the loss of focus that follows finds it equal to
        // orgText_ and reports no change.
        grid_->HideEditor();
        return true;
    }
    if (ch == u'\b') {
        keyLock_ = false;
        imeInput_ = false;
        return false;
    }
    // Control characters go on to QLineEdit, whose shortcuts need them: Ctrl+C arrives here as
    // character 3.
    if (ch.unicode() < 32) return false;
    if (!grid_->CanEditAcceptKey(ch)) {
        beep();
        return true;
    }
    if (hasSelectedText()) {
        keyLock_ = false;
        imeInput_ = false;
        return false;
    }
    // With a limit of 5 bytes and 4 in use, a single-byte character still fits, but a double-byte
    // one would make 6 and is refused. A maxLength_ of 0 means no limit.
    if (maxLength_ > 0 && TextLength(text()) + TextLength(typed) > maxLength_) {
        beep();
        keyLock_ = true;
        return true;
    }
    if (ColumnReadOnly()) return true;
    keyLock_ = false;
    return false;
}

void TWextableInplaceEdit::keyPressEvent(QKeyEvent* e)
{
    const bool listStyle = editStyle_ == esPickList || editStyle_ == esDataList || editStyle_ == esCalendar ||
                           editStyle_ == esCalculator;
    if (listStyle && !showList_) {
        if (ListKeys(e)) return;
        // While the list is open, keys that ListKeys leaves are the list's, so typing searches
        // instead of editing.
        if (listVisible_) {
            pickList_->ListKey(e);
            return;
        }
    }
    if (KeyDown(e)) return;
    if (KeyPress(e)) return;
    QLineEdit::keyPressEvent(e);
}

// --- focus --------------------------------------------------------------------

void TWextableInplaceEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Back from a pop-up menu over the cell: the same edit goes on, selection kept.
    if (e->reason() == Qt::PopupFocusReason) return;
    col_ = grid_->Col();
    row_ = grid_->Row();
    // The original comes from the grid's cell, not from the editor's text, so it is the stored
    // value that Esc restores.
    orgText_ = grid_->Cells(col_, row_);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    grid_->canPaste_ = mime && mime->hasText();
    keyLock_ = false;
    imeInput_ = false;
    selectAll();
}

void TWextableInplaceEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A pop-up menu (the grid's own, or one for the editor's text) does not leave the cell:
    // its commands act on the text and selection as they stand.
    if (e->reason() == Qt::PopupFocusReason) return;
    // The list window taking the activation is no leave of the cell: the editor
    // takes the focus back.
    if (listVisible_ && e->reason() == Qt::ActiveWindowFocusReason) {
        // Taking the focus back waits until the current activation change has been handled. The
        // list may have closed by then, hence the second test.
        QTimer::singleShot(0, this, [this] {
            if (listVisible_) {
                window()->activateWindow();
                setFocus();
            }
        });
        return;
    }
    // The handler needs both texts, so orgText_ is updated only after the call; the update then
    // keeps the same change from being reported twice.
    if (text() != orgText_ && grid_->OnChangeValue) grid_->OnChangeValue(this, col_, row_, orgText_, text());
    orgText_ = text();
    grid_->canPaste_ = false;
    setCursorPosition(0);
    CloseUp(false);
}

// --- the button and the list ----------------------------------------------

void TWextableInplaceEdit::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);
    if (editStyle_ == esSimple) return;
    QPainter p(this);
    const QRect r = ButtonRect();
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = r;
    opt.state |= pressed_ ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
    if (editStyle_ == esEllipsis) {
        // The three dots stand 3 pixels apart: a button 17 wide starting at 83 has its centre at
        // 91 and dots at 88, 91 and 94. Pressed, they move right by one.
        const int x = r.left() + r.width() / 2 + (pressed_ ? 1 : 0);
        const int y = r.top() + 10;
        p.setPen(Qt::black);
        for (int dx : {-3, 0, 3})
            p.drawPoint(x + dx, y);
        return;
    }
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = r.adjusted(3, 3, -3, -3);
    // The grey arrow is only a look: the button still opens the list, since OnPicklistDropdown may
    // supply rows the column does not have.
    const bool inactive =
        (editStyle_ == esPickList || editStyle_ == esDataList) &&
        !(CurrentColumn() && CurrentColumn()->HasPickList() && !CurrentColumn()->PickList().isEmpty());
    if (inactive) arrow.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

void TWextableInplaceEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    update();
}

void TWextableInplaceEdit::ButtonPress()
{
    // A press that closes the list starts no tracking, so its release does not act as a button
    // release.
    if (listVisible_) {
        CloseUp(false);
        return;
    }
    tracking_ = true;
    pressed_ = true;
    update();
    // Lists open on the press; the ellipsis, calendar and calculator wait for ButtonRelease.
    if (activeList_) DropDown();
}

void TWextableInplaceEdit::ButtonRelease(bool overButton)
{
    // The state is read before it is cleared, and it is cleared before the read-only test, so the
    // button never stays drawn as pressed.
    const bool wasPressed = pressed_ && overButton;
    tracking_ = false;
    pressed_ = false;
    update();
    if (ColumnReadOnly()) return;
    if (editStyle_ == esEllipsis && wasPressed && grid_->OnEllipsisClick)
        grid_->OnEllipsisClick(grid_, grid_->Col(), grid_->Row());
    if (editStyle_ == esCalendar) OpenCalendar();
    if (editStyle_ == esCalculator) OpenCalculator();
}

void TWextableInplaceEdit::mousePressEvent(QMouseEvent* e)
{
    // For a data list the whole field acts as the button.
    if (e->button() == Qt::LeftButton && editStyle_ != esSimple &&
        (editStyle_ == esDataList || ButtonRect().contains(e->position().toPoint()))) {
        ButtonPress();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TWextableInplaceEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (tracking_) {
        // Sliding off the button raises it and sliding back presses it again, while tracking_
        // holds until the left button is released.
        const bool over = ButtonRect().contains(e->position().toPoint());
        if (over != pressed_) {
            pressed_ = over;
            update();
        }
        return;
    }
    QLineEdit::mouseMoveEvent(e);
}

void TWextableInplaceEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (tracking_) {
        if (e->button() == Qt::LeftButton) ButtonRelease(ButtonRect().contains(e->position().toPoint()));
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TWextableInplaceEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (ButtonRect().contains(e->position().toPoint())) return;
    QLineEdit::mouseDoubleClickEvent(e);
}

void TWextableInplaceEdit::DropDown()
{
    if (ColumnReadOnly() || listVisible_ || !activeList_ || activeList_ != pickList_) return;
    TPopupListbox* list = pickList_;
    list->setFont(font());
    list->setPalette(palette());
    QStringList items;
    if (TColumn* c = CurrentColumn(); c && c->HasPickList()) items = c->PickList();
    if (grid_->OnPicklistDropdown) {
        // The handler works on a copy, and its rows serve this opening only; the column's own list
        // is not changed.
        QStringList copy = items;
        grid_->OnPicklistDropdown(this, grid_->Col(), grid_->Row(), copy);
        items = copy;
    }
    list->clear();
    list->addItems(items);
    const int itemHeight = list->ItemHeight();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(QSize(0, itemHeight));
    const unsigned dropDownRows = CurrentColumn() ? CurrentColumn()->DropDownRows() : 7u;
    const int shown = list->count() < int(dropDownRows) ? list->count() : int(dropDownRows);
    // The 4 is the frame, 2 pixels above and 2 below. Twenty rows of 18 pixels with a limit of 7
    // give 7 * 18 + 4 = 130.
    const int height = shown * itemHeight + 4;
    // Without an exact match there is no current row, and CloseUp then reports index -1 with the
    // editor's own text.
    const QList<QListWidgetItem*> match = list->findItems(text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match.isEmpty())
        list->setCurrentRow(-1);
    else
        list->setCurrentItem(match.first());
    const int frame = 2 * list->frameWidth();
    // The list is at least as wide as the editor, and longer items or DropDownWidth can only widen
    // it. An editor of 100 with a frame of 4 starts at 96; an item of 120 makes it 130, and a
    // DropDownWidth of 150 makes it 150.
    int w = width() - frame;
    const QFontMetrics fm(list->font());
    for (const QString& item : items)
        if (fm.horizontalAdvance(item) > w) w = fm.horizontalAdvance(item) + 10;
    const int dropDownWidth = CurrentColumn() ? CurrentColumn()->DropDownWidth() : 0;
    const int client = dropDownWidth != 0 && w < dropDownWidth ? dropDownWidth : w;
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    const QScreen* scr = screen();
    // QRect::bottom() is the last row inside the screen, hence the + 1. With the screen ending at
    // 1080, an editor at 1000 that is 20 high and a list of 130, 1020 + 130 is too low, so the
    // list goes above at 870.
    const int screenBottom = scr ? scr->geometry().bottom() + 1 : at.y() + height;
    if (at.y() + height > screenBottom) at.setY(mapToGlobal(QPoint(0, 0)).y() - height);
    list->setGeometry(at.x(), at.y(), client + frame, height);
    // The flag is set before show(), because focusOutEvent relies on it if the list window takes
    // the activation.
    listVisible_ = true;
    list->show();
    update();
}

void TWextableInplaceEdit::CloseUp(bool accept)
{
    if (!listVisible_ || !pickList_) return;
    if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
    const int index = pickList_->currentRow();
    QVariant value = index >= 0 ? pickList_->item(index)->text() : text();
    pickList_->hide();
    // The list counts as closed before setText and OnPicklistCloseUp run, so their handlers
    // already see it that way. OnPicklistCloseUp is called whether or not the value was accepted.
    listVisible_ = false;
    update();
    if (accept && !value.isNull() && !isReadOnly()) setText(value.toString());
    if (grid_->OnPicklistCloseUp) grid_->OnPicklistCloseUp(this, grid_->Col(), grid_->Row(), index, value);
    selectAll();
}

// --- the pop-ups of the library ---------------------------------------------

bool TWextableInplaceEdit::EnsureLibrary()
{
    // The handle is kept for the editor's lifetime; a failed load is tried again on the next call.
    if (!libHandle_) libHandle_ = LoadKalu32Dll();
    return libHandle_ != nullptr;
}

TEditInfo TWextableInplaceEdit::GetEditInfo() const
{
    static thread_local QString faceName;
    // FontName points into this static string, so it holds only until the next call on the same
    // thread, even one for another editor.
    faceName = font().family();
    const QColor base = palette().color(QPalette::Base);
    const QColor textColor = palette().color(QPalette::Text);
    // Red goes into the lowest byte: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023.
    auto rgb = [](const QColor& c) { return std::uint32_t(c.red() | (c.green() << 8) | (c.blue() << 16)); };
    const QFont f = font();
    TEditInfo info{};
    info.EditCharCase = 0;
    info.EditColor = rgb(base);
    info.EditMaxLength = maxLength_;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    info.EditTop = topLeft.y() + height();
    info.EditLeft = topLeft.x();
    info.EditWidth = width();
    info.FontCharset = 1;
    info.FontColor = rgb(textColor);
    info.FontHeight = -QFontMetrics(f).height();
    info.FontName = reinterpret_cast<const char16_t*>(faceName.utf16());
    info.FontOrientation = 0;
    info.FontPitch = f.fixedPitch() ? 2 : 0;
    // A font sized in pixels has a point size of -1 and is reported as 9.
    info.FontSize = f.pointSize() > 0 ? f.pointSize() : 9;
    // The styles are bits that add up: bold and underlined gives 1 + 4 = 5.
    info.FontStyle = std::uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) |
                                  (f.strikeOut() ? 8 : 0));
    return info;
}

void TWextableInplaceEdit::OpenEditPopup()
{
    if (!EnsureLibrary()) return;
    // The cell is noted before the form opens. This form is owned by the grid, unlike the
    // calculator and calendar, which are given the editor's handle.
    grid_->PopupEdit = QPoint(grid_->Col(), grid_->Row());
    auto show = kalu32Export<TShowEditForm>(*libHandle_, "ShowEditForm");
    if (!show) return;
    const TEditInfo info = GetEditInfo();
    const QString t = text();
    show(zelvar::platform::handleOf(grid_), reinterpret_cast<const char16_t*>(t.utf16()), &info);
}

void TWextableInplaceEdit::OpenCalculator()
{
    QString t = text();
    t.remove(u',');
    if (t.isEmpty()) t = QStringLiteral("0");
    const QChar point = zelvar::platform::FormatSettings().DecimalSeparator;
    if (point != u'.') {
        if (t.contains(u'.')) return; // not a number in the user's notation
        t.replace(point, u'.');
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok) return; // a text that is no number opens nothing
    // Destroying a QLibrary does not unload the library, so the form can stay open after this
    // local handle is gone.
    std::unique_ptr<QLibrary> lib = LoadKalu32Dll();
    if (!lib) return;
    auto show = kalu32Export<ShowCalcFormFn>(*lib, "ShowCalcForm");
    if (!show) return;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    TColumn* c = CurrentColumn();
    show(zelvar::platform::handleOf(this), c ? c->Decimals() : 2, topLeft.y() + height(), value, topLeft.x());
}

void TWextableInplaceEdit::OpenCalendar()
{
    // An empty cell opens the calendar on today's date.
    TDateTime date = Today();
    if (!text().isEmpty() && !TryStrToDateTime(text(), date)) return; // no date: no calendar
    std::unique_ptr<QLibrary> lib = LoadKalu32Dll();
    if (!lib) return;
    auto show = kalu32Export<TShowCalpForm>(*lib, "ShowCalpForm");
    if (!show) return;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    show(zelvar::platform::handleOf(this), topLeft.y() + height(), topLeft.x(), date);
}

void TWextableInplaceEdit::PopupCalcDone()
{
    double value = 0;
    if (std::unique_ptr<QLibrary> lib = LoadKalu32Dll())
        if (auto get = kalu32Export<GetRetValueFn>(*lib, "GetRetValue")) value = get();
    // A 0, which is also what remains when the library or its export cannot be had, leaves the
    // cell as it is. The target is the grid's current cell when the message arrives.
    if (value != 0) grid_->SetCells(grid_->Col(), grid_->Row(), FloatToStr(value));
}

void TWextableInplaceEdit::PopupDateChanged()
{
    TDateTime date = Today();
    if (std::unique_ptr<QLibrary> lib = LoadKalu32Dll())
        if (auto get = kalu32Export<TGetRetDate>(*lib, "GetRetDate")) date = get();
    TColumn* c = CurrentColumn();
    // dfShort writes the year with two digits, 24 rather than 2024; a cell without a TColumn gets
    // four.
    const bool shortYear = c && c->DateFormat() == dfShort;
    grid_->SetCells(
        grid_->Col(), grid_->Row(),
        FormatDateTime(shortYear ? QStringLiteral("yy/mm/dd") : QStringLiteral("yyyy/mm/dd"), date));
}

void TWextableInplaceEdit::PopupDateDone()
{
    // This only closes the form; the date itself was written by PopupDateChanged.
    if (std::unique_ptr<QLibrary> lib = LoadKalu32Dll())
        if (auto close = kalu32Export<TCloseCalpForm>(*lib, "CloseCalpForm")) close();
}

bool TWextableInplaceEdit::focusNextPrevChild(bool next)
{
    // On false Qt delivers Tab to keyPressEvent, from where KeyDown hands it to the grid.
    if (grid_->Options().Contains(goTabs)) return false;
    // The editor is made when first shown, so it comes last in the window's focus chain
    // and the chain would lead back to the grid: the focus moves on from the grid's own
    // place, past the grid's parts.
    for (QWidget* w = next ? grid_->nextInFocusChain() : grid_->previousInFocusChain(); w && w != grid_;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // The editor lies inside the grid too, so this test also keeps the search from coming back
        // to it.
        if (grid_->isAncestorOf(w) || w->window() != window()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QLineEdit::focusNextPrevChild(next);
}

bool TWextableInplaceEdit::event(QEvent* e)
{
    // Other messages, and ordinary events, go on to QLineEdit.
    if (auto* m = zelvar::platform::MessageEvent::from(e)) {
        switch (m->msg) {
        case WM_POPUP_CALC_DONE:
            PopupCalcDone();
            return true;
        case WM_POPUP_DATE_CHANGED:
            PopupDateChanged();
            return true;
        case WM_POPUP_DATE_DONE:
            PopupDateDone();
            return true;
        default:
            break;
        }
    }
    return QLineEdit::event(e);
}

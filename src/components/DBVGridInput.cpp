/*
 * Turns key presses, mouse events and focus changes on a data grid into moves between records and
 * fields, and runs the in-place editor that lies over the current cell. An event filter on the
 * view, its headers and the grid sorts the events, and the editor hands navigation keys back to
 * the same key handler. A move between fields first passes pending text on through the data link,
 * and steps that may throw run inside guarded, which reports the error and redraws. Typed text,
 * list picks and calculator or calendar results meet in editorTextEdited, which puts the record
 * into edit state; writeEditText hands the text to the field. In vertical mode records lie side by
 * side, so rows and columns swap roles.
 */
#include "components/DBVGridInput.h"

#include "components/DBVGridModel.h"
#include "components/Kalu32Loader.h"
#include "core/EventLog.h"
#include "oci/OCIErrors.h"
#include "oci/OCIFields.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

using namespace DBVGrid;

namespace {

// Longest search text the pick list gathers; further characters are dropped but still repeat the
// search.
constexpr int kSearchTextMax = 32;
// A pause longer than this between two keys starts a new search text.
constexpr int kSearchRestartMs = 2000;
// Lower bound in pixels; a taller font raises the row height.
constexpr int kPickItemHeight = 11;
// Most rows the list shows at once; a longer list scrolls.
constexpr int kDropDownRows = 7;

// Decides which columns get the calculator button. ftAutoInc is not among the types, so such a
// column gets none, though acceptsCharacter limits it to integer characters.
bool isNumberField(const TField* field)
{
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Goes by how the value is stored, not by DataType, so a field of another declared type still gets
// the calendar if it is stored as a date.
bool isDateField(const TField* field)
{
    return field->StorageKind() == zelvar::oci::Storage::Date;
}

// Decimals the calculator accepts for a field: the column's scale, all it can take
// (9) for a number of no declared scale, none for the integer types.
int calculatorDecimals(const TField* field)
{
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        return 0;
    default:
        break;
    }
    // A precision of 10 with scale 2 gives 2; scale 12 is cut to 9. A negative scale falls through
    // to 9 as well.
    if (field->Precision() > 0 && field->Scale() >= 0) return std::min(field->Scale(), 9);
    return 9;
}

// The text format of a date field's editor, as TField::EditText writes it.
QString dateEditFormat(const TField* field)
{
    if (!field->EditFormat.isEmpty()) return field->EditFormat;
    return zelvar::oci::fieldDateFormat() + QLatin1Char(' ') + zelvar::oci::fieldTimeFormat();
}

// Byte length in Shift-JIS of the first n characters of a text.
int sjisBytes(const QString& text, int n)
{
    return static_cast<int>(zelvar::platform::sjisLength(text.left(n)));
}

// The character position at which a Shift-JIS byte position falls.
int charsAtByte(const QString& text, int bytePos)
{
    int bytes = 0;
    // Sums character widths until the byte position is reached. A position inside a two-byte
    // character rounds up to the character after it: in "aあb", byte 2 lies within "あ" and gives
    // character 2.
    for (int i = 0; i < text.size(); ++i) {
        if (bytes >= bytePos) return i;
        bytes += static_cast<int>(zelvar::platform::sjisLength(text.mid(i, 1)));
    }
    // A position past the end comes back unchanged and may exceed the text's length, so callers
    // cap the result with text().size().
    return bytePos > bytes ? bytePos : static_cast<int>(text.size());
}

// Whether the data set stands at the end of its data: past the last record, or on a
// record appended after it.
bool atEnd(const TDataSet* ds)
{
    // The second test needs AllFetched: while rows are still to be fetched, the last row held is
    // not known to be the last of the data.
    return ds->Eof() ||
           (ds->State() == dsInsert && ds->AllFetched() && ds->CurrentIndex() == ds->RecordCount() - 1);
}

// Runs its function when the scope ends, by return or by exception. The moves below rely on it to
// pair BeginUpdate with EndUpdate even when a data set call throws.
template <typename F> struct ScopeGuard {
    F f;
    ~ScopeGuard() { f(); }
};
// An aggregate needs this guide before C++20, so that the lambda's type can be deduced from the
// braces.
template <typename F> ScopeGuard(F) -> ScopeGuard<F>;

} // namespace

// --- TPopupListbox ----------------------------------------------------------------------------

namespace DBVGrid {

TPopupListbox::TPopupListbox(QWidget* owner) : QListWidget(owner)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("PopupListbox"));
    // Qt then measures one item and takes its size for the rest, which is why DropDown gives the
    // rows one common size hint.
    setUniformItemSizes(true);
}

// Splits keys into closing keys, search keys and the rest, which go to QListWidget for cursor
// movement. Closing goes through OnClose, where true takes the current row and false drops it.
void TPopupListbox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter ||
        (key == Qt::Key_Up && (event->modifiers() & Qt::AltModifier))) {
        if (OnClose) OnClose(true);
        return;
    }
    if (key == Qt::Key_Escape) {
        searchText_.clear();
        if (OnClose) OnClose(false);
        return;
    }
    if (key == Qt::Key_Backspace) {
        searchText_.clear();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text[0].isPrint()) {
        // Characters typed in quick succession build one prefix: "t" then "o" looks for rows
        // starting with "to". After more than 2000 ms the "o" starts afresh.
        if (!lastKey_.isValid() || lastKey_.elapsed() > kSearchRestartMs) searchText_.clear();
        lastKey_.restart();
        if (searchText_.size() < kSearchTextMax) searchText_ += text;
        for (int i = 0; i < count(); ++i) {
            // The first match from the top becomes current, whatever the case of its letters. With
            // no match the current row stays as it is.
            if (item(i)->text().startsWith(searchText_, Qt::CaseInsensitive)) {
                setCurrentRow(i);
                break;
            }
        }
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The base class handles the release first, then the list closes. Letting go outside the list's
// rectangle closes it without taking a row.
void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (OnClose) OnClose(rect().contains(event->position().toPoint()));
}

} // namespace DBVGrid

// --- TDBGridInplaceEdit -----------------------------------------------------------------------

TDBGridInplaceEdit::TDBGridInplaceEdit(TCustomVDBGrid* grid, QWidget* parent) : QLineEdit(parent), grid_(grid)
{
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(false);
    // The button is a sibling of the editor, not its child, so it does not move or hide along with
    // it: PlaceAt must position it and hideEditor must hide it.
    button_ = new QToolButton(parent);
    button_->setObjectName(QStringLiteral("InplaceEditButton"));
    button_->setText(QStringLiteral("..."));
    // A click on the button leaves the focus where it is, so pressing it does not look like
    // leaving the editor.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    list_ = new TPopupListbox(this);
    list_->OnClose = [this](bool accept) { CloseUp(accept); };
    // For the lists the button is a toggle: a second click closes an open list without a choice.
    // The calculator and calendar are separate forms, so a click just opens them.
    QObject::connect(button_, &QToolButton::clicked, this, [this] {
        if (buttonKind_ == ebkEllipsis)
            grid_->input_->editButtonClick();
        else if (buttonKind_ == ebkPickList || buttonKind_ == ebkLookupList)
            ListVisible() ? CloseUp(false) : DropDown();
        else if (buttonKind_ == ebkCalculator || buttonKind_ == ebkCalendar)
            DropDown();
    });
    // QLineEdit emits textEdited for the user's changes but not for setText, so code here that
    // sets a new value from a list or form must call editorTextEdited itself.
    QObject::connect(this, &QLineEdit::textEdited, this,
                     [this](const QString& text) { grid_->input_->editorTextEdited(text); });
}

void TDBGridInplaceEdit::SetButtonKind(TEditButtonKind kind)
{
    buttonKind_ = kind;
    button_->setText(kind == ebkEllipsis ? QStringLiteral("...") : QStringLiteral("▼"));
    // The button appears only if the editor is already visible, so show() has to come before this
    // call; showEditor keeps that order.
    button_->setVisible(kind != ebkNone && isVisible());
}

// Splits the cell between text and button. With a cell at x 0 to 99 and a button 17 wide, the text
// takes 0 to 82 and the button starts at 99 - 17 + 1 = 83. The button kind must be set first,
// because without one the text takes the whole width.
void TDBGridInplaceEdit::PlaceAt(const QRect& rect)
{
    const int bw = buttonKind_ != ebkNone ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    setGeometry(rect.adjusted(0, 0, -bw, 0));
    if (bw > 0) button_->setGeometry(rect.right() - bw + 1, rect.top(), bw, rect.height());
}

// Selection positions and lengths count Shift-JIS bytes, while QLineEdit counts characters. With
// the cursor after "あ" the result is 2, not 1. Without a selection the cursor position stands in
// for its start.
int TDBGridInplaceEdit::GetSelStart() const
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    return sjisBytes(text(), start);
}

int TDBGridInplaceEdit::GetSelLength() const
{
    if (!hasSelectedText()) return 0;
    return static_cast<int>(zelvar::platform::sjisLength(selectedText()));
}

QString TDBGridInplaceEdit::GetSelText() const
{
    return selectedText();
}

// Moving the cursor drops an existing selection, so set the start before the length.
void TDBGridInplaceEdit::SetSelStart(int bytePos)
{
    const int pos = charsAtByte(text(), bytePos);
    setCursorPosition(std::min(pos, static_cast<int>(text().size())));
}

// Turns a byte length into characters, counted from the selection start or the cursor. In "aあb"
// with the cursor after "a", length 2 runs from byte 1 to byte 3 and selects "あ". Zero or a
// negative length clears the selection and leaves the cursor at the start.
void TDBGridInplaceEdit::SetSelLength(int length)
{
    const int startChars = hasSelectedText() ? selectionStart() : cursorPosition();
    const int startBytes = sjisBytes(text(), startChars);
    const int endChars = charsAtByte(text(), startBytes + std::max(length, 0));
    if (endChars == startChars)
        setCursorPosition(startChars);
    else
        setSelection(startChars, std::min(endChars, static_cast<int>(text().size())) - startChars);
}

// Opens the calculator form below the editor with the cell's value in it. The result does not come
// back from this call but as a message handled in event().
void TDBGridInplaceEdit::OpenCalculator()
{
    const TField* field = grid_->GetSelectedField();
    if (isReadOnly() || !field) return;
    QString t = text();
    t.remove(u',');
    if (t.trimmed().isEmpty()) t = QStringLiteral("0");
    bool ok = false;
    const double value = t.trimmed().toDouble(&ok);
    if (!ok) { // a text that is no number opens nothing
        QApplication::beep();
        return;
    }
    // Destroying a QLibrary object does not unload the library, so the form outlives this
    // function, and event() can ask for the result through a newly loaded object.
    std::unique_ptr<QLibrary> lib = LoadKalu32Dll();
    if (!lib) return;
    auto show = kalu32Export<TShowCalcForm>(*lib, "ShowCalcForm");
    if (!show) return;
    // Kept so that a cancel message can put this text back.
    popupStartText_ = text();
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // The vertical position goes in before the value and the horizontal one after it; both are
    // screen coordinates of the editor's lower left corner.
    show(zelvar::platform::handleOf(this), calculatorDecimals(field), topLeft.y() + height(), value,
         topLeft.x());
}

// Works like OpenCalculator, but starts from a date.
void TDBGridInplaceEdit::OpenCalendar()
{
    const TField* field = grid_->GetSelectedField();
    if (isReadOnly() || !field) return;
    // Dates are day counts with the time as the fraction, so floor gives today at midnight. It
    // serves when the cell is empty; otherwise parseDateTime puts the cell's own date here.
    double date = std::floor(Now());
    if (!text().trimmed().isEmpty() && !zelvar::oci::parseDateTime(text(), dateEditFormat(field), &date)) {
        QApplication::beep(); // no date: no calendar
        return;
    }
    std::unique_ptr<QLibrary> lib = LoadKalu32Dll();
    if (!lib) return;
    auto show = kalu32Export<TShowCalpForm>(*lib, "ShowCalpForm");
    if (!show) return;
    popupStartText_ = text();
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    show(zelvar::platform::handleOf(this), topLeft.y() + height(), topLeft.x(), date);
}

// Common end of the calculator and calendar results. An unchanged text returns early, so opening
// and closing a form does not mark the record as modified; a new one is reported by hand because
// setText emits no textEdited.
void TDBGridInplaceEdit::TakePopupText(const QString& value)
{
    if (isReadOnly() || value == text()) return;
    setText(value);
    selectAll();
    grid_->input_->editorTextEdited(value);
}

// Receives the messages the calculator and calendar send to this widget's handle. The message only
// announces that something happened; the value itself is fetched through the library's exports.
bool TDBGridInplaceEdit::event(QEvent* e)
{
    auto* m = zelvar::platform::MessageEvent::from(e);
    if (!m) return QLineEdit::event(e);
    const TField* field = grid_->GetSelectedField();
    switch (m->msg) {
    case WM_POPUP_CALC_DONE: {
        // Stays 0 if the library or its export cannot be loaded, and the cell then keeps its text.
        // Fifteen significant digits hide binary rounding, so a sum of 0.1 and 0.2 is written as
        // 0.3.
        double value = 0;
        if (std::unique_ptr<QLibrary> lib = LoadKalu32Dll())
            if (auto get = kalu32Export<TGetRetValue>(*lib, "GetRetValue")) value = get();
        // 0 is the calculator's "no result".
        if (value != 0) TakePopupText(QString::number(value, 'g', 15));
        return true;
    }
    // The text follows the calendar while it is still open, which is why a later cancel has to
    // restore the old one.
    case WM_POPUP_DATE_CHANGED: {
        if (!field) return true;
        std::unique_ptr<QLibrary> lib = LoadKalu32Dll();
        auto get = lib ? kalu32Export<TGetRetDate>(*lib, "GetRetDate") : nullptr;
        if (!get) return true;
        double date = get();
        // A day picked keeps the time of day the value had.
        double before = 0;
        // With 44990.75 in the cell (18:00) and day 45000 picked, the result is 45000.75. A picked
        // value that carries a time of its own is taken as it is, and so is a day when the cell
        // holds no readable date.
        if (date == std::floor(date) && zelvar::oci::parseDateTime(text(), dateEditFormat(field), &before))
            date += before - std::floor(before);
        TakePopupText(zelvar::oci::formatDateTime(dateEditFormat(field), date));
        return true;
    }
    // Undoes what date changes have already written since the form opened.
    case WM_POPUP_CANCELLED:
        TakePopupText(popupStartText_);
        return true;
    // The form asks to be closed and the library does it; the focus then returns to the editor, so
    // typing goes on in the same cell.
    case WM_POPUP_DATE_DONE:
        if (std::unique_ptr<QLibrary> lib = LoadKalu32Dll())
            if (auto close = kalu32Export<TCloseCalpForm>(*lib, "CloseCalpForm")) close();
        setFocus();
        return true;
    default:
        return QLineEdit::event(e);
    }
}

bool TDBGridInplaceEdit::ListVisible() const
{
    return list_->isVisible();
}

// Opens what belongs to the current button kind. For a pick list it fills the list anew from the
// column each time, sizes it and places it beside the cell.
void TDBGridInplaceEdit::DropDown()
{
    if (buttonKind_ == ebkCalculator) return OpenCalculator();
    if (buttonKind_ == ebkCalendar) return OpenCalendar();
    if (buttonKind_ != ebkPickList || ListVisible()) return;
    TColumn* column = grid_->Columns()->Count() > grid_->GetSelectedIndex() && grid_->GetSelectedIndex() >= 0
                          ? grid_->Columns()->Items(grid_->GetSelectedIndex())
                          : nullptr;
    if (!column) return;
    list_->clear();
    list_->addItems(column->PickList);
    list_->setPalette(palette());
    list_->setFont(font());
    // At least as wide as the editor and its button together, and wider if an item needs it, with
    // 8 pixels to spare.
    int width = this->width() + button_->width();
    const QFontMetrics fm(font());
    for (const QString& item : column->PickList)
        width = std::max(width, fm.horizontalAdvance(item) + 8);
    const int itemHeight = std::max(kPickItemHeight, fm.height());
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setSizeHint(QSize(width, itemHeight));
    // Ten items at 16 pixels show 7 rows, so the height is 112 plus the frame; three items show 3
    // rows.
    const int rows = std::min(kDropDownRows, static_cast<int>(column->PickList.size()));
    const int height = rows * itemHeight + 2 * list_->frameWidth();
    // Goes below the cell unless its lower edge would pass the bottom of the screen; then it goes
    // above, with its lower edge at the top of the cell.
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    if (const QScreen* screen = this->screen(); screen && at.y() + height > screen->geometry().bottom())
        at = mapToGlobal(QPoint(0, -height));
    list_->setGeometry(QRect(at, QSize(width, height)));
    const TField* field = grid_->GetSelectedField();
    // Preselects the item equal to the cell's text. A null field, or a text not in the list, gives
    // -1 and no current row, so closing with Enter then changes nothing.
    const int current = field && !field->IsNull() ? static_cast<int>(column->PickList.indexOf(text())) : -1;
    list_->setCurrentRow(current);
    list_->show();
    // The list needs the focus to receive the search and closing keys. The grid's focus handler
    // counts it as part of the grid, so this does not end the editing.
    list_->setFocus();
}

// Hides the list and, if accepted, takes its current row as the new text. It does nothing when the
// list is not open, so hideEditor can call it without a check.
void TDBGridInplaceEdit::CloseUp(bool accept)
{
    if (!ListVisible()) return;
    QListWidgetItem* chosen = accept ? list_->currentItem() : nullptr;
    // The handler is set aside while the list hides and put back afterwards; without the second
    // move the next Enter or click in the list would find nothing to call.
    auto close = std::move(list_->OnClose);
    list_->hide();
    list_->OnClose = std::move(close);
    setFocus();
    // A read-only editor may open its list, but the choice is dropped. The explicit
    // editorTextEdited call is what makes the choice reach the record.
    if (chosen && !isReadOnly()) {
        setText(chosen->text());
        selectAll();
        grid_->input_->editorTextEdited(chosen->text());
    }
}

// A handler in OnDblClick takes the shortcut away: with one set, the double click stays an
// ordinary one of the text field.
void TDBGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (buttonKind_ == ebkEllipsis && event->button() == Qt::LeftButton && !grid_->OnDblClick) {
        grid_->input_->editButtonClick();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

// Keys pass through in a fixed order: the editor's own shortcuts, then Enter, then keys for the
// grid, then the character filter, and what is left edits the text. Ctrl+Enter must be tested
// before plain Enter, or the Enter branch would take it.
void TDBGridInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const auto mods = event->modifiers();
    auto* input = grid_->input_;
    // Pressing Ctrl+A again with the whole text selected drops the selection and puts the cursor
    // at the end.
    if (key == Qt::Key_A && (mods & Qt::ControlModifier)) {
        if (hasSelectedText() && selectedText() == text()) {
            SetSelLength(0);
            SetSelStart(sjisBytes(text(), static_cast<int>(text().size())));
        } else {
            selectAll();
        }
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::ControlModifier) &&
        buttonKind_ == ebkEllipsis) {
        input->editButtonClick();
        return;
    }
    if ((key == Qt::Key_Down && (mods & Qt::AltModifier)) ||
        (key == Qt::Key_F4 && (buttonKind_ == ebkCalculator || buttonKind_ == ebkCalendar))) {
        DropDown();
        return;
    }
    // KeyPress decides whether Enter closes the editor or steps to the next column; the text field
    // sees it only if the grid declines.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!input->KeyPress(event)) QLineEdit::keyPressEvent(event);
        return;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    bool toGrid = false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Backtab:
        toGrid = true;
        break;
    // Tab moves between cells unless Alt is held.
    case Qt::Key_Tab:
        toGrid = !(mods & Qt::AltModifier);
        break;
    // Plain Insert means a new record. With a modifier it stays with the text field, which has its
    // own uses for it.
    case Qt::Key_Insert:
        toGrid = mods == Qt::NoModifier;
        break;
    // Without Ctrl these three work inside the text; with Ctrl they act on records.
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
        toGrid = ctrl;
        break;
    case Qt::Key_Left:
        if (ctrl) {
            // Inside the text the arrow moves the cursor. At the very start with nothing selected
            // it goes to the column on the left; direction -1 makes the move pass over hidden
            // columns.
            toGrid = true;
        } else if (cursorPosition() == 0 && !hasSelectedText()) {
            // In vertical mode the records lie left and right: the key steps records.
            if (grid_->Vertical())
                toGrid = true;
            else
                input->guarded([&] { input->moveToColumn(grid_->Col() - 1, -1); });
        }
        break;
    case Qt::Key_Right:
        if (ctrl) {
            // Mirror of the Left key: at the end of the text it moves to the next visible column
            // on the right, or to the next record in vertical mode.
            toGrid = true;
        } else if (cursorPosition() == text().size() && !hasSelectedText()) {
            if (grid_->Vertical())
                toGrid = true;
            else
                input->guarded([&] { input->moveToColumn(grid_->Col() + 1, 1); });
        }
        break;
    default:
        break;
    }
    // KeyDown declines when there is no active data set, and the key then falls back to the text
    // field.
    if (toGrid && input->KeyDown(key, mods)) return;
    if (!event->text().isEmpty() && event->text()[0].isPrint() && !input->acceptsCharacter(event->text()[0]))
        return;
    // A column move above may have hidden the editor; without this test the same key would still
    // act on the hidden text.
    if (isVisible()) QLineEdit::keyPressEvent(event);
}

// --- the grid's side ----------------------------------------------------------------------------

void TCustomVDBGrid::installInput()
{
    // The grid is the QObject parent, so the handler is destroyed together with it.
    input_ = new zelvar::components::DBVGridInput(this);
}

void TCustomVDBGrid::CopyToClipboard()
{
    // No editor exists until showEditor has run once, and until then this does nothing; cut and
    // paste below behave the same.
    if (auto* e = GetInplaceEditor()) e->copy();
}

void TCustomVDBGrid::CutToClipboard()
{
    if (auto* e = GetInplaceEditor()) e->cut();
}

void TCustomVDBGrid::PasteFromClipboard()
{
    if (auto* e = GetInplaceEditor()) e->paste();
}

bool TCustomVDBGrid::IsEditorFocused() const
{
    return input_->editor() && input_->editor()->hasFocus();
}

bool TCustomVDBGrid::EditorHasSelection() const
{
    return IsEditorFocused() && input_->editor()->GetSelLength() > 0;
}

// Null until the editor is first needed. Later it stays the same object, hidden between uses, so a
// non-null result does not mean that editing is on.
TDBGridInplaceEdit* TCustomVDBGrid::GetInplaceEditor() const
{
    return input_->editor();
}

bool TCustomVDBGrid::EditorMode() const
{
    return input_->editorShown();
}

// Setting true is a request: showEditor returns without effect when editing is off, the layout is
// locked, the data set is inactive or no data cell is current.
void TCustomVDBGrid::SetEditorMode(bool value)
{
    if (value)
        input_->showEditor();
    else
        input_->hideEditor();
}

void TCustomVDBGrid::MoveToColumn(int position, int direction)
{
    input_->moveToColumn(position, direction);
}

// Writes the editor's text into the current field. Emptying the text makes the field null instead
// of storing an empty string.
void TCustomVDBGrid::writeEditText()
{
    TField* field = GetSelectedField();
    if (!field || !input_->editor()) return;
    const QString text = input_->editText();
    // A null field shown as empty has not changed, so it is left alone rather than cleared again.
    if (field->IsNull() && text.isEmpty()) return;
    if (text.isEmpty())
        field->Clear();
    else
        field->SetText(text);
}

namespace zelvar::components {

// Hooks the handler to the widgets that receive the grid's events and follows scrolling, so that
// the editor stays over its cell, and the focus, so that leaving the grid posts pending changes.
DBVGridInput::DBVGridInput(TCustomVDBGrid* grid) : QObject(grid), grid_(grid)
{
    auto* view = grid->view_;
    for (QWidget* w : {static_cast<QWidget*>(view), view->viewport(), view->horizontalHeader()->viewport(),
                       view->verticalHeader()->viewport()}) {
        watch(w);
    }
    // Without tracking, Qt sends moves only while a button is down, and MouseMove could not react
    // to mere hovering.
    view->viewport()->setMouseTracking(true);
    view->horizontalHeader()->viewport()->setMouseTracking(true);
    view->verticalHeader()->viewport()->setMouseTracking(true);
    // The button in the corner between the two headers is a widget of its own and would otherwise
    // keep its mouse events to itself.
    if (auto* corner = view->findChild<QAbstractButton*>()) {
        watch(corner);
        corner->setMouseTracking(true);
    }
    watch(grid);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateEditor(); });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateEditor(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!grid_->dataLink_->Active()) return;
        // The pick list is a popup window, and isAncestorOf does not look across windows, so it
        // must be tested separately or opening it would count as leaving the grid.
        if (now &&
            (now == grid_ || grid_->isAncestorOf(now) ||
             (editor_ && editor_->PickList()->isAncestorOf(now)) || (editor_ && now == editor_->PickList())))
            return;
        // Clearing the flag first makes one departure run leaveGrid once, even if an error message
        // moves the focus again. If leaving fails, the focus goes back to the view so that the
        // user can correct the record. A null new widget, as when the application loses the focus,
        // also counts as leaving.
        if (hadFocus_) {
            hadFocus_ = false;
            if (!guarded([this] { leaveGrid(); })) grid_->view_->setFocus(Qt::OtherFocusReason);
        }
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && (now == grid_ || grid_->isAncestorOf(now))) hadFocus_ = true;
    });
}

// Detaches the filter from the watched objects; those already destroyed have turned null in their
// QPointer and are skipped. Dropping the qApp connections stops focus changes from reaching the
// grid after this.
void DBVGridInput::StopWatching()
{
    for (const QPointer<QObject>& target : watched_)
        if (target) target->removeEventFilter(this);
    watched_.clear();
    disconnect(qApp, nullptr, this, nullptr);
}

void DBVGridInput::watch(QObject* target)
{
    target->installEventFilter(this);
    watched_.emplace_back(target);
}

// Runs a step and turns an exception into a message box, since exceptions must not pass through
// Qt's event handling. The result tells the caller whether the step ran to its end; after a
// failure the editor and grid are refreshed to match the state the step left.
bool DBVGridInput::guarded(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    } catch (const EInvalidGridOperation& e) {
        ShowMsg(e.Message(), 1);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
    updateEditor();
    grid_->InvalidateGrid();
    return false;
}

// Position along the field axis, counted like col_ or row_, so the indicator offset is included.
int DBVGridInput::currentPosition() const
{
    return grid_->vertical_ ? grid_->row_ : grid_->col_;
}

// Returning true keeps an event from the widget it was meant for. Mouse positions are converted to
// the grid's coordinates first, because the view, headers and corner each count from their own
// origin.
bool DBVGridInput::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = grid_->view_;
    if (!view) return false;
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == grid_) grid_->ResetCellSelection();
        if (watched == view->viewport() && editorShown()) updateEditor();
        return false;
    case QEvent::KeyPress: {
        if (watched != view) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        int key = ke->key();
        // The handler may set key to 0 to claim it; the event then ends here. It may also swap the
        // key for another, which KeyDown then acts on.
        if (grid_->OnKeyDown) grid_->OnKeyDown(grid_, key, ke->modifiers());
        if (key == 0) return true;
        if (KeyDown(key, ke->modifiers())) return true;
        if (KeyPress(ke)) return true;
        // Other keys stay with the grid.
        return key != Qt::Key_Tab && key != Qt::Key_Backtab ? true : false;
    }
    case QEvent::Wheel: {
        if (watched != view->viewport()) return false;
        auto* we = static_cast<QWheelEvent*>(event);
        const int delta = we->angleDelta().y();
        // One message, whatever its distance, is one press of Down or Up.
        if (delta != 0) {
            // Going through a synthetic key press gives the wheel the effects of the arrow key,
            // OnKeyDown included. In vertical mode it therefore steps through fields, not records.
            QKeyEvent press(QEvent::KeyPress, delta <= 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier);
            QApplication::sendEvent(view, &press);
            QApplication::sendEvent(view, &release);
        }
        we->accept();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        const QPoint p = target->mapTo(grid_, me->position().toPoint());
        const bool dbl = event->type() == QEvent::MouseButtonDblClick;
        if (onSizingBorder(target, me->position().toPoint())) {
            // Pending text is passed on before the section changes its size. The flag then lets
            // the following moves and the release reach the header, which does the sizing.
            guarded([this] { grid_->dataLink_->UpdateRecord(); });
            headerDragging_ = true;
            return false; // the header sizes the section
        }
        // MouseDown sets this flag when the header should see the press as well; it is cleared
        // first so that an earlier press has no effect.
        passToHeader_ = false;
        // Remembers that the drag began on a data cell; MouseMove scrolls records only for such a
        // drag.
        dataPress_ = target == view->viewport() && me->button() == Qt::LeftButton;
        MouseDown(p.x(), p.y(), me->button(), me->modifiers(), dbl, target, me);
        return !passToHeader_;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        const QPoint p = target->mapTo(grid_, me->position().toPoint());
        // Drops the cursor set by the previous move, so a custom one does not stay on after the
        // pointer leaves its place.
        target->unsetCursor();
        MouseMove(p.x(), p.y(), me->buttons());
        if (headerDragging_) return false;
        const bool header =
            target == view->horizontalHeader()->viewport() || target == view->verticalHeader()->viewport();
        // Over a sizing border the header shows its own cursor.
        if (header && me->buttons() == Qt::NoButton && onSizingBorder(target, me->position().toPoint()))
            return false;
        if (grid_->cursorType_ == ctCustom) target->setCursor(grid_->cursor());
        // The header gets plain hovering with the default cursor; other moves stop here so that it
        // starts no selection of its own.
        return !(header && me->buttons() == Qt::NoButton && grid_->cursorType_ == ctDefault);
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        const QPoint p = target->mapTo(grid_, me->position().toPoint());
        MouseUp(p.x(), p.y(), me->button());
        dataPress_ = false;
        if (me->button() == Qt::RightButton && !headerDragging_ && columnMenu(p.x(), p.y())) return true;
        // Read before the flag is cleared: a header that saw the press must also see the release,
        // or it would go on sizing.
        const bool pass = headerDragging_;
        headerDragging_ = false;
        return !pass;
    }
    default:
        return false;
    }
}

// A section from 100 to 180 with a margin of 4 counts from 176 on and below 104. The left edge
// belongs to the section before it, so section 0 has no such zone at its start. Headers whose
// sections cannot be sized by hand give false.
bool DBVGridInput::onSizingBorder(QWidget* target, const QPoint& pos) const
{
    auto* view = grid_->view_;
    QHeaderView* header = nullptr;
    if (target == view->horizontalHeader()->viewport()) header = view->horizontalHeader();
    if (target == view->verticalHeader()->viewport()) header = view->verticalHeader();
    if (!header || header->sectionResizeMode(0) != QHeaderView::Interactive) return false;
    const int at = header->orientation() == Qt::Horizontal ? pos.x() : pos.y();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int logical = header->logicalIndexAt(at);
    if (logical < 0) return false;
    const int start = header->sectionViewportPosition(logical);
    const int end = start + header->sectionSize(logical);
    return at >= end - margin || (logical > 0 && at < start + margin);
}

// --- keys ----------------------------------------------------------------------------------------

bool DBVGridInput::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Returns whether the key was taken, not whether the step worked: after a failure shown by
    // guarded the key still counts as handled, so no one else acts on it.
    TGridDataLink* link = grid_->dataLink_.get();
    TDataSet* ds = link->DataSet();
    if (!link->Active() || !ds) return false;
    const bool v = grid_->vertical_;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool rowSelect = grid_->options_.Contains(dgRowSelect);
    // Kept for nextRecord and priorRecord, which pass it to moveWithSelection to see whether Shift
    // is held.
    modifiers_ = modifiers;
    if (ctrl && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home ||
                 key == Qt::Key_End || key == Qt::Key_Up || key == Qt::Key_Down))
        clearRowSelection();
    const int page = v ? grid_->VisibleColCount() : grid_->VisibleRowCount();
    // ActiveRecord is the current record's place among those the link holds. At place 3 of 10, the
    // first is MoveBy(-3) and the last is MoveBy(10 - 3 - 1) = 6.
    const auto firstOnScreen = [&] { ds->MoveBy(-link->ActiveRecord()); };
    const auto lastOnScreen = [&] { ds->MoveBy(link->RecordCount() - link->ActiveRecord() - 1); };
    const int fieldCount = v ? grid_->rowCount_ : grid_->colCount_;
    const int offset = grid_->indicatorOffset_;
    bool handled = true;
    const bool ok = guarded([&] {
        switch (key) {
        // Up and Down step records in normal mode and fields in vertical mode; Left and Right do
        // the reverse. With row selection there is no single field to move to, so the field keys
        // step records instead, without extending a selection.
        case Qt::Key_Up:
            if (ctrl)
                v ? moveToColumn(offset, 1) : firstOnScreen();
            else if (v)
                rowSelect ? priorRecord(false) : moveToColumn(grid_->row_ - 1, -1);
            else
                priorRecord(true);
            break;
        case Qt::Key_Down:
            if (ctrl)
                v ? moveToColumn(grid_->rowCount_ - 1, -1) : lastOnScreen();
            else if (v)
                rowSelect ? nextRecord(false) : moveToColumn(grid_->row_ + 1, 1);
            else
                nextRecord(true);
            break;
        case Qt::Key_Left:
            // Going to the first field passes direction 1, so that a hidden first column leads to
            // the next visible one; going to the last passes -1 for the same reason.
            if (ctrl)
                v ? firstOnScreen() : moveToColumn(offset, 1);
            else if (v)
                priorRecord(true);
            else
                rowSelect ? priorRecord(false) : moveToColumn(grid_->col_ - 1, -1);
            break;
        case Qt::Key_Right:
            if (ctrl)
                v ? lastOnScreen() : moveToColumn(grid_->colCount_ - 1, -1);
            else if (v)
                nextRecord(true);
            else
                rowSelect ? nextRecord(false) : moveToColumn(grid_->col_ + 1, 1);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (ctrl) {
                key == Qt::Key_PageUp ? firstOnScreen() : lastOnScreen();
            } else {
                clearRowSelection();
                ds->MoveBy(key == Qt::Key_PageUp ? -page : page);
            }
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (ctrl) {
                key == Qt::Key_Home ? ds->First() : ds->Last();
            } else if (grid_->columns_->Count() == 1 || rowSelect) {
                clearRowSelection();
                key == Qt::Key_Home ? ds->First() : ds->Last();
            } else {
                key == Qt::Key_Home ? moveToColumn(offset, 1) : moveToColumn(fieldCount - 1, -1);
            }
            break;
        case Qt::Key_Delete:
            if (ctrl)
                deleteRecords();
            else
                handled = false;
            break;
        // The key counts as handled even when no record may be inserted.
        case Qt::Key_Insert:
            if (ds->CanModify() && !grid_->readOnly_ && grid_->options_.Contains(dgEditing)) {
                clearRowSelection();
                ds->Insert();
            }
            break;
        // Shift+Tab may arrive as Backtab or as Tab with Shift held; both go backwards.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (modifiers & Qt::AltModifier)
                handled = false;
            else
                tabMove(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
            break;
        case Qt::Key_Escape:
            link->Reset();
            clearRowSelection();
            if (!grid_->options_.Contains(dgAlwaysShowEditor)) hideEditor();
            break;
        case Qt::Key_F2:
            showEditor();
            break;
        default:
            handled = false;
            break;
        }
    });
    // After a failure guarded has already refreshed the editor.
    if (ok && handled) updateEditor();
    return handled;
}

// Handles Enter and printable characters that KeyDown left over. Returning false lets the caller
// treat the key as its own.
bool DBVGridInput::KeyPress(QKeyEvent* event)
{
    TGridDataLink* link = grid_->dataLink_.get();
    if (!link->Active()) return false;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Read before the steps below, which can hide the editor themselves; otherwise the toggle
        // at the end could open it again.
        const bool wasEditing = editorShown();
        guarded([&] {
            if (!grid_->options_.Contains(dgAlwaysShowEditor)) link->UpdateRecord();
            if (grid_->EnterLikeTab) {
                const int count = grid_->columns_->Count();
                const int current = grid_->GetSelectedIndex();
                // With 5 columns, Enter at index 4 wraps to the first column and goes on to the
                // next record; at index 2 it goes to index 3, or to the next visible column after
                // it.
                if (current >= count - 1) {
                    moveToColumn(grid_->indicatorOffset_, 0);
                    nextRecord(false);
                } else {
                    moveToColumn(current + 1 + grid_->indicatorOffset_, 1);
                }
            } else if (!grid_->options_.Contains(dgAlwaysShowEditor)) {
                // Without EnterLikeTab, Enter opens the editor and closes it again.
                wasEditing ? hideEditor() : showEditor();
            }
        });
        updateEditor();
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text[0].isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (!grid_->options_.Contains(dgEditing) || editorShown()) return false;
    // A character the cell cannot take is swallowed here, so it does not open the editor or reach
    // the view.
    if (!canEditModify() || !acceptsCharacter(text[0])) return true;
    showEditor();
    if (!editorShown()) return true;
    // With the whole text selected, the character sent next replaces the old value, so typing on a
    // cell overwrites it.
    editor_->selectAll();
    QKeyEvent copy(QEvent::KeyPress, key, event->modifiers(), text);
    QApplication::sendEvent(editor_, &copy);
    return true;
}

// --- moves ------------------------------------------------------------------------------------

void DBVGridInput::moveToColumn(int position, int direction)
{
    TGridDataLink* link = grid_->dataLink_.get();
    // Pending text must be dealt with while the old column is still current. If this throws, the
    // cursor has not moved and the editor still holds the text.
    link->UpdateRecord();
    const bool v = grid_->vertical_;
    const int count = v ? grid_->rowCount_ : grid_->colCount_;
    const int offset = grid_->indicatorOffset_;
    // With offset 1 and 6 positions, 0 becomes 1 and 9 becomes 5, so the indicator is out of
    // reach.
    int pos = std::max(std::min(position, count - 1), offset);
    // A direction says which way to look past columns of no width. Direction 0 takes the position
    // as given, as for a click. If none is found on that side, the cursor stays.
    if (direction != 0) {
        while (pos >= offset && pos < count && grid_->ColWidths(pos) <= 0)
            pos += direction;
        if (pos < offset || pos >= count) return;
    }
    if (pos == currentPosition()) return;
    // The flag keeps a move made by the handler from calling the handler again. If the handler did
    // move the cursor, its choice stands and this move is given up.
    if (!inColExit_ && grid_->OnColExit) {
        const int before = currentPosition();
        inColExit_ = true;
        ScopeGuard leave{[this] { inColExit_ = false; }};
        grid_->OnColExit(grid_);
        if (currentPosition() != before) return;
    }
    if (!grid_->options_.Contains(dgAlwaysShowEditor)) hideEditor();
    if (v) {
        grid_->moveColRow(grid_->col_, pos);
    } else {
        // SelectCell can refuse the new cell, and the cursor then stays; the vertical branch does
        // not ask.
        if (!grid_->SelectCell(pos, grid_->row_)) return;
        grid_->moveColRow(pos, grid_->row_);
    }
    auto* view = grid_->view_;
    // The model counts data cells only, so the header rows and columns are taken off.
    const QModelIndex index =
        view->model()->index(grid_->row_ - view->headerRows(), grid_->col_ - view->headerCols());
    if (index.isValid()) view->scrollTo(index);
    if (grid_->OnColEnter) grid_->OnColEnter(grid_);
}

// Leaving an inserted record that nobody has filled cancels it. At the end of the data the step
// stops there, so holding Down does not pile up empty records.
void DBVGridInput::nextRecord(bool select)
{
    TGridDataLink* link = grid_->dataLink_.get();
    TDataSet* ds = link->DataSet();
    if (ds->State() == dsInsert && !ds->Modified() && !link->IsModified()) {
        if (atEnd(ds)) return;
        ds->Cancel();
    } else {
        moveWithSelection(select, 1, modifiers_);
    }
    // Stepping past the last record of an editable grid opens a new one.
    if (ds->Eof() && ds->CanModify() && !grid_->readOnly_ && grid_->options_.Contains(dgEditing))
        ds->Append();
}

// Going up from an untouched record at the end drops it with Cancel and makes no further move.
void DBVGridInput::priorRecord(bool select)
{
    TGridDataLink* link = grid_->dataLink_.get();
    TDataSet* ds = link->DataSet();
    if (ds->State() == dsInsert && atEnd(ds) && !ds->Modified() && !link->IsModified())
        ds->Cancel();
    else
        moveWithSelection(select, -1, modifiers_);
}

// Moves one record and, with Shift and multiple selection, stretches or shrinks the marked range
// around an anchor. A move without Shift clears the marks.
void DBVGridInput::moveWithSelection(bool select, int direction, Qt::KeyboardModifiers modifiers)
{
    TGridDataLink* link = grid_->dataLink_.get();
    TDataSet* ds = link->DataSet();
    grid_->BeginUpdate();
    ScopeGuard unlock{[this] {
        grid_->EndUpdate();
        grid_->InvalidateGrid();
    }};
    TBookmarkList* rows = grid_->bookmarks_.get();
    if (grid_->options_.Contains(dgMultiSelect) && link->Active()) {
        if (select && (modifiers & Qt::ShiftModifier)) {
            // The first Shift move sets the anchor and marks both the record left and the one
            // reached.
            if (!selecting_) {
                anchor_ = ds->GetBookmark();
                rows->SetCurrentRowSelected(true);
                selecting_ = true;
                ds->MoveBy(direction);
                rows->SetCurrentRowSelected(true);
                return;
            }
            // Opposite signs mean moving back towards the anchor. With the anchor at record 5 and
            // the cursor at 3, Down compares as -1, so 3 is unmarked before the move to 4. At or
            // beyond the anchor the range grows and the record reached is marked.
            if (ds->CompareBookmarks(ds->GetBookmark(), anchor_) == -direction) {
                rows->SetCurrentRowSelected(false);
                ds->MoveBy(direction);
            } else {
                ds->MoveBy(direction);
                rows->SetCurrentRowSelected(true);
            }
            return;
        }
        clearRowSelection();
    }
    ds->MoveBy(direction);
}

// Ending the range as well as the marks makes the next Shift move set a new anchor.
void DBVGridInput::clearRowSelection()
{
    selecting_ = false;
    if (grid_->options_.Contains(dgMultiSelect)) grid_->bookmarks_->Clear();
}

// Looks for the next tab stop, stepping into the neighbouring record when the fields run out.
// Drawing is locked until the end, so positions in between do not show.
void DBVGridInput::tabMove(bool forward)
{
    TGridDataLink* link = grid_->dataLink_.get();
    const bool v = grid_->vertical_;
    const int offset = grid_->indicatorOffset_;
    grid_->BeginUpdate();
    ScopeGuard unlock{[this] {
        grid_->EndUpdate();
        grid_->InvalidateGrid();
    }};
    const auto count = [&] { return v ? grid_->rowCount_ : grid_->colCount_; };
    // Normal mode stops at visible columns, read-only ones included; vertical mode stops only at
    // fields the user can fill in, leaving out calculated and lookup fields.
    const auto isTabStop = [&](int pos) {
        const int index = pos - offset;
        if (index < 0 || index >= grid_->columns_->Count()) return false;
        TColumn* column = grid_->columns_->Items(index);
        if (!v) return column->Showing() && grid_->ColWidths(pos) > 0;
        TField* field = column->Field();
        return link->Active() && !column->ReadOnly() && field && !field->Calculated() && !field->ReadOnly() &&
               !(field->Lookup());
    };
    const int start = currentPosition();
    int pos = start;
    const int step = forward ? 1 : -1;
    for (;;) {
        pos += step;
        if (pos >= count()) {
            nextRecord(false);
            pos = offset;
        } else if (pos < offset) {
            priorRecord(false);
            pos = count() - offset;
        }
        // Back at the start after a full round, the search ends, which also stops the loop when
        // nothing else is a tab stop. With a single column Tab has by then already changed the
        // record.
        if (pos == start) return;
        if (isTabStop(pos)) {
            moveToColumn(pos, 0);
            return;
        }
    }
}

// Deletes the marked rows, or the current record when none are marked. If rows are marked, the
// current record goes only if it is among them.
void DBVGridInput::deleteRecords()
{
    TGridDataLink* link = grid_->dataLink_.get();
    TDataSet* ds = link->DataSet();
    if (grid_->readOnly_ || ds->IsEmpty() || !ds->CanModify()) return;
    TBookmarkList* rows = grid_->bookmarks_.get();
    if (grid_->options_.Contains(dgConfirmDelete)) {
        // One marked row or none gets the question about a single record; two or more get the one
        // about the selection.
        const QString text = rows->Count() < 2
                                 ? QStringLiteral("レコードを削除しますか？")
                                 : QStringLiteral("選択されたレコードをすべて削除してよいですか？");
        const int answer = zelvar::platform::messageBox(
            text, QStringLiteral("確認"), zelvar::platform::MB_OKCANCEL | zelvar::platform::MB_ICONQUESTION,
            grid_);
        if (answer != zelvar::platform::IDOK) return;
    }
    hideEditor();
    if (rows->Count() > 0)
        rows->Delete();
    else
        ds->Delete();
}

// --- the mouse ----------------------------------------------------------------------------------

void DBVGridInput::MouseDown(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                             bool doubleClick, QWidget* target, QMouseEvent*)
{
    auto* view = grid_->view_;
    // Take the focus. Its owner window's focus widget tells whether the grid got it:
    // hasFocus() stays false while that window is not the active one.
    const auto holdsFocus = [&] {
        const QWidget* focus = view->window()->focusWidget();
        return focus == view || (editor_ && focus == editor_.data());
    };
    if (!holdsFocus()) view->setFocus(Qt::MouseFocusReason);
    // If the focus could not be taken, the click is dropped, so the cursor does not move while
    // another widget keeps the focus.
    if (!holdsFocus()) return;
    if (doubleClick && button == Qt::LeftButton) {
        if (grid_->OnDblClick) {
            grid_->OnDblClick(grid_);
            return;
        }
        // A double click on a cell with an ellipsis button (a LOB field) clicks the
        // button, as a double click in the cell's editor does.
        int aCol = -1, aRow = -1;
        grid_->MouseCoord(x, y, aCol, aRow);
        const int index = grid_->GetSelectedIndex();
        // Only a double click on the cell that is already current counts, since the button belongs
        // to that cell.
        const bool onCurrent = aCol == grid_->col_ && aRow == grid_->row_;
        if (onCurrent && grid_->options_.Contains(dgEditing) && grid_->dataLink_->Active() && index >= 0 &&
            index < grid_->columns_->Count() && buttonKindFor(grid_->columns_->Items(index)) == ebkEllipsis)
            editButtonClick();
        return;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    TCellSelection& sel = grid_->cellSelection_;
    sel.CtrlSelect = ctrl && grid_->cursorType_ == ctCustom;
    int aCol = -1, aRow = -1;
    grid_->MouseCoord(x, y, aCol, aRow);
    const bool v = grid_->vertical_;
    if (button == Qt::LeftButton && !v) clickOperation(aCol, aRow);
    if (button != Qt::LeftButton && sel.Kind != 0) return;
    if (aCol < 0 || aRow < 0) return;
    // The title band: a column (vertical mode: a field row) drag starts there.
    const bool inTitles = (v ? aCol : aRow) < grid_->titleOffset_;
    const bool headerTarget =
        target == view->horizontalHeader()->viewport() || target == view->verticalHeader()->viewport();
    if ((ctrl || (button == Qt::LeftButton && grid_->cursorType_ == ctDefault)) &&
        grid_->options_.Contains(dgColumnResize) && inTitles) {
        // Sizing a column posts pending text and ends a cell selection. The two flags let the
        // header see this press and what follows it.
        guarded([this] { grid_->dataLink_->UpdateRecord(); });
        grid_->ResetCellSelection();
        if (headerTarget) {
            passToHeader_ = true;
            headerDragging_ = true;
        }
        return;
    }
    TGridDataLink* link = grid_->dataLink_.get();
    TDataSet* ds = link->DataSet();
    if (link->Active() && ds) {
        // Kept to tell, after the move, whether the click landed on the cell that was current
        // before.
        const int oldCol = grid_->col_, oldRow = grid_->row_;
        guarded([&] {
            grid_->BeginUpdate();
            // The guard stands inside the step, so the update lock is released before guarded
            // refreshes the editor after an error, and before showEditor below.
            ScopeGuard unlock{[this] { grid_->EndUpdate(); }};
            link->UpdateRecord();
            hideEditor();
            const int recordPos = v ? aCol : aRow;
            const int fieldPos = v ? aRow : aCol;
            if (recordPos >= grid_->titleOffset_ && recordPos - grid_->titleOffset_ < link->RecordCount()) {
                // With one title row, a click on row 6 while record 2 is active gives 6 - 1 - 2 =
                // 3 records down. Clicks on titles or below the last record move no record.
                const int distance = recordPos - grid_->titleOffset_ - link->ActiveRecord();
                if (distance != 0) ds->MoveBy(distance);
            }
            if (fieldPos >= grid_->indicatorOffset_) moveToColumn(fieldPos, 0);
            if (grid_->options_.Contains(dgMultiSelect)) {
                // Ctrl toggles the clicked record and leaves the other marks; a plain click leaves
                // it as the one marked.
                if (ctrl) {
                    grid_->bookmarks_->SetCurrentRowSelected(!grid_->bookmarks_->CurrentRowSelected());
                } else {
                    grid_->bookmarks_->Clear();
                    grid_->bookmarks_->SetCurrentRowSelected(true);
                }
            }
        });
        // The first click on a cell makes it current and a second one opens the editor, unless the
        // editor is to stay shown at all times.
        const bool sameCell =
            grid_->col_ == oldCol && grid_->row_ == oldRow && aCol == oldCol && aRow == oldRow;
        if ((button == Qt::LeftButton && sameCell) || grid_->options_.Contains(dgAlwaysShowEditor))
            showEditor();
    }
    grid_->InvalidateGrid();
}

void DBVGridInput::MouseMove(int x, int y, Qt::MouseButtons buttons)
{
    selectionMouseMove(x, y);
    // Dragging from a data cell beyond the top or bottom edge: the records follow.
    if (!dataPress_ || !(buttons & Qt::LeftButton) || grid_->vertical_) return;
    TGridDataLink* link = grid_->dataLink_.get();
    TDataSet* ds = link->DataSet();
    if (!link->Active() || !ds) return;
    // Mapped to the grid because x and y are in its coordinates.
    const QRect area(grid_->view_->viewport()->mapTo(grid_, QPoint(0, 0)), grid_->view_->viewport()->size());
    if (y < area.top())
        guarded([&] { ds->MoveBy(-link->ActiveRecord() - 1); });
    else if (y > area.bottom())
        guarded([&] { ds->MoveBy(link->RecordCount() - link->ActiveRecord()); });
}

// Shows the popup menu of the column under the pointer. False means there was no column or menu,
// and the release is then handled as usual.
bool DBVGridInput::columnMenu(int x, int y)
{
    int aCol = -1, aRow = -1;
    grid_->MouseCoord(x, y, aCol, aRow);
    const int index = (grid_->vertical_ ? aRow : aCol) - grid_->indicatorOffset_;
    if (aCol < 0 || aRow < 0 || index < 0 || index >= grid_->columns_->Count()) return false;
    QMenu* menu = grid_->columns_->Items(index)->PopupMenu;
    if (!menu) return false;
    // The menu ends a drag under way, so moves after it closes do not go on sizing or selecting.
    headerDragging_ = false;
    grid_->cellSelection_.Dragging = false;
    menu->popup(grid_->mapToGlobal(QPoint(x, y)));
    return true;
}

void DBVGridInput::MouseUp(int x, int y, Qt::MouseButton button)
{
    // A release over the editor belongs to the text and leaves the cell selection alone.
    if (editorShown()) {
        const QPoint p = editor_->mapFrom(grid_, QPoint(x, y));
        if (editor_->rect().contains(p)) return;
    }
    TCellSelection& sel = grid_->cellSelection_;
    if (button == Qt::LeftButton && grid_->cursorType_ == ctCustom && !sel.CtrlSelect) sel.Dragging = false;
}

// --- the editor -----------------------------------------------------------------------------------

bool DBVGridInput::editableType(const TField* field) const
{
    // Binary and structured values have no text form to type. Memo and character LOB types are not
    // listed, so they count as editable.
    switch (field->DataType()) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftOraBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
        return false;
    default:
        return true;
    }
}

// Judges a character by itself, not its place in the text. Floating types also take a point and an
// exponent, so "1.5e3" can be typed there but not into an integer field.
bool DBVGridInput::acceptsCharacter(QChar c) const
{
    const TField* field = grid_->GetSelectedField();
    if (!field) return true;
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return c.isDigit() || QStringLiteral("+-.eE").contains(c);
    default:
        return true;
    }
}

// The grid, the link, the column and the field must each allow changes. The editor may open
// without this, but then it is read-only.
bool DBVGridInput::canEditModify() const
{
    TGridDataLink* link = grid_->dataLink_.get();
    const int index = grid_->GetSelectedIndex();
    if (grid_->readOnly_ || link->ReadOnly || !link->Active() || index < 0 ||
        index >= grid_->columns_->Count())
        return false;
    TColumn* column = grid_->columns_->Items(index);
    TField* field = column->Field();
    return !column->ReadOnly() && field && field->CanModify() && editableType(field);
}

// The order decides: a style set on the column wins, then a pick list, then the calculator or
// calendar by type. A number or date that cannot be changed gets no button, while the LOB types
// keep the ellipsis even when read-only.
TEditButtonKind DBVGridInput::buttonKindFor(TColumn* column) const
{
    if (column->ButtonStyle == cbsEllipsis) return ebkEllipsis;
    if (column->ButtonStyle == cbsNone) return ebkNone;
    if (!column->ReadOnly() && !column->PickList.isEmpty()) return ebkPickList;
    TField* field = column->Field();
    if (!field) return ebkNone;
    if (!column->ReadOnly() && field->CanModify() && editableType(field)) {
        if (isNumberField(field)) return ebkCalculator;
        if (isDateField(field)) return ebkCalendar;
    }
    switch (field->DataType()) {
    case ftMemo:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
        return ebkEllipsis;
    default:
        return ebkNone;
    }
}

void DBVGridInput::showEditor()
{
    TGridDataLink* link = grid_->dataLink_.get();
    if (!grid_->options_.Contains(dgEditing) || grid_->layoutLock_ > 0 || !link->Active()) return;
    const int index = grid_->GetSelectedIndex();
    const int recordPos = grid_->vertical_ ? grid_->col_ : grid_->row_;
    if (index < 0 || index >= grid_->columns_->Count() || recordPos < grid_->titleOffset_) return;
    // Made on first use as a child of the viewport and reused for later cells, so font, length and
    // button are set anew each time.
    if (!editor_) editor_ = new TDBGridInplaceEdit(grid_, grid_->view_->viewport());
    TColumn* column = grid_->columns_->Items(index);
    TField* field = column->Field();
    editText_ = field ? field->EditText() : QString();
    editor_->setText(editText_);
    editor_->setMaxLength(field && field->DataType() == ftString && field->Size() > 0 ? field->Size()
                                                                                      : 32767);
    // A read-only cell still opens, so its text can be selected and copied.
    editor_->setReadOnly(!canEditModify());
    editor_->setFont(column->Font());
    // The order matters: the button shows only beside a visible editor, and the placement in
    // updateEditor needs the button kind to know how much room to leave.
    editor_->show();
    editor_->SetButtonKind(buttonKindFor(column));
    updateEditor();
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->selectAll();
}

void DBVGridInput::hideEditor()
{
    if (!editor_ || !editor_->isVisible()) return;
    // Read before hide(), which takes the focus away. Giving it to the view keeps the keys in the
    // grid.
    const bool hadFocus = editor_->hasFocus();
    editor_->CloseUp(false);
    editor_->hide();
    editor_->Button()->hide();
    if (hadFocus) grid_->view_->setFocus(Qt::OtherFocusReason);
}

// Called after moves, scrolling and resizing to bring the editor back over its cell. A cell with
// no visible area hides it.
void DBVGridInput::updateEditor()
{
    if (!editorShown()) return;
    auto* view = grid_->view_;
    const QRect cell = grid_->CellRect(grid_->col_, grid_->row_);
    if (cell.isEmpty()) {
        hideEditor();
        return;
    }
    const QRect rect(view->viewport()->mapFrom(grid_, cell.topLeft()), cell.size());
    editor_->PlaceAt(rect);
    // Unsaved typing must not be overwritten, so the field's text is shown only while the link is
    // unmodified. Comparing first keeps the cursor and selection when nothing has changed.
    if (!grid_->dataLink_->IsModified()) {
        TField* field = grid_->GetSelectedField();
        const QString text = field ? field->EditText() : QString();
        if (text != editor_->text()) {
            editText_ = text;
            editor_->setText(text);
            editor_->selectAll();
        }
    }
}

// Single entry for new text from typing, the pick list and the two forms.
void DBVGridInput::editorTextEdited(const QString& text)
{
    TGridDataLink* link = grid_->dataLink_.get();
    guarded([&] {
        if (!canEditModify()) {
            editor_->setText(editText_);
            return;
        }
        // Edit comes before the text is stored: if it throws, editText_ still has the old value,
        // and guarded brings back the field's text as long as the link is unmodified.
        link->Edit();
        editText_ = text;
        link->Modified();
        grid_->InvalidateGrid();
    });
}

void DBVGridInput::editButtonClick()
{
    if (grid_->OnEditButtonClick) grid_->OnEditButtonClick(grid_);
}

// Runs when the focus leaves the grid. With dgCancelOnExit an untouched new record is dropped;
// otherwise pending changes are passed on, and an error thrown here makes the caller take the
// focus back.
void DBVGridInput::leaveGrid()
{
    TGridDataLink* link = grid_->dataLink_.get();
    TDataSet* ds = link->DataSet();
    if (!link->Active() || !ds) return;
    if (grid_->options_.Contains(dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() &&
        !link->IsModified()) {
        ds->Cancel();
    } else {
        link->UpdateRecord();
    }
}

} // namespace zelvar::components

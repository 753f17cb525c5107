#pragma once
// The data grid's keys, mouse, wheel and in-place editor: TDBGridInplaceEdit with its
// ellipsis button and pick list, and the object that watches the grid's view,
// headers and corner and turns their events into the grid's moves, edits and
// cell-range selections.

#include "components/DBVGrid.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <vector>

class QToolButton;
class QKeyEvent;
class QMouseEvent;

namespace DBVGrid {

// The drop-down list of a pick-list column: a top-level popup that accepts on
// Enter, Alt+Up or a click, cancels on Escape, and searches as the user types.
class TPopupListbox : public QListWidget {
public:
    explicit TPopupListbox(QWidget* owner);
    std::function<void(bool accept)> OnClose;
    // The text typed so far (at most 32 characters).
    QString SearchText() const { return searchText_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString searchText_;
    QElapsedTimer lastKey_;
    bool closing_ = false;
};

// The drop-down kinds: a pick list, a lookup list, and the pop-up calculator and
// calendar of the pop-up library for number and date fields.
enum TEditButtonKind { ebkNone, ebkEllipsis, ebkPickList, ebkLookupList, ebkCalculator, ebkCalendar };

} // namespace DBVGrid

// The grid's in-place editor. Selection positions and lengths are counted in
// Shift-JIS bytes: a double-byte character counts two.
class TDBGridInplaceEdit : public QLineEdit {
public:
    TDBGridInplaceEdit(TCustomVDBGrid* grid, QWidget* parent);
    DBVGrid::TEditButtonKind ButtonKind() const { return buttonKind_; }
    void SetButtonKind(DBVGrid::TEditButtonKind kind);
    QToolButton* Button() const { return button_; }
    DBVGrid::TPopupListbox* PickList() const { return list_; }
    int GetSelStart() const;
    int GetSelLength() const;
    QString GetSelText() const;
    void SetSelStart(int bytePos);
    void SetSelLength(int length);
    // Opens the drop-down of the button kind: the pick list, or the calculator or the
    // calendar next to the editor (nothing for a read-only editor).
    void DropDown();
    void CloseUp(bool accept);
    bool ListVisible() const;
    // Places the editor over a cell rectangle of its parent, leaving room for the button.
    void PlaceAt(const QRect& rect);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The pop-ups' messages.
    bool event(QEvent* event) override;
    // Tab and Shift+Tab are the grid's keys (the next or previous column), not a move
    // of the focus out of the grid.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void OpenCalculator();
    void OpenCalendar();
    // Puts a text from a pop-up into the editor as if typed.
    void TakePopupText(const QString& text);

    TCustomVDBGrid* grid_;
    // The text when a pop-up opened, for its Esc.
    QString popupStartText_;
    DBVGrid::TEditButtonKind buttonKind_ = DBVGrid::ebkNone;
    QToolButton* button_ = nullptr;
    DBVGrid::TPopupListbox* list_ = nullptr;
};

namespace zelvar::components {

class DBVGridInput : public QObject {
public:
    explicit DBVGridInput(TCustomVDBGrid* grid);
    // Stops watching the grid, its view and the focus. The grid calls it first when
    // it goes, so that none of the last events of its parts reaches the handler.
    void StopWatching();

    // The grid's key handling; false when the key is not the grid's.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Enter, and a printable character that opens the editor.
    bool KeyPress(QKeyEvent* event);
    void MouseDown(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick,
                   QWidget* target, QMouseEvent* event);
    void MouseMove(int x, int y, Qt::MouseButtons buttons);
    void MouseUp(int x, int y, Qt::MouseButton button);
    // Shows the column's pop-up menu for a right-button release; false when it has none.
    bool columnMenu(int x, int y);

    TDBGridInplaceEdit* editor() const { return editor_; }
    bool editorShown() const { return editor_ && editor_->isVisible(); }
    void showEditor();
    void hideEditor();
    // Follows the current cell and, unless the user changed it, the field's text.
    void updateEditor();
    void editorTextEdited(const QString& text);
    void editButtonClick();
    QString editText() const { return editText_; }
    // Whether the selected field takes a typed character.
    bool acceptsCharacter(QChar c) const;
    // Runs a step of the user's; a failure of the data set is shown as an error box.
    bool guarded(const std::function<void()>& step);

    // Moves (DBVGridInput.cpp)
    void moveToColumn(int position, int direction);
    void nextRecord(bool select);
    void priorRecord(bool select);
    void moveWithSelection(bool select, int direction, Qt::KeyboardModifiers modifiers);
    void tabMove(bool forward);
    void clearRowSelection();
    void deleteRecords();

    // Click operations and the range selection (DBVGridSelection.cpp)
    void clickOperation(int aCol, int aRow);
    void homeClick();
    void indicatorClick(DBVGrid::TColumn* column, int aCol, int aRow);
    void titleClick(DBVGrid::TColumn* column, int aCol, int aRow);
    void cellClick(DBVGrid::TColumn* column, int aCol, int aRow);
    void selectionMouseMove(int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canEditModify() const;
    bool editableType(const TField* field) const;
    DBVGrid::TEditButtonKind buttonKindFor(DBVGrid::TColumn* column) const;
    bool onSizingBorder(QWidget* target, const QPoint& pos) const;
    void leaveGrid();
    int currentPosition() const;
    Qt::KeyboardModifiers modifiers_;

    void watch(QObject* target);

    TCustomVDBGrid* grid_;
    std::vector<QPointer<QObject>> watched_;
    QPointer<TDBGridInplaceEdit> editor_;
    QString editText_;
    bool inColExit_ = false;
    bool hadFocus_ = false;
    // The press belongs to the header (a column drag or a sizing), and so do its moves.
    bool passToHeader_ = false;
    bool headerDragging_ = false;
    bool selecting_ = false;
    TBookmark anchor_;
    bool dataPress_ = false;
};

// The grid's mouse cursors 1 (right arrow), 2 (down arrow) and 3 (cross).
QCursor gridCursor(int number);

} // namespace zelvar::components

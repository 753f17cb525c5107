#pragma once
// The in-place editor of TWextable and its pick list. The editor's style follows the
// current column: a plain edit, an edit with an ellipsis button, a pick list with
// incremental search, or a drop-down button that opens the pop-up calendar or
// calculator of the pop-up dialogs library; in a plain text column F4 opens the
// library's pop-up memo. The pop-ups report by posted messages, so a cell is written
// when the message arrives.

#include "components/Kalu32Loader.h"
#include "grid/Wextable.h"

#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <cstdint>
#include <functional>
#include <memory>

enum TEditStyle { esSimple, esEllipsis, esPickList, esDataList, esCheckBox, esCalendar, esCalculator };

class TWextableInplaceEdit;

// The floating list of a pick-list column: shown without taking the focus, with a
// search over the typed characters that starts anew after two seconds.
class TPopupListbox : public QListWidget {
public:
    explicit TPopupListbox(TWextableInplaceEdit* editor);
    int ItemHeight() const;
    QString SearchText() const { return searchText_; }
    // The millisecond tick source of the search; tests give their own.
    std::function<std::uint32_t()> TickCount;
    // A key that the editor hands on while the list is open.
    void ListKey(QKeyEvent* event);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SearchChar(QChar c);
    TWextableInplaceEdit* editor_;
    QString searchText_;
    std::uint32_t searchTickCount_ = 0;
};

class TWextableInplaceEdit : public QLineEdit {
public:
    explicit TWextableInplaceEdit(TWextable* grid);
    ~TWextableInplaceEdit() override;

    TWextable* Grid() const { return grid_; }
    TEditStyle EditStyle() const { return editStyle_; }
    void SetEditStyle(TEditStyle value);
    int ButtonWidth() const { return buttonWidth_; }
    QRect ButtonRect() const;
    bool Check() const { return check_; }
    void SetCheck(bool value) { check_ = value; }
    bool ListVisible() const { return listVisible_; }
    TPopupListbox* PickList() const { return pickList_; }
    bool KeyLock() const { return keyLock_; }
    // The column's maximum length as the editor counts it.
    int ColumnMaxLength() const { return maxLength_; }

    // Selection, in Shift-JIS bytes when the grid counts bytes.
    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    void SetSelStart(int value);
    void SetSelLength(int value);
    void SetSelText(const QString& value);

    // Called by the grid when it shows the editor on a cell.
    void UpdateContents(int col, int row);
    void DropDown();
    void CloseUp(bool accept);
    // The edit pop-up (F4 in a plain text column).
    void OpenEditPopup();
    void OpenCalculator();
    void OpenCalendar();
    // What the edit pop-up is told about the editor.
    TEditInfo GetEditInfo() const;
    // Pressing and releasing the button.
    void ButtonPress();
    void ButtonRelease(bool overButton);

protected:
    bool event(QEvent* e) override;
    // With the grid's Tab option Tab and Shift+Tab are the grid's keys (the next or
    // previous column); without it they move the focus on as in any form.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool ListKeys(QKeyEvent* e);
    bool KeyDown(QKeyEvent* e);
    bool KeyPress(QKeyEvent* e);
    bool IsListValue();
    bool ColumnReadOnly() const;
    TColumn* CurrentColumn() const;
    qsizetype TextLength(const QString& text) const;
    bool EnsureLibrary();
    void PopupCalcDone();
    void PopupDateChanged();
    void PopupDateDone();

    TWextable* grid_;
    std::unique_ptr<QLibrary> libHandle_;
    int buttonWidth_;
    bool check_ = false;
    TPopupListbox* pickList_ = nullptr;
    QWidget* activeList_ = nullptr;
    TEditStyle editStyle_ = esSimple;
    bool listVisible_ = false;
    bool tracking_ = false;
    bool pressed_ = false;
    bool keyLock_ = false;
    bool imeInput_ = false;
    bool showList_ = false;
    bool isListValue_ = true;
    QString orgText_;
    int col_ = 0;
    int row_ = 0;
    int maxLength_ = 0;
};

#pragma once
// TExPopupListBox: a list that floats as a frameless top-most tool window beside an
// editor while the editor keeps the focus, as the completion list does. While any such
// list is open an application event filter steers the top list from the keyboard of
// the other windows (Enter selects; Esc, Left and Right close; Up, Down, Home, End,
// Page Up and Page Down move) and closes every open list on a button press or a focus
// change elsewhere. The filter posts the list its command message.
#include "components/HintListBox.h"

#include <QPointer>
#include <functional>
#include <vector>

class QStyledItemDelegate;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// Draws an item of an owner-drawn list.
using TDrawItemEvent =
    std::function<void(QObject* sender, QPainter* painter, int index, const QRect& rect, bool selected)>;

class TExPopupListBox : public TCustomExHintListBox {
public:
    // The command message posted to a list: wParam 0 close, 1 select, 2 up, 3 down,
    // 4 first item, 5 last item.
    static constexpr unsigned CM_POPUPCOMMAND = 0x0400 + 0x301;
    enum Command { cmdClose = 0, cmdSelect, cmdUp, cmdDown, cmdFirst, cmdLast };

    explicit TExPopupListBox(QWidget* parent = nullptr);
    ~TExPopupListBox() override;

    std::function<void(QObject*)> OnShowed, OnHided, OnSelected, OnClick;
    TDrawItemEvent OnDrawItem;

    int RowCount() const { return rowCount_; }
    void SetRowCount(int value);
    bool MouseTracking() const { return mouseTracking_; }
    void SetMouseTracking(bool value);
    bool NextByArrowKey = false; // Left and Right close the list in any case
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle value);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value);

    // Floats the list at a screen point, without activating it and without resizing.
    virtual void PopupAt(int x, int y);
    // Runs the list's click: with a selection pending and a current item it selects.
    void Click();
    bool SelectionPending() const { return selectionPending_; }

    // The open lists, the top one last.
    static const std::vector<TExPopupListBox*>& OpenLists();

protected:
    virtual void DoShowed();
    virtual void DoHided();
    virtual void DoSelected();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    friend class PopupListFilter;
    void applyRowCount();
    void command(int cmd);
    void pressKey(int key);

    QPointer<QWidget> form_; // the window that held the list when it got a parent
    bool selectionPending_ = false;
    int rowCount_ = 0;
    bool mouseTracking_ = false;
    TListBoxStyle style_ = lbStandard;
    int itemHeight_ = 16;
    bool open_ = false;
    QStyledItemDelegate* delegate_ = nullptr;
};

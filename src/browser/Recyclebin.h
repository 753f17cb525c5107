#pragma once
// TfrmRecyclebin: the database's recycle bin. Lists the dropped objects that can still
// be restored or purged, restores tables, purges single entries and empties the logon
// user's bin. At most one window exists; it frees itself on close.
#include "shell/BaseClassMDIForm.h"

class QAction;
class QMenu;
class QToolButton;
class QTreeWidgetItem;
class TListViewEx;

class TfrmRecyclebin : public TfrmBaseClassMDIForm {
public:
    explicit TfrmRecyclebin(QWidget* owner = nullptr);
    ~TfrmRecyclebin() override;

    QToolButton* btnRefresh = nullptr;
    QToolButton* btnFlashback = nullptr;
    QToolButton* btnPurge = nullptr;
    QToolButton* btnHelp = nullptr;
    QToolButton* btnEnd = nullptr;
    TListViewEx* lvRecyclebin = nullptr;
    QMenu* RecyclebinPopup = nullptr;
    QAction* miFlashback = nullptr;
    QAction* miPurge = nullptr;
    QAction* miPurgeAll = nullptr;
    QAction* miRefresh = nullptr;
    QAction* miSelectAll = nullptr;
    QAction* miCopyNames = nullptr;
    QAction* miCopyList = nullptr;
    QAction* miHelp = nullptr;

    // Reads the bin into the list (at show, on refresh, after every change).
    void LoadList();
    // The commands (public for the tests that drive the window as a user would).
    void FlashbackSelected();
    void PurgeSelected();
    void PurgeAll();
    void SelectAll();
    // The visibility of the pop-up's items for the current selection.
    void PreparePopup();
    void UpdateButtons();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void FormDestroy();
    QList<QTreeWidgetItem*> SelectedEntries() const;
};

// The one open recycle-bin window, or nullptr.
extern TfrmRecyclebin* frmRecyclebin;

namespace zelvar::browser {

// Registers TfrmRecyclebin with the window openers (the recycle-bin commands).
void registerRecyclebinWindow();

} // namespace zelvar::browser

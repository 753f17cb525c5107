#pragma once
// One page of the options dialog (TfrmSetup). Every page loads its controls from the
// settings values, stores them back, and reports edits so that the dialog's Apply
// button comes on. Controls carry their names as object names (setObjectName), so that
// the dialog's ordered checks, which cross pages, can reach the fields they test.
#include <QWidget>

class QPushButton;

// What the pages share with the dialog for one showing.
struct TSetupState {
    // True while the dialog loads or stores its pages: change handlers that show
    // messages or enable other controls do nothing then, and edits do not enable Apply.
    bool Loading = false;
    // Set by the desktop page: the task bar or the bookmark bar must be rebuilt on
    // OK/Apply.
    bool TaskBarChanged = false;
    bool BookmarkChanged = false;
    // The dialog's Apply button; enabled means something changed.
    QPushButton* btnAPPLY = nullptr;
};

class TSetupPage : public QWidget {
public:
    TSetupPage(TSetupState& state, int number, QWidget* parent = nullptr)
        : QWidget(parent), FState(state), FNumber(number) {}

    // The page number, 1 to 13 (the page tree's order).
    int Number() const { return FNumber; }
    // Settings values into the controls.
    virtual void LoadPage() = 0;
    // Controls into the settings values.
    virtual void StorePage() = 0;

protected:
    TSetupState& State() const { return FState; }
    // For every control's change handler: enables Apply unless the dialog is loading.
    void Changed();

private:
    TSetupState& FState;
    int FNumber;
};

// The pages built in their own units. Each returns a new page for its numbers and
// nullptr for any other number; the dialog shows an empty page where none is built.
// Output, definition output and data sheet pages (5, 6, 7).
TSetupPage* CreateOutputSetupPage(int number, TSetupState& state);
// Database tools, desktop, text compare, online account, SQL format, input completion
// and network pages (3, 8 to 13).
TSetupPage* CreateMoreSetupPage(int number, TSetupState& state);

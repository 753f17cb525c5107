#pragma once
// TfrmSetup, the program-wide options dialog "オプション": thirteen pages in a page tree,
// loaded from the settings values, checked, stored, saved to TELO.CFG section by
// section and applied to the main window and the open windows on OK or Apply.
#include "SetupPage.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TGradBox;

class TfrmSetup : public QDialog {
public:
    // The owner is the main window; page is the start page, 1 to 13.
    TfrmSetup(QWidget* owner, int page);

    QTreeWidget* EnvironmentTree;
    QStackedWidget* PageSetup;
    TGradBox* gbxLeftTop;
    QLabel* lblProduct;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnAPPLY;

    // The page of a number (an empty page where none is built), nullptr outside 1 to 13.
    QWidget* Page(int number) const;
    // Activates a page and selects its tree node; any other number changes nothing.
    void ShowPage(int number);
    int ActivePage() const;

    void LoadAllPages();
    // The ordered checks; the first failure activates its page, tells the user,
    // focuses the field and gives false.
    bool ValidateSettings();
    // OK (tag 1) and Apply (tag 3).
    void btnOKClick(int tag);
    // Creates or deletes the start-up entry when the start-up box differs from the
    // stored value; false when the entry could not be created.
    bool UpdateStartupShortcut();
    void StoreAllPages();
    void SaveAllSections();
    // The main window and the open windows take the stored values.
    void ApplyToWindows();

    static QString PageCaption(int number);
    // What the pages share for this showing (the bars' changed flags among them).
    TSetupState& SetupState() { return FState; }

private:
    void EnvironmentTreeChange();
    bool failCheck(int page, QWidget* field, const QString& message, int kind = 2);
    template <typename T> T* field(const char* name) const;

    TSetupState FState;
    std::array<QWidget*, 13> FPages{};
};

namespace zelvar::shell {

// The start-up entry that the start-up box makes: the autostart folder's entry for the
// program.
QString startupShortcutPath();
// Registers TfrmSetup as the modal dialog behind TfrmMain::ShowOptionsDialog.
void registerSetupDialog();

} // namespace zelvar::shell

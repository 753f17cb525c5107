#pragma once
// TfrmSetupPlugIn: the dialog in which the user switches plug-ins on and off. It
// lists every plug-in of PlugInList with its check mark; OK copies the marks into
// the Enabled flags (the caller then rebuilds the plug-in menu).
#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

class TfrmSetupPlugIn : public QDialog {
public:
    explicit TfrmSetupPlugIn(QWidget* owner = nullptr);

    QLabel* lblHeader1;
    QLabel* lblHeader2;
    QLabel* lblPlugInList;
    QTreeWidget* lvPlugInList;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QMenu* PlugInPopup;
    QAction* ShowMenu1;

    void FillPlugInList();
    // The check mark of each list item, in list order.
    QList<bool> Checks() const;
    void PlugInPopupPopup();
    void ShowMenu1Click();
    void btnHelpClick();

private:
    void buildForm();
};

namespace zelvar::shell {
// Registers TfrmSetupPlugIn as the modal dialog of the plug-in settings command.
void registerSetupPlugInDialog();
} // namespace zelvar::shell

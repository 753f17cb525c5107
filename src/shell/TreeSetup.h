#pragma once
// The object-tree settings dialog TfrmTreeSetup: which object types the object
// browser's tree shows, how a selection in it behaves, and the schema group of the
// current server. The browser opens it through its tree-setup hook and rebuilds its
// tree after OK.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

class TfrmTreeSetup : public QDialog {
public:
    explicit TfrmTreeSetup(QWidget* owner = nullptr);

    // The 22 type buttons in the order of the object-type codes (constraints last).
    static constexpr int ObjectButtonCount = 22;

    void btnSelectAllClick();
    void btnDelGroupClick();
    void btnOKClick();

private:
    void FormCreate();
    void LoadValues();

    QTabWidget* PageControl;
    QToolButton* FObjectButtons[ObjectButtonCount] = {};
    QPushButton* btnSelectAll;
    QCheckBox *cbxFaindSchema, *cbxFaindUser, *cbxFirstmost, *cbxDictionaryView, *cbxUseObjectIcon;
    QLineEdit* InpGroupName;
    QListWidget* clbSchema;
    QToolButton* btnDelGroup;
    QPushButton *btnOK, *btnCancel, *btnHelp;
    // "すべて選択" raises every button first.
    bool FSelectAll = true;
};

namespace zelvar::shell {
// Shows the dialog modally over owner; true after OK.
bool ShowTreeSetupDialog(QWidget* owner);
} // namespace zelvar::shell

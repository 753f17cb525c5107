#pragma once
// The dialogs of the commands that start outside programs: the run dialog with its
// history in [AppItems] (TfrmAppRun), the external-tools list (TfrmSetupTools), one
// tool's properties (TfrmToolPropertie) and the command-line edit before a tool's
// start (TfrmEditLine).
#include <QComboBox>
#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TCustomIniFile;
struct TToolInfo;

// The combo box of the run dialog: widens its drop-down to its longest item.
class TAppRunCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    // The drop-down width: 321 pixels, or an item's text width plus 8 where wider.
    int dropDownWidth() const;
};

class TfrmAppRun : public QDialog {
public:
    explicit TfrmAppRun(QWidget* owner);

    QLabel* lblMessage;
    TAppRunCombo* cmbAppRun;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnFolderDialog;

    void FormCreate();
    // The change rule: "(Clear)" chosen empties the list; OK needs a text while the
    // history has entries.
    void cmbAppRunChange();
    // "(Clear)" picked from the drop-down: the history is erased in the file too.
    void cmbAppRunSelect(int index);
    void btnFolderDialogClick();
    void btnOKClick();

    void LoadAppHistory();
    void AddAppHistory();
    void SaveAppHistory();
    // Whether the combo holds entries besides "(Clear)".
    bool HasHistory() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FChanging = false;
};

class TfrmToolPropertie : public QDialog {
public:
    // index: the entry's position in ToolList, -1 for a new entry.
    TfrmToolPropertie(QWidget* owner, int index);

    QLineEdit* InpTitle;
    QLineEdit* InpFile;
    QPushButton* btnFolderDialog;
    QLineEdit* InpParameters;
    QToolButton* SpeedButton1;
    QLineEdit* InpDirectory;
    QCheckBox* cbEditLine;
    QGroupBox* rdgrpShowCmd;
    QButtonGroup* ShowCmdButtons;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    int ShowCommand() const;
    void setShowCommand(int index);
    void btnFolderDialogClick();
    void SpeedButton1Click();
    void btnOKClick();
    // The fields as an entry.
    void storeInto(TToolInfo& tool) const;
};

class TfrmSetupTools : public QDialog {
public:
    // Loads ToolList from [ToolItems]; the destructor saves it back.
    explicit TfrmSetupTools(QWidget* owner);
    ~TfrmSetupTools() override;

    QTreeWidget* lvMenuList;
    QPushButton* btnAddItem;
    QPushButton* btnDeleteItem;
    QPushButton* btnEditItem;
    QPushButton* btnPrior;
    QPushButton* btnNext;
    QPushButton* btnOK;
    QPushButton* btnHelp;

    void FillToolList();
    void UpdateToolButtons();
    void btnAddItemClick();
    void btnDeleteItemClick();
    void btnEditItemClick();
    void btnPriorClick();
    void btnNextClick();
    void btnHelpClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int selectedIndex() const;
    void selectIndex(int index);
    void moveSelected(int delta);
    void markMenuRebuild();
};

class TfrmEditLine : public QDialog {
public:
    TfrmEditLine(QWidget* owner, const QString& commandLine);
    QLabel* lblMessage;
    QLineEdit* InpParameters;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

namespace zelvar::shell {

// The tool-properties dialog's answer, for tests: empty shows TfrmToolPropertie. It
// gets the dialog filled from the entry and gives whether OK was pressed.
using ToolPropertyAsker = std::function<bool(TfrmToolPropertie& dialog)>;
ToolPropertyAsker& toolPropertyAsker();
// The browse dialog of a program file: the chosen path, empty when cancelled. Tests
// answer it; empty shows the open dialog.
using ProgramFileAsker = std::function<QString(QWidget* owner, const QString& start)>;
ProgramFileAsker& programFileAsker();

// Registers "TfrmAppRun" (its text in the edited lines) and "TfrmSetupTools".
void registerToolDialogs();

} // namespace zelvar::shell

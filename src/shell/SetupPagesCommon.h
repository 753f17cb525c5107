#pragma once
// What the options pages built here share: the control builders that give every
// control its name, the radio group with an item index, the label that switches a
// password field's mask on a double click, file and folder choosers, and the page
// factories of the units.
#include "SetupPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;

namespace zelvar::shell::setup {

// A titled group of radio buttons, one per item, read and set by index (-1: none).
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& name, const QString& title, const QStringList& items,
                QWidget* parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // Fired when the user clicks an item.
    std::function<void()> OnClick;

private:
    QButtonGroup* FGroup;
};

// A label whose double click runs OnDblClick (the password labels switch the mask).
class TDblClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption);
QLineEdit* lineEdit(QWidget* parent, const char* name);
QComboBox* choiceList(QWidget* parent, const char* name, const QStringList& items);
QSpinBox* spinEdit(QWidget* parent, const char* name, int min, int max);
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr);
QGroupBox* groupBox(QWidget* parent, const QString& title, const char* name = nullptr);

// The file and folder choosers: the chosen path or an empty text when cancelled. Tests replace
// it to answer without a dialog.
using FileChooser =
    std::function<QString(QWidget* owner, const QString& title, const QString& start, const QString& filter)>;
FileChooser& fileChooser();
using FolderChooser = std::function<QString(QWidget* owner, const QString& title, const QString& start)>;
FolderChooser& folderChooser();

// "ファイル ｢%s｣ は、見つかりません。" with the file name, as a warning.
void showFileNotFound(const QString& fileName);

// A combo box's index as chosen by the user (activated) reported to fn.
void onActivated(QComboBox* box, std::function<void(int)> fn);

// The pages of the units.
TSetupPage* createToolsPage(TSetupState& state);
TSetupPage* createDesktopPage(TSetupState& state);
TSetupPage* createComparePage(TSetupState& state);
TSetupPage* createAccountPage(TSetupState& state);
TSetupPage* createFormatPage(TSetupState& state);
TSetupPage* createCompletionPage(TSetupState& state);
TSetupPage* createNetworkPage(TSetupState& state);

} // namespace zelvar::shell::setup

#pragma once
// The query designer's options dialog TfrmPreferences ("オプション") over the
// [SQLBuilder] settings, the colour buttons it uses, and the editor window's
// ApplyDesignerSettings that puts the diagram and grid colours into effect.
#include "core/SettingsValues.h"

#include <QDialog>
#include <QGroupBox>
#include <QStringList>
#include <QToolButton>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TNumberEdit;

// A button that shows a colour and lets the user pick another: its drop-down offers
// the sixteen named colours, "その他の色..." (the colour chooser) and "既定値に戻す".
class TColorPickerButton : public QToolButton {
    Q_OBJECT
public:
    TColorPickerButton(const QString& caption, TColor defaultColor, QWidget* parent = nullptr);

    TColor Color() const { return FColor; }
    // Sets the colour without firing OnChange.
    void SetColor(TColor color);
    TColor DefaultColor() const { return FDefault; }
    // The drop-down's choices: a named colour, the chooser, the default.
    void ChooseColor(TColor color);
    void MoreColorsClick();
    void DefaultColorClick();

    QMenu* ColorMenu;
    QAction* MoreColors;
    QAction* DefaultColorItem;
    // Fired when the user changed the colour.
    std::function<void(TColorPickerButton*)> OnChange;

private:
    void showColor();
    TColor FColor;
    TColor FDefault;
};

// A titled group of radio buttons with one chosen item.
class TPrefsRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TPrefsRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    // Chooses the item without firing OnClick.
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const { return FItems.value(index); }
    // Fired when the user chose an item.
    std::function<void()> OnClick;

private:
    QList<QRadioButton*> FItems;
};

class TfrmPreferences : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreferences(QWidget* owner = nullptr);
    ~TfrmPreferences() override;

    QTabWidget* PageControl;
    QWidget* tsBasic;
    QWidget* tsAdvanced;
    QLabel* lblLogo;
    // SQL generation.
    TPrefsRadioGroup* rgKeywordCase;
    TPrefsRadioGroup* rgTableCase;
    TPrefsRadioGroup* rgItemCase;
    TPrefsRadioGroup* rgKeywordAlign;
    TPrefsRadioGroup* rgCommaSeparator;
    TPrefsRadioGroup* rgAndSeparator;
    QCheckBox* cbAddOwner;
    QCheckBox* cbSeparateLine;
    QCheckBox* cbSingleItem;
    QLabel* lblRightMargin;
    TNumberEdit* InpRightMargin;
    QCheckBox* cbOraSyntaxUsed;
    // Aliases, the diagram and the grid.
    TPrefsRadioGroup* rgAliasMethod;
    TPrefsRadioGroup* rgAliasCase;
    TPrefsRadioGroup* rgEmphasis;
    TPrefsRadioGroup* rgArrangement;
    QLabel* lblTblWidth;
    TNumberEdit* InpDefTblWidth;
    QLabel* lblCrevice;
    TNumberEdit* InpCrevice;
    QCheckBox* cbItemHeight;
    QCheckBox* cbTextWidth;
    TColorPickerButton* btnStripColor;
    QCheckBox* cbGridStyle;
    TColorPickerButton* btnLinkColor;
    QCheckBox* cbAutoLink;
    TColorPickerButton* btnDiagramColor;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnApply;
    QPushButton* btnHelp;

    void FormCreate();
    void ControlChange();
    void cbTextWidthClick();
    void cbSingleItemClick();
    void cbAutoLinkClick();
    void rgArrangementClick();
    void ColorButtonChange(TColorPickerButton* button);
    void btnOKClick();
    void btnApplyClick();
    void btnCancelClick();
    void btnHelpClick();

private:
    void buildForm();
    void storeSettings();
    bool FLoading = false;
};

// The options dialog while it is open.
extern TfrmPreferences* frmPreferences;

namespace zelvar::sqleditor {
// The colour chooser behind "その他の色..."; tests put another in its place. True when
// a colour was chosen.
using ColorChooser = std::function<bool(QWidget* parent, QColor& color)>;
ColorChooser setColorChooser(ColorChooser chooser);
// Runs the options dialog modally (OptionQuery1).
void showDesignerPreferences(QWidget* owner);
} // namespace zelvar::sqleditor

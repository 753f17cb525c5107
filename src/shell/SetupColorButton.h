#pragma once
// The colour buttons of the options dialog's pages: a button that shows its colour,
// opens the colour chooser when clicked and offers "その他の色..." (the chooser) and
// "既定値に戻す" on its drop-down.
#include "core/SettingsValues.h"

#include <QToolButton>
#include <functional>

class TSetupColorButton : public QToolButton {
public:
    // tag tells the buttons of one page apart in their shared handlers; def is the
    // colour that "既定値に戻す" sets.
    TSetupColorButton(const QString& name, int tag, TColor def, QWidget* parent = nullptr);

    TColor Color() const { return FColor; }
    // Sets the colour without firing OnChange (used while loading).
    void SetColor(TColor color);
    int Tag() const { return FTag; }
    TColor DefaultColor() const { return FDefault; }
    // For a button that stands for one of several elements in turn.
    void SetDefaultColor(TColor color) { FDefault = color; }
    // "既定値に戻す": the default colour, then OnChange.
    void ResetToDefault();

    // Fired when the user chose a colour or reset it to its default.
    std::function<void(TSetupColorButton*)> OnChange;

private:
    void ChooseColor();
    void Repaint();

    TColor FColor = 0;
    TColor FDefault = 0;
    int FTag = 0;
};

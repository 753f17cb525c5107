#pragma once
// TfrmConvCharKind, the choice of one of seven character-kind conversions, and their
// application to an editor pane's selection.
#include <QDialog>
#include <functional>

class QPushButton;
class QRadioButton;
class TEditorEx;

class TfrmConvCharKind : public QDialog {
public:
    explicit TfrmConvCharKind(QWidget* owner = nullptr);
    // Turns on the radio button of the kind remembered in [ConvCharKind] CharKind.
    void FormCreate();
    // Writes the chosen kind to [ConvCharKind] CharKind and closes with OK.
    void btnOKClick();
    // 1 lower case ... 7 hiragana; -1 when no radio button is on.
    int GetSelectedKind() const;

    QRadioButton* rbkind[7];
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    int FKind = 0;
};

namespace zelvar::components {

// Replaces the pane's selection by its conversion, in one undo step, when that differs,
// and selects the result; false when the pane is read-only, nothing is selected or
// nothing changed.
bool ConvertSelection(TEditorEx* view, const std::function<QString(const QString&)>& convert);
// Applies the kind (1 to 7 as GetSelectedKind) to the pane's selection, in one undo
// step, and selects the result; false when nothing changed.
bool ConvertSelectionKind(TEditorEx* view, int kind);
// Asks the kind with TfrmConvCharKind and applies it to the pane's selection; false when
// cancelled or nothing changed.
bool ConvCharKindOfSelection(QWidget* owner, TEditorEx* view);

} // namespace zelvar::components

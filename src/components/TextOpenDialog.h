#pragma once
// File-open dialogs on Qt's own (non-native) file dialog:
// - TExtChangeOpenDialog takes filters in the "caption|pattern|caption|pattern" form
//   and keeps the extension of the typed name in step with the chosen file type;
// - TEnhOpenDialog adds an empty panel below the standard controls;
// - TTextOpenDialog puts a preview check box and a read-only pane with the first
//   1,024 bytes (Shift-JIS) of the selected file on that panel.
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <optional>

// The extension (with its dot) of the first pattern of the 1-based filter; an empty
// text for a pattern without a dot; nothing when the filter does not exist.
std::optional<QString> ExtOfFilter(const QString& filter, int index);

// "caption|pattern;pattern|..." as Qt's "caption (pattern pattern)" filters.
QStringList QtNameFilters(const QString& filter);

class TExtChangeOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TExtChangeOpenDialog(QObject* owner = nullptr);

    bool AutoExtChange = true;
    bool ShowPlacesBar = true;
    QString Filter;
    int FilterIndex = 1;
    QString DefaultExt;
    QString FileName;
    QString InitialDir;
    QString Title;
    // Several files may be chosen; Files then holds them all (FileName the first).
    bool MultiSelect = false;
    QStringList Files;

    // Shows the dialog; true when a file was chosen (FileName then holds it).
    bool Execute();
    // The dialog while Execute runs (null otherwise).
    QFileDialog* Dialog() const { return dialog_; }

protected:
    // The user chose another file type (FilterIndex is already the new one).
    virtual void DoTypeChange();
    virtual void DoShow() {}
    virtual void DoClose() {}
    virtual void DoSelectionChange(const QString& path) {}

private:
    QPointer<QFileDialog> dialog_;
};

class TEnhOpenDialog : public TExtChangeOpenDialog {
    Q_OBJECT
public:
    using TExtChangeOpenDialog::TExtChangeOpenDialog;
    // The panel below the standard controls (exists only while shown).
    QFrame* ExtraPanel() const { return extraPanel_; }

protected:
    void DoShow() override;
    void DoClose() override;

private:
    QPointer<QFrame> extraPanel_;
};

class TTextOpenDialog : public TEnhOpenDialog {
    Q_OBJECT
public:
    static constexpr int PreviewSize = 1024;

    using TEnhOpenDialog::TEnhOpenDialog;

    bool Preview() const { return preview_; }
    void SetPreview(bool value);
    QCheckBox* PreviewCheck() const { return check_; }
    QPlainTextEdit* PreviewMemo() const { return memo_; }

    // The text shown for a file: its first bytes, or the text form of a binary form
    // description cut to the same size.
    static QString PreviewText(const QString& path);

protected:
    void DoShow() override;
    void DoClose() override;
    void DoSelectionChange(const QString& path) override;
    void UpdatePreview();

private:
    bool preview_ = false;
    QString selected_;
    QPointer<QCheckBox> check_;
    QPointer<QPlainTextEdit> memo_;
};

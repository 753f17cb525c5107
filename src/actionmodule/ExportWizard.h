#pragma once
// The classic export wizard: mode, objects, options, then the run with its console
// output in the log page (foreground) or through the host (background).
#include "actionmodule/WizardFrame.h"

#include <QPointer>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace zelvar::dumpkit {

struct ExportOptions;

class TfrmMainExp : public WizardFrame {
public:
    explicit TfrmMainExp(QWidget* parent = nullptr);

    // The open export wizard (set while it is shown by OnMenuClick), or nullptr.
    static QPointer<TfrmMainExp>& instance();

    void OutputStartEvent() override;


    // The controls, named as in the form (the frame's are in WizardFrame).
    QRadioButton *rbFull = nullptr, *rbOwner = nullptr, *rbTable = nullptr;
    QLineEdit* InpDmpFile = nullptr;
    QPushButton* btnDumpFile = nullptr;
    QLineEdit *InpBuffer = nullptr, *InpRecordLength = nullptr;
    QLabel *lblBuffer = nullptr, *lblBufferUnit = nullptr;
    QCheckBox *cbxGrants = nullptr, *cbxIndexes = nullptr, *cbxRows = nullptr, *cbxConstraints = nullptr,
              *cbxTriggers = nullptr, *cbxCompress = nullptr, *cbxConsistent = nullptr, *cbxDirect = nullptr;
    QButtonGroup* rgStatistics = nullptr;
    QPushButton* btnInit = nullptr;
    QCheckBox* cbxLogDelete = nullptr;

    // The options as the form holds them.
    ExportOptions formOptions() const;
    ClassicOptionFields classicFields() const;

protected:
    PageText pageText(int page) const override;
    void pageShown(int page) override;
    void updateButtons() override;
    void nextOnPage(int page) override;
    void backClicked() override;

private:
    QWidget* buildModePage();
    QWidget* buildOptionPage();
    void applyOptions(const ExportOptions& options);
    void modeClicked(int tag);
    void readCandidates();
    void directClicked();
    void dumpFileClicked();
    bool validate();
    void runExport();
};

// OnMenuClick's command 2: the wizard, shown modally and freed.
void showExportWizard();

} // namespace zelvar::dumpkit

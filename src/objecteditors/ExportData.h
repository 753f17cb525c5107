#pragma once
// TfrmExportData: the modal data export dialog. It gathers the target (one of eight
// formats: HTML, workbook, CSV, TSV, clipboard, INSERT script, two XML layouts), the
// file or workbook and sheet and the options, and hands them to the output methods of
// the data grid or the data source it was given; the settings are kept in [Folder]
// and [DefOutput].
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TDataSourceEx;
class TVDBGrid;

class TfrmExportData : public QDialog {
public:
    enum Format { fmHTML = 0, fmExcel, fmCSV, fmTSV, fmClipboard, fmScript, fmXML1, fmXML2, FormatCount };

    explicit TfrmExportData(QWidget* owner = nullptr);
    ~TfrmExportData() override;

    void SetOwnerName(const QString& owner) { FOwnerName = owner; }
    void SetObjectName(const QString& name) { FObjectName = name; }
    void SetGrid(TVDBGrid* grid) { FGrid = grid; }
    void SetDataSource(TDataSourceEx* dataSource) { FDataSource = dataSource; }

    QLabel* lblDefType;
    QComboBox* cmbDefType;
    QLabel* DefTypeImage;
    QLabel* lblOutputType;
    QLabel* lblNote;
    QLabel* lblFileName;
    QLineEdit* InpFileName;
    QToolButton* btnFolderDialog;
    QLabel* lblSheet;
    QComboBox* InpSheetName;
    QStackedWidget* pgOptions;
    QWidget* tabOthers;
    QWidget* tabScript;
    QGroupBox* gbOthers;
    QGroupBox* gbOutputOption;
    QCheckBox* cbAddColName;
    QCheckBox* cbAddRecNo;
    QCheckBox* cbAddDefOff;
    QCheckBox* cbAddCommit;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    // The item text and the extension (without ".", empty for the clipboard) of a format.
    static QString FormatText(int format);
    static QString FormatExt(int format);

    // Applies the format: caption, texts, fields, options and the proposed file name.
    void ApplyFormat(int format);
    void cmbDefTypeCloseUp();
    void btnFolderDialogClick();
    void btnOKClick();
    void btnHelpClick();
    // Fills the sheet list from the workbook named in the file field.
    void LoadSheetNames();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBusy(bool busy);
    // The INSERT script's table owner and the user it is compared with.
    void scriptNames(QString& owner, QString& user) const;

    QString FOwnerName;
    QString FObjectName;
    TVDBGrid* FGrid = nullptr;
    TDataSourceEx* FDataSource = nullptr;
    bool FShown = false;
};

// The dialog while it is shown (null otherwise).
extern TfrmExportData* frmExportData;

namespace zelvar::objecteditors {
// Registers TfrmExportData ("ShowExportDataDialog") with the window openers.
void registerExportDataDialog();
// How the browse command asks for the file name (tests answer it); empty: cancelled.
using ExportFileAsker =
    std::function<QString(QWidget* parent, const QString& folder, const QString& name, const QString& ext)>;
ExportFileAsker setExportFileAsker(ExportFileAsker asker);
} // namespace zelvar::objecteditors

#pragma once
// Two small confirmations shown before a window changes the database; neither runs a
// statement. TfrmSetAnalyze asks how statistics are gathered (exact, or estimated from a
// number of rows or a percentage); TfrmDropObjectDlg confirms a drop and offers the drop
// options of the object kind and, for several objects, whether to go on after an error.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class TNumberEdit;

namespace zelvar::objecteditors {
// Registers both dialogs with the window openers. Through the openers the caller passes a
// list (editedLines) that holds the choice after modal result 1: for the drop dialog the
// names of the checked boxes among "cbCascade1", "cbCascade2", "cbDropError"; for the
// statistics dialog {"COMPUTE"} or {"ESTIMATE", sample, "ROWS" or "PERCENT"}.
void registerAnalyzeAndDropDialogs();
} // namespace zelvar::objecteditors

class TfrmSetAnalyze : public QDialog {
public:
    explicit TfrmSetAnalyze(QWidget* owner);

    QGroupBox* gbMethod;
    QRadioButton* rbCompute;
    QRadioButton* rbEstimate;
    QWidget* pnlSample;
    TNumberEdit* InpSample;
    QRadioButton* rbRows;
    QRadioButton* rbPercent;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void btnOKClick();
    // The choice as the openers hand it back.
    QStringList Choice() const;
};

class TfrmDropObjectDlg : public QDialog {
public:
    TfrmDropObjectDlg(QWidget* owner, int typeCode, bool severalObjects);

    QLabel* lblMessage;
    QGroupBox* gbOptions;
    QCheckBox* cbDropError;
    QCheckBox* cbCascade1;
    QCheckBox* cbCascade2;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The names of the checked boxes (visible or not), in the order cbCascade1, cbCascade2,
    // cbDropError.
    QStringList CheckedBoxes() const;

private:
    void FormCreate(int typeCode, bool severalObjects);
};

#pragma once
// The modal dialogs of the database information window: the SGA's components, a
// parameter's new value, a new redo log group or member, and the log switches of one day
// per hour as charts and as a list.
#include <QDialog>
#include <QString>

class QBarSeries;
class QBarSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QChartView;
class TListViewEx;

class TfrmDetailsSGA : public QDialog {
public:
    explicit TfrmDetailsSGA(QWidget* owner = nullptr);
    TListViewEx* lvSGAStatus;
    QComboBox* cmbSize;
    QPushButton* btnClose;
    void ReadList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TfrmChgPara : public QDialog {
public:
    TfrmChgPara(const QString& parameter, const QString& value, QWidget* owner = nullptr);
    QLabel* lblComments;
    QLineEdit* InpChenged;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QString NewValue() const;
};

class TfrmCreateREDOLogfile : public QDialog {
public:
    // group -1: a new group (the number and file are proposed); else a new member of it
    TfrmCreateREDOLogfile(int group, int size, const QString& memberFile, QWidget* owner = nullptr);
    QLineEdit* InpGroupNo;
    QLineEdit* InpFileName;
    QLineEdit* InpSize;
    QComboBox* cmbBytes;
    QCheckBox* cbReuse;
    QLabel* lblReuse;
    QPushButton *btnOK, *btnAPPLY, *btnSQL, *btnClose, *btnHelp;
    // Reports the first missing field and focuses it; false then.
    bool CheckInput();
    QString Statement() const;
    // Runs the statement; true on success.
    bool Execute();
    void OkClick();
    void ApplyClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    int FGroup;
    bool FClosing = false;
};

class TfrmLogSwitch : public QDialog {
public:
    TfrmLogSwitch(int thread, const QString& date, QWidget* owner = nullptr);
    ~TfrmLogSwitch() override;
    QChartView* lsTime;
    QChartView* lsInterval;
    QBarSet* TimeSet;
    QLineSeries* IntervalSeries;
    TListViewEx* lvLogSwitch;
};

#pragma once
// TfrmAbout: the modal about box of the Help menu ("Zelvar のバージョン情報"): the
// product, its version and edition, the home-page link (only while online) and live
// information about the operating system and the memory, refreshed every second.
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class TGradBox;
class TGraphicPanel;
class TLightLabel;
class QPushButton;
class QTimer;
struct TMemoryStatusEx;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    TGradBox* GradBox;
    TGraphicPanel* GraphicPanel;
    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblEdition;
    TLightLabel* lblHome;
    QLabel* lblVOSName;
    QLabel* lblVTotalPhys;
    QLabel* lblVAvailPhys;
    QProgressBar* pbrPhys;
    QLabel* lblPhys;
    QLabel* lblVComctl32;
    QLabel* lblVShell32;
    QPushButton* btnOk;
    QTimer* Timer;

    void FormCreate();
    void FormShow();
    void TimerTimer();
    void SystemInfoRefresh();
    void lblHomeClick();
    int TickCount() const { return FTickCount; }

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FTickCount = 0;
};

namespace zelvar::shell {

// The memory status the about box shows; QueryMemoryStatus unless replaced (tests).
std::function<void(TMemoryStatusEx&)>& aboutMemoryStatus();
// "ver major.minor.build" of a version text whose first three numbers are read
// ("6.1.0-18-amd64" gives "ver 6.1.0"); empty when it has fewer numbers.
QString versionLabelText(const QString& version);
// Registers TfrmAbout with the window openers.
void registerAboutDialog();

} // namespace zelvar::shell

#pragma once
// TfrmOpen: the splash window that stands on the screen while Telo32 starts and
// shows what the start-up is doing. It frees itself when it loses the focus.
#include <QPointer>
#include <QWidget>

class QLabel;

// The product's edition and version, shown on the splash and in the main window's title.
extern const QString ProductEditionName;
extern const QString ProductVersionText;

class TfrmOpen : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOpen(QWidget* parent = nullptr);
    ~TfrmOpen() override;

    QLabel* Image1;
    QLabel* lblStatus;
    QLabel* lblVersion;
    QLabel* lblEdition;
    QLabel* lblCopyright;

    void FormShow();
    void FormDeactivate();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// The splash window while it exists.
extern QPointer<TfrmOpen> frmOpen;

namespace zelvar::shell {
// Creates the splash window, shows it and paints it at once.
void showSplash();
// Closes the splash window when it is still open.
void closeSplash();
// Puts a text into the splash window's status label and paints it at once, while
// the splash window exists and [Starting] ShowSplashlogo is off.
void showStartupStatus(const QString& text);
// The product logo drawn for the splash and the main window.
QPixmap productLogo();
} // namespace zelvar::shell

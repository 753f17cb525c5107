#pragma once
// TfrmLock "セッションのロック": the modal, always-on-top window that the idle lock
// shows while a session is connected. It has no close button and goes away only
// when the password of the current logon is typed.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TGraphicPanel;

class TfrmLock : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLock(QWidget* owner = nullptr);
    ~TfrmLock() override;

    TGraphicPanel* pnlHeader;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Image1;
    QLabel* Label3;
    QLineEdit* InpPassWord;
    QPushButton* btnOk;

    // Whether the typed text is the logon password: exactly when passwords are
    // case-sensitive ([Default] SmallLetter), ignoring letter case otherwise.
    bool PasswordMatches() const;
    void btnOkClick();
    // Toggles the password box between hidden and plain text.
    void Label3DblClick();

    // Every way of closing ends here: refused unless the password matches.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/*
 * Builds the lock dialog in code and keeps it open until the typed text matches CurrentPassword.
 * The OK button and Qt's own closing paths meet in done(), which asks PasswordMatches() before it
 * lets the dialog go and then clears the lock flag of the idle lock. OptSmallLetter steers both
 * the validator on the password box and the comparison, so the two have to change together. A
 * double click on the password label, caught by an event filter, switches the box between masked
 * and plain text.
 */
#include "LockWindow.h"
#include "IdleLock.h"
#include "UpperCaseValidator.h"

#include "components/DecorControls.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A padlock, drawn for this window.
QPixmap lockPicture()
{
    // The arc starts at 180 degrees, the left end (11, 13), and sweeps -180 degrees over the top
    // to (29, 13). Both legs run down to y = 20, and the body, drawn later from y = 18, covers
    // their ends.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(11, 20);
    shackle.lineTo(11, 13);
    shackle.arcTo(11, 4, 18, 18, 180, -180);
    shackle.lineTo(29, 20);
    p.drawPath(shackle);
    p.setPen(QPen(QColor(140, 100, 0), 1));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(6, 18, 28, 20), 3, 3);
    p.setBrush(QColor(90, 60, 0));
    p.drawEllipse(QPointF(20, 26), 3, 3);
    p.drawRect(QRectF(19, 27, 2, 6));
    return pixmap;
}

} // namespace

TfrmLock::TfrmLock(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmLock"));
    setWindowTitle(QStringLiteral("セッションのロック"));
    setModal(true);

    pnlHeader = new TGraphicPanel(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->SetColor(Qt::white);
    pnlHeader->SetStyle(bsLowered);
    Label1 = new QLabel(QStringLiteral("このセッションはロックされています。"), pnlHeader);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = new QLabel(QStringLiteral("パスワードを入力するとロックを解除できます。"), pnlHeader);
    Label2->setObjectName(QStringLiteral("Label2"));
    Image1 = new QLabel(pnlHeader);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(lockPicture());
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(Label1);
    headerText->addWidget(Label2);
    auto* header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(14, 10, 14, 10);
    header->addLayout(headerText, 1);
    header->addWidget(Image1);

    Label3 = new QLabel(QStringLiteral("パスワード："), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // QLabel has no double-click signal, so the dialog watches the label's events itself.
    Label3->installEventFilter(this);
    InpPassWord = new QLineEdit(this);
    InpPassWord->setObjectName(QStringLiteral("InpPassWord"));
    InpPassWord->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk.
    InpPassWord->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    InpPassWord->setMinimumWidth(180);
    if (PasswordCharCaseOf(OptSmallLetter) == ecUpperCase)
        InpPassWord->setValidator(new zelvar::shell::UpperCaseValidator(InpPassWord));
    Label3->setBuddy(InpPassWord);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setMinimumWidth(75);
    connect(btnOk, &QPushButton::clicked, this, &TfrmLock::btnOkClick);

    auto* input = new QHBoxLayout;
    input->setContentsMargins(14, 12, 14, 14);
    input->addWidget(Label3);
    input->addWidget(InpPassWord, 1);
    input->addSpacing(8);
    input->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlHeader);
    layout->addLayout(input);
    // The size has to be fixed before the move below, which centres the window by rect(). At a
    // width of 400 on a 1920 pixel wide screen the left edge lands at 959 - 199 = 760.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    InpPassWord->setFocus();
}

TfrmLock::~TfrmLock() = default;

bool TfrmLock::PasswordMatches() const
{
    const Qt::CaseSensitivity cs = OptSmallLetter ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return InpPassWord->text().compare(CurrentPassword, cs) == 0;
}

void TfrmLock::btnOkClick()
{
    // accept() leads to done(), which compares the text once more. On a mismatch the text stays
    // selected, so the next typing replaces it.
    if (PasswordMatches()) {
        accept();
        return;
    }
    QApplication::beep();
    InpPassWord->setFocus();
    InpPassWord->selectAll();
}

void TfrmLock::Label3DblClick()
{
    InpPassWord->setEchoMode(InpPassWord->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                            : QLineEdit::Password);
}

void TfrmLock::done(int result)
{
    // Escape arrives here through reject(), so it is refused as well. A refused close returns
    // before the flag is touched; it is cleared only after QDialog::done() has closed the window.
    if (!PasswordMatches()) return;
    QDialog::done(result);
    zelvar::shell::SetLockWindowOpen(false);
}

bool TfrmLock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label3 && event->type() == QEvent::MouseButtonDblClick) {
        Label3DblClick();
        // Returning true ends the event here; all others go on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

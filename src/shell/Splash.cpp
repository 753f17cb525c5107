#include "Splash.h"

#include "core/Settings.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

const QString ProductEditionName = QStringLiteral("Standard Edition");
const QString ProductVersionText = QStringLiteral("ver 3.00.010");

QPointer<TfrmOpen> frmOpen;

namespace zelvar::shell {

QPixmap productLogo()
{
    QPixmap pixmap(240, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 240, 0);
    band.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    band.setColorAt(1, QColor(0x6F, 0xA8, 0xDC));
    p.setBrush(band);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 4, 240, 56), 10, 10);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 4, 240, 56), Qt::AlignCenter, QStringLiteral("Zelvar"));
    return pixmap;
}

void showSplash()
{
    if (frmOpen) return;
    frmOpen = new TfrmOpen;
    frmOpen->show();
    frmOpen->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void closeSplash()
{
    if (frmOpen) frmOpen->FormDeactivate();
}

void showStartupStatus(const QString& text)
{
    if (!frmOpen || OptShowSplashlogo) return;
    frmOpen->lblStatus->setText(text);
    frmOpen->lblStatus->repaint();
}

} // namespace zelvar::shell

TfrmOpen::TfrmOpen(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmOpen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(zelvar::shell::productLogo());
    Image1->setAlignment(Qt::AlignCenter);
    lblEdition = new QLabel(ProductEditionName, this);
    lblEdition->setObjectName(QStringLiteral("lblEdition"));
    lblEdition->setAlignment(Qt::AlignCenter);
    lblVersion = new QLabel(ProductVersionText, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblCopyright = new QLabel(QStringLiteral("Copyright (C) Zelvar developers"), this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblCopyright->setAlignment(Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 10);
    layout->addWidget(Image1);
    layout->addWidget(lblEdition);
    layout->addWidget(lblVersion);
    layout->addStretch(1);
    layout->addWidget(lblStatus);
    layout->addWidget(lblCopyright);
    resize(380, 230);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
}

TfrmOpen::~TfrmOpen() = default;

void TfrmOpen::FormShow()
{
    zelvar::shell::showStartupStatus(QStringLiteral("プログラムを起動中です..."));
}

void TfrmOpen::FormDeactivate()
{
    // From here on no status text is shown.
    if (frmOpen == this) frmOpen = nullptr;
    close();
}

void TfrmOpen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmOpen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && frmOpen == this) FormDeactivate();
}

/*
 * Shows a modal window with the product's name, edition and version, a home page link, and memory
 * and system version details. registerAboutDialog makes it available under its class name. The
 * constructor builds the controls and then calls FormCreate, which starts the timer; each show
 * goes through FormShow, which fills in the texts. SystemInfoRefresh is called from there and from
 * the timer, so the figures keep up while the window is open. OK, the link, or a left press on the
 * free areas closes it.
 */
#include "About.h"

#include "MainMenu.h"
#include "Splash.h"
#include "WebLinks.h"
#include "WindowOpeners.h"

#include "components/DecorControls.h"
#include "core/FileUtils.h"
#include "core/ProgramLists.h"
#include "platform/Format.h"

#include <QGridLayout>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace zelvar::shell {

// Returns a reference to the stored function, so a caller can put another source of memory figures
// in its place. SystemInfoRefresh checks for an empty function before calling it.
std::function<void(TMemoryStatusEx&)>& aboutMemoryStatus()
{
    static std::function<void(TMemoryStatusEx&)> source = [](TMemoryStatusEx& s) { QueryMemoryStatus(s); };
    return source;
}

// Reads only the leading numbers and ignores what follows: 5.15.0-91-generic gives "ver 5.15.0"
// and 10.0 gives "ver 10.0.0". A text that does not begin with two numbers joined by a point gives
// an empty string, which SystemInfoRefresh takes as a sign to leave the row alone.
QString versionLabelText(const QString& version)
{
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = numbers.match(version.trimmed());
    if (!m.hasMatch()) return QString();
    const QString build = m.captured(3).isEmpty() ? QStringLiteral("0") : m.captured(3);
    // Going through toInt drops leading zeros, so 6.05.1 becomes "ver 6.5.1".
    return QStringLiteral("ver %1.%2.%3")
        .arg(m.captured(1).toInt())
        .arg(m.captured(2).toInt())
        .arg(build.toInt());
}

void registerAboutDialog()
{
    WindowClass cls;
    cls.showModal = [](const WindowArgs& args) {
        // The dialog lives on the stack for the length of exec, and its child controls go with it.
        // The result is 1 however it was closed.
        TfrmAbout dialog(args.owner);
        dialog.exec();
        return 1;
    };
    registerWindowClass(QStringLiteral("TfrmAbout"), std::move(cls));
}

} // namespace zelvar::shell

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// --- TfrmAbout ---------------------------------------------------------------------------------

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Zelvar のバージョン情報"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    GradBox = new TGradBox(this);
    GradBox->setObjectName(QStringLiteral("GradBox"));
    GradBox->SetTopColor(QColor(0x1F, 0x4E, 0x8C));
    GradBox->SetLastColor(QColor(0xA9, 0xC8, 0xEA));
    GradBox->setFixedWidth(28);

    GraphicPanel = new TGraphicPanel(this);
    GraphicPanel->setObjectName(QStringLiteral("GraphicPanel"));
    GraphicPanel->SetColor(Qt::white);
    auto* head = new QGridLayout(GraphicPanel);
    head->setContentsMargins(14, 10, 14, 10);
    auto* logo = new QLabel(GraphicPanel);
    logo->setPixmap(zelvar::shell::productLogo().scaledToHeight(48, Qt::SmoothTransformation));
    lblProductName = new QLabel(GraphicPanel);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    QFont big = lblProductName->font();
    big.setPixelSize(22);
    big.setBold(true);
    lblProductName->setFont(big);
    lblEdition = new QLabel(GraphicPanel);
    lblEdition->setObjectName(QStringLiteral("lblEdition"));
    lblVersion = new QLabel(GraphicPanel);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // The logo spans the three rows that hold name, edition and version beside it.
    head->addWidget(logo, 0, 0, 3, 1);
    head->addWidget(lblProductName, 0, 1);
    head->addWidget(lblEdition, 1, 1);
    head->addWidget(lblVersion, 2, 1);
    head->setColumnStretch(1, 1);

    auto* notice = new QLabel(QStringLiteral("Copyright (C) Zelvar developers. All rights reserved.\n"
                                             "このソフトウェアは著作権法により保護されています。\n"
                                             "使用許諾契約に従ってご利用下さい。"),
                              this);
    notice->setObjectName(QStringLiteral("lblNotice"));
    lblHome = new TLightLabel(this);
    lblHome->setObjectName(QStringLiteral("lblHome"));
    lblHome->JumpType = jtNone;
    // The default, light and click colours are all set to the window colour, and the default font
    // is made equal to the light one.
    lblHome->SetDefaultColor(palette().color(QPalette::Window));
    lblHome->LightColor = lblHome->ClickColor = palette().color(QPalette::Window);
    lblHome->SetDefaultFont(lblHome->LightFont);
    lblHome->ClickFont.setUnderline(true);
    // Keeps the link no wider than its text needs. The space beside it then belongs to the dialog,
    // where a left press closes the window.
    lblHome->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    auto* info = new QGridLayout;
    info->setHorizontalSpacing(8);
    // The dash stands until SystemInfoRefresh has a value; a version row that cannot be read goes
    // on showing it.
    lblVOSName = new QLabel(QStringLiteral("-"), this);
    lblVOSName->setObjectName(QStringLiteral("lblVOSName"));
    lblVTotalPhys = new QLabel(QStringLiteral("-"), this);
    lblVTotalPhys->setObjectName(QStringLiteral("lblVTotalPhys"));
    lblVAvailPhys = new QLabel(QStringLiteral("-"), this);
    lblVAvailPhys->setObjectName(QStringLiteral("lblVAvailPhys"));
    pbrPhys = new QProgressBar(this);
    pbrPhys->setObjectName(QStringLiteral("pbrPhys"));
    // Matches the whole percentage SystemInfoRefresh computes. The bar's own text is off because
    // lblPhys shows the figure next to it.
    pbrPhys->setRange(0, 100);
    pbrPhys->setTextVisible(false);
    pbrPhys->setFixedHeight(14);
    lblPhys = new QLabel(QStringLiteral("-"), this);
    lblPhys->setObjectName(QStringLiteral("lblPhys"));
    lblVComctl32 = new QLabel(QStringLiteral("-"), this);
    lblVComctl32->setObjectName(QStringLiteral("lblVComctl32"));
    lblVShell32 = new QLabel(QStringLiteral("-"), this);
    lblVShell32->setObjectName(QStringLiteral("lblVShell32"));
    auto* usage = new QHBoxLayout;
    usage->addWidget(pbrPhys, 1);
    usage->addWidget(lblPhys);
    info->addWidget(caption(QStringLiteral("OSバージョン："), this), 0, 0);
    info->addWidget(lblVOSName, 0, 1);
    info->addWidget(caption(QStringLiteral("物理メモリ："), this), 1, 0);
    info->addWidget(lblVTotalPhys, 1, 1);
    info->addWidget(caption(QStringLiteral("利用可能メモリ："), this), 2, 0);
    info->addWidget(lblVAvailPhys, 2, 1);
    info->addWidget(caption(QStringLiteral("メモリ利用率："), this), 3, 0);
    info->addLayout(usage, 3, 1);
    info->addWidget(caption(QStringLiteral("Qt ライブラリ："), this), 4, 0);
    info->addWidget(lblVComctl32, 4, 1);
    info->addWidget(caption(QStringLiteral("カーネル："), this), 5, 0);
    info->addWidget(lblVShell32, 5, 1);
    info->setColumnStretch(1, 1);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Makes Enter press OK.
    btnOk->setDefault(true);
    btnOk->setMinimumWidth(88);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 12);
    body->addWidget(notice);
    body->addWidget(lblHome);
    body->addSpacing(6);
    body->addLayout(info);
    body->addSpacing(6);
    body->addLayout(buttons);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(GraphicPanel);
    right->addLayout(body, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(GradBox);
    layout->addLayout(right, 1);
    setMinimumWidth(440);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Short interval for the counting ticks only; TimerTimer raises it to a second once they are
    // over.
    Timer->setInterval(10);
    connect(Timer, &QTimer::timeout, this, &TfrmAbout::TimerTimer);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // A click on the link ends in lblHomeClick, which opens the page before closing the window.
    lblHome->OnClick = [this](QObject*) { lblHomeClick(); };
    GraphicPanel->OnClick = [this](QObject*) { accept(); };
    // Lets eventFilter see the presses on the colour strip, so that it closes the window like the
    // header panel does.
    GradBox->installEventFilter(this);
    // Comes last because FormCreate uses lblHome and Timer, which must exist by then.
    FormCreate();
}

void TfrmAbout::FormCreate()
{
    DisableCloseButton(this);
    // The link is enabled only when a test function is set and reports true. It is asked once per
    // dialog, so a later change of connection does not alter the link.
    lblHome->setEnabled(zelvar::shell::onlineTest() && zelvar::shell::onlineTest()());
    Timer->start();
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Puts the middle of the dialog on the middle of the parent's window. With that middle at
    // (500, 400) and a dialog of 440 by 300, rect().center() is (219, 149) and the dialog moves to
    // (281, 251). Without a parent the position is left to the system.
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    FormShow();
}

void TfrmAbout::FormShow()
{
    lblHome->setText(zelvar::shell::makerHomePage());
    lblProductName->setText(QStringLiteral("Zelvar"));
    lblEdition->setText(ProductEditionName);
    lblVersion->setText(ProductVersionText);
    // Fills the figures at once, so they do not wait for the timer's first refresh.
    SystemInfoRefresh();
}

void TfrmAbout::TimerTimer()
{
    // A call while the timer is stopped does nothing.
    if (!Timer->isActive()) return;
    // The first five ticks only count; from the sixth the information is refreshed
    // every second.
    if (FTickCount < 5) {
        ++FTickCount;
        return;
    }
    // Moving the count on to 6 makes this branch run once. Setting the interval of a running timer
    // restarts it, so it is not repeated on later ticks.
    if (FTickCount == 5) {
        ++FTickCount;
        Timer->setInterval(1000);
    }
    SystemInfoRefresh();
}

void TfrmAbout::SystemInfoRefresh()
{
    lblVOSName->setText(QSysInfo::prettyProductName());
    TMemoryStatusEx status;
    if (zelvar::shell::aboutMemoryStatus()) zelvar::shell::aboutMemoryStatus()(status);
    // Integer division cuts to whole megabytes before the conversion to double.
    const double total = double(status.ullTotalPhys / 1024 / 1024);
    const double avail = double(status.ullAvailPhys / 1024 / 1024);
    lblVTotalPhys->setText(FormatFloat(QStringLiteral("###,##0 MB"), total));
    lblVAvailPhys->setText(FormatFloat(QStringLiteral("###,##0 MB"), avail));
    // A total of zero gives 0 percent and avoids dividing by it. With 16000 in total and 4000
    // available, 12000 / 16000 * 100 gives 75.
    const int used = status.ullTotalPhys ? int(std::lround(double(status.ullTotalPhys - status.ullAvailPhys) /
                                                           double(status.ullTotalPhys) * 100.0))
                                         : 0;
    pbrPhys->setValue(used);
    lblPhys->setText(FormatFloat(QStringLiteral("##0%"), used));
    // The two library rows: the toolkit's and the kernel's versions; a row keeps its
    // text when its version cannot be read.
    if (const QString qt = zelvar::shell::versionLabelText(QString::fromLatin1(qVersion())); !qt.isEmpty())
        lblVComctl32->setText(qt);
    if (const QString kernel = zelvar::shell::versionLabelText(QSysInfo::kernelVersion()); !kernel.isEmpty())
        lblVShell32->setText(kernel);
}

void TfrmAbout::lblHomeClick()
{
    // With the link disabled nothing opens and the window stays.
    if (!lblHome->isEnabled()) return;
    zelvar::shell::hHomePageClick();
    accept();
}

void TfrmAbout::mousePressEvent(QMouseEvent* event)
{
    // A press on the link is the link's (it opens the home page on release).
    if (childAt(event->position().toPoint()) == lblHome) return;
    // Plain labels and the progress bar ignore presses, so Qt hands those on to the dialog: a left
    // press on the notice or on an information row closes the window too. Other buttons get the
    // default handling.
    if (event->button() == Qt::LeftButton) {
        accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GradBox && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        accept();
        // The press is used up here and does not reach the strip; all other events go on to the
        // base class.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

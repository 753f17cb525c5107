/*
 * Shows local HTML help pages in one shared viewer window and ties controls to numbered pages.
 * HtmlHelp resolves a command to an existing page, then creates the viewer or hands the open one
 * to the asking window before showing the page. The viewer remembers the help file it was last
 * given, so its contents and index buttons resolve their pages the same way. Closing the window
 * deletes it, which empties the shared pointer, and the next request builds a new one.
 */
#include "Help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zelvar::platform {

namespace {

const char* const kHelpContextProperty = "zelvarHelpContext";

// The pointer turns null by itself when the viewer is destroyed, whether closed by the user or
// deleted with its owner. It is returned by reference so that HtmlHelp can store a new viewer in
// it.
QPointer<THelpViewer>& viewerSlot()
{
    static QPointer<THelpViewer> viewer;
    return viewer;
}

QString sibling(const QString& helpFile, const QString& name)
{
    return QFileInfo(helpFile).absoluteDir().filePath(name);
}

} // namespace

// Pages are looked up in the help file's own folder: context 12 is "context-12.html" there.
// Contexts of 0 or less mean none and give an empty path.
QString helpPagePath(const QString& helpFile, int command, int data)
{
    QString page;
    switch (command) {
    case HH_DISPLAY_TOPIC:
        page = QFileInfo(helpFile).absoluteFilePath();
        break;
    case HH_DISPLAY_INDEX:
        page = sibling(helpFile, QStringLiteral("keywords.html"));
        break;
    case HH_HELP_CONTEXT:
        if (data <= 0) return QString();
        page = sibling(helpFile, QStringLiteral("context-%1.html").arg(data));
        break;
    default:
        return QString();
    }
    return QFileInfo(page).isFile() ? page : QString();
}

bool helpPagesAvailable(const QString& helpFile)
{
    return !helpFile.isEmpty() && QFileInfo(helpFile).isFile();
}

namespace {

// A new viewer stands over the window that asks, wholly on its screen: its frame's top
// (the title bar) never above the screen's work area.
void placeViewer(QWidget& viewer, const QWidget* owner)
{
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    // Cut to the work area first, so that the clamping below has a position to find.
    const QSize size = viewer.size().boundedTo(work.size());
    viewer.resize(size);
    QRect place(QPoint(0, 0), size);
    // A hidden owner is ignored, and the viewer is centred on the work area instead.
    place.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : work.center());
    // Room for a title bar that the window system adds above the client area.
    constexpr int titleBar = 32;
    // QRect::right() is the last pixel inside, hence the + 1: a work area 1920 wide from 0 lets a
    // 640 wide viewer start at 1280 at most. The max keeps the upper bound from falling below the
    // lower one, which std::clamp requires.
    place.moveLeft(
        std::clamp(place.left(), work.left(), std::max(work.left(), work.right() + 1 - size.width())));
    place.moveTop(std::clamp(place.top(), work.top(),
                             std::max(work.top(), work.bottom() + 1 - size.height() - titleBar)));
    viewer.move(place.topLeft());
}

} // namespace

void HtmlHelp(QWidget* window, const QString& helpFile, int command, int data)
{
    // Resolved before anything else, so a missing page neither creates a viewer nor brings an open
    // one forward.
    const QString page = helpPagePath(helpFile, command, data);
    if (page.isEmpty()) return;
    QPointer<THelpViewer>& viewer = viewerSlot();
    // The viewer belongs to the window that asks, so that it stays usable over a
    // modal dialog asking for help.
    QWidget* owner = window ? window->window() : nullptr;
    if (!viewer) {
        viewer = new THelpViewer(owner);
        placeViewer(*viewer, owner);
    } else if (owner && owner != viewer && viewer->parentWidget() != owner) {
        // Changing the parent hides the window and may move it, so its place is saved and
        // restored, and show() below is needed again. Qt::Window keeps it a window of its own
        // instead of a child drawn inside the owner. The owner check stops the viewer from
        // becoming its own parent when help is asked for from within it.
        const QRect placement = viewer->geometry();
        viewer->setParent(owner, Qt::Window);
        viewer->setGeometry(placement);
    }
    viewer->ShowPage(helpFile, page);
    viewer->show();
    if (viewer->isMinimized()) viewer->showNormal();
    viewer->raise();
    viewer->activateWindow();
}

void setHelpContext(QWidget* control, int context)
{
    if (control) control->setProperty(kHelpContextProperty, context);
}

int helpContextOf(const QWidget* control)
{
    // An unset property reads as 0, so the walk goes on upwards. It also passes from a dialog to
    // its parent window, whose context then serves for the dialog.
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const int context = w->property(kHelpContextProperty).toInt();
        if (context > 0) return context;
    }
    return 0;
}

THelpViewer* helpViewer()
{
    return viewerSlot();
}

THelpViewer::THelpViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zelvar ヘルプ"));

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 4, 4, 0);
    auto tool = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setIcon(style()->standardIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        tools->addWidget(button);
        return button;
    };
    btnContents = tool("btnContents", QStringLiteral("目次(&C)"), QStyle::SP_FileDialogContentsView);
    btnIndex = tool("btnIndex", QStringLiteral("キーワード(&K)"), QStyle::SP_FileDialogDetailedView);
    btnBack = tool("btnBack", QStringLiteral("戻る(&B)"), QStyle::SP_ArrowBack);
    btnForward = tool("btnForward", QStringLiteral("進む(&F)"), QStyle::SP_ArrowForward);
    tools->addStretch(1);

    HelpBrowser = new QTextBrowser(this);
    HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    // The browser must not follow links by itself: openLink decides for each one whether it stays
    // in the viewer.
    HelpBrowser->setOpenLinks(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(tools);
    layout->addWidget(HelpBrowser, 1);
    resize(640, 520);

    // Both start disabled because there is no history yet; the browser's signals switch them from
    // then on.
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(HelpBrowser, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
    connect(HelpBrowser, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
    connect(btnBack, &QToolButton::clicked, HelpBrowser, &QTextBrowser::backward);
    connect(btnForward, &QToolButton::clicked, HelpBrowser, &QTextBrowser::forward);
    // The help file is read at the click, so the button follows the latest ShowPage call.
    connect(btnContents, &QToolButton::clicked, this, [this] {
        const QString page = helpPagePath(FHelpFile, HH_DISPLAY_TOPIC, 0);
        if (!page.isEmpty()) ShowPage(FHelpFile, page);
    });
    connect(btnIndex, &QToolButton::clicked, this, [this] {
        const QString page = helpPagePath(FHelpFile, HH_DISPLAY_INDEX, 0);
        if (!page.isEmpty()) ShowPage(FHelpFile, page);
    });
    connect(HelpBrowser, &QTextBrowser::anchorClicked, this, &THelpViewer::openLink);
    // Comes for links, back and forward as well as for ShowPage, so the title follows the page on
    // view.
    connect(HelpBrowser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(QStringLiteral("Zelvar ヘルプ - ") + HelpBrowser->documentTitle()); });
}

void THelpViewer::ShowPage(const QString& helpFile, const QString& page)
{
    FHelpFile = helpFile;
    // fromLocalFile encodes characters such as "#" in the path, which would otherwise start a
    // fragment.
    HelpBrowser->setSource(QUrl::fromLocalFile(page));
}

void THelpViewer::openLink(const QUrl& url)
{
    // Relative links, including a bare "#part", are resolved against the page on view.
    const QUrl target = HelpBrowser->source().resolved(url);
    if (target.isLocalFile()) {
        // The file check works on the path without the fragment, while setSource gets the whole
        // target and so still jumps to the anchor. A link to a missing local file does nothing.
        if (QFileInfo(target.toLocalFile()).isFile()) HelpBrowser->setSource(target);
        return;
    }
    // Pages on the web and mail addresses go to the user's programs.
    QDesktopServices::openUrl(target);
}

} // namespace zelvar::platform

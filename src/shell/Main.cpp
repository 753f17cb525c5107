/*
 * Runs the program's main window from construction to exit. The constructor builds the controls,
 * then FormCreate loads the settings into global options and applies them to the desktop, the
 * formatter and the window placement; the first activation closes the splash window and queues the
 * logon. Closing passes through closeEvent, which waits for a running statement, then closes the
 * child windows and the session before it queues the end of the application. The destructor saves
 * the options through FormDestroy in one batch. Optional parts are reached through
 * mainWindowHooks(), where an empty hook is skipped.
 */
#include "Main.h"
#include "BackgroundRuns.h"

#include "MainConnection.h"
#include "MainHooks.h"
#include "Splash.h"

#include "components/EditorExProp.h"
#include "components/EditorSettingsBinding.h"
#include "components/Formater.h"
#include "components/SQLParser.h"
#include "components/SqlWordLists.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/PrinterSetup.h"
#include "core/ProgramLists.h"
#include "core/RegManager.h"
#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsEditor.h"
#include "core/SettingsHistory.h"
#include "core/SettingsOutput.h"
#include "core/SettingsTools.h"
#include "core/SettingsValues.h"
#include "core/SettingsWindow.h"
#include "oci/OCIBreakDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>

#include "shell/StatusPanel.h"

#include <QLayout>
#include <QTabBar>
#include <QTimer>
#include <exception>

// Set again in InitMainWindow from the depth of the primary screen: 8 bits gives false, 24 bits
// gives true. Without a screen it stays true.
bool FullColorScreen = true;
// Set at the start of the constructor, and null again after a failed construction or at the end of
// the destructor. Code that may run outside that span has to test it, as SharedFormatter does.
TfrmMain* frmMain = nullptr;

QString MainWindowTitle()
{
    return QStringLiteral("Zelvar - ") + ProductEditionName;
}

namespace {

using zelvar::shell::mainWindowHooks;

// An empty hook does nothing, so callers need no test of their own. Hooks whose result is needed
// are tested where they are called.
template <typename Hook, typename... Args> void callHook(const Hook& hook, Args&&... args)
{
    if (hook) hook(std::forward<Args>(args)...);
}

// Runs one saver; a failure is shown and the savers after it still run, so that one
// unwritable file costs no other setting.
void runSaver(void (*saver)())
{
    try {
        saver();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
    }
}

const QSize& logoSize()
{
    static const QSize size(240, 64);
    return size;
}

} // namespace

namespace zelvar::shell {

MdiClient::MdiClient(TfrmMain* form) : QMdiArea(form), form_(form) {}

void MdiClient::paintEvent(QPaintEvent* event)
{
    // The base class paints the background first; the wallpaper then goes over it. The painter
    // must be opened on the viewport, since a scroll area draws its content there.
    QMdiArea::paintEvent(event);
    QPainter painter(viewport());
    form_->FormPaint(painter, viewport()->rect());
}

void MdiClient::resizeEvent(QResizeEvent* event)
{
    QMdiArea::resizeEvent(event);
    form_->FormResize();
}

} // namespace zelvar::shell

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    // Both pointers are set before anything is built, so code called from buildForm and FormCreate
    // can already reach the window.
    frmMain = this;
    zelvar::core::setMainForm(this);
    try {
        buildForm();
        FormCreate();
    } catch (...) {
        // No destructor runs for a window that failed to be made: nothing may point at it.
        zelvar::core::setEditorSettingsTarget(nullptr);
        zelvar::core::setMainForm(nullptr);
        frmMain = nullptr;
        throw;
    }
}

TfrmMain::~TfrmMain()
{
    // The tab strip goes after this destructor and may still get mouse events while it
    // goes: they must not reach a window that is half gone.
    ReleaseTaskBarMouse();
    // frmMain is cleared only after FormDestroy, so the savers can still use it.
    FormDestroy();
    if (frmMain == this) frmMain = nullptr;
}

// Creates the controls and components with their starting values; user settings come later, in
// FormCreate. The order counts: the logo needs the client area's viewport, and the editor binding
// needs EditorProp, SQLParser and Formater.
void TfrmMain::buildForm()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(MainWindowTitle());

    ClientArea = new zelvar::shell::MdiClient(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    // Child windows that reach past the client area scroll into view.
    ClientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(ClientArea);

    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    miFile = MainMenu->addMenu(QStringLiteral("ファイル(&F)"));
    miFile->setObjectName(QStringLiteral("miFile"));
    fExit = miFile->addAction(QStringLiteral("終了(&X)"));
    fExit->setObjectName(QStringLiteral("fExit"));
    connect(fExit, &QAction::triggered, this, &TfrmMain::fExitClick);
    miTool = MainMenu->addMenu(QStringLiteral("ツール(&T)"));
    miTool->setObjectName(QStringLiteral("miTool"));
    miPlugIn = MainMenu->addMenu(QStringLiteral("プラグイン(&P)"));
    miPlugIn->setObjectName(QStringLiteral("miPlugIn"));
    // Stays hidden until FormShow finds a loaded plug-in.
    miPlugIn->menuAction()->setVisible(false);

    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));

    imgLogo = new QLabel(ClientArea->viewport());
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(zelvar::shell::productLogo());
    imgLogo->resize(logoSize());
    // Clicks on the logo go through to the MDI area below it.
    imgLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgLogo->hide();

    // The default fonts of the editors and the data grids.
    lblDefaultEditor = new QLabel(this);
    lblDefaultEditor->setObjectName(QStringLiteral("lblDefaultEditor"));
    QFont editorFont(QStringLiteral("Noto Sans Mono CJK JP"));
    // If the named font is not installed, the hint steers Qt towards another typewriter font.
    editorFont.setStyleHint(QFont::TypeWriter);
    editorFont.setPointSize(10);
    lblDefaultEditor->setFont(editorFont);
    lblDefaultEditor->hide();
    lblDefaultDataSheet = new QLabel(this);
    lblDefaultDataSheet->setObjectName(QStringLiteral("lblDefaultDataSheet"));
    QFont gridFont(QStringLiteral("Noto Sans CJK JP"));
    gridFont.setPixelSize(12);
    lblDefaultDataSheet->setFont(gridFont);
    lblDefaultDataSheet->hide();

    EditorProp = new TEditorExProp(this);
    EditorProp->setObjectName(QStringLiteral("EditorProp"));
    Formater = new TFormater(this);
    Formater->setObjectName(QStringLiteral("Formater"));
    // These indents and line-break flags hold only until InitMainWindow calls
    // ApplyFormatterOptions, which replaces them with the loaded options.
    Formater->setFieldIndentCount(8);
    Formater->setKakkoIndentCount(8);
    Formater->setReturnBeforeAnd(true);
    Formater->setReturnBeforeComma(false);
    Formater->setFunctions(zelvar::components::formaterFunctions());
    Formater->setReserveWords(zelvar::components::formaterReserveWords());
    SQLParser = new TSQLParser(this);
    SQLParser->setObjectName(QStringLiteral("SQLParser"));
    SQLParser->setSpecialCharacters(QStringLiteral(":=(.)"));
    SQLParser->setStatementDelimiters({QStringLiteral(";")});
    SQLParser->setStringDelimiters(QStringLiteral("'"));
    SQLParser->setFunctions(zelvar::components::mainParserFunctions());
    SQLParser->setReserveWords(zelvar::components::mainParserReserveWords());
    RegManagerComponent = new TRegManager(this);
    RegManagerComponent->setObjectName(QStringLiteral("RegManager"));
    RegManagerComponent->RegType = rtIni;
    TRegItem* printerSetup = RegManagerComponent->RegItems().Add();
    printerSetup->Name = QStringLiteral("PrinterSetup");
    printerSetup->Section = QStringLiteral("PrinterSetup");
    printerSetup->Ident = QStringLiteral("1");
    plSetPrinter = new TPrinterSetup(this);
    plSetPrinter->setObjectName(QStringLiteral("plSetPrinter"));
    zelvar::core::setPrinterSetupComponent(plSetPrinter);
    FEditorBinding =
        std::make_unique<zelvar::components::EditorSettingsBinding>(*EditorProp, SQLParser, Formater);
    // Registered here, before FormCreate loads the editor settings. The core keeps a bare pointer,
    // so FormDestroy and the constructor's failure path both reset it.
    zelvar::core::setEditorSettingsTarget(FEditorBinding.get());
    buildConnectionControls();
    buildMainMenu();
}

// --- Creation ------------------------------------------------------------------

void TfrmMain::FormCreate()
{
    if (OptClipboardViewer) callHook(mainWindowHooks().joinClipboardChain, *this);
    FFirstActivate = true;
    ToolsMenuRebuild = false;
    FChildCount = 0;
    FExportRunning = false;
    FImportRunning = false;
    FDictionaryReady = false;
    // Has to come before the steps below: the desktop look, the automatic lock and the window
    // placement all read options that are loaded in here.
    InitMainWindow();
    ApplyDesktopLook();
    LoadEventLog();
    if (const int unreadable = zelvar::platform::unreadableIniLines(ConfigFileName); unreadable > 0)
        WriteEventLog(
            1, QStringLiteral("設定読込"),
            QStringLiteral("設定ファイル ( %1 ) の %2 行は設定として読めないため、読み飛ばしました。"
                           "これらの行はファイルにそのまま残します。")
                .arg(ConfigFileName, QString::number(unreadable)));
    callHook(mainWindowHooks().setAutoLock, *this, OptAutoLock);
    callHook(mainWindowHooks().loadPlugIns, *this);
    callHook(mainWindowHooks().loadActions, *this);
    placeWindow();
}

void TfrmMain::InitMainWindow()
{
    // Counted before LoadToolItems runs, so the number covers just the entries the Tools menu has
    // at this point.
    FToolItemCount = int(miTool->actions().size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) FullColorScreen = screen->depth() > 8;
    ApplyDateTimeFormats();
    ShowStartupStatus(QStringLiteral("前回の設定情報を読込み中です..."));
    // The settings file is read once for all the loaders below.
    zelvar::platform::IniWriteBatch configBatch(ConfigFileName);
    LoadWindowPlacement();
    LoadPrinterSettings();
    LoadToolItems();
    callHook(mainWindowHooks().readPlugInList);
    LoadDefaultSettings();
    RestorePrinterSetup();
    LoadViewOptions();
    LoadEditorSettings();
    LoadSqlFileHistory();
    LoadBuilderFileHistory();
    LoadFolderSettings();
    LoadDefOutputSettings();
    LoadFilterItems();
    LoadTeloFilterItems();
    LoadGuidFilterItems();
    LoadDataSheetSettings();
    LoadDeskTopSettings();
    LoadCompareColors();
    LoadOtnSettings();
    LoadFormatterSettings();
    LoadComplementSettings();
    LoadNetworkSettings();
    // The formats of [Default] are known only now.
    ApplyDateTimeFormats();
    // Has to follow LoadFormatterSettings, as it copies the loaded options into Formater.
    ApplyFormatterOptions();
    CreateDataFolders();
    CreateTaskBar();
    CreateBookmarkBar();
    LoadPreviewPlacement();
}

void TfrmMain::placeWindow()
{
    QSize screen(1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry().size();
    // A stored size of 0 means that none is known, and the window then takes the screen less 60
    // pixels: 1920 x 1080 gives 1860 x 1020. The two dimensions are decided separately.
    const int width = MainWindowWidth != 0 ? MainWindowWidth : screen.width() - 60;
    const int height = MainWindowHeight != 0 ? MainWindowHeight : screen.height() - 60;
    move(MainWindowLeft, MainWindowTop);
    resize(width, height);
    // Only the maximized bit is added, after the normal position and size are set, so the window
    // has a geometry to return to when it is restored.
    if (MainWindowMaximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::ApplyDesktopLook()
{
    if (OptShowBmp) {
        // The old picture is dropped first, so a missing file, another extension or a failed read
        // leaves no wallpaper. The extension is compared in upper case: "a.jpg" is accepted,
        // "a.jpeg" is not.
        FWallpaperLoaded = false;
        FWallpaper = QPixmap();
        const QString extension = QFileInfo(OptBmpFile).suffix().toUpper();
        if (QFileInfo(OptBmpFile).isFile() &&
            (extension == QLatin1String("JPG") || extension == QLatin1String("BMP"))) {
            QImageReader reader(OptBmpFile, extension == QLatin1String("JPG") ? "jpeg" : "bmp");
            const QImage image = reader.read();
            FWallpaperLoaded = !image.isNull();
            if (FWallpaperLoaded) FWallpaper = QPixmap::fromImage(image);
        }
    }
    ShowMainTitle();
    // Visibility alone is not enough: PlaceLogo works out the position from the present layout and
    // shows the label again.
    imgLogo->setVisible(OptShowLogo);
    if (OptShowLogo) PlaceLogo();
    ClientArea->setBackground(zelvar::core::toQColor(OptDispTopColor));
    ClientArea->viewport()->update();
}

void TfrmMain::PlaceLogo()
{
    imgLogo->hide();
    // In the main window's co-ordinates: 256 pixels left of its right edge (or of a
    // bookmark bar docked on the right), just above the lowest bar under the MDI area.
    const int left = LogoRightEdge() - 256;
    // QRect::bottom() is the last row inside the area, hence the + 1. With bottom() at 699 the bar
    // starts at 700, and a logo 64 high is placed at 700 - 64 - 9 = 627.
    const int statusTop = ClientArea->geometry().bottom() + 1;
    const int top = statusTop - imgLogo->height() - 9;
    // The label is a child of the viewport, so the point is converted from the main window's
    // co-ordinates. lower() then keeps it behind the child windows.
    imgLogo->move(ClientArea->viewport()->mapFrom(this, QPoint(left, top)));
    imgLogo->lower();
    imgLogo->show();
}

// Draws the wallpaper as OptBmpType says: 0 tiles it, 1 centres it, and another value draws
// nothing. MdiClient calls this on each repaint.
void TfrmMain::FormPaint(QPainter& painter, const QRect& clientRect)
{
    if (!OptShowBmp || !FWallpaperLoaded) return;
    if (OptBmpType == 0) {
        // A null pixmap has width and height 0, and the loops below would never end.
        if (FWallpaper.isNull()) return;
        const int w = FWallpaper.width();
        const int h = FWallpaper.height();
        // Tiles are added while their start lies inside the area: at 1000 pixels wide, a 300 pixel
        // picture starts at 0, 300, 600 and 900, and the last one is cut off.
        for (int row = 0; row * h < clientRect.bottom() + 1; ++row)
            for (int col = 0; col * w < clientRect.right() + 1; ++col)
                painter.drawPixmap(col * w, row * h, FWallpaper);
    } else if (OptBmpType == 1) {
        // An area 1000 wide and a picture 300 wide give left = 350. A picture larger than the area
        // gets a negative offset and is cropped equally on both sides.
        const int left = qRound(clientRect.width() / 2.0 - FWallpaper.width() / 2.0);
        const int top = qRound(clientRect.height() / 2.0 - FWallpaper.height() / 2.0);
        painter.drawPixmap(left, top, FWallpaper);
    }
}

// Called for resizes of the main window and of the MDI area, because a docked bar can change the
// client area while the window keeps its size.
void TfrmMain::FormResize()
{
    PlaceStatusPanels();
    if (OptShowLogo) PlaceLogo();
}

void TfrmMain::PlaceStatusPanels()
{
    // Resize events can come before the panels are made.
    if (!StatusPanel2) return;
    // The other 623 pixels of the bar are left free: a bar of 1000 gives the panel 377, and one
    // narrower than 623 gives it 0 instead of a negative width.
    StatusPanel2->setFixedWidth(std::max(0, StatusBar->width() - 623));
    // The layout places the panels at once, so the link panel can follow panel 2's edge.
    if (StatusBar->layout()) StatusBar->layout()->activate();
    // Applies only while the task bar sits inside panel 2. It keeps 6 pixels free on either side,
    // so a panel of 377 leaves it 365, and its own height is centred.
    if (TaskBar && OptSendsInStatusBar && TaskBar->parentWidget() == StatusPanel2)
        TaskBar->setGeometry(6, std::max(0, (StatusPanel2->height() - TaskBar->height()) / 2),
                             std::max(0, StatusPanel2->width() - 12), TaskBar->height());
    if (pnlLink) {
        // right() is the last column inside the panel, so + 1 gives its outer edge and 50 the gap
        // after it. The link panel is placed by hand, so it is raised above its neighbours.
        const int left = StatusPanel2->geometry().right() + 1 + 50;
        pnlLink->move(left, std::max(0, (StatusBar->height() - pnlLink->height()) / 2));
        pnlLink->raise();
    }
}

// --- Showing and activation -------------------------------------------------------

void TfrmMain::FormShow()
{
    if (OptAutoUpdate) callHook(mainWindowHooks().autoUpdateCheck, *this);
    // dmMain may be null, which counts as not connected. With a connection, the visibility of the
    // plug-in menu is left as it is.
    const bool connected = dmMain && dmMain->DB->Connected();
    if (!connected) {
        const int plugIns = mainWindowHooks().loadedPlugInCount ? mainWindowHooks().loadedPlugInCount() : 0;
        miPlugIn->menuAction()->setVisible(plugIns > 0);
    }
}

void TfrmMain::FormActivate()
{
    // Later activations end here; the splash window and the logon belong to the first one only.
    if (!FFirstActivate) return;
    // The main window has the focus: the splash window goes.
    zelvar::shell::closeSplash();
    FFirstActivate = false;
    // The logon may open a modal dialog: it runs once the activation is through.
    QTimer::singleShot(0, this, [this] {
        // A close request (SIGTERM) that came first has closed the window already: no
        // logon dialog may open after it, with nothing left to end it.
        if (FClosed) return;
        callHook(mainWindowHooks().startupLogon, *this);
        callHook(mainWindowHooks().activateModules);
    });
}

void TfrmMain::FormDeactivate()
{
    callHook(mainWindowHooks().deactivateModules);
}

void TfrmMain::BringToFront()
{
    // Clears just the minimized bit, so a window that was maximized before comes back maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// --- Closing ---------------------------------------------------------------------

void TfrmMain::FormCloseQuery(bool& canClose)
{
    // Only ever turns the answer to false, so a refusal made earlier by the caller would stand.
    if (IsExportRunning()) canClose = false;
}

// Closes the child windows and returns false as soon as one refuses; closeEvent then keeps the
// main window open and leaves the session alone.
bool TfrmMain::closeMdiChildren()
{
    // Every window's questions first: a cancel leaves them all open.
    if (!QueryCloseChildWindows()) return false;
    QWidget* browser = mainWindowHooks().objectBrowser ? mainWindowHooks().objectBrowser() : nullptr;
    QMdiSubWindow* browserWindow = nullptr;
    // subWindowList() returns a list of its own, so closing windows inside the loop does not
    // disturb it. The browser hook may give either the MDI window or the widget inside it, so both
    // are compared.
    for (QMdiSubWindow* child : ClientArea->subWindowList()) {
        if (browser && (child == browser || child->widget() == browser)) {
            browserWindow = child;
            continue;
        }
        if (!child->close()) return false;
    }
    // The object browser last: closing it settles the transaction and ends the session.
    if (browserWindow && !browserWindow->close()) return false;
    // Covers a browser that is shown without an MDI window around it; a hidden one needs no
    // closing.
    if (browser && !browserWindow && browser->isVisible() && !browser->close()) return false;
    return true;
}

void TfrmMain::FormClose()
{
    // Queued, so closeEvent returns before the application's end begins. The handler is looked up
    // when the timer fires, and an empty one is skipped.
    QTimer::singleShot(0, this, [] {
        if (zelvar::shell::applicationEnd()) zelvar::shell::applicationEnd()();
    });
}

void TfrmMain::fExitClick()
{
    close();
}

// --- Destruction -----------------------------------------------------------------

void TfrmMain::FormDestroy()
{
    // A second call must not save again, because DoneMainWindow has emptied the lists by then.
    if (FDestroyed) return;
    FDestroyed = true;
    // The whole save sequence reaches TELO.CFG in one write: a process ended midway
    // leaves the file as it was, never a mix of old and new values.
    zelvar::platform::IniWriteBatch configBatch(ConfigFileName);
    // The placement is copied into the globals here, before DoneMainWindow runs
    // SaveWindowPlacement.
    MainWindowMaximized = isMaximized();
    MainWindowTop = y();
    MainWindowLeft = x();
    MainWindowWidth = width();
    MainWindowHeight = height();
    StoreBookmarkBarSize();
    runSaver(&SaveEventLog);
    try {
        // If one of these hooks throws, those after it are skipped, but the settings below are
        // still saved.
        callHook(mainWindowHooks().destroyActions);
        callHook(mainWindowHooks().shutdownPlugIns);
        if (OptClipboardViewer) callHook(mainWindowHooks().leaveClipboardChain, *this);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
    }
    DoneMainWindow();
    try {
        // Needs to follow DoneMainWindow, whose savers fill the batch. A failed write is shown and
        // not passed on, as this runs from the destructor.
        configBatch.commit();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
    }
    zelvar::core::setEditorSettingsTarget(nullptr);
    zelvar::core::setMainForm(nullptr);
}

void TfrmMain::DoneMainWindow()
{
    // Savers run one by one through runSaver. The lists are cleared after this loop, since a saver
    // run on an emptied list would lose its entries.
    for (auto saver :
         {&SaveWindowPlacement, &SavePrinterSettings, &SaveDefaultSettings, &SaveOraUtilityPaths,
          &SaveViewOptions, &SaveFilterItems, &SaveTeloFilterItems, &SaveGuidFilterItems,
          &SaveDeskTopSettings, &SaveSqlFileHistory, &SaveBuilderFileHistory, &ResealStartupPassword})
        runSaver(saver);
    SavePreviewPlacement();
    ClearLogonItems();
    ClearTaskBarList();
    ClearToolItems();
    ClearFileExtList();
    ClearClipboardHistory(ClipboardHistory);
}

// --- Services for the core ----------------------------------------------------------

void TfrmMain::ShowStartupStatus(const QString& text)
{
    zelvar::shell::showStartupStatus(text);
}

void TfrmMain::SetDefaultEditorProperties()
{
    zelvar::components::applyDefaultEditorProperties(*EditorProp, lblDefaultEditor->font(), ReservedWords);
}

namespace {
void applyFormatterOptions(TFormater& f)
{
    // In both options 0 means yes: a value of 0 breaks the line before the AND or the comma, and
    // another value does not.
    f.setReturnBeforeAnd(OptReturnBeforeAnd == 0);
    f.setReturnBeforeComma(OptReturnBeforeComma == 0);
    f.setFieldIndentCount(OptFieldIndentCount);
    f.setKakkoIndentCount(OptKakkoIndentCount);
    // Numbers outside the enum's range are not cast; the formatter then keeps the value it has. A
    // keyword case of 3 is taken, 4 is ignored.
    if (OptIndentChar == 0 || OptIndentChar == 1) f.setIndentChar(TIndentChar(OptIndentChar));
    if (OptFormatKeywordCase >= 0 && OptFormatKeywordCase <= 3)
        f.setKeywordCase(TKeywordCase(OptFormatKeywordCase));
}
} // namespace

void TfrmMain::ApplyFormatterOptions()
{
    applyFormatterOptions(*Formater);
}

// Returns the main window's formatter, or one of its own while there is no main window. The
// options are applied anew on each call, so a changed setting takes effect at the next use. The
// caller does not own the result: its parent is the main window or qApp.
TFormater* SharedFormatter()
{
    if (frmMain && frmMain->Formater) {
        frmMain->ApplyFormatterOptions();
        return frmMain->Formater;
    }
    // Made once, at the first call that needs it, and shared by later ones.
    static TFormater* own = [] {
        auto* f = new TFormater(qApp);
        f->setReserveWords(ReservedWords);
        return f;
    }();
    applyFormatterOptions(*own);
    return own;
}

void TfrmMain::ApplyDateTimeFormats()
{
    // The qualified name is needed: without it the method would call itself endlessly.
    MainFormHooks::ApplyDateTimeFormats();
}

void TfrmMain::NotifyActionsConnectionChange()
{
    callHook(mainWindowHooks().actionsConnectionChange);
}

void TfrmMain::NotifyPlugInsConnectionChange()
{
    callHook(mainWindowHooks().plugInsConnectionChange);
}

int TfrmMain::EditorTabWidth() const
{
    return EditorProp->Caret().TabSpaceCount;
}

// --- Qt events -----------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again when the window is hidden and shown, but FormShow must run once.
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this event for both gaining and losing activation, so isActiveWindow() tells which
    // of the two it was.
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow())
        FormActivate();
    else
        FormDeactivate();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (zelvar::oci::runInProgress()) {
        // A statement runs under a window: it is broken, and the window closes as
        // usual once the run has given up (the children and the session can go then).
        zelvar::oci::stopRunningCalls();
        event->ignore();
        // The retry enters closeEvent again, so the window keeps asking every 50 ms until no run
        // is in progress. The timer is tied to this window and dies with it.
        QTimer::singleShot(50, this, [this] { close(); });
        return;
    }
    // No run is in progress at this point; the request is withdrawn before the children and the
    // session go through their own closing steps.
    zelvar::oci::clearStopRequest();
    bool canClose = true;
    FormCloseQuery(canClose);
    // The order matters, and the first refusal stops the rest: a running export, then the child
    // windows, and the session last, while their closing may still need it.
    if (!canClose || !closeMdiChildren() || !zelvar::shell::closeSession()) {
        event->ignore();
        return;
    }
    event->accept();
    // Read by the timer in FormActivate, which then opens no logon.
    FClosed = true;
    FormClose();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

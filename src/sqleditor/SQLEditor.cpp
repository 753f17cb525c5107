/*
 * Builds and drives the SQL editor window: wrapping button bars, an editor pane that can split
 * into two views of one document, result tabs and a status bar. The constructor makes the widgets
 * and then the data objects; the first show event applies the settings. Key, focus and drag events
 * of the editor views pass through one event filter, which offers them to the handlers here and to
 * the completion helper. Status texts and output rows go straight to their widgets or, while
 * coalescing is on, are held and written in batches. Closing asks about changed grid data first,
 * then about changed text.
 */
#include "sqleditor/SQLEditor.h"
#include "sqleditor/ButtonBarLayout.h"
#include "sqleditor/ConvertDialog.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SidePane.h"
#include "sqleditor/SqlPlusCommands.h"

#include "shell/CommonFrameDBGrid.h"
#include "sqleditor/Completion.h"
#include "sqleditor/DesignViewToggle.h"
#include "sqleditor/EditorCommands.h"
#include "sqleditor/OutputMessages.h"

#include "components/DBVGrid.h"
#include "components/DataSourceEx.h"
#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "core/DataModule.h"
#include "core/DbPackages.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/SettingsOutput.h"
#include "core/SqlHistory.h"
#include "oci/OCIBreakDialog.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include "sqleditor/EditorKeys.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <mutex>

using namespace zelvar::platform;

namespace zelvar::sqleditor {

namespace {
// The list is built on first use, so it exists whenever the first window is made. It does not own
// the windows: the constructor appends the raw pointer and the destructor takes it out again.
QList<TfrmSQLEditor*>& editorList()
{
    static QList<TfrmSQLEditor*> list;
    return list;
}

// The button joins its parent's layout at once, so the order of the calls is the order on the bar.
// A parent without a layout yet gets the button as a child, but nothing positions it.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    if (parent->layout()) parent->layout()->addWidget(b);
    return b;
}

// The window's icon: a sheet of SQL lines on a blue tile, drawn here so that the
// window does not carry the toolkit's default icon.
QIcon editorIcon()
{
    // The lambda runs once, at the first call, and later windows share the result. That call needs
    // a running application object, because pixmaps cannot be made before it.
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 32}) {
            QPixmap pm(size, size);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // The drawing is laid out on a grid of 16 units, so a unit is 1 pixel in the small
            // picture and 2 in the large one.
            const qreal unit = size / 16.0;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 80, 160));
            p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 2 * unit, 2 * unit);
            p.setBrush(Qt::white);
            // Four bars at y = 3, 6, 9 and 12 units, 10 and 7 units wide in turn. At size 32 the
            // second bar therefore starts at y = 12 pixels and is 14 pixels wide.
            for (int line = 0; line < 4; ++line)
                p.drawRect(QRectF(3 * unit, (3 + 3 * line) * unit, (line % 2 ? 7 : 10) * unit, 1.5 * unit));
            result.addPixmap(pm);
        }
        return result;
    }();
    return icon;
}

// One row of the button panel: the designed 29 pixels, or the buttons' height.
int buttonRowHeight(const QWidget* button)
{
    // A size hint of 22 gives 26 and so the minimum of 29; a hint of 30 under a larger font gives
    // 34.
    return std::max(29, button->sizeHint().height() + 4);
}

// Makes a bare container without margins or spacing. It becomes a child of the parent but is not
// put into the parent's layout; callers add it themselves where they need that.
QWidget* panel(QWidget* parent, const char* name, bool horizontal)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    // Callers cast the layout back to QVBoxLayout or QHBoxLayout without a check, so the flag they
    // pass here has to match the cast they make later.
    QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return w;
}
} // namespace

// This is a reference to the live list, not a snapshot. It changes as editors are created and
// destroyed, so a loop that may close a window should walk a copy.
const QList<TfrmSQLEditor*>& openSqlEditors()
{
    return editorList();
}

// Lets callers create an editor and work on it through a class name and operation names. Each
// operation casts the window first and does nothing when the cast yields null.
void registerSqlEditorWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmSQLEditor>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        return new TfrmSQLEditor(args.owner);
    };
    cls.operations[QStringLiteral("SetSQLText")] = [](QWidget* w, const zelvar::shell::WindowArgs& args) {
        if (auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(w)) editor->SetSQLText(args.text);
    };
    cls.operations[QStringLiteral("FocusEditorStart")] = [](QWidget* w, const zelvar::shell::WindowArgs&) {
        if (auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(w)) {
            editor->SQLText->setCursorPosition(0, 0);
            editor->SQLText->setFocus();
        }
    };
    cls.operations[QStringLiteral("QueryGoExecute")] = [](QWidget* w, const zelvar::shell::WindowArgs&) {
        if (auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(w)) editor->QueryGoExecute();
    };
    cls.operations[QStringLiteral("ApplySettings")] = [](QWidget* w, const zelvar::shell::WindowArgs&) {
        if (auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(w)) editor->ApplySettings();
    };
    cls.operations[QStringLiteral("OpenSqlFile")] = [](QWidget* w, const zelvar::shell::WindowArgs& args) {
        if (auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(w)) editor->OpenSqlFile(args.text);
    };
    cls.operations[QStringLiteral("ApplyDesignerSettings")] = [](QWidget* w,
                                                                 const zelvar::shell::WindowArgs&) {
        if (auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(w)) editor->ApplyDesignerSettings();
    };
    // The text compare window reads an editor's SQL text through this.
    cls.operations[QStringLiteral("GetSQLText")] = [](QWidget* w, const zelvar::shell::WindowArgs& args) {
        // The result goes back through the pointer in the arguments. The whole text is a single
        // list entry, line breaks included; it is not split into lines.
        if (auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(w); editor && args.editedLines)
            *args.editedLines = QStringList{editor->SQLText->text()};
    };
    // The description is moved away here, so every operation has to be entered before this call.
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmSQLEditor"), std::move(cls));
    registerSideWindows();
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;

// The window enters the list before FormCreate because the untitled caption may be numbered by the
// list's size: the first window then counts itself and gets 1. The widgets must exist before the
// file commands and FormCreate, which work on them.
TfrmSQLEditor::TfrmSQLEditor(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    editorList().append(this);
    buildForm();
    createFileCommands();
    connect(this, &QMdiSubWindow::aboutToActivate, this, [this] { UpdateCommandStates(); });
    FormCreate();
}

// The clean-up runs while the members and child widgets still exist. Leaving the list afterwards
// keeps a dangling pointer out of openSqlEditors.
TfrmSQLEditor::~TfrmSQLEditor()
{
    FormDestroy();
    editorList().removeAll(this);
}

// Creates the widget tree. Qt parents own the widgets, and the members merely point at them. The
// external builders called at the end receive the window itself, so they come after the widgets
// they may look up on it.
void TfrmSQLEditor::buildForm()
{
    setObjectName(QStringLiteral("frmSQLEditor"));
    setWindowIcon(editorIcon());
    auto* client = panel(this, "pnlClient", false);
    setWidget(client);
    auto* root = static_cast<QVBoxLayout*>(client->layout());

    pnlButtons = panel(client, "pnlButtons", false);
    root->addWidget(pnlButtons);
    // Each bar holds more buttons than a narrow window is wide: they wrap into further rows.
    pnlEditorButton1 = new QWidget(pnlButtons);
    pnlEditorButton1->setObjectName(QStringLiteral("pnlEditorButton1"));
    auto* bar1 = new WrappingButtonBar(pnlEditorButton1);
    bar1->setContentsMargins(0, 0, 0, 0);
    bar1->setSpacing(0);
    pnlButtons->layout()->addWidget(pnlEditorButton1);
    btnResult = toolButton(pnlEditorButton1, "btnResult", QStringLiteral("結果"));
    btnGO = toolButton(pnlEditorButton1, "btnGO", QStringLiteral("SQL 実行(&G)"));
    btnShowDesignView = toolButton(pnlEditorButton1, "btnShowDesignView", QStringLiteral("SQLビルダ"), true);
    btnDBMS_OUTPUT = toolButton(pnlEditorButton1, "btnDBMS_OUTPUT", QStringLiteral("DBMS_OUTPUT"), true);
    btnShowEditor = toolButton(pnlEditorButton1, "btnShowEditor", QStringLiteral("エディタ"), true);
    btnShowEditorButton =
        toolButton(pnlEditorButton1, "btnShowEditorButton", QStringLiteral("編集ボタン"), true);
    btnDebug = toolButton(pnlEditorButton1, "btnDebug", QStringLiteral("デバッグ"), true);
    btnExtension = toolButton(pnlEditorButton1, "btnExtension", QStringLiteral("拡張"), true);
    btnEnd = toolButton(pnlEditorButton1, "btnEnd", QStringLiteral("終了(&E)"));
    static_cast<QHBoxLayout*>(pnlEditorButton1->layout())->addStretch();
    pnlEditorButton2 = new QWidget(pnlButtons);
    pnlEditorButton2->setObjectName(QStringLiteral("pnlEditorButton2"));
    auto* bar2 = new WrappingButtonBar(pnlEditorButton2);
    bar2->setContentsMargins(0, 0, 0, 0);
    bar2->setSpacing(0);
    pnlButtons->layout()->addWidget(pnlEditorButton2);
    // Resize events of this panel reach eventFilter, which works out again how many rows the
    // buttons need.
    pnlButtons->installEventFilter(this);
    btnSplit = toolButton(pnlEditorButton2, "btnSplit", QStringLiteral("分割"), true);
    btnSplit->setToolTip(QStringLiteral("２つに分割 (Ctrl+F5)"));
    btnUseSQLPlusCmd = toolButton(pnlEditorButton2, "btnUseSQLPlusCmd", QStringLiteral("SQL*Plus"), true);
    btnUseSQLPlusCmd->setToolTip(QStringLiteral("SQL*Plusコマンドを使用する"));
    static_cast<QHBoxLayout*>(pnlEditorButton2->layout())->addStretch();

    pnlBase = panel(client, "pnlBase", false);
    // The stretch factor gives this part all the height that the button panel and the status bar
    // leave over.
    root->addWidget(pnlBase, 1);
    auto* baseSplit = new QSplitter(Qt::Vertical, pnlBase);
    baseSplit->setObjectName(QStringLiteral("HSplitter2"));
    pnlBase->layout()->addWidget(baseSplit);
    pnlSQLEditor = panel(baseSplit, "pnlSQLEditor", false);
    baseSplit->addWidget(pnlSQLEditor);
    pnlSQLBuilder = panel(baseSplit, "pnlSQLBuilder", false);
    baseSplit->addWidget(pnlSQLBuilder);

    HSplitter3 = new QSplitter(Qt::Vertical, pnlSQLEditor);
    HSplitter3->setObjectName(QStringLiteral("HSplitter3"));
    pnlSQLEditor->layout()->addWidget(HSplitter3);
    pnlEditor = panel(HSplitter3, "pnlEditor", false);
    HSplitter3->addWidget(pnlEditor);
    // Kept as a member because splitting takes SQLText out of this layout and unsplitting puts it
    // back.
    FEditorLayout = static_cast<QVBoxLayout*>(pnlEditor->layout());
    // The tag tells the panes apart: 1 is this view, 2 the one SplitEditor adds. FocusRunEditor
    // compares RunEditorTag with 2.
    SQLText = newEditorView(pnlEditor, 1);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    FEditorLayout->addWidget(SQLText);
    connect(SQLText, &QsciScintilla::textChanged, this, [this] { SQLTextChange(); });

    pnlGrid = panel(HSplitter3, "pnlGrid", false);
    HSplitter3->addWidget(pnlGrid);
    PageResult = new QTabWidget(pnlGrid);
    PageResult->setObjectName(QStringLiteral("PageResult"));
    pnlGrid->layout()->addWidget(PageResult);
    tabResultDataSheet = panel(PageResult, "tabResultDataSheet", false);
    pnlTeloButton = panel(tabResultDataSheet, "pnlTeloButton", true);
    tabResultDataSheet->layout()->addWidget(pnlTeloButton);
    btnVertical = toolButton(pnlTeloButton, "btnVertical", QStringLiteral("縦表示"), true);
    btnEdit = toolButton(pnlTeloButton, "btnEdit", QStringLiteral("編集"), true);
    btnTransaction = toolButton(pnlTeloButton, "btnTransaction", QStringLiteral("トランザクション"), true);
    btnCommit = toolButton(pnlTeloButton, "btnCommit", QStringLiteral("コミット(&C)"));
    btnRollback = toolButton(pnlTeloButton, "btnRollback", QStringLiteral("ロールバック(&R)"));
    btnData = toolButton(pnlTeloButton, "btnData", QStringLiteral("データ"), true);
    btnHeader = toolButton(pnlTeloButton, "btnHeader", QStringLiteral("ヘッダ"), true);
    static_cast<QHBoxLayout*>(pnlTeloButton->layout())->addStretch();
    pnlResult = panel(tabResultDataSheet, "pnlResult", false);
    tabResultDataSheet->layout()->addWidget(pnlResult);
    // The order of the addTab calls fixes the page numbers: 0 data sheet, 1 execution plan, 2
    // messages. UpdateCommandStates asks for pages 0 and 2 by number, so a page inserted in
    // between would shift its test.
    PageResult->addTab(tabResultDataSheet, QStringLiteral(" データ・シート "));
    tabExplanPlan = panel(PageResult, "tabExplanPlan", false);
    PageResult->addTab(tabExplanPlan, QStringLiteral(" 実行計画 "));
    tabMessage = panel(PageResult, "tabMessage", false);
    lvOutput = new QTreeWidget(tabMessage);
    lvOutput->setObjectName(QStringLiteral("lvOutput"));
    lvOutput->setRootIsDecorated(false);
    lvOutput->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvOutput->setHeaderLabels(
        {QString(), QStringLiteral("行"), QStringLiteral("位置"), QStringLiteral("内容")});
    lvOutput->header()->setSectionsClickable(false);
    // A long message widens its column and the list scrolls sideways; none is cut short.
    lvOutput->header()->setStretchLastSection(false);
    lvOutput->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    lvOutput->setColumnWidth(0, 23);
    lvOutput->setColumnWidth(1, 62);
    lvOutput->setColumnWidth(2, 62);
    tabMessage->layout()->addWidget(lvOutput);
    PageResult->addTab(tabMessage, QStringLiteral(" メッセージ "));
    // The pages start hidden, and btnResult stays disabled until the data sheet or the message
    // page becomes visible and the command states are refreshed.
    for (int i = 0; i < 3; ++i)
        PageResult->setTabVisible(i, false);

    StatusBar = new QStatusBar(client);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    Status = new QLabel(StatusBar);
    Status->setObjectName(QStringLiteral("Status"));
    // A font 14 pixels high gives 16 and so the minimum of 18; one of 20 pixels gives 22.
    const int statusHeight = std::max(18, StatusBar->fontMetrics().height() + 2);
    Status->setFixedSize(25, statusHeight);
    // Holds the number of the icon on show, with -1 for none. It has to be set here: a missing
    // property reads as 0, and setStatusIcon would then take the information icon for one already
    // shown and skip it.
    Status->setProperty("ImageIndex", -1);
    StatusBar->addWidget(Status);
    StatusText = new QLabel(StatusBar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    // The text takes what the icon and the fixed panels leave of the bar; its own width
    // never asks the window for more (a fixed width that followed the window's grew it a
    // pixel at every layout).
    StatusText->setFixedHeight(statusHeight);
    StatusText->setMinimumWidth(0);
    StatusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    StatusBar->addWidget(StatusText, 1);
    root->addWidget(StatusBar);

    connect(btnGO, &QToolButton::clicked, this, [this] { QueryGoExecute(btnGO); });
    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    connect(btnSplit, &QToolButton::clicked, this, [this] { Split1Click(); });
    connect(btnExtension, &QToolButton::toggled, this, [this](bool on) { ExtensionMode = on; });
    zelvar::sqleditor::buildEditorCommands(this);
    zelvar::sqleditor::createExplainPage(this);
    zelvar::sqleditor::buildConversionCommands(this);
    zelvar::sqleditor::createDesignViewToggles(this);
}

// Both panes are made here, so they get the same event filters, drop handling and key bindings.
// The parent owns the view.
TEditorEx* TfrmSQLEditor::newEditorView(QWidget* parent, int tag)
{
    auto* view = new TEditorEx(parent);
    view->setProperty("Tag", tag);
    view->installEventFilter(this);
    // Keys and focus arrive at the view, drags at its viewport, so the filter has to sit on both.
    view->viewport()->installEventFilter(this);
    // The way back from the viewport to its editor: eventFilter sees a plain widget there and
    // reads this property to find the view.
    view->viewport()->setProperty("zelvarView", QVariant::fromValue<QObject*>(view));
    view->setAcceptDrops(true);
    connect(view, &QsciScintillaBase::SCN_DOUBLECLICK, this,
            [this, view](int, int, int) { SQLTextDblClick(view); });
    view->viewport()->setAcceptDrops(true);
    // The keys of the window's commands that the menus show: the editing component binds
    // some of them itself (Ctrl+Del deletes a word there) and, having the focus, would take
    // them first. It lets them go, so the window's command runs.
    for (const QKeySequence& keys : zelvar::sqleditor::windowCommandKeys()) {
        // The first chord as one integer, key and modifiers together, which is the form in which
        // the editor's commands hold their keys. Further chords of a sequence would not be
        // compared.
        const int key = keys[0].toCombined();
        for (QsciCommand* command : view->standardCommands()->commands()) {
            // Setting 0 unbinds a key. The main and the alternate key are tested separately, so a
            // command that loses one keeps the other.
            if (command->key() == key) command->setKey(0);
            if (command->alternateKey() == key) command->setAlternateKey(0);
        }
    }
    return view;
}

// A key listed here loses its built-in meaning in the editor views created from then on, so it
// should belong to a command of the window.
QList<QKeySequence> zelvar::sqleditor::windowCommandKeys()
{
    return {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_F7),
            QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_S)};
}

// --- creation, showing, closing ------------------------------------------------------------

void TfrmSQLEditor::FormCreate()
{
    // Has to come first: it sets ResultFrame, which the help context below needs, and FQuery,
    // FDataSource and FGrid with it.
    CreateResultFrame(pnlResult);
    // F1: the editor pane and the window 34, the result grid and its record number 54.
    zelvar::platform::setHelpContext(this, 34);
    zelvar::platform::setHelpContext(ResultFrame, 54);
    zelvar::sqleditor::createDesignView(this);
    UntitledCaption();
    // An index that cannot be read leaves the editor without its history, not closed.
    try {
        LoadSqlLogIndex(SqlFolderPath(QStringLiteral("SQLLOG.IDX")));
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
    HistoryPosition = -1;
    CompareRole = -1;
    // The monotonic clock gives microseconds everywhere this program runs.
    HighResolutionTimer = QElapsedTimer::clockType() != QElapsedTimer::SystemTime;
    if (!HighResolutionTimer)
        ShowMsg(QStringLiteral("このマシンは高分解能パフォーマンスカウンタをサポートしていません！"), 2);
    // The user's folder wins. Otherwise the name is appended to BaseFolder as it stands, so
    // BaseFolder must already end in a separator.
    LastFolder = OptSqlFolder.isEmpty() ? BaseFolder + QStringLiteral("SQL") : OptSqlFolder;
    btnShowEditorButton->setProperty("ImageIndex", 201);
    pnlEditorButton2->setVisible(false);
    // Runs after the second bar is hidden, so only the first bar's rows count. FormShow repeats it
    // once the settings have decided about the second bar.
    FitButtonPanel();
    // The window opens as large as the object browser, or at the form's own size.
    const QSize browser = frmMain ? frmMain->GetObjectListSize() : QSize();
    // Without a main window the size is invalid, -1 by -1, and fails the test like an empty one;
    // both lead to 780 by 560.
    resize(browser.width() > 0 && browser.height() > 0 ? browser : QSize(780, 560));
    if (mdiArea()) move(30, 30);
    FormResize();
    zelvar::sqleditor::createSidePane(this);
    TfrmBaseClassMDIForm::FormCreate();
}

// The number is how many editors are open, not an id: with two open, closing one and opening
// another can give 2 again.
void TfrmSQLEditor::UntitledCaption()
{
    // The main window counts the editors among its children; without it (tests, tools)
    // the open editors are counted here.
    const int count = frmMain && zelvar::shell::findWindowClass(QStringLiteral("TfrmSQLEditor"))
                          ? frmMain->CountSqlEditors()
                          : static_cast<int>(openSqlEditors().size());
    FileName = QStringLiteral("無題") + QString::number(count);
    // The first window reads "(無題1) : SQLエディタ". FormCloseQuery quotes this title in its question
    // about saving.
    setWindowTitle(
        QStringLiteral("%1 : SQLエディタ").arg(QStringLiteral("(") + FileName + QStringLiteral(")")));
}

namespace {
// Error boxes of statements that ran on the break dialog's worker, waiting for the GUI
// thread.
std::mutex pendingErrorsMutex;
// Touched only under pendingErrorsMutex: worker threads append, the GUI thread empties it.
QStringList pendingErrors;
} // namespace

// May be called from any thread. On the GUI thread, or when there is no application object, the
// box opens at once; elsewhere the message is stored and the GUI thread is asked to show it.
void TfrmSQLEditor::ShowSessionError(const QString& message)
{
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The statement ran on the break dialog's worker: the box belongs to the GUI thread.
        {
            std::lock_guard lock(pendingErrorsMutex);
            pendingErrors << message;
        }
        // Queued, so the worker goes on without waiting for the user to close the box. The lock is
        // released by then. If two errors come in quickly, the first call may show both and the
        // second finds the list empty.
        QMetaObject::invokeMethod(app, &TfrmSQLEditor::ShowPendingSessionErrors, Qt::QueuedConnection);
        return;
    }
    ShowMsg(message, 1);
}

void TfrmSQLEditor::ShowPendingSessionErrors()
{
    // The messages are swapped out under the lock and shown after it is released. Holding it while
    // a box is open would block a worker that wants to add another error.
    QStringList shown;
    {
        std::lock_guard lock(pendingErrorsMutex);
        shown.swap(pendingErrors);
    }
    for (const QString& message : std::as_const(shown))
        ShowMsg(message, 1);
}

// FQuery, FDataSource and FGrid are shortcuts into the frame made here, so they must not be used
// before this has run. FormCreate calls it once per window.
void TfrmSQLEditor::CreateResultFrame(QWidget* parent)
{
    ResultFrame = new TDBGridFrame(parent);
    FQuery = ResultFrame->qyTableView;
    FQuery->setObjectName(QStringLiteral("qyTableView"));
    // Substitution variables are filled in by the editor, never by the query's macros.
    FQuery->SetMacroCheck(false);
    FQuery->ReadOnly = ReadOnlyLogon;
    FDataSource = ResultFrame->dsTableView;
    FDataSource->ShowMessageBox = false;
    FGrid = ResultFrame->DBGrid;
    parent->layout()->addWidget(ResultFrame);
    InitResultPaneCommands();
    zelvar::sqleditor::createMessagePopup(lvOutput);
    connect(lvOutput, &QTreeWidget::itemDoubleClicked, this, [this] { lvOutputDblClick(); });
    // When an update fails, the edit button goes off. The action parameter is left as it came in.
    FQuery->OnUpdateError = [this](TDataSet*, const EDatabaseError&, TUpdateKind, TUpdateAction&) {
        btnEdit->setChecked(false);
    };
    if (dmMain) {
        // The database object is shared, so each new editor sets this handler again. The lambda
        // captures nothing and calls a static method, which keeps it valid after the window that
        // set it has gone; capturing this would break that.
        dmMain->DB->OnError = [](TOCIDatabase* sender, const EDatabaseError& error) {
            if (dmMain) dmMain->DBError(sender, error);
            // The program is closing and broke the statement itself: no box holds it up.
            if (!zelvar::oci::stopRequested()) ShowSessionError(error.Message());
        };
    }
}

// Brings the buttons and their tooltips in line with the settings and ties the query to the
// session. Called from FormShow, before anything there reads a button's state.
void TfrmSQLEditor::InitResultPane()
{
    if (dmMain) {
        FQuery->SetDatabaseName(dmMain->DB->DatabaseName());
        // Assigning a new object frees an earlier one. It works on the same database as the query;
        // FormDestroy releases it.
        DbmsOutput = std::make_unique<TOCISysDbmsOutput>();
        DbmsOutput->SetDatabaseName(dmMain->DB->DatabaseName());
    }
    const bool autoCommit = OptAutoCommit;
    // The button is the reverse of the setting: automatic commit on means the button is up. The
    // tooltip names what a click would bring about, start or end, not the present state.
    btnTransaction->setChecked(!autoCommit);
    btnTransaction->setToolTip(QStringLiteral("トランザクションの%1")
                                   .arg(autoCommit ? QStringLiteral("開始") : QStringLiteral("終了")));
    btnEdit->setProperty("Tag", OptAllowEdit ? 1 : 0);
    btnEdit->setChecked(OptAllowEdit);
    btnEdit->setToolTip(
        QStringLiteral("レコード編集 %1").arg(OptAllowEdit ? QStringLiteral("不可") : QStringLiteral("可")));
    LoadButtonSettings();
    btnDBMS_OUTPUT->setChecked(OptDbmsOutput);
    btnDBMS_OUTPUT->setToolTip(QStringLiteral("DBMS_OUTPUTを%1にする")
                                   .arg(OptDbmsOutput ? QStringLiteral("無効") : QStringLiteral("有効")));
    btnShowEditorButton->setChecked(OptShowEditorButton);
    // A checked btnHeader makes ShowStatusIcon fit the grid's columns to their titles.
    if (OptSizeColToHeader)
        btnHeader->setChecked(true);
    else
        btnData->setChecked(true);
    ShowDesignView(false);
    ShowStatus(0, QStringLiteral("レディ"));
    UpdateCommandStates();
}

// Hidden and wanted visible, or shown and wanted hidden: in both cases the two values are equal
// and the toggle runs. isHidden is used since isVisible would also be false while the window
// itself is not on screen yet.
void TfrmSQLEditor::ShowDesignView(bool visible)
{
    // As the toolbar button does, when the designer is not so already.
    if (pnlSQLBuilder->isHidden() == visible) btnShowDesignViewClick();
}

// Runs once per window, from the first show event. InitResultPane leads because it sets
// btnShowEditorButton, which the next line reads to show or hide the second bar, and
// FitButtonPanel then counts the visible bars.
void TfrmSQLEditor::FormShow()
{
    InitResultPane();
    pnlEditorButton2->setVisible(btnShowEditorButton->isChecked());
    FitButtonPanel();
    // Covers the first view only. SplitEditor does the same for the second one when it creates it.
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
    zelvar::sqleditor::showSidePane(this);
    ApplySettings();
    FormResize();
    SQLText->setFocus();
    btnShowEditor->setChecked(true);
    // Checked and disabled together, so a click cannot switch the button off.
    btnShowEditor->setEnabled(false);
    pnlSQLBuilder->setVisible(false);
    btnUseSQLPlusCmd->setChecked(true);
    btnUseSQLPlusCmd->setToolTip(QStringLiteral("SQL*Plusコマンドを使用する"));
    UpdateCommandStates();
}

void TfrmSQLEditor::FormActivate()
{
    TfrmBaseClassMDIForm::FormActivate();
    UpdateCommandStates();
}

void TfrmSQLEditor::FormDeactivate()
{
    if (Completion) Completion->HideFunctionPanel();
    UpdateCommandStates();
}

// Shares the height evenly between editor and results, an odd pixel going to the results: 301
// gives 150 and 151. As resizeEvent calls this, a divider moved by hand returns to the middle at
// the next resize of the window.
void TfrmSQLEditor::FormResize()
{
    const int h = pnlSQLEditor->height();
    const int half = (h + 1) / 2;
    HSplitter3->setSizes({h - half, half});
}

// Asks up to two questions, first about grid data and then about the text; cancelling either keeps
// the window open. The data answer is carried out before the text question appears, so cancelling
// the second does not take back a commit or rollback.
void TfrmSQLEditor::FormCloseQuery(bool& canClose)
{
    canClose = true;
    TEditorEx* view = ActiveEditor();
    const QString upper = view->text().toUpper();
    // Compares the whole text in upper case: "exit" alone closes without the question about
    // saving, while "exit;" or a trailing line break does not match.
    const bool exitText = upper == QLatin1String("EXIT") || upper == QLatin1String("QUIT");
    TOCIQuery* q = FQuery;
    if (q->UpdatesPending() || q->State() == dsEdit || q->State() == dsInsert) {
        const int answer = messageBox(QStringLiteral("データが変更されています｡保存しますか？"),
                                      QStringLiteral("確認"), MB_YESNOCANCEL | MB_ICONWARNING, this);
        TOCIDatabase* db = dmMain ? dmMain->DB : nullptr;
        try {
            if (answer == IDYES) {
                // The order matters. The record being edited is posted first so that it is among
                // the pending updates, these are then applied to the database, and the commit
                // comes last.
                if (q->State() == dsBrowse) q->Edit();
                if (q->State() == dsEdit || q->State() == dsInsert) q->Post();
                if (q->Active()) q->ApplyUpdates();
                if (db && db->InTransaction()) db->Commit();
            } else if (answer == IDNO) {
                // The same path backwards: the open record is dropped, then the pending updates,
                // then the transaction.
                if (q->State() == dsEdit || q->State() == dsInsert) q->Cancel();
                if (q->Active()) q->CancelUpdates();
                if (db && db->InTransaction()) db->Rollback();
            } else {
                canClose = false;
                return;
            }
        } catch (const EDatabaseError& e) {
            // The changes stay pending; the window stays so that nothing is lost.
            ShowMsg(e.Message(), 1);
            canClose = false;
            return;
        }
    }
    if (view->isModified() && !view->text().isEmpty() && !exitText) {
        const int answer =
            messageBox(QStringLiteral("「 %1 」 は、更新されています｡ 保存しますか？").arg(windowTitle()),
                       QStringLiteral("確認"), MB_YESNOCANCEL | MB_ICONQUESTION, this);
        if (answer == IDYES) {
            // A save that does not succeed keeps the window open and the text marked as modified.
            canClose = SaveEditor();
            if (canClose) view->setModified(false);
        } else if (answer == IDNO) {
            // Without this the next close request would ask about the same text again.
            view->setModified(false);
        } else {
            canClose = false;
        }
    }
}

// The flag lets the body run once, even if it was called before the destructor calls it.
void TfrmSQLEditor::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    TfrmBaseClassMDIForm::FormDestroy();
    if (FQuery) {
        try {
            // A database error is swallowed because this also runs inside the destructor, where an
            // escaping exception would end the program.
            FQuery->Close();
        } catch (const EDatabaseError&) {
        }
    }
    DbmsOutput.reset();
    Statements.clear();
}

void TfrmSQLEditor::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    TfrmBaseClassMDIForm::closeEvent(event);
}

// Show events come again, for instance after the window was hidden, but the settings are applied
// at the first one only. The flag is set before FormShow, so a show event raised inside it does
// not start it a second time.
void TfrmSQLEditor::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmSQLEditor::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    FormResize();
}

// --- views ----------------------------------------------------------------------------------

TEditorEx* TfrmSQLEditor::ActiveEditor() const
{
    // The focused pane wins. When neither has the focus, as after a click into the grid, the lower
    // pane is taken if there is one, otherwise SQLText.
    if (FSecondView && FSecondView->hasFocus()) return FSecondView;
    if (SQLText->hasFocus()) return SQLText;
    return FSecondView ? FSecondView.data() : SQLText;
}

// Not necessarily a different view from ActiveEditor: without a split both give SQLText, and with
// the focus elsewhere both give the lower pane.
TEditorEx* TfrmSQLEditor::OtherEditor() const
{
    if (!FSecondView) return SQLText;
    if (FSecondView->hasFocus()) return SQLText;
    if (SQLText->hasFocus()) return FSecondView;
    return FSecondView;
}

void TfrmSQLEditor::Split1Click()
{
    if (IsSplit())
        UnsplitEditor();
    else
        SplitEditor();
    // Set from the real state, so the button is right both after its own click, which has already
    // toggled it, and after a call from elsewhere.
    btnSplit->setChecked(IsSplit());
}

void TfrmSQLEditor::SplitEditor()
{
    if (IsSplit()) return;
    // Read before the layout changes, while the panel still has its old arrangement. A height of
    // 401 gives 200 above and 201 below.
    const int half = pnlEditor->height() / 2;
    FEditorSplitter = new QSplitter(Qt::Vertical, pnlEditor);
    FEditorSplitter->setObjectName(QStringLiteral("EditorSplitter"));
    FEditorSplitter->setHandleWidth(3);
    FEditorLayout->removeWidget(SQLText);
    // Adding the view to the splitter also makes the splitter its parent; UnsplitEditor has to
    // undo that before it deletes the splitter.
    FEditorSplitter->addWidget(SQLText);
    FSecondView = newEditorView(FEditorSplitter, 2);
    FSecondView->setObjectName(QStringLiteral("SQLText2"));
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(FSecondView);
    FSecondView->setReadOnly(SQLText->isReadOnly());
    // The two views share one document, so text and undo history are common, while cursor,
    // selection and scroll position stay separate.
    FSecondView->setDocument(SQLText->document());
    FEditorSplitter->addWidget(FSecondView);
    FEditorSplitter->setSizes({half, pnlEditor->height() - half});
    FEditorLayout->addWidget(FEditorSplitter);
    connect(FEditorSplitter, &QSplitter::splitterMoved, this, [this] { EditorSplitterMoved(); });
    connect(FSecondView, &QsciScintilla::textChanged, this, [this] { SQLTextChange(); });
    AttachEditorPopup(FSecondView);
}

// Goes back to one pane but keeps the state of the pane in use. Cursor, read-only and modified
// state are read first because that pane may be the one about to be deleted.
void TfrmSQLEditor::UnsplitEditor()
{
    if (!IsSplit()) return;
    TEditorEx* active = ActiveEditor();
    int line = 0, index = 0;
    active->getCursorPosition(&line, &index);
    const bool readOnly = active->isReadOnly();
    const bool modified = active->isModified();
    // Takes SQLText out of the splitter, which would otherwise destroy it along with its other
    // children. A change of parent hides a widget, hence the show() further down.
    SQLText->setParent(pnlEditor);
    FEditorLayout->addWidget(SQLText);
    // The lower pane loses focus while it goes: its events and signals must not reach
    // this window then.
    TEditorEx* second = FSecondView.data();
    // Cleared before the delete, so code that runs meanwhile already finds a single pane and
    // cannot pick the dying view.
    FSecondView = nullptr;
    second->disconnect(this);
    second->removeEventFilter(this);
    second->viewport()->removeEventFilter(this);
    delete second;
    delete FEditorSplitter.data();
    SQLText->show();
    SQLText->setFocus();
    SQLText->setCursorPosition(line, index);
    SQLText->setReadOnly(readOnly);
    SQLText->setModified(modified);
}

void TfrmSQLEditor::EditorSplitterMoved()
{
    // The splitter keeps both heights itself.
}

void TfrmSQLEditor::FocusRunEditor()
{
    // Falls back to SQLText when the lower pane that started the run has been closed since.
    TEditorEx* view = (RunEditorTag == 2 && FSecondView) ? FSecondView.data() : SQLText;
    view->setFocus();
}

// --- editor events --------------------------------------------------------------------------

void TfrmSQLEditor::SQLTextChange()
{
    CurrentStatement.clear();
    // An undo or a redo that empties the text keeps it: clearing would drop the undo
    // history and with it the way back to the text.
    TEditorEx* view = ActiveEditor();
    // An edit that empties the text, such as selecting everything and pressing Delete, acts like
    // the clear button. Text that counts as unmodified is left alone.
    if (view->length() == 0 && view->isModified() && !view->ChangedByUndoRedo()) btnSQLClearClick();
    UpdateCommandStates();
}

void TfrmSQLEditor::SQLTextDblClick(TEditorEx* view)
{
    if (frmMain) frmMain->SelectEditorToken(view);
    UpdateCommandStates();
}

// Overwrite mode belongs to each view, so the pane that gets the focus takes it over from the
// other one, and the modified mark with it. Both panes then behave alike.
void TfrmSQLEditor::SQLTextEnter(TEditorEx* view)
{
    if (IsSplit()) {
        TEditorEx* other = view == SQLText ? FSecondView.data() : SQLText;
        view->setOverwriteMode(other->overwriteMode());
        view->setModified(other->isModified());
    }
    UpdateCommandStates();
}

// True means the key is used up and the editor does not see it. A read-only view handles no key
// here, not even F6 for the results.
bool TfrmSQLEditor::SQLTextKeyDown(TEditorEx* view, int key, Qt::KeyboardModifiers)
{
    if (view->isReadOnly()) return false;
    SwallowKeyPress = false;
    // Handled here rather than by the editor, so that both panes change mode together.
    if (key == Qt::Key_Insert) {
        const bool overwrite = !view->overwriteMode();
        view->setOverwriteMode(overwrite);
        if (IsSplit()) (view == SQLText ? FSecondView.data() : SQLText)->setOverwriteMode(overwrite);
        return true;
    }
    if (key == Qt::Key_F6 && btnResult->isEnabled()) {
        btnResultClick();
        return true;
    }
    // When the SQL*Plus handling takes the Enter key, no line break reaches the text. Otherwise
    // the key goes on to the editor as usual.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && zelvar::sqleditor::sqlPlusEnterKey(this, view)) {
        SwallowKeyPress = true;
        return true;
    }
    return false;
}

// Accepts a drag by widget type and object name, so renaming one of these lists stops its drops. A
// drag from another program has no source and is refused here, which leaves it to the editor's own
// handling.
bool TfrmSQLEditor::SQLTextDragOver(QObject* source) const
{
    if (!source) return false;
    const QString name = source->objectName();
    // Trees must be tested first: a QTreeWidget is also a QAbstractItemView and would otherwise be
    // checked against the names of the lists.
    if (qobject_cast<const QTreeWidget*>(source))
        return name == QLatin1String("SQLExplorer") || name == QLatin1String("Favorites");
    if (qobject_cast<const QAbstractItemView*>(source))
        return name == QLatin1String("ObjectListView") || name == QLatin1String("ColumnListView");
    return false;
}

void TfrmSQLEditor::SQLTextDragDrop(TEditorEx* view, QObject* source, const QPoint& point)
{
    if (!SQLTextDragOver(source)) return;
    const QString name = source->objectName();
    if (name == QLatin1String("SQLExplorer") || name == QLatin1String("Favorites")) {
        // A drop from a tree has the effect of a double-click on its current item; the drop point
        // is not used. The plain cast holds because SQLTextDragOver accepts these names for tree
        // widgets only.
        if (pnlTeloWindow) pnlTeloWindow->TreeDblClick(static_cast<QTreeWidget*>(source)->currentItem());
        return;
    }
    if (name != QLatin1String("ObjectListView") && name != QLatin1String("ColumnListView")) return;
    auto* list = qobject_cast<QAbstractItemView*>(source);
    QModelIndexList rows =
        list->selectionModel() ? list->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty()) return;
    // The selection need not come in the order of the rows, so it is sorted to insert the names as
    // the list shows them.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    // Each name is followed by a comma and a blank, the last one too: two rows A and B give "A, B,
    // " when neither needs quoting.
    for (const QModelIndex& row : rows)
        text += QuoteObjectName(row.data().toString()) + QStringLiteral(", ");
    // The text travels by the clipboard and so replaces what was on it.
    QApplication::clipboard()->setText(text);
    const long pos = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, point.x(), point.y());
    int line = 0, index = 0;
    // The position found from the point counts bytes, while the cursor needs a line and a
    // character index. The two differ as soon as the text holds Japanese characters.
    view->lineIndexFromPosition(static_cast<int>(pos), &line, &index);
    view->setCursorPosition(line, index);
    view->paste();
}

// Switches the pane in use only; the other one keeps its setting. Any matching mode goes to none,
// and none goes to sloppy.
void TfrmSQLEditor::btnChangeParenMarkClick()
{
    TEditorEx* view = ActiveEditor();
    view->setBraceMatching(view->braceMatching() == QsciScintilla::NoBraceMatch
                               ? QsciScintilla::SloppyBraceMatch
                               : QsciScintilla::NoBraceMatch);
}

// Sets the panel's height from the rows its bars need at the present width: 2 rows and 1 row of 29
// pixels give 87. The resize this causes comes back through eventFilter, but the width and so the
// row count are unchanged, and it settles. isHidden is used since this also runs before the window
// is shown.
void TfrmSQLEditor::FitButtonPanel()
{
    const int row = buttonRowHeight(btnGO);
    int rows = 0;
    for (QWidget* panel : {pnlEditorButton1, pnlEditorButton2}) {
        if (panel->isHidden()) continue;
        auto* bar = static_cast<WrappingButtonBar*>(panel->layout());
        bar->setRowHeight(row);
        rows += bar->rowsFor(pnlButtons->width());
    }
    pnlButtons->setFixedHeight(row * rows);
}

// Returning true stops an event here, false lets it reach its target. Whatever is not dealt with
// goes to the base class.
bool TfrmSQLEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A narrower or wider window may change the rows the first bar takes.
    if (watched == pnlButtons && event->type() == QEvent::Resize) {
        FitButtonPanel();
        // The panel still needs its own resize event, so it is passed on.
        return false;
    }
    // A double-click on a button panel lists the design's parent-key records.
    if ((watched == pnlEditorButton1 || watched == pnlEditorButton2) &&
        event->type() == QEvent::MouseButtonDblClick) {
        if (QBArea) QBArea->ShowParentKeys();
        return true;
    }
    auto* view = qobject_cast<TEditorEx*>(watched);
    // Finds the editor when the event came to its viewport. An object without the property gives
    // null and skips the whole block.
    if (!view) view = qobject_cast<TEditorEx*>(watched->property("zelvarView").value<QObject*>());
    if (view) {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == view) SQLTextEnter(view);
            break;
        case QEvent::KeyPress:
            if (watched == view) {
                auto* key = static_cast<QKeyEvent*>(event);
                // The first taker wins: window commands, then the editor's special keys, then
                // completion. A key none of them wants is typed as usual.
                if (EditorCommandKey(view, key->key(), key->modifiers())) return true;
                if (SQLTextKeyDown(view, key->key(), key->modifiers())) return true;
                if (Completion && Completion->EditorKeyPress(view, key)) return true;
            }
            break;
        case QEvent::KeyRelease:
            // CAPS LOCK and NUM LOCK show in the status bar once their key is let go.
            if (watched == view && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_CapsLock ||
                                    static_cast<QKeyEvent*>(event)->key() == Qt::Key_NumLock))
                UpdateEditorStatusBar();
            break;
        case QEvent::ShortcutOverride:
            // Qt sends this before it looks for a shortcut. Accepting it makes the same key arrive
            // as an ordinary KeyPress, where the command or the completion can take it; otherwise
            // a shortcut with that key would fire instead.
            if (watched == view) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (EditorCommandKey(view, key->key(), key->modifiers(), false) ||
                    (Completion && Completion->IsCompletionKey(key))) {
                    event->accept();
                    return true;
                }
            }
            break;
        case QEvent::InputMethod:
            if (watched == view && Completion &&
                Completion->EditorInputMethod(view, static_cast<QInputMethodEvent*>(event)))
                return true;
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The enter event derives from the move event in Qt, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (SQLTextDragOver(drag->source())) {
                drag->acceptProposedAction();
                return true;
            }
            // Other drags, such as text within the editor, fall through and keep the editor's own
            // behaviour.
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (SQLTextDragOver(drop->source())) {
                SQLTextDragDrop(view, drop->source(), drop->position().toPoint());
                drop->acceptProposedAction();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

// --- status line and result pane ------------------------------------------------------------

// The status icon: -1 none, 0 information, 2 error. The status labels have fixed sizes,
// so that a new text during a run repaints them without laying out the window again.
void TfrmSQLEditor::setStatusIcon(int icon)
{
    // The same icon again costs nothing, which matters when a run reports its status many times.
    if (Status->property("ImageIndex").toInt() == icon) return;
    Status->setProperty("ImageIndex", icon);
    if (icon < 0) {
        Status->setPixmap(QPixmap());
        return;
    }
    QPixmap* pixmaps = FStatusPixmaps;
    // Numbers above 2 show the error icon, and 1 gives the warning icon. Each picture is made at
    // its first use and kept for this window.
    const int slot = std::clamp(icon, 0, 2);
    if (pixmaps[slot].isNull()) {
        const QStyle::StandardPixmap kind = slot == 2   ? QStyle::SP_MessageBoxCritical
                                            : slot == 1 ? QStyle::SP_MessageBoxWarning
                                                        : QStyle::SP_MessageBoxInformation;
        pixmaps[slot] = style()->standardIcon(kind).pixmap(16, 16);
    }
    Status->setPixmap(pixmaps[slot]);
}

// While coalescing, the latest text wins and the labels change at most about every 50 ms. With
// calls at 0, 20, 40 and 60 ms, those at 0 and 60 are shown. No timer is involved: if nothing
// follows the call at 40, its text waits for a later flush, at the latest the one in
// endStatusCoalescing.
void TfrmSQLEditor::ShowStatus(int icon, const QString& text)
{
    if (!FCoalesceStatus) {
        applyStatus(icon, text);
        return;
    }
    FPendingIcon = icon;
    FPendingText = text;
    FStatusPending = true;
    if (!FStatusShown.isValid() || FStatusShown.elapsed() >= 50) flushStatus();
}

void TfrmSQLEditor::applyStatus(int icon, const QString& text)
{
    setStatusIcon(icon);
    if (StatusText->text() != text) StatusText->setText(text);
}

// Starts from what the labels show now, so code that reads the pending text gets the right one
// before any new status arrives. The invalid timer lets the first status through at once. Calls
// are not counted: the first endStatusCoalescing ends the mode.
void TfrmSQLEditor::beginStatusCoalescing()
{
    FCoalesceStatus = true;
    FStatusPending = false;
    FPendingIcon = Status->property("ImageIndex").toInt();
    FPendingText = StatusText->text();
    FStatusShown.invalidate();
    FPendingMessages.clear();
    FOutputClearPending = false;
}

// The order matters: a pending clear comes first, because the held rows were added after it and
// would be lost otherwise. The timer restarts here, so the next 50 ms are counted from this write.
void TfrmSQLEditor::flushStatus()
{
    if (FOutputClearPending) lvOutput->clear();
    for (const PendingMessage& m : std::as_const(FPendingMessages))
        addOutputItem(m.kind, m.line, m.text, m.column);
    FPendingMessages.clear();
    FOutputClearPending = false;
    if (FStatusPending) applyStatus(FPendingIcon, FPendingText);
    FStatusPending = false;
    FStatusShown.start();
}

// While coalescing, rows still held are dropped, as they precede the clear. Rows that arrive
// afterwards are kept and written once the list has been emptied.
void TfrmSQLEditor::clearOutput()
{
    if (!FCoalesceStatus) {
        lvOutput->clear();
        return;
    }
    FPendingMessages.clear();
    FOutputClearPending = true;
}

// The last flush writes what arrived within the final 50 ms, which usually includes the closing
// status of a run.
void TfrmSQLEditor::endStatusCoalescing()
{
    flushStatus();
    FCoalesceStatus = false;
}

// Fits the columns when btnHeader asks for it and, on request, removes the icon but keeps the
// text. During coalescing the label may lag behind, so the text is taken from the pending one.
void TfrmSQLEditor::ShowStatusIcon(bool hide)
{
    if (btnHeader->isChecked() && FQuery && FQuery->Active()) FGrid->FitColumnsToTitles();
    if (hide) ShowStatus(-1, FCoalesceStatus ? FPendingText : StatusText->text());
}

void TfrmSQLEditor::ClearStatus()
{
    ShowStatus(-1, QString());
}

// Meant to be called after anything that may change what is possible: text, focus, pages or
// activation. SQLText stands for both panes, as they share the document. An execution plan alone
// does not enable btnResult.
void TfrmSQLEditor::UpdateCommandStates()
{
    const bool hasText = SQLText->length() > 0;
    btnGO->setEnabled(hasText);
    btnResult->setEnabled(PageResult->isTabVisible(0) || PageResult->isTabVisible(2));
    UpdateGridButtons();
    UpdateEditorCommandStates();
}

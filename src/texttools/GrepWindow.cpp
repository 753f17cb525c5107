// TfrmGrep: the grep window's controls, the search run with its stop, the result
// rows, the preview and the hand-over to the SQL editor.
#include "GrepWindow.h"

#include "FindFile.h"
#include "Grep.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/HistoryCombo.h"
#include "components/ListViewEx.h"
#include "components/ShellComponents.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Every setting and history of this window lives in this one ini section: FormCreate reads it, and
// FormDestroy empties and rewrites it.
const QString kGrepWindowSection = QStringLiteral("TextSearch");
const QString kWindowName = QStringLiteral("Grep");
constexpr int kHelpContext = 124;

QToolButton* grepWindowToolButton(QWidget* parent, const char* name, const QString& caption,
                                  const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

QComboBox* historyBox(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    // Pressing Enter must not add an item by itself. The drop-down mirrors a history list and is
    // refilled from it through fillHistoryCombo, so an item inserted by Qt would be in the box but
    // not in the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    // QComboBox drops items beyond its maximum count, so this leaves room for a full history and
    // one more entry.
    c->setMaxCount(zelvar::components::kHistoryLimit + 1);
    return c;
}

// Goes by the file name alone, through its last suffix and without regard to case: "a.tar.zip"
// gives ".ZIP" and counts as an archive, "a.zip.txt" gives ".TXT" and is searched. A name without
// a suffix is no archive.
bool isArchive(const QString& file)
{
    static const QStringList kArchives = {
        QStringLiteral(".LZH"), QStringLiteral(".LHA"), QStringLiteral(".LZS"), QStringLiteral(".ZIP"),
        QStringLiteral(".JAR"), QStringLiteral(".CAB"), QStringLiteral(".ARJ"), QStringLiteral(".ISH")};
    const QString suffix = QFileInfo(file).suffix();
    return !suffix.isEmpty() && kArchives.contains(QLatin1Char('.') + suffix.toUpper());
}

// What the preview and the editor take of a file whole; of a larger file the preview
// shows the lines around the match.
constexpr qint64 kMaxWholeFileBytes = 16 * 1024 * 1024;
// Half of these lines go before the match, see PreviewSelected. The byte limit below bounds the
// excerpt where the lines are very long, so it can hold fewer lines than this.
constexpr qint64 kWindowLines = 4000;
constexpr qint64 kMaxWindowBytes = 8 * 1024 * 1024;

// Asks the same guessEncoding that TGrep's side declares, so that the choice between UTF-8 and
// Shift-JIS follows one rule. The flag tells it whether the bytes are an entire file
// (readFileText) or an excerpt of a larger one (PreviewSelected).
QString decodeAsGrepReads(const QByteArray& bytes, bool whole)
{
    return zelvar::texttools::guessEncoding(bytes, whole) == zelvar::texttools::TextEncoding::Utf8
               ? QString::fromUtf8(bytes)
               : zelvar::platform::fromSjis(bytes);
}

// The text of a file in the encoding grep reads it in, when it has at most
// kMaxWholeFileBytes. Raises EInOutError.
QString readFileText(const QString& fileName)
{
    return decodeAsGrepReads(zelvar::platform::readUserFile(fileName, kMaxWholeFileBytes), true);
}

} // namespace

namespace zelvar::texttools {

// Makes the window known under its class name, with a test that recognises an existing instance
// and a factory for a new one. Both members must be set before cls is moved into the registry.
void registerGrepWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmGrep>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* { return new TfrmGrep(args.owner); };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmGrep"), std::move(cls));
}

} // namespace zelvar::texttools

// Builds the controls first, then the two search helpers, then the connections, and calls
// FormCreate last, because that loads settings into the check boxes, combo boxes, preview and
// indicator and so needs all of them to exist.
TfrmGrep::TfrmGrep(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    setObjectName(QStringLiteral("frmGrep"));
    setWindowTitle(QStringLiteral("テキスト全検索"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* tools = new QWidget(body);
    tools->setObjectName(QStringLiteral("pnlTools"));
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 2, 2, 0);
    btnExecute = grepWindowToolButton(tools, "btnExecute", QStringLiteral("検索開始(&S)"),
                                      QStringLiteral("検索開始"), QStyle::SP_MediaPlay);
    btnHelp = grepWindowToolButton(tools, "btnHelp", QStringLiteral("ヘルプ(&H)"), QStringLiteral("ヘルプ"),
                                   QStyle::SP_DialogHelpButton);
    btnEnd = grepWindowToolButton(tools, "btnEnd", QStringLiteral("終了(&E)"), QStringLiteral("閉じる"),
                                  QStyle::SP_DialogCloseButton);
    toolsLayout->addWidget(btnExecute);
    toolsLayout->addWidget(btnHelp);
    toolsLayout->addStretch(1);
    toolsLayout->addWidget(btnEnd);
    layout->addWidget(tools);

    pnlOption = new QWidget(body);
    pnlOption->setObjectName(QStringLiteral("pnlOption"));
    auto* grid = new QGridLayout(pnlOption);
    grid->setContentsMargins(6, 2, 6, 2);
    cmbFolder = historyBox(pnlOption, "cmbFolder");
    cmbFile = historyBox(pnlOption, "cmbFile");
    cmbWord = historyBox(pnlOption, "cmbWord");
    // The buddy is what makes the & letter of a label work: Alt with that letter moves the focus
    // to the box next to it.
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, pnlOption);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("検索フォルダ(&F)："), cmbFolder), 0, 0);
    grid->addWidget(cmbFolder, 0, 1);
    btnFolderDialog = new QToolButton(pnlOption);
    btnFolderDialog->setObjectName(QStringLiteral("btnFolderDialog"));
    btnFolderDialog->setText(QStringLiteral("参照(&B)... "));
    grid->addWidget(btnFolderDialog, 0, 2);
    grid->addWidget(label(QStringLiteral("検索ファイル(&N)："), cmbFile), 1, 0);
    grid->addWidget(cmbFile, 1, 1);
    grid->addWidget(label(QStringLiteral("検索文字列(&W)："), cmbWord), 2, 0);
    grid->addWidget(cmbWord, 2, 1);
    auto* checks = new QHBoxLayout;
    cbxRecurse = new QCheckBox(QStringLiteral("サブフォルダも検索する"), pnlOption);
    cbxRecurse->setObjectName(QStringLiteral("cbxRecurse"));
    cbxUseFuzzyCharDic = new QCheckBox(QStringLiteral("大文字と小文字を区別する"), pnlOption);
    cbxUseFuzzyCharDic->setObjectName(QStringLiteral("cbxUseFuzzyCharDic"));
    cbxUseSynonymDic = new QCheckBox(pnlOption);
    cbxUseSynonymDic->setObjectName(QStringLiteral("cbxUseSynonymDic"));
    cbxUseSynonymDic->hide();
    checks->addWidget(cbxRecurse);
    checks->addWidget(cbxUseFuzzyCharDic);
    checks->addStretch(1);
    grid->addLayout(checks, 3, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(pnlOption);

    Splitter = new QSplitter(Qt::Vertical, body);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    // Neither pane can be dragged down to nothing; the preview goes away only through hide().
    Splitter->setChildrenCollapsible(false);
    lvResult = new TListViewEx(Splitter);
    lvResult->setObjectName(QStringLiteral("lvResult"));
    lvResult->setHeaderLabels({QStringLiteral("ファイル名"), QStringLiteral("行"), QStringLiteral("内容")});
    lvResult->setRootIsDecorated(false);
    lvResult->setSelectionMode(QAbstractItemView::SingleSelection);
    lvResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvResult->setColumnWidth(0, 320);
    lvResult->setColumnWidth(1, 50);
    lvResult->header()->setStretchLastSection(true);
    lvResult->setContextMenuPolicy(Qt::CustomContextMenu);
    SQLText = new TEditorEx(Splitter);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->setReadOnly(true);
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both widgets already became part of the splitter through their parent. addWidget moves a
    // widget it already holds to the end, so these two calls fix the order: result list on top,
    // preview below.
    Splitter->addWidget(lvResult);
    Splitter->addWidget(SQLText);
    layout->addWidget(Splitter, 1);

    auto* status = new QWidget(body);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 0, 2, 2);
    pnlIndicator = new QLabel(status);
    pnlIndicator->setObjectName(QStringLiteral("pnlIndicator"));
    pnlIndicator->setFixedSize(14, 14);
    ProgressBar = new QProgressBar(status);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // The bar counts in percent, so Search has to scale its file index to 0 to 100.
    ProgressBar->setRange(0, 100);
    ProgressBar->setMaximumHeight(16);
    statusLayout->addWidget(pnlIndicator);
    statusLayout->addWidget(ProgressBar, 1);
    layout->addWidget(status);

    ResultPopup = new QMenu(body);
    SendToEditor1 = ResultPopup->addAction(QStringLiteral("ＳＱＬエディタに送る(&N)"));
    SendToEditor1->setObjectName(QStringLiteral("SendToEditor1"));
    PreviewPopup = new QMenu(body);
    Copy1 = PreviewPopup->addAction(QStringLiteral("コピー(&C)"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    SelectAll1 = PreviewPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    SelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    PreviewPopup->addSeparator();
    Option1 = PreviewPopup->addAction(QStringLiteral("オプション(&O)..."));
    Option1->setObjectName(QStringLiteral("Option1"));
    Help1 = PreviewPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    Help1->setObjectName(QStringLiteral("Help1"));
    // Widget scope, together with adding the actions to SQLText, makes Ctrl+C and Ctrl+A act here
    // only while the preview has the focus. With a wider scope they would compete with the same
    // keys in the edit fields of the combo boxes.
    for (QAction* a : {Copy1, SelectAll1}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        SQLText->addAction(a);
    }

    // Both helpers are created with the window as their parent and are used again for each search;
    // Search sets their criteria before it runs them.
    FindFile = new TFindFile(this);
    FindFile->Filter = QStringLiteral("*.*");
    // The folder walk runs on the GUI thread. Handling pending events here lets a click on the
    // stop button reach StopSearch, so FStop must be read after processEvents, not before it.
    FindFile->OnNewPath = [this](QObject*, const QString&, bool& abort) {
        QApplication::processEvents();
        abort = FStop;
    };
    GrepFile = new TGrep(this);
    GrepFile->OnMatch = [this](QObject*, const TLineInfo& info) { GrepMatch(info); };

    setWidget(body);
    resize(760, 520);

    connect(btnExecute, &QToolButton::clicked, this, [this] { btnExecuteClick(); });
    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { ShowHelp(); });
    connect(Help1, &QAction::triggered, this, [this] { ShowHelp(); });
    connect(btnFolderDialog, &QToolButton::clicked, this, [this] {
        TFolderDialog dialog(this);
        dialog.InitialDir = cmbFolder->currentText();
        dialog.Title = QStringLiteral("検索を行うフォルダを選択して下さい｡");
        // A cancelled dialog leaves the folder box as it was. A chosen folder only becomes the
        // edit text; it enters the history when StoreHistories runs.
        if (!dialog.Execute()) return;
        cmbFolder->setEditText(dialog.FolderName());
        cmbFolder->setFocus();
        if (cmbFolder->lineEdit()) cmbFolder->lineEdit()->selectAll();
    });
    connect(lvResult, &QTreeWidget::itemClicked, this, [this] { PreviewSelected(); });
    connect(lvResult, &QTreeWidget::itemDoubleClicked, this, [this] { PreviewSelected(); });
    connect(lvResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        SendToEditor1->setVisible(!lvResult->selectedItems().isEmpty());
        ResultPopup->popup(lvResult->viewport()->mapToGlobal(at));
    });
    connect(SendToEditor1, &QAction::triggered, this, [this] { SendToEditor(); });
    connect(SQLText, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdatePreviewMenu();
        PreviewPopup->popup(SQLText->mapToGlobal(at));
    });
    connect(Copy1, &QAction::triggered, this, [this] {
        // Without a selection the clipboard has to stay untouched, since the clear() below would
        // throw away its contents with nothing to put in their place.
        if (!SQLText->hasSelectedText()) return;
        QApplication::clipboard()->clear();
        SQLText->copy();
    });
    // Moving the cursor to the start, so that the view shows the top of the text, drops a
    // selection; that is why the text is selected again afterwards.
    connect(SelectAll1, &QAction::triggered, this, [this] {
        SQLText->selectAll(true);
        if (frmMain)
            frmMain->GotoEditorPosition(SQLText, 0, 0);
        else
            SQLText->setCursorPosition(0, 0);
        SQLText->selectAll(true);
    });
    // The editor properties are applied to the preview again only when the options dialog returns
    // 1 and the main window has properties to give.
    connect(Option1, &QAction::triggered, this, [this] {
        if (frmMain && frmMain->ShowOptionsDialog(4) == 1 && frmMain->EditorProp)
            frmMain->EditorProp->AssignTo(SQLText);
    });
    connect(SQLText, &QsciScintilla::SCN_DOUBLECLICK, this, [this](int, int, int) {
        if (frmMain) frmMain->SelectEditorToken(SQLText);
    });
    // Keeps the actions' enabled state current even while the menu is closed. This matters for the
    // shortcuts, because a disabled action does not react to its keys.
    connect(SQLText, &QsciScintilla::selectionChanged, this, [this] { UpdatePreviewMenu(); });
    // eventFilter compares the watched object with exactly these widgets, so a new key or mouse
    // rule there also needs its widget registered here.
    for (QComboBox* box : {cmbFolder, cmbFile, cmbWord})
        box->installEventFilter(this);
    lvResult->installEventFilter(this);
    pnlOption->installEventFilter(this);
    zelvar::components::bindHistoryClear(cmbFolder, &FolderHistory);
    zelvar::components::bindHistoryClear(cmbFile, &FileHistory);
    zelvar::components::bindHistoryClear(cmbWord, &WordHistory);
    FormCreate();
}

TfrmGrep::~TfrmGrep()
{
    FormDestroy();
}

// Loads the settings, then fills the controls from them. The part after the catch runs whether or
// not the ini could be read, so it must cope with empty histories.
void TfrmGrep::FormCreate()
{
    // the settings are not worth losing the window over
    try {
        ConfigIni = OpenConfigIni();
        // ConfigIni is shared beyond this class and is open only for the length of this block. The
        // local object resets it on every way out, also when a read throws, and it does so before
        // the catch below runs.
        struct Release {
            ~Release() { ConfigIni.reset(); }
        } release;
        cbxRecurse->setChecked(ConfigIni->ReadBool(kGrepWindowSection, QStringLiteral("Recurse"), true));
        cbxUseFuzzyCharDic->setChecked(
            ConfigIni->ReadBool(kGrepWindowSection, QStringLiteral("UseFuzzyCharDic"), true));
        cbxUseSynonymDic->setChecked(
            ConfigIni->ReadBool(kGrepWindowSection, QStringLiteral("UseSynonymDic"), true));
        // The section's key names are read once and handed to all three calls; each call picks out
        // its own entries by prefix.
        QStringList keys;
        ConfigIni->ReadSection(kGrepWindowSection, keys);
        ReadNumberedItems(kGrepWindowSection, QStringLiteral("Folder"), keys, FolderHistory);
        ReadNumberedItems(kGrepWindowSection, QStringLiteral("File"), keys, FileHistory);
        ReadNumberedItems(kGrepWindowSection, QStringLiteral("Word"), keys, WordHistory);
    } catch (const std::exception& e) {
        // What was read before the failure stays in effect, the rest keeps its initial state, and
        // the window opens all the same.
        WriteEventLog(2, QStringLiteral("テキスト全検索"), QString::fromUtf8(e.what()));
    }
    lvResult->setAlternatingRowColors(OptShowGridLines);
    zelvar::components::fillHistoryCombo(cmbFolder, FolderHistory);
    zelvar::components::fillHistoryCombo(cmbFile, FileHistory);
    zelvar::components::fillHistoryCombo(cmbWord, WordHistory);
    // value(0) yields an empty string for an empty list, while first() requires at least one
    // element; hence the explicit test for the file box, which falls back to *.*.
    cmbFolder->setEditText(FolderHistory.value(0));
    cmbFile->setEditText(FileHistory.isEmpty() ? QStringLiteral("*.*") : FileHistory.first());
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
    // Set after AssignTo, so that the preview starts read-only whatever the properties brought
    // with them.
    SQLText->setReadOnly(true);
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), kWindowName);
    // The preview stays out of sight until PreviewSelected has a file to show.
    SQLText->hide();
    SetIndicator(false);
    cmbFolder->setFocus();
    TfrmBaseClassMDIForm::FormCreate();
}

// Saves the settings while the controls can still be read: called from the destructor's body, it
// runs before the child widgets are deleted by the base classes.
void TfrmGrep::FormDestroy()
{
    // A second call must do nothing, or it would write the settings again and run the base class's
    // clean-up twice.
    if (FDestroyed) return;
    FDestroyed = true;
    try {
        ConfigIni = OpenConfigIni();
        struct Release {
            ~Release() { ConfigIni.reset(); }
        } release;
        // Emptied first because the histories are stored as numbered entries: if an earlier one
        // had ten items and the present one has three, the other seven would stay behind. A key
        // that is not written again below is gone.
        ConfigIni->EraseSection(kGrepWindowSection);
        ConfigIni->WriteBool(kGrepWindowSection, QStringLiteral("Recurse"), cbxRecurse->isChecked());
        ConfigIni->WriteBool(kGrepWindowSection, QStringLiteral("UseFuzzyCharDic"),
                             cbxUseFuzzyCharDic->isChecked());
        WriteNumberedItems(kGrepWindowSection, QStringLiteral("Folder"), FolderHistory);
        WriteNumberedItems(kGrepWindowSection, QStringLiteral("File"), FileHistory);
        WriteNumberedItems(kGrepWindowSection, QStringLiteral("Word"), WordHistory);
        ConfigIni->UpdateFile();
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), kWindowName);
    } catch (const std::exception& e) {
        // An exception that left the destructor would end the program, so a failed save is only
        // logged. The window position is saved in the same try block, so it is skipped when an
        // earlier write fails.
        WriteEventLog(2, QStringLiteral("テキスト全検索"), QString::fromUtf8(e.what()));
    }
    TfrmBaseClassMDIForm::FormDestroy();
}

// The state is kept in the button's dynamic property "Tag": Search sets it to 1, StopSearch and
// EndSearch set it to 0. Before the first search the property does not exist, and its invalid
// value converts to 0, which means not running.
bool TfrmGrep::Running() const
{
    return btnExecute->property("Tag").toInt() == 1;
}

void TfrmGrep::SetIndicator(bool running)
{
    pnlIndicator->setStyleSheet(running ? QStringLiteral("background: red;")
                                        : QStringLiteral("background: blue;"));
    pnlIndicator->setProperty("running", running);
}

// One button serves both purposes. While a search runs, the click arrives through a processEvents
// call, so StopSearch then executes nested inside the Search call it is to end.
void TfrmGrep::btnExecuteClick()
{
    if (Running())
        StopSearch();
    else
        Search();
}

// Runs entirely on the GUI thread: it locks the options, collects the file list with FindFile,
// then passes the files one by one to GrepFile, whose matches come back through GrepMatch. The
// window stays responsive only through the processEvents calls between folders and between files.
void TfrmGrep::Search()
{
    // an empty search string is refused before anything runs
    if (cmbWord->currentText().isEmpty()) {
        ShowMsg(QStringLiteral("検索文字列が入力されていません！"), 2);
        return;
    }
    SQLText->hide();
    // Has to be cleared for each run. Left over from a stopped search, it would abort the folder
    // walk and keep the file loop from starting.
    FStop = false;
    // Locks the criteria during the run. The start button sits on the tools panel, not on this
    // one, and so stays clickable for the stop.
    pnlOption->setEnabled(false);
    btnFolderDialog->setEnabled(false);
    btnExecute->setText(QStringLiteral("検索中止(&T)"));
    btnExecute->setProperty("Tag", 1);
    SetIndicator(true);
    ProgressBar->setValue(0);
    lvResult->clear();
    // Paints at once, since the event loop does not get its turn until the search handles events.
    repaint();

    FindFile->Directory = cmbFolder->currentText();
    // An empty mask means all files, the same default that FormCreate puts in the box.
    FindFile->Filter = cmbFile->currentText().isEmpty() ? QStringLiteral("*.*") : cmbFile->currentText();
    FindFile->Recurse = cbxRecurse->isChecked();
    GrepFile->Match = cmbWord->currentText();
    // The box asks for case to be distinguished, and TGrep documents this flag the same way: on
    // means letters must match as typed. The value is therefore passed on without negation.
    GrepFile->UseIgnoreCase = cbxUseFuzzyCharDic->isChecked();
    // nothing may leave the window in its running state
    try {
        FindFile->Execute();
        const QStringList files = FindFile->Files();
        for (qsizetype i = 0; i < files.size() && !FStop; ++i) {
            const QString& file = files[i];
            // An archive is passed over without a message, and the progress bar stays where it
            // was.
            if (isArchive(file)) continue;
            if (IsFileLocked(file)) {
                ShowMsg(QStringLiteral("%1 - 他で使用中等のため開くことができません。").arg(file), 1);
            } else {
                // TLineInfo carries only a line number and a text, so GrepMatch takes the file
                // name from this field. It must be set before the file is searched.
                FCurrentFile = file;
                // An unreadable file costs one message and the loop goes on with the next one.
                // Other exceptions reach the outer catch and end the whole search. The empty
                // search string, which also raises EGrepError, was already refused above.
                try {
                    GrepFile->GrepFile(file);
                } catch (const EGrepError&) {
                    ShowMsg(QStringLiteral("%1 - 他で使用中等のため開くことができません。").arg(file), 1);
                }
                // The index of the file just searched, as a percentage of the list: with 8 files,
                // i = 2 gives 25 and the last one, i = 7, gives 88. The full 100 is set by
                // EndSearch.
                ProgressBar->setValue(int(std::lround(double(i) / double(files.size()) * 100.0)));
                ProgressBar->repaint();
            }
            // A click on the stop button is handled here, and the loop condition then sees FStop
            // before the next file is opened.
            QApplication::processEvents();
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
    // Reached after a complete run, after a stop and after a caught exception alike, so this is
    // the one place that brings the controls back.
    EndSearch();
}

// Undoes what Search locked and changed. It also runs after StopSearch, so each step has to be
// harmless when repeated, and the bar ends at 100 for a stopped search too.
void TfrmGrep::EndSearch()
{
    lvResult->resizeColumnToContents(0);
    // The texts enter the histories after a run, so a search that was refused for its empty search
    // string records nothing.
    StoreHistories();
    btnExecute->setText(QStringLiteral("検索開始(&S)"));
    btnExecute->setProperty("Tag", 0);
    ProgressBar->setValue(100);
    pnlOption->setEnabled(true);
    btnFolderDialog->setEnabled(true);
    SetIndicator(false);
    repaint();
}

// Does not end the search itself: it raises FStop and resets the visible state. The folder walk or
// the file loop notices the flag when control returns to it, and Search then finishes through
// EndSearch. Rows found so far stay in the list.
void TfrmGrep::StopSearch()
{
    FStop = true;
    btnExecute->setText(QStringLiteral("検索開始(&S)"));
    btnExecute->setProperty("Tag", 0);
    ShowMsg(QStringLiteral("検索を中止しました！"), 1);
    pnlOption->setEnabled(true);
    SetIndicator(false);
}

void TfrmGrep::StoreHistories()
{
    // Pairs each box with the address of its history, so that the push below changes the member
    // list and not a copy.
    struct Box {
        QComboBox* combo;
        QStringList* history;
    };
    for (const Box& b :
         {Box{cmbFolder, &FolderHistory}, Box{cmbFile, &FileHistory}, Box{cmbWord, &WordHistory}}) {
        const QString text = b.combo->currentText();
        // An empty box adds no entry and leaves its history and drop-down as they are.
        if (text.isEmpty()) continue;
        zelvar::components::pushHistory(*b.history, text);
        zelvar::components::fillHistoryCombo(b.combo, *b.history);
    }
}

void TfrmGrep::GrepMatch(const TLineInfo& info)
{
    // Passing the list as parent appends the row and gives the list ownership of it; the clear()
    // in Search deletes it.
    auto* item = new QTreeWidgetItem(lvResult);
    item->setText(0, FCurrentFile);
    item->setText(1, QString::number(info.LineNo));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // control characters of a binary file are shown as blanks
    QString text = info.Text;
    for (QChar& c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t')) c = QLatin1Char(' ');
    item->setText(2, text);
    // The number is also stored as an integer, which PreviewSelected reads back instead of parsing
    // the displayed text.
    item->setData(1, Qt::UserRole, info.LineNo);
    if (frmMain) {
        const int image = frmMain->GetFileIconIndex(FCurrentFile);
        item->setData(0, zelvar::shell::ImageIndexRole, image);
        // The index may be negative or past the end of the image list; the row then simply has no
        // icon.
        if (image >= 0 && image < frmMain->imlFile.size()) item->setIcon(0, frmMain->imlFile[image]);
    }
}

// Reads the file anew on each call, so the preview shows its present content, which may have
// changed since the search. Up to kMaxWholeFileBytes it is loaded whole, above that only an
// excerpt around the match.
void TfrmGrep::PreviewSelected()
{
    QTreeWidgetItem* item = lvResult->currentItem();
    // The tree can have a current item that is not selected; such a row is not previewed.
    if (!item || !item->isSelected()) return;
    const QString fileName = item->text(0);
    // From the 1-based number of the row to the editor's 0-based line: 57 becomes 56. A row
    // without a number would give -1 and is raised to 0.
    int line = std::max(0, item->data(1, Qt::UserRole).toInt() - 1);
    QString text;
    try {
        // QFileInfo reports size 0 for a file that no longer exists, so that case goes to
        // readFileText as well, and its failure ends in the catch below.
        if (QFileInfo(fileName).size() <= kMaxWholeFileBytes) {
            text = readFileText(fileName);
        } else {
            // a file too large to show whole: the lines around the match
            const qint64 first = std::max<qint64>(0, line - kWindowLines / 2);
            bool more = false;
            text = decodeAsGrepReads(
                zelvar::platform::readFileLines(fileName, first, kWindowLines, kMaxWindowBytes, &more),
                false);
            line -= int(first);
            // Counts the lines actually received, because the end of the file or the byte limit
            // can make them fewer than kWindowLines.
            ShowMsg(QStringLiteral("ファイル ｢%1｣ は大きいため、%2 行目からの %3 行だけを表示しています。")
                        .arg(fileName)
                        .arg(first + 1)
                        .arg(zelvar::platform::splitTextLines(text).size()),
                    0);
        }
    } catch (const zelvar::platform::EInOutError&) {
        ShowMsg(QStringLiteral("%1 - 他で使用中等のため開くことができません。").arg(fileName), 1);
        // Leaves before the preview is touched, so an earlier text stays visible.
        return;
    }
    // Only the first preview after a search divides the height, as Search hides the editor: 401
    // pixels become 201 for the list and 200 for the preview. Later previews keep the division the
    // user has dragged.
    if (SQLText->isHidden()) {
        SQLText->show();
        const int total = Splitter->height();
        Splitter->setSizes({total - total / 2, total / 2});
    }
    SQLText->setText(text);
    SQLText->setCursorPosition(line, 0);
    const int visible = int(SQLText->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    SQLText->setFirstVisibleLine(std::max(0, line - int(std::lround(visible / 2.0))));
}

// Always takes the whole file, never the excerpt a preview may be showing.
void TfrmGrep::SendToEditor()
{
    QTreeWidgetItem* item = lvResult->currentItem();
    if (!item) return;
    // Only files above the limit are refused; one of exactly 16 MB is still sent, matching the <=
    // test in PreviewSelected.
    if (QFileInfo(item->text(0)).size() > kMaxWholeFileBytes) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は大きすぎるため (%2 MB 超)、エディタに送れません。")
                    .arg(item->text(0))
                    .arg(kMaxWholeFileBytes / (1024 * 1024)),
                1);
        return;
    }
    QString text;
    try {
        text = readFileText(item->text(0));
    } catch (const zelvar::platform::EInOutError&) {
        ShowMsg(QStringLiteral("%1 - 他で使用中等のため開くことができません。").arg(item->text(0)), 1);
        return;
    }
    // An empty file opens no editor.
    if (text.isEmpty() || !frmMain) return;
    frmMain->NewSQLEditor(text);
}

void TfrmGrep::UpdatePreviewMenu()
{
    Copy1->setEnabled(SQLText->hasSelectedText());
    // Compares lengths: a selection as long as the text must be the whole text. Without a
    // selection the comparison is skipped and the result is false, so an empty preview keeps
    // "select all" enabled.
    const bool all = SQLText->hasSelectedText() && SQLText->selectedText().size() == SQLText->text().size();
    SelectAll1->setEnabled(!all);
}

void TfrmGrep::ShowHelp()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, kHelpContext);
}

void TfrmGrep::closeEvent(QCloseEvent* event)
{
    // a running search keeps the window
    if (Running()) {
        // The close request, from the end button or the window frame, can come in through
        // processEvents while Search is still on the stack and using these controls. The search
        // has to be stopped first.
        event->ignore();
        return;
    }
    TfrmBaseClassMDIForm::closeEvent(event);
}

// Returning true swallows the event. This applies to F1 in the three boxes, F10 in the result list
// and a double click on the option panel, which stores the box texts without a search; the rest
// goes to the base class.
bool TfrmGrep::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && (watched == cmbFolder || watched == cmbFile || watched == cmbWord)) {
            ShowHelp();
            return true;
        }
        if (watched == lvResult && key->key() == Qt::Key_F10) {
            PreviewSelected();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == pnlOption) {
        StoreHistories();
        return true;
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

/*
 * Drives the window that keeps a list of SQL script files, runs them one after another and logs
 * each statement's outcome. A run goes from btnGOClick through RunScriptText, which splits a file
 * while reading it, to ExecuteScriptStatement, which sends one statement through the shared query
 * and reports to AddScriptEvent. FScriptPath names the file in the log, so it is set before a
 * script starts. While FRunning is set, events wait in the model as pending rows until flushEvents
 * shows them. The same list also feeds the merged script and the command file.
 */
#include "shell/ScriptRunner.h"

#include "shell/HelpBinding.h"
#include "shell/Main.h"
#include "shell/ScriptRunnerFiles.h"
#include "shell/SetupCmd.h"
#include "shell/WindowOpeners.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/ShellComponents.h"
#include "components/WinSplit.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"
#include "core/StrUtils.h"
#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/TextFiles.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QResizeEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <map>
#include <optional>

// The window built last; its destructor sets this back to null, but only while it still points to
// that window.
TfrmScriptExc* frmScriptExc = nullptr;

using namespace zelvar::shell;

namespace {

constexpr int kHelpContext = 118;
// Gives a row's raw image number beside the icon, from which the number could not be read back.
constexpr int ImageRole = Qt::UserRole + 1;

const QString& loadFailedText()
{
    static const QString text = QStringLiteral("スクリプト・ファイル (%1) の読込みに失敗しました！");
    return text;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint,
                        QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    if (text.isEmpty()) {
        b->setIcon(parent->style()->standardIcon(icon));
    } else {
        b->setText(text);
        b->setIcon(parent->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // "short|long": the tool tip and the status text.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // A hint such as "削除" has no bar: all of it becomes the tool tip and the status text stays
    // unset.
    b->setToolTip(bar < 0 ? hint : hint.left(bar));
    if (bar >= 0) b->setStatusTip(hint.mid(bar + 1));
    return b;
}

QAction* menuAction(QMenu* menu, const char* name, const QString& text, const QKeySequence& key = {})
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The key works only while a widget the action was added to, or one of its children, has
        // the focus; the constructor therefore adds some actions to the list, the table or the
        // window as well.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return a;
}

} // namespace

namespace zelvar::shell {

QIcon scriptEventIcon(int image)
{
    // Made once: the style reads its icons from image files on every request, and a
    // run adds a row with one for each statement.
    static std::map<int, QIcon> icons;
    // Numbers without an icon of their own share slot 0, so the map never holds more than four
    // entries; 9 gives the information icon.
    const int slot = image == 1 || image == 2 || image == 8 ? image : 0;
    QIcon& icon = icons[slot];
    if (icon.isNull()) {
        const QStyle::StandardPixmap kind = slot == 1   ? QStyle::SP_MessageBoxWarning
                                            : slot == 2 ? QStyle::SP_MessageBoxCritical
                                            : slot == 8 ? QStyle::SP_DialogApplyButton
                                                        : QStyle::SP_MessageBoxInformation;
        icon = QIcon(QApplication::style()->standardIcon(kind).pixmap(16, 16));
    }
    return icon;
}

} // namespace zelvar::shell

// The rows of the event view, kept as plain records: a run adds one a statement, and the
// rows made during a run are announced to the view in one step when it ends. The texts of
// the time, file and kind columns, which rows repeat, are kept once in the model and named
// by their place; a row holds only its message.
class TScriptEventModel : public QAbstractTableModel {
public:
    struct Row {
        int time = 0, file = 0, kind = 0; // places in the model's texts
        int image = 0;
        QString message;
    };
    explicit TScriptEventModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
        const Row& row = rows_[size_t(index.row())];
        if (role == Qt::DisplayRole) return text(row, index.column());
        // Only the first column carries the icon and the raw image number; the others answer with
        // text alone.
        if (index.column() != 0) return {};
        if (role == Qt::DecorationRole) return scriptEventIcon(row.image);
        if (role == ImageRole) return row.image;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3) return {};
        static const QString captions[] = {QStringLiteral("時間"), QStringLiteral("ファイル名"),
                                           QStringLiteral("コマンド"), QStringLiteral("メッセージ")};
        return captions[section];
    }

    const QString& text(const Row& row, int column) const
    {
        // Columns 0 to 2 are looked up by place, so a row may only hold places that addText
        // returned and that clear has not dropped since. The reference is good until the next
        // addText, which may move the texts.
        return column == 3 ? row.message : texts_[size_t(place(row, column))];
    }
    // The place of the row's text in the model's texts (columns 0 to 2).
    static int place(const Row& row, int column)
    {
        return column == 0 ? row.time : column == 1 ? row.file : row.kind;
    }
    // Keeps a text for rows to name; its place.
    int addText(const QString& text)
    {
        // Adds without looking for an equal text: the caller remembers the last place and asks
        // again only on a change, so files a, b, a take three entries.
        texts_.push_back(text);
        return int(texts_.size()) - 1;
    }
    // Rows not yet shown.
    std::vector<Row>& pending() { return pending_; }
    // Shows the pending rows.
    void commit()
    {
        // With nothing pending the range below would end before it begins, which beginInsertRows
        // does not allow.
        if (pending_.empty()) return;
        // With 5 rows shown and 3 pending, the view is told of rows 5 to 7.
        const int first = int(rows_.size());
        beginInsertRows({}, first, first + int(pending_.size()) - 1);
        // The first batch is taken over whole by exchanging the vectors; later ones are moved in
        // behind the rows already there, and the clear below then removes the emptied records.
        if (rows_.empty())
            rows_.swap(pending_);
        else
            rows_.insert(rows_.end(), std::make_move_iterator(pending_.begin()),
                         std::make_move_iterator(pending_.end()));
        pending_.clear();
        endInsertRows();
    }
    // Drops the shown rows, and the texts when no row waits to be shown.
    void clear()
    {
        beginResetModel();
        rows_.clear();
        // Pending rows name their texts by place, so the texts must outlive them; ClearEventRows
        // makes the same test before it forgets its places.
        if (pending_.empty()) texts_.clear();
        endResetModel();
    }

private:
    std::vector<Row> rows_, pending_;
    std::vector<QString> texts_;
};

// Builds the window from top to bottom, then the menus, then the connections, and calls FormCreate
// last because that works on the finished widgets.
TfrmScriptExc::TfrmScriptExc(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    frmScriptExc = this;
    setObjectName(QStringLiteral("frmScriptExc"));
    setWindowTitle(QStringLiteral("スクリプトの実行"));
    auto* client = new QWidget(this);
    auto* root = new QVBoxLayout(client);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Tool bar.
    pnlButtons = new QWidget(client);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    btnGO = toolButton(pnlButtons, "btnGO", QStringLiteral("スクリプト実行"),
                       QStringLiteral("スクリプトの実行 (F9)|スクリプトを実行します"), QStyle::SP_MediaPlay);
    btnUp = toolButton(pnlButtons, "btnUp", {}, QStringLiteral("前へ|選択された項目を前へ移動します"),
                       QStyle::SP_ArrowUp);
    btnDown = toolButton(pnlButtons, "btnDown", {}, QStringLiteral("次へ|選択された項目を次へ移動します"),
                         QStyle::SP_ArrowDown);
    btnDelete = toolButton(pnlButtons, "btnDelete", {}, QStringLiteral("削除"), QStyle::SP_TrashIcon);
    btnOpen = toolButton(pnlButtons, "btnOpen", QStringLiteral("開く"), QStringLiteral("スクリプトを追加"),
                         QStyle::SP_DialogOpenButton);
    btnClear = toolButton(pnlButtons, "btnClear", {},
                          QStringLiteral("スクリプト一覧をクリア|スクリプト一覧をクリアします"),
                          QStyle::SP_DialogResetButton);
    btnShowEvents = toolButton(pnlButtons, "btnShowEvents", {}, QStringLiteral("イベント･ビューを表示"),
                               QStyle::SP_FileDialogDetailedView);
    btnShowEvents->setCheckable(true);
    btnHelp = toolButton(pnlButtons, "btnHelp", {}, QStringLiteral("ヘルプ"), QStyle::SP_DialogHelpButton);
    btnEnd = toolButton(pnlButtons, "btnEnd", QStringLiteral("終了(&E)"), {}, QStyle::SP_DialogCloseButton);
    cbxErrorStop = new QCheckBox(QStringLiteral("エラーが発生した時点で処理を中断する"), pnlButtons);
    cbxErrorStop->setObjectName(QStringLiteral("cbxErrorStop"));
    cbxErrorStop->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{btnGO, btnUp, btnDown, btnDelete, btnOpen, btnClear,
                                                      btnShowEvents, btnHelp, btnEnd})
        bar->addWidget(w);
    bar->addSpacing(8);
    bar->addWidget(cbxErrorStop);
    bar->addStretch();
    root->addWidget(pnlButtons);

    // The list and the text pane.
    pnlClient = new QWidget(client);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto* middle = new QHBoxLayout(pnlClient);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    lbScript = new QListWidget(pnlClient);
    lbScript->setObjectName(QStringLiteral("lbScript"));
    lbScript->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbScript->setFixedWidth(260);
    lbScript->setContextMenuPolicy(Qt::CustomContextMenu);
    SetControlAlign(lbScript, alLeft);
    FileDrop1 = new TFileDrop(this);
    FileDrop1->setObjectName(QStringLiteral("FileDrop1"));
    FileDrop1->SetControl(lbScript);
    FileDrop1->OnFileDrop = [this](QObject*, int, const QStringList& files, int, int) { AddScripts(files); };
    WinSplit1 = new TWinSplit(pnlClient);
    WinSplit1->setObjectName(QStringLiteral("WinSplit1"));
    WinSplit1->setFixedWidth(4);
    WinSplit1->setCursor(Qt::SizeHorCursor);
    WinSplit1->SetTargetControl(lbScript);
    WinSplit1->SetMinTargetSize(150);
    ResultText = new TEditorEx(pnlClient);
    ResultText->setObjectName(QStringLiteral("ResultText"));
    ResultText->setContextMenuPolicy(Qt::CustomContextMenu);
    middle->addWidget(lbScript);
    middle->addWidget(WinSplit1);
    middle->addWidget(ResultText, 1);
    root->addWidget(pnlClient, 1);

    // The event view.
    WinSplit2 = new TWinSplit(client);
    WinSplit2->setObjectName(QStringLiteral("WinSplit2"));
    WinSplit2->setFixedHeight(4);
    WinSplit2->setCursor(Qt::SizeVerCursor);
    root->addWidget(WinSplit2);
    pnlEvents = new QWidget(client);
    pnlEvents->setObjectName(QStringLiteral("pnlEvents"));
    SetControlAlign(pnlEvents, alBottom);
    WinSplit2->SetTargetControl(pnlEvents);
    WinSplit2->SetMinTargetSize(100);
    auto* events = new QHBoxLayout(pnlEvents);
    events->setContentsMargins(0, 0, 0, 0);
    events->setSpacing(0);
    btnEvents = new QToolButton(pnlEvents);
    btnEvents->setObjectName(QStringLiteral("btnEvents"));
    btnEvents->setAutoRaise(true);
    btnEvents->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btnEvents->setToolTip(QStringLiteral("イベント･ビューを非表示"));
    // A list of rows in columns. A table view places its rows by their number, where a tree
    // view lays every row out before it can show the last of a long run.
    lvEvents = new QTableView(pnlEvents);
    lvEvents->setObjectName(QStringLiteral("lvEvents"));
    FEvents = new TScriptEventModel(lvEvents);
    lvEvents->setModel(FEvents);
    lvEvents->setShowGrid(false);
    lvEvents->setWordWrap(false);
    lvEvents->setTabKeyNavigation(false);
    lvEvents->setCornerButtonEnabled(false);
    lvEvents->verticalHeader()->hide();
    lvEvents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All rows get one fixed height, the taller of the text line and the small icon, plus 2: a 15
    // pixel line with a 16 pixel icon gives 18. The view then need not measure rows.
    lvEvents->verticalHeader()->setDefaultSectionSize(
        std::max(lvEvents->fontMetrics().height(), lvEvents->style()->pixelMetric(QStyle::PM_SmallIconSize)) +
        2);
    lvEvents->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvEvents->horizontalHeader()->setHighlightSections(false);
    lvEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvEvents->setContextMenuPolicy(Qt::CustomContextMenu);
    lvEvents->setColumnWidth(0, 130);
    lvEvents->setColumnWidth(1, 230);
    lvEvents->setColumnWidth(2, 75);
    lvEvents->horizontalHeader()->setStretchLastSection(true);
    events->addWidget(btnEvents, 0, Qt::AlignTop);
    events->addWidget(lvEvents, 1);
    root->addWidget(pnlEvents);
    WinSplit2->hide();
    pnlEvents->hide();

    // Status bar.
    auto* statusBar = new QWidget(client);
    statusBar->setObjectName(QStringLiteral("pnlStatus"));
    auto* status = new QHBoxLayout(statusBar);
    status->setContentsMargins(4, 2, 4, 2);
    Status = new QLabel(statusBar);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFixedSize(16, 16);
    lblStatus = new QLabel(QStringLiteral("ﾚﾃﾞｨ"), statusBar);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    status->addWidget(Status);
    status->addWidget(lblStatus, 1);
    root->addWidget(statusBar);
    setWidget(client);

    // Pop-up menus.
    ScriptPopup = new QMenu(this);
    ScriptPopup->setObjectName(QStringLiteral("ScriptPopup"));
    miAddScript = menuAction(ScriptPopup, "miAddScript", QStringLiteral("スクリプトを追加(&I)..."));
    miOpenFile = menuAction(ScriptPopup, "miOpenFile", QStringLiteral("ファイルを開く(&O)..."));
    miDelete = menuAction(ScriptPopup, "miDelete", QStringLiteral("削除"), QKeySequence(Qt::Key_Delete));
    ScriptPopup->addSeparator();
    miRun = menuAction(ScriptPopup, "miRun", QStringLiteral("スクリプトの実行"), QKeySequence(Qt::Key_F9));
    miCommandFile = menuAction(ScriptPopup, "miCommandFile", QStringLiteral("コマンドファイルの生成(&C)..."));
    miMerge = menuAction(ScriptPopup, "miMerge", QStringLiteral("スクリプトの統合(&M)..."));
    ScriptPopup->addSeparator();
    miHelp = menuAction(ScriptPopup, "miHelp", QStringLiteral("ヘルプ(&H)"), QKeySequence(Qt::Key_F1));
    // Delete works only while the list has the focus; the run action is added to the window as
    // well, so F9 also works from the text pane and the event view.
    lbScript->addActions({miDelete, miRun});
    addAction(miRun);
    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    miCopy =
        menuAction(EditorPopup, "miCopy", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    miSelectAll = menuAction(EditorPopup, "miSelectAll", QStringLiteral("すべてを選択(&S)"),
                             QKeySequence(Qt::CTRL | Qt::Key_A));
    EditorPopup->addSeparator();
    miOptions = menuAction(EditorPopup, "miOptions", QStringLiteral("オプション(&O)..."));
    EventsPopup = new QMenu(this);
    EventsPopup->setObjectName(QStringLiteral("EventsPopup"));
    miClearEvents = menuAction(EventsPopup, "miClearEvents", QStringLiteral("イベント・ビューのクリア"));
    miCopyEvents = menuAction(EventsPopup, "miCopyEvents", QStringLiteral("クリップボードに出力"),
                              QKeySequence(Qt::CTRL | Qt::Key_C));
    lvEvents->addAction(miCopyEvents);

    for (QWidget* w : std::initializer_list<QWidget*>{lbScript, ResultText, lvEvents})
        w->setProperty("HelpContext", kHelpContext);

    connect(btnGO, &QToolButton::clicked, this, [this] { btnGOClick(); });
    // F9 reaches the action past the greyed tool button, and the menu entry is hidden only for an
    // empty list, so the button's state is asked here: without a selection nothing starts.
    connect(miRun, &QAction::triggered, this, [this] {
        if (btnGO->isEnabled()) btnGOClick();
    });
    connect(btnUp, &QToolButton::clicked, this, [this] { btnUpClick(); });
    connect(btnDown, &QToolButton::clicked, this, [this] { btnDownClick(); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
    connect(miDelete, &QAction::triggered, this, [this] { btnDeleteClick(); });
    connect(btnOpen, &QToolButton::clicked, this, [this] { btnOpenClick(); });
    connect(miAddScript, &QAction::triggered, this, [this] { btnOpenClick(); });
    connect(btnClear, &QToolButton::clicked, this, [this] { btnClearClick(); });
    connect(btnShowEvents, &QToolButton::clicked, this,
            [this] { ShowEvents(!pnlEvents->isVisibleTo(this)); });
    connect(btnEvents, &QToolButton::clicked, this, [this] { ShowEvents(false); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { showHelpContext(this, kHelpContext); });
    connect(miHelp, &QAction::triggered, this, [this] { showHelpContext(this, kHelpContext); });
    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    connect(miOpenFile, &QAction::triggered, this, [this] { OpenSelectedFile(); });
    connect(miCommandFile, &QAction::triggered, this, [this] { MakeCommandFile(); });
    connect(miMerge, &QAction::triggered, this, [this] { MergeScripts(); });
    // Fires on selection changes only, so the code that adds or removes scripts calls
    // UpdateScriptButtons itself.
    connect(lbScript, &QListWidget::itemSelectionChanged, this, [this] { UpdateScriptButtons(); });
    connect(lbScript, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lbScriptClick(lbScript->row(item)); });
    connect(lbScript, &QListWidget::itemDoubleClicked, this, [this] { OpenSelectedFile(); });
    connect(lbScript, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        UpdateScriptButtons();
        ScriptPopup->popup(lbScript->viewport()->mapToGlobal(p));
    });
    connect(ResultText, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        miCopy->setEnabled(ResultText->hasSelectedText());
        // An empty text equals its empty selection, so the second test is what keeps the entry
        // enabled then.
        miSelectAll->setEnabled(ResultText->selectedText() != ResultText->text() ||
                                ResultText->text().isEmpty());
        EditorPopup->popup(ResultText->mapToGlobal(p));
    });
    connect(miCopy, &QAction::triggered, this, [this] {
        if (ResultText->hasSelectedText()) ResultText->copy();
    });
    connect(miSelectAll, &QAction::triggered, this, [this] {
        // After selecting, the anchor goes to the end and the caret to 0: the whole text stays
        // selected with the caret at its start.
        ResultText->selectAll();
        ResultText->SendScintilla(QsciScintillaBase::SCI_SETANCHOR,
                                  static_cast<unsigned long>(ResultText->length()));
        ResultText->SendScintilla(QsciScintillaBase::SCI_SETCURRENTPOS, static_cast<unsigned long>(0));
    });
    connect(miOptions, &QAction::triggered, this, [this] {
        if (frmMain && frmMain->ShowOptionsDialog(4) == 1) ApplySettings();
    });
    connect(lvEvents, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        miClearEvents->setEnabled(FEvents->rowCount() > 0);
        miCopyEvents->setEnabled(lvEvents->selectionModel()->hasSelection());
        EventsPopup->popup(lvEvents->viewport()->mapToGlobal(p));
    });
    connect(miClearEvents, &QAction::triggered, this, [this] { ClearEvents(); });
    connect(miCopyEvents, &QAction::triggered, this, [this] {
        if (lvEvents->selectionModel()->hasSelection()) CopyEventsToClipboard();
    });
    lbScript->installEventFilter(this);
    FormCreate();
}

TfrmScriptExc::~TfrmScriptExc()
{
    // Called while the child widgets still exist: Qt deletes them only in the base class
    // destructors that run after this body.
    FormDestroy();
    if (frmScriptExc == this) frmScriptExc = nullptr;
}

void TfrmScriptExc::FormCreate()
{
    resize(760, 520);
    TfrmBaseClassMDIForm::FormCreate();
    ApplySettings();
    setStatusImage(0);
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), QStringLiteral("ScriptExc"));
    UpdateScriptButtons();
}

void TfrmScriptExc::FormDestroy()
{
    // Runs from the destructor: a placement that cannot be written is not kept.
    try {
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), QStringLiteral("ScriptExc"));
    } catch (const std::exception&) {
    }
    TfrmBaseClassMDIForm::FormDestroy();
}

// Called at creation, after the options dialog and by name through the window registry. Read-only
// and word wrap are set after AssignTo, so that they hold whatever the editor settings bring.
void TfrmScriptExc::ApplySettings()
{
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(ResultText);
    ResultText->setReadOnly(true);
    ResultText->setWrapMode(QsciScintilla::WrapWord);
}

void TfrmScriptExc::setStatusImage(int image)
{
    Status->setPixmap(scriptEventIcon(image).pixmap(16, 16));
    Status->setProperty("ImageIndex", image);
}

// The pane's text is replaced only here, so that lifting the read-only state and setting it again
// stay together.
void TfrmScriptExc::setPaneText(const QString& text)
{
    // The pane is read-only for the user; Scintilla refuses changes while it is.
    ResultText->setReadOnly(false);
    ResultText->setText(text);
    ResultText->setReadOnly(true);
}

// Keeps each maximum from falling below the splitter's minimum (150 and 100) and from turning
// negative before the unsigned cast. At 760 by 520 the list may grow to 660 and the event view to
// 320; at a width of 200 the list's limit stays at 150.
void TfrmScriptExc::updateSplitLimits()
{
    WinSplit1->SetMaxTargetSize(static_cast<unsigned>(std::max(150, width() - 100)));
    WinSplit2->SetMaxTargetSize(static_cast<unsigned>(std::max(100, height() - 200)));
}

void TfrmScriptExc::resizeEvent(QResizeEvent* event)
{
    TfrmBaseClassMDIForm::resizeEvent(event);
    // Each resize sets the event view anew to a quarter of the height, 130 for 520, and never to
    // 0.
    pnlEvents->setFixedHeight(std::max(1, qRound(event->size().height() / 4.0)));
    updateSplitLimits();
}

// Ctrl+A in the list selects everything, or clears the selection when everything is selected
// already. Returning true keeps the key from the list, whose own select-all would undo the
// clearing.
bool TfrmScriptExc::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbScript && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            const bool all = lbScript->count() > 0 && lbScript->selectedItems().size() == lbScript->count();
            if (all)
                lbScript->clearSelection();
            else
                lbScript->selectAll();
            return true;
        }
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

// The paths in list order; moving an item with the arrow buttons thus changes the order of a run.
QStringList TfrmScriptExc::scriptPaths() const
{
    QStringList paths;
    for (int i = 0; i < lbScript->count(); ++i)
        paths << lbScript->item(i)->text();
    return paths;
}

void TfrmScriptExc::UpdateScriptButtons()
{
    const int count = lbScript->count();
    const QList<QListWidgetItem*> selected = lbScript->selectedItems();
    // The row when exactly one script is selected, else -1, which fails both tests for moving. Of
    // three scripts, row 0 can only go down, row 2 only up and row 1 both ways.
    const int one = selected.size() == 1 ? lbScript->row(selected.first()) : -1;
    btnGO->setEnabled(count > 0 && !selected.isEmpty());
    btnClear->setEnabled(count > 0);
    btnUp->setEnabled(one > 0);
    btnDown->setEnabled(one >= 0 && one < count - 1);
    btnDelete->setEnabled(!selected.isEmpty());
    miOpenFile->setVisible(selected.size() == 1);
    for (QAction* a : {miDelete, miRun, miCommandFile, miMerge})
        a->setVisible(count > 0);
}

// --- List editing --------------------------------------------------------------------------------

void TfrmScriptExc::btnOpenClick()
{
    ScriptFileRequest request;
    request.title = QStringLiteral("スクリプトを追加");
    request.filter = QStringLiteral(
        "ｽｸﾘﾌﾟﾄ･ﾌｧｲﾙ (*.SQL)|*.SQL;*.sql|ﾃｷｽﾄ･ﾌｧｲﾙ (*.txt)|*.txt;*.TXT|すべてのファイル (*.*)|*");
    request.folder = OptSqlFolder;
    request.multiple = true;
    const QStringList files = runScriptFileDialog(this, request);
    if (files.isEmpty()) return;
    AddScripts(files);
    setPaneText({});
}

// Appends without looking for duplicates: a file added twice is listed twice and runs twice.
void TfrmScriptExc::AddScripts(const QStringList& files)
{
    for (const QString& file : files)
        lbScript->addItem(file);
    UpdateScriptButtons();
}

// Moves the topmost selected script one row up and leaves it as the only selection, so that the
// button can be pressed again. The search starts from count, which is above any real row.
void TfrmScriptExc::btnUpClick()
{
    const QList<QListWidgetItem*> selected = lbScript->selectedItems();
    if (selected.isEmpty()) return;
    int row = lbScript->count();
    for (QListWidgetItem* item : selected)
        row = std::min(row, lbScript->row(item));
    if (row <= 0) return;
    // takeItem hands the item to the caller and insertItem gives it back to the list; between the
    // two the list does not own it.
    QListWidgetItem* item = lbScript->takeItem(row);
    lbScript->insertItem(row - 1, item);
    lbScript->clearSelection();
    lbScript->setCurrentItem(item);
    item->setSelected(true);
    UpdateScriptButtons();
}

void TfrmScriptExc::btnDownClick()
{
    const QList<QListWidgetItem*> selected = lbScript->selectedItems();
    if (selected.isEmpty()) return;
    int row = lbScript->count();
    for (QListWidgetItem* item : selected)
        row = std::min(row, lbScript->row(item));
    if (row >= lbScript->count() - 1) return;
    QListWidgetItem* item = lbScript->takeItem(row);
    // The row counts in the list without the item: of A, B, C, taking A leaves B, C, and inserting
    // at 1 gives B, A, C.
    lbScript->insertItem(row + 1, item);
    lbScript->clearSelection();
    lbScript->setCurrentItem(item);
    item->setSelected(true);
    UpdateScriptButtons();
}

void TfrmScriptExc::btnDeleteClick()
{
    // Deleting an item takes it out of the list widget. selectedItems returns its own list of
    // pointers, so the loop is not disturbed by the shrinking widget.
    for (QListWidgetItem* item : lbScript->selectedItems())
        delete item;
    setPaneText({});
    UpdateScriptButtons();
}

void TfrmScriptExc::btnClearClick()
{
    lbScript->clear();
    setPaneText({});
    UpdateScriptButtons();
}

void TfrmScriptExc::lbScriptClick(int row)
{
    QListWidgetItem* item = lbScript->item(row);
    if (!item) return;
    // Set before reading, so the message below names this file even when it cannot be read; the
    // pane then keeps its former text.
    FScriptPath = item->text();
    try {
        const QStringList lines = zelvar::platform::loadTextLines(FScriptPath);
        setPaneText(lines.join(QLatin1Char('\n')));
    } catch (const zelvar::platform::EInOutError&) {
        ShowMsg(loadFailedText().arg(FScriptPath), 1);
    }
}

void TfrmScriptExc::OpenSelectedFile()
{
    const QList<QListWidgetItem*> selected = lbScript->selectedItems();
    if (selected.size() != 1) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(selected.first()->text()));
}

// --- Event view ---------------------------------------------------------------------------------

void TfrmScriptExc::ShowEvents(bool visible)
{
    pnlEvents->setVisible(visible);
    WinSplit2->setVisible(visible);
    // The button toggles itself on a click, but the close button and a run come here too, so its
    // state is set to match. setChecked does not emit clicked, so this does not loop.
    btnShowEvents->setChecked(visible);
    btnShowEvents->setToolTip(visible ? QStringLiteral("イベント･ビューを非表示")
                                      : QStringLiteral("イベント･ビューを表示"));
}

void TfrmScriptExc::ClearEvents()
{
    if (FEvents->rowCount() == 0) return;
    using namespace zelvar::platform;
    if (messageBox(QStringLiteral("イベント･ビューの内容を、全てクリアしてよいですか？"),
                   QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, this) != IDYES)
        return;
    ClearEventRows();
}

void TfrmScriptExc::ClearEventRows()
{
    FEvents->clear();
    // The remembered places point into the model's texts; when clear has dropped those, -1 makes
    // the next event add its texts again. With rows still pending the texts stay and so do the
    // places.
    if (FEvents->pending().empty()) FEventTimeText = FEventFileText = FEventKindText = -1;
}

void TfrmScriptExc::CopyEventsToClipboard()
{
    QStringList lines;
    const QItemSelectionModel* selection = lvEvents->selectionModel();
    // Walks the rows from top to bottom, so the copy follows the view's order and not the order of
    // selection. Columns are parted by tabs and rows by CR LF, with none after the last.
    for (int i = 0; i < FEvents->rowCount(); ++i) {
        if (!selection->isRowSelected(i, {})) continue;
        QStringList texts;
        for (int column = 0; column < 4; ++column)
            texts << FEvents->index(i, column).data().toString();
        lines << texts.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
    ShowMsg(QStringLiteral("イベントをクリップボードにコピーしました。"), 0);
}

// Records one event under the current FScriptPath. Time, file and kind become places in the
// model's texts, and a new text is added only when the value differs from the last event's, so a
// script with 1000 statements of one kind adds its path and kind once at most.
void TfrmScriptExc::AddScriptEvent(int image, int kind, const QString& message)
{
    // A TDateTime counts days: 0.5 of a day times 86400 is second 43200, and the cut to whole
    // numbers makes events within one second compare equal.
    const TDateTime now = Now();
    // The time column changes once a second unless its format shows milliseconds; the
    // model keeps each text the rows show once, and a row names it.
    const qint64 second = static_cast<qint64>(now * 86400.0);
    const auto showsMilliseconds = [] {
        return std::any_of(OptFormatTime.cbegin(), OptFormatTime.cend(),
                           [](QChar c) { return c == u'z' || c == u'Z'; });
    };
    if (second != FEventSecond || FEventTimeText < 0 || showsMilliseconds()) {
        FEventSecond = second;
        const QString time =
            FormatDateTime(OptFormatDate, now) + QLatin1Char(' ') + FormatDateTime(OptFormatTime, now);
        // A new second need not give a new text: with a format of hours and minutes the text
        // repeats for a whole minute.
        if (FEventTimeText < 0 || time != FEventTime) {
            FEventTime = time;
            FEventTimeText = FEvents->addText(time);
        }
    }
    if (FEventFileText < 0 || FScriptPath != FEventFile) {
        FEventFile = FScriptPath;
        FEventFileText = FEvents->addText(FScriptPath);
    }
    if (kind != FEventKind || FEventKindText < 0) {
        FEventKind = kind;
        FEventKindText = FEvents->addText(StatementKindName(kind));
    }
    // Line breaks are taken out because a row shows one line, and a copied event must stay one
    // line as well.
    FEvents->pending().push_back(
        {FEventTimeText, FEventFileText, FEventKindText, image, RemoveLineBreaks(message)});
    if (!FRunning) flushEvents();
}

// Shows the pending rows and widens the columns for them. The widths are measured first, because
// commit empties the very vector that rows refers to.
void TfrmScriptExc::flushEvents()
{
    const std::vector<TScriptEventModel::Row>& rows = FEvents->pending();
    if (rows.empty()) return;
    // Time, file and kind keep their widths unless their texts need more (texts measured
    // once each where rows repeat them).
    const QFontMetrics metrics(lvEvents->font());
    const int iconWidth = lvEvents->iconSize().isValid() ? lvEvents->iconSize().width() : 16;
    // For each column, the widest text plus room for the icon or the padding: a kind text of 80
    // pixels needs 92, more than the 75 the column starts with.
    int needed[3] = {0, 0, 0};
    const TScriptEventModel::Row* previous = nullptr;
    for (const TScriptEventModel::Row& row : rows) {
        for (int column = 0; column < 3; ++column) {
            const int place = TScriptEventModel::place(row, column);
            if (previous && TScriptEventModel::place(*previous, column) == place) continue;
            const int extra = column == 0 ? iconWidth + 16 : 12;
            needed[column] =
                std::max(needed[column], metrics.horizontalAdvance(FEvents->text(row, column)) + extra);
        }
        previous = &row;
    }
    // The window is not repainted during a run, so its rows go into the view in one step.
    FEvents->commit();
    // Only after commit does the last row exist in the model to scroll to.
    lvEvents->scrollTo(FEvents->index(FEvents->rowCount() - 1, 0));
    // Columns only grow here, so a width the user has made larger stays.
    for (int column = 0; column < 3; ++column)
        lvEvents->setColumnWidth(column, std::max(lvEvents->columnWidth(column), needed[column]));
}

// --- Running ------------------------------------------------------------------------------------

void TfrmScriptExc::btnGOClick()
{
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return;
    }
    const QString question =
        QStringLiteral("選択されたスクリプトを連続して処理します。実行してもよいですか？") +
        QStringLiteral("\r\n") +
        (cbxErrorStop->isChecked() ? QStringLiteral("エラー時は、処理を中断します！")
                                   : QStringLiteral("エラーは、無視されます！"));
    if (ConfirmYesNo(question) != 6) return;
    setPaneText({});
    ShowEvents(true);
    FSuccessCount = 0;
    // A copy of the paths: the loop and the final comparison both keep to the list as it was at
    // the start.
    const QStringList scripts = scriptPaths();
    lblStatus->setText(QStringLiteral("実行中..."));
    FRunning = true;
    BeginWaitCursor(zelvar::platform::crHourGlass);
    for (const QString& script : scripts) {
        FScriptPath = script;
        std::optional<zelvar::platform::TextLineReader> lines;
        try {
            lines.emplace(script);
        } catch (const zelvar::platform::EInOutError&) {
            // A file that cannot be read ends the run, whatever the check box says. The events so
            // far are shown first and the wait cursor is lifted for the message, then taken again
            // so that the EndWaitCursor after the loop has its partner.
            flushEvents();
            EndWaitCursor();
            ShowMsg(loadFailedText().arg(script), 1);
            BeginWaitCursor(zelvar::platform::crHourGlass);
            break;
        }
        // A script counts only when none of its statements failed. If only the second of three
        // fails, the run stops with a count of 1 when the box is checked, or goes on to 2; both
        // fall short of 3 and end with the error message.
        if (RunScriptText(*lines))
            ++FSuccessCount;
        else if (cbxErrorStop->isChecked())
            break;
    }
    FRunning = false;
    flushEvents();
    EndWaitCursor();
    if (FSuccessCount == scripts.size()) {
        setStatusImage(0);
        lblStatus->setText(QStringLiteral("すべてのスクリプトを実行しました。"));
        ShowMsg(lblStatus->text(), 0);
    } else {
        setStatusImage(2);
        lblStatus->setText(QStringLiteral("途中でエラーが発生しました！"));
        ShowMsg(lblStatus->text(), 1);
    }
}

// Runs the statements of one script in order and tells whether all of them succeeded. Without a
// data module q is null and the settings are left alone; each statement then fails with an event
// of its own.
bool TfrmScriptExc::RunScriptText(zelvar::platform::TextLineReader& lines)
{
    // The statements reach the server as written: a trigger's ":NEW" is no parameter
    // and an "&" no macro. The shared query's own settings come back afterwards.
    TOCIQuery* q = dmMain ? dmMain->DicQuery : nullptr;
    const bool paramCheck = q ? q->ParamCheck() : true;
    const bool macroCheck = q ? q->MacroCheck() : true;
    if (q) {
        q->SetParamCheck(false);
        q->SetMacroCheck(false);
    }
    // Each statement runs as soon as the split completes it (the statements SplitScript
    // gives, in its order): its lines are still in the cache then, where a list of all a
    // script's statements made first is read back from memory one by one. The script's
    // lines are made one by one as well and handed to the split, which keeps them as they are.
    TScriptReader reader;
    TScriptStatement statement;
    QString line;
    bool allDone = true;
    while (lines.next(line)) {
        // AddLine gives true when it has completed a statement, and only then is there something
        // to run. The second argument tells the split that no line follows. The line is moved out
        // and filled anew by the next call.
        if (!reader.AddLine(std::move(line), lines.atEnd(), statement)) continue;
        if (ExecuteScriptStatement(scriptStatementLines(statement))) continue;
        allDone = false;
        if (cbxErrorStop->isChecked()) break;
    }
    if (q) {
        // The query is shared, so it is closed and emptied of the script's last statement before
        // its settings return.
        q->Close();
        q->SQL.Clear();
        q->SetParamCheck(paramCheck);
        q->SetMacroCheck(macroCheck);
    }
    return allDone;
}

// Runs one statement and logs its outcome; false only for a database error, so a skipped SELECT
// counts as success.
bool TfrmScriptExc::ExecuteScriptStatement(const QStringList& lines)
{
    // Stays 0 until Prepare has succeeded, so a statement that fails to prepare is logged under
    // kind 0.
    int kind = 0;
    try {
        if (!dmMain) throw EDatabaseError(QStringLiteral("データベースに接続されていません。"));
        TOCIQuery* q = dmMain->DicQuery;
        // The session's lock is taken once for the statement's steps (each takes it again,
        // which costs nothing more for the thread that holds it) rather than four times.
        std::unique_lock<std::recursive_mutex> lock;
        // A query without a database leaves the lock empty. On an error the lock is released
        // before the catch block runs, as its scope ends with the try.
        if (TOCIDatabase* db = q->Database()) lock = db->Lock();
        q->Close();
        q->SQL.Assign(lines);
        // Prepared before running, because the statement's type is read from the prepared query
        // and a SELECT has to be told apart before ExecSQL.
        q->Prepare();
        kind = q->StatementType();
        if (kind == 1) {
            AddScriptEvent(1, kind, QStringLiteral("ＳＥＬＥＣＴ文です。処理をスキップしました！"));
            return true;
        }
        q->ExecSQL();
        AddScriptEvent(8, kind, QStringLiteral("正常に終了しました。"));
        return true;
    } catch (const EDatabaseError& e) {
        AddScriptEvent(2, kind, e.Message());
        return false;
    }
}

// --- Merge and command file ---------------------------------------------------------------------

void TfrmScriptExc::MergeScripts()
{
    if (lbScript->count() == 0) return;
    // With the setting empty "sql" is used, which gives the filter "*.sql"; the same ending is the
    // dialog's default suffix.
    const QString ext = OptSqlFileExt.isEmpty() ? QStringLiteral("sql") : OptSqlFileExt;
    ScriptFileRequest request;
    request.title = QStringLiteral("名前を付けて保存 (スクリプト･ファイル)");
    request.filter = QStringLiteral("スクリプト・ファイル (*.") + ext + QStringLiteral(")|*.") + ext +
                     QStringLiteral("|すべてのファイル (*.*)|*");
    request.folder = OptSqlFolder;
    request.defaultSuffix = ext;
    request.save = true;
    const QStringList chosen = runScriptFileDialog(this, request);
    if (chosen.isEmpty()) return;
    // The path now names the file being written; a run sets it again for each script.
    FScriptPath = chosen.first();
    try {
        saveMergedScripts(FScriptPath, scriptPaths());
    } catch (const zelvar::platform::EInOutError& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return;
    }
    ShowMsg(QStringLiteral("スクリプトをファイルに出力しました。"), 0);
}

void TfrmScriptExc::MakeCommandFile()
{
    if (lbScript->count() == 0) return;
    CommandFileOptions options;
    {
        // The inner block destroys the dialog before the file is written; the options are copied
        // out first.
        TfrmSetupCmd dialog(this);
        if (dialog.exec() != QDialog::Accepted) return;
        options = dialog.Options();
    }
    FScriptPath = options.fileName;
    try {
        saveCommandFile(options.fileName, commandFileLines(scriptPaths(), options));
    } catch (const zelvar::platform::EInOutError& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return;
    }
    ShowMsg(QStringLiteral("コマンドファイルを出力しました。"), 0);
}

namespace zelvar::shell {

void registerScriptRunnerWindow()
{
    WindowClass cls;
    cls.isInstance = instanceOf<TfrmScriptExc>();
    cls.create = [](const WindowArgs& args) -> QWidget* { return new TfrmScriptExc(args.owner); };
    // Reachable by name, so that callers can refresh the editor settings without knowing the
    // class; a widget for which windowAs gives null is passed over.
    cls.operations[QStringLiteral("ApplySettings")] = [](QWidget* w, const WindowArgs&) {
        if (auto* runner = windowAs<TfrmScriptExc>(w)) runner->ApplySettings();
    };
    registerWindowClass(QStringLiteral("TfrmScriptExc"), std::move(cls));
}

} // namespace zelvar::shell

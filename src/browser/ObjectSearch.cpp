// TfrmObjectSearch: the window, the candidate query, the script match and the
// commands on the found objects.
#include "browser/ObjectSearch.h"

#include "browser/ObjectList.h"
#include "components/HistoryCombo.h"
#include "components/InputDate.h"
#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/IndexDdl.h"
#include "core/Lookups.h"
#include "core/ObjectActions.h"
#include "core/ObjectDefinitions.h"
#include "core/ObjectScripts.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SourceDdl.h"
#include "core/TableDdl.h"
#include "core/ViewDdl.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "oci/OCIFields.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The same section name serves the word history in the configuration file and the saved window
// position, so a changed name loses both for existing users.
const QString kObjectSearchSection = QStringLiteral("ObjectSearch");
constexpr int kObjectSearchHelpContext = 122;
// The position in this table is the type code used throughout the window: 0 is a table, 2 a view,
// 6 to 9 the stored programs, 13 a sequence, 15 a synonym. The toggle buttons, the OT keys in
// condition files and the switch in OpenSelected all rest on this order, so moving an entry
// changes the meaning of saved files.
const char* const kTypeHints[TfrmObjectSearch::kTypeCount] = {"テーブル",
                                                              "インデックス",
                                                              "ビュー",
                                                              "JAVA ソース",
                                                              "JAVA クラス",
                                                              "JAVA リソース",
                                                              "プロシージャ",
                                                              "ファンクション",
                                                              "パッケージ",
                                                              "パッケージボディ",
                                                              "タイプ",
                                                              "タイプボディ",
                                                              "トリガー",
                                                              "シーケンス",
                                                              "クラスタ",
                                                              "シノニム",
                                                              "スナップショット",
                                                              "スナップショットログ",
                                                              "リフレッシュグループ",
                                                              "データベースリンク",
                                                              "ライブラリ"};
// The limit is 1,048,576 bytes, and a file of exactly that size still passes because the test in
// ReadConditionFile is greater-than.
constexpr qint64 kMaxConditionFileSize = 1024 * 1024;
const QString kConditionFilter = QStringLiteral("検索条件ファイル (*.CON)");

// Holds the replaceable file chooser. It is returned by reference so that setConditionFileDialog
// can assign to it, and as a local static it is built on first use, whatever the start-up order of
// other globals. While it is empty, askConditionFile shows its own dialog.
zelvar::browser::ConditionFileDialog& conditionDialog()
{
    static zelvar::browser::ConditionFileDialog d;
    return d;
}

// Gives the chosen path, or an empty string when the user cancels; both callers take empty as "do
// nothing". An installed handler replaces the Qt dialog completely and gets the same owner, mode
// and folder.
QString askConditionFile(QWidget* owner, bool save, const QString& folder)
{
    if (conditionDialog()) return conditionDialog()(owner, save, folder);
    QFileDialog dialog(owner,
                       save ? QStringLiteral("名前を付けて保存") : QStringLiteral("検索条件ファイルを開く"),
                       folder, kConditionFilter);
    // A name typed without an extension gets this one, so "find" is saved as "find.CON" and the
    // filter shows it again later.
    dialog.setDefaultSuffix(QStringLiteral("CON"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Keeps the question before an existing file is replaced; WriteConditionFile itself does not
    // ask.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// A text cut to the width of its field in the 8-bit form.
QString cut(const QString& text, int width)
{
    return zelvar::platform::cutToSjisBytes(text, width);
}

// The parent must not be null: it owns the button and also supplies the style from which the icon
// is taken.
QToolButton* objectSearchToolButton(QWidget* parent, const char* name, const QString& caption,
                                    QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// A database error carries its text in Message(), so that is preferred. The pointer form of
// dynamic_cast gives null for other exceptions instead of throwing, and their what() is then read
// as UTF-8.
QString errorText(const std::exception& e)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    return db ? db->Message() : QString::fromUtf8(e.what());
}

} // namespace

namespace zelvar::browser {

// Exceptions from the generator pass through to the caller, and both Search and
// ShowScriptOfSelected catch and log them. Both also take an empty list as "no definition
// available".
QStringList objectSearchScript(const QString& owner, const QString& name, int code, bool search)
{
    // The search compares the bare definitions; the script shown takes the user's choices.
    TObjectScriptOptions options = TObjectScriptOptions::FromSettings(false);
    // Default options replace the user's, so the same word finds the same objects whatever output
    // settings are in force.
    if (search) options = TObjectScriptOptions{};
    return GetObjectScript(owner, name, code, options);
}

// Builds the operand for the LIKE ... ESCAPE '\' clause in ReadCandidates. The text is upper-cased
// to match UPPER(OBJECT_NAME), a typed % or _ stays a wildcard, and the closing % makes it a
// prefix search: "emp" becomes "EMP%".
QString objectNameLikeValue(const QString& text)
{
    const QString upper = text.toUpper();
    QString out;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const QChar c = upper[i];
        if (c == QLatin1Char('\\')) {
            // At the end of the text there is no next character; the null QChar matches none of
            // the three cases, so a trailing backslash is doubled like any other lone one.
            const QChar next = i + 1 < upper.size() ? upper[i + 1] : QChar();
            if (next == QLatin1Char('%') || next == QLatin1Char('_') || next == QLatin1Char('\\')) {
                // A valid escape pair is copied unchanged and both characters are consumed: "a\_b"
                // gives "A\_B%", which matches a real underscore. Without the extra step the
                // second backslash of a "\\" pair would be examined again as a new escape.
                out += c;
                out += next;
                ++i;
            } else {
                out += QLatin1String("\\\\"); // a lone escape would make the statement fail
            }
            continue;
        }
        out += c;
    }
    return out + QLatin1Char('%');
}

// Returns the handler that was in place so that a caller can put it back afterwards. Passing an
// empty handler brings back the built-in dialog.
ConditionFileDialog setConditionFileDialog(ConditionFileDialog handler)
{
    ConditionFileDialog previous = conditionDialog();
    conditionDialog() = std::move(handler);
    return previous;
}

// Registers a type test and a factory under the class name, which lets the shell handle this
// window without naming its type.
void registerObjectSearchWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmObjectSearch>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        return new TfrmObjectSearch(args.owner);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmObjectSearch"), std::move(cls));
}

} // namespace zelvar::browser

// Builds the widgets first, then the connections and event filters, and calls FormCreate last,
// because that fills the owner list, the history and the menu state of widgets that must already
// exist.
TfrmObjectSearch::TfrmObjectSearch(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    setObjectName(QStringLiteral("frmObjectSearch"));
    setWindowTitle(QStringLiteral("データベースオブジェクトの検索"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* tools = new QWidget(body);
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 2, 2, 0);
    btnReference =
        objectSearchToolButton(tools, "btnReference", QStringLiteral("検索開始(&S)"), QStyle::SP_MediaPlay);
    btnClearCondition = objectSearchToolButton(tools, "btnClearCondition", QStringLiteral("条件をクリア"),
                                               QStyle::SP_DialogResetButton);
    btnReadCondition = objectSearchToolButton(tools, "btnReadCondition", QStringLiteral("条件の読込み ..."),
                                              QStyle::SP_DialogOpenButton);
    btnWriteCondition = objectSearchToolButton(tools, "btnWriteCondition", QStringLiteral("条件を保存 ..."),
                                               QStyle::SP_DialogSaveButton);
    btnHelp =
        objectSearchToolButton(tools, "btnHelp", QStringLiteral("ヘルプ(&H)"), QStyle::SP_DialogHelpButton);
    btnClose =
        objectSearchToolButton(tools, "btnClose", QStringLiteral("終了(&E)"), QStyle::SP_DialogCloseButton);
    for (QToolButton* b : {btnReference, btnClearCondition, btnReadCondition, btnWriteCondition, btnHelp})
        toolsLayout->addWidget(b);
    toolsLayout->addStretch(1);
    toolsLayout->addWidget(btnClose);
    layout->addWidget(tools);

    pnlCondition = new QWidget(body);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    auto* cond = new QVBoxLayout(pnlCondition);
    cond->setContentsMargins(6, 2, 6, 2);
    auto* types = new QHBoxLayout;
    types->setSpacing(1);
    types->addWidget(new QLabel(QStringLiteral("オブジェクト："), pnlCondition));
    // The loop index is the type code, and the button's slot in btnSetObject has to keep it
    // because ReadCandidates gets its code from there. Only the object name counts from one: code
    // 0 is "btnSetObject1".
    for (int i = 0; i < kTypeCount; ++i) {
        auto* b = new QToolButton(pnlCondition);
        b->setObjectName(QStringLiteral("btnSetObject%1").arg(i + 1));
        b->setCheckable(true);
        b->setToolTip(QString::fromUtf8(kTypeHints[i]));
        b->setIcon(zelvar::browser::objectIcon(i));
        b->setAutoRaise(true);
        btnSetObject[i] = b;
        types->addWidget(b);
    }
    btnSelectAll = new QToolButton(pnlCondition);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectAll->setText(QStringLiteral("すべて選択"));
    types->addSpacing(6);
    types->addWidget(btnSelectAll);
    types->addStretch(1);
    cond->addLayout(types);

    auto* grid = new QGridLayout;
    cmbOwnerName = new QComboBox(pnlCondition);
    cmbOwnerName->setObjectName(QStringLiteral("cmbOwnerName"));
    // The list can be empty when the user names could not be read, so an owner can also be typed
    // by hand.
    cmbOwnerName->setEditable(true);
    cmbOwnerName->setMinimumContentsLength(16);
    InpObjectName = new QLineEdit(pnlCondition);
    InpObjectName->setObjectName(QStringLiteral("InpObjectName"));
    cmbStatus = new QComboBox(pnlCondition);
    cmbStatus->setObjectName(QStringLiteral("cmbStatus"));
    // The empty first entry means no condition on the status; ReadCandidates then leaves the
    // STATUS clause out.
    cmbStatus->addItems({QString(), QStringLiteral("VALID"), QStringLiteral("INVALID")});
    auto dateInput = [&](const char* name) {
        auto* d = new TInpDate(pnlCondition);
        d->setObjectName(QLatin1String(name));
        // An empty date has to be possible, since DateBound turns it into an open end of the
        // range.
        d->SetAllowNullValue(true);
        d->SetDisplayFormat(QStringLiteral("yyyy/mm/dd"));
        d->setMinimumWidth(110);
        return d;
    };
    InpCreatedFrom = dateInput("InpCreatedFrom");
    InpCreatedTo = dateInput("InpCreatedTo");
    InpTimestampFrom = dateInput("InpTimestampFrom");
    InpTimestampTo = dateInput("InpTimestampTo");
    cmbWord = new QComboBox(pnlCondition);
    cmbWord->setObjectName(QStringLiteral("cmbWord"));
    cmbWord->setEditable(true);
    // Pressing Enter must not add entries to the box; the list is filled from WordHistory by
    // fillHistoryCombo, and an entry added here would not be in that history.
    cmbWord->setInsertPolicy(QComboBox::NoInsert);
    cbMatchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), pnlCondition);
    cbMatchCase->setObjectName(QStringLiteral("cbMatchCase"));
    cbWholeWord = new QCheckBox(QStringLiteral("単語の検索(&W)"), pnlCondition);
    cbWholeWord->setObjectName(QStringLiteral("cbWholeWord"));
    cbWholeWord->hide();
    auto label = [&](const QString& text) { return new QLabel(text, pnlCondition); };
    auto range = [&](TInpDate* from, TInpDate* to) {
        auto* row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(label(QStringLiteral("～")));
        row->addWidget(to);
        return row;
    };
    grid->addWidget(label(QStringLiteral("所有者：")), 0, 0);
    grid->addWidget(cmbOwnerName, 0, 1);
    grid->addWidget(label(QStringLiteral("オブジェクト名：")), 0, 2);
    grid->addWidget(InpObjectName, 0, 3);
    grid->addWidget(label(QStringLiteral("ステータス：")), 0, 4);
    grid->addWidget(cmbStatus, 0, 5);
    auto* dates = new QHBoxLayout;
    dates->addWidget(label(QStringLiteral("作成日：")));
    dates->addLayout(range(InpCreatedFrom, InpCreatedTo));
    dates->addSpacing(16);
    dates->addWidget(label(QStringLiteral("更新日：")));
    dates->addLayout(range(InpTimestampFrom, InpTimestampTo));
    dates->addStretch(1);
    grid->addLayout(dates, 1, 0, 1, 6);
    grid->addWidget(label(QStringLiteral("検索文字列：")), 2, 0);
    grid->addWidget(cmbWord, 2, 1, 1, 3);
    grid->addWidget(cbMatchCase, 2, 4, 1, 2);
    grid->setColumnStretch(3, 1);
    cond->addLayout(grid);
    layout->addWidget(pnlCondition);

    lvResult = new TListViewEx(body);
    lvResult->setObjectName(QStringLiteral("lvResult"));
    lvResult->setHeaderLabels({QStringLiteral("オブジェクト名"), QStringLiteral("所有者"),
                               QStringLiteral("タイプ"), QStringLiteral("コンパイル時間"),
                               QStringLiteral("作成日時"), QStringLiteral("更新日時")});
    lvResult->setRootIsDecorated(false);
    lvResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the list sends customContextMenuRequested instead of showing a menu itself,
    // which gives UpdateMenu the chance to run before the popup opens.
    lvResult->setContextMenuPolicy(Qt::CustomContextMenu);
    lvResult->setColumnWidth(0, 180);
    for (int i = 1; i < 6; ++i)
        lvResult->setColumnWidth(i, i < 3 ? 100 : 140);
    layout->addWidget(lvResult, 1);

    auto* status = new QWidget(body);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 0, 2, 2);
    pnlIndicator = new QLabel(status);
    pnlIndicator->setObjectName(QStringLiteral("pnlIndicator"));
    pnlIndicator->setFixedSize(14, 14);
    pnlIndicator->setStyleSheet(QStringLiteral("background: blue;"));
    ProgressBar = new QProgressBar(status);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setMaximumHeight(16);
    statusLayout->addWidget(pnlIndicator);
    statusLayout->addWidget(ProgressBar, 1);
    layout->addWidget(status);

    ResultPopup = new QMenu(body);
    // Adds a menu entry and, if it has a key, attaches the same action to the result list. The
    // widget context limits the key to the time when the list has the focus, so Ctrl+C in an input
    // field still copies the text of that field.
    auto action = [&](QMenu* menu, const char* name, const QString& text, const QKeySequence& key) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetShortcut);
            lvResult->addAction(a);
        }
        return a;
    };
    Open1 = action(ResultPopup, "Open1", QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    Recompile1 = action(ResultPopup, "Recompile1", QStringLiteral("再コンパイル(&C)"), {});
    ScriptMenu = ResultPopup->addMenu(QStringLiteral("スクリプトの出力"));
    ShowScript1 = action(ScriptMenu, "ShowScript1", QStringLiteral("表示(&D)..."), {});
    CopyScript1 = action(ScriptMenu, "CopyScript1", QStringLiteral("クリップボードに出力(&C)"), {});
    PrintScript1 = action(ScriptMenu, "PrintScript1", QStringLiteral("印刷(&P)"), {});
    FileScript1 = action(ScriptMenu, "FileScript1", QStringLiteral("ファイルに出力(&F)..."), {});
    ResultPopup->addSeparator();
    Copy1 = action(ResultPopup, "Copy1", QStringLiteral("コピー"), QKeySequence(Qt::CTRL | Qt::Key_C));
    ListCopy1 = action(ResultPopup, "ListCopy1", QStringLiteral("リストのコピー"),
                       QKeySequence(Qt::CTRL | Qt::Key_L));
    ResultPopup->addSeparator();
    Help1 = action(ResultPopup, "Help1", QStringLiteral("ヘルプ(&H)"), QKeySequence(Qt::Key_F1));

    setWidget(body);
    resize(900, 560);

    connect(btnReference, &QToolButton::clicked, this, [this] { btnReferenceClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnClearCondition, &QToolButton::clicked, this, [this] { ClearConditions(); });
    connect(btnReadCondition, &QToolButton::clicked, this, [this] { btnReadConditionClick(); });
    connect(btnWriteCondition, &QToolButton::clicked, this, [this] { btnWriteConditionClick(); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { ShowHelp(); });
    connect(Help1, &QAction::triggered, this, [this] { ShowHelp(); });
    // The flag decides, not the present state of the buttons: each click flips it and sets all
    // types alike, overriding what was picked by hand.
    connect(btnSelectAll, &QToolButton::clicked, this, [this] {
        FSelectAll = !FSelectAll;
        for (QToolButton* b : btnSetObject)
            b->setChecked(FSelectAll);
    });
    // The argument tells a double click from the menu command. It matters only for synonyms, where
    // the first opens the synonym and the second its target.
    connect(lvResult, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(false); });
    connect(Open1, &QAction::triggered, this, [this] { OpenSelected(true); });
    connect(Recompile1, &QAction::triggered, this, [this] { RecompileSelected(); });
    connect(ShowScript1, &QAction::triggered, this, [this] { ShowScriptOfSelected(); });
    connect(CopyScript1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyObjectScripts(lvResult);
    });
    connect(PrintScript1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->PrintObjectScripts(lvResult);
    });
    connect(FileScript1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->OutputObjectScripts(lvResult);
    });
    connect(Copy1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewCaptions(lvResult);
    });
    connect(ListCopy1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewText(lvResult);
    });
    connect(lvResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateMenu();
        ResultPopup->popup(lvResult->viewport()->mapToGlobal(at));
    });
    // Key events go to the widget with the focus, so the filter is installed on each input in
    // order to catch F1 there. The list gets it as well, for Ctrl+A.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmbOwnerName, InpObjectName, cmbStatus, InpCreatedFrom, InpCreatedTo,
                                         InpTimestampFrom, InpTimestampTo, cmbWord})
        w->installEventFilter(this);
    lvResult->installEventFilter(this);
    zelvar::components::bindHistoryClear(cmbWord, &WordHistory);
    FormCreate();
}

// FormDestroy may already have run by then; its FDestroyed flag makes this second call harmless.
TfrmObjectSearch::~TfrmObjectSearch()
{
    FormDestroy();
}

// Loads the position, owners and word history. A failure in reading the owners or the history is
// logged and the window still opens, with that list left empty or incomplete.
void TfrmObjectSearch::FormCreate()
{
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), kObjectSearchSection);
    QStringList users;
    if (dmMain) {
        try {
            GetUserNames(users);
        } catch (const std::exception& e) {
            WriteEventLog(1, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ一覧取得(SELECT)"), errorText(e));
        }
    }
    cmbOwnerName->addItems(users);
    // Has to follow addItems: it preselects the current user by searching the owner list, and
    // would find nothing in an empty one.
    ClearConditions();
    lvResult->setAlternatingRowColors(OptShowGridLines);
    FSaveFolder = ProgramFolder;
    try {
        // ConfigIni is shared outside this window, so it is held open only for this block. The
        // local Release object resets it on leaving the block, also when ReadSection or
        // ReadNumberedItems throws.
        ConfigIni = OpenConfigIni();
        struct Release {
            ~Release() { ConfigIni.reset(); }
        } release;
        QStringList keys;
        ConfigIni->ReadSection(kObjectSearchSection, keys);
        ReadNumberedItems(kObjectSearchSection, QStringLiteral("Word"), keys, WordHistory);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("オブジェクトの検索"), QString::fromUtf8(e.what()));
    }
    zelvar::components::fillHistoryCombo(cmbWord, WordHistory);
    // Filling the box may leave a history entry in the edit field; the window is meant to open
    // without a search text, and btnReferenceClick refuses an empty one.
    cmbWord->setEditText(QString());
    UpdateMenu();
    TfrmBaseClassMDIForm::FormCreate();
}

// Stores the word history and the window position. It is also called from the destructor, which
// must not let an exception out, so errors from the file work end in the log.
void TfrmObjectSearch::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    TfrmBaseClassMDIForm::FormDestroy();
    try {
        ConfigIni = OpenConfigIni();
        struct Release {
            ~Release() { ConfigIni.reset(); }
        } release;
        // Removes the old entries before the new ones are written. If five words were stored and
        // only three remain, the last two would otherwise stay in the file and come back at the
        // next start.
        ConfigIni->EraseSection(kObjectSearchSection);
        WriteNumberedItems(kObjectSearchSection, QStringLiteral("Word"), WordHistory);
        ConfigIni->UpdateFile();
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), kObjectSearchSection);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("オブジェクトの検索"), QString::fromUtf8(e.what()));
    }
    Candidates.clear();
}

// The running state is kept in the "Tag" property of the start button. Before the first search the
// property does not exist, and the invalid variant reads as 0, which means not running.
bool TfrmObjectSearch::Running() const
{
    return btnReference->property("Tag").toInt() == 1;
}

// Resets the types, owner, name, status and dates, but leaves the search text and the match-case
// box as they are.
void TfrmObjectSearch::ClearConditions()
{
    for (QToolButton* b : btnSetObject)
        b->setChecked(false);
    // The comparison ignores case. When the current user is not in the list the owner field keeps
    // its present text.
    const int index = cmbOwnerName->findText(CurrentUser, Qt::MatchFixedString);
    if (index >= 0) cmbOwnerName->setCurrentIndex(index);
    InpObjectName->clear();
    cmbStatus->setCurrentIndex(0);
    for (TInpDate* d : {InpCreatedFrom, InpCreatedTo, InpTimestampFrom, InpTimestampTo})
        d->SetDateText(QString());
}

// One button both starts and stops. Search handles events between objects, so the click that stops
// it arrives as a nested call while the first call is still inside Search. The nested call takes
// the Running branch, and the first call goes on after Search has returned.
void TfrmObjectSearch::btnReferenceClick()
{
    if (Running()) {
        // Only a request: Search looks at the flag after the next processEvents and then leaves
        // its loop, keeping the rows found so far.
        FStop = true;
        btnReference->setText(QStringLiteral("検索開始(&S)"));
        btnReference->setProperty("Tag", 0);
        pnlCondition->setEnabled(true);
        ShowMsg(QStringLiteral("検索を中止しました！"), 1);
        pnlIndicator->setStyleSheet(QStringLiteral("background: blue;"));
        return;
    }
    if (cmbWord->currentText().isEmpty()) {
        ShowMsg(QStringLiteral("検索文字列が入力されていません！"), 2);
        return;
    }
    // Both input checks come before any state is changed, so a refused start leaves the button and
    // the condition panel as they were.
    bool anyType = false;
    for (QToolButton* b : btnSetObject)
        anyType = anyType || b->isChecked();
    if (!anyType) {
        ShowMsg(QStringLiteral("オブジェクトが指定されていません！"), 2);
        return;
    }
    // Must be cleared before Search, or the stop of an earlier run would end the new one at its
    // first object.
    FStop = false;
    // The window stays responsive during the search, so the conditions are locked; btnReference
    // lies outside this panel and can still be clicked to stop.
    pnlCondition->setEnabled(false);
    btnReference->setText(QStringLiteral("検索中止(&T)"));
    btnReference->setProperty("Tag", 1);
    // nothing may leave the window in its running state
    try {
        Search();
    } catch (const std::exception& e) {
        ShowMsg(errorText(e), 1);
    }
    // Reached after a complete, a stopped and a failed search alike, since exceptions were caught
    // above. The word therefore enters the history in each case, and the button and panel are
    // reset even if the stop click has already done so.
    zelvar::components::pushHistory(WordHistory, cmbWord->currentText());
    zelvar::components::fillHistoryCombo(cmbWord, WordHistory);
    btnReference->setText(QStringLiteral("検索開始(&S)"));
    btnReference->setProperty("Tag", 0);
    pnlCondition->setEnabled(true);
    pnlIndicator->setStyleSheet(QStringLiteral("background: blue;"));
}

// Gives a bound as text with fixed widths, or an empty string for no bound. The zero padding lets
// plain string comparison follow the calendar: "2024/03/05" sorts before "2024/10/01", while an
// unpadded "2024/3/5" would sort after it. Condition files store the same form.
QString TfrmObjectSearch::DateBound(TInpDate* input) const
{
    if (input->text().trimmed().isEmpty()) return {};
    int year = 0, month = 0, day = 0;
    DecodeDate(input->Value(), year, month, day);
    return QStringLiteral("%1/%2/%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// Appends the objects of one type to Candidates, so Search must empty that list first and call
// this once per checked type. An error is logged here; rows read before it remain and the next
// types are still queried.
void TfrmObjectSearch::ReadCandidates(int code, const QString& owner)
{
    const QString createdFrom = DateBound(InpCreatedFrom);
    const QString createdTo = DateBound(InpCreatedTo);
    const QString stampFrom = DateBound(InpTimestampFrom);
    const QString stampTo = DateBound(InpTimestampTo);
    try {
        TOCIQuery* q = dmMain->DicQuery;
        // DicQuery belongs to the data module and is shared, so any earlier result is closed and
        // its SQL cleared before the new statement is put together.
        q->Close();
        q->SQL.Clear();
        q->SQL.Add(
            QStringLiteral("/* Zelvar */ SELECT OWNER,OBJECT_NAME,OBJECT_TYPE,LAST_DDL_TIME,CREATED,"));
        q->SQL.Add(QStringLiteral("TO_DATE(TIMESTAMP,'yyyy-mm-dd:hh24:mi:ss') TIMESTAMP,"));
        q->SQL.Add(QStringLiteral("TO_CHAR (CREATED,'YYYY/MM/DD') D1,"));
        q->SQL.Add(QStringLiteral("TO_CHAR (LAST_DDL_TIME,'YYYY/MM/DD') D2,"));
        // ALL_OBJECTS keeps TIMESTAMP as text such as "2024-03-05:10:20:30". The first ten
        // characters with the dashes translated give "2024/03/05", the same form as D1 and
        // DateBound.
        q->SQL.Add(QStringLiteral("TRANSLATE(SUBSTR(TIMESTAMP,1,10),'-','/') D3,STATUS"));
        q->SQL.Add(QStringLiteral("FROM SYS.ALL_OBJECTS"));
        q->SQL.Add(QStringLiteral("WHERE OWNER=:OWNER AND OBJECT_TYPE=:OBJECT_TYPE"));
        // Name and status are read once, because the same values decide twice: whether a clause is
        // added and whether its parameter is set. The two decisions must agree, as a parameter can
        // only be bound if the statement contains it.
        const QString name = InpObjectName->text();
        const QString status = cmbStatus->currentText();
        if (!name.isEmpty())
            q->SQL.Add(QStringLiteral("AND UPPER(OBJECT_NAME) LIKE :OBJECT_NAME ESCAPE '\\'"));
        if (!status.isEmpty()) q->SQL.Add(QStringLiteral("AND STATUS=:STATUS"));
        q->ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
        q->ParamByName(QStringLiteral("OBJECT_TYPE"))->SetAsString(ObjectTypeName(code));
        if (!name.isEmpty())
            q->ParamByName(QStringLiteral("OBJECT_NAME"))
                ->SetAsString(zelvar::browser::objectNameLikeValue(name));
        if (!status.isEmpty()) q->ParamByName(QStringLiteral("STATUS"))->SetAsString(status.toUpper());
        q->Open();
        while (!q->Eof()) {
            // The date limits are applied here as string comparisons, not in the SQL. With a range
            // from 2024/03/01 to 2024/03/05, D1 values of the 1st to the 4th pass and the 5th is
            // left out.
            const QString d1 = q->FieldByName(QStringLiteral("D1"))->AsString();
            const QString d3 = q->FieldByName(QStringLiteral("D3"))->AsString();
            const QString objectName = q->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString();
            // the upper bounds exclude their own day
            const bool inDates =
                (createdFrom.isEmpty() || d1 >= createdFrom) && (createdTo.isEmpty() || d1 < createdTo) &&
                (stampFrom.isEmpty() || d3 >= stampFrom) && (stampTo.isEmpty() || d3 < stampTo);
            // Dropped tables that Oracle still keeps in its recycle bin appear in the dictionary
            // under generated names, and these are not offered as hits.
            if (inDates && !IsRecycleBinName(objectName)) {
                TObjectSearchHit hit;
                // Names stay whole: the script of an object is looked up by its full name.
                hit.Owner = q->FieldByName(QStringLiteral("OWNER"))->AsString();
                hit.ObjectName = objectName;
                hit.ObjectType = cut(q->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString(), 20);
                hit.LastDdlTime = cut(q->FieldByName(QStringLiteral("LAST_DDL_TIME"))->AsString(), 20);
                hit.Created = cut(q->FieldByName(QStringLiteral("CREATED"))->AsString(), 20);
                hit.Timestamp = cut(q->FieldByName(QStringLiteral("TIMESTAMP"))->AsString(), 20);
                Candidates << hit;
            }
            q->Next();
        }
        q->Close();
    } catch (const std::exception& e) {
        WriteEventLog(1, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ一覧取得(SELECT)"), errorText(e));
    }
}

// Works in two passes: first all candidates of the checked types are read from the dictionary,
// then the script of each is generated and searched. Reading them all first fixes the total that
// the progress bar needs. Generating the scripts is the slow part, so only that pass can be
// stopped.
void TfrmObjectSearch::Search()
{
    pnlIndicator->setStyleSheet(QStringLiteral("background: red;"));
    ProgressBar->setValue(0);
    lvResult->clear();
    Candidates.clear();
    const QString owner = cmbOwnerName->currentText();
    for (int code = 0; code < kTypeCount; ++code)
        if (btnSetObject[code]->isChecked()) ReadCandidates(code, owner);

    const bool matchCase = cbMatchCase->isChecked();
    // Without match case both the word and the script text are upper-cased, so "Emp" finds "emp"
    // and "EMP". Converting the word once outside the loop is enough; the text is converted per
    // object.
    const QString word = matchCase ? cmbWord->currentText() : cmbWord->currentText().toUpper();
    const qsizetype count = Candidates.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Lets the stop click and repaints through. The flag is tested directly afterwards, so a
        // stop takes effect before another script is generated.
        QApplication::processEvents();
        if (FStop) break;
        const TObjectSearchHit hit = Candidates[i];
        // Turns the dictionary type name back into the code that selects the generator and the
        // icon, since Candidates mixes the objects of several types.
        const int code = ObjectTypeCodeOf(hit.ObjectType);
        QStringList script;
        try {
            script = zelvar::browser::objectSearchScript(owner, hit.ObjectName, code, true);
        } catch (const std::exception& e) {
            // a generator that fails gives no script: the object is not listed
            WriteEventLog(1, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ一覧取得(SELECT)"), errorText(e));
            script.clear();
        }
        // The line breaks stay between the script lines, so the end of one line and the start of
        // the next do not join into a false match.
        QString text = script.join(QStringLiteral("\r\n"));
        if (!matchCase) text = text.toUpper();
        // This is a plain substring test: the word "EMP" also finds a script that contains only
        // "EMPLOYEE".
        if (!script.isEmpty() && text.contains(word)) {
            // Creating the item with the list as parent appends it and hands over its ownership,
            // so hits appear one by one while the search runs.
            auto* item = new QTreeWidgetItem(lvResult);
            item->setText(0, hit.ObjectName);
            item->setText(1, hit.Owner);
            item->setText(2, hit.ObjectType);
            item->setText(3, hit.LastDdlTime);
            item->setText(4, hit.Created);
            item->setText(5, hit.Timestamp);
            // The stored code is what OpenSelected, RecompileSelected and ShowScriptOfSelected
            // later read through listItemImageIndex to decide what to do with a row.
            item->setData(0, zelvar::shell::ImageIndexRole, code);
            item->setIcon(0, zelvar::browser::objectIcon(code));
        }
        // The value is based on the objects before this one: with four candidates the bar shows 0,
        // 25, 50 and 75, and the step to 100 follows after the loop. With no candidates the loop
        // is skipped, so the division never sees a zero.
        ProgressBar->setValue(int(std::lround(double(i) / double(count) * 100.0)));
        ProgressBar->repaint();
    }
    // After a stop the bar stays where it was, showing how far the search got.
    if (!FStop) ProgressBar->setValue(100);
    for (int c = 0; c < 3; ++c)
        lvResult->resizeColumnToContents(c);
    // The old rows and their selection are gone, so the commands that need a selected row have to
    // be hidden again.
    UpdateMenu();
}

// Opens each selected row in the window that fits its type code. Types without one, such as an
// index (1) or a trigger (12), lead to the "not available" message, once for each such row.
void TfrmObjectSearch::OpenSelected(bool fromMenu)
{
    if (!frmMain) return;
    for (QTreeWidgetItem* item : zelvar::shell::selectedListItems(lvResult)) {
        const int code = zelvar::shell::listItemImageIndex(item);
        const QString owner = item->text(1);
        const QString name = item->text(0);
        switch (code) {
        case 0:
        case 2:
            frmMain->OpenTableView(owner, name, true);
            break;
        case 6:
        case 7:
        case 8:
        case 9:
            frmMain->OpenStoredProgramEditor(owner, name, code);
            break;
        case 13:
            frmMain->OpenSequenceEditor(owner, name);
            break;
        case 15:
            if (!fromMenu) {
                frmMain->OpenSynonymEditor(owner, name);
            } else {
                // targetOwner goes in as the owner of the synonym and is then used as the owner of
                // the target. If no target is found, nothing is opened for that row.
                QString targetOwner = owner, target, link;
                if (GetSynonymTarget(name, targetOwner, target, link) && !target.isEmpty())
                    frmMain->OpenTableView(targetOwner, target, true);
            }
            break;
        default:
            frmMain->ShowNotAvailableMessage();
            break;
        }
    }
}

void TfrmObjectSearch::RecompileSelected()
{
    if (ConfirmYesNo(QStringLiteral("オブジェクトを再コンパイルしますか？")) != 6) return;
    // Set only after the question, so that the user does not answer it under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QTreeWidgetItem* item : zelvar::shell::selectedListItems(lvResult)) {
        const int code = zelvar::shell::listItemImageIndex(item);
        // Lets only views (2) and the codes 6 to 12, procedure to trigger, through. Other rows in
        // a mixed selection, such as a table (0) or a sequence (13), are passed over without a
        // message.
        if (code != 2 && (code < 6 || code > 12)) continue;
        bool ok = false;
        try {
            // A thrown error is logged and leaves ok false, so it leads to the same question about
            // going on as a compile that reports failure.
            ok = CompileObject(item->text(1), item->text(0), code, false);
        } catch (const std::exception& e) {
            WriteEventLog(1, QStringLiteral("再コンパイル"), errorText(e));
        }
        if (!ok) {
            // Override cursors form a stack. The wait cursor is taken off for the question and put
            // back before the break, so exactly one is left for the restore after the loop on both
            // ways out.
            QApplication::restoreOverrideCursor();
            const bool goOn = ConfirmYesNo(QStringLiteral("処理を続行しますか？")) == 6;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (!goOn) break;
        }
    }
    QApplication::restoreOverrideCursor();
    ShowMsg(QStringLiteral("オブジェクトが再コンパイルされました。"), 0);
}

// Needs exactly one selected row, which matches UpdateMenu showing the command only then; with
// another number it returns silently.
void TfrmObjectSearch::ShowScriptOfSelected()
{
    const QList<QTreeWidgetItem*> items = zelvar::shell::selectedListItems(lvResult);
    if (items.size() != 1) return;
    const int code = zelvar::shell::listItemImageIndex(items.first());
    const QString owner = items.first()->text(1);
    const QString name = items.first()->text(0);
    QStringList script;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Here the user's script options apply, so the text shown can differ in form from the text
        // that Search compared.
        script = zelvar::browser::objectSearchScript(owner, name, code, false);
    } catch (const std::exception& e) {
        WriteEventLog(1, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ一覧取得(SELECT)"), errorText(e));
        script.clear();
    }
    // Stands after the catch so that the normal cursor returns on success and on error, and before
    // any message or dialog is shown.
    QApplication::restoreOverrideCursor();
    if (script.isEmpty()) {
        ShowMsg(QStringLiteral("%1 定義情報の取得に失敗しました！").arg(owner + QLatin1Char('.') + name), 1);
        return;
    }
    if (frmMain) frmMain->ShowScriptDialog(owner, name, code, script);
}

// Replaces the conditions in the window with those from a file. The checks for existence, size and
// readability come before the first field is changed. A missing key does not count as an error:
// the field gets its default, for example no types checked or the current user as owner.
bool TfrmObjectSearch::ReadConditionFile(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(fileName), 2);
        return false;
    }
    // A condition file holds a few lines: a large file is not one, and is not read whole.
    if (QFileInfo(fileName).size() > kMaxConditionFileSize) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、検索条件ファイルではありません。").arg(fileName), 2);
        return false;
    }
    // A folder, a pipe, a device or a file that cannot be read says so (and leaves the
    // conditions as they are).
    QByteArray contents;
    try {
        // The file is read into memory first, under the same size limit, and the ini object below
        // works on these bytes. A read error is thus reported before any condition has been
        // touched.
        contents = zelvar::platform::readUserFile(fileName, kMaxConditionFileSize);
    } catch (const zelvar::platform::EInOutError& e) {
        ShowMsg(QString::fromStdString(e.what()), 2);
        return false;
    }
    try {
        TMemIniFile ini(fileName, contents);
        cmbWord->setEditText(ini.ReadString(QStringLiteral("SearchWord"), QStringLiteral("Word"), QString()));
        cbMatchCase->setChecked(
            ini.ReadBool(QStringLiteral("SearchWord"), QStringLiteral("MatchCase"), false));
        cbWholeWord->setChecked(
            ini.ReadBool(QStringLiteral("SearchWord"), QStringLiteral("WholeWord"), false));
        // The keys count from zero like the type codes, OT0 for tables up to OT20 for libraries,
        // unlike the button names, which start at 1.
        for (int i = 0; i < kTypeCount; ++i)
            btnSetObject[i]->setChecked(
                ini.ReadBool(QStringLiteral("ObjectType"), QStringLiteral("OT%1").arg(i), false));
        const QString c = QStringLiteral("ObjectCriteria");
        cmbOwnerName->setEditText(ini.ReadString(c, QStringLiteral("OwnerName"), CurrentUser));
        InpObjectName->setText(ini.ReadString(c, QStringLiteral("ObjectName"), QString()));
        // The status box is not editable, so Qt selects the text only if it is one of its entries;
        // with any other text the present choice stays.
        cmbStatus->setCurrentText(ini.ReadString(c, QStringLiteral("Status"), QString()));
        const struct {
            const char* key;
            TInpDate* input;
        } dates[] = {{"CreatedFrom", InpCreatedFrom},
                     {"CreatedTo", InpCreatedTo},
                     {"TimestampFrom", InpTimestampFrom},
                     {"TimestampTo", InpTimestampTo}};
        for (const auto& d : dates) {
            // Each date has its own try block, so one unreadable date does not keep the remaining
            // ones from being loaded.
            try {
                d.input->SetDateText(ini.ReadString(c, QLatin1String(d.key), QString()));
            } catch (const EDateConvertError&) {
                d.input->SetDateText(QString()); // a date the file got wrong is left empty
            }
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return false;
    }
    return true;
}

// Writes the keys that ReadConditionFile reads; section and key names must be changed in both
// together. It returns true only after UpdateFile has gone through without an exception.
bool TfrmObjectSearch::WriteConditionFile(const QString& fileName)
{
    try {
        // the backup is a copy: the file itself stays until the new conditions are written whole
        if (OptMakeBackup && QFileInfo::exists(fileName)) {
            const QString backup = GetBackupFileName(fileName);
            // An empty backup name means that no copy is made, and the conditions are written all
            // the same.
            if (!backup.isEmpty()) QFile::copy(fileName, backup);
        }
        TIniFile ini(fileName);
        // Flags are written as 1 and 0, which ReadBool understands when the file is loaded again.
        auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        ini.WriteString(QStringLiteral("SearchWord"), QStringLiteral("Word"), cmbWord->currentText());
        ini.WriteString(QStringLiteral("SearchWord"), QStringLiteral("MatchCase"),
                        flag(cbMatchCase->isChecked()));
        ini.WriteString(QStringLiteral("SearchWord"), QStringLiteral("WholeWord"),
                        flag(cbWholeWord->isChecked()));
        for (int i = 0; i < kTypeCount; ++i)
            ini.WriteString(QStringLiteral("ObjectType"), QStringLiteral("OT%1").arg(i),
                            flag(btnSetObject[i]->isChecked()));
        const QString c = QStringLiteral("ObjectCriteria");
        ini.WriteString(c, QStringLiteral("OwnerName"), cmbOwnerName->currentText());
        ini.WriteString(c, QStringLiteral("ObjectName"), InpObjectName->text());
        ini.WriteString(c, QStringLiteral("Status"), cmbStatus->currentText());
        // An empty date is written as an empty value, which reading turns back into an open bound.
        // A set date is written as "2024/03/05", in the order of the display format.
        ini.WriteString(c, QStringLiteral("CreatedFrom"), DateBound(InpCreatedFrom));
        ini.WriteString(c, QStringLiteral("CreatedTo"), DateBound(InpCreatedTo));
        ini.WriteString(c, QStringLiteral("TimestampFrom"), DateBound(InpTimestampFrom));
        ini.WriteString(c, QStringLiteral("TimestampTo"), DateBound(InpTimestampTo));
        // Stands inside the try block so that a failed write reaches the error message and the
        // success message below is not shown.
        ini.UpdateFile();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return false;
    }
    ShowMsg(QStringLiteral("検索条件をファイルに出力しました。"), 0);
    return true;
}

// Reading starts in BaseFolder each time, while saving starts in the folder last used for a save.
void TfrmObjectSearch::btnReadConditionClick()
{
    const QString file = askConditionFile(this, false, BaseFolder);
    if (!file.isEmpty()) ReadConditionFile(file);
}

void TfrmObjectSearch::btnWriteConditionClick()
{
    const QString file = askConditionFile(this, true, FSaveFolder);
    if (file.isEmpty()) return;
    // Remembered before writing, so the next save dialog opens in the chosen folder even if this
    // write fails.
    FSaveFolder = QFileInfo(file).absolutePath();
    WriteConditionFile(file);
}

// Fits the menu to the number of selected rows: most commands need at least one, ShowScript1
// exactly one, and Help1 stays visible throughout. It reads the selection at the moment of the
// call, which is why it runs right before the popup opens.
void TfrmObjectSearch::UpdateMenu()
{
    const int selected = int(lvResult->selectedItems().size());
    for (QAction* a : {Open1, Recompile1, CopyScript1, PrintScript1, FileScript1, Copy1, ListCopy1})
        a->setVisible(selected > 0);
    ScriptMenu->menuAction()->setVisible(selected > 0);
    ShowScript1->setVisible(selected == 1);
}

void TfrmObjectSearch::ShowHelp()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, kObjectSearchHelpContext);
}

// A search in progress handles events, so a close request can arrive while Search is still on the
// stack and using the list and Candidates. It is refused until the search has ended or been
// stopped.
void TfrmObjectSearch::closeEvent(QCloseEvent* event)
{
    if (Running()) {
        event->ignore();
        return;
    }
    TfrmBaseClassMDIForm::closeEvent(event);
}

bool TfrmObjectSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The list is left out because the Help1 action already brings F1 to it as a shortcut.
        // Returning true ends the event, so the input field does not handle the key as well.
        if (key->key() == Qt::Key_F1 && watched != lvResult) {
            ShowHelp();
            return true;
        }
        // The test is for the Control bit, so further modifiers do not matter: Ctrl+Shift+A
        // selects all rows too.
        if (watched == lvResult && key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            lvResult->selectAll();
            return true;
        }
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

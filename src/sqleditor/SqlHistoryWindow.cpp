/*
 * Shows the executed statements recorded in SqlHistoryList and lets the user pick, copy, delete or
 * keep them as favourites. The constructor builds the controls and reads the index; the first show
 * applies the editor settings and fills the list. Each row stores the position of its entry in
 * SqlHistoryList, and preview, copy and delete go through that number to the entry's file.
 * Whatever reloads SqlHistoryList must therefore refill the list as well. The dialog ends accepted
 * or rejected, and the caller can ask for the chosen entry's position.
 */
#include "sqleditor/SqlHistoryWindow.h"
#include "sqleditor/Favorites.h"
#include "sqleditor/SidePane.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/Formater.h"
#include "components/ListViewEx.h"
#include "components/WinSplit.h"
#include "core/EventLog.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SqlHistory.h"
#include "core/StrUtils.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Data role on column 0 that holds a row's position in SqlHistoryList.
constexpr int LogIndexRole = Qt::UserRole + 3;

// A file that cannot be read gives an empty list, so a lost statement file shows as blank text and
// does not interrupt the window.
QStringList fileLines(const QString& fileName)
{
    try {
        return zelvar::platform::loadTextLines(fileName);
    } catch (const zelvar::platform::EInOutError&) {
        return {};
    }
}

// Reads the history index; a file that cannot be read is reported and the program goes on.
void loadIndexReporting(const QString& fileName)
{
    try {
        LoadSqlLogIndex(fileName);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
}

QIcon historyIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView);
}
} // namespace

// Only builds and connects the controls and loads the index; the rows are filled by showEvent,
// since FillLogList formats every file it lists.
TfrmSQLHistory::TfrmSQLHistory(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSQLHistory"));
    setWindowTitle(QStringLiteral("ＳＱＬ実行履歴"));
    auto* root = new QVBoxLayout(this);
    root->setSpacing(0);
    lvSQLLog = new TListViewEx(this);
    lvSQLLog->setObjectName(QStringLiteral("lvSQLLog"));
    lvSQLLog->setHeaderLabels(
        {QString(), QStringLiteral("実行時間"), QStringLiteral("ユーザー"), QStringLiteral("ＳＱＬ文")});
    lvSQLLog->setRootIsDecorated(false);
    lvSQLLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvSQLLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSQLLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSQLLog->setContextMenuPolicy(Qt::CustomContextMenu);
    lvSQLLog->setColumnWidth(0, 23);
    lvSQLLog->setColumnWidth(1, 120);
    lvSQLLog->setColumnWidth(2, 100);
    // Time and connection are as wide as their texts at the font shown (at least the
    // designed widths); the statement column takes its whole line and the list scrolls.
    lvSQLLog->header()->setStretchLastSection(false);
    lvSQLLog->header()->setMinimumSectionSize(23);
    for (int column : {1, 2, 3})
        lvSQLLog->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    SetControlAlign(lvSQLLog, alTop);
    root->addWidget(lvSQLLog);
    WinSplit = new TWinSplit(this);
    WinSplit->setObjectName(QStringLiteral("WinSplit"));
    WinSplit->setFixedHeight(4);
    WinSplit->setCursor(Qt::SizeVerCursor);
    root->addWidget(WinSplit);
    // The splitter resizes the list above it; ArrangePanes supplies the upper limit that goes with
    // this lower one.
    WinSplit->SetTargetControl(lvSQLLog);
    WinSplit->SetMinTargetSize(50);
    SQLText = new TEditorEx(this);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->setReadOnly(true);
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(SQLText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    root->addLayout(buttons);
    buttons->addStretch();
    btnSelect = new QPushButton(QStringLiteral("選択(&S)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    // Stays disabled until lvSQLLogChange finds a valid entry; FillLogList disables it again.
    btnSelect->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton* b : {btnSelect, btnCancel, btnHelp})
        buttons->addWidget(b);
    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 78);
    });

    SQLLogPopup = new QMenu(this);
    SQLLogPopup->setObjectName(QStringLiteral("SQLLogPopup"));
    auto* filters = new QActionGroup(this);
    // The optional policy permits a state with neither filter ticked, which SQLLogPopupPopup shows
    // when OptHistoryType is neither 1 nor 2. Clicking a ticked filter unticks it, yet still
    // triggers FilterClick; the next opening of the menu sets the ticks from OptHistoryType again.
    filters->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    AllUser2 = SQLLogPopup->addAction(QStringLiteral("すべてのユーザー(&A)"));
    AllUser2->setObjectName(QStringLiteral("AllUser2"));
    LogonUser2 = SQLLogPopup->addAction(QStringLiteral("カレントユーザー(&U)"));
    LogonUser2->setObjectName(QStringLiteral("LogonUser2"));
    for (QAction* a : {AllUser2, LogonUser2}) {
        a->setCheckable(true);
        filters->addAction(a);
    }
    SQLLogPopup->addSeparator();
    AddFavorites2 = SQLLogPopup->addAction(QStringLiteral("お気に入りに追加(&A)..."));
    AddFavorites2->setObjectName(QStringLiteral("AddFavorites2"));
    CopySQL2 = SQLLogPopup->addAction(QStringLiteral("ＳＱＬ文のコピー(&Q)"));
    CopySQL2->setObjectName(QStringLiteral("CopySQL2"));
    Delete2 = SQLLogPopup->addAction(QStringLiteral("削除(&D)"));
    Delete2->setObjectName(QStringLiteral("Delete2"));
    SelectAll2 = SQLLogPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    SelectAll2->setObjectName(QStringLiteral("SelectAll2"));
    SelectAll2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(AllUser2, &QAction::triggered, this, [this] { FilterClick(1); });
    connect(LogonUser2, &QAction::triggered, this, [this] { FilterClick(2); });
    connect(AddFavorites2, &QAction::triggered, this, [this] { AddFavorites2Click(); });
    connect(CopySQL2, &QAction::triggered, this, [this] { CopySQL2Click(); });
    connect(Delete2, &QAction::triggered, this, [this] { Delete2Click(); });
    connect(SelectAll2, &QAction::triggered, this, [this] { lvSQLLog->selectAll(); });
    // The item states are brought up to date before the menu opens. The position arrives in
    // viewport coordinates, hence the mapping through the viewport.
    connect(lvSQLLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        SQLLogPopupPopup();
        SQLLogPopup->popup(lvSQLLog->viewport()->mapToGlobal(pos));
    });

    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    Copy1 = EditorPopup->addAction(QStringLiteral("コピー(&C)"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Copy1->setEnabled(false);
    SelectAll1 = EditorPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    SelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    EditorPopup->addSeparator();
    Option1 = EditorPopup->addAction(QStringLiteral("オプション(&O)..."));
    Option1->setObjectName(QStringLiteral("Option1"));
    connect(Copy1, &QAction::triggered, this, [this] {
        QApplication::clipboard()->clear();
        SQLText->copy();
    });
    connect(SelectAll1, &QAction::triggered, this, [this] {
        SQLText->selectAll();
        SQLText->setCursorPosition(0, 0);
        SQLText->selectAll();
    });
    connect(Option1, &QAction::triggered, this, [this] {
        if (frmMain && frmMain->ShowOptionsDialog(4) == 1 && frmMain->EditorProp)
            frmMain->EditorProp->AssignTo(SQLText);
    });
    connect(SQLText, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        EditorPopupPopup();
        EditorPopup->popup(SQLText->mapToGlobal(pos));
    });
    connect(SQLText, &QsciScintilla::selectionChanged, this,
            [this] { Copy1->setEnabled(SQLText->hasSelectedText()); });
    connect(SQLText, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this](int, int, int) {
        if (frmMain) frmMain->SelectEditorToken(SQLText);
    });

    connect(lvSQLLog, &QTreeWidget::itemSelectionChanged, this, [this] { lvSQLLogChange(); });
    connect(lvSQLLog, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // Lets eventFilter see Enter and Delete before the list handles them.
    lvSQLLog->installEventFilter(this);

    // Creation: the index as it is on disk now (an unreadable one is reported, and the
    // list shows what was already known).
    loadIndexReporting(SqlFolderPath(QStringLiteral("SQLLOG.IDX")));
    resize(640, 480);
}

// The setup runs on the first show only; hiding and showing the window again keeps rows and
// selection.
void TfrmSQLHistory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
    // Set again after the editor settings were assigned, so the preview is read-only whatever they
    // contain.
    SQLText->setReadOnly(true);
    lvSQLLog->setAlternatingRowColors(OptShowGridLines);
    FillLogList();
    ArrangePanes();
}

void TfrmSQLHistory::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ArrangePanes();
}

// Gives the list half of the height left after 62 pixels, and never less than 50. At a height of
// 480 the list gets (480 - 62) / 2 = 209 and the splitter may go up to 380; at 150 both values
// come out as 50.
void TfrmSQLHistory::ArrangePanes()
{
    // The lower bound is applied before the cast, because a negative difference would turn into a
    // huge unsigned number.
    WinSplit->SetMaxTargetSize(static_cast<unsigned>(std::max(50, height() - 100)));
    lvSQLLog->setFixedHeight(std::max(50, (height() - 62) / 2));
}

// Gives -1 for a null item. An item without stored data would read as 0, a valid position, so
// every row must be given its number when it is created.
int TfrmSQLHistory::LogIndexOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, LogIndexRole).toInt() : -1;
}

// Prefers the current row, but with extended selection the current row can be unselected, for
// instance after a Ctrl+click on it; then the first selected row counts.
int TfrmSQLHistory::SelectedLogIndex() const
{
    QTreeWidgetItem* item = lvSQLLog->currentItem();
    if (!item || !item->isSelected()) {
        const QList<QTreeWidgetItem*> selected = lvSQLLog->selectedItems();
        if (selected.isEmpty()) return -1;
        item = selected.first();
    }
    const int index = LogIndexOf(item);
    // Guards against a row whose number lies past the end of a list that has become shorter.
    return index < SqlHistoryList.size() ? index : -1;
}

// Formats the file's statement, joins the formatted lines and then squeezes the blanks outside
// quotes. An unreadable file yields whatever the formatter makes of no lines.
QString TfrmSQLHistory::FormatLogText(const QString& fileName)
{
    const QStringList lines = fileLines(fileName);
    TFormater local;
    TFormater* formater = &local;
    // With a main window its shared formatter is used, after the current options have been
    // applied; otherwise a local one with its initial settings does the work.
    if (frmMain && frmMain->Formater) {
        frmMain->ApplyFormatterOptions();
        formater = frmMain->Formater;
    }
    formater->setSQL(lines);
    formater->FormatSQL();
    // The formatted lines on one line. Where a line break alone kept two words apart
    // ("LOC" and "FROM" of "LOC\r\nFROM"), one blank takes its place.
    QString text;
    for (const QString& line : formater->FormatedSQL()) {
        const QString part = RemoveLineBreaks(line);
        // The two emptiness tests must come before back() and front(), which may not be called on
        // an empty string.
        if (!text.isEmpty() && !part.isEmpty() && !text.back().isSpace() && !part.front().isSpace())
            text += QLatin1Char(' ');
        text += part;
    }
    // The indentation of the formatted lines would leave runs of blanks between words:
    // one blank stands for each run, except inside quoted literals and names.
    QString shown;
    shown.reserve(text.size());
    QChar quote;
    for (const QChar c : std::as_const(text)) {
        // Inside quotes everything is copied until the same quote character returns. For A, three
        // blanks and 'x  y', the first blank is kept, the next two are dropped, and both blanks
        // between x and y stay. A doubled quote closes and reopens at once, so it needs no case of
        // its own.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if ((c == u' ' || c == u'\t') && (shown.isEmpty() || shown.back() == u' ')) {
            // Drops leading blanks as well, since nothing has been written yet.
            continue;
        }
        // A tab outside quotes is written as a blank, so the test above also recognises a run that
        // began with a tab.
        shown += (quote.isNull() && c == u'\t') ? QChar(u' ') : c;
    }
    return shown;
}

// Rebuilds all rows from SqlHistoryList under the filter in OptHistoryType: 1 lists every
// connection, 2 only the present one, and any other value leaves the list empty. Selection and
// preview are lost.
void TfrmSQLHistory::FillLogList()
{
    btnSelect->setEnabled(false);
    lvSQLLog->setUpdatesEnabled(false);
    lvSQLLog->clear();
    SQLText->clear();
    const QString connection = CurrentUser + QLatin1Char('@') + CurrentServer;
    const QIcon icon = historyIcon();
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < SqlHistoryList.size(); ++i) {
        const TLOGInfo& e = SqlHistoryList[i];
        if (OptHistoryType == 2) {
            // The comparison is exact, including case, against the form user@server.
            if (e.Connection != connection) continue;
        } else if (OptHistoryType != 1) {
            continue;
        }
        const QString file = SqlFolderPath(e.FileName);
        // Entries whose file is gone get no row, so row numbers and history positions can differ.
        if (!QFileInfo::exists(file)) continue;
        auto* item = new QTreeWidgetItem({QString(), e.DateTime, e.Connection, FormatLogText(file)});
        item->setIcon(0, icon);
        // Stores the position in SqlHistoryList, not the row: if entry 0 is filtered out, the
        // first row carries 1.
        item->setData(0, LogIndexRole, i);
        items << item;
    }
    // Added in one call while updates are off, which avoids a repaint per row.
    lvSQLLog->addTopLevelItems(items);
    lvSQLLog->setUpdatesEnabled(true);
}

// Shows the chosen entry's file unformatted, unlike the one-line text in the row. An empty
// selection returns early, so the preview keeps its last text.
void TfrmSQLHistory::lvSQLLogChange()
{
    if (lvSQLLog->selectedItems().isEmpty()) return;
    QTreeWidgetItem* item = lvSQLLog->currentItem();
    // With several rows selected, the current one is previewed if it belongs to the selection,
    // else the first selected.
    if (!item || !item->isSelected()) item = lvSQLLog->selectedItems().first();
    const int index = LogIndexOf(item);
    if (index < 0 || index >= SqlHistoryList.size()) return;
    btnSelect->setEnabled(true);
    SQLText->setText(fileLines(SqlFolderPath(SqlHistoryList[index].FileName)).join(QStringLiteral("\r\n")));
    if (frmMain)
        frmMain->GotoEditorPosition(SQLText, 0, 0);
    else
        SQLText->setCursorPosition(0, 0);
}

QStringList TfrmSQLHistory::CollectSelectedSql() const
{
    QStringList out;
    // Walks the rows from top to bottom because selectedItems() does not promise the order shown.
    for (int i = 0; i < lvSQLLog->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvSQLLog->topLevelItem(i);
        if (!item->isSelected()) continue;
        const int index = LogIndexOf(item);
        if (index < 0 || index >= SqlHistoryList.size()) continue;
        const TLOGInfo& e = SqlHistoryList[index];
        // An entry of two lines thus gives four: the comment, both lines and the closing slash. If
        // its file cannot be read, only comment and slash remain.
        out << QStringLiteral("/* %1 %2 */").arg(e.DateTime, e.Connection);
        out << fileLines(SqlFolderPath(e.FileName));
        out << QStringLiteral("/");
    }
    return out;
}

void TfrmSQLHistory::CopySQL2Click()
{
    QApplication::clipboard()->setText(CollectSelectedSql().join(QStringLiteral("\r\n")));
    ShowMsg(QStringLiteral("クリップボードにコピーしました。"), 0);
}

void TfrmSQLHistory::AddFavorites2Click()
{
    // The dialog receives the same script blocks that the copy command puts on the clipboard.
    TfrmSetupFavorite dialog(nullptr, CollectSelectedSql());
    zelvar::sqleditor::runSideDialog(&dialog);
}

// Takes the selected entries out of the index and writes it back; the statement files themselves
// are not touched here. The Delete key and the menu both arrive here, and any answer but 6 leaves
// everything as it was.
void TfrmSQLHistory::Delete2Click()
{
    if (ConfirmYesNo(QStringLiteral("選択されたＳＱＬ履歴を、削除してよいですか？")) != 6) return;
    for (QTreeWidgetItem* item : lvSQLLog->selectedItems()) {
        const int index = LogIndexOf(item);
        // The entry is marked by an empty file name, not removed, because removal would shift the
        // positions held by the other rows: with entry 2 gone, entry 5 would become 4.
        if (index >= 0 && index < SqlHistoryList.size()) SqlHistoryList[index].FileName.clear();
    }
    QStringList index;
    // Writes one line per remaining entry, as file name, time and connection separated by commas,
    // and leaves out the marked ones.
    for (const TLOGInfo& e : std::as_const(SqlHistoryList))
        if (!e.FileName.isEmpty())
            index << e.FileName + QLatin1Char(',') + e.DateTime + QLatin1Char(',') + e.Connection;
    const QString path = SqlFolderPath(QStringLiteral("SQLLOG.IDX"));
    try {
        zelvar::platform::saveSjisLines(path, index);
    } catch (const zelvar::platform::EInOutError& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
    // Reading the index back can change the positions, so the rows have to be rebuilt right after
    // it.
    loadIndexReporting(path);
    FillLogList();
}

// The choice goes into the shared option OptHistoryType, so it outlasts this window.
void TfrmSQLHistory::FilterClick(int tag)
{
    OptHistoryType = tag;
    FillLogList();
}

void TfrmSQLHistory::SQLLogPopupPopup()
{
    AllUser2->setChecked(OptHistoryType == 1);
    LogonUser2->setChecked(OptHistoryType == 2);
    if (OptHistoryType != 1 && OptHistoryType != 2) {
        AllUser2->setChecked(false);
        LogonUser2->setChecked(false);
    }
    // Depends on the preview having text, while copy and delete depend on the selection.
    AddFavorites2->setVisible(SQLText->length() > 0);
    const int selected = static_cast<int>(lvSQLLog->selectedItems().size());
    CopySQL2->setEnabled(selected > 0);
    Delete2->setEnabled(selected > 0);
    // Disabled when every row is selected, and also for an empty list, where 0 < 0 is false.
    SelectAll2->setEnabled(selected < lvSQLLog->topLevelItemCount());
}

void TfrmSQLHistory::EditorPopupPopup()
{
    // Offered only while some of the text is still unselected; an empty preview disables it.
    SelectAll1->setEnabled(SQLText->selectedText().length() < SQLText->text().length());
}

bool TfrmSQLHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvSQLLog && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            // Returning true stops the key here, so neither the list nor the dialog's default
            // button acts on it a second time.
            return true;
        }
        if (key == Qt::Key_Delete) {
            Delete2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

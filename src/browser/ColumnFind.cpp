// TfrmColumnFind: the column search over SYS.ALL_TAB_COLUMNS and the commands on a
// found column's table or view.
#include "browser/ColumnFind.h"

#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "oci/OCIFields.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Names the saved position of this window; FormCreate and FormDestroy must use the same name for
// it to be found again.
const QString kWindowName = QStringLiteral("ColumnFind");
constexpr int kHelpContext = 120;

// A hint may hold two texts split by a bar: the first becomes the tooltip, the last the status
// tip. Without a bar both get the whole hint. The caption is set but not displayed, as the button
// style is icon only.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    b->setStatusTip(hint.section(QLatin1Char('|'), -1));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    return b;
}

} // namespace

namespace zelvar::browser {

// Turns the typed text into an owner and a complete SQL literal for LIKE. With mode 1, "scott.emp"
// gives SCOTT and 'EMP%'; mode 2 gives '%EMP%'. Only the first dot separates, so "a.b.c" searches
// owner A for B.C. An empty pattern tells the caller that no column was entered, as with "scott."
// or an empty field.
void columnFindPattern(const QString& text, int mode, const QString& logonUser, QString& owner,
                       QString& pattern)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString column;
    if (dot < 0) {
        owner = logonUser;
        column = text;
    } else {
        owner = text.left(dot);
        column = text.mid(dot + 1);
    }
    // The comparison in the query is case-sensitive, so both parts are raised to upper case, the
    // form in which Oracle stores unquoted names.
    owner = owner.toUpper();
    column = column.toUpper();
    if (column.isEmpty()) {
        pattern.clear();
        return;
    }
    QString like = mode == 2 ? QLatin1Char('%') + column + QLatin1Char('%') : column + QLatin1Char('%');
    // The pattern carries its own quotes and becomes part of the SQL text, so an inner quote is
    // doubled: O'X becomes 'O''X%'. Typed % and _ characters are left alone and act as wildcards.
    like.replace(QLatin1Char('\''), QLatin1String("''"));
    pattern = QLatin1Char('\'') + like + QLatin1Char('\'');
}

// Unlike a modal dialog, this window is created on the heap and returned to the opener; isInstance
// lets the opener recognize an existing window of this class.
void registerColumnFindWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmColumnFind>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        return new TfrmColumnFind(args.owner);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmColumnFind"), std::move(cls));
}

} // namespace zelvar::browser

// Builds the tool bar, list, status line and menus, then connects them. Buttons, menu entries,
// double click and keys share the same few methods, so a command behaves alike wherever it is
// started.
TfrmColumnFind::TfrmColumnFind(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    setObjectName(QStringLiteral("frmColumnFind"));
    setWindowTitle(QStringLiteral("列名の検索"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* tools = new QWidget(body);
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 2, 2, 0);
    InpFilter = new QLineEdit(tools);
    InpFilter->setObjectName(QStringLiteral("InpFilter"));
    InpFilter->setToolTip(QStringLiteral("[schema.]column"));
    InpFilter->setPlaceholderText(QStringLiteral("[schema.]column"));
    InpFilter->setMinimumWidth(200);
    btnFilter = toolButton(tools, "btnFilter", QString(), QString(), QStyle::SP_FileDialogContentsView);
    FilterPopup = new QMenu(btnFilter);
    FaindFront1 = FilterPopup->addAction(style()->standardIcon(QStyle::SP_ArrowRight),
                                         QStringLiteral("前方一致で検索"));
    FaindFront1->setObjectName(QStringLiteral("FaindFront1"));
    FaindPart1 =
        FilterPopup->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("部分一致で検索"));
    FaindPart1->setObjectName(QStringLiteral("FaindPart1"));
    for (QAction* a : {FaindFront1, FaindPart1})
        a->setCheckable(true);
    btnFilter->setMenu(FilterPopup);
    // The button itself starts the search, while its arrow opens the menu with the two match
    // modes.
    btnFilter->setPopupMode(QToolButton::MenuButtonPopup);
    btnOpen =
        toolButton(tools, "btnOpen", QString(), QStringLiteral("テーブルを開く"), QStyle::SP_DirOpenIcon);
    btnPropertie = toolButton(tools, "btnPropertie", QString(),
                              QStringLiteral("プロパティ|テーブルのプロパティを表示します。"),
                              QStyle::SP_FileDialogInfoView);
    btnHelp = toolButton(tools, "btnHelp", QString(), QStringLiteral("ヘルプ"), QStyle::SP_DialogHelpButton);
    btnEnd = toolButton(tools, "btnEnd", QStringLiteral("終了(&E)"), QStringLiteral("閉じる"),
                        QStyle::SP_DialogCloseButton);
    toolsLayout->addWidget(InpFilter, 1);
    toolsLayout->addWidget(btnFilter);
    toolsLayout->addSpacing(8);
    toolsLayout->addWidget(btnOpen);
    toolsLayout->addWidget(btnPropertie);
    toolsLayout->addWidget(btnHelp);
    toolsLayout->addStretch(0);
    toolsLayout->addWidget(btnEnd);
    layout->addWidget(tools);

    ColumnListView = new TListViewEx(body);
    ColumnListView->setObjectName(QStringLiteral("ColumnListView"));
    // The column order matters beyond display: OpenSelected and ShowSelectedProperties read the
    // owner from column 2 and the object name from column 3.
    ColumnListView->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("データ型"),
                                     QStringLiteral("所有者"), QStringLiteral("オブジェクト名")});
    ColumnListView->setRootIsDecorated(false);
    ColumnListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ColumnListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ColumnListView->setContextMenuPolicy(Qt::CustomContextMenu);
    const int widths[] = {150, 100, 100, 150};
    for (int i = 0; i < 4; ++i)
        ColumnListView->setColumnWidth(i, widths[i]);
    layout->addWidget(ColumnListView, 1);
    StatusText = new QLabel(body);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setContentsMargins(4, 1, 4, 2);
    layout->addWidget(StatusText);

    ListPopup = new QMenu(body);
    Open1 = ListPopup->addAction(QStringLiteral("テーブルを開く(&O)"));
    Open1->setObjectName(QStringLiteral("Open1"));
    Property1 = ListPopup->addAction(QStringLiteral("プロパティ(&R)"));
    Property1->setObjectName(QStringLiteral("Property1"));
    ListPopup->addSeparator();
    ListCopy1 = ListPopup->addAction(QStringLiteral("リストのコピー"));
    ListCopy1->setObjectName(QStringLiteral("ListCopy1"));

    setWidget(body);
    resize(560, 420);

    connect(btnFilter, &QToolButton::clicked, this, [this] { btnFilterClick(); });
    connect(FaindFront1, &QAction::triggered, this, [this] { SetFilterMode(1); });
    connect(FaindPart1, &QAction::triggered, this, [this] { SetFilterMode(2); });
    // Triggering a checkable action toggles its mark, so the marks are set afresh from
    // OptFilterType2 each time the menu opens. A value other than 2 counts as a prefix search.
    connect(FilterPopup, &QMenu::aboutToShow, this, [this] {
        FaindFront1->setChecked(OptFilterType2 != 2);
        FaindPart1->setChecked(OptFilterType2 == 2);
    });
    connect(btnOpen, &QToolButton::clicked, this, [this] { OpenSelected(); });
    connect(Open1, &QAction::triggered, this, [this] { OpenSelected(); });
    connect(btnPropertie, &QToolButton::clicked, this, [this] { ShowSelectedProperties(); });
    connect(Property1, &QAction::triggered, this, [this] { ShowSelectedProperties(); });
    connect(ListCopy1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewText(ColumnListView);
    });
    connect(btnHelp, &QToolButton::clicked, this, [this] { ShowHelp(); });
    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    connect(ColumnListView, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    connect(ColumnListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // The menu entries are shown or hidden for the current selection before the menu appears, and
    // the point is converted from viewport to screen coordinates.
    connect(ColumnListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateButtons();
        ListPopup->popup(ColumnListView->viewport()->mapToGlobal(at));
    });
    // The filters let eventFilter see the keys of the input field and the list before those
    // widgets handle them.
    InpFilter->installEventFilter(this);
    ColumnListView->installEventFilter(this);
    // Comes last because it uses the list, the search button and the icons of the two mode
    // actions.
    FormCreate();
}

TfrmColumnFind::~TfrmColumnFind()
{
    // FDestroyed makes this harmless if FormDestroy has already run.
    FormDestroy();
}

void TfrmColumnFind::FormCreate()
{
    ColumnListView->setAlternatingRowColors(OptShowGridLines);
    // Passing the option through SetFilterMode also normalizes it: a stored value other than 2 is
    // written back as 1.
    SetFilterMode(OptFilterType2 == 2 ? 2 : 1);
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), kWindowName);
    UpdateButtons();
    TfrmBaseClassMDIForm::FormCreate();
}

void TfrmColumnFind::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    // Runs from the destructor, so a failure to save the position is caught and logged; it must
    // neither escape nor keep the base class from finishing.
    try {
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), kWindowName);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("列名の検索"), QString::fromUtf8(e.what()));
    }
    TfrmBaseClassMDIForm::FormDestroy();
}

// The mode lives in the global option, not in the window, so it also applies to windows opened
// later. Choosing a mode changes the button's icon and tooltip but starts no search.
void TfrmColumnFind::SetFilterMode(int mode)
{
    OptFilterType2 = mode;
    btnFilter->setProperty("Tag", mode);
    const QString hint = mode == 2 ? QStringLiteral("部分一致で検索") : QStringLiteral("前方一致で検索");
    btnFilter->setToolTip(hint);
    btnFilter->setIcon(mode == 2 ? FaindPart1->icon() : FaindFront1->icon());
}

// Runs the search in the calling thread and fills the list row by row, handling pending events
// between rows so that the window stays responsive and Esc can stop it. The table commands are
// disabled first, because clearing the list removes the rows they act on.
void TfrmColumnFind::btnFilterClick()
{
    btnOpen->setEnabled(false);
    btnPropertie->setEnabled(false);
    QString owner, pattern;
    zelvar::browser::columnFindPattern(InpFilter->text(), OptFilterType2, CurrentUser, owner, pattern);
    if (pattern.isEmpty()) {
        ShowMsg(QStringLiteral("検索文字列が入力されていません！"), 2);
        return;
    }
    // Clears an Esc pressed before this search, which would otherwise end the loop at its first
    // row.
    FInterrupt = false;
    FCount = 0;
    StatusText->setText(QStringLiteral("[Esc]キーを押すと処理を中断します｡"));
    ColumnListView->setUpdatesEnabled(false);
    ColumnListView->clear();
    try {
        TOCIQuery* q = dmMain->DicQuery;
        // The dictionary query is shared through the data module, so any earlier result and SQL
        // text are discarded before the new statement is built.
        q->Close();
        q->SQL.Clear();
        q->SQL.Add(QStringLiteral("/* Zelvar */ SELECT OWNER,TABLE_NAME,COLUMN_NAME,"));
        q->SQL.Add(QStringLiteral("DATA_TYPE,DATA_LENGTH,DATA_PRECISION,DATA_SCALE"));
        q->SQL.Add(QStringLiteral("FROM SYS.ALL_TAB_COLUMNS"));
        // The owner is passed as a bind value, whereas the pattern is inserted as text and relies
        // on the quoting done by columnFindPattern.
        q->SQL.Add(QStringLiteral("WHERE OWNER=:OWNER AND COLUMN_NAME LIKE %1").arg(pattern));
        q->ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
        q->Open();
        while (!q->Eof()) {
            // Painting is allowed only while events are processed, so the rows added so far appear
            // and the list does not repaint for each change. The same call delivers the key press
            // that sets FInterrupt.
            ColumnListView->setUpdatesEnabled(true);
            QApplication::processEvents();
            ColumnListView->setUpdatesEnabled(false);
            // Stopping is not an error: rows already listed stay, and the status line reports
            // their number.
            if (FInterrupt) break;
            const QString table = q->FieldByName(QStringLiteral("TABLE_NAME"))->AsString();
            // Objects in the recycle bin are passed over and not counted; Next() below still runs
            // for them, otherwise the loop would not advance.
            if (!IsRecycleBinName(table)) {
                const QString dataType = q->FieldByName(QStringLiteral("DATA_TYPE"))->AsString();
                const QString size =
                    FormatColumnSize(dataType, q->FieldByName(QStringLiteral("DATA_LENGTH"))->AsInteger(),
                                     q->FieldByName(QStringLiteral("DATA_PRECISION"))->AsInteger(),
                                     q->FieldByName(QStringLiteral("DATA_SCALE"))->AsInteger());
                auto* item = new QTreeWidgetItem(ColumnListView);
                item->setText(0, q->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString());
                // A size of "20" with type VARCHAR2 is shown as VARCHAR2(20); an empty size leaves
                // the type alone, without brackets.
                item->setText(1, size.isEmpty() ? dataType
                                                : dataType + QLatin1Char('(') + size + QLatin1Char(')'));
                item->setText(2, q->FieldByName(QStringLiteral("OWNER"))->AsString());
                item->setText(3, table);
                item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
                item->setData(0, zelvar::shell::ImageIndexRole, 3);
                ++FCount;
            }
            q->Next();
        }
        q->Close();
        StatusText->setText(QStringLiteral("%1 個の列を検索しました｡").arg(FCount));
    } catch (const std::exception& e) {
        StatusText->setText(QStringLiteral("列名の検索に失敗しました！"));
        // Database errors carry their text in Message(); other exceptions supply it through
        // what(). Rows listed before the failure remain.
        const auto* db = dynamic_cast<const EDatabaseError*>(&e);
        WriteEventLog(2, QStringLiteral("列名取得(SELECT)"),
                      db ? db->Message() : QString::fromUtf8(e.what()));
    }
    // Placed after the try block so that painting is switched on again after success, interruption
    // and failure alike.
    ColumnListView->setUpdatesEnabled(true);
    for (int i = 0; i < 4; ++i)
        ColumnListView->resizeColumnToContents(i);
    UpdateButtons();
}

// Opening and properties need exactly one selected row, copying at least one. Tool buttons are
// greyed out, while menu entries disappear.
void TfrmColumnFind::UpdateButtons()
{
    const int selected = int(ColumnListView->selectedItems().size());
    btnOpen->setEnabled(selected == 1);
    btnPropertie->setEnabled(selected == 1);
    Open1->setVisible(selected == 1);
    Property1->setVisible(selected == 1);
    ListCopy1->setVisible(selected > 0);
}

void TfrmColumnFind::OpenSelected()
{
    const QList<QTreeWidgetItem*> items = ColumnListView->selectedItems();
    if (items.size() != 1 || !frmMain) return;
    const QString owner = items.first()->text(2);
    const QString table = items.first()->text(3);
    // Looks the object up again before opening, since it may have been dropped after the search.
    // Kind 0 is a table and 2 a view, as the branches of ShowSelectedProperties show; if neither
    // exists, nothing happens.
    if (ObjectExists(0, owner, table) || ObjectExists(2, owner, table))
        frmMain->OpenTableView(owner, table, true);
}

void TfrmColumnFind::ShowSelectedProperties()
{
    const QList<QTreeWidgetItem*> items = ColumnListView->selectedItems();
    if (items.size() != 1 || !frmMain) return;
    const QString owner = items.first()->text(2);
    const QString table = items.first()->text(3);
    // Tables and views have separate property windows, so the kind found here decides which one
    // opens.
    if (ObjectExists(0, owner, table))
        frmMain->ShowTableProperties(owner, table);
    else if (ObjectExists(2, owner, table))
        frmMain->ShowViewProperties(owner, table);
}

void TfrmColumnFind::ShowHelp()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, kHelpContext);
}

// Handles keys that reach the window itself; those of the input field and the list are caught in
// eventFilter.
bool TfrmColumnFind::event(QEvent* event)
{
    // Esc anywhere in the window stops a running search
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            FInterrupt = true;
            // Accepting the ShortcutOverride claims Esc for this window, so a shortcut bound to
            // the same key does not take it and the normal key press follows.
            event->accept();
            return true;
        }
    }
    // Marks this window's entry in the task bar and then falls through, because the base class
    // must see the activation too.
    if (event->type() == QEvent::WindowActivate && frmMain) frmMain->ActivateTaskBarItem(this);
    return TfrmBaseClassMDIForm::event(event);
}

// Returning true consumes a key; whatever is not handled here goes on to the base class and then
// to the widget.
bool TfrmColumnFind::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            FInterrupt = true;
            return true;
        }
        // Return is the main key and Enter the one on the number pad, so both are tested. After
        // the search the text is selected, and typing replaces it with the next search.
        if (watched == InpFilter && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            btnFilterClick();
            InpFilter->selectAll();
            return true;
        }
        if (watched == InpFilter && key->key() == Qt::Key_F1) {
            ShowHelp();
            return true;
        }
        if (watched == ColumnListView) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OpenSelected();
                return true;
            }
            // Tests only that Ctrl is among the modifiers, so Ctrl+Shift+A selects all rows as
            // well.
            if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
                ColumnListView->selectAll();
                UpdateButtons();
                return true;
            }
        }
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

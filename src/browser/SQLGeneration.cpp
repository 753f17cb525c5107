/*
 * Turns a choice of tables, ticked columns and typed conditions into one SELECT, INSERT, UPDATE or
 * DELETE statement, for the clipboard or a new SQL editor. The first show reads the tables into
 * three lists tied by position: names, aliases, and columns that carry their table's index. The
 * list rows store positions in the column list, so a tick, drag or double-click leads back to the
 * column data. On output the input is checked and packed into a request, written out as plain
 * lines, then laid out by the shared formatter. Owner and table names must be set before the
 * dialog is shown.
 */
#include "browser/SQLGeneration.h"

#include "browser/ColumnCopy.h"
#include "components/DecorControls.h"
#include "components/Formater.h"
#include "components/ListViewEx.h"
#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

// Points at a dialog on the caller's stack, set just before the modal run and cleared after it, so
// it must not be kept beyond that call.
TfrmSQLGeneration* frmSQLGeneration = nullptr;

namespace {

const QString kSQLGenerationSection = QStringLiteral("SQLGen");
const QString kPlaceholder = QStringLiteral("ここに「カラム」をドラッグ＆ドロップして下さい。");
constexpr int kTableRole = Qt::UserRole + 10;  // the row's table position; -1 on a group header
constexpr int kColumnRole = Qt::UserRole + 11; // the row's position in FColumns

// Indexed by the query type's button id, so the order must stay SELECT, INSERT, UPDATE, DELETE.
// The texts are decoded as UTF-8 where they are shown.
const char* const kNotes[] = {
    "SELECT文を作成します。出力カラム、表結合・並び順を指定して下さい。",
    "INSERT文を作成します。挿入する列を指定して下さい。",
    "UPDATE文を作成します。更新する列と条件を指定して下さい。",
    "DELETE文を作成します。削除条件を指定して下さい。",
};

// Holds the function that runs the dialog modally. It is a local static, built at the first call,
// so it does not depend on the order in which source files are initialised. The reference lets
// setSQLGenerationRunner replace it.
zelvar::browser::SQLGenerationRunner& sqlGenerationRunner()
{
    static zelvar::browser::SQLGenerationRunner r = [](TfrmSQLGeneration* d) { return d->exec(); };
    return r;
}

// The builders end each list entry with its separator and then call this to trim the last one:
// "A," and "B," become "A," and "B". A last line without that ending, such as a bare "SELECT" when
// there are no columns, stays whole.
void sqlGenerationCutLast(QStringList& lines, const QString& tail)
{
    if (!lines.isEmpty() && lines.last().endsWith(tail)) lines.last().chop(tail.size());
}

// "WHERE" and the non-empty condition lines joined by AND; nothing when there are none.
void appendWhere(QStringList& lines, const QStringList& where)
{
    // Collected apart from the statement, so that trimming the last AND can touch only a
    // condition, and so that WHERE is written only once a condition is known to exist.
    QStringList part;
    for (const QString& line : where)
        if (!line.trimmed().isEmpty()) part.append(line + QStringLiteral(" AND"));
    if (part.isEmpty()) return;
    // Two conditions "x = 1" and "y = 2" give the lines "WHERE", "x = 1 AND", "y = 2".
    sqlGenerationCutLast(part, QStringLiteral(" AND"));
    lines.append(QStringLiteral("WHERE"));
    lines += part;
}

} // namespace

// --- Statement building --------------------------------------------------------------------

namespace zelvar::browser::sqlgen {

// Tries a to z, then a1, a2 and so on, ignoring letter case. With b and a in use the result is c;
// with the whole alphabet in use it is a1. The second loop ends because the list of used aliases
// is finite.
QString NextAlias(const QStringList& used)
{
    auto taken = [&](const QString& alias) { return used.contains(alias, Qt::CaseInsensitive); };
    for (char c = 'a'; c <= 'z'; ++c)
        if (!taken(QString(QLatin1Char(c)))) return QString(QLatin1Char(c));
    for (int n = 1;; ++n) {
        const QString alias = QStringLiteral("a%1").arg(n);
        if (!taken(alias)) return alias;
    }
}

// The alias is ignored for a single table. BuildLines writes aliases into the FROM list under the
// same condition, so both must change together, or a column would name an alias that was not
// declared.
QString ColumnReference(const QString& columnName, const QString& alias, bool severalTables)
{
    const QString name = QuoteObjectName(columnName);
    return severalTables ? alias + QLatin1Char('.') + name : name;
}

// Delegates to the column copy dialog, so that both dialogs name the bind variable of a column by
// one rule.
QString BindName(const QString& columnName, const QString& dataType)
{
    return TfrmColumnCopy::BindName(columnName, dataType);
}

// Expects tables and aliases to run in parallel, with each column's TableIndex a position in both.
// Only SELECT handles several tables; the other kinds use the first and ignore the rest. The lines
// are not indented or wrapped here, since FormatLines does the layout.
QStringList BuildLines(const Request& r)
{
    QStringList lines;
    const bool several = r.tables.size() > 1;
    const QString first = r.tables.value(0);
    switch (r.kind) {
    case skSelect:
        lines.append(QStringLiteral("SELECT"));
        for (const TColumnInfo& c : r.columns)
            lines.append(ColumnReference(c.ColumnName, r.aliases.value(c.TableIndex), several) +
                         QLatin1Char(','));
        sqlGenerationCutLast(lines, QStringLiteral(","));
        lines.append(QStringLiteral("FROM"));
        // The last-named table first, each with its alias when several are joined. The
        // table is named with its owner, as the other kinds name it: a bare name would
        // read the logon schema's table of that name.
        for (qsizetype i = r.tables.size() - 1; i >= 0; --i) {
            const QString table = QualifyObjectName(r.owner, r.tables[i]);
            // Tables T1 and T2 with aliases b and a come out as T2 with "a," and then T1 with "b",
            // the last comma being cut below.
            lines.append(several ? table + QLatin1Char(' ') + r.aliases.value(i) + QLatin1Char(',') : table);
        }
        // A single table was written without a comma, so there is nothing to cut in that case.
        if (several) sqlGenerationCutLast(lines, QStringLiteral(","));
        appendWhere(lines, r.where);
        {
            // Built separately for the same reason as the conditions: with nothing but blank
            // lines, no ORDER BY may appear.
            QStringList order;
            for (const QString& line : r.orderBy)
                if (!line.trimmed().isEmpty()) order.append(line + QLatin1Char(','));
            if (!order.isEmpty()) {
                sqlGenerationCutLast(order, QStringLiteral(","));
                lines.append(QStringLiteral("ORDER BY"));
                lines += order;
            }
        }
        break;
    case skInsert:
        lines.append(QStringLiteral("INSERT INTO ") + QualifyObjectName(r.owner, first));
        lines.append(QStringLiteral("("));
        for (const TColumnInfo& c : r.columns)
            lines.append(QuoteObjectName(c.ColumnName) + QLatin1Char(','));
        sqlGenerationCutLast(lines, QStringLiteral(","));
        lines.append(QStringLiteral(")"));
        lines.append(QStringLiteral("VALUES"));
        lines.append(QStringLiteral("("));
        // Walks the columns in the same order as the name list above. INSERT pairs names and
        // values by position, so a filter or sort added to one loop must be added to the other.
        for (const TColumnInfo& c : r.columns)
            lines.append(BindName(c.ColumnName, c.DataType) + QLatin1Char(','));
        sqlGenerationCutLast(lines, QStringLiteral(","));
        lines.append(QStringLiteral(")"));
        break;
    case skUpdate:
        lines.append(QStringLiteral("UPDATE ") + QualifyObjectName(r.owner, first));
        lines.append(QStringLiteral("SET"));
        for (const TColumnInfo& c : r.columns)
            lines.append(QuoteObjectName(c.ColumnName) + QStringLiteral(" = ") +
                         BindName(c.ColumnName, c.DataType) + QLatin1Char(','));
        sqlGenerationCutLast(lines, QStringLiteral(","));
        // Without conditions no WHERE is written and the statement covers the whole table.
        // CheckInput asks the user about that beforehand.
        appendWhere(lines, r.where);
        break;
    case skDelete:
        lines.append(QStringLiteral("DELETE ") + QualifyObjectName(r.owner, first));
        appendWhere(lines, r.where);
        break;
    }
    return lines;
}

// The formatter object is shared, so its result is read straight after the run, before another
// caller can load other lines into it. The lines are joined with CR LF.
QString FormatLines(const QStringList& lines)
{
    TFormater* f = SharedFormatter();
    f->setSQL(lines);
    f->FormatSQL();
    return f->FormatedSQL().join(QStringLiteral("\r\n"));
}

} // namespace zelvar::browser::sqlgen

using namespace zelvar::browser;
using namespace zelvar::browser::sqlgen;

// --- The condition lists -------------------------------------------------------------------

TSQLGenMemo::TSQLGenMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setPlaceholderText(kPlaceholder);
    setAcceptDrops(true);
}

// Recognises the source by object name, which must match the name the dialog gives its column
// list. A drag from another application has no source object in Qt, so the null test refuses it.
bool TSQLGenMemo::fromColumnList(const QObject* source)
{
    return source && source->objectName() == QLatin1String("lvColumns");
}

// The base class handler is not called, so dragged text from elsewhere is refused instead of being
// offered to the text editor.
void TSQLGenMemo::dragEnterEvent(QDragEnterEvent* event)
{
    if (fromColumnList(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Qt asks again while the pointer moves, so the same test is repeated here; otherwise the editor's
// own rule for text would decide.
void TSQLGenMemo::dragMoveEvent(QDragMoveEvent* event)
{
    if (fromColumnList(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The dragged data itself is not read. The callback takes the selected rows of the column list,
// which gives it the column records and not just their text.
void TSQLGenMemo::dropEvent(QDropEvent* event)
{
    if (!fromColumnList(event->source())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnDropColumns) OnDropColumns();
}

// --- The dialog -------------------------------------------------------------------------------

TfrmSQLGeneration::TfrmSQLGeneration(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSQLGeneration"));
    setWindowTitle(QStringLiteral("SQLの作成"));
    setSizeGripEnabled(true);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    rgQueryType = new QGroupBox(QStringLiteral(" SQLの種類 "), this);
    rgQueryType->setObjectName(QStringLiteral("rgQueryType"));
    rgQueryTypeGroup = new QButtonGroup(this);
    auto* kinds = new QHBoxLayout(rgQueryType);
    const char* captions[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(captions[i]), rgQueryType);
        button->setObjectName(QStringLiteral("rgQueryType%1").arg(i));
        // The id given here serves three times: as the index into the notes, as the value cast to
        // the statement kind, and as the argument of SetQueryTypeIndex. The captions must
        // therefore keep the order of the kinds.
        rgQueryTypeGroup->addButton(button, i);
        kinds->addWidget(button);
    }
    top->addWidget(rgQueryType);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    top->addWidget(lblNote, 1);
    root->addLayout(top);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("pnlSplit"));
    split->setChildrenCollapsible(false);
    auto* listPanel = new QWidget(split);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    lvColumns = new TListViewEx(listPanel);
    // The condition lists accept drops by this name, so renaming the list means changing their
    // test too.
    lvColumns->setObjectName(QStringLiteral("lvColumns"));
    lvColumns->setColumnCount(3);
    lvColumns->setHeaderLabels(
        {QStringLiteral("カラム名"), QStringLiteral("データ型"), QStringLiteral("コメント")});
    lvColumns->setRootIsDecorated(false);
    lvColumns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvColumns->setDragEnabled(true);
    lvColumns->setDragDropMode(QAbstractItemView::DragOnly);
    lvColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvColumns->setAlternatingRowColors(OptShowGridLines);
    lvColumns->header()->resizeSection(0, 200);
    lvColumns->header()->resizeSection(1, 140);
    listLayout->addWidget(lvColumns, 1);
    auto* listButtons = new QHBoxLayout;
    btnSelectAll = new QPushButton(QStringLiteral("すべて選択"), listPanel);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    listButtons->addWidget(btnSelectAll);
    listButtons->addStretch();
    listLayout->addLayout(listButtons);

    pnlCondition = new QSplitter(Qt::Horizontal, split);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    pnlCondition->setChildrenCollapsible(false);
    // Builds one condition panel: a flat button as its title above the drop area. The first three
    // parameters are references to the member pointers, which are filled in here. The title button
    // is wired below to clear its own list.
    auto makeMemo = [this](QWidget*& panel, QPushButton*& header, TSQLGenMemo*& memo, const QString& name,
                           const QString& title, const QString& memoName) {
        panel = new QWidget(pnlCondition);
        panel->setObjectName(name);
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        header = new QPushButton(title, panel);
        header->setToolTip(QStringLiteral("ここをクリックするとリストをクリアします。"));
        header->setStyleSheet(
            QStringLiteral("text-align:left; font-weight:bold; padding:2px 6px; border:none;"
                           "background:#5a6e8c; color:white;"));
        memo = new TSQLGenMemo(panel);
        memo->setObjectName(memoName);
        l->addWidget(header);
        l->addWidget(memo, 1);
        pnlCondition->addWidget(panel);
    };
    makeMemo(pnlWhere, GraphicPanel1, mmWhere, QStringLiteral("pnlWhere"), QStringLiteral("Where"),
             QStringLiteral("mmWhere"));
    makeMemo(pnlOrderBy, GraphicPanel2, mmOrderBy, QStringLiteral("pnlOrderBy"), QStringLiteral("Order By"),
             QStringLiteral("mmOrderBy"));
    GraphicPanel1->setObjectName(QStringLiteral("GraphicPanel1"));
    GraphicPanel2->setObjectName(QStringLiteral("GraphicPanel2"));
    split->addWidget(listPanel);
    split->addWidget(pnlCondition);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("コピー(&C)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnSendToEditor = new TPopupButton(this);
    btnSendToEditor->setObjectName(QStringLiteral("btnSendToEditor"));
    btnSendToEditor->setText(QStringLiteral("SQLエディタに送る"));
    btnSendToEditor->setToolTip(QStringLiteral("生成されたSQLをエディタに転送します"));
    btnSendToEditor->setAutoRaise(false);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnSendToEditor);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    root->addLayout(buttons);

    // idClicked is sent for clicks by the user and not for setChecked, so code that changes the
    // kind must call the handler itself, as SetQueryTypeIndex does.
    connect(rgQueryTypeGroup, &QButtonGroup::idClicked, this, [this] { rgQueryTypeClick(); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(GraphicPanel1, &QPushButton::clicked, mmWhere, &QPlainTextEdit::clear);
    connect(GraphicPanel2, &QPushButton::clicked, mmOrderBy, &QPlainTextEdit::clear);
    // The memo only reports that a drop happened; the flag tells dropColumns which of the two
    // lists receives the columns.
    mmWhere->OnDropColumns = [this] { dropColumns(true); };
    mmOrderBy->OnDropColumns = [this] { dropColumns(false); };
    // A double-click adds the current column to the conditions, with Ctrl to the sort order. Table
    // header rows carry -1 as their table position and are passed over.
    lvColumns->OnDblClickEx = [this](QObject*, Qt::KeyboardModifiers shift) {
        QTreeWidgetItem* item = lvColumns->currentItem();
        if (!item || item->data(0, kTableRole).toInt() < 0) return;
        if (shift & Qt::ControlModifier)
            AddToOrderBy(item);
        else
            AddToWhere(item);
    };
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    btnSendToEditor->OnClick = [this](QObject*) { btnSendToEditorClick(); };
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    rgQueryTypeGroup->button(0)->setChecked(true);
    FormCreate();
}

// The placement is saved here because the window's geometry can still be read at this point,
// before the base class is torn down.
TfrmSQLGeneration::~TfrmSQLGeneration()
{
    FormDestroy();
    // Covers the case where the runner throws and the opener's own reset is skipped. The
    // comparison keeps one dialog from clearing a pointer that belongs to another.
    if (frmSQLGeneration == this) frmSQLGeneration = nullptr;
}

void TfrmSQLGeneration::FormCreate()
{
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1280, 1024);
    bool maximized = false;
    // Zero for height and width means "not stored". If the settings cannot be opened, these values
    // stay and the default size is worked out below.
    int top = 30, left = 30, height = 0, width = 0;
    try {
        auto ini = OpenConfigIni();
        maximized = ini->ReadBool(kSQLGenerationSection, QStringLiteral("Maximized"), false);
        top = ini->ReadInteger(kSQLGenerationSection, QStringLiteral("Top"), 30);
        left = ini->ReadInteger(kSQLGenerationSection, QStringLiteral("Left"), 30);
        height = ini->ReadInteger(kSQLGenerationSection, QStringLiteral("Height"), 0);
        width = ini->ReadInteger(kSQLGenerationSection, QStringLiteral("Width"), 0);
    } catch (const std::exception&) {
    }
    // Divides first: a screen height of 1024 gives 256 and then 768.
    if (height <= 0) height = screen.height() / 4 * 3;
    if (width <= 0) {
        // Nothing stored: half the screen's width, centred on the main window.
        width = screen.width() / 2;
        // A missing width also discards the stored position. With no main window and a screen area
        // of 1280 by 1024, the width is 640, the height 768 and the centre (639, 511), which puts
        // the window at left 319, top 127.
        const QRect around = frmMain ? frmMain->frameGeometry() : screen;
        left = around.center().x() - width / 2;
        top = around.center().y() - height / 2;
    }
    // The normal geometry is set before maximizing, so that the window has a size to return to
    // when it is restored.
    setGeometry(left, top, width, height);
    if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmSQLGeneration::FormDestroy()
{
    try {
        auto ini = OpenConfigIni();
        // For a maximized window the restored size is saved, not the full-screen one; the flag is
        // stored separately. FormCreate relies on both.
        const QRect g = isMaximized() ? normalGeometry() : geometry();
        ini->WriteBool(kSQLGenerationSection, QStringLiteral("Maximized"), isMaximized());
        ini->WriteInteger(kSQLGenerationSection, QStringLiteral("Top"), g.top());
        ini->WriteInteger(kSQLGenerationSection, QStringLiteral("Left"), g.left());
        ini->WriteInteger(kSQLGenerationSection, QStringLiteral("Height"), g.height());
        ini->WriteInteger(kSQLGenerationSection, QStringLiteral("Width"), g.width());
        ini->UpdateFile();
    } catch (const std::exception& e) {
        // The error is logged and goes no further: this runs inside the destructor, where an
        // escaping exception would end the program.
        WriteEventLog(2, QStringLiteral("SQLの作成"), QString::fromUtf8(e.what()));
    }
}

void TfrmSQLGeneration::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can receive several show events, for example after being minimized. Running
    // FormShow again would reread the tables and wipe the ticks and conditions. The flag is set
    // before the call because halveWhere, called from there, tests it.
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TfrmSQLGeneration::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    halveWhere();
}

// Shares the width between Where and Order By; 601 pixels become 300 and 301. Once shown, it does
// nothing while Order By is hidden, as Where then has the whole width. Before the first show
// isVisible is false for every child, hence the second test. With both visible, resizing the
// window puts the divider back in the middle.
void TfrmSQLGeneration::halveWhere()
{
    if (!pnlOrderBy->isVisible() && FShown) return;
    const int w = pnlCondition->width();
    pnlCondition->setSizes({w / 2, w - w / 2});
}

// Reads the tables from the last named to the first. A table whose columns cannot be read
// is left out of the dialog altogether, so that each remaining table keeps its own alias.
void TfrmSQLGeneration::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FTables.clear();
    FAliases.clear();
    FColumns.clear();
    // The names arrive as one comma-separated string. Blanks around them and empty parts are
    // dropped, so "T1, ,T2" yields T1 and T2.
    QStringList names;
    for (const QString& name : FObjectNames.split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty()) names.append(name.trimmed());
    struct Read {
        QString table;
        QString alias;
        QList<TColumnInfo> columns;
    };
    QList<Read> reads;
    QStringList used;
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (!GetTableDefinition(FOwnerName, names[i])) continue;
        // The definition reader leaves its result in a shared list. A copy is kept so that the
        // constraint reader called below cannot disturb the columns being looped over.
        const QList<TTableDefInfo> defs = ColumnDefList;
        if (defs.isEmpty()) continue;
        // The alias is taken only after both skips above, so an unreadable table uses up no
        // letter. Reading backwards gives the last table a: T1,T2 ends with T2 as a and T1 as b.
        Read read{names[i], NextAlias(used), {}};
        used.prepend(read.alias);
        const bool keys = GetTableConstraints(FOwnerName, names[i]);
        for (const TTableDefInfo& d : defs) {
            TColumnInfo c;
            c.ColumnName = d.ColumnName;
            // The key test depends on the constraints having just been loaded for this table. When
            // they could not be read, 255 is stored; fillColumns draws the key for the value 1
            // alone.
            c.ImageIndex = keys ? IsPrimaryKeyColumn(d.ColumnName) : 255;
            const QString size = FormatColumnSize(d.DataType, d.DataLength, d.DataPrecision, d.DataScale);
            // The size becomes part of the type text, so a type with size 30 reads like
            // "TYPE(30)". This same text is later passed to BindName.
            c.DataType =
                size.isEmpty() ? d.DataType : d.DataType + QLatin1Char('(') + size + QLatin1Char(')');
            c.Comments = d.Comments;
            read.columns.append(c);
        }
        // Prepending undoes the backward reading, so the tables end up in the order they were
        // named.
        reads.prepend(read);
    }
    for (qsizetype t = 0; t < reads.size(); ++t) {
        FTables.append(reads[t].table);
        FAliases.append(reads[t].alias);
    }
    // The columns in the order they were read: the last table's first.
    for (qsizetype t = reads.size() - 1; t >= 0; --t)
        for (TColumnInfo c : reads[t].columns) {
            // The loop variable is a copy, so the index can be set without touching the read data.
            // With T1(X, Y) and T2(Z), the list becomes Z, X, Y with table indexes 1, 0, 0.
            c.TableIndex = int(t);
            FColumns.append(c);
        }
    const bool several = FTables.size() > 1;
    // INSERT, UPDATE and DELETE are built for the first table alone, so their buttons are hidden
    // when several tables were read.
    for (int i = 1; i < 4; ++i)
        rgQueryTypeGroup->button(i)->setVisible(!several);
    // Must come before fillColumns, which asks for the current kind to decide whether the rows get
    // check boxes.
    SetQueryTypeIndex(sqlgen::skSelect);
    mmWhere->clear();
    mmOrderBy->clear();
    fillColumns();
    QApplication::restoreOverrideCursor();
    // Repeated here because the panels are now visible and have their real width.
    halveWhere();
}

// One header row per table, the table's columns under it.
void TfrmSQLGeneration::fillColumns()
{
    lvColumns->clear();
    const bool several = FTables.size() > 1;
    const bool checkable = QueryTypeIndex() != sqlgen::skDelete;
    QIcon keyIcon;
    {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(180, 130, 0), 2));
        p.drawEllipse(QRectF(2, 3, 6, 6));
        p.drawLine(QPointF(8, 6), QPointF(14, 6));
        p.drawLine(QPointF(12, 6), QPointF(12, 10));
        p.drawLine(QPointF(14, 6), QPointF(14, 9));
        keyIcon = QIcon(pm);
    }
    // Rows without the key image keep its room, so that the names line up.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    const QIcon blankIcon(blank);
    for (int t = 0; t < FTables.size(); ++t) {
        auto* header = new QTreeWidgetItem(lvColumns);
        header->setText(0, several ? FTables[t] + QStringLiteral(" (") + FAliases[t] + QLatin1Char(')')
                                   : FTables[t]);
        // Marks the row as a header. It has no column position, and a missing value would read as
        // 0, a valid position, so the -1 is what keeps it from passing as the first column.
        header->setData(0, kTableRole, -1);
        // Neither selectable nor draggable, so a selection holds column rows only.
        header->setFlags(Qt::ItemIsEnabled);
        QFont f = header->font(0);
        f.setBold(true);
        header->setFont(0, f);
        header->setFirstColumnSpanned(true);
        header->setBackground(0, QColor(225, 232, 242));
        // Scans the whole column list for each table and keeps the matching ones. The row stores
        // its position in that list, not among its siblings: in the example of X, Y and Z, the row
        // for X under T1 holds 1.
        for (int i = 0; i < FColumns.size(); ++i) {
            const TColumnInfo& c = FColumns[i];
            if (c.TableIndex != t) continue;
            auto* item = new QTreeWidgetItem(header);
            item->setText(0, c.ColumnName);
            item->setText(1, c.DataType);
            item->setText(2, c.Comments);
            item->setData(0, kTableRole, t);
            item->setData(0, kColumnRole, i);
            item->setData(0, zelvar::shell::ImageIndexRole, c.ImageIndex);
            item->setIcon(0, c.ImageIndex == 1 ? keyIcon : blankIcon);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                           (checkable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
            // Qt draws a check box only for a row with a stored check state, so the flag alone is
            // not enough.
            if (checkable) item->setCheckState(0, Qt::Unchecked);
        }
    }
    lvColumns->setRootIsDecorated(false);
    // The list shows no expand arrows at the top level, so the tables are opened here.
    lvColumns->expandAll();
}

int TfrmSQLGeneration::QueryTypeIndex() const
{
    // With no button checked the group reports -1, which is turned into 0, so that the result can
    // index the notes.
    return std::max(0, rgQueryTypeGroup->checkedId());
}

void TfrmSQLGeneration::SetQueryTypeIndex(int index)
{
    if (QAbstractButton* b = rgQueryTypeGroup->button(index)) b->setChecked(true);
    // Run by hand, since checking a button from code does not trigger the click handler.
    rgQueryTypeClick();
}

void TfrmSQLGeneration::rgQueryTypeClick()
{
    const int kind = QueryTypeIndex();
    lblNote->setText(QString::fromUtf8(kNotes[kind]));
    // Hides the whole lower area for INSERT, which has no conditions; Order By is shown for SELECT
    // alone. The typed text is kept while hidden, and BuildStatement leaves out what the kind does
    // not use.
    pnlCondition->setVisible(kind != sqlgen::skInsert);
    pnlOrderBy->setVisible(kind == sqlgen::skSelect);
    const bool checkable = kind != sqlgen::skDelete;
    btnSelectAll->setEnabled(checkable);
    for (int t = 0; t < lvColumns->topLevelItemCount(); ++t) {
        QTreeWidgetItem* header = lvColumns->topLevelItem(t);
        for (int i = 0; i < header->childCount(); ++i) {
            QTreeWidgetItem* item = header->child(i);
            if (checkable) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // Rows that already have a state keep it, so ticks survive a change between
                // SELECT, INSERT and UPDATE.
                if (!item->data(0, Qt::CheckStateRole).isValid()) item->setCheckState(0, Qt::Unchecked);
            } else {
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
                // Removing the flag would still leave the box drawn, so the state is erased too.
                // The ticks are lost by this: after a visit to DELETE the rows come back unticked.
                item->setData(0, Qt::CheckStateRole, QVariant());
            }
        }
    }
    if (kind == sqlgen::skSelect) {
        halveWhere();
    }
}

void TfrmSQLGeneration::btnSelectAllClick()
{
    // The flag flips with each press and takes no account of ticks set by hand. The button is
    // disabled for DELETE, so the loop cannot bring check boxes back there.
    FSelectAll = !FSelectAll;
    for (int t = 0; t < lvColumns->topLevelItemCount(); ++t) {
        QTreeWidgetItem* header = lvColumns->topLevelItem(t);
        for (int i = 0; i < header->childCount(); ++i)
            header->child(i)->setCheckState(0, FSelectAll ? Qt::Checked : Qt::Unchecked);
    }
}

// Relies on fillColumns adding one header per table in table order, so that the table index is
// also the row number. The name must match in letter case; a bad index or unknown name gives
// nullptr.
QTreeWidgetItem* TfrmSQLGeneration::ColumnItem(int tableIndex, const QString& columnName) const
{
    if (tableIndex < 0 || tableIndex >= lvColumns->topLevelItemCount()) return nullptr;
    QTreeWidgetItem* header = lvColumns->topLevelItem(tableIndex);
    for (int i = 0; i < header->childCount(); ++i)
        if (header->child(i)->text(0) == columnName) return header->child(i);
    return nullptr;
}

// Appends the line at the end; the same line already there (any letter case) goes first.
void TfrmSQLGeneration::addLine(QPlainTextEdit* memo, const QString& line)
{
    // With lines "A" and "B", adding "a" leaves "B" and "a". Blank lines are dropped on the way.
    // Setting the whole text also resets the editor's undo history.
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    QStringList kept;
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty() && l.compare(line, Qt::CaseInsensitive) != 0) kept.append(l);
    kept.append(line);
    memo->setPlainText(kept.join(QLatin1Char('\n')));
}

void TfrmSQLGeneration::AddToWhere(QTreeWidgetItem* item)
{
    if (!item || QueryTypeIndex() == sqlgen::skInsert) return;
    const int column = item->data(0, kColumnRole).toInt();
    // The table test comes first for header rows, whose missing column position reads as 0. The
    // range test guards the lookup that follows.
    if (item->data(0, kTableRole).toInt() < 0 || column < 0 || column >= FColumns.size()) return;
    const TColumnInfo& c = FColumns[column];
    addLine(mmWhere, ColumnReference(c.ColumnName, FAliases.value(c.TableIndex), FTables.size() > 1) +
                         QStringLiteral(" = ") + BindName(c.ColumnName, c.DataType));
}

void TfrmSQLGeneration::AddToOrderBy(QTreeWidgetItem* item)
{
    // A sort order exists for SELECT alone, so for the other kinds a Ctrl double-click adds
    // nothing.
    if (!item || QueryTypeIndex() != sqlgen::skSelect) return;
    const int column = item->data(0, kColumnRole).toInt();
    if (item->data(0, kTableRole).toInt() < 0 || column < 0 || column >= FColumns.size()) return;
    const TColumnInfo& c = FColumns[column];
    addLine(mmOrderBy, ColumnReference(c.ColumnName, FAliases.value(c.TableIndex), FTables.size() > 1));
}

void TfrmSQLGeneration::dropColumns(bool toWhere)
{
    // Goes through the same two methods as a double-click, so their checks and the handling of
    // repeated lines apply here as well.
    for (QTreeWidgetItem* item : lvColumns->selectedItems())
        toWhere ? AddToWhere(item) : AddToOrderBy(item);
}

// One line of the memo is one entry: BuildLines puts AND or a comma between them, so a condition
// must be written on a single line.
QStringList TfrmSQLGeneration::memoLines(const QPlainTextEdit* memo) const
{
    QStringList lines;
    for (const QString& l : memo->toPlainText().split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty()) lines.append(l.trimmed());
    return lines;
}

// Returns the ticked columns in the order shown, table by table, and that order carries over into
// the statement.
QList<TColumnInfo> TfrmSQLGeneration::checkedColumns() const
{
    QList<TColumnInfo> columns;
    for (int t = 0; t < lvColumns->topLevelItemCount(); ++t) {
        QTreeWidgetItem* header = lvColumns->topLevelItem(t);
        for (int i = 0; i < header->childCount(); ++i) {
            QTreeWidgetItem* item = header->child(i);
            const int column = item->data(0, kColumnRole).toInt();
            if (item->checkState(0) == Qt::Checked && column >= 0 && column < FColumns.size())
                columns.append(FColumns[column]);
        }
    }
    return columns;
}

bool TfrmSQLGeneration::CheckInput()
{
    const int kind = QueryTypeIndex();
    if (kind != sqlgen::skDelete && checkedColumns().isEmpty()) {
        ShowMsg(QStringLiteral(
                    "列が選択されていません！\r\n\r\n列(カラム)一覧から、該当列をチェックして下さい!　　"),
                2);
        return false;
    }
    // The question is whether to add a WHERE clause, so the answer 6 goes back to the dialog.
    // Another answer accepts that the whole table is affected and lets the statement be built.
    // DELETE below works the same way.
    if (kind == sqlgen::skUpdate && memoLines(mmWhere).isEmpty() &&
        ConfirmYesNo(
            QStringLiteral("表の「すべての行」が更新対象となります。\r\n\r\n条件を指定する場合は WHERE句 "
                           "を追加する必要があります。　\r\nWHERE句を追加しますか?　")) == 6)
        return false;
    if (kind == sqlgen::skDelete && memoLines(mmWhere).isEmpty() &&
        ConfirmYesNo(QStringLiteral("表の「すべての行」が削除されます。\r\n\r\n条件を指定する場合は WHERE句 "
                                    "を追加する必要があります。　\r\nWHERE句を追加しますか?　")) == 6)
        return false;
    return true;
}

QString TfrmSQLGeneration::BuildStatement()
{
    sqlgen::Request r;
    r.kind = sqlgen::Kind(QueryTypeIndex());
    r.owner = FOwnerName;
    r.tables = FTables;
    r.aliases = FAliases;
    r.columns = r.kind == sqlgen::skDelete ? QList<TColumnInfo>() : checkedColumns();
    // Leaves out text that may still sit in a hidden list from an earlier choice of kind.
    if (r.kind != sqlgen::skInsert) r.where = memoLines(mmWhere);
    if (r.kind == sqlgen::skSelect) r.orderBy = memoLines(mmOrderBy);
    // None of the named tables could be read. The check comes before the cursor change, so nothing
    // has to be restored.
    if (FTables.isEmpty()) return QString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Keeps the lines as built; the caller receives the formatted text.
    FStatement = BuildLines(r);
    const QString text = FormatLines(FStatement);
    QApplication::restoreOverrideCursor();
    return text;
}

void TfrmSQLGeneration::btnOKClick()
{
    try {
        // A refused check leaves the dialog open with its input unchanged, as does an exception,
        // which is shown as a message.
        if (!CheckInput()) return;
        QApplication::clipboard()->setText(BuildStatement());
        ShowMsg(QStringLiteral("クリップボードにコピーしました。"), 0);
        accept();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
}

void TfrmSQLGeneration::btnSendToEditorClick()
{
    try {
        if (!CheckInput()) return;
        const QString text = BuildStatement();
        // An empty text means there was no table to build from, and no editor is opened for it.
        if (!text.isEmpty() && frmMain) frmMain->NewSQLEditor(text);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
    accept();
}

void TfrmSQLGeneration::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 70);
}

namespace zelvar::browser {

SQLGenerationRunner setSQLGenerationRunner(SQLGenerationRunner r)
{
    // Copied before the replacement, so the caller can hand it back later to restore the former
    // behaviour. An empty runner brings back the plain modal run.
    SQLGenerationRunner old = sqlGenerationRunner();
    sqlGenerationRunner() = r ? std::move(r) : [](TfrmSQLGeneration* d) { return d->exec(); };
    return old;
}

void registerSQLGenerationDialog()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        // Lives on the stack for one modal run. Owner and table names are set before the runner is
        // called because the first show reads the tables from them. The runner's result is passed
        // on to the opener.
        TfrmSQLGeneration dialog(args.owner);
        dialog.SetOwnerName(args.objectOwner);
        dialog.SetObjectName(args.objectName);
        frmSQLGeneration = &dialog;
        const int result = sqlGenerationRunner()(&dialog);
        frmSQLGeneration = nullptr;
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmSQLGeneration"), std::move(cls));
}

} // namespace zelvar::browser

/*
 * Builds four dialogs around the instance's memory, parameters and redo logs: a coloured list of
 * SGA components, a prompt for a new parameter value, a form that adds a redo log group or member,
 * and a day's log switches as charts and a list. The SGA list and the proposal for a new redo
 * group are read from the dictionary through runReader. The redo form turns its fields into a
 * single statement, which its SQL button displays and Apply or OK executes. The parameter prompt
 * executes nothing and only hands its text back through NewValue. OptSizeUnit is a shared setting:
 * the SGA dialog writes it, and the redo form reads it to preselect its size unit.
 */
#include "dba/DatabaseInfoDialogs.h"
#include "dba/DatabaseInfoFigures.h"

#include "components/ListViewEx.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/RedoLogs.h"
#include "core/Settings.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <cmath>

using namespace zelvar::core;

namespace {

// Draws the style's standard icon into a fixed 16x16 pixmap, so the lists and the toolbar show one
// size whatever sizes the style offers. It asks QApplication for the style, so the application
// object must exist.
QIcon smallIcon(QStyle::StandardPixmap kind)
{
    return QIcon(QApplication::style()->standardIcon(kind).pixmap(16, 16));
}

// Sets up the flat, read-only list that both list dialogs use. With a null parent the list has no
// owner until the caller puts it into a layout, as TfrmLogSwitch does.
TListViewEx* reportList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* list = new TListViewEx(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row or cell selection follows the user's setting at the moment the list is created; a later
    // change of OptRowSelect does not reach an open dialog.
    list->setSelectionBehavior(OptRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The custom policy makes the list emit customContextMenuRequested, which is the signal
    // addListMenu opens its menu on.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// "すべてを選択" and "リストのコピー" of a list, shown by the selection.
void addListMenu(QDialog* dialog, TListViewEx* list, bool toggleAll)
{
    // The dialog owns the menu and is also the context object of the connections below, so the
    // captured list pointer must stay valid as long as the dialog does.
    auto* menu = new QMenu(dialog);
    QAction* all = menu->addAction(QStringLiteral("すべてを選択"));
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QAction* copy = menu->addAction(QStringLiteral("リストのコピー"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QObject::connect(all, &QAction::triggered, dialog, [list, toggleAll] {
        // With toggleAll set, the action clears the selection when every top-level row is already
        // selected; without it, the action can only select.
        if (toggleAll && list->selectedItems().size() == list->topLevelItemCount())
            list->clearSelection();
        else
            list->selectAll();
    });
    QObject::connect(copy, &QAction::triggered, dialog, [list] {
        if (frmMain) frmMain->CopyListViewText(list);
    });
    QObject::connect(list, &QWidget::customContextMenuRequested, dialog, [=](const QPoint& at) {
        // The items are shown or hidden afresh each time the menu opens. With 5 rows and 2
        // selected both appear, with none selected only the select-all item appears, and with all
        // 5 selected only the copy item does.
        const int selected = int(list->selectedItems().size());
        all->setVisible(selected < list->topLevelItemCount());
        copy->setVisible(selected > 0);
        // The signal gives the position in viewport coordinates, so it is mapped from the viewport
        // and not from the list, whose header would shift it.
        menu->popup(list->viewport()->mapToGlobal(at));
    });
}

} // namespace

// --- SGA details -----------------------------------------------------------------------------

TfrmDetailsSGA::TfrmDetailsSGA(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDetailsSGA"));
    setWindowTitle(QStringLiteral("詳細の表示"));
    auto* box = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("サイズ単位："), this));
    cmbSize = new QComboBox(this);
    cmbSize->addItems({QStringLiteral("MB"), QStringLiteral("KB")});
    // Index 0 is MB and index 1 is KB; a setting other than 0 is shown as KB.
    cmbSize->setCurrentIndex(OptSizeUnit == 0 ? 0 : 1);
    top->addWidget(cmbSize);
    box->addLayout(top);
    lvSGAStatus = reportList(
        this, "lvSGAStatus",
        {QStringLiteral("SGAコンポーネント名"), QStringLiteral("SGA構成要素"), QStringLiteral("サイズ")});
    lvSGAStatus->setColumnWidth(0, 170);
    lvSGAStatus->setColumnWidth(1, 200);
    // The filter handles Ctrl+A and Ctrl+L while the list has the focus.
    lvSGAStatus->installEventFilter(this);
    lvSGAStatus->OnCustomSort = [](QObject*, int col, const QString& a, const QString& b, int& res,
                                   bool& handled) {
        if (col != 2) return;
        const double x = QString(a).remove(QLatin1Char(',')).toDouble(),
                     y = QString(b).remove(QLatin1Char(',')).toDouble();
        res = x < y ? -1 : x > y ? 1 : 0;
        handled = true;
    };
    if (OptShowGridLines)
        lvSGAStatus->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    box->addWidget(lvSGAStatus, 1);
    btnClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    box->addWidget(btnClose, 0, Qt::AlignRight);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex above does
    // not trigger a read. The choice goes into the shared setting before the list is read again,
    // and it stays in force after the dialog closes.
    connect(cmbSize, &QComboBox::activated, this, [this](int index) {
        OptSizeUnit = index == 0 ? 0 : 1;
        ReadList();
    });
    addListMenu(this, lvSGAStatus, true);
    resize(550, 700);
    // The first read comes last because ReadList needs the list widget to exist.
    ReadList();
}

// Rebuilds the list from V$SGASTAT. It is called once by the constructor and again after each
// choice of a size unit, so it clears the old rows first; any selection is lost with them.
void TfrmDetailsSGA::ReadList()
{
    lvSGAStatus->clear();
    const QIcon icon = smallIcon(QStyle::SP_DriveHDIcon);
    runReader(2, QStringLiteral("SGA構成要素取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral(
                          "/* Zelvar */ SELECT POOL, NAME, BYTES FROM V$SGASTAT\r\nORDER BY POOL DESC, NAME"),
                      {}, {});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // Constructing the item with the list as parent appends it at once and hands it over
            // to the list, so nothing here has to delete it.
            auto* item = new QTreeWidgetItem(lvSGAStatus);
            item->setIcon(0, icon);
            const QString pool = fieldText(q, QStringLiteral("POOL")),
                          name = fieldText(q, QStringLiteral("NAME"));
            item->setText(0, pool);
            item->setText(1, name);
            item->setText(2, FormatByteSize(fieldFloat(q, QStringLiteral("BYTES"))));
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            // the colours of the chart's slices
            QColor fore, back;
            // The names are compared in upper case so that the dictionary's spelling does not
            // matter. The three component names are tested before the pools, so a row with one of
            // those names takes its colour whatever pool it belongs to.
            const QString n = name.toUpper(), p = pool.toUpper();
            if (n == QLatin1String("FIXED_SGA"))
                fore = Qt::white, back = Qt::blue;
            else if (n == QLatin1String("BUFFER_CACHE"))
                fore = Qt::black, back = Qt::white;
            else if (n == QLatin1String("LOG_BUFFER"))
                fore = Qt::black, back = Qt::yellow;
            else if (p == QLatin1String("SHARED POOL"))
                fore = Qt::black, back = QColor(0xFF, 0x00, 0xFF);
            else if (p == QLatin1String("LARGE POOL"))
                fore = Qt::white, back = Qt::red;
            else if (p == QLatin1String("JAVA POOL"))
                fore = Qt::black, back = QColor(0x00, 0xFF, 0x00);
            else if (p == QLatin1String("STREAMS POOL"))
                fore = Qt::white, back = QColor(0x00, 0x80, 0x80);
            // A default-constructed QColor is invalid, so a row that matched no branch keeps the
            // list's normal colours. The branches set fore and back together, which is why testing
            // one of them is enough.
            if (fore.isValid())
                for (int c = 0; c < 3; ++c) {
                    item->setForeground(c, fore);
                    item->setBackground(c, back);
                }
        }
    });
    // Focus goes to the list only when it has rows, so that the keys handled in eventFilter work
    // straight away.
    if (lvSGAStatus->topLevelItemCount() > 0) lvSGAStatus->setFocus();
}

// Gives the list its Ctrl+A and Ctrl+L keys without the menu being open. Ctrl+A toggles between
// everything and nothing, and Ctrl+L copies. Returning true keeps a handled key from the list
// itself; other events go on to QDialog.
bool TfrmDetailsSGA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvSGAStatus && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_A) {
                if (lvSGAStatus->selectedItems().size() == lvSGAStatus->topLevelItemCount())
                    lvSGAStatus->clearSelection();
                else
                    lvSGAStatus->selectAll();
                return true;
            }
            if (key->key() == Qt::Key_L) {
                if (frmMain) frmMain->CopyListViewText(lvSGAStatus);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- parameter change ------------------------------------------------------------------------

TfrmChgPara::TfrmChgPara(const QString& parameter, const QString& value, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmChgPara"));
    setWindowTitle(QStringLiteral("初期化パラメータの変更"));
    auto* box = new QVBoxLayout(this);
    lblComments = new QLabel(parameter + QStringLiteral(" の新しい値を設定してください｡"), this);
    box->addWidget(lblComments);
    InpChenged = new QLineEdit(value, this);
    InpChenged->setObjectName(QStringLiteral("InpChenged"));
    InpChenged->setMinimumWidth(320);
    box->addWidget(InpChenged);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    // OK starts disabled although the field already holds the current value, since an unchanged
    // value needs no statement.
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    box->addLayout(buttons);
    // Connected after the field was filled, so the initial value does not enable OK. From then on
    // each change does, as long as some text is left; typing the old value back still counts as a
    // change.
    connect(InpChenged, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnOK->setEnabled(!t.isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (!InpChenged->text().isEmpty()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the text exactly as typed, with leading and trailing blanks kept. It means something
// only after the dialog was accepted, and must be read while the dialog still exists.
QString TfrmChgPara::NewValue() const
{
    return InpChenged->text();
}

// --- new redo log file -----------------------------------------------------------------------

TfrmCreateREDOLogfile::TfrmCreateREDOLogfile(int group, int size, const QString& memberFile, QWidget* owner)
    : QDialog(owner), FGroup(group)
{
    setObjectName(QStringLiteral("frmCreateREDOLogfile"));
    setWindowTitle(QStringLiteral("新規REDOログ・ファイル"));
    auto* box = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    auto* general = new QWidget;
    auto* gv = new QVBoxLayout(general);
    auto* groupRow = new QFormLayout;
    InpGroupNo = new QLineEdit(general);
    InpGroupNo->setObjectName(QStringLiteral("InpGroupNo"));
    InpGroupNo->setMaximumWidth(80);
    groupRow->addRow(QStringLiteral("グループ番号(&G)"), InpGroupNo);
    gv->addLayout(groupRow);
    auto* members = new QGroupBox(QStringLiteral(" REDOログ・グループメンバー "), general);
    auto* form = new QFormLayout(members);
    InpFileName = new QLineEdit(members);
    InpFileName->setObjectName(QStringLiteral("InpFileName"));
    InpFileName->setMinimumWidth(380);
    form->addRow(QStringLiteral("ファイル名(&N)"), InpFileName);
    auto* sizeRow = new QHBoxLayout;
    InpSize = new QLineEdit(members);
    InpSize->setObjectName(QStringLiteral("InpSize"));
    InpSize->setMaximumWidth(100);
    cmbBytes = new QComboBox(members);
    cmbBytes->addItems({QStringLiteral("MB"), QStringLiteral("KB")});
    sizeRow->addWidget(InpSize);
    sizeRow->addWidget(cmbBytes);
    sizeRow->addStretch(1);
    form->addRow(QStringLiteral("サイズ(&S)"), sizeRow);
    cbReuse = new QCheckBox(QStringLiteral("ファイルの再利用"), members);
    form->addRow(cbReuse);
    lblReuse = new QLabel(QStringLiteral("※ファイルの内容は､失われますので注意してください！"), members);
    lblReuse->setStyleSheet(QStringLiteral("color: red;"));
    lblReuse->hide();
    form->addRow(lblReuse);
    gv->addWidget(members);
    gv->addStretch(1);
    pages->addTab(general, QStringLiteral("  一般  "));
    box->addWidget(pages, 1);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnAPPLY = new QPushButton(QStringLiteral("適用(&A)"), this);
    btnAPPLY->setEnabled(false);
    btnSQL = new QPushButton(QStringLiteral("ＳＱＬ表示(&S)..."), this);
    btnClose = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    // The dialog has no help page.
    btnHelp->setEnabled(false);
    buttons->addWidget(btnSQL);
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnAPPLY, btnClose, btnHelp})
        buttons->addWidget(b);
    box->addLayout(buttons);

    // A negative group asks for a new group, and a value of 0 or more adds a member to that group.
    // FGroup keeps the choice for Statement.
    if (group < 0) {
        setWindowTitle(QStringLiteral("新規REDOログ・グループ"));
        runReader(2, QStringLiteral("ﾛｸﾞ･ﾌｧｲﾙ最終値取得(SELECT)"), [&](TOCIQuery& q) {
            prepareReader(
                q,
                QStringLiteral("/* Zelvar */ SELECT\r\n  GROUP#,\r\n  MEMBER\r\nFROM\r\n  V$LOGFILE\r\nORDER "
                               "BY\r\n  GROUP# DESC"),
                {}, {});
            q.Open();
            // Without a row there is nothing to derive a proposal from; the fields stay empty, and
            // CheckInput refuses them until the user has filled them in.
            if (q.Eof()) return;
            // The query sorts by group number in descending order, so the first row holds the
            // highest one: if that is 3, group 4 is proposed, and the file name is derived from
            // that row's member.
            const int next = fieldInt(q, QStringLiteral("GROUP#")) + 1;
            InpGroupNo->setText(QString::number(next));
            InpFileName->setText(
                zelvar::dba::ProposedRedoFileName(next, fieldText(q, QStringLiteral("MEMBER"))));
            InpSize->setText(QStringLiteral("1024"));
            // Index 1 is KB, so the proposed size is 1024 KB.
            cmbBytes->setCurrentIndex(1);
        });
        InpGroupNo->selectAll();
        InpGroupNo->setFocus();
    } else {
        setWindowTitle(QStringLiteral("新規REDOログ・メンバー"));
        InpGroupNo->setText(QString::number(group));
        InpFileName->setText(memberFile);
        // The size is shown without conversion under the unit in OptSizeUnit, so the caller must
        // pass it in that unit already. It is for information only: the member statement does not
        // use it.
        InpSize->setText(QString::number(size));
        cmbBytes->setCurrentIndex(OptSizeUnit == 0 ? 0 : 1);
        // Group and size are fixed by the existing group, so only the file name and the reuse
        // option can be edited for a member.
        for (QWidget* w : std::initializer_list<QWidget*>{InpGroupNo, InpSize, cmbBytes})
            w->setEnabled(false);
        InpFileName->selectAll();
        InpFileName->setFocus();
    }
    btnAPPLY->setEnabled(false);
    // Only the two numeric fields get the key filter; the file name takes any character.
    for (QLineEdit* e : {InpGroupNo, InpSize})
        e->installEventFilter(this);
    // textEdited reports only changes made by the user, so filling the fields from code does not
    // count as an edit and leaves Apply disabled.
    for (QLineEdit* e : {InpGroupNo, InpFileName, InpSize})
        connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(cmbBytes, &QComboBox::activated, this, [this] { changed(); });
    connect(cbReuse, &QCheckBox::clicked, this, [this] { changed(); });
    connect(btnAPPLY, &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { OkClick(); });
    // Goes through close() and not reject(), so that closeEvent can ask about changes that were
    // not applied.
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // Shows the statement without executing it, after the same input check that Execute makes.
    connect(btnSQL, &QPushButton::clicked, this, [this] {
        if (CheckInput() && frmMain) frmMain->ShowScriptDialog(QString(), QString(), -1, {Statement()});
    });
}

// Called for each edit by the user. The enabled state of Apply doubles as the dialog's flag for
// unapplied changes: OkClick and closeEvent both test it, so code that enables or disables the
// button also decides whether a statement is run or a question asked.
void TfrmCreateREDOLogfile::changed()
{
    lblReuse->setVisible(cbReuse->isChecked());
    btnAPPLY->setEnabled(true);
}

// Limits typing in the group number and the size to digits and the point, with a beep for a
// refused key. It looks at key presses only and does not check the resulting text.
bool TfrmCreateREDOLogfile::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == InpGroupNo || watched == InpSize) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        const QString text = key->text();
        // Keys without text, such as the arrows, must pass or the cursor could not be moved.
        // Ctrl+C and Ctrl+X are listed by name because their text can be a control character,
        // which is neither empty nor a digit.
        const bool allowed =
            (text.size() == 1 && (text[0].isDigit() || text[0] == QLatin1Char('.'))) ||
            key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            (control && (key->key() == Qt::Key_C || key->key() == Qt::Key_X)) || text.isEmpty();
        if (!allowed) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Checks that group number, file name and size are all filled in; blanks alone count as empty. It
// stops at the first gap, names the field in a message and moves the focus there. Whether the
// values make sense is not examined here.
bool TfrmCreateREDOLogfile::CheckInput()
{
    const struct {
        QLineEdit* edit;
        const char* name;
    } fields[] = {{InpGroupNo, "グループ番号"}, {InpFileName, "ファイル名"}, {InpSize, "サイズ"}};
    for (const auto& f : fields)
        if (f.edit->text().trimmed().isEmpty()) {
            ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QString::fromUtf8(f.name)), 2);
            f.edit->setFocus();
            return false;
        }
    return true;
}

// Builds the statement from the current fields, trimmed, without changing anything, so the SQL
// button and Execute get the same text for the same input. A new group takes all the fields, with
// true for the unit when MB is selected; a member takes only file name, reuse option and group
// number.
QString TfrmCreateREDOLogfile::Statement() const
{
    if (FGroup < 0)
        return zelvar::dba::AddRedoGroupStatement(InpGroupNo->text().trimmed(), InpFileName->text().trimmed(),
                                                  InpSize->text().trimmed(), cmbBytes->currentIndex() == 0,
                                                  cbReuse->isChecked());
    return zelvar::dba::AddRedoMemberStatement(InpFileName->text().trimmed(), cbReuse->isChecked(),
                                               InpGroupNo->text().trimmed());
}

// Checks the input, runs the statement, and only on success writes the event log entry and tells
// the user. The result is false for missing input as well as for a failed statement, and the
// callers then leave Apply enabled so that the user can correct the fields and try again. It does
// not test ReadOnlyLogon; ApplyClick and OkClick do that before they call it.
bool TfrmCreateREDOLogfile::Execute()
{
    if (!CheckInput()) return false;
    if (!ExecuteStatements({Statement()}, QStringLiteral("ALTER DATABASE"), 2)) return false;
    WriteEventLog(0, QStringLiteral("ALTER DATABASE"),
                  QStringLiteral("REDOログ・ファイルを追加しました。(%1/%2)")
                      .arg(InpGroupNo->text().trimmed(), InpFileName->text().trimmed()));
    zelvar::platform::messageBox(QStringLiteral("REDOログ・ファイルを追加しました。"), QStringLiteral("確認"),
                                 zelvar::platform::MB_OK | zelvar::platform::MB_ICONINFORMATION, this);
    return true;
}

static const QString kReadOnlyMessage =
    QStringLiteral("読み取り専用でログインされています！\r\nデータを変更することはできません。");

void TfrmCreateREDOLogfile::ApplyClick()
{
    if (ReadOnlyLogon) {
        ShowMsg(kReadOnlyMessage, 2);
        return;
    }
    // Disabling Apply after a success marks the input as done, so a following OK closes the dialog
    // without adding the same file a second time.
    if (Execute()) btnAPPLY->setEnabled(false);
}

// Executes only when there are unapplied changes, then accepts. If Execute fails the dialog stays
// open with the input intact. When nothing was edited, or the edits were already applied, it
// closes without running a statement.
void TfrmCreateREDOLogfile::OkClick()
{
    if (ReadOnlyLogon) {
        ShowMsg(kReadOnlyMessage, 2);
        return;
    }
    if (btnAPPLY->isEnabled()) {
        if (!Execute()) return;
        btnAPPLY->setEnabled(false);
    }
    // Set before accept() so that a close event on the way out passes closeEvent without a
    // question.
    FClosing = true;
    accept();
}

// Asks about unapplied changes before the dialog closes. It closes without asking when OkClick has
// finished, when nothing is pending, or on a read-only logon, where the changes could not be
// executed anyway.
void TfrmCreateREDOLogfile::closeEvent(QCloseEvent* event)
{
    if (FClosing || !btnAPPLY->isEnabled() || ReadOnlyLogon) {
        QDialog::closeEvent(event);
        return;
    }
    // No is the default answer, so without a main window to ask the dialog simply closes and the
    // changes are dropped.
    int button = zelvar::platform::IDNO;
    if (frmMain) frmMain->AskCompileChanges(windowTitle(), button);
    if (button == zelvar::platform::IDCANCEL) {
        event->ignore();
        return;
    }
    if (button == zelvar::platform::IDYES) {
        // The close is refused first and left to OkClick, which accepts the dialog after a
        // success. If the statement fails, the dialog therefore stays open.
        event->ignore();
        OkClick();
        return;
    }
    QDialog::closeEvent(event);
}

// --- log switch details ----------------------------------------------------------------------

TfrmLogSwitch::TfrmLogSwitch(int thread, const QString& date, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmLogSwitch"));
    setWindowTitle(QStringLiteral("ログスイッチ発生詳細 - %1# %2").arg(thread).arg(date));
    auto* box = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    auto* btnEnd = new QToolButton(bar);
    btnEnd->setText(QStringLiteral("終了(&E)"));
    btnEnd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnEnd->setIcon(smallIcon(QStyle::SP_DialogCloseButton));
    bar->addWidget(btnEnd);
    box->addWidget(bar);
    connect(btnEnd, &QToolButton::clicked, this, &QDialog::accept);
    auto* pages = new QTabWidget(this);
    box->addWidget(pages, 1);

    // These calls must come before the charts and rows below, which are built from
    // LogSwitchHourList. The list is shared by the program and not owned by this dialog, so a
    // second call for another day would replace what this one reads.
    InitLogSwitchHours(thread, date);
    GetLogSwitchesByHour(thread, date);
    GetLogSwitchIntervals(thread, date);

    QStringList hours;
    for (int h = 0; h < 24; ++h)
        hours << QString::number(h);
    // Puts a series into a chart with the 24 hours as categories. The series and both axes have to
    // be added to the chart before attachAxis can link them. The vertical axis is returned with
    // the view because its range depends on the data. The view owns the chart, and the chart owns
    // the series and axes.
    auto makeChart = [&](const QString& title, QAbstractSeries* series) {
        auto* chart = new QChart;
        chart->setTitle(title);
        chart->legend()->hide();
        chart->addSeries(series);
        auto* x = new QBarCategoryAxis;
        x->append(hours);
        auto* y = new QValueAxis;
        y->setLabelFormat(QStringLiteral("%.0f"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        auto* view = new QChartView(chart);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(220);
        return std::make_pair(view, y);
    };
    TimeSet = new QBarSet(QStringLiteral("発生件数"));
    TimeSet->setColor(Qt::red);
    auto* bars = new QBarSeries;
    bars->append(TimeSet);
    IntervalSeries = new QLineSeries;
    IntervalSeries->setColor(Qt::blue);
    IntervalSeries->setPointsVisible(true);
    IntervalSeries->setMarkerSize(6);
    // Starting at 1 and not 0 keeps both vertical axes from collapsing to an empty range on a day
    // without switches.
    double maxCount = 1, maxInterval = 1;
    // Created without a parent because its tab page does not exist yet; adding it to that page's
    // layout further down gives it an owner.
    lvLogSwitch = reportList(nullptr, "lvLogSwitch",
                             {QStringLiteral("スレッド#"), QStringLiteral("日　付"), QStringLiteral("時間"),
                              QStringLiteral("発生件数"), QStringLiteral("最小間隔")});
    const QIcon icon = smallIcon(QStyle::SP_BrowserReload);
    for (const TLogSwitchTimeInfo& h : LogSwitchHourList) {
        // A bar takes its place from the order of the appends, while the line below uses the hour
        // itself. The two charts agree only if the list holds one entry for each hour, in order
        // from 0 to 23.
        TimeSet->append(h.Count);
        IntervalSeries->append(h.Hour + 0.0, h.Interval);
        maxCount = std::max<double>(maxCount, h.Count);
        maxInterval = std::max(maxInterval, h.Interval);
        auto* item = new QTreeWidgetItem(lvLogSwitch);
        item->setIcon(0, icon);
        item->setText(0, QString::asprintf("%7d", h.Thread));
        item->setText(1, h.Date);
        item->setText(2, QString::number(h.Hour));
        item->setText(3, QString::number(h.Count));
        item->setText(4, FormatFloat(QStringLiteral("#,##0.00"), h.Interval));
        for (int c : {2, 3, 4})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    auto* graphs = new QWidget;
    auto* gv = new QVBoxLayout(graphs);
    auto [timeView, timeAxis] = makeChart(QStringLiteral("発生件数(時間別)"), bars);
    // whole numbers of switches on the axis
    const int top = int(std::ceil(maxCount));
    timeAxis->setRange(0, top);
    // Up to ten switches there is one tick for each: a peak of 4 gives the range 0 to 4 with 5
    // ticks. Above ten the number of ticks stays at 11.
    timeAxis->setTickCount(std::min(top, 10) + 1);
    lsTime = timeView;
    // the line's points sit on the hour categories 0 .. 23
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("最小間隔"));
    chart->legend()->hide();
    chart->addSeries(IntervalSeries);
    auto* x = new QValueAxis;
    x->setRange(0, 23);
    // 24 ticks over the range 0 to 23 put one on each full hour.
    x->setTickCount(24);
    x->setLabelFormat(QStringLiteral("%.0f"));
    auto* y = new QValueAxis;
    // A tenth of headroom keeps the highest point off the upper edge: a peak of 30 gives an axis
    // up to 33.
    y->setRange(0, maxInterval * 1.1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    IntervalSeries->attachAxis(x);
    IntervalSeries->attachAxis(y);
    lsInterval = new QChartView(chart);
    lsInterval->setRenderHint(QPainter::Antialiasing);
    lsInterval->setMinimumHeight(220);
    gv->addWidget(lsTime);
    gv->addWidget(lsInterval);
    pages->addTab(graphs, QStringLiteral(" グラフ表示 "));
    auto* listPage = new QWidget;
    auto* lv = new QVBoxLayout(listPage);
    lv->addWidget(lvLogSwitch);
    pages->addTab(listPage, QStringLiteral(" 一覧表表示 "));
    // Called without the toggle, so here the menu item only selects.
    addListMenu(this, lvLogSwitch, false);
    resize(760, 600);
}

// Empties the shared hour list that the constructor had filled. The charts and rows hold their own
// copies of the figures, so nothing on screen depends on it by then.
TfrmLogSwitch::~TfrmLogSwitch()
{
    ClearLogSwitchHourList();
}

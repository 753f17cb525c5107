/*
 * Runs the logon dialog: it lists the saved connections, fills the input fields from the chosen
 * one and hands the typed values to the program through the Current globals. The constructor
 * builds the controls and reads the stored list and sizes; the first show fills the list and
 * selects the entry of the current user and server. Row 0 is kept for a new connection, so row n
 * stands for LogonList[n - 1]. Connecting changes LogonList in memory; FormDestroy saves it, after
 * an accepted logon or a change made from the pop-up menu.
 */
#include "DBConnect.h"

#include "HelpBinding.h"
#include "UpperCaseValidator.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "core/SettingsValues.h"
#include "platform/TextCodec.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

TfrmDBConnect* frmDBConnect = nullptr;

namespace {

const QString kLogon = QStringLiteral("Logon");
const QString kNormal = QStringLiteral("Normal");
constexpr int kColumnCount = 5;
// Pixels, in column order: user, database, comment, use count, last logon. They apply when the
// file holds no width, and FormCreate may still widen them.
constexpr int kDefaultColumnWidths[kColumnCount] = {125, 125, 150, 65, 65};

// The pictures of the list: the new-connection item, a saved connection and the
// two sort marks of the column headers.
QIcon listImage(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: // new connection: a plug with a plus
        p.setBrush(QColor(0x2e, 0x7d, 0x32));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 12, 12);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(8, 5, 8, 11);
        p.drawLine(5, 8, 11, 8);
        break;
    case 1: // saved connection: a database drum
        p.setPen(QColor(0x1e, 0x4f, 0x8a));
        p.setBrush(QColor(0x64, 0x95, 0xd6));
        p.drawRect(3, 4, 10, 9);
        p.drawEllipse(3, 1, 10, 5);
        p.drawEllipse(3, 11, 10, 4);
        break;
    case 2:   // descending
    case 3: { // ascending
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::darkGray);
        const QPolygon down({QPoint(4, 6), QPoint(12, 6), QPoint(8, 11)});
        const QPolygon up({QPoint(4, 11), QPoint(12, 11), QPoint(8, 6)});
        p.drawPolygon(index == 2 ? down : up);
        break;
    }
    // An unknown index gives an empty, fully transparent picture.
    default:
        break;
    }
    return QIcon(pixmap);
}

// Compares two texts by their Shift-JIS bytes, as the saved list was always ordered.
bool bytesLess(const QString& a, const QString& b)
{
    // This order can differ from the Unicode one: 亜 is 88 9F and 一 is 88 EA in Shift-JIS, so 亜
    // comes first here although its code point U+4E9C is above U+4E00.
    return zelvar::platform::toSjis(a) < zelvar::platform::toSjis(b);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// Ignores case in both parts and returns the first match, or -1 when there is none or the list is
// empty. FormShow relies on the -1, which turns into row 0 when 1 is added.
int FindLogonItem(const QString& user, const QString& server)
{
    const QString u = user.toUpper();
    const QString s = server.toUpper();
    for (int i = 0; i < LogonList.size(); ++i)
        if (LogonList[i]->user.toUpper() == u && LogonList[i]->server.toUpper() == s) return i;
    return -1;
}

// An exact, case-sensitive match on the user alone. When a user is saved with several databases,
// the first in the present order of LogonList wins.
int FindLogonItemByUser(const QString& user)
{
    for (int i = 0; i < LogonList.size(); ++i)
        if (LogonList[i]->user == user) return i;
    return -1;
}

namespace zelvar::shell {

// Reorders LogonList itself, so indexes taken before the call no longer hold and the rows must be
// built again after it, as FillConnectionList does. The sort is stable: equal entries keep their
// former order.
void sortLogonList(int sortType)
{
    auto less = [sortType](const std::shared_ptr<TSortRec>& a, const std::shared_ptr<TSortRec>& b) {
        switch (sortType) {
        case 1:
            return bytesLess(a->user, b->user);
        case 2:
            return bytesLess(a->server, b->server);
        case 3:
            return bytesLess(a->comment, b->comment);
        case 4:
            // Descending, unlike the three texts above: 12 uses come before 3.
            return a->useCount > b->useCount;
        case 5:
            // The operands are swapped for descending order. The times are compared as text, so
            // the latest comes first as long as they are written year first with padded digits.
            return bytesLess(b->lastLogon, a->lastLogon);
        // An unknown sort type calls all entries equal, which in a stable sort leaves the order as
        // it was.
        default:
            return false;
        }
    };
    std::stable_sort(LogonList.begin(), LogonList.end(), less);
}

} // namespace zelvar::shell

// buildForm must come first: FormCreate measures the list's font and header and may put a
// validator on the password box.
TfrmDBConnect::TfrmDBConnect(QWidget* owner) : QDialog(owner)
{
    buildForm();
    FormCreate();
}

TfrmDBConnect::~TfrmDBConnect()
{
    FormDestroy();
}

// Creates the controls, connects the signals and sets the places that do not depend on the window
// width. The event filter goes on at the very end, because findChildren sees only what exists by
// then, including nested widgets such as the line edits inside the combo boxes.
void TfrmDBConnect::buildForm()
{
    setObjectName(QStringLiteral("frmDBConnect"));
    setWindowTitle(QStringLiteral("ログオン"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // The white header.
    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setAutoFillBackground(true);
    QPalette headerPalette = pnlHeader->palette();
    headerPalette.setColor(QPalette::Window, Qt::white);
    headerPalette.setColor(QPalette::WindowText, Qt::black);
    pnlHeader->setPalette(headerPalette);
    auto* headerLayout = new QVBoxLayout(pnlHeader);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    auto* title = makeLabel(pnlHeader, "lblTitle", QStringLiteral("データベースに接続します。"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headerLayout->addWidget(title);
    headerLayout->addWidget(
        makeLabel(pnlHeader, "lblGuide",
                  QStringLiteral("データベースを指定し、接続ボタン （ または "
                                 "<span style=\"border:1px solid gray;\">&nbsp;F9&nbsp;</span>"
                                 "） を押して下さい。")));
    layout->addWidget(pnlHeader);

    // The saved connections.
    lvConnect = new QTreeWidget(this);
    lvConnect->setObjectName(QStringLiteral("lvConnect"));
    lvConnect->setColumnCount(kColumnCount);
    lvConnect->setHeaderLabels({QStringLiteral("ユーザー名"), QStringLiteral("データベース"),
                                QStringLiteral("コメント"), QStringLiteral("接続回数"),
                                QStringLiteral("最終ログオン")});
    lvConnect->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    lvConnect->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    // The headers do not react to clicks; the sort order is chosen in the pop-up menu.
    lvConnect->header()->setSectionsClickable(false);
    lvConnect->header()->setStretchLastSection(false);
    lvConnect->setRootIsDecorated(false);
    lvConnect->setItemsExpandable(false);
    lvConnect->setSelectionMode(QAbstractItemView::SingleSelection);
    lvConnect->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvConnect->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvConnect->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvConnect, 1);

    // The input panel; its controls are placed by the layout rule of FormResize.
    pnlInput = new QWidget(this);
    pnlInput->setObjectName(QStringLiteral("pnlInput"));
    layout->addWidget(pnlInput);

    lblUserName = makeLabel(pnlInput, "lblUserName", QStringLiteral("ユーザＩＤ"));
    cmbUserName = new QComboBox(pnlInput);
    cmbUserName->setObjectName(QStringLiteral("cmbUserName"));
    cmbUserName->setEditable(true);
    // Typed text must not add itself to the drop-down, which mirrors LogonList and is rebuilt by
    // fillUserNames.
    cmbUserName->setInsertPolicy(QComboBox::NoInsert);
    cmbUserName->setValidator(new zelvar::shell::UpperCaseValidator(cmbUserName));
    lblPassword = makeLabel(pnlInput, "lblPassword", QStringLiteral("パスワード"));
    InpPassWord = new QLineEdit(pnlInput);
    InpPassWord->setObjectName(QStringLiteral("InpPassWord"));
    InpPassWord->setEchoMode(QLineEdit::Password);
    cbSavePass = new QCheckBox(QStringLiteral("保存"), pnlInput);
    cbSavePass->setObjectName(QStringLiteral("cbSavePass"));
    lblServerName = makeLabel(pnlInput, "lblServerName", QStringLiteral("データベース"));
    cmbServerName = new QComboBox(pnlInput);
    cmbServerName->setObjectName(QStringLiteral("cmbServerName"));
    cmbServerName->setEditable(true);
    cmbServerName->setInsertPolicy(QComboBox::NoInsert);
    lblAuthentMode = makeLabel(pnlInput, "lblAuthentMode", QStringLiteral("接続モード"));
    cmbAuthentMode = new QComboBox(pnlInput);
    cmbAuthentMode->setObjectName(QStringLiteral("cmbAuthentMode"));
    cmbAuthentMode->addItems({kNormal, QStringLiteral("SYSOPER"), QStringLiteral("SYSDBA")});
    lblComment = makeLabel(pnlInput, "lblComment", QStringLiteral("コメント"));
    InpDBComments = new QLineEdit(pnlInput);
    InpDBComments->setObjectName(QStringLiteral("InpDBComments"));
    cbAddList = new QCheckBox(QStringLiteral("接続先リストに登録する(&L)"), pnlInput);
    cbAddList->setObjectName(QStringLiteral("cbAddList"));
    cbAddList->setChecked(true);
    cbReadOnly = new QCheckBox(QStringLiteral("読み取り専用でログインする(&R)"), pnlInput);
    cbReadOnly->setObjectName(QStringLiteral("cbReadOnly"));
    btnOK = new QPushButton(QStringLiteral("接続(F9)"), pnlInput);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    QFont okFont = btnOK->font();
    okFont.setBold(true);
    btnOK->setFont(okFont);
    // The other three buttons have autoDefault off, so that none of them takes over as the default
    // button when it gets the focus.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), pnlInput);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), pnlInput);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    btnTest = new QPushButton(QStringLiteral("テスト接続(&T)"), pnlInput);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setAutoDefault(false);
    btnTest->setFocusPolicy(Qt::ClickFocus);

    // Fixed places; the widths and the button columns follow the window (FormResize).
    // The designed sizes are minimums: a larger font widens the label column and
    // heightens the rows, the buttons and the panel.
    const QList<QLabel*> labels = {lblUserName, lblPassword, lblServerName, lblAuthentMode, lblComment};
    const QList<QWidget*> boxes = {cmbUserName, InpPassWord, cmbServerName, cmbAuthentMode, InpDBComments};
    const int labelLeft = 12;
    int labelWidth = 0, boxHeight = 22;
    for (QLabel* label : labels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QWidget* box : boxes)
        boxHeight = std::max(boxHeight, box->sizeHint().height());
    // A widest label of 70 pixels gives max(100, 12 + 70 + 8) = 100, the designed place; one of 95
    // gives 115 and pushes the boxes to the right. Boxes 22 high make rows of 26, boxes 28 high
    // make rows of 32.
    const int boxLeft = std::max(100, labelLeft + labelWidth + 8);
    const int rowHeight = std::max(26, boxHeight + 4);
    for (int row = 0; row < labels.size(); ++row)
        labels[row]->setGeometry(labelLeft, 8 + row * rowHeight, boxLeft - labelLeft, boxHeight);
    for (int row = 0; row < boxes.size(); ++row)
        boxes[row]->setGeometry(boxLeft, 8 + row * rowHeight, 330, boxHeight);
    const int checkWidth = std::max({330, cbAddList->sizeHint().width(), cbReadOnly->sizeHint().width()});
    cbAddList->setGeometry(boxLeft, 8 + 5 * rowHeight, checkWidth, boxHeight);
    cbReadOnly->setGeometry(boxLeft, 8 + 6 * rowHeight, checkWidth, boxHeight);
    // Seven rows lie above the buttons, five boxes and two check boxes: with rows of 26 the top is
    // 8 + 182 + 4 = 194.
    FButtonTop = std::max(190, 8 + 7 * rowHeight + 4);
    FButtonSize = QSize(97, 26);
    // One common size for the three buttons, so that FormResize can place them at even steps.
    for (QPushButton* b : {btnOK, btnCancel, btnHelp})
        FButtonSize = FButtonSize.expandedTo(b->sizeHint());
    btnTest->setGeometry(labelLeft, FButtonTop, std::max(100, btnTest->sizeHint().width()),
                         FButtonSize.height());
    pnlInput->setFixedHeight(std::max(222, FButtonTop + FButtonSize.height() + 6));
    if (QLineEdit* edit = cmbUserName->lineEdit()) edit->setObjectName(QStringLiteral("cmbUserNameEdit"));
    // The labels of the password and the comment toggle the password's display.
    lblPassword->installEventFilter(this);
    // The loop at the end installs the filter on these labels again. Qt keeps one installation per
    // filter object, so a double click still toggles once.
    lblComment->installEventFilter(this);

    // The list's pop-up menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu* viewMenu = PopupMenu1->addMenu(QStringLiteral("表示形式(&V)"));
    auto* viewGroup = new QActionGroup(this);
    miViewIcon = viewMenu->addAction(QStringLiteral("アイコン(&V)"));
    miViewReport = viewMenu->addAction(QStringLiteral("一覧(&N)"));
    // The tag is captured as "tag = tag" because a structured binding cannot be captured by its
    // bare name before C++20.
    for (auto [action, tag] : {std::pair{miViewIcon, 1}, std::pair{miViewReport, 2}}) {
        action->setCheckable(true);
        action->setData(tag);
        viewGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, tag = tag] { ViewStyleClick(tag); });
    }
    QMenu* sortMenu = PopupMenu1->addMenu(QStringLiteral("ソート方法(&S)"));
    auto* sortGroup = new QActionGroup(this);
    miSortUser = sortMenu->addAction(QStringLiteral("ユーザー名でソートする"));
    miSortServer = sortMenu->addAction(QStringLiteral("データベースでソートする"));
    miSortComment = sortMenu->addAction(QStringLiteral("コメントでソートする"));
    miSortCount = sortMenu->addAction(QStringLiteral("接続回数でソートする"));
    miSortLastLogon = sortMenu->addAction(QStringLiteral("最終ログオンでソートする"));
    // The tags 1 to 5 are the sort types of sortLogonList, so the order of the actions in this
    // loop must match its cases. The signal is triggered, which setChecked does not emit; ticking
    // the items in PopupMenu1Popup therefore does not refill the list.
    int tag = 1;
    for (QAction* action : {miSortUser, miSortServer, miSortComment, miSortCount, miSortLastLogon}) {
        action->setCheckable(true);
        action->setData(tag);
        sortGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, tag] { SortTypeClick(tag); });
        ++tag;
    }
    PopupMenu1->addSeparator();
    miDelete = PopupMenu1->addAction(QStringLiteral("接続先リストから削除(&D)"));
    miDelete->setObjectName(QStringLiteral("miDelete"));
    connect(miDelete, &QAction::triggered, this, &TfrmDBConnect::DeleteItemClick);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmDBConnect::PopupMenu1Popup);
    connect(lvConnect, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(lvConnect->viewport()->mapToGlobal(pos)); });

    // A click on the row that is already current does not change the current item, so itemClicked
    // is needed as well to bring back the stored values after the fields were edited.
    connect(lvConnect, &QTreeWidget::itemClicked, this, [this] { LoadSelectedLogonItem(); });
    connect(lvConnect, &QTreeWidget::currentItemChanged, this, [this] { LoadSelectedLogonItem(); });
    // The row has been loaded by the first click. On the new-connection row the user name is
    // empty, and btnOKClick answers with its message.
    connect(lvConnect, &QTreeWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
    connect(cmbUserName, &QComboBox::editTextChanged, this, [this] { cmbUserNameChange(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmDBConnect::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmDBConnect::btnHelpClick);
    connect(btnTest, &QPushButton::clicked, this, &TfrmDBConnect::btnTestClick);

    // Key preview: the dialog sees every key first.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// --- Creation, showing, destruction ------------------------------------------------

void TfrmDBConnect::FormCreate()
{
    LoadLogonItems(ConfigFileName);
    int height = 435, width = 550;
    int columnWidths[kColumnCount];
    zelvar::core::withIniFile(ConfigFileName, [&](TCustomIniFile& ini) {
        height = ini.ReadInteger(kLogon, QStringLiteral("Height"), 435);
        // The default -1 marks that no width is stored yet; the first width is worked out below,
        // once the column widths are known.
        width = ini.ReadInteger(kLogon, QStringLiteral("Width"), -1);
        for (int i = 0; i < kColumnCount; ++i)
            columnWidths[i] =
                ini.ReadInteger(kLogon, QStringLiteral("ColumnsWidth%1").arg(i + 1), kDefaultColumnWidths[i]);
    });
    // No column is narrower than its caption, nor the last logon than a date and time.
    const QFontMetrics fm = lvConnect->fontMetrics();
    // The style's header margin counts for both sides of the text, with 8 pixels to spare.
    const int margin = 2 * lvConnect->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, lvConnect) + 8;
    for (int i = 0; i < kColumnCount; ++i) {
        int least = fm.horizontalAdvance(lvConnect->headerItem()->text(i)) + margin;
        if (i == 4)
            least = std::max(least, fm.horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + margin);
        if (i == 3) least = std::max(least, fm.horizontalAdvance(QStringLiteral("00000")) + margin);
        // A stored width can be raised but not lowered here: 40 against a least width of 70 gives
        // 70, while 90 stays 90.
        lvConnect->setColumnWidth(i, std::max(columnWidths[i], least));
    }
    // The first time the dialog is at least 550 pixels wide, and wide enough to show
    // every column of the list.
    if (width < 0) {
        // With a frame of 1, a scroll bar of 17 and the 4 spare pixels this starts at 23; the
        // default columns add 530, and the resulting 553 wins over 550.
        int columns =
            2 * lvConnect->frameWidth() + lvConnect->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
        for (int i = 0; i < kColumnCount; ++i)
            columns += lvConnect->columnWidth(i);
        width = std::max(550, columns);
    }
    // FLayoutActive is still false, so this does not lay out the input panel; FormShow does that.
    resize(width, height);
    if (PasswordCharCaseOf(OptSmallLetter) == ecUpperCase)
        InpPassWord->setValidator(new zelvar::shell::UpperCaseValidator(InpPassWord));
}

// Runs once, from the first showEvent. Selecting a row fires currentItemChanged, which loads the
// input fields, so the list has to be filled before that.
void TfrmDBConnect::FormShow()
{
    FillConnectionList();
    const int index = FindLogonItem(CurrentUser, CurrentServer);
    // Row 0 is the new connection, hence the + 1: index 2 is row 3, and -1 for "not found" becomes
    // row 0.
    QTreeWidgetItem* item = lvConnect->topLevelItem(index + 1);
    lvConnect->setCurrentItem(item ? item : lvConnect->topLevelItem(0));
    // Resize events were ignored until now, so the first layout is asked for directly; later ones
    // come through resizeEvent.
    FLayoutActive = true;
    FormResize();
}

// In the list view with a row selected, the list takes the focus for a moment and the fields are
// loaded again from that row; then the user name box gets the focus, as it does at once in the
// icon view.
void TfrmDBConnect::FormActivate()
{
    const bool iconView = LogonListViewStyle;
    QTreeWidgetItem* selected = lvConnect->currentItem();
    if (!iconView && selected) {
        lvConnect->scrollToItem(selected, QAbstractItemView::PositionAtTop);
        lvConnect->setFocus();
        LoadSelectedLogonItem();
        cmbUserName->setFocus();
    } else if (iconView) {
        cmbUserName->setFocus();
    }
}

// Called from the destructor, and an exception that leaves a destructor ends the program. That is
// why a std::exception from the save is turned into a message here.
void TfrmDBConnect::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    if (frmDBConnect == this) frmDBConnect = nullptr;
    // A cancelled dialog that changed nothing leaves the file alone: writing it would
    // stamp the last logon's entry with a logon that did not happen.
    const bool accepted = result() == QDialog::Accepted;
    if (!accepted && !FListChanged) return;
    // The entry of the logon is found by the server as typed ("<LOCAL>" stays
    // "<LOCAL>"), so that it is stamped and chosen again next time.
    const QString server = CurrentServer;
    if (accepted) CurrentServer = FTypedServer;
    try {
        SaveLogonItems(ConfigFileName);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
    // Puts back the value from before the save, also when the save failed and was reported.
    CurrentServer = server;
}

// Changes widths and horizontal places only; the rows and heights were fixed by buildForm. A
// window 550 wide gives boxes of 550 - 220 = 330, and below 260 they stay at 40.
void TfrmDBConnect::FormResize()
{
    if (!FLayoutActive) return;
    const int w = width();
    const int boxWidth = qMax(40, w - 220);
    for (QWidget* box : {static_cast<QWidget*>(cmbUserName), static_cast<QWidget*>(InpPassWord),
                         static_cast<QWidget*>(cmbServerName), static_cast<QWidget*>(cmbAuthentMode),
                         static_cast<QWidget*>(InpDBComments)})
        box->resize(boxWidth, box->height());
    cbSavePass->setGeometry(InpPassWord->x() + boxWidth + 8, InpPassWord->y(),
                            std::max(80, cbSavePass->sizeHint().width()), InpPassWord->height());
    // OK, Cancel and Help side by side, the last one ending 126 pixels from the right.
    const int step = FButtonSize.width() + 6;
    // Worked back from the right edge. With buttons 97 wide in a window of 550, step is 103 and x
    // is 550 - 126 - 97 - 206 = 121; Help then runs from 327 to 424, which is 126 short of the
    // edge.
    int x = w - 126 - FButtonSize.width() - 2 * step;
    for (QPushButton* b : {btnOK, btnCancel, btnHelp}) {
        b->setGeometry(x, FButtonTop, FButtonSize.width(), FButtonSize.height());
        x += step;
    }
}

// --- The list ----------------------------------------------------------------------

void TfrmDBConnect::ClearLogonFields()
{
    // Without the blocker the emptied name would set off cmbUserNameChange. The read-only box is
    // not touched in this method; callers that want it off clear it themselves.
    const QSignalBlocker block(cmbUserName);
    cmbUserName->setEditText(QString());
    InpPassWord->clear();
    cmbServerName->setEditText(QString());
    InpDBComments->clear();
    setMode(kNormal);
    cbSavePass->setChecked(false);
}

// Clearing the combo box drops its edit text, and adding to an empty one selects the first item,
// so the text is kept aside and put back. The signals are blocked because these changes would
// otherwise load or clear fields through cmbUserNameChange.
void TfrmDBConnect::fillUserNames()
{
    const QSignalBlocker block(cmbUserName);
    const QString text = cmbUserName->currentText();
    cmbUserName->clear();
    for (const auto& rec : LogonList)
        cmbUserName->addItem(rec->user);
    cmbUserName->setEditText(text);
}

// Rebuilds all rows from LogonList, at the first show and after each change of view or sort order.
// The list's signals stay blocked, so no entry is loaded while rows come and go, and the text
// fields are left empty.
void TfrmDBConnect::FillConnectionList()
{
    const QSignalBlocker block(lvConnect);
    lvConnect->setUpdatesEnabled(false);
    lvConnect->clear();
    ClearLogonFields();
    auto* fresh = new QTreeWidgetItem(lvConnect, {QStringLiteral("新規接続")});
    fresh->setIcon(0, listImage(0));
    QFont bold = fresh->font(0);
    bold.setBold(true);
    fresh->setFont(0, bold);
    for (int c = 0; c < kColumnCount; ++c)
        lvConnect->headerItem()->setIcon(c, QIcon());
    // Must come before the rows are added: row n is read as LogonList[n - 1], which holds only
    // while both have the same order.
    zelvar::shell::sortLogonList(LogonListSortType);
    // Sort types count from 1, columns from 0. Type 4, the use count, marks column 3 with picture
    // 2, descending; types 1 to 3 get picture 3, ascending.
    if (LogonListSortType >= 1 && LogonListSortType <= 5)
        lvConnect->headerItem()->setIcon(LogonListSortType - 1, listImage(LogonListSortType <= 3 ? 3 : 2));
    fillUserNames();
    const bool iconView = LogonListViewStyle;
    // The icon view: one caption "user@database" with a large picture, no columns.
    lvConnect->setHeaderHidden(iconView);
    // Column 0 stays visible, as it carries the joined caption.
    for (int c = 1; c < kColumnCount; ++c)
        lvConnect->setColumnHidden(c, iconView);
    lvConnect->setIconSize(iconView ? QSize(32, 32) : QSize(16, 16));
    for (const auto& rec : LogonList) {
        auto* item = new QTreeWidgetItem(lvConnect);
        item->setIcon(0, listImage(1));
        if (iconView) {
            item->setText(0, rec->user + QLatin1Char('@') + rec->server);
        } else {
            item->setText(0, rec->user);
            item->setText(1, rec->server);
            item->setText(2, rec->comment);
            item->setText(3, QString::number(rec->useCount));
            item->setText(4, rec->lastLogon);
            item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    cmbServerName->clear();
    cmbServerName->addItems(ServerAliasList);
    // Filling an empty combo box selects its first item; without this line a new connection would
    // start with the first server already entered.
    cmbServerName->setEditText(QString());
    lvConnect->setUpdatesEnabled(true);
}

// A mode that the box does not list, an empty one included, falls back to index 0, the normal
// mode.
void TfrmDBConnect::setMode(const QString& mode)
{
    const int index = cmbAuthentMode->findText(mode);
    cmbAuthentMode->setCurrentIndex(index < 0 ? 0 : index);
}

// The index must be valid, which both callers check. The user name is left alone, because
// cmbUserNameChange calls this while the user may still be typing it.
void TfrmDBConnect::loadEntry(int index)
{
    const TSortRec& rec = *LogonList[index];
    InpPassWord->setText(rec.password);
    cmbServerName->setEditText(rec.server);
    InpDBComments->setText(rec.comment);
    setMode(rec.mode);
    // btnOKClick stores an empty password when the box is off, so a stored password means that it
    // was ticked.
    cbSavePass->setChecked(!rec.password.isEmpty());
    cbReadOnly->setChecked(rec.readOnly);
}

// Copies the current row into the input fields. It also runs when the list gains the focus, so
// values typed over a saved entry then give way to the stored ones.
void TfrmDBConnect::LoadSelectedLogonItem()
{
    QTreeWidgetItem* item = lvConnect->currentItem();
    if (!item) return;
    const int row = lvConnect->indexOfTopLevelItem(item);
    if (cmbServerName->lineEdit()) cmbServerName->lineEdit()->deselect();
    if (row <= 0) {
        ClearLogonFields();
        cbReadOnly->setChecked(false);
    } else if (row - 1 < LogonList.size()) {
        {
            // Unblocked, this would call cmbUserNameChange, which searches by user alone: with APP
            // on DB1 in row 1 and APP on DB2 in row 2, choosing row 2 would first load the entry
            // of DB1.
            const QSignalBlocker block(cmbUserName);
            cmbUserName->setEditText(LogonList[row - 1]->user);
        }
        loadEntry(row - 1);
    }
    InpPassWord->setReadOnly(false);
}

// Runs at each change of the text, typed or picked. When the name equals a saved user, the first
// such entry is loaded; when it equals none, the other fields are emptied, so a password typed
// before the name does not survive.
void TfrmDBConnect::cmbUserNameChange()
{
    const int index = FindLogonItemByUser(cmbUserName->currentText());
    if (index >= 0) {
        loadEntry(index);
        return;
    }
    InpPassWord->clear();
    cmbServerName->setEditText(QString());
    InpDBComments->clear();
    setMode(kNormal);
    cbSavePass->setChecked(false);
    cbReadOnly->setChecked(false);
}

// --- Connect, test, help -------------------------------------------------------------

void TfrmDBConnect::btnOKClick()
{
    if (dmMain) dmMain->HookConnectEvents();
    const QString user = cmbUserName->currentText();
    // Only the user name is required. Returning before the globals are set keeps the values of the
    // former logon, and the dialog stays open.
    if (user.isEmpty()) {
        ShowMsg(QStringLiteral("接続情報を正しく入力してください。"), 2);
        return;
    }
    const QString server = cmbServerName->currentText();
    CurrentUser = user;
    CurrentPassword = InpPassWord->text();
    CurrentServer = server;
    CurrentLogonComment = InpDBComments->text();
    CurrentConnectMode = cmbAuthentMode->currentText();
    ReadOnlyLogon = cbReadOnly->isChecked();

    // Whether the entry exists and whether the list box is ticked decide what happens. A new
    // connection is appended if ticked and ignored if not; a saved one is overwritten with the
    // typed values and its count raised by one if ticked, and removed from the list if not.
    const int index = FindLogonItem(user, server);
    // With the box off, this empty text also replaces a password that the entry held before.
    const QString savedPassword = cbSavePass->isChecked() ? CurrentPassword : QString();
    if (index < 0 && cbAddList->isChecked()) {
        auto rec = std::make_shared<TSortRec>();
        rec->user = user;
        rec->password = savedPassword;
        rec->server = server;
        rec->comment = CurrentLogonComment;
        rec->mode = CurrentConnectMode;
        rec->readOnly = ReadOnlyLogon;
        LogonList.append(rec);
    } else if (index >= 0 && cbAddList->isChecked()) {
        TSortRec& rec = *LogonList[index];
        rec.user = user;
        rec.password = savedPassword;
        rec.server = server;
        rec.comment = CurrentLogonComment;
        rec.mode = CurrentConnectMode;
        rec.readOnly = ReadOnlyLogon;
        rec.sealedEntry.clear();
        ++rec.useCount;
    } else if (index >= 0) {
        LogonList.removeAt(index);
    }

    try {
        // The sizes are written on this path only, so a cancelled dialog leaves them as they were.
        // The column keys count from 1, ColumnsWidth1 to ColumnsWidth5, as FormCreate reads them.
        zelvar::core::withIniFile(ConfigFileName, [this](TCustomIniFile& ini) {
            ini.WriteInteger(kLogon, QStringLiteral("Height"), height());
            ini.WriteInteger(kLogon, QStringLiteral("Width"), width());
            for (int i = 0; i < kColumnCount; ++i)
                ini.WriteInteger(kLogon, QStringLiteral("ColumnsWidth%1").arg(i + 1),
                                 lvConnect->columnWidth(i));
            ini.UpdateFile();
        });
    } catch (const std::exception& e) {
        // The window size is a convenience: the logon goes on.
        WriteEventLog(1, QStringLiteral("ログオン"), QString::fromLocal8Bit(e.what()));
    }
    // Both forms are needed: FormDestroy saves the list under the name as typed, while
    // CurrentServer goes on with what ServerNameOf makes of it.
    FTypedServer = server;
    CurrentServer = ServerNameOf(server);
    // Sets the result that FormDestroy looks at to decide whether to save the list.
    accept();
}

// Passes the typed values through the same globals as btnOKClick, but does not change LogonList
// itself and leaves the dialog open.
void TfrmDBConnect::btnTestClick()
{
    CurrentUser = cmbUserName->currentText();
    CurrentPassword = InpPassWord->text();
    CurrentServer = cmbServerName->currentText();
    CurrentLogonComment = InpDBComments->text();
    CurrentConnectMode = cmbAuthentMode->currentText();
    TestConnection();
    if (dmMain) dmMain->HookConnectEvents();
}

void TfrmDBConnect::btnHelpClick()
{
    zelvar::shell::showHelpContext(this, 26);
}

// --- Pop-up menu ---------------------------------------------------------------------

void TfrmDBConnect::PopupMenu1Popup()
{
    (LogonListViewStyle ? miViewIcon : miViewReport)->setChecked(true);
    // The data is the tag given in buildForm. A sort type outside 1 to 5 leaves all five items
    // unticked.
    for (QAction* action : {miSortUser, miSortServer, miSortComment, miSortCount, miSortLastLogon})
        action->setChecked(action->data().toInt() == LogonListSortType);
    QTreeWidgetItem* item = lvConnect->currentItem();
    // Row 0, the new connection, has no entry in LogonList, so there is nothing to delete for it.
    miDelete->setVisible(item && lvConnect->indexOfTopLevelItem(item) > 0);
}

// Tag 1 is the icon view. FListChanged makes FormDestroy save even when the dialog is cancelled
// afterwards.
void TfrmDBConnect::ViewStyleClick(int tag)
{
    LogonListViewStyle = tag == 1;
    FListChanged = true;
    FillConnectionList();
}

// The refill sorts LogonList itself, so the records change places and not just the rows.
void TfrmDBConnect::SortTypeClick(int tag)
{
    LogonListSortType = tag;
    FListChanged = true;
    FillConnectionList();
}

// Takes the entry out of LogonList and its row out of the widget together, which keeps row n
// matched with LogonList[n - 1] without a refill.
void TfrmDBConnect::DeleteItemClick()
{
    QTreeWidgetItem* item = lvConnect->currentItem();
    if (!item) return;
    const int row = lvConnect->indexOfTopLevelItem(item);
    if (row <= 0 || row - 1 >= LogonList.size()) return;
    LogonList.removeAt(row - 1);
    FListChanged = true;
    {
        // Deleting the current item makes a neighbour current; unblocked, that would load the
        // neighbour's entry in the middle of the deletion.
        const QSignalBlocker block(lvConnect);
        delete item;
    }
    fillUserNames();
    ClearLogonFields();
    cbReadOnly->setChecked(false);
    lvConnect->viewport()->update();
}

void TfrmDBConnect::TogglePasswordChar()
{
    InpPassWord->setEchoMode(InpPassWord->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                            : QLineEdit::Password);
}

// --- Keys and Qt events -----------------------------------------------------------------

bool TfrmDBConnect::handleEnter(QObject* watched)
{
    auto is = [watched](QWidget* w) { return watched == w; };
    // The combo box and the line edit inside it both carry the filter, so either can be the
    // watched object.
    const bool inUser = is(cmbUserName) || watched == cmbUserName->lineEdit();
    const bool inServer = is(cmbServerName) || watched == cmbServerName->lineEdit();
    if (is(lvConnect) || watched == lvConnect->viewport()) {
        QTreeWidgetItem* item = lvConnect->currentItem();
        // Returning true makes eventFilter swallow the key, so that Enter does not go on to press
        // the default button.
        if (!item) return true;
        // Enter leads to what is still needed: the user name for a new connection, the connect
        // button when a password is loaded, otherwise the password box.
        if (lvConnect->indexOfTopLevelItem(item) == 0)
            cmbUserName->setFocus();
        else if (!InpPassWord->text().isEmpty())
            btnOK->setFocus();
        else
            InpPassWord->setFocus();
        return true;
    }
    if (inUser || inServer || is(InpPassWord) || is(cmbAuthentMode) || is(InpDBComments) || is(cbSavePass)) {
        focusNextChild();
        return true;
    }
    if (is(cbAddList) || is(cbReadOnly)) {
        btnOK->setFocus();
        return true;
    }
    // Elsewhere, for example on the buttons, Enter keeps its usual effect in a dialog.
    return false;
}

bool TfrmDBConnect::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == lblPassword || watched == lblComment)) {
        TogglePasswordChar();
        return true;
    }
    if (event->type() == QEvent::FocusIn && watched == lvConnect) LoadSelectedLogonItem();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The key is swallowed even when btnOKClick stops at an empty user name. Passed on, it
        // could climb to a parent widget that carries the same filter and start the connection
        // again.
        if (key->key() == Qt::Key_F9) {
            btnOKClick();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && handleEnter(watched))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDBConnect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing the dialog again after hiding it must not refill the list, lose the typed values or
    // move the window.
    if (FShown) return;
    FShown = true;
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        // rect() starts at (0, 0), so its centre is the distance from the dialog's corner. For a
        // dialog of 550 by 435 that is (274, 217); with the owner's centre at (800, 500) the
        // corner goes to (526, 283).
        move(area.center() - rect().center());
    }
    // The order matters: FormActivate scrolls to and loads the row that FormShow has selected.
    FormShow();
    FormActivate();
}

void TfrmDBConnect::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

/*
 * Asks for a program to run, keeps the history of such commands, and edits the list of external
 * tools. The history lives in the rows of the run dialog's combo box and in the AppItems section
 * of the configuration; a flag separates changes made by code from those of the user. The tool
 * list dialog works directly on the shared ToolList: it loads it when made, changes it through the
 * property dialog, marks the main window's menu for rebuilding and saves when destroyed.
 * registerToolDialogs must run before the run dialog and the tool list can be opened by class
 * name.
 */
#include "shell/ToolDialogs.h"

#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsTools.h"
#include "platform/MessageBox.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

const QString kAppItems = QStringLiteral("AppItems");
// This row is a command, not a program, and is told from the history by its text alone.
const QString kClear = QStringLiteral("(Clear)");
constexpr int kMaxAppItems = 32;

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press
// whichever has the focus. With that off, Enter goes to the one button marked with setDefault.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// The buddy is the control that takes the focus when the label's & shortcut is pressed.
QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (buddy) l->setBuddy(buddy);
    return l;
}

void centreOn(QWidget* dialog, QWidget* over)
{
    // The size must be settled first, as the position is worked out from it. Over an area of 1000
    // by 800 at the origin, with centre (499, 399), a dialog of 200 by 100 has its own centre at
    // (99, 49) and goes to (400, 350).
    dialog->adjustSize();
    QRect area = over ? over->frameGeometry() : QRect();
    // Without an owner the dialog is centred on the free area of its screen.
    if (area.isEmpty() && dialog->screen()) area = dialog->screen()->availableGeometry();
    if (!area.isEmpty()) dialog->move(area.center() - dialog->rect().center());
}

// The browse dialog of a program: every file (programs carry no extension here).
QString askProgramFile(QWidget* owner, const QString& start)
{
    // An asker that has been set replaces the file dialog and its answer is taken as it is; an
    // empty one leads to the Qt dialog.
    if (const auto& asker = zelvar::shell::programFileAsker()) return asker(owner, start);
    QFileDialog dialog(owner, QStringLiteral("ファイルの参照"), ExtractFileDirOrBase(start));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    // Names that do not exist get through too, so that chosenProgram can report them with its own
    // message.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("すべてのファイル (*)"));
    const QString name = ExtractFileNameOrEmpty(start);
    if (!name.isEmpty()) dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

// A chosen program: the path when the file exists, else the "not found" error and empty.
QString chosenProgram(QWidget* owner, const QString& start)
{
    const QString path = askProgramFile(owner, start);
    // An empty path means the choice was cancelled, which is no error and brings no message.
    if (path.isEmpty()) return QString();
    if (!QFileInfo::exists(path)) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(QFileInfo(path).fileName()), 1);
        return QString();
    }
    return path;
}

} // namespace

namespace zelvar::shell {

// The static is made on the first call and lasts to the end of the program, so the reference may
// be kept. Callers set the asker by assigning through it; askToolProperties reads it at each use.
ToolPropertyAsker& toolPropertyAsker()
{
    static ToolPropertyAsker asker;
    return asker;
}

// Works like toolPropertyAsker; askProgramFile reads it.
ProgramFileAsker& programFileAsker()
{
    static ProgramFileAsker asker;
    return asker;
}

} // namespace zelvar::shell

// --- TfrmAppRun ----------------------------------------------------------------------------

int TAppRunCombo::dropDownWidth() const
{
    // The list is at least as wide as the combo's minimum width. A text of 400 pixels makes it
    // 408, 8 more than the text; a later one of 405 leaves it there, being no wider than 408.
    int width = 321;
    const QFontMetrics fm(font());
    for (int i = 0; i < count(); ++i) {
        const int w = fm.horizontalAdvance(itemText(i));
        if (w > width) width = w + 8;
    }
    return width;
}

void TAppRunCombo::showPopup()
{
    // Measured at each opening, since the rows change, and before the base class lays out the
    // list.
    view()->setMinimumWidth(dropDownWidth());
    QComboBox::showPopup();
}

TfrmAppRun::TfrmAppRun(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAppRun"));
    setWindowTitle(QStringLiteral("ファイル名を指定して実行"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* root = new QVBoxLayout(this);
    lblMessage = label(
        this, QStringLiteral(
                  "実行したいアプリケーション名、または開きたいフォルダやドキュメント名を入力してください｡"));
    root->addWidget(lblMessage);
    auto* row = new QHBoxLayout;
    cmbAppRun = new TAppRunCombo(this);
    cmbAppRun->setObjectName(QStringLiteral("cmbAppRun"));
    cmbAppRun->setEditable(true);
    // The combo must not add typed text by itself: AddAppHistory alone decides on rows, order and
    // duplicates.
    cmbAppRun->setInsertPolicy(QComboBox::NoInsert);
    cmbAppRun->setMaxVisibleItems(15);
    cmbAppRun->setMinimumWidth(321);
    row->addWidget(label(this, QStringLiteral("名前(&O)："), cmbAppRun));
    row->addWidget(cmbAppRun, 1);
    root->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = button(this, "btnOK", QStringLiteral("&OK"));
    btnOK->setDefault(true);
    btnCancel = button(this, "btnCancel", QStringLiteral("取消(&C)"));
    btnFolderDialog = button(this, "btnFolderDialog", QStringLiteral("参照(&B)..."));
    for (QPushButton* b : {btnOK, btnCancel, btnFolderDialog})
        buttons->addWidget(b);
    // The help contexts of the controls.
    const std::pair<QWidget*, int> contexts[] = {
        {cmbAppRun, 2001}, {btnOK, 2002}, {btnCancel, 2003}, {btnFolderDialog, 2004}};
    for (const auto& [widget, context] : contexts)
        widget->setProperty("HelpContext", context);
    root->addLayout(buttons);
    // In an editable combo the keys go to the inner line edit, so the filter has to sit there and
    // not on the combo.
    cmbAppRun->lineEdit()->installEventFilter(this);
    connect(cmbAppRun, &QComboBox::editTextChanged, this, [this] { cmbAppRunChange(); });
    // The row can change without the drop-down being opened, by the arrow keys for instance, so
    // both signals lead to the same check.
    connect(cmbAppRun, &QComboBox::currentIndexChanged, this, [this] { cmbAppRunChange(); });
    connect(cmbAppRun, &QComboBox::activated, this, [this](int index) { cmbAppRunSelect(index); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFolderDialog, &QPushButton::clicked, this, [this] { btnFolderDialogClick(); });
    // The signals are already connected at this point, which is why FormCreate guards its changes
    // with FChanging.
    FormCreate();
    centreOn(this, owner);
}

void TfrmAppRun::FormCreate()
{
    // Filling an empty combo can make its first row current. If that row is "(Clear)",
    // cmbAppRunChange would take it for the user's choice and erase the stored history.
    FChanging = true;
    LoadAppHistory();
    // Added after the loaded rows, so "(Clear)" stands last and row 0 is the most recent program.
    cmbAppRun->addItem(kClear);
    cmbAppRun->setCurrentIndex(HasHistory() ? 0 : -1);
    if (!HasHistory()) cmbAppRun->setEditText(QString());
    FChanging = false;
    // The changes above were ignored, so the state of the OK button is set once by hand.
    cmbAppRunChange();
}

// "(Clear)" on its own does not count as history.
bool TfrmAppRun::HasHistory() const
{
    for (int i = 0; i < cmbAppRun->count(); ++i)
        if (cmbAppRun->itemText(i) != kClear) return true;
    return false;
}

void TfrmAppRun::cmbAppRunChange()
{
    if (FChanging) return;
    // "(Clear)" is chosen from the drop-down (or by the arrow keys): the history goes,
    // from the file too.
    if (cmbAppRun->currentIndex() >= 0 && cmbAppRun->itemText(cmbAppRun->currentIndex()) == kClear) {
        cmbAppRunSelect(cmbAppRun->currentIndex());
        return;
    }
    // An empty text disables OK only while there is a history. Without one OK stays enabled, and
    // AddAppHistory then adds nothing.
    btnOK->setEnabled(!(HasHistory() && cmbAppRun->currentText().isEmpty()));
}

void TfrmAppRun::cmbAppRunSelect(int index)
{
    // One choice of "(Clear)" can arrive twice, through the change of row and through activated.
    // After the first pass just row 0 is left, so a second call with an old index of 4 finds an
    // empty text and returns.
    if (index < 0 || cmbAppRun->itemText(index) != kClear) return;
    auto ini = OpenConfigIni();
    const int count = ini->ReadInteger(kAppItems, QStringLiteral("Count"), 0);
    ini->DeleteKey(kAppItems, QStringLiteral("Count"));
    // Runs one past the items that LoadAppHistory reads: with a Count of 2 it deletes Item0, Item1
    // and Item2.
    for (int i = 0; i <= count; ++i)
        ini->DeleteKey(kAppItems, QStringLiteral("Item") + QString::number(i));
    ini->UpdateFile();
    // The new "(Clear)" row can become current when added to the empty combo; without the flag
    // this would call the clearing again from within itself. Row and text are emptied before the
    // flag falls.
    FChanging = true;
    cmbAppRun->clear();
    cmbAppRun->addItem(kClear);
    cmbAppRun->setCurrentIndex(-1);
    cmbAppRun->setEditText(QString());
    FChanging = false;
    cmbAppRunChange();
}

bool TfrmAppRun::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmbAppRun->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return in the edit field moves on to the next control instead of pressing the
            // default button. The event ends here, so neither the edit nor the dialog sees the
            // key.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAppRun::btnFolderDialogClick()
{
    const QString path = chosenProgram(this, cmbAppRun->currentText());
    if (path.isEmpty()) return;
    cmbAppRun->setEditText(path);
    cmbAppRunChange();
}

// The order matters: AddAppHistory puts the text into row 0, SaveAppHistory writes the rows as
// they then stand, and the dialog closes last. Row 0 stays current, so currentText still gives the
// command afterwards.
void TfrmAppRun::btnOKClick()
{
    AddAppHistory();
    SaveAppHistory();
    accept();
}

void TfrmAppRun::LoadAppHistory()
{
    auto ini = OpenConfigIni();
    const int count = ini->ReadInteger(kAppItems, QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString item =
            ini->ReadString(kAppItems, QStringLiteral("Item") + QString::number(i), QString());
        // Empty or absent items are passed over and the rows close up: with a Count of 3 and Item1
        // empty, Item0 and Item2 become rows 0 and 1.
        if (!item.isEmpty()) cmbAppRun->addItem(item);
    }
}

void TfrmAppRun::AddAppHistory()
{
    // The text is copied first, because removing or inserting rows can change what the edit field
    // holds.
    const QString text = cmbAppRun->currentText();
    if (text.isEmpty()) return;
    FChanging = true;
    // The comparison is exact, so names that differ only in case are separate entries. A known
    // program moves to the front instead of appearing twice: from a, b, "(Clear)" the choice of b
    // gives b, a, "(Clear)".
    const int found = cmbAppRun->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) cmbAppRun->removeItem(found);
    cmbAppRun->insertItem(0, text);
    if (cmbAppRun->count() > kMaxAppItems) cmbAppRun->removeItem(cmbAppRun->count() - 1);
    cmbAppRun->setCurrentIndex(0);
    FChanging = false;
}

void TfrmAppRun::SaveAppHistory()
{
    auto ini = OpenConfigIni();
    // The section is emptied first, so that items of a longer earlier list do not remain behind
    // the new ones.
    ini->EraseSection(kAppItems);
    // The row "(Clear)" is not counted: two programs and that row make 3 rows, which gives a Count
    // of 2 with Item0 and Item1.
    ini->WriteInteger(kAppItems, QStringLiteral("Count"), cmbAppRun->count() - 1);
    for (int i = 0; i < cmbAppRun->count(); ++i)
        if (cmbAppRun->itemText(i) != kClear)
            ini->WriteString(kAppItems, QStringLiteral("Item") + QString::number(i), cmbAppRun->itemText(i));
    ini->UpdateFile();
}

// --- TfrmToolPropertie ---------------------------------------------------------------------

TfrmToolPropertie::TfrmToolPropertie(QWidget* owner, int index) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmToolPropertie"));
    setWindowTitle(QStringLiteral("ツールのプロパティ"));
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    InpTitle = lineEdit(this, "InpTitle");
    InpFile = lineEdit(this, "InpFile");
    InpParameters = lineEdit(this, "InpParameters");
    InpDirectory = lineEdit(this, "InpDirectory");
    btnFolderDialog = button(this, "btnFolderDialog", QStringLiteral("参照(&B)..."));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("…"));
    SpeedButton1->setToolTip(QStringLiteral("シングルサインオン"));
    grid->addWidget(label(this, QStringLiteral("タイトル(&T)："), InpTitle), 0, 0);
    grid->addWidget(InpTitle, 0, 1, 1, 2);
    grid->addWidget(label(this, QStringLiteral("プログラム名(&P)："), InpFile), 1, 0);
    grid->addWidget(InpFile, 1, 1);
    grid->addWidget(btnFolderDialog, 1, 2);
    grid->addWidget(label(this, QStringLiteral("実行時引数(&A)："), InpParameters), 2, 0);
    grid->addWidget(InpParameters, 2, 1);
    grid->addWidget(SpeedButton1, 2, 2, Qt::AlignLeft);
    grid->addWidget(label(this, QStringLiteral("作業フォルダ(&W)："), InpDirectory), 3, 0);
    grid->addWidget(InpDirectory, 3, 1, 1, 2);
    grid->setColumnMinimumWidth(1, 280);
    root->addLayout(grid);
    cbEditLine = new QCheckBox(QStringLiteral("実行時にコマンドラインを編集する(&E)"), this);
    cbEditLine->setObjectName(QStringLiteral("cbEditLine"));
    root->addWidget(cbEditLine);
    rdgrpShowCmd = new QGroupBox(QStringLiteral(" ウィンドウの開き方(&S) "), this);
    rdgrpShowCmd->setObjectName(QStringLiteral("rdgrpShowCmd"));
    ShowCmdButtons = new QButtonGroup(this);
    auto* radios = new QHBoxLayout(rdgrpShowCmd);
    const QStringList modes{QStringLiteral("普通"), QStringLiteral("アイコン化して開く"),
                            QStringLiteral("最大化して開く")};
    for (int i = 0; i < modes.size(); ++i) {
        auto* r = new QRadioButton(modes[i], rdgrpShowCmd);
        // The button's id is its place in the list, 0 to 2, and this number is what storeInto
        // saves as showCommand.
        ShowCmdButtons->addButton(r, i);
        radios->addWidget(r);
    }
    // One button is checked from the start, so a new tool gets mode 0 unless the user picks
    // another.
    setShowCommand(0);
    root->addWidget(rdgrpShowCmd);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = button(this, "btnOK", QStringLiteral("&OK"));
    btnOK->setDefault(true);
    btnCancel = button(this, "btnCancel", QStringLiteral("キャンセル(&C)"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFolderDialog, &QPushButton::clicked, this, [this] { btnFolderDialogClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    // An index outside the list, such as the -1 passed for a new tool, leaves the fields empty.
    // The fields hold copies: the tool changes only when storeInto is called.
    if (index >= 0 && index < ToolList.size()) {
        const TToolInfo& tool = *ToolList[index];
        InpTitle->setText(tool.title);
        InpFile->setText(tool.file);
        InpParameters->setText(tool.parameters);
        InpDirectory->setText(tool.directory);
        // The flag is kept as text, and anything other than "1" counts as off.
        cbEditLine->setChecked(tool.editLine == QLatin1String("1"));
        setShowCommand(tool.showCommand);
    }
    centreOn(this, owner);
}

int TfrmToolPropertie::ShowCommand() const
{
    // checkedId is -1 when nothing is checked, which is read as mode 0.
    return std::max(0, ShowCmdButtons->checkedId());
}

void TfrmToolPropertie::setShowCommand(int index)
{
    // A stored number without a button is ignored, so the earlier choice stays.
    if (QAbstractButton* b = ShowCmdButtons->button(index)) b->setChecked(true);
}

void TfrmToolPropertie::btnFolderDialogClick()
{
    const QString path = chosenProgram(this, InpFile->text());
    if (!path.isEmpty()) InpFile->setText(path);
}

void TfrmToolPropertie::SpeedButton1Click()
{
    // Replaces the whole arguments field with placeholders; the actual login values are not
    // written into the tool.
    InpParameters->setText(QStringLiteral("%telouser/%telopass@%teloserver%telomode"));
}

void TfrmToolPropertie::btnOKClick()
{
    // A title of a single hyphen is accepted without a program. Any other tool needs both a title
    // and a program, or the dialog stays open.
    if (InpTitle->text() != QLatin1String("-") && (InpTitle->text().isEmpty() || InpFile->text().isEmpty())) {
        ShowMsg(QStringLiteral("タイトルまたはプログラム名が設定されていません！"), 2);
        return;
    }
    accept();
}

// The reverse of filling the fields in the constructor. It does not touch ToolList, so it serves a
// new tool and an existing one alike.
void TfrmToolPropertie::storeInto(TToolInfo& tool) const
{
    tool.title = InpTitle->text();
    tool.file = InpFile->text();
    tool.parameters = InpParameters->text();
    tool.directory = InpDirectory->text();
    tool.editLine = cbEditLine->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    tool.showCommand = ShowCommand();
}

namespace {

// An asker that has been set stands in for the modal run, and its result counts as the user's
// answer.
bool askToolProperties(TfrmToolPropertie& dialog)
{
    if (const auto& asker = zelvar::shell::toolPropertyAsker()) return asker(dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// --- TfrmSetupTools ------------------------------------------------------------------------

TfrmSetupTools::TfrmSetupTools(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSetupTools"));
    setWindowTitle(QStringLiteral("外部ツール設定"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(label(this, QStringLiteral("ツール･メニューへのプログラムの追加･削除･編集をします｡")));
    root->addWidget(label(
        this, QStringLiteral("追加ボタン、編集ボタンを押すと [ツールのプロパティ] 画面が、表示されます。")));
    lvMenuList = new QTreeWidget(this);
    lvMenuList->setObjectName(QStringLiteral("lvMenuList"));
    root->addWidget(label(this, QStringLiteral("ツールのリスト(&T)："), lvMenuList));
    lvMenuList->setRootIsDecorated(false);
    lvMenuList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMenuList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMenuList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row i must remain ToolList[i], as every action takes the row number for the index; the
    // header therefore offers no clicks.
    lvMenuList->header()->setSectionsClickable(false);
    lvMenuList->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("プログラム"),
                                 QStringLiteral("引数"), QStringLiteral("作業フォルダ")});
    lvMenuList->setMinimumSize(580, 220);
    auto* body = new QHBoxLayout;
    body->addWidget(lvMenuList, 1);
    auto* side = new QVBoxLayout;
    btnAddItem = button(this, "btnAddItem", QStringLiteral("追加(&A)..."));
    btnDeleteItem = button(this, "btnDeleteItem", QStringLiteral("削除(&D)"));
    btnEditItem = button(this, "btnEditItem", QStringLiteral("編集(&E)..."));
    btnPrior = button(this, "btnPrior", QStringLiteral("上へ(&P)"));
    btnNext = button(this, "btnNext", QStringLiteral("下へ(&N)"));
    for (QPushButton* b : {btnAddItem, btnDeleteItem, btnEditItem, btnPrior, btnNext})
        side->addWidget(b);
    side->addStretch();
    body->addLayout(side);
    root->addLayout(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = button(this, "btnOK", QStringLiteral("閉じる(&C)"));
    btnHelp = button(this, "btnHelp", QStringLiteral("ヘルプ(&H)"));
    btnHelp->setProperty("HelpContext", 136);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnHelp);
    root->addLayout(buttons);

    connect(btnAddItem, &QPushButton::clicked, this, [this] { btnAddItemClick(); });
    connect(btnDeleteItem, &QPushButton::clicked, this, [this] { btnDeleteItemClick(); });
    connect(btnEditItem, &QPushButton::clicked, this, [this] { btnEditItemClick(); });
    connect(btnPrior, &QPushButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    // There is no cancel button, since each change goes into ToolList at once.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(lvMenuList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateToolButtons(); });
    connect(lvMenuList, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditItemClick(); });
    lvMenuList->installEventFilter(this);

    // The list is loaded before the rows are made from it, and the buttons follow from the rows.
    // Centring comes last, when the contents that set the size are in place.
    LoadToolItems();
    FillToolList();
    UpdateToolButtons();
    centreOn(this, owner);
}

// Saves however the dialog was closed, also by Esc or the title bar.
TfrmSetupTools::~TfrmSetupTools()
{
    SaveToolItems();
}

bool TfrmSetupTools::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons are refreshed once a key is released in the list; the event itself goes on to
    // the base class.
    if (watched == lvMenuList && event->type() == QEvent::KeyRelease) UpdateToolButtons();
    return QDialog::eventFilter(watched, event);
}

// Makes all rows anew in the order of ToolList. This drops the selection, so the callers select
// again where needed and then refresh the buttons.
void TfrmSetupTools::FillToolList()
{
    lvMenuList->clear();
    for (const auto& tool : ToolList) {
        auto* item =
            new QTreeWidgetItem(lvMenuList, {tool->title, tool->file, tool->parameters, tool->directory});
        QIcon icon;
        // No icon is looked up for a title of a single hyphen, and a failed lookup leaves the row
        // without one.
        if (tool->title != QLatin1String("-") && GetSmallFileIcon(tool->file, icon)) item->setIcon(0, icon);
    }
    // The given widths are the least: a longer program or argument text widens its column.
    const int widths[] = {140, 120, 150, 150};
    for (int i = 0; i < 4; ++i) {
        // The second column has a minimum of 120: contents of 90 pixels are widened to it, while
        // contents of 300 keep their 300.
        lvMenuList->resizeColumnToContents(i);
        if (lvMenuList->columnWidth(i) < widths[i]) lvMenuList->setColumnWidth(i, widths[i]);
    }
}

int TfrmSetupTools::selectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = lvMenuList->selectedItems();
    // Gives -1 when nothing is selected, which the callers test before using it as an index.
    return selected.isEmpty() ? -1 : lvMenuList->indexOfTopLevelItem(selected.first());
}

void TfrmSetupTools::selectIndex(int index)
{
    // An index without a row gives null and is ignored.
    if (QTreeWidgetItem* item = lvMenuList->topLevelItem(index)) {
        lvMenuList->setCurrentItem(item);
        item->setSelected(true);
        lvMenuList->scrollToItem(item);
    }
}

void TfrmSetupTools::UpdateToolButtons()
{
    const int index = selectedIndex();
    const int count = lvMenuList->topLevelItemCount();
    btnDeleteItem->setEnabled(index >= 0);
    btnEditItem->setEnabled(index >= 0);
    // Of 3 tools the first can only move down and the last only up; a single one can do neither.
    btnPrior->setEnabled(index > 0);
    btnNext->setEnabled(index >= 0 && index < count - 1);
}

void TfrmSetupTools::markMenuRebuild()
{
    // Only sets a mark on the main window; the menu is not rebuilt here. The pointer is tested
    // because the dialog can run without a main window.
    if (frmMain) frmMain->ToolsMenuRebuild = true;
}

void TfrmSetupTools::btnAddItemClick()
{
    TfrmToolPropertie dialog(this, -1);
    if (askToolProperties(dialog)) {
        // The tool is created only after the dialog was accepted and goes to the end of the list,
        // so a cancelled dialog leaves no trace.
        auto tool = std::make_shared<TToolInfo>();
        dialog.storeInto(*tool);
        ToolList.append(tool);
        markMenuRebuild();
        FillToolList();
    }
    UpdateToolButtons();
}

void TfrmSetupTools::btnDeleteItemClick()
{
    const int index = selectedIndex();
    // With no row selected there is no title to ask about.
    if (index < 0) return;
    const QString text =
        QStringLiteral("ツール( %1 ) を削除してよろしいですか？").arg(ToolList[index]->title);
    if (zelvar::platform::messageBox(text, QStringLiteral("確認"),
                                     zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONQUESTION,
                                     this) == zelvar::platform::IDYES) {
        ToolList.removeAt(index);
        markMenuRebuild();
        FillToolList();
    }
    UpdateToolButtons();
}

void TfrmSetupTools::btnEditItemClick()
{
    const int index = selectedIndex();
    if (index < 0) return;
    TfrmToolPropertie dialog(this, index);
    if (askToolProperties(dialog)) {
        // The existing object is overwritten in place, so whoever shares its pointer sees the new
        // values.
        dialog.storeInto(*ToolList[index]);
        markMenuRebuild();
        FillToolList();
        selectIndex(index);
    }
    UpdateToolButtons();
}

void TfrmSetupTools::moveSelected(int delta)
{
    const int index = selectedIndex();
    const int other = index + delta;
    // Both ends are checked, and the index as well: with nothing selected, -1 plus 1 would give 0
    // and pass for a valid target.
    if (index < 0 || other < 0 || other >= ToolList.size()) return;
    ToolList.swapItemsAt(index, other);
    FillToolList();
    // The selection follows the moved tool, so pressing the button again carries the same one
    // further.
    selectIndex(other);
    markMenuRebuild();
    UpdateToolButtons();
}

void TfrmSetupTools::btnPriorClick()
{
    moveSelected(-1);
}

void TfrmSetupTools::btnNextClick()
{
    moveSelected(1);
}

void TfrmSetupTools::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 136);
}

// --- TfrmEditLine --------------------------------------------------------------------------

TfrmEditLine::TfrmEditLine(QWidget* owner, const QString& commandLine) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditLine"));
    setWindowTitle(QStringLiteral("新しいアプリケーションの実行"));
    auto* root = new QVBoxLayout(this);
    lblMessage = label(this, QStringLiteral("新しいアプリケーションを、コマンドラインを指定して実行します｡"));
    root->addWidget(lblMessage);
    InpParameters = lineEdit(this, "InpParameters");
    InpParameters->setMinimumWidth(420);
    // The command line comes in ready made. The dialog does nothing with it on OK: the edited text
    // simply stays in this field.
    InpParameters->setText(commandLine);
    root->addWidget(label(this, QStringLiteral("実行時のコマンドライン(&C)"), InpParameters));
    root->addWidget(InpParameters);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = button(this, "btnOK", QStringLiteral("実行"));
    btnOK->setDefault(true);
    btnCancel = button(this, "btnCancel", QStringLiteral("取消(&C)"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The owner is not used for the position: with null the dialog is centred on the screen.
    centreOn(this, nullptr);
}

// --- registration --------------------------------------------------------------------------

namespace zelvar::shell {

void registerToolDialogs()
{
    WindowClass appRun;
    // The result is 1 for an accepted dialog and 2 otherwise.
    appRun.showModal = [](const WindowArgs& args) {
        TfrmAppRun dialog(args.owner);
        if (dialog.exec() != QDialog::Accepted) return 2;
        // The command is handed back as a single line, and only if the caller supplied a place for
        // it. It has to be copied here, as the dialog ends with this function.
        if (args.editedLines) *args.editedLines = QStringList{dialog.cmbAppRun->currentText()};
        return 1;
    };
    registerWindowClass(QStringLiteral("TfrmAppRun"), std::move(appRun));
    WindowClass setupTools;
    setupTools.showModal = [](const WindowArgs& args) {
        // The dialog is destroyed when the function returns, so its tools are saved before the
        // caller receives the result.
        TfrmSetupTools dialog(args.owner);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    registerWindowClass(QStringLiteral("TfrmSetupTools"), std::move(setupTools));
}

} // namespace zelvar::shell

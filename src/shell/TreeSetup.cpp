/*
 * Builds the object-tree settings dialog widget by widget and carries the settings from global
 * variables into the widgets and back. The constructor creates both tabs, connects the buttons and
 * ends with FormCreate, which fills the schema list and then has LoadValues show the current
 * settings. While the dialog is open, changes live in the widgets alone, so Cancel just closes it.
 * btnOKClick copies the widgets back into the globals, saves them and accepts, which the opening
 * function reports as true. One index ties a row of the type table to its button, its icon and its
 * option.
 */
#include "TreeSetup.h"

#include "BookmarkBar.h"
#include "HelpBinding.h"

#include "core/Lookups.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace {

// One type button: its object name, its tool tip as UTF-8 text, and the global option that its
// pressed state is read from and written to.
struct TypeButton {
    const char* name;
    const char* hint;
    bool* value;
};

// The row number is also the button's index in FObjectButtons and the number of its image, so
// moving a row gives the type another icon and another place in the grid. The last row has index
// 21 although its object name ends in 99. The table needs exactly ObjectButtonCount rows: more do
// not compile, and missing ones would be filled with null pointers, which LoadValues and
// btnOKClick dereference.
const std::array<TypeButton, TfrmTreeSetup::ObjectButtonCount> kTypeButtons = {{
    {"btnSetObject1", "テーブル", &OptVTable},
    {"btnSetObject2", "インデックス", &OptVIndex},
    {"btnSetObject3", "ビュー", &OptVView},
    {"btnSetObject4", "JAVA ソース", &OptVJavaSource},
    {"btnSetObject5", "JAVA クラス", &OptVJavaClass},
    {"btnSetObject6", "JAVA リソース", &OptVJavaResource},
    {"btnSetObject7", "プロシージャ", &OptVProcedure},
    {"btnSetObject8", "ファンクション", &OptVFunction},
    {"btnSetObject9", "パッケージ", &OptVPackage},
    {"btnSetObject10", "パッケージボディ", &OptVPackageBody},
    {"btnSetObject11", "タイプ", &OptVType},
    {"btnSetObject12", "タイプボディ", &OptVTypeBody},
    {"btnSetObject13", "トリガー", &OptVTrigger},
    {"btnSetObject14", "シーケンス", &OptVSequence},
    {"btnSetObject15", "クラスタ", &OptVCluster},
    {"btnSetObject16", "シノニム", &OptVSynonym},
    {"btnSetObject17", "マテリアライズド・ビュー", &OptVMView},
    {"btnSetObject18", "マテリアライズド・ビュー・ログ", &OptVMViewLog},
    {"btnSetObject19", "リフレッシュグループ", &OptVRefreshGroup},
    {"btnSetObject20", "データベースリンク", &OptVDatabaseLink},
    {"btnSetObject21", "ライブラリ", &OptVLibrary},
    {"btnSetObject99", "制約", &OptVConstraints},
}};

// The parent owns the check box and deletes it; the layout it is added to later just places it.
QCheckBox* namedCheckBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfrmTreeSetup::TfrmTreeSetup(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTreeSetup"));
    setWindowTitle(QStringLiteral("オブジェクト・ツリーの設定"));
    auto* v = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    v->addWidget(PageControl);

    // Created without a parent: addTab below hands the page to the tab widget, which owns it from
    // then on.
    auto* tabIndication = new QWidget;
    tabIndication->setObjectName(QStringLiteral("tabIndication"));
    auto* iv = new QVBoxLayout(tabIndication);
    auto* types = new QGroupBox(QStringLiteral(" 表示するオブジェクト "), tabIndication);
    types->setObjectName(QStringLiteral("grpObjects"));
    // A type that is shown is a button held down: a framed, tinted tile; a raised
    // button with a faded icon is a type left out.
    types->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid palette(mid); border-radius: 3px; background: palette(button); }"
        "QToolButton:checked { border: 2px solid palette(highlight); background: #cde3f7; }"
        "QToolButton:hover { border-color: palette(highlight); }"));
    auto* tg = new QGridLayout(types);
    // A set image source is called with the button's index. When none is set, the buttons show
    // their numbers instead, from 1 to 22.
    const auto& images = zelvar::shell::bookmarkImages();
    for (int i = 0; i < ObjectButtonCount; ++i) {
        auto* b = new QToolButton(types);
        b->setObjectName(QLatin1String(kTypeButtons[i].name));
        b->setCheckable(true);
        b->setToolTip(QString::fromUtf8(kTypeButtons[i].hint));
        b->setAutoRaise(false);
        b->setFixedSize(28, 28);
        if (images) {
            // The icon of a type left out is drawn faded.
            const QIcon icon = images(i);
            // Both looks are stored under the Normal mode and told apart by the On and Off state.
            // The button thus switches to the faded picture when it is released while it stays
            // enabled and clickable.
            QIcon toggled;
            for (const QSize& size : icon.availableSizes()) {
                toggled.addPixmap(icon.pixmap(size), QIcon::Normal, QIcon::On);
                toggled.addPixmap(icon.pixmap(size, QIcon::Disabled), QIcon::Normal, QIcon::Off);
            }
            // An icon that reports no sizes adds no pixmap, which leaves the combined icon null.
            // The original icon is then used, without the faded state.
            b->setIcon(toggled.isNull() ? icon : toggled);
        } else {
            b->setText(QString::number(i + 1));
        }
        FObjectButtons[i] = b;
        // Eleven buttons to a row: index 10 ends row 0, index 11 starts row 1 and index 21 ends
        // it. That leaves row 2 free for the select-all button, which spans all eleven columns; a
        // 23rd type would land in its row.
        tg->addWidget(b, i / 11, i % 11);
    }
    btnSelectAll = namedButton(types, "btnSelectAll", QStringLiteral("すべて選択"));
    tg->addWidget(btnSelectAll, 2, 0, 1, 11, Qt::AlignRight);
    iv->addWidget(types);
    auto* behaviour = new QGroupBox(QStringLiteral(" オブジェクト選択時の動作 "), tabIndication);
    auto* bv = new QVBoxLayout(behaviour);
    cbxFaindSchema = namedCheckBox(behaviour, "cbxFaindSchema",
                                   QStringLiteral("スキーマ選択時にオブジェクト一覧を表示する"));
    // The caption stays empty here because it depends on OptTreeShow; FormCreate sets it.
    cbxFaindUser = namedCheckBox(behaviour, "cbxFaindUser", QString());
    bv->addWidget(cbxFaindSchema);
    bv->addWidget(cbxFaindUser);
    iv->addWidget(behaviour);
    cbxFirstmost =
        namedCheckBox(tabIndication, "cbxFirstmost", QStringLiteral("接続ユーザを、一番最初に表示する"));
    cbxDictionaryView = namedCheckBox(tabIndication, "cbxDictionaryView",
                                      QStringLiteral("データディクショナリビューを表示する"));
    cbxUseObjectIcon =
        namedCheckBox(tabIndication, "cbxUseObjectIcon", QStringLiteral("オブジェクトのアイコンを使用する"));
    iv->addWidget(cbxFirstmost);
    iv->addWidget(cbxDictionaryView);
    iv->addWidget(cbxUseObjectIcon);
    iv->addStretch();
    PageControl->addTab(tabIndication, QStringLiteral(" 全般 "));

    auto* tabGroupSetup = new QWidget;
    tabGroupSetup->setObjectName(QStringLiteral("tabGroupSetup"));
    auto* gg = new QGridLayout(tabGroupSetup);
    InpGroupName = new QLineEdit(tabGroupSetup);
    InpGroupName->setObjectName(QStringLiteral("InpGroupName"));
    btnDelGroup = new QToolButton(tabGroupSetup);
    btnDelGroup->setObjectName(QStringLiteral("btnDelGroup"));
    btnDelGroup->setToolTip(QStringLiteral("グループの削除"));
    btnDelGroup->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    clbSchema = new QListWidget(tabGroupSetup);
    clbSchema->setObjectName(QStringLiteral("clbSchema"));
    gg->addWidget(new QLabel(QStringLiteral("グループ名："), tabGroupSetup), 0, 0);
    gg->addWidget(InpGroupName, 0, 1);
    gg->addWidget(btnDelGroup, 0, 2);
    gg->addWidget(new QLabel(QStringLiteral("所属スキーマ："), tabGroupSetup), 1, 0, Qt::AlignTop);
    gg->addWidget(clbSchema, 1, 1, 1, 2);
    PageControl->addTab(tabGroupSetup, QStringLiteral(" グループの作成 "));

    auto* buttons = new QHBoxLayout;
    btnOK = namedButton(this, "btnOK", QStringLiteral("&OK"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("キャンセル(&C)"));
    btnHelp = namedButton(this, "btnHelp", QStringLiteral("ヘルプ(&H)"));
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    v->addLayout(buttons);

    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnDelGroup, &QToolButton::clicked, this, [this] { btnDelGroupClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { zelvar::shell::showHelpContext(this, 134); });
    // Must come last, as it fills widgets that the lines above create.
    FormCreate();
}

void TfrmTreeSetup::FormCreate()
{
    // A database error leaves what was read; PUBLIC is always offered.
    QStringList users;
    GetUserNames(users);
    users << QStringLiteral("PUBLIC");
    for (const QString& user : users) {
        auto* item = new QListWidgetItem(user, clbSchema);
        // Without the selectable and editable flags a row can be ticked but neither highlighted
        // nor renamed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Setting a state, even the unchecked one, is what makes the list draw a check box for the
        // row.
        item->setCheckState(Qt::Unchecked);
    }
    // Runs after the list is filled, because it ticks the group's members among the existing rows.
    LoadValues();
    cbxFaindUser->setText(OptTreeShow
                              ? QStringLiteral("ユーザー選択時にオブジェクト一覧を表示する")
                              : QStringLiteral("オブジェクト･タイプ選択時にオブジェクト一覧を表示する"));
    PageControl->setCurrentIndex(0);
    FSelectAll = true;
}

// Copies the globals into the widgets without changing them. btnOKClick is its counterpart, so a
// setting added here needs its line there too.
void TfrmTreeSetup::LoadValues()
{
    for (int i = 0; i < ObjectButtonCount; ++i)
        FObjectButtons[i]->setChecked(*kTypeButtons[i].value);
    cbxFaindSchema->setChecked(OptFaindSchema);
    cbxFaindUser->setChecked(OptFaindUser);
    cbxFirstmost->setChecked(OptFirstmost);
    cbxDictionaryView->setChecked(OptDictionaryView);
    cbxUseObjectIcon->setChecked(OptUseObjectIcon);
    InpGroupName->setText(SchemaGroupName);
    for (int i = 0; i < clbSchema->count(); ++i) {
        QListWidgetItem* item = clbSchema->item(i);
        // Names are compared exactly, case included. Rows that are not members are unticked
        // explicitly, so the result does not depend on their earlier state.
        item->setCheckState(SchemaGroupMembers.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmTreeSetup::btnSelectAllClick()
{
    // The flag is flipped before it is used. It starts as true, so the first click releases all
    // buttons, the second presses them all, and so on. Buttons changed by hand in between do not
    // affect the flag.
    FSelectAll = !FSelectAll;
    for (QToolButton* b : FObjectButtons)
        b->setChecked(FSelectAll);
}

// The group goes from the dialog only: the stored name stays until OK, so that
// Cancel keeps the group.
void TfrmTreeSetup::btnDelGroupClick()
{
    // An empty name is what tells btnOKClick that there is no group; the ticks are removed so that
    // the list agrees with it.
    InpGroupName->clear();
    for (int i = 0; i < clbSchema->count(); ++i)
        clbSchema->item(i)->setCheckState(Qt::Unchecked);
}

void TfrmTreeSetup::btnOKClick()
{
    // Relies on the table and the button array sharing their order, as LoadValues does.
    for (int i = 0; i < ObjectButtonCount; ++i)
        *kTypeButtons[i].value = FObjectButtons[i]->isChecked();
    OptFaindSchema = cbxFaindSchema->isChecked();
    OptFaindUser = cbxFaindUser->isChecked();
    OptFirstmost = cbxFirstmost->isChecked();
    OptDictionaryView = cbxDictionaryView->isChecked();
    OptUseObjectIcon = cbxUseObjectIcon->isChecked();
    SchemaGroupName = InpGroupName->text();
    // The member list is rebuilt from the ticked rows, so it is emptied first; otherwise old
    // members would stay and kept ones would appear twice.
    SchemaGroupMembers.clear();
    // Ticks count only with a group name: three ticked schemas and an empty name store an empty
    // member list.
    if (!SchemaGroupName.isEmpty())
        for (int i = 0; i < clbSchema->count(); ++i)
            if (clbSchema->item(i)->checkState() == Qt::Checked)
                SchemaGroupMembers << clbSchema->item(i)->text();
    // Takes no arguments, so the globals have to hold the new values before this call.
    SaveTreeSettings();
    accept();
}

namespace zelvar::shell {

bool ShowTreeSetupDialog(QWidget* owner)
{
    // Without an owner the active window becomes the parent. The dialog is destroyed on return, by
    // which time OK has already put its values into the globals.
    TfrmTreeSetup dialog(owner ? owner : QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace zelvar::shell

// The options pages of the SQL formatter (11), input completion (12) and the
// network (13) with its connection test.
#include "MainMenu.h"
#include "SetupColorButton.h"
#include "SetupPagesCommon.h"
#include "UpdateCheck.h"

#include "core/SettingsDesktop.h"
#include "core/SettingsEditor.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace zelvar::shell::setup;

namespace {

// --- SQL format (11) -------------------------------------------------------------

class TFormatPage : public TSetupPage {
public:
    // Page 11 maps each control to one setting, and the controls hold the edits until StorePage.
    // The change signals are connected after everything is built.
    explicit TFormatPage(TSetupState& state) : TSetupPage(state, 11)
    {
        auto* v = new QVBoxLayout(this);
        // Both groups share these captions, and the row number is the stored value: 0 puts the
        // break before the item and 1 after it.
        const QStringList sides{QStringLiteral("アイテムの前"), QStringLiteral("アイテムの後")};
        auto* top = new QHBoxLayout;
        gbxReturnBeforeAnd = new TRadioGroup(QStringLiteral("gbxReturnBeforeAnd"),
                                             QStringLiteral(" AND/ORの位置 "), sides, this);
        gbxReturnBeforeComma = new TRadioGroup(QStringLiteral("gbxReturnBeforeComma"),
                                               QStringLiteral(" カンマ（，）の位置 "), sides, this);
        top->addWidget(gbxReturnBeforeAnd);
        top->addWidget(gbxReturnBeforeComma);
        v->addLayout(top);

        auto* indent = groupBox(this, QStringLiteral(" インデントの桁数 "));
        auto* ig = new QGridLayout(indent);
        InpFieldIndentCount = spinEdit(indent, "InpFieldIndentCount", 2, 8);
        // The arrows go through 2, 4, 6 and 8, but an odd number such as 3 can still be typed, as
        // the step does not limit the value.
        InpFieldIndentCount->setSingleStep(2);
        InpKakkoIndentCount = spinEdit(indent, "InpKakkoIndentCount", 0, 8);
        ig->addWidget(label(indent, QStringLiteral("フィールド：")), 0, 0);
        ig->addWidget(InpFieldIndentCount, 0, 1);
        ig->addWidget(label(indent, QStringLiteral("(2･･･8)")), 0, 2);
        ig->addWidget(label(indent, QStringLiteral("カッコ：")), 1, 0);
        ig->addWidget(InpKakkoIndentCount, 1, 1);
        ig->addWidget(label(indent, QStringLiteral("(0･･･8)")), 1, 2);
        ig->setColumnStretch(3, 1);
        v->addWidget(indent);

        auto* grid = new QGridLayout;
        InpIndentChar =
            choiceList(this, "InpIndentChar", {QStringLiteral("スペース"), QStringLiteral("Ｔａｂ")});
        // The row is the stored value: 0 leaves keywords alone, 1 is lower case, 2 upper case and
        // 3 an initial capital.
        InpKeywordCase = choiceList(this, "InpKeywordCase",
                                    {QStringLiteral("変更しない"), QStringLiteral("小文字"),
                                     QStringLiteral("大文字"), QStringLiteral("頭文字")});
        grid->addWidget(label(this, QStringLiteral("インデント文字：")), 0, 0);
        grid->addWidget(InpIndentChar, 0, 1);
        grid->addWidget(label(this, QStringLiteral("キーワード：")), 1, 0);
        grid->addWidget(InpKeywordCase, 1, 1);
        grid->setColumnStretch(2, 1);
        v->addLayout(grid);
        v->addStretch();

        gbxReturnBeforeAnd->OnClick = [this] { Changed(); };
        gbxReturnBeforeComma->OnClick = [this] { Changed(); };
        // valueChanged is also sent when LoadPage sets a value; Changed ignores it then because
        // Loading is set.
        for (QSpinBox* s : {InpFieldIndentCount, InpKakkoIndentCount})
            connect(s, &QSpinBox::valueChanged, this, [this] { Changed(); });
        for (QComboBox* c : {InpIndentChar, InpKeywordCase})
            connect(c, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    }
    void LoadPage() override
    {
        gbxReturnBeforeAnd->SetItemIndex(OptReturnBeforeAnd);
        gbxReturnBeforeComma->SetItemIndex(OptReturnBeforeComma);
        // The spin box holds values to its range, so a stored 1 is shown as 2, and StorePage then
        // saves 2.
        InpFieldIndentCount->setValue(OptFieldIndentCount);
        InpKakkoIndentCount->setValue(OptKakkoIndentCount);
        InpIndentChar->setCurrentIndex(OptIndentChar);
        InpKeywordCase->setCurrentIndex(OptFormatKeywordCase);
    }
    void StorePage() override
    {
        // An index of -1 means nothing is selected; the setting then keeps its old value instead
        // of taking -1. The two combo boxes below are treated the same way.
        if (gbxReturnBeforeAnd->ItemIndex() >= 0) OptReturnBeforeAnd = gbxReturnBeforeAnd->ItemIndex();
        if (gbxReturnBeforeComma->ItemIndex() >= 0) OptReturnBeforeComma = gbxReturnBeforeComma->ItemIndex();
        OptFieldIndentCount = InpFieldIndentCount->value();
        OptKakkoIndentCount = InpKakkoIndentCount->value();
        if (InpIndentChar->currentIndex() >= 0) OptIndentChar = InpIndentChar->currentIndex();
        if (InpKeywordCase->currentIndex() >= 0) OptFormatKeywordCase = InpKeywordCase->currentIndex();
    }

private:
    TRadioGroup *gbxReturnBeforeAnd, *gbxReturnBeforeComma;
    QSpinBox *InpFieldIndentCount, *InpKakkoIndentCount;
    QComboBox *InpIndentChar, *InpKeywordCase;
};

// --- Input completion (12) -----------------------------------------------------------

const QStringList kCompObjects{
    QStringLiteral("TABLE"),         QStringLiteral("VIEW"),      QStringLiteral("SYNONYM"),
    QStringLiteral("SEQUENCE"),      QStringLiteral("PACKAGE"),   QStringLiteral("PACKAGE BODY"),
    QStringLiteral("FUNCTION"),      QStringLiteral("PROCEDURE"), QStringLiteral("INDEX"),
    QStringLiteral("TYPE"),          QStringLiteral("TYPE BODY"), QStringLiteral("JAVA CLASS"),
    QStringLiteral("JAVA RESOURCE"), QStringLiteral("TRIGGER")};

// Page 12 reads the settings into the controls and back, with the object types packed into one
// string of "1" and "0". Edits go through changedHere, which also keeps the column sort controls
// in step with cbCompComma.
class TCompletionPage : public TSetupPage {
public:
    explicit TCompletionPage(TSetupState& state) : TSetupPage(state, 12)
    {
        auto* v = new QVBoxLayout(this);
        v->addWidget(label(this, QStringLiteral("ＳＱＬエディタの入力支援機能を設定します。")));
        v->addWidget(
            label(this, QStringLiteral("入力支援機能を使うと、ＳＱＬ文の作成を簡単に行うことができます。")));

        auto* keys = groupBox(this, QStringLiteral(" ＳＱＬ入力支援 "));
        auto* kv = new QVBoxLayout(keys);
        cbCompCtrlS = checkBox(keys, "cbCompCtrlS",
                               QStringLiteral("[Ctrl]+[Space] で、候補リストをウィンドウ表示する"));
        cbCompComma = checkBox(keys, "cbCompComma",
                               QStringLiteral("「．(ピリオド)」 入力時にカラムリストをウィンドウ表示する"));
        cbCompFunction = checkBox(keys, "cbCompFunction",
                                  QStringLiteral("「（」 入力時に関数パラメータ表示機能を有効にする"));
        cbCompCtrlT = checkBox(keys, "cbCompCtrlT",
                               QStringLiteral("[Ctrl]+[T] または [ユーザー名]+[．（ピリオド）] "
                                              "で、テーブル／ビューのリストをウィンドウ表示する"));
        cbCompCtrlD = checkBox(keys, "cbCompCtrlD",
                               QStringLiteral("[Ctrl]+[D] で、PL/SQLの変数名をウィンドウ表示する"));
        for (QCheckBox* b : {cbCompCtrlS, cbCompComma, cbCompFunction, cbCompCtrlT, cbCompCtrlD})
            kv->addWidget(b);
        v->addWidget(keys);

        auto* list = groupBox(this, QStringLiteral(" 候補リストの表示設定 "));
        auto* lg = new QGridLayout(list);
        clbxCompObject = new QListWidget(list);
        clbxCompObject->setObjectName(QStringLiteral("clbxCompObject"));
        // The row of a type is also its position in OptCompObjectStr: a string beginning "11"
        // checks TABLE and VIEW. Moving or inserting a type would make strings saved earlier check
        // the wrong ones.
        for (const QString& type : kCompObjects) {
            auto* item = new QListWidgetItem(type, clbxCompObject);
            // ItemIsSelectable is left out, so rows can be checked but not highlighted.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // An item shows a check box once it has a check state, so it must be set even for
            // unchecked rows.
            item->setCheckState(Qt::Unchecked);
        }
        clbxCompObject->setMinimumHeight(120);
        btnSelectAll = new QPushButton(QStringLiteral("すべて選択"), list);
        btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
        cbCompKeyword = checkBox(list, "cbCompKeyword", QStringLiteral("キーワード（予約語）を補完"));
        cbCompSynonym = checkBox(list, "cbCompSynonym", QStringLiteral("PUBLIC SYNONYMを補完"));
        cbCompDic = checkBox(list, "cbCompDic", QStringLiteral("データディクショナリビューを補完"));
        lblCompColumnSort = label(list, QStringLiteral("カラムリストの並び順："), "lblCompColumnSort");
        cmbCompColumnSort =
            choiceList(list, "cmbCompColumnSort", {QStringLiteral("カラム名"), QStringLiteral("カラムＩＤ")});
        btnCompWindowColor =
            new TSetupColorButton(QStringLiteral("btnCompWindowColor"), 1, zelvar::core::clWindow, list);
        InpCompLine = spinEdit(list, "InpCompLine", 0, 999);
        lg->addWidget(label(list, QStringLiteral("補完するオブジェクト：")), 0, 0);
        lg->addWidget(clbxCompObject, 1, 0, 7, 1);
        lg->addWidget(btnSelectAll, 8, 0);
        lg->addWidget(cbCompKeyword, 1, 1, 1, 2);
        lg->addWidget(cbCompSynonym, 2, 1, 1, 2);
        lg->addWidget(cbCompDic, 3, 1, 1, 2);
        lg->addWidget(lblCompColumnSort, 4, 1);
        lg->addWidget(cmbCompColumnSort, 4, 2);
        lg->addWidget(label(list, QStringLiteral("ウィンドウの色：")), 5, 1);
        lg->addWidget(btnCompWindowColor, 5, 2, Qt::AlignLeft);
        lg->addWidget(label(list, QStringLiteral("表示行数：")), 6, 1);
        lg->addWidget(InpCompLine, 6, 2);
        v->addWidget(list);
        v->addStretch();

        // Searches through both group boxes and so finds the eight check boxes made above. One
        // created after this loop would need its own connection. The rows of clbxCompObject are
        // items and not widgets, which is why they are connected separately.
        for (QCheckBox* b : findChildren<QCheckBox*>())
            connect(b, &QCheckBox::toggled, this, [this] { changedHere(); });
        connect(clbxCompObject, &QListWidget::itemChanged, this, [this] { changedHere(); });
        connect(InpCompLine, &QSpinBox::valueChanged, this, [this] { changedHere(); });
        // Compared with the stored setting, so picking the order already in force does not enable
        // Apply.
        onActivated(cmbCompColumnSort, [this](int index) {
            if (index != OptCompColumnSort) changedHere();
        });
        btnCompWindowColor->OnChange = [this](TSetupColorButton*) { changedHere(); };
        connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    }

    void LoadPage() override
    {
        cbCompCtrlS->setChecked(OptCompCtrlSpace);
        cbCompComma->setChecked(OptCompComma);
        cbCompFunction->setChecked(OptCompFunction);
        cbCompCtrlT->setChecked(OptCompCtrlT);
        cbCompCtrlD->setChecked(OptCompCtrlD);
        cbCompKeyword->setChecked(OptCompKeyword);
        cbCompSynonym->setChecked(OptCompSynonym);
        cbCompDic->setChecked(OptCompDic);
        cmbCompColumnSort->setCurrentIndex(OptCompColumnSort);
        // One character per type: "1" checks, anything else or a missing one unchecks.
        for (int i = 0; i < clbxCompObject->count(); ++i)
            clbxCompObject->item(i)->setCheckState(
                i < OptCompObjectStr.size() && OptCompObjectStr[i] == u'1' ? Qt::Checked : Qt::Unchecked);
        btnCompWindowColor->SetColor(OptCompWindowColor);
        // Held to the range 0 to 999 by the spin box, so a larger stored number is shown as 999.
        InpCompLine->setValue(OptCompLine);
        // "すべて選択" first unchecks all when any type is checked now.
        FSelectAll = false;
        // Ends up true as soon as one type is checked, and false when none is.
        for (int i = 0; i < clbxCompObject->count(); ++i)
            FSelectAll = FSelectAll || clbxCompObject->item(i)->checkState() == Qt::Checked;
        // Needed even though toggled leads here too: setChecked sends no signal when the box
        // already has the stored state.
        enableColumnSort();
    }

    void StorePage() override
    {
        OptCompCtrlSpace = cbCompCtrlS->isChecked();
        OptCompComma = cbCompComma->isChecked();
        OptCompFunction = cbCompFunction->isChecked();
        OptCompCtrlT = cbCompCtrlT->isChecked();
        OptCompCtrlD = cbCompCtrlD->isChecked();
        OptCompKeyword = cbCompKeyword->isChecked();
        OptCompSynonym = cbCompSynonym->isChecked();
        OptCompDic = cbCompDic->isChecked();
        if (cmbCompColumnSort->currentIndex() >= 0) OptCompColumnSort = cmbCompColumnSort->currentIndex();
        // Built from empty for all 14 rows, so a shorter stored string grows to full length. With
        // just TABLE and TRIGGER checked it becomes "10000000000001".
        QString objects;
        for (int i = 0; i < clbxCompObject->count(); ++i)
            objects += clbxCompObject->item(i)->checkState() == Qt::Checked ? u'1' : u'0';
        OptCompObjectStr = objects;
        OptCompWindowColor = btnCompWindowColor->Color();
        OptCompLine = InpCompLine->value();
    }

private:
    // Changed does nothing while the dialog loads, but the enabling below still runs then, so the
    // sort controls follow the loaded values.
    void changedHere()
    {
        Changed();
        enableColumnSort();
    }
    // By its caption cbCompComma opens the column list on a typed period, not a comma. The sort
    // order concerns that list, so it can be set just when the box is checked.
    void enableColumnSort()
    {
        lblCompColumnSort->setEnabled(cbCompComma->isChecked());
        cmbCompColumnSort->setEnabled(cbCompComma->isChecked());
    }
    void btnSelectAllClick()
    {
        // Flips first and then applies. If some type was checked at loading, FSelectAll starts
        // true, so the first click unchecks all and the second checks all. Checking single rows by
        // hand does not change it.
        FSelectAll = !FSelectAll;
        for (int i = 0; i < clbxCompObject->count(); ++i)
            clbxCompObject->item(i)->setCheckState(FSelectAll ? Qt::Checked : Qt::Unchecked);
        // Rows that change already report themselves through itemChanged; this call also covers a
        // click that changes no row.
        Changed();
    }

    QCheckBox *cbCompCtrlS, *cbCompComma, *cbCompFunction, *cbCompCtrlT, *cbCompCtrlD, *cbCompKeyword,
        *cbCompSynonym, *cbCompDic;
    QListWidget* clbxCompObject;
    QPushButton* btnSelectAll;
    QLabel* lblCompColumnSort;
    QComboBox* cmbCompColumnSort;
    TSetupColorButton* btnCompWindowColor;
    QSpinBox* InpCompLine;
    // True when the last action of btnSelectAll checked all types, or when any type was checked at
    // loading.
    bool FSelectAll = false;
};

// --- Network (13) ---------------------------------------------------------------

class TNetworkPage : public TSetupPage {
public:
    // Page 13 has two check boxes that steer the rest: cbUsesProxy opens the proxy fields and
    // cbAutoUpdate the test button. enableControls applies both rules.
    explicit TNetworkPage(TSetupState& state) : TSetupPage(state, 13)
    {
        auto* v = new QVBoxLayout(this);
        v->addWidget(label(this, QStringLiteral("起動時にアップデートをチェックすることができます。")));
        cbAutoUpdate = checkBox(this, "cbAutoUpdate", QStringLiteral("起動時に最新バージョンを確認する"));
        v->addWidget(cbAutoUpdate);
        v->addWidget(label(this, QStringLiteral("ネットワークの環境を設定します。")));
        cbUsesProxy = checkBox(this, "cbUsesProxy", QStringLiteral("接続にプロキシ サーバーを使用する"));
        v->addWidget(cbUsesProxy);
        gbxProxy = groupBox(this, QStringLiteral(" プロキシ サーバー "), "gbxProxy");
        auto* g = new QGridLayout(gbxProxy);
        lblProxyComment = label(
            gbxProxy,
            QStringLiteral("アップデート有無をチェックするときに、プロキシを経由する場合に設定します。"),
            "lblProxyComment");
        lblProxyComment->setWordWrap(true);
        InpProxyName = lineEdit(gbxProxy, "InpProxyName");
        InpProxyPort = lineEdit(gbxProxy, "InpProxyPort");
        InpProxyPort->setMaximumWidth(80);
        lblProxyName = label(gbxProxy, QStringLiteral("アドレス(&E)："), "lblProxyName");
        lblProxyPort = label(gbxProxy, QStringLiteral("ポート(&T)："), "lblProxyPort");
        // With the buddies set, Alt+E and Alt+T, marked by & in the captions, move the focus to
        // the two fields.
        lblProxyName->setBuddy(InpProxyName);
        lblProxyPort->setBuddy(InpProxyPort);
        g->addWidget(lblProxyComment, 0, 0, 1, 4);
        g->addWidget(lblProxyName, 1, 0);
        g->addWidget(InpProxyName, 1, 1);
        g->addWidget(lblProxyPort, 1, 2);
        g->addWidget(InpProxyPort, 1, 3);
        v->addWidget(gbxProxy);
        auto* row = new QHBoxLayout;
        btnConnectionNetwork = new QPushButton(QStringLiteral("接続テスト"), this);
        btnConnectionNetwork->setObjectName(QStringLiteral("btnConnectionNetwork"));
        row->addStretch();
        row->addWidget(btnConnectionNetwork);
        v->addLayout(row);
        v->addStretch();

        // toggled also comes from setChecked, so loading runs this too; Changed is quiet then,
        // while the enabling is wanted.
        for (QCheckBox* b : {cbAutoUpdate, cbUsesProxy})
            connect(b, &QCheckBox::toggled, this, [this] {
                Changed();
                enableControls();
            });
        // textChanged is sent for setText as well as for typing, so it is the Loading flag that
        // keeps LoadPage from enabling Apply.
        for (QLineEdit* e : {InpProxyName, InpProxyPort})
            connect(e, &QLineEdit::textChanged, this, [this] { Changed(); });
        connect(btnConnectionNetwork, &QPushButton::clicked, this, [this] { btnConnectionNetworkClick(); });
    }

    void LoadPage() override
    {
        cbAutoUpdate->setChecked(OptAutoUpdate);
        cbUsesProxy->setChecked(OptUsesProxy);
        InpProxyName->setText(OptProxyName);
        InpProxyPort->setText(QString::number(OptPortNo));
        // Called outright, because boxes that already have the stored state send no toggled
        // signal.
        enableControls();
    }
    void StorePage() override
    {
        OptAutoUpdate = cbAutoUpdate->isChecked();
        storeProxy();
    }

private:
    // Shared by StorePage and the connection test, so both put the proxy into the settings in the
    // same way.
    void storeProxy()
    {
        OptUsesProxy = cbUsesProxy->isChecked();
        if (OptUsesProxy) {
            OptProxyName = InpProxyName->text();
            // A port that is not a number is 0, as an empty one.
            OptPortNo = InpProxyPort->text().trimmed().toInt();
        } else {
            // Without a proxy the stored name and port are emptied. The fields on the page keep
            // their text, so checking the box again before the next load brings it back into use.
            OptProxyName.clear();
            OptPortNo = 0;
        }
    }
    void enableControls()
    {
        const bool proxy = cbUsesProxy->isChecked();
        // The casts give the labels and line edits one pointer type, which the braced list needs
        // for the loop.
        for (QWidget* w : {static_cast<QWidget*>(lblProxyComment), static_cast<QWidget*>(lblProxyName),
                           static_cast<QWidget*>(lblProxyPort), static_cast<QWidget*>(InpProxyName),
                           static_cast<QWidget*>(InpProxyPort)})
            w->setEnabled(proxy);
        // The test depends on the update check being on and not on the proxy, so it can also be
        // run for a direct connection.
        btnConnectionNetwork->setEnabled(cbAutoUpdate->isChecked());
    }
    // The proxy of the page takes effect at once, for this test and for the update
    // checks of this run; only OK or Apply saves it.
    void btnConnectionNetworkClick()
    {
        // Must come before the fetch, so that the test runs with the values now on the page and
        // not with those loaded earlier.
        storeProxy();
        // The test in onlineTest may be unset, which is asked first because calling an empty one
        // would fail. If it is unset or answers false, the click ends without a message.
        const auto& online = zelvar::shell::onlineTest();
        if (!online || !online()) return;
        // The result decides which of the two messages is shown and is not kept.
        const bool ok = zelvar::shell::FetchVersionFile();
        zelvar::platform::messageBox(ok ? QStringLiteral("*** 接続に成功しました！ ***")
                                        : QStringLiteral("*** 接続に失敗しました！ ***"),
                                     QStringLiteral("Zelvar"), zelvar::platform::MB_OK, this);
    }

    QCheckBox *cbAutoUpdate, *cbUsesProxy;
    QGroupBox* gbxProxy;
    QLabel *lblProxyComment, *lblProxyName, *lblProxyPort;
    QLineEdit *InpProxyName, *InpProxyPort;
    QPushButton* btnConnectionNetwork;
};

} // namespace

namespace zelvar::shell::setup {
// The page classes are local to this unit, so the three functions here are the way to create them.
// Each returns a new page without a parent, for the caller to take charge of, and the page keeps a
// reference to state.
TSetupPage* createFormatPage(TSetupState& state)
{
    return new TFormatPage(state);
}
TSetupPage* createCompletionPage(TSetupState& state)
{
    return new TCompletionPage(state);
}
TSetupPage* createNetworkPage(TSetupState& state)
{
    return new TNetworkPage(state);
}
} // namespace zelvar::shell::setup

#include "actionmodule/ExportWizard.h"

#include "actionmodule/CatalogueQueries.h"
#include "actionmodule/DumpkitHost.h"
#include "actionmodule/ExportParameters.h"

#include "components/ConsoleRunner.h"
#include "core/FileUtils.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace zelvar::dumpkit {

namespace {

const QString kTag = QStringLiteral("EXPORT");

struct PageText {
    const char16_t* title;
    const char16_t* explanation;
};

const PageText kPages[4] = {
    {u"処理の選択", u"エクスポート(Export)は、Oracleデータベースのユーティリティです。\r\n"
                    u"データベースに格納されている表データや表の定義情報をファイルに出力します。"
                    u"処理を選択し、「次へ」ボタンを押して下さい。"},
    {u"オブジェクトの選択", u"エクスポートするオブジェクトを選択し、「次へ」ボタンを押して下さい。"},
    {u"データの出力を開始します。",
     u"データベースの内容を、ファイルに出力します。\r\n"
     u"出力ファイル、接続ユーザー、出力オプション等を指定し「完了」ボタンを押して下さい。"},
    {u"エクスポートを実行しています。",
     u"実行結果が、逐次下に表示されています。尚、実行中は画面を閉じないで下さい。\r\n"
     u"処理を中断する場合は「Esc」ボタンを押して下さい。"},
};

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// A label's text shown with its CR LF as line breaks.
QString shown(const QString& s)
{
    QString t = s;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

void outputProc(void* obj, const QString& chunk)
{
    static_cast<TfrmMainExp*>(obj)->AppendLog(chunk);
}

QLabel* hintLabel(const QString& s, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    l->setIndent(24);
    return l;
}

} // namespace

QPointer<TfrmMainExp>& TfrmMainExp::instance()
{
    static QPointer<TfrmMainExp> open;
    return open;
}

TfrmMainExp::TfrmMainExp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMainExp"));
    setWindowTitle(QStringLiteral("エクスポート"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    lblTitle = new QLabel(header);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblExplanation = new QLabel(header);
    lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    lblExplanation->setWordWrap(true);
    lblExplanation->setMinimumHeight(48);
    auto* picture = new QLabel(header);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(40, 40));
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(lblTitle);
    headerText->addWidget(lblExplanation);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->addLayout(headerText, 1);
    headerLayout->addWidget(picture, 0, Qt::AlignTop);

    PageControl = new QStackedWidget(this);
    PageControl->addWidget(buildModePage());
    PageControl->addWidget(buildObjectPage());
    PageControl->addWidget(buildOptionPage());
    PageControl->addWidget(buildLogPage());

    btnBack = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("次へ(&N) >"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnBack, btnNext, btnCancel, btnHelp})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(PageControl, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    resize(600, 520);

    connect(btnBack, &QPushButton::clicked, this, [this] { backClicked(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { nextClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [] { hostShowHelp(112); });

    // FormCreate: page 1, the user mode, the logon and the settings.
    FMode = ExportUsers;
    readLogon();
    exportSettingsPath() = hostConfigFile();
    ExportOptions options;
    if (!exportSettingsPath().isEmpty()) {
        try {
            TMemIniFile ini(exportSettingsPath());
            options = readExportOptions(ini);
        } catch (const std::exception&) {
        }
    }
    if (options.program.isEmpty()) options.program = hostOracleHome() + QStringLiteral("/bin/exp");
    applyOptions(options);
    cbxBackground->setChecked(options.background);
    cbxParDelete->setChecked(options.parDelete);
    cbxLogDelete->setChecked(options.logDelete);
    InpProgram->setText(options.program);
    if (options.allUser) {
        cbxAllUser->setChecked(true);
        allUserClicked();
    }
    PageControl->setCurrentIndex(0);
    pageChanged();
    qApp->installEventFilter(this);
}

TfrmMainExp::~TfrmMainExp()
{
    if (qApp) qApp->removeEventFilter(this);
}

QWidget* TfrmMainExp::buildModePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabModeSelect"));
    auto* gbxMode = new QGroupBox(QStringLiteral(" 処理選択(&T) "), page);
    gbxMode->setObjectName(QStringLiteral("gbxMode"));
    auto* v = new QVBoxLayout(gbxMode);
    auto* group = new QButtonGroup(page);
    struct Mode {
        QRadioButton** button;
        const char* name;
        int tag;
        QString caption, hint;
    };
    const Mode modes[] = {
        {&rbFull, "rbFull", 1, QStringLiteral("全データベースを出力する(&D)"),
         QStringLiteral(
             "ＳＹＳなどの特別なユーザーのオブジェクトを除く、すべてのオブジェクトを出力します。")},
        {&rbOwner, "rbOwner", 2, QStringLiteral("ユーザーを指定して出力する(&U)"),
         QStringLiteral("指定したユーザーのオブジェクトを出力します。")},
        {&rbTable, "rbTable", 3, QStringLiteral("表を指定して出力する(&B)"),
         QStringLiteral("指定した表のデータと表定義を出力します。")},
    };
    for (const Mode& m : modes) {
        *m.button = new QRadioButton(m.caption, gbxMode);
        (*m.button)->setObjectName(QLatin1String(m.name));
        group->addButton(*m.button, m.tag);
        v->addWidget(*m.button);
        v->addWidget(hintLabel(m.hint, gbxMode));
        v->addSpacing(8);
    }
    v->addStretch(1);
    rbOwner->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int tag) { modeClicked(tag); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(gbxMode);
    return page;
}

QWidget* TfrmMainExp::buildObjectPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabObjectSelect"));
    auto makeList = [page](const char* name) {
        auto* l = new QListWidget(page);
        l->setObjectName(QLatin1String(name));
        l->setSortingEnabled(true);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return l;
    };
    lbxAllObject = makeList("lbxAllObject");
    lbxSelObject = makeList("lbxSelObject");
    auto makeButton = [page](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnAllAdd = makeButton("btnAllAdd", QStringLiteral("全て追加(&L)"));
    btnAddItem = makeButton("btnAddItem", QStringLiteral("追加(&A)"));
    btnDeleteItem = makeButton("btnDeleteItem", QStringLiteral("削除(&D)"));
    btnAllDelete = makeButton("btnAllDelete", QStringLiteral("全て削除(&X)"));
    cbxAllUser = new QCheckBox(QStringLiteral("全てのユーザーを含める"), page);
    cbxAllUser->setObjectName(QStringLiteral("cbxAllUser"));

    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton* b : {btnAllAdd, btnAddItem, btnDeleteItem, btnAllDelete})
        moves->addWidget(b);
    moves->addStretch(1);
    auto* grid = new QGridLayout(page);
    auto* allLabel = new QLabel(QStringLiteral("選択可能なオブジェクト(&O)："), page);
    allLabel->setBuddy(lbxAllObject);
    auto* selLabel = new QLabel(QStringLiteral("出力対象オブジェクト(&S)："), page);
    selLabel->setBuddy(lbxSelObject);
    grid->addWidget(allLabel, 0, 0);
    grid->addWidget(selLabel, 0, 2);
    grid->addWidget(lbxAllObject, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(lbxSelObject, 1, 2);
    grid->addWidget(cbxAllUser, 2, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    connect(btnAllAdd, &QPushButton::clicked, this, [this] {
        lbxSelObject->clear();
        lbxSelObject->addItems(AllObjectList);
        lbxAllObject->clear();
        updateButtons();
    });
    connect(btnAllDelete, &QPushButton::clicked, this, [this] {
        lbxAllObject->clear();
        lbxAllObject->addItems(AllObjectList);
        lbxSelObject->clear();
        updateButtons();
    });
    connect(btnAddItem, &QPushButton::clicked, this, [this] { moveSelected(lbxAllObject, lbxSelObject); });
    connect(btnDeleteItem, &QPushButton::clicked, this, [this] { moveSelected(lbxSelObject, lbxAllObject); });
    connect(lbxAllObject, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(lbxAllObject, lbxSelObject); });
    connect(lbxSelObject, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(lbxSelObject, lbxAllObject); });
    connect(cbxAllUser, &QCheckBox::clicked, this, [this] { allUserClicked(); });
    return page;
}

QWidget* TfrmMainExp::buildOptionPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabOption"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);

    auto* dumpRow = new QHBoxLayout;
    InpDmpFile = new QLineEdit(page);
    InpDmpFile->setObjectName(QStringLiteral("InpDmpFile"));
    btnDumpFile = new QPushButton(QStringLiteral("..."), page);
    btnDumpFile->setObjectName(QStringLiteral("btnDumpFile"));
    btnDumpFile->setFixedWidth(32);
    dumpRow->addWidget(new QLabel(QStringLiteral("出力ファイル："), page));
    dumpRow->addWidget(InpDmpFile, 1);
    dumpRow->addWidget(btnDumpFile);
    layout->addLayout(dumpRow);

    auto* gbxUser = new QGroupBox(QStringLiteral(" 接続ユーザの指定(&U) "), page);
    gbxUser->setObjectName(QStringLiteral("gbxUser"));
    rbLogonUser = new QRadioButton(QStringLiteral("ログオン・ユーザ"), gbxUser);
    rbLogonUser->setObjectName(QStringLiteral("rbLogonUser"));
    rbLogonUser->setChecked(true);
    rbUserSpecify = new QRadioButton(QStringLiteral("ユーザを指定"), gbxUser);
    rbUserSpecify->setObjectName(QStringLiteral("rbUserSpecify"));
    InpUser = new QLineEdit(gbxUser);
    InpUser->setObjectName(QStringLiteral("InpUser"));
    InpPass = new QLineEdit(gbxUser);
    InpPass->setObjectName(QStringLiteral("InpPass"));
    InpPass->setEchoMode(QLineEdit::Password);
    InpUser->setEnabled(false);
    InpPass->setEnabled(false);
    auto* userGrid = new QGridLayout(gbxUser);
    userGrid->addWidget(rbLogonUser, 0, 0);
    userGrid->addWidget(rbUserSpecify, 0, 1);
    userGrid->addWidget(new QLabel(QStringLiteral("ユーザＩＤ："), gbxUser), 1, 0);
    userGrid->addWidget(InpUser, 1, 1);
    userGrid->addWidget(new QLabel(QStringLiteral("パスワード："), gbxUser), 1, 2);
    userGrid->addWidget(InpPass, 1, 3);
    layout->addWidget(gbxUser);
    connect(rbLogonUser, &QRadioButton::clicked, this, [this] { userChoiceClicked(); });
    connect(rbUserSpecify, &QRadioButton::clicked, this, [this] { userChoiceClicked(); });

    auto* gbxOption = new QGroupBox(QStringLiteral(" 出力オプションの指定(&P) "), page);
    gbxOption->setObjectName(QStringLiteral("gbxOption"));
    auto* og = new QGridLayout(gbxOption);
    auto makeCheck = [gbxOption](const char* name, const QString& caption, const QString& hint) {
        auto* c = new QCheckBox(caption, gbxOption);
        c->setObjectName(QLatin1String(name));
        c->setToolTip(hint);
        return c;
    };
    lblBuffer = new QLabel(QStringLiteral("バッファ長："), gbxOption);
    InpBuffer = new QLineEdit(gbxOption);
    InpBuffer->setObjectName(QStringLiteral("InpBuffer"));
    InpBuffer->setToolTip(QStringLiteral("バッファ・サイズ(BUFFER)"));
    lblBufferUnit = new QLabel(QStringLiteral("バイト"), gbxOption);
    InpRecordLength = new QLineEdit(gbxOption);
    InpRecordLength->setObjectName(QStringLiteral("InpRecordLength"));
    InpRecordLength->setToolTip(QStringLiteral("レコード・サイズ(RECORDLENGTH)"));
    og->addWidget(lblBuffer, 0, 0);
    og->addWidget(InpBuffer, 0, 1);
    og->addWidget(lblBufferUnit, 0, 2);
    og->addWidget(new QLabel(QStringLiteral("レコード長："), gbxOption), 1, 0);
    og->addWidget(InpRecordLength, 1, 1);
    og->addWidget(new QLabel(QStringLiteral("バイト"), gbxOption), 1, 2);
    cbxGrants = makeCheck("cbxGrants", QStringLiteral("権限"), QStringLiteral("権限の出力(GRANTS)"));
    cbxIndexes = makeCheck("cbxIndexes", QStringLiteral("インデックス"),
                           QStringLiteral("インデックスの出力(INDEXES)"));
    cbxRows = makeCheck("cbxRows", QStringLiteral("データ行"), QStringLiteral("データの出力(ROWS)"));
    cbxConstraints =
        makeCheck("cbxConstraints", QStringLiteral("制約"), QStringLiteral("制約の出力(CONSTRAINTS)"));
    cbxTriggers =
        makeCheck("cbxTriggers", QStringLiteral("トリガー"), QStringLiteral("トリガーの出力(TRIGGERS)"));
    cbxTriggers->setVisible(false);
    cbxCompress = makeCheck("cbxCompress", QStringLiteral("エクステント圧縮"),
                            QStringLiteral("エクステント圧縮(COMPRESS)"));
    cbxConsistent = makeCheck("cbxConsistent", QStringLiteral("読み取り一貫性の保証"),
                              QStringLiteral("読み取り一貫性の保証(CONSISTENT)"));
    cbxDirect = makeCheck("cbxDirect", QStringLiteral("ダイレクト・パス"),
                          QStringLiteral("ダイレクト・パスの使用(DIRECT)"));
    og->addWidget(cbxGrants, 0, 3);
    og->addWidget(cbxIndexes, 0, 4);
    og->addWidget(cbxRows, 1, 3);
    og->addWidget(cbxConstraints, 1, 4);
    og->addWidget(cbxCompress, 2, 3);
    og->addWidget(cbxConsistent, 2, 4);
    og->addWidget(cbxDirect, 3, 3);
    auto* gbxStatistics = new QGroupBox(QStringLiteral(" 統計情報のタイプ "), gbxOption);
    gbxStatistics->setObjectName(QStringLiteral("rgStatistics"));
    gbxStatistics->setToolTip(QStringLiteral("統計情報のタイプ(STATISTICS)"));
    auto* sl = new QHBoxLayout(gbxStatistics);
    rgStatistics = new QButtonGroup(gbxStatistics);
    const QString items[] = {QStringLiteral("なし"), QStringLiteral("見積"), QStringLiteral("完全")};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(items[i], gbxStatistics);
        rgStatistics->addButton(r, i);
        sl->addWidget(r);
    }
    og->addWidget(gbxStatistics, 2, 0, 2, 3);
    btnInit = new QPushButton(QStringLiteral("既定値に戻す"), gbxOption);
    btnInit->setObjectName(QStringLiteral("btnInit"));
    btnInit->setToolTip(QStringLiteral("オプションの値を、既定値に戻します"));
    og->addWidget(btnInit, 3, 4);
    layout->addWidget(gbxOption);
    connect(btnInit, &QPushButton::clicked, this, [this] { applyOptions(ExportOptions()); });
    connect(cbxDirect, &QCheckBox::toggled, this, [this] { directClicked(); });

    auto* runRow = new QHBoxLayout;
    cbxBackground = new QCheckBox(QStringLiteral("バックグラウンドで実行"), page);
    cbxBackground->setObjectName(QStringLiteral("cbxBackground"));
    cbxParDelete = new QCheckBox(QStringLiteral("パラメータ・ファイルを残す"), page);
    cbxParDelete->setObjectName(QStringLiteral("cbxParDelete"));
    cbxLogDelete = new QCheckBox(QStringLiteral("ログ・ファイルを残す"), page);
    cbxLogDelete->setObjectName(QStringLiteral("cbxLogDelete"));
    runRow->addWidget(cbxBackground);
    runRow->addWidget(cbxParDelete);
    runRow->addWidget(cbxLogDelete);
    runRow->addStretch(1);
    layout->addLayout(runRow);

    layout->addWidget(new QLabel(QStringLiteral("Ｅｘｐｏｒｔユーティリティの設定"), page));
    auto* programRow = new QHBoxLayout;
    InpProgram = new QLineEdit(page);
    InpProgram->setObjectName(QStringLiteral("InpProgram"));
    btnProgram = new QPushButton(QStringLiteral("参照... "), page);
    btnProgram->setObjectName(QStringLiteral("btnProgram"));
    btnProgram->setToolTip(QStringLiteral("参照"));
    programRow->addWidget(new QLabel(QStringLiteral("プログラム名："), page));
    programRow->addWidget(InpProgram, 1);
    programRow->addWidget(btnProgram);
    layout->addLayout(programRow);
    layout->addStretch(1);

    connect(InpDmpFile, &QLineEdit::textChanged, this,
            [this](const QString& s) { btnNext->setEnabled(!s.isEmpty()); });
    connect(btnDumpFile, &QPushButton::clicked, this, [this] { dumpFileClicked(); });
    connect(btnProgram, &QPushButton::clicked, this, [this] { programClicked(); });
    return page;
}

QWidget* TfrmMainExp::buildLogPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabLog"));
    LogText = new QPlainTextEdit(page);
    LogText->setObjectName(QStringLiteral("LogText"));
    LogText->setReadOnly(true);
    LogText->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(LogText);
    return page;
}

void TfrmMainExp::applyOptions(const ExportOptions& o)
{
    InpBuffer->setText(o.buffer);
    InpRecordLength->setText(o.recordLength);
    cbxGrants->setChecked(o.grants);
    cbxIndexes->setChecked(o.indexes);
    cbxRows->setChecked(o.rows);
    cbxConstraints->setChecked(o.constraints);
    cbxTriggers->setChecked(o.triggers);
    if (QAbstractButton* b = rgStatistics->button(o.statistics)) b->setChecked(true);
    cbxCompress->setChecked(o.compress);
    cbxConsistent->setChecked(o.consistent);
    cbxDirect->setChecked(o.direct);
    directClicked();
}

ExportOptions TfrmMainExp::formOptions() const
{
    ExportOptions o;
    o.allUser = cbxAllUser->isChecked();
    o.buffer = InpBuffer->text();
    o.recordLength = InpRecordLength->text();
    o.grants = cbxGrants->isChecked();
    o.indexes = cbxIndexes->isChecked();
    o.rows = cbxRows->isChecked();
    o.constraints = cbxConstraints->isChecked();
    o.triggers = cbxTriggers->isChecked();
    o.statistics = qMax(0, rgStatistics->checkedId());
    o.compress = cbxCompress->isChecked();
    o.consistent = cbxConsistent->isChecked();
    o.direct = cbxDirect->isChecked();
    o.background = cbxBackground->isChecked();
    o.parDelete = cbxParDelete->isChecked();
    o.logDelete = cbxLogDelete->isChecked();
    o.program = InpProgram->text();
    return o;
}

void TfrmMainExp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setWindowTitle(QStringLiteral("エクスポート - ") + logon().user);
}

int TfrmMainExp::currentPage() const
{
    return PageControl->currentIndex() + 1;
}

void TfrmMainExp::showPage(int tag)
{
    PageControl->setCurrentIndex(tag - 1);
    pageChanged();
}

void TfrmMainExp::pageChanged()
{
    const int page = currentPage();
    lblTitle->setText(text(kPages[page - 1].title));
    lblExplanation->setText(shown(text(kPages[page - 1].explanation)));
    btnBack->setVisible(page == 2 || page == 3);
    btnNext->setText(page <= 2   ? QStringLiteral("次へ(&N) >")
                     : page == 3 ? QStringLiteral("完了")
                                 : QStringLiteral("ログの印刷(&P)"));
    if (page == 4) {
        btnCancel->setText(QStringLiteral("閉じる(&C)"));
        LogText->setFocus();
        return;
    }
    cbxAllUser->setVisible(FMode == ExportTables);
    updateButtons();
}

void TfrmMainExp::updateButtons()
{
    btnAllAdd->setEnabled(lbxAllObject->count() > 0);
    btnAddItem->setEnabled(lbxAllObject->count() > 0);
    btnDeleteItem->setEnabled(lbxSelObject->count() > 0);
    btnAllDelete->setEnabled(lbxSelObject->count() > 0);
    switch (currentPage()) {
    case 1:
    case 4:
        btnNext->setEnabled(true);
        break;
    case 2:
        btnNext->setEnabled((FMode == ExportUsers || FMode == ExportTables) && lbxSelObject->count() > 0);
        break;
    case 3:
        btnNext->setEnabled(!InpDmpFile->text().isEmpty());
        break;
    }
}

void TfrmMainExp::modeClicked(int tag)
{
    if (tag != FMode) lbxSelObject->clear();
    FMode = tag;
}

void TfrmMainExp::readCandidates()
{
    QStringList list = AllObjectList;
    if (FMode == ExportUsers) {
        GetUserList(list);
    } else if (!GetOwnerTables(list, cbxAllUser->isChecked() ? QString() : logon().user)) {
        AllObjectList = list;
        return;
    }
    AllObjectList = list;
    fillAllObjects();
}

void TfrmMainExp::fillAllObjects()
{
    QSet<QString> selected;
    for (int i = 0; i < lbxSelObject->count(); ++i)
        selected.insert(lbxSelObject->item(i)->text());
    for (const QString& entry : AllObjectList)
        if (!selected.contains(entry)) lbxAllObject->addItem(entry);
}

void TfrmMainExp::moveSelected(QListWidget* from, QListWidget* to)
{
    const QList<QListWidgetItem*> items = from->selectedItems();
    for (QListWidgetItem* item : items) {
        to->addItem(item->text());
        delete from->takeItem(from->row(item));
    }
    updateButtons();
}

void TfrmMainExp::allUserClicked()
{
    lbxAllObject->clear();
    QStringList list;
    if (GetOwnerTables(list, cbxAllUser->isChecked() ? QString() : logon().user)) {
        AllObjectList = list;
        fillAllObjects();
    }
    updateButtons();
}

void TfrmMainExp::userChoiceClicked()
{
    const bool specify = rbUserSpecify->isChecked();
    InpUser->setEnabled(specify);
    InpPass->setEnabled(specify);
    InpUser->setFocus();
}

void TfrmMainExp::directClicked()
{
    const bool on = !cbxDirect->isChecked();
    lblBuffer->setEnabled(on);
    InpBuffer->setEnabled(on);
    lblBufferUnit->setEnabled(on);
}

void TfrmMainExp::backClicked()
{
    btnNext->setEnabled(true);
    if (currentPage() == 2)
        showPage(1);
    else if (currentPage() == 3)
        showPage(FMode == ExportFull ? 1 : 2);
}

void TfrmMainExp::nextClicked()
{
    try {
        switch (currentPage()) {
        case 1:
            if (FMode != ExportFull) {
                lbxAllObject->clear();
                readCandidates();
            }
            showPage(FMode == ExportFull ? 3 : 2);
            break;
        case 2:
            showPage(3);
            break;
        case 3:
            runExport();
            break;
        case 4:
            hostPrintPreview(QStringLiteral("エクスポート・ログの内容"), LogText->toPlainText());
            break;
        }
    } catch (const std::exception& e) {
        platform::messageBox(QString::fromStdString(e.what()), windowTitle(), platform::MB_ICONERROR, this);
    } catch (...) {
        platform::messageBox(QStringLiteral("予期しないエラーが発生しました。"), windowTitle(),
                             platform::MB_ICONERROR, this);
    }
}

void TfrmMainExp::dumpFileClicked()
{
    const QString current = InpDmpFile->text();
    const QString folder = current.isEmpty() ? IncludeBackslash(hostAppDir() + QStringLiteral("/DATA"))
                                             : FileDirOrHostDir(current);
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"), folder,
                       QStringLiteral("エクスポート・ファイル (*.DMP);;すべてのファイル (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("DMP"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(FileNameOrEmpty(current));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    InpDmpFile->setText(dialog.selectedFiles().first());
    InpDmpFile->selectAll();
    InpDmpFile->setFocus();
}

void TfrmMainExp::programClicked()
{
    const QString current = InpProgram->text();
    QFileDialog dialog(this, QStringLiteral("ファイルの参照"), FileDirOrHostDir(current),
                       QStringLiteral("プログラム (*)"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(FileNameOrEmpty(current));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = dialog.selectedFiles().first();
    if (QFileInfo::exists(chosen)) {
        InpProgram->setText(chosen);
        InpProgram->selectAll();
    } else {
        hostShowMessage(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(FileNameOrEmpty(chosen)), 2);
    }
    InpProgram->setFocus();
}

bool TfrmMainExp::validate()
{
    struct Field {
        QLineEdit* edit;
        QString name;
        bool checked;
    };
    const Field fields[] = {
        {InpDmpFile, QStringLiteral("出力ファイル"), true},
        {InpUser, QStringLiteral("ユーザＩＤ"), rbUserSpecify->isChecked()},
        {InpPass, QStringLiteral("パスワード"), rbUserSpecify->isChecked()},
        {InpBuffer, QStringLiteral("バッファ長"), true},
        {InpRecordLength, QStringLiteral("レコード長"), true},
        {InpProgram, QStringLiteral("プログラム名"), true},
    };
    for (const Field& f : fields) {
        if (!f.checked || !f.edit->text().isEmpty()) continue;
        hostShowMessage(QStringLiteral("「%1」 が、設定されていません！").arg(f.name), 2);
        f.edit->setFocus();
        return false;
    }
    return true;
}

void TfrmMainExp::OutputStartEvent()
{
    static const char16_t* const modes[] = {u"(全データベース・モード)", u"(ユーザー・モード)",
                                            u"(表モード)"};
    hostWriteEventLog(0, kTag,
                      QStringLiteral("エクスポート開始しました。 ") + text(modes[qBound(1, FMode, 3) - 1]));
}

void TfrmMainExp::AnnounceBackgroundRun()
{
    OutputStartEvent();
    if (!cbxBackground->isChecked()) return;
    announced_ = true;
    const QString word = QStringLiteral("エクスポート");
    hostShowMessage(
        QStringLiteral("%1を開始しました。\r\n%2の終了は、［セッション情報］画面で確認することができます。")
            .arg(word, word),
        0);
    done(QDialog::Rejected);
}

void TfrmMainExp::runExport()
{
    if (!validate()) return;
    const QString dumpFile = InpDmpFile->text();
    if (QFileInfo::exists(dumpFile) &&
        platform::messageBox(
            QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のファイルを置き換えますか？")
                .arg(dumpFile),
            QStringLiteral("警告"), platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2,
            this) != platform::IDYES) {
        InpDmpFile->setFocus();
        return;
    }
    if (platform::messageBox(
            QStringLiteral("%1を実行します。 実行してもいいですか？").arg(QStringLiteral("エクスポート")),
            QStringLiteral("確認"), platform::MB_YESNO | platform::MB_ICONQUESTION, this) != platform::IDYES)
        return;
    const ExportOptions options = formOptions();
    if (!exportSettingsPath().isEmpty()) {
        TMemIniFile ini(exportSettingsPath());
        writeExportOptions(ini, options);
        ini.UpdateFile();
    }

    QStringList selected;
    for (int i = 0; i < lbxSelObject->count(); ++i)
        selected << lbxSelObject->item(i)->text();
    const QStringList lines = exportParameterLines(FMode, dumpFile, options, selected);
    LogFile = exportLogFile(dumpFile);
    ParFile = exportParameterFile(dumpFile);

    RenameToBackup(dumpFile);
    if (options.parDelete) RenameToBackup(ParFile);
    if (options.logDelete) RenameToBackup(LogFile);
    // The kept parameter file holds no logon; the tool reads its own owner-only copy
    // that starts with the logon and goes when the run ends.
    if (options.parDelete && !writeWholeFile(ParFile, parameterFileBytes(lines)))
        throw std::runtime_error(
            QStringLiteral("ファイル ｢%1｣ に書き込めません。").arg(ParFile).toStdString());
    const LogonCopy& l = logon();
    const QString logonString = rbUserSpecify->isChecked()
                                    ? BuildLogonString(InpUser->text(), InpPass->text(), l.server)
                                    : BuildLogonString(l.user, l.password, l.server, l.mode);
    const QString runFile =
        writePrivateFile(QDir::tempPath(), parameterFileBytes(toolParameterLines(logonString, lines)));
    if (runFile.isEmpty())
        throw std::runtime_error(QStringLiteral("パラメータ・ファイルを作成できません。").toStdString());
    const QString commandLine = toolCommandLine(options.program, runFile);

    if (options.background) {
        announced_ = false;
        // The host deletes the run's file when the tool ends (keep flag 0).
        hostRunExport(commandLine, runFile, LogFile, false, options.logDelete);
        // Without an announcement no run was started: its file goes now.
        if (!announced_) QFile::remove(runFile);
        showPage(4);
        return;
    }
    runForeground(commandLine, runFile);
}

void TfrmMainExp::runForeground(const QString& commandLine, const QString& runFile)
{
    OutputStartEvent();
    btnNext->setEnabled(false);
    btnCancel->setEnabled(false);
    showPage(4);
    running_ = true;
    QStringList words = components::splitToolCommandLine(commandLine);
    const QString program = words.isEmpty() ? QString() : words.takeFirst();
    ConsoleAbortOption abort;
    abort.abortRequested = &escapeRequested();
    abort.askAbort = [] { return hostConfirm(QStringLiteral("処理を中止しますか?")); };
    try {
        RunConsoleProgram(program, words, QByteArray(), &outputProc, this, &abort);
    } catch (...) {
        running_ = false;
        QFile::remove(runFile);
        throw;
    }
    running_ = false;
    QFile::remove(runFile);
    hostWriteEventLog(0, kTag, QStringLiteral("エクスポートが完了しました。"));
    if (!cbxLogDelete->isChecked()) QFile::remove(LogFile);
    lblTitle->setText(QStringLiteral("エクスポートが、終了しました。"));
    lblExplanation->setText(
        shown(QStringLiteral("ログ・ファイルの内容を確認し、「閉じる」ボタンを押して下さい。\r\n"
                             "ログ・ファイルの内容を印刷する場合は、「ログの印刷」ボタンを押して下さい。")));
    btnNext->setEnabled(true);
    btnCancel->setEnabled(true);
    if (closeAfterRun_) reject();
}

void TfrmMainExp::AppendLog(const QString& chunk)
{
    QThread::msleep(5);
    QCoreApplication::processEvents();
    if (chunk.isEmpty()) return;
    QTextCursor cursor = LogText->textCursor();
    cursor.movePosition(QTextCursor::End);
    LogText->setTextCursor(cursor);
    LogText->insertPlainText(chunk);
}

void TfrmMainExp::reject()
{
    // A close during the foreground run takes effect once the run has ended.
    if (running_) {
        closeAfterRun_ = true;
        return;
    }
    QDialog::reject();
}

bool TfrmMainExp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            // Escape asks the foreground run to stop; it never closes the wizard.
            escapeRequested().store(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void showExportWizard()
{
    // The wizard belongs to the module: a host window as its parent could take it
    // away while it is shown. It is centred on the host's active window.
    auto* wizard = new TfrmMainExp(nullptr);
    if (QWidget* over = QApplication::activeWindow())
        wizard->move(over->frameGeometry().center() - wizard->rect().center());
    TfrmMainExp::instance() = wizard;
    wizard->exec();
    delete wizard;
}

} // namespace zelvar::dumpkit

#include "actionmodule/ExportWizard.h"

#include "actionmodule/CatalogueQueries.h"
#include "actionmodule/DumpkitHost.h"
#include "actionmodule/ExportParameters.h"

#include "core/FileUtils.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvar::dumpkit {

namespace {

const QString kTag = QStringLiteral("EXPORT");

struct RawPageText {
    const char16_t* title;
    const char16_t* explanation;
};

const RawPageText kPages[4] = {
    {u"処理の選択", u"エクスポート(Export)は、Oracleデータベースのユーティリティです。\r\n"
                    u"データベースに格納されている表データや表の定義情報をファイルに出力します。"
                    u"処理を選択し、「次へ」ボタンを押して下さい。"},
    {u"オブジェクトの選択", u"エクスポートするオブジェクトを選択し、「次へ」ボタンを押して下さい。"},
    {u"データの出力を開始します。",
     u"データベースの内容を、ファイルに出力します。\r\n"
     u"出力ファイル、接続ユーザー、出力オプション等を指定し「完了」ボタンを押して下さい。"},
    {u"エクスポートを実行しています。", u""},
};

} // namespace

QPointer<TfrmMainExp>& TfrmMainExp::instance()
{
    static QPointer<TfrmMainExp> open;
    return open;
}

TfrmMainExp::TfrmMainExp(QWidget* parent)
    : WizardFrame(QStringLiteral("frmMainExp"), QStringLiteral("エクスポート"),
                  QStringLiteral("エクスポート"), kTag, 112, false, parent)
{
    addPages(buildModePage(), buildObjectListPage(QStringLiteral("出力対象オブジェクト(&S)：")),
             buildOptionPage());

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
    classicFields().applyTrailing(options);
    if (options.allUser) {
        cbxAllUser->setChecked(true);
        allUserClicked();
    }
    showPage(1);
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
        v->addWidget(buildHintLabel(m.hint, gbxMode));
        v->addSpacing(8);
    }
    v->addStretch(1);
    rbOwner->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int tag) { modeClicked(tag); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(gbxMode);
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

    layout->addWidget(buildUserGroup(page));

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

    addProgramRows(layout, page, QStringLiteral("Ｅｘｐｏｒｔユーティリティの設定"));
    layout->addStretch(1);

    connect(InpDmpFile, &QLineEdit::textChanged, this,
            [this](const QString& s) { btnNext->setEnabled(!s.isEmpty()); });
    connect(btnDumpFile, &QPushButton::clicked, this, [this] { dumpFileClicked(); });
    return page;
}

void TfrmMainExp::applyOptions(const ExportOptions& o)
{
    classicFields().apply(o);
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
    classicFields().readLeading(o);
    o.triggers = cbxTriggers->isChecked();
    o.statistics = qMax(0, rgStatistics->checkedId());
    o.compress = cbxCompress->isChecked();
    o.consistent = cbxConsistent->isChecked();
    o.direct = cbxDirect->isChecked();
    classicFields().readTrailing(o);
    return o;
}

ClassicOptionFields TfrmMainExp::classicFields() const
{
    return {InpBuffer,      InpRecordLength, cbxGrants,    cbxIndexes,   cbxRows,
            cbxConstraints, cbxBackground,   cbxParDelete, cbxLogDelete, InpProgram};
}

WizardFrame::PageText TfrmMainExp::pageText(int page) const
{
    const RawPageText& t = kPages[qBound(1, page, 4) - 1];
    return {QString::fromUtf16(t.title), QString::fromUtf16(t.explanation)};
}

void TfrmMainExp::pageShown(int)
{
    cbxAllUser->setVisible(FMode == ExportTables);
}

void TfrmMainExp::updateButtons()
{
    updateMoveButtons();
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

void TfrmMainExp::nextOnPage(int page)
{
    switch (page) {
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

bool TfrmMainExp::validate()
{
    return validateFields({
        {InpDmpFile, QStringLiteral("出力ファイル"), true},
        {InpUser, QStringLiteral("ユーザＩＤ"), rbUserSpecify->isChecked()},
        {InpPass, QStringLiteral("パスワード"), rbUserSpecify->isChecked()},
        {InpBuffer, QStringLiteral("バッファ長"), true},
        {InpRecordLength, QStringLiteral("レコード長"), true},
        {InpProgram, QStringLiteral("プログラム名"), true},
    });
}

void TfrmMainExp::OutputStartEvent()
{
    static const char16_t* const modes[] = {u"(全データベース・モード)", u"(ユーザー・モード)",
                                            u"(表モード)"};
    hostWriteEventLog(0, kTag,
                      QStringLiteral("エクスポート開始しました。 ") +
                          QString::fromUtf16(modes[qBound(1, FMode, 3) - 1]));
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
    RenameToBackup(dumpFile);
    runClassicTool(dumpFile, lines, options, &hostRunExport);
}

void showExportWizard()
{
    showWizardModal<TfrmMainExp>();
}

} // namespace zelvar::dumpkit

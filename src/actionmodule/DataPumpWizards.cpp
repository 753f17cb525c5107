#include "actionmodule/DataPumpWizards.h"

#include "actionmodule/CatalogueQueries.h"
#include "actionmodule/DumpkitHost.h"
#include "actionmodule/ExportParameters.h"

#include "core/FileUtils.h"
#include "platform/IniFile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace zelvar::dumpkit {

namespace {

const QString kDataPumpDir = QStringLiteral("DATA_PUMP_DIR");
const QString kRestriction = QStringLiteral("・ ユーザー指定の場合、ログオンしているスキーマーのみとなります。");

QLabel* label(const QString& s, QWidget* parent, const char* name = nullptr)
{
    auto* l = new QLabel(s, parent);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

QComboBox* directoryCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->setMinimumContentsLength(20);
    return c;
}

QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Reads the wizard's section through the settings file; the defaults when it cannot be
// read.
template <typename Options, typename Reader> Options readSection(const QString& path, Reader read)
{
    if (path.isEmpty()) return Options();
    try {
        TMemIniFile ini(path);
        return read(ini);
    } catch (const std::exception&) {
        return Options();
    }
}

} // namespace

// --- the shared part -------------------------------------------------------------

DataPumpWizard::DataPumpWizard(const Texts& texts, QWidget* parent)
    : WizardFrame(QLatin1String(texts.objectName), texts.caption, texts.toolWord, texts.tag, texts.helpContext,
                  true, parent),
      texts_(texts)
{
    resize(640, 580);
}

QString DataPumpWizard::dictionaryUser()
{
    // The logon name is kept as typed; the dictionary holds it in capitals.
    return logon().user.toUpper();
}

void DataPumpWizard::roleTest()
{
    FullRole = HoldsRole(dictionaryUser(), texts_.role);
    pnlFullErr->setVisible(!FullRole);
    rbFull->setEnabled(FullRole);
    lblFullHint->setEnabled(FullRole);
    gbxMode->setMinimumHeight(FullRole ? 225 : 290);
}

QWidget* DataPumpWizard::buildModePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabModeSelect"));
    gbxMode = new QGroupBox(QStringLiteral(" 処理選択(&T) "), page);
    gbxMode->setObjectName(QStringLiteral("gbxMode"));
    auto* v = new QVBoxLayout(gbxMode);
    v->setSpacing(2);
    auto* group = new QButtonGroup(page);
    QRadioButton** buttons[4] = {&rbFull, &rbOwner, &rbTable, &rbTablespace};
    const char* names[4] = {"rbFull", "rbOwner", "rbTable", "rbTablespace"};
    for (int i = 0; i < 4; ++i) {
        *buttons[i] = new QRadioButton(texts_.modeCaptions[i], gbxMode);
        (*buttons[i])->setObjectName(QLatin1String(names[i]));
        group->addButton(*buttons[i], i + 1);
        v->addWidget(*buttons[i]);
        QLabel* hint = buildHintLabel(texts_.modeHints[i], gbxMode);
        if (i == 0) lblFullHint = hint;
        v->addWidget(hint);
        v->addSpacing(6);
    }
    rbOwner->setChecked(true);

    pnlFullErr = new QWidget(gbxMode);
    pnlFullErr->setObjectName(QStringLiteral("pnlFullErr"));
    auto* panel = new QHBoxLayout(pnlFullErr);
    panel->setContentsMargins(8, 4, 8, 4);
    auto* picture = new QLabel(pnlFullErr);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    panel->addWidget(picture, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    auto* warning = label(texts_.panelLines[0], pnlFullErr, "lblFullErr");
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    QPalette red = warning->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    warning->setPalette(red);
    warning->setWordWrap(true);
    lines->addWidget(warning);
    lines->addWidget(label(texts_.panelLines[1], pnlFullErr));
    lines->addWidget(label(texts_.panelLines[2], pnlFullErr));
    panel->addLayout(lines, 1);
    pnlFullErr->setVisible(false);
    v->addWidget(pnlFullErr);
    v->addStretch(1);
    connect(group, &QButtonGroup::idClicked, this, [this](int tag) { modeChanged(tag); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(gbxMode);
    layout->addStretch(1);
    return page;
}

void DataPumpWizard::modeChanged(int tag)
{
    if (tag != FMode) clearSelection();
    FMode = tag;
}

void DataPumpWizard::addFileRows(QVBoxLayout* layout, QWidget* page)
{
    auto* grid = new QGridLayout;
    cmbDirectories = directoryCombo(page, "cmbDirectories");
    InpDumpFile = new QLineEdit(page);
    InpDumpFile->setObjectName(QStringLiteral("InpDumpFile"));
    grid->addWidget(label(QStringLiteral("ディレクトリオブジェクト："), page), 0, 0);
    grid->addWidget(cmbDirectories, 0, 1);
    grid->addWidget(label(QStringLiteral("ダンプファイル名："), page), 0, 2);
    grid->addWidget(InpDumpFile, 0, 3);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    cbxLogFile = new QCheckBox(QStringLiteral("ログファイルの生成"), page);
    cbxLogFile->setObjectName(QStringLiteral("cbxLogFile"));
    layout->addWidget(cbxLogFile);
    gbxLogFile = new QGroupBox(page);
    gbxLogFile->setObjectName(QStringLiteral("gbxLogFile"));
    auto* lg = new QGridLayout(gbxLogFile);
    lg->setContentsMargins(8, 4, 8, 4);
    cmbLogFileDirectories = directoryCombo(gbxLogFile, "cmbLogFileDirectories");
    InpLogFile = new QLineEdit(gbxLogFile);
    InpLogFile->setObjectName(QStringLiteral("InpLogFile"));
    lg->addWidget(label(QStringLiteral("ディレクトリオブジェクト："), gbxLogFile), 0, 0);
    lg->addWidget(cmbLogFileDirectories, 0, 1);
    lg->addWidget(label(QStringLiteral("ログファイル名："), gbxLogFile), 0, 2);
    lg->addWidget(InpLogFile, 0, 3);
    lg->setColumnStretch(3, 1);
    layout->addWidget(gbxLogFile);
    connect(cbxLogFile, &QCheckBox::toggled, this, [this] { logFileClicked(); });
    logFileClicked();
}

void DataPumpWizard::logFileClicked()
{
    gbxLogFile->setEnabled(cbxLogFile->isChecked());
}

QGroupBox* DataPumpWizard::buildContentGroup(QWidget* page)
{
    auto* box = new QGroupBox(texts_.contentCaption, page);
    box->setObjectName(QStringLiteral("gbxContent"));
    auto* h = new QHBoxLayout(box);
    gbxContent = new QButtonGroup(box);
    const QString items[] = {QStringLiteral("すべて"), QStringLiteral("行データ"), QStringLiteral("定　義")};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(items[i], box);
        gbxContent->addButton(r, i);
        h->addWidget(r);
    }
    h->addStretch(1);
    gbxContent->button(0)->setChecked(true);
    return box;
}

void DataPumpWizard::addRunRows(QVBoxLayout* layout, QWidget* page)
{
    layout->addWidget(buildUserGroup(page));
    auto* runRow = new QHBoxLayout;
    cbxBackground = new QCheckBox(QStringLiteral("バックグラウンドで実行"), page);
    cbxBackground->setObjectName(QStringLiteral("cbxBackground"));
    cbxParDelete = new QCheckBox(QStringLiteral("パラメータ・ファイルを残す"), page);
    cbxParDelete->setObjectName(QStringLiteral("cbxParDelete"));
    runRow->addWidget(cbxBackground);
    runRow->addWidget(cbxParDelete);
    runRow->addStretch(1);
    layout->addLayout(runRow);
    // Kept and written back; it takes no part in a run.
    InpNlsLang = new QLineEdit(page);
    InpNlsLang->setObjectName(QStringLiteral("InpNlsLang"));
    InpNlsLang->setVisible(false);
    addProgramRows(layout, page, QStringLiteral("Ｅｘｐｏｒｔユーティリティの設定"));
    layout->addStretch(1);
}

void DataPumpWizard::readDirectories(bool withPaths)
{
    QStringList lines{QStringLiteral("/* Zelvar */ SELECT")};
    if (withPaths)
        lines << QStringLiteral("  DIRECTORY_NAME,") << QStringLiteral("  DIRECTORY_PATH") << QStringLiteral("FROM")
              << QStringLiteral("  sys.DBA_DIRECTORIES");
    else
        lines << QStringLiteral("  DIRECTORY_NAME") << QStringLiteral("FROM") << QStringLiteral("  DBA_DIRECTORIES");
    lines << QStringLiteral("ORDER BY") << QStringLiteral("  1");
    QString error;
    if (hostExecuteSql(joinLines(lines), error) != 0) {
        hostShowMessage(error, 1);
        return;
    }
    QList<TDirectoryInfo> rows;
    while (!hostIsEof()) {
        rows << TDirectoryInfo{hostFieldText(0), withPaths ? hostFieldText(1) : QString()};
        if (hostNext() != 0) break;
    }
    DirectoryList = withPaths ? rows : QList<TDirectoryInfo>();
    cmbDirectories->clear();
    cmbLogFileDirectories->clear();
    for (const TDirectoryInfo& d : rows) {
        cmbDirectories->addItem(d.DIRECTORY);
        cmbLogFileDirectories->addItem(d.DIRECTORY);
    }
    const int at = cmbDirectories->findText(kDataPumpDir);
    cmbDirectories->setCurrentIndex(at);
    cmbLogFileDirectories->setCurrentIndex(at);
}

void DataPumpWizard::selectStoredDirectory(QComboBox* combo, const QString& stored)
{
    if (stored.isEmpty()) return;
    combo->setCurrentIndex(combo->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

WizardFrame::PageText DataPumpWizard::pageText(int page) const
{
    const int i = qBound(1, page, 4) - 1;
    return {texts_.pages[i][0], texts_.pages[i][1]};
}

bool DataPumpWizard::skipsObjectPage() const
{
    return FMode == DataPumpFull || (FMode == DataPumpSchemas && !FullRole);
}

void DataPumpWizard::backClicked()
{
    btnNext->setEnabled(true);
    if (currentPage() == 2)
        showPage(1);
    else if (currentPage() == 3)
        showPage(skipsObjectPage() ? 1 : 2);
}

void DataPumpWizard::OutputStartEvent()
{
    static const char16_t* const modes[] = {u" (全データベース・モード)", u" (ユーザー・モード)", u" (表モード)",
                                            u" (表領域モード)"};
    hostWriteEventLog(0, texts_.tag,
                      texts_.toolWord + QStringLiteral("開始しました。") +
                          QString::fromUtf16(modes[qBound(1, FMode, 4) - 1]));
}

bool DataPumpWizard::validateRun()
{
    const bool specify = rbUserSpecify->isChecked();
    if (!validateFields({{InpDumpFile, QStringLiteral("ダンプ・ファイル"), true},
                         {InpUser, QStringLiteral("ユーザＩＤ"), specify},
                         {InpPass, QStringLiteral("パスワード"), specify},
                         {InpLogFile, QStringLiteral("ログ・ファイル"), cbxLogFile->isChecked()},
                         {InpProgram, QStringLiteral("プログラム名"), true}}))
        return false;
    // The names are files in the server's directory: a folder part would point the
    // tool elsewhere and move the local parameter file too.
    const struct {
        QLineEdit* edit;
        QString name;
        bool checked;
    } names[] = {{InpDumpFile, QStringLiteral("ダンプ・ファイル"), true},
                 {InpLogFile, QStringLiteral("ログ・ファイル"), cbxLogFile->isChecked()}};
    for (const auto& n : names) {
        if (!n.checked || !hasFolderPart(n.edit->text())) continue;
        hostShowMessage(
            QStringLiteral("「%1」 には、フォルダを含まないファイル名を指定して下さい。").arg(n.name), 2);
        n.edit->setFocus();
        return false;
    }
    return true;
}

void DataPumpWizard::runTool(const QStringList& lines, bool background, bool keepParameterFile,
                             const QString& program, bool (*hostRun)(const QString&, const QString&, bool))
{
    ParFile = dataPumpParameterFile(hostAppDir(), InpDumpFile->text());
    if (keepParameterFile) {
        // The kept parameter file holds no logon; the tool reads its own owner-only copy
        // that starts with the logon and goes when the run ends.
        RenameToBackup(ParFile);
        QDir().mkpath(QFileInfo(ParFile).path());
        if (!writeWholeFile(ParFile, parameterFileBytes(lines)))
            throw std::runtime_error(
                QStringLiteral("ファイル ｢%1｣ に書き込めません。").arg(ParFile).toStdString());
    }
    const QString runFile = writeRunFile(lines);
    const QString commandLine = toolCommandLine(program, runFile);
    if (background) {
        // The host deletes the run's file when the tool ends (keep flag 0).
        handToHost([&] { hostRun(commandLine, runFile, false); }, runFile);
        return;
    }
    runForeground(commandLine, runFile);
}

// --- the data-pump export ----------------------------------------------------------

namespace {

DataPumpWizard::Texts exportTexts()
{
    return {
        "frmMainExpdp",
        QStringLiteral("エクスポート DataPump"),
        QStringLiteral("エクスポート"),
        QStringLiteral("EXPORT"),
        112,
        QStringLiteral("EXP_FULL_DATABASE"),
        {QStringLiteral("全データベースを出力する(&D)"), QStringLiteral("ユーザーを指定して出力する(&U)"),
         QStringLiteral("表を指定して出力する(&T)"), QStringLiteral("表領域を指定して出力する(&S)")},
        {QStringLiteral("ＳＹＳなどの特別なユーザーのオブジェクトを除く、すべてのオブジェクトを出力します。"),
         QStringLiteral("指定したユーザーのオブジェクトを出力します。"),
         QStringLiteral("指定した表、パーティション及び表の依存オブジェクトを出力します。"),
         QStringLiteral("指定した表領域内に存在する表、表の依存オブジェクトを出力します。")},
        {QStringLiteral("[EXP_FULL_DATABASE]ロールが付与されておりません。次の制限を受けます。"),
         QStringLiteral("・ 全データベースの出力はできません。"), kRestriction},
        {{QStringLiteral("処理の選択"),
          QStringLiteral("Data Pump Exportは、Oracleデータベースのユーティリティです。\r\n"
                         "データベースに格納されている表データや表の定義情報をファイルに出力します。"
                         "処理を選択し、「次へ」ボタンを押して下さい。")},
         {QStringLiteral("オブジェクトの選択"),
          QStringLiteral("エクスポートするオブジェクトを選択し、「次へ」ボタンを押して下さい。")},
         {QStringLiteral("データの出力を開始します。"),
          QStringLiteral("データベースの内容を、ファイルに出力します。\r\n"
                         "ダンプ・ファイル、接続ユーザー、出力オプション等を指定し「完了」ボタンを押して下さい。")},
         {QStringLiteral("エクスポートを実行しています。"), QString()}},
        QStringLiteral(" エクスポートする内容 "),
    };
}

} // namespace

QPointer<TfrmMainExpdp>& TfrmMainExpdp::instance()
{
    static QPointer<TfrmMainExpdp> open;
    return open;
}

TfrmMainExpdp::TfrmMainExpdp(QWidget* parent) : DataPumpWizard(exportTexts(), parent)
{
    addPages(buildModePage(), buildObjectListPage(QStringLiteral("出力対象オブジェクト(&S)：")),
             buildOptionPage());
    // FormCreate: the schema mode on page 1, the logon, the role test, the settings path.
    FMode = DataPumpSchemas;
    readLogon();
    roleTest();
    exportDpSettingsPath() = hostConfigFile();
    showPage(1);
}

QWidget* TfrmMainExpdp::buildOptionPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabOption"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);
    addFileRows(layout, page);
    layout->addWidget(buildContentGroup(page));
    addRunRows(layout, page);
    connect(cmbDirectories, &QComboBox::currentIndexChanged, this, [this] { directoryHint(cmbDirectories); });
    connect(cmbLogFileDirectories, &QComboBox::currentIndexChanged, this,
            [this] { directoryHint(cmbLogFileDirectories); });
    return page;
}

void TfrmMainExpdp::directoryHint(QComboBox* combo)
{
    QString path;
    for (const TDirectoryInfo& d : DirectoryList)
        if (d.DIRECTORY == combo->currentText()) {
            path = d.PATH;
            break;
        }
    combo->setToolTip(path);
}

void TfrmMainExpdp::formShow()
{
    readDirectories(true);
    const auto o = readSection<DataPumpExportOptions>(exportDpSettingsPath(), &readDataPumpExportOptions);
    selectStoredDirectory(cmbDirectories, o.dumpFileDirectory);
    InpDumpFile->setText(o.dumpFile);
    gbxContent->button(o.content)->setChecked(true);
    cbxLogFile->setChecked(o.generateLogFile);
    logFileClicked();
    selectStoredDirectory(cmbLogFileDirectories, o.logFileDirectory);
    InpLogFile->setText(o.logFile);
    InpNlsLang->setText(o.nlsLang);
    cbxBackground->setChecked(o.background);
    cbxParDelete->setChecked(o.parDelete);
    InpProgram->setText(o.program.isEmpty() ? hostOracleHome() + QStringLiteral("/bin/expdp") : o.program);
}

DataPumpExportOptions TfrmMainExpdp::formOptions() const
{
    DataPumpExportOptions o;
    o.dumpFileDirectory = cmbDirectories->currentText();
    o.dumpFile = InpDumpFile->text();
    o.content = qMax(0, gbxContent->checkedId());
    o.generateLogFile = cbxLogFile->isChecked();
    o.logFileDirectory = cmbLogFileDirectories->currentText();
    o.logFile = InpLogFile->text();
    o.nlsLang = InpNlsLang->text();
    o.background = cbxBackground->isChecked();
    o.parDelete = cbxParDelete->isChecked();
    o.program = InpProgram->text();
    return o;
}

void TfrmMainExpdp::clearSelection()
{
    lbxSelObject->clear();
}

void TfrmMainExpdp::pageShown(int page)
{
    if (page == 2) {
        const bool ownOnly = FMode == DataPumpSchemas && !FullRole;
        if (ownOnly) {
            // Without the role the export covers the logon user's own schema only.
            const QString own = dictionaryUser();
            if (lbxSelObject->findItems(own, Qt::MatchExactly).isEmpty()) lbxSelObject->addItem(own);
            for (QListWidgetItem* item : lbxAllObject->findItems(own, Qt::MatchExactly))
                delete lbxAllObject->takeItem(lbxAllObject->row(item));
        }
        PageControl->widget(1)->setEnabled(!ownOnly);
    }
    if (page == 3) {
        directoryHint(cmbDirectories);
        directoryHint(cmbLogFileDirectories);
    }
    cbxAllUser->setVisible(FMode == DataPumpTables && FullRole);
}

void TfrmMainExpdp::updateButtons()
{
    updateMoveButtons();
    const int page = currentPage();
    btnNext->setEnabled(page != 2 || (FMode != DataPumpFull && lbxSelObject->count() > 0));
}

void TfrmMainExpdp::readCandidates()
{
    QStringList list;
    bool ok = false;
    if (FMode == DataPumpSchemas)
        ok = GetUserList(list);
    else if (FMode == DataPumpTables)
        ok = GetOwnerTables(list, FullRole && cbxAllUser->isChecked() ? QString() : dictionaryUser());
    else
        ok = GetTablespaceList(list);
    if (!ok) return;
    AllObjectList = list;
    fillAllObjects();
}

void TfrmMainExpdp::nextOnPage(int page)
{
    switch (page) {
    case 1:
        if (FMode == DataPumpFull) {
            showPage(3);
            break;
        }
        lbxAllObject->clear();
        readCandidates();
        showPage(2);
        break;
    case 2:
        showPage(3);
        break;
    case 3:
        run();
        break;
    }
}

void TfrmMainExpdp::run()
{
    if (!validateRun()) return;
    if (!hostConfirm(QStringLiteral("%1を実行します。 実行してもいいですか？").arg(QStringLiteral("エクスポート"))))
        return;
    const DataPumpExportOptions o = formOptions();
    if (!exportDpSettingsPath().isEmpty()) {
        TMemIniFile ini(exportDpSettingsPath());
        writeDataPumpExportOptions(ini, o);
        ini.UpdateFile();
    }
    const QStringList selected = FMode == DataPumpFull ? QStringList() : listTexts(lbxSelObject);
    runTool(dataPumpExportLines(FMode, selected, o), o.background, o.parDelete, o.program, &hostRunExportDp);
}

// --- the data-pump import ----------------------------------------------------------

namespace {

DataPumpWizard::Texts importTexts()
{
    return {
        "frmMainImpdp",
        QStringLiteral("インポート DataPump"),
        QStringLiteral("インポート"),
        QStringLiteral("IMPORT"),
        114,
        QStringLiteral("IMP_FULL_DATABASE"),
        {QStringLiteral("全体をインポートする(&D)"), QStringLiteral("ユーザーを指定してインポートする(&U)"),
         QStringLiteral("表を指定してインポートする(&T)"), QStringLiteral("表領域を指定してインポートする(&S)")},
        {QStringLiteral("ダンプファイルの全内容がデータベースにインポートされます。"),
         QStringLiteral("指定したユーザーが所有しているオブジェクトのみがインポートされます。"),
         QStringLiteral("指定した表、パーティション及び表の依存オブジェクトのみがインポートされます。"),
         QStringLiteral("指定した表領域内のすべてのオブジェクトが、依存オブジェクトとともにインポートされます。")},
        {QStringLiteral("[IMP_FULL_DATABASE]ロールが付与されておりません。次の制限を受けます。"),
         QStringLiteral("・ 全体のインポートはできません。"), kRestriction},
        {{QStringLiteral("処理の選択"),
          QStringLiteral("Data Pump Importは、Oracleデータベースのユーティリティです。\r\n"
                         "ダンプファイルに格納されている表データ、デーベース・オブジェクトをインポートします。"
                         "処理を選択し、「次へ」ボタンを押して下さい。")},
         {QStringLiteral("オブジェクトの選択"),
          QStringLiteral("インポートするオブジェクトを入力し、「追加」ボタンを押して下さい。\r\n"
                         "異なるオブジェクトにインポートする場合は、ターゲット・オブジェクトを指定します。")},
         {QStringLiteral("インポートを開始します｡"),
          QStringLiteral("ダンプ・ファイルの内容を、データベースにインポートします。\r\n"
                         "接続ユーザー、出力オプション等を指定し「完了」ボタンを押して下さい。")},
         {QStringLiteral("インポートを実行しています。"), QString()}},
        QStringLiteral("インポートする内容 "),
    };
}

} // namespace

QPointer<TfrmMainImpdp>& TfrmMainImpdp::instance()
{
    static QPointer<TfrmMainImpdp> open;
    return open;
}

TfrmMainImpdp::TfrmMainImpdp(QWidget* parent) : DataPumpWizard(importTexts(), parent)
{
    addPages(buildModePage(), buildObjectPage(), buildOptionPage());
    FMode = DataPumpSchemas;
    readLogon();
    roleTest();
    importDpSettingsPath() = hostConfigFile();
    showPage(1);
}

QWidget* TfrmMainImpdp::buildObjectPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabObjectSelect"));
    InpSourceObject = new QLineEdit(page);
    InpSourceObject->setObjectName(QStringLiteral("InpSourceObject"));
    CmbTargetObject = new QComboBox(page);
    CmbTargetObject->setObjectName(QStringLiteral("CmbTargetObject"));
    CmbTargetObject->setEditable(true);
    CmbTargetObject->setMaxVisibleItems(20);
    CmbTargetObject->setInsertPolicy(QComboBox::NoInsert);
    lblArrow = label(QStringLiteral("→"), page, "lblArrow");
    lblTarget = label(QStringLiteral("ターゲット・オブジェクト(&T)："), page, "lblTarget");
    lblTarget->setBuddy(CmbTargetObject);
    auto* sourceLabel = label(QStringLiteral("インポート・オブジェクト(&I)："), page);
    sourceLabel->setBuddy(InpSourceObject);
    btnAddItem = new QPushButton(QStringLiteral("追加(&A)"), page);
    btnAddItem->setObjectName(QStringLiteral("btnAddItem"));
    btnDeleteItem = new QPushButton(QStringLiteral("削除(&D)"), page);
    btnDeleteItem->setObjectName(QStringLiteral("btnDeleteItem"));
    lbxSelObject = new QListWidget(page);
    lbxSelObject->setObjectName(QStringLiteral("lbxSelObject"));
    lbxSelObject->setSortingEnabled(true);
    lbxSelObject->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* grid = new QGridLayout(page);
    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(lblTarget, 0, 2);
    grid->addWidget(InpSourceObject, 1, 0);
    grid->addWidget(lblArrow, 1, 1);
    grid->addWidget(CmbTargetObject, 1, 2);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(label(QStringLiteral("インポート対象オブジェクト："), page));
    listRow->addStretch(1);
    listRow->addWidget(btnAddItem);
    listRow->addWidget(btnDeleteItem);
    grid->addLayout(listRow, 2, 0, 1, 3);
    grid->addWidget(lbxSelObject, 3, 0, 1, 3);
    grid->setColumnStretch(2, 1);

    connect(btnAddItem, &QPushButton::clicked, this, [this] { addEntry(); });
    connect(btnDeleteItem, &QPushButton::clicked, this, [this] { deleteEntries(); });
    connect(lbxSelObject, &QListWidget::itemDoubleClicked, this, [this] { deleteEntries(); });
    connect(InpSourceObject, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(CmbTargetObject, &QComboBox::editTextChanged, this, [this] { updateButtons(); });
    return page;
}

QWidget* TfrmMainImpdp::buildOptionPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabOption"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);
    addFileRows(layout, page);
    layout->addWidget(buildContentGroup(page));
    auto* actionRow = new QHBoxLayout;
    cbxTableExistsAction = new QCheckBox(QStringLiteral("表が存在する場合の処理"), page);
    cbxTableExistsAction->setObjectName(QStringLiteral("cbxTableExistsAction"));
    gbxTableExistsActionBox = new QGroupBox(page);
    gbxTableExistsActionBox->setObjectName(QStringLiteral("gbxTableExistsAction"));
    auto* ah = new QHBoxLayout(gbxTableExistsActionBox);
    ah->setContentsMargins(8, 2, 8, 2);
    gbxTableExistsAction = new QButtonGroup(gbxTableExistsActionBox);
    const QString items[] = {QStringLiteral("スキップ(SKIP)"), QStringLiteral("追加(APPEND)"),
                             QStringLiteral("切り捨て(TRUNCATE)"), QStringLiteral("置換(REPLACE)")};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(items[i], gbxTableExistsActionBox);
        gbxTableExistsAction->addButton(r, i);
        ah->addWidget(r);
    }
    gbxTableExistsAction->button(1)->setChecked(true);
    gbxTableExistsActionBox->setEnabled(false);
    actionRow->addWidget(cbxTableExistsAction);
    actionRow->addWidget(gbxTableExistsActionBox, 1);
    layout->addLayout(actionRow);
    cbxReuseDatafiles = new QCheckBox(QStringLiteral("表領域データ・ファイルを再利用する"), page);
    cbxReuseDatafiles->setObjectName(QStringLiteral("cbxReuseDatafiles"));
    layout->addWidget(cbxReuseDatafiles);
    addRunRows(layout, page);
    connect(cbxTableExistsAction, &QCheckBox::toggled, this, [this] { tableExistsActionClicked(); });
    return page;
}

void TfrmMainImpdp::tableExistsActionClicked()
{
    gbxTableExistsActionBox->setEnabled(cbxTableExistsAction->isChecked());
}

void TfrmMainImpdp::formShow()
{
    readDirectories(false);
    const auto o = readSection<DataPumpImportOptions>(importDpSettingsPath(), &readDataPumpImportOptions);
    selectStoredDirectory(cmbDirectories, o.dumpFileDirectory);
    InpDumpFile->setText(o.dumpFile);
    gbxContent->button(o.content)->setChecked(true);
    cbxLogFile->setChecked(o.generateLogFile);
    logFileClicked();
    selectStoredDirectory(cmbLogFileDirectories, o.logFileDirectory);
    InpLogFile->setText(o.logFile);
    cbxTableExistsAction->setChecked(o.useTableExistsAction);
    tableExistsActionClicked();
    gbxTableExistsAction->button(o.tableExistsAction)->setChecked(true);
    cbxReuseDatafiles->setChecked(o.reuseDatafiles);
    InpNlsLang->setText(o.nlsLang);
    cbxBackground->setChecked(o.background);
    cbxParDelete->setChecked(o.parDelete);
    InpProgram->setText(o.program.isEmpty() ? hostOracleHome() + QStringLiteral("/bin/impdp") : o.program);
}

DataPumpImportOptions TfrmMainImpdp::formOptions() const
{
    DataPumpImportOptions o;
    o.dumpFileDirectory = cmbDirectories->currentText();
    o.dumpFile = InpDumpFile->text();
    o.content = qMax(0, gbxContent->checkedId());
    o.generateLogFile = cbxLogFile->isChecked();
    o.logFileDirectory = cmbLogFileDirectories->currentText();
    o.logFile = InpLogFile->text();
    o.useTableExistsAction = cbxTableExistsAction->isChecked();
    o.tableExistsAction = qMax(0, gbxTableExistsAction->checkedId());
    o.reuseDatafiles = cbxReuseDatafiles->isChecked();
    o.nlsLang = InpNlsLang->text();
    o.background = cbxBackground->isChecked();
    o.parDelete = cbxParDelete->isChecked();
    o.program = InpProgram->text();
    return o;
}

void TfrmMainImpdp::clearSelection()
{
    InpSourceObject->clear();
    CmbTargetObject->setEditText(QString());
    lbxSelObject->clear();
}

void TfrmMainImpdp::pageShown(int page)
{
    if (page != 2) return;
    const bool targets = FMode != DataPumpTables;
    lblArrow->setVisible(targets);
    lblTarget->setVisible(targets);
    CmbTargetObject->setVisible(targets);
    InpSourceObject->setFixedWidth(targets ? 250 : 540);
    const bool ownOnly = FMode == DataPumpSchemas && !FullRole;
    // Without the role only the own schema can be imported; once added, the field
    // stays empty until the entry is deleted again.
    if (ownOnly && lbxSelObject->count() == 0) InpSourceObject->setText(dictionaryUser());
    InpSourceObject->setReadOnly(ownOnly);
}

void TfrmMainImpdp::updateButtons()
{
    btnDeleteItem->setEnabled(lbxSelObject->count() > 0);
    const int page = currentPage();
    btnNext->setEnabled(page != 2 || (FMode != DataPumpFull && lbxSelObject->count() > 0));
}

void TfrmMainImpdp::addEntry()
{
    const QString source = InpSourceObject->text();
    if (!source.isEmpty()) {
        // The table mode has no targets (its field is hidden and emptied by the mode change).
        const QString target = FMode == DataPumpTables ? QString() : CmbTargetObject->currentText();
        lbxSelObject->addItem(target.isEmpty() ? source : source + QLatin1Char(':') + target);
        InpSourceObject->clear();
        CmbTargetObject->setEditText(QString());
        InpSourceObject->setFocus();
    }
    updateButtons();
}

void TfrmMainImpdp::deleteEntries()
{
    if (FMode == DataPumpSchemas && !FullRole) InpSourceObject->setText(dictionaryUser());
    for (QListWidgetItem* item : lbxSelObject->selectedItems())
        delete lbxSelObject->takeItem(lbxSelObject->row(item));
    updateButtons();
}

void TfrmMainImpdp::nextOnPage(int page)
{
    switch (page) {
    case 1:
        if (FMode == DataPumpFull) {
            showPage(3);
            break;
        }
        if (FMode != DataPumpTables) {
            QStringList list;
            const bool ok = FMode == DataPumpSchemas ? GetUserList(list) : GetTablespaceList(list);
            if (ok) {
                AllObjectList = list;
                CmbTargetObject->clear();
                CmbTargetObject->addItems(list);
                CmbTargetObject->setEditText(QString());
            }
        }
        showPage(2);
        break;
    case 2:
        showPage(3);
        break;
    case 3:
        run();
        break;
    }
}

void TfrmMainImpdp::run()
{
    if (!validateRun()) return;
    if (!hostConfirm(QStringLiteral("%1を実行します。 実行してもいいですか？").arg(QStringLiteral("インポート"))))
        return;
    const DataPumpImportOptions o = formOptions();
    if (!importDpSettingsPath().isEmpty()) {
        TMemIniFile ini(importDpSettingsPath());
        writeDataPumpImportOptions(ini, o);
        ini.UpdateFile();
    }
    const QStringList entries = FMode == DataPumpFull ? QStringList() : listTexts(lbxSelObject);
    runTool(dataPumpImportLines(FMode, entries, o), o.background, o.parDelete, o.program, &hostRunImportDp);
}

void showExportDpWizard()
{
    showWizardModal<TfrmMainExpdp>();
}

void showImportDpWizard()
{
    showWizardModal<TfrmMainImpdp>();
}

} // namespace zelvar::dumpkit

// The bulk loader wizard: writes control and data files of the chosen tables, or runs
// the loader program hidden on a control file and shows its log.
//
// The logon travels only in the parameter file. It is created anew, owner-only, for
// each run and deleted when the run ends (also when the program cannot be started or
// the wizard goes away first); the command line holds the program and PARFILE= alone,
// so nothing of the logon reaches the command line, the event log or a message.
#include "objecteditors/SQLLoader.h"

#include "components/ConsoleRunner.h"
#include "components/NumberEdit.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/LoaderFiles.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SettingsTools.h"
#include "objecteditors/ScriptFiles.h"
#include "platform/ClientCharset.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/ScriptPrinting.h"
#include "shell/SetupCmd.h"
#include "shell/SetupPagesCommon.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSQLLoader* frmSQLLoader = nullptr;

namespace {

const QString kLoader = QStringLiteral("Loader");
const QString kParameterTag = QStringLiteral("ﾊﾟﾗﾒｰﾀ･ﾌｧｲﾙ出力");
const QString kDataTag = QStringLiteral("ﾃﾞｰﾀ･ﾌｧｲﾙ出力");

QString notFound(const QString& path)
{
    return QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(path);
}

QString notSet(const QString& label)
{
    return QStringLiteral("「%1」 が、設定されていません！").arg(label);
}

void confirmBox(QWidget* owner, const QString& text)
{
    zelvar::platform::messageBox(text, QStringLiteral("確認"),
                                 zelvar::platform::MB_OK | zelvar::platform::MB_ICONINFORMATION, owner);
}

// Whether the program can be started: an existing file, or a bare name found on the
// search path.
bool programExists(const QString& program)
{
    if (QFileInfo::exists(program)) return true;
    return !program.contains(QLatin1Char('/')) && !QStandardPaths::findExecutable(program).isEmpty();
}

// A file name made of an owner.table line stays in its folder: no separator, no
// name of a folder itself.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TfrmSQLLoader::TfrmSQLLoader(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSQLLoader"));
    setWindowTitle(QStringLiteral("SQLローダ"));
    buildControls();
    DisableCloseButton(this);
    QString outFolder = OptOutFolder;
    QString program;
    try {
        if (auto ini = OpenConfigIni()) {
            outFolder = ini->ReadString(kLoader, QStringLiteral("OutFolder"), OptOutFolder);
            program = ini->ReadString(kLoader, QStringLiteral("ProgramName"), QString());
        }
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("SQLローダ"), QString::fromUtf8(e.what()));
    }
    // Until a load has named its program, the loader path of the tool settings.
    if (program.isEmpty()) program = OptSqlLoaderPath;
    InpOutFolder->setText(outFolder);
    InpProgram->setText(program);
}

TfrmSQLLoader::~TfrmSQLLoader()
{
    // The edits leave focus while the dialog's children go: their handlers must not
    // reach this window once its own part is gone.
    InpCtlFile->disconnect(this);
    if (FThread) {
        // The wait is given up; the parameter file with the logon goes now.
        FThread->OnTerminate = nullptr;
        FThread->Terminate();
        FThread = nullptr;
        if (!FParameterFile.isEmpty()) QFile::remove(FParameterFile);
    }
}

void TfrmSQLLoader::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    Label3 = new QLabel();
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label4 = new QLabel();
    Label4->setObjectName(QStringLiteral("Label4"));
    outer->addWidget(Label3);
    outer->addWidget(Label4);
    pcWizard = new QStackedWidget();
    pcWizard->setObjectName(QStringLiteral("pcWizard"));
    outer->addWidget(pcWizard, 1);

    auto browseButton = [](const char* name, int tag) {
        auto* b = new QToolButton();
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("..."));
        b->setProperty("Tag", tag);
        return b;
    };
    auto indentLabel = [](const QString& text, const char* name) {
        auto* l = new QLabel(text);
        l->setObjectName(QLatin1String(name));
        l->setContentsMargins(24, 0, 0, 8);
        return l;
    };

    // page 1: the mode
    tabModeSelect = new QWidget();
    tabModeSelect->setObjectName(QStringLiteral("tabModeSelect"));
    auto* l1 = new QVBoxLayout(tabModeSelect);
    rbOutputData = new QRadioButton(QStringLiteral("データ・ファイルを出力する(&D)"));
    rbOutputData->setObjectName(QStringLiteral("rbOutputData"));
    rbOutputData->setChecked(true);
    lblOutputData = indentLabel(
        QStringLiteral("選択されたテーブルの制御ファイルとデータ・ファイルを作成します。"), "lblOutputData");
    rbLosder = new QRadioButton(QStringLiteral("データをロードする(&L)"));
    rbLosder->setObjectName(QStringLiteral("rbLosder"));
    lblLoader = indentLabel(
        QStringLiteral("制御ファイルとデータ・ファイルの内容をデータベースに書き込みます。"), "lblLoader");
    l1->addSpacing(8);
    l1->addWidget(rbOutputData);
    l1->addWidget(lblOutputData);
    l1->addWidget(rbLosder);
    l1->addWidget(lblLoader);
    l1->addStretch(1);
    pcWizard->addWidget(tabModeSelect);

    // page 2: the file export
    tabDataSelect = new QWidget();
    tabDataSelect->setObjectName(QStringLiteral("tabDataSelect"));
    auto* l2 = new QVBoxLayout(tabDataSelect);
    auto* folderRow = new QHBoxLayout();
    InpOutFolder = new QLineEdit();
    InpOutFolder->setObjectName(QStringLiteral("InpOutFolder"));
    btnFolderDialog1 = browseButton("btnFolderDialog1", 0);
    folderRow->addWidget(new QLabel(QStringLiteral("収納フォルダ：")));
    folderRow->addWidget(InpOutFolder, 1);
    folderRow->addWidget(btnFolderDialog1);
    l2->addLayout(folderRow);
    auto* filesBox = new QGroupBox(QStringLiteral(" 出力するファイル "));
    auto* fb = new QGridLayout(filesBox);
    cbxCtlFile = new QCheckBox(QStringLiteral("制御ファイル"));
    cbxCtlFile->setObjectName(QStringLiteral("cbxCtlFile"));
    cbxCtlFile->setChecked(true);
    cbxDataFile = new QCheckBox(QStringLiteral("データ・ファイル"));
    cbxDataFile->setObjectName(QStringLiteral("cbxDataFile"));
    rbAddCtl = new QRadioButton(QStringLiteral("制御ファイルに追加"));
    rbAddCtl->setObjectName(QStringLiteral("rbAddCtl"));
    rbFileOut = new QRadioButton(QStringLiteral("別ファイルに出力"));
    rbFileOut->setObjectName(QStringLiteral("rbFileOut"));
    rbFileOut->setChecked(true);
    fb->addWidget(cbxCtlFile, 0, 0, 1, 2);
    fb->addWidget(cbxDataFile, 1, 0, 1, 2);
    fb->addWidget(rbAddCtl, 2, 1);
    fb->addWidget(rbFileOut, 3, 1);
    fb->setColumnMinimumWidth(0, 16);
    fb->setColumnStretch(1, 1);
    l2->addWidget(filesBox);
    cbxAddOwner = new QCheckBox(QStringLiteral("INTO TABLE パラメータ に、スキーマ名を付加する"));
    cbxAddOwner->setObjectName(QStringLiteral("cbxAddOwner"));
    cbxAddOwner->setChecked(true);
    l2->addWidget(cbxAddOwner);
    l2->addStretch(1);
    pcWizard->addWidget(tabDataSelect);

    // page 3: the load
    tabDataLoad = new QWidget();
    tabDataLoad->setObjectName(QStringLiteral("tabDataLoad"));
    auto* g = new QGridLayout(tabDataLoad);
    InpCtlFile = new QLineEdit();
    InpCtlFile->setObjectName(QStringLiteral("InpCtlFile"));
    InpDataFile = new QLineEdit();
    InpDataFile->setObjectName(QStringLiteral("InpDataFile"));
    InpProgram = new QLineEdit();
    InpProgram->setObjectName(QStringLiteral("InpProgram"));
    btnFolderDialog2 = browseButton("btnFolderDialog2", 1);
    btnFolderDialog3 = browseButton("btnFolderDialog3", 2);
    btnFolderDialog4 = browseButton("btnFolderDialog4", 3);
    lblDataFile = new QLabel(QStringLiteral("データ・ファイル："));
    lblDataFile->setObjectName(QStringLiteral("lblDataFile"));
    g->addWidget(new QLabel(QStringLiteral("制御ファイル：")), 0, 0);
    g->addWidget(InpCtlFile, 0, 1, 1, 4);
    g->addWidget(btnFolderDialog2, 0, 5);
    g->addWidget(lblDataFile, 1, 0);
    g->addWidget(InpDataFile, 1, 1, 1, 4);
    g->addWidget(btnFolderDialog3, 1, 5);
    auto* hintRow = new QHBoxLayout();
    imgHint = new QLabel();
    imgHint->setObjectName(QStringLiteral("imgHint"));
    imgHint->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    lblHint = new QLabel(QStringLiteral("制御ファイルにデータが含まれています！"));
    lblHint->setObjectName(QStringLiteral("lblHint"));
    hintRow->addWidget(imgHint);
    hintRow->addWidget(lblHint);
    hintRow->addStretch(1);
    imgHint->hide();
    lblHint->hide();
    g->addLayout(hintRow, 2, 1, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("プログラム名：")), 3, 0);
    g->addWidget(InpProgram, 3, 1, 1, 4);
    g->addWidget(btnFolderDialog4, 3, 5);

    auto* userBox = new QGroupBox(QStringLiteral(" 書込みユーザー "));
    auto* ub = new QGridLayout(userBox);
    rbLogonUser = new QRadioButton(QStringLiteral("ログオン・ユーザ"));
    rbLogonUser->setObjectName(QStringLiteral("rbLogonUser"));
    rbLogonUser->setChecked(true);
    rbUserSpecify = new QRadioButton(QStringLiteral("ユーザを指定"));
    rbUserSpecify->setObjectName(QStringLiteral("rbUserSpecify"));
    InpUser = new QLineEdit();
    InpUser->setObjectName(QStringLiteral("InpUser"));
    InpPass = new QLineEdit();
    InpPass->setObjectName(QStringLiteral("InpPass"));
    InpPass->setEchoMode(QLineEdit::Password);
    ub->addWidget(rbLogonUser, 0, 0);
    ub->addWidget(rbUserSpecify, 0, 1);
    ub->addWidget(new QLabel(QStringLiteral("ユーザー：")), 1, 0);
    ub->addWidget(InpUser, 1, 1);
    ub->addWidget(new QLabel(QStringLiteral("パスワード：")), 2, 0);
    ub->addWidget(InpPass, 2, 1);
    g->addWidget(userBox, 4, 0, 1, 6);

    auto* optionBox = new QGroupBox(QStringLiteral(" コマンド・オプション "));
    auto* ob = new QGridLayout(optionBox);
    auto numberField = [&](const char* name, const char* caption, int row, int column) {
        auto* edit = new TNumberEdit();
        edit->setObjectName(QLatin1String(name));
        edit->SetIntegerValue(0);
        edit->setMaximumWidth(90);
        ob->addWidget(new QLabel(QString::fromUtf8(caption)), row, column * 2);
        ob->addWidget(edit, row, column * 2 + 1);
        return edit;
    };
    InpDiscardMax = numberField("InpDiscardMax", "DISCARDMAX：", 0, 0);
    InpSkip = numberField("InpSkip", "SKIP：", 0, 1);
    InpLoad = numberField("InpLoad", "LOAD：", 1, 0);
    InpErrors = numberField("InpErrors", "ERRORS：", 1, 1);
    InpRows = numberField("InpRows", "ROWS：", 2, 0);
    InpBindSize = numberField("InpBindSize", "BINDSIZE：", 2, 1);
    cbxDirect = new QCheckBox(QStringLiteral("ダイレクト・パス"));
    cbxDirect->setObjectName(QStringLiteral("cbxDirect"));
    cbxParallel = new QCheckBox(QStringLiteral("パラレル･ロード"));
    cbxParallel->setObjectName(QStringLiteral("cbxParallel"));
    btnInit = new QPushButton(QStringLiteral("既定値に戻す"));
    btnInit->setObjectName(QStringLiteral("btnInit"));
    btnInit->setAutoDefault(false);
    ob->addWidget(cbxDirect, 3, 0, 1, 2);
    ob->addWidget(cbxParallel, 3, 2, 1, 2);
    ob->addWidget(btnInit, 4, 3, Qt::AlignRight);
    ob->setColumnStretch(4, 1);
    g->addWidget(optionBox, 5, 0, 1, 6);
    g->setColumnStretch(1, 1);
    g->setRowStretch(6, 1);
    pcWizard->addWidget(tabDataLoad);

    // page 4: the log
    tabLog = new QWidget();
    tabLog->setObjectName(QStringLiteral("tabLog"));
    auto* l4 = new QVBoxLayout(tabLog);
    l4->setContentsMargins(0, 0, 0, 0);
    LogText = new QPlainTextEdit();
    LogText->setObjectName(QStringLiteral("LogText"));
    LogText->setReadOnly(true);
    LogText->setLineWrapMode(QPlainTextEdit::NoWrap);
    {
        // the log's columns (the column list, the counts) line up only in a fixed-pitch font
        QFont font;
        font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("Noto Sans Mono CJK JP"),
                          QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        LogText->setFont(font);
    }
    l4->addWidget(LogText);
    pcWizard->addWidget(tabLog);

    auto* buttons = new QHBoxLayout();
    btnBack = new QPushButton(QStringLiteral("< 戻る(&B)"));
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("次へ(&N) >"));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"));
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton* b : {btnBack, btnCancel, btnHelp})
        b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    outer->addLayout(buttons);

    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 116);
    });
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{cbxCtlFile, cbxDataFile, rbAddCtl, rbFileOut})
        connect(b, &QAbstractButton::clicked, this, [this] { OptionClick(); });
    connect(btnFolderDialog1, &QToolButton::clicked, this, [this] { btnFolderDialog1Click(); });
    for (QToolButton* b : {btnFolderDialog2, btnFolderDialog3, btnFolderDialog4})
        connect(b, &QToolButton::clicked, this,
                [this, b] { btnFolderDialogClick(b->property("Tag").toInt()); });
    connect(InpCtlFile, &QLineEdit::editingFinished, this, [this] { InpCtlFileExit(); });
    connect(btnInit, &QPushButton::clicked, this, [this] { btnInitClick(); });
    connect(rbLogonUser, &QRadioButton::clicked, this, [this] { rbUserClick(); });
    connect(rbUserSpecify, &QRadioButton::clicked, this, [this] { rbUserClick(); });
    rbUserClick();
    resize(600, 500);
}

int TfrmSQLLoader::CurrentPage() const
{
    return pcWizard->currentIndex() + 1;
}

void TfrmSQLLoader::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    ShowPage(pgModeSelect);
    const bool one = FObjectList.size() == 1;
    rbLosder->setEnabled(one);
    lblLoader->setEnabled(one);
    if (!one && rbLosder->isChecked()) rbOutputData->setChecked(true);
    OptionClick();
}

void TfrmSQLLoader::ShowPage(int page)
{
    struct Texts {
        const char* title;
        const char* comment;
    };
    static const Texts texts[] = {
        {"処理の選択", "ＳＱＬローダ(SQL*Loader) "
                       "は、テキストファイルなどから、Ｏｒａｃｌｅに対してデータを高速に格納するための"
                       "ユーティリティです。\r\n処理を選択し、「次へ」ボタンを押して下さい｡"},
        {"ファイル出力を開始します。", "制御ファイル、データ･ファイルを出力します。\r\n収納フォルダと出力する"
                                       "ファイルを指定し、「完了」ボタンを押"
                                       "して下さい。"},
        {"データの取り込みを開始します｡", "データ･ファイルの内容をデータベースに書き込みます。\r\n入力ファイ"
                                          "ル、書込みユーザー、コマンド・オプション等"
                                          "を指定し、「完了」ボタンを押して下さい。"},
        {"データの取り込みが、終了しました｡",
         "ログ・ファイルの内容を確認し、「閉じる」ボタンを押して下さい｡"},
    };
    pcWizard->setCurrentIndex(page - 1);
    Label3->setText(QString::fromUtf8(texts[page - 1].title));
    Label4->setText(
        QString::fromUtf8(texts[page - 1].comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    btnBack->setVisible(page == pgDataSelect || page == pgDataLoad);
    btnNext->setText(page == pgModeSelect ? QStringLiteral("次へ(&N) >")
                     : page == pgLog      ? QStringLiteral("印刷(&P)")
                                          : QStringLiteral("完了"));
    btnCancel->setText(page == pgLog ? QStringLiteral("閉じる(&C)") : QStringLiteral("取消(&C)"));
    btnNext->setEnabled(true);
    if (page == pgDataSelect) OptionClick();
}

void TfrmSQLLoader::OptionClick()
{
    const bool ctl = cbxCtlFile->isChecked();
    const bool data = cbxDataFile->isChecked();
    rbAddCtl->setEnabled(ctl && data);
    rbFileOut->setEnabled(data);
    if (CurrentPage() == pgDataSelect)
        btnNext->setEnabled(ctl || (data && rbFileOut->isChecked()) ||
                            (data && ctl && rbAddCtl->isChecked()));
}

void TfrmSQLLoader::btnBackClick()
{
    btnNext->setEnabled(true);
    if (CurrentPage() == pgDataSelect || CurrentPage() == pgDataLoad) ShowPage(pgModeSelect);
}

void TfrmSQLLoader::btnNextClick()
{
    switch (CurrentPage()) {
    case pgModeSelect:
        ShowPage(rbOutputData->isChecked() ? pgDataSelect : pgDataLoad);
        break;
    case pgDataSelect:
        ExportFiles();
        break;
    case pgDataLoad:
        if (!CheckLoadInputs()) return;
        if (ConfirmYesNo(QStringLiteral("データを取り込みます｡ 取り込みを開始しますか？")) != 6) return;
        try {
            if (auto ini = OpenConfigIni()) {
                ini->WriteString(kLoader, QStringLiteral("ProgramName"), InpProgram->text());
                ini->UpdateFile();
            }
        } catch (const std::exception& e) {
            WriteEventLog(2, QStringLiteral("SQLローダ"), QString::fromUtf8(e.what()));
        }
        StartLoad();
        break;
    case pgLog:
        if (zelvar::platform::messageBox(QStringLiteral("%1を印刷します。 印刷を開始しますか？")
                                             .arg(QStringLiteral("ＳＱＬローダ・ログ")),
                                         QStringLiteral("確認"),
                                         zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONQUESTION,
                                         this) != zelvar::platform::IDYES)
            return;
        zelvar::shell::PrepareScriptPrint(QStringLiteral("ＳＱＬローダログの内容 (") + FLogFile +
                                              QLatin1Char(')'),
                                          LogText->toPlainText(), false);
        zelvar::shell::PreviewScript(this);
        break;
    }
}

void TfrmSQLLoader::ExportFiles()
{
    QString folder = InpOutFolder->text();
    if (!ValidateFolderName(folder) ||
        (!QFileInfo(folder).isDir() && !ConfirmForceFolder(QStringLiteral("データ出力"), folder))) {
        InpOutFolder->setFocus();
        return;
    }
    if (ConfirmYesNo(QStringLiteral("ファイルを出力します。 出力を開始しますか？")) != 6) return;
    const bool ctl = cbxCtlFile->isChecked();
    const bool data = cbxDataFile->isChecked();
    const bool inlineData = data && rbAddCtl->isChecked();
    const bool dataFile = data && rbFileOut->isChecked();
    QStringList failed;
    {
        WaitCursor wait;
        for (const QString& line : FObjectList) {
            const qsizetype dot = line.indexOf(QLatin1Char('.'));
            const QString owner = dot < 0 ? QString() : line.left(dot);
            const QString table = dot < 0 ? line : line.mid(dot + 1);
            // A name that would lead the files out of the folder is not written.
            if (!isPlainFileName(line)) {
                WriteEventLog(2, QStringLiteral("制御ﾌｧｲﾙ出力"),
                              QStringLiteral("ファイル名に使えない名前です: ") + line);
                failed << line;
                continue;
            }
            const QString ctlFile = folder + line + QStringLiteral(".CTL");
            const QString datFile = folder + line + QStringLiteral(".DAT");
            if (ctl) RenameToBackup(ctlFile);
            if (dataFile) RenameToBackup(datFile);
            bool written = true;
            if (ctl && !WriteLoaderControlFile(ctlFile, owner, table, inlineData, cbxAddOwner->isChecked()))
                written = false;
            if (dataFile) {
                try {
                    if (!WriteLoaderDataFile(datFile, owner, table, false)) written = false;
                } catch (const std::exception& e) {
                    WriteEventLog(2, kDataTag, QString::fromUtf8(e.what()));
                    written = false;
                }
            }
            if (!written) failed << line;
        }
    }
    if (failed.isEmpty())
        confirmBox(this, QStringLiteral("ファイルの出力が、終了しました｡"));
    else
        ShowMsg(QStringLiteral(
                    "次のテーブルのファイルを出力できませんでした。詳しくはイベント・ログを参照して下さい"
                    "。\n") +
                    failed.join(QLatin1Char('\n')),
                2);
    try {
        if (auto ini = OpenConfigIni()) {
            ini->WriteString(kLoader, QStringLiteral("OutFolder"), folder);
            ini->UpdateFile();
        }
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("SQLローダ"), QString::fromUtf8(e.what()));
    }
    accept();
}

bool TfrmSQLLoader::CheckLoadInputs()
{
    auto refuse = [](const QString& text, QLineEdit* field) {
        ShowMsg(text, 2);
        field->selectAll();
        field->setFocus();
        return false;
    };
    const bool hint = !lblHint->isHidden();
    if (InpCtlFile->text().isEmpty()) return refuse(notSet(QStringLiteral("制御ファイル")), InpCtlFile);
    if (!hint && InpDataFile->text().isEmpty())
        return refuse(notSet(QStringLiteral("データ・ファイル")), InpDataFile);
    if (InpProgram->text().isEmpty()) return refuse(notSet(QStringLiteral("プログラム名")), InpProgram);
    if (!QFileInfo::exists(InpCtlFile->text())) return refuse(notFound(InpCtlFile->text()), InpCtlFile);
    if (!hint && !QFileInfo::exists(InpDataFile->text()))
        return refuse(notFound(InpDataFile->text()), InpDataFile);
    if (!programExists(InpProgram->text())) return refuse(notFound(InpProgram->text()), InpProgram);
    if (rbUserSpecify->isChecked() && InpUser->text().isEmpty())
        return refuse(QStringLiteral("ユーザーＩＤが設定されていません！"), InpUser);
    if (hint && !HasInlineLoaderData(InpCtlFile->text()))
        return refuse(notSet(QStringLiteral("データ・ファイル")), InpDataFile);
    return true;
}

QString TfrmSQLLoader::ParameterFileName() const
{
    return IncludeBackslash(QFileInfo(InpCtlFile->text()).path()) + QStringLiteral("LOAD.PAR");
}

QString TfrmSQLLoader::LogFileName() const
{
    return ReplaceFileExt(InpCtlFile->text(), QStringLiteral("LOG"));
}

QStringList TfrmSQLLoader::ParameterLines() const
{
    const bool specified = rbUserSpecify->isChecked();
    const QString user = specified ? InpUser->text() : CurrentUser;
    const QString password = specified ? InpPass->text() : CurrentPassword;
    // A logon without a server names none: "@" alone would be taken as an empty one.
    const QString server = ServerNameOf(CurrentServer);
    QStringList lines;
    lines << QStringLiteral("USERID=") + user + QLatin1Char('/') + password +
                 (server.isEmpty() ? QString() : QLatin1Char('@') + server);
    lines << QStringLiteral("CONTROL=\"") + InpCtlFile->text() + QLatin1Char('"');
    if (lblHint->isHidden()) lines << QStringLiteral("DATA=\"") + InpDataFile->text() + QLatin1Char('"');
    lines << QStringLiteral("LOG=\"") + LogFileName() + QLatin1Char('"');
    const std::pair<const char*, TNumberEdit*> numbers[] = {
        {"DISCARDMAX=", InpDiscardMax}, {"SKIP=", InpSkip}, {"LOAD=", InpLoad},
        {"ERRORS=", InpErrors},         {"ROWS=", InpRows}, {"BINDSIZE=", InpBindSize},
    };
    // 0, the fields' opening value, stands for the loader's own default: only a number above it
    // is passed on (LOAD=0 would load nothing, ERRORS=0 stop at the first bad record).
    for (const auto& [key, field] : numbers)
        if (field->text().trimmed().toLongLong() > 0) lines << QLatin1String(key) + field->text().trimmed();
    if (cbxDirect->isChecked()) lines << QStringLiteral("DIRECT=TRUE");
    if (cbxParallel->isChecked()) lines << QStringLiteral("PARALLEL=TRUE");
    return lines;
}

QString TfrmSQLLoader::CommandLine() const
{
    using zelvar::components::quoteCommandArgument;
    return quoteCommandArgument(InpProgram->text()) + QLatin1Char(' ') +
           quoteCommandArgument(QStringLiteral("PARFILE=") + ParameterFileName());
}

bool TfrmSQLLoader::WriteParameterFile()
{
    const QString path = ParameterFileName();
    const QByteArray bytes =
        zelvar::platform::clientTextLines(ParameterLines(), zelvar::platform::clientCharset());
    // A file left by an earlier run, or put there by someone else, is replaced by one
    // that this run creates itself, readable by its owner alone from the start.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        WriteEventLog(2, kParameterTag, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        WriteEventLog(2, kParameterTag, path + QStringLiteral(": ") + file.errorString());
        file.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

void TfrmSQLLoader::SetRunButtons(bool enabled)
{
    btnBack->setEnabled(enabled);
    btnNext->setEnabled(enabled);
    btnCancel->setEnabled(enabled);
}

void TfrmSQLLoader::StartLoad()
{
    if (FThread) return;
    SetRunButtons(false);
    FParameterFile = ParameterFileName();
    FLogFile = LogFileName();
    if (!WriteParameterFile()) {
        // Without its parameters the loader would only fail, or run with an old file's.
        ShowMsg(QStringLiteral("パラメータ・ファイル %1 を作成できません！").arg(FParameterFile), 1);
        SetRunButtons(true);
        if (OnRunEnded) OnRunEnded();
        return;
    }
    auto* thread = new TToolThread(CommandLine());
    {
        WaitCursor wait;
        FThread = thread;
        thread->OnTerminate = [this, thread](TToolThreadBase*) {
            LoadEnded(thread->Started(), thread->Terminated(), thread->Result());
        };
        thread->Resume();
    }
}

void TfrmSQLLoader::LoadEnded(bool started, bool cutShort, const ConsoleRunResult& result)
{
    FThread = nullptr;
    if (cutShort) {
        // The wait was given up on a close request: nothing is known of the outcome.
    } else if (started) {
        // The loader ends with 0, or 2 when records were rejected or discarded (the log counts
        // them); any other status is a failed run, told with the loader's own message.
        QFile log(FLogFile);
        const bool logRead = log.open(QIODevice::ReadOnly);
        const QString text =
            logRead ? zelvar::platform::decodeClientText(log.readAll(), zelvar::platform::clientCharset())
                    : QString();
        log.close();
        const QStringList lines = zelvar::platform::splitTextLines(text);
        const bool failed = !result.normalExit || (result.exitCode != 0 && result.exitCode != 2);
        QString failure;
        if (failed) {
            static const QRegularExpression message(QStringLiteral("^(SQL\\*Loader|ORA|LRM)-\\d+"));
            QStringList said;
            for (const QString& l : lines)
                if (message.match(l).hasMatch()) said << l;
            failure =
                QStringLiteral("データの取り込みに失敗しました！\r\n") + runFailureReason(result) +
                (said.isEmpty() ? QString() : QStringLiteral("\r\n") + said.join(QStringLiteral("\r\n")));
            WriteEventLog(2, QStringLiteral("SQLローダ"), failure);
            ShowMsg(failure, 1);
        } else {
            confirmBox(this, QStringLiteral("データの取り込みが、終了しました｡"));
        }
        if (logRead) {
            LogText->setPlainText(lines.join(QLatin1Char('\n')));
            ShowPage(pgLog);
            if (failed) Label3->setText(failure.section(QStringLiteral("\r\n"), 0, 0));
            imgHint->hide();
            lblHint->hide();
            LogText->setFocus();
        } else if (!failed) {
            ShowMsg(FLogFile + QStringLiteral(" が開けません！"), 1);
        }
        QFile::remove(FLogFile);
    } else {
        ShowMsg(QStringLiteral("%1 の起動に失敗しました！").arg(InpProgram->text()), 1);
    }
    QFile::remove(FParameterFile);
    SetRunButtons(true);
    if (OnRunEnded) OnRunEnded();
}

void TfrmSQLLoader::closeEvent(QCloseEvent* event)
{
    if (FThread) {
        // The run holds the wizard until its end handler has run; the wait is given up
        // (the loader itself goes on) and the handler then tidies up.
        FThread->Terminate();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmSQLLoader::reject()
{
    if (FThread) return;
    QDialog::reject();
}

void TfrmSQLLoader::InlineDataTest(const QString& controlFile)
{
    if (controlFile.isEmpty()) return;
    const bool inlineData = HasInlineLoaderData(controlFile);
    imgHint->setHidden(!inlineData);
    lblHint->setHidden(!inlineData);
    lblDataFile->setEnabled(!inlineData);
    InpDataFile->setEnabled(!inlineData);
    btnFolderDialog3->setEnabled(!inlineData);
}

void TfrmSQLLoader::InpCtlFileExit()
{
    InlineDataTest(InpCtlFile->text());
}

void TfrmSQLLoader::btnFolderDialogClick(int tag)
{
    QLineEdit* field = tag == 1 ? InpCtlFile : tag == 2 ? InpDataFile : InpProgram;
    zelvar::shell::ScriptFileRequest request;
    if (tag == 1) {
        request.title = QStringLiteral("制御ファイルを開く");
        request.defaultSuffix = QStringLiteral("CTL");
        request.filter = QStringLiteral("制御ファイル (*.CTL)|*.CTL");
    } else if (tag == 2) {
        request.title = QStringLiteral("データ・ファイルを開く");
        request.defaultSuffix = QStringLiteral("DAT");
        request.filter = QStringLiteral("データ・ファイル (*.DAT)|*.DAT");
    } else {
        request.title = QStringLiteral("ファイルの参照");
        request.defaultSuffix = QStringLiteral("EXE");
        request.filter = QStringLiteral("プログラム (*.EXE)|*.EXE");
    }
    const QString current = field->text();
    if (current.isEmpty()) {
        request.folder = BaseFolder;
    } else {
        request.folder = QFileInfo(current).path();
        request.fileName = QFileInfo(current).fileName();
    }
    const QStringList chosen = zelvar::shell::runScriptFileDialog(this, request);
    if (chosen.isEmpty()) return;
    const QString path = chosen.first();
    if (!QFileInfo::exists(path)) {
        ShowMsg(notFound(path), 2);
        field->setFocus();
        return;
    }
    if (tag == 1) {
        InlineDataTest(path);
        const QString data = ReplaceFileExt(path, QStringLiteral("DAT"));
        if (QFileInfo::exists(data)) InpDataFile->setText(data);
    }
    field->setText(path);
}

void TfrmSQLLoader::btnFolderDialog1Click()
{
    const QString folder = zelvar::shell::setup::folderChooser()(
        this, QStringLiteral("%1フォルダを指定して下さい。").arg(QStringLiteral("データ出力")),
        InpOutFolder->text());
    if (!folder.isEmpty()) InpOutFolder->setText(folder);
}

void TfrmSQLLoader::btnInitClick()
{
    InpDiscardMax->clear();
    InpLoad->clear();
    InpSkip->setText(QStringLiteral("0"));
    InpErrors->setText(QStringLiteral("50"));
    InpRows->setText(QStringLiteral("64"));
    InpBindSize->setText(QStringLiteral("65536"));
    cbxDirect->setChecked(false);
    cbxParallel->setChecked(false);
}

void TfrmSQLLoader::rbUserClick()
{
    const bool specified = rbUserSpecify->isChecked();
    InpUser->setEnabled(specified);
    InpPass->setEnabled(specified);
    if (specified && isVisible()) InpUser->setFocus();
}

namespace zelvar::objecteditors {

void registerSQLLoaderWizard()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        TfrmSQLLoader dialog(args.owner);
        dialog.SetObjectList(args.lines);
        frmSQLLoader = &dialog;
        const int result = runDialog(&dialog);
        frmSQLLoader = nullptr;
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmSQLLoader"), std::move(cls));
}

} // namespace zelvar::objecteditors

// The trace formatter wizard: proposes the session's trace file, builds the formatter's
// arguments from the chosen sort keys and options, runs it hidden and shows its output.
//
// The EXPLAIN logon travels as an argument to another formatter (which reads options only
// from its command line); the client home's own formatter gets the user there and the
// password on its standard input, out of sight of a process list. The program is started
// without a shell and its command line is never written to the event log, a message or a
// file: a start failure names the program.
#include "dba/TkprofWizard.h"

#include "components/ConsoleRunner.h"
#include "components/EditorEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/InstanceReaders.h"
#include "core/Settings.h"
#include "core/SettingsTools.h"
#include "oci/OCILoader.h"
#include "platform/IniFile.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/ReadOnlyEditorMenu.h"
#include "shell/SetupCmd.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A three-page dialog that turns a raw trace file into a readable report. The constructor builds
// the widgets and restores the saved options, the first show proposes a trace path, and NextClick
// drives the pages from there: it checks the file, then the options, then calls StartRun, which
// assembles the command line and hands it to a worker thread. RunEnded receives the outcome, shows
// the report or the failure and gives the buttons back. FThread links these steps: it is set for
// the length of a run, and StartRun and closeEvent back off while it is.
const QString kTracing = QStringLiteral("Tracing");
// Holds the chosen sort entries in a section of their own, so that SaveSettings can erase the old
// list without touching the options in the other section.
const QString kSelItem = QStringLiteral("SelItem");
// What the report view shows at most: the first lines of a larger report.
constexpr qint64 kMaxShownReportBytes = 32 * 1024 * 1024;

QString notFound(const QString& path)
{
    return QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(path);
}

} // namespace

// Each entry is a sort key, a blank and a description. BuildArguments sends only the key, while
// LoadSettings compares the whole text, so rewording a description makes a saved choice of that
// entry drop out.
const QStringList& TfrmTrcOutput::DefaultSortList()
{
    // Built on the first call and kept for the life of the program, which is what makes returning
    // a reference valid.
    static const QStringList list = {
        QStringLiteral("userid ユーザーＩＤ"),
        QStringLiteral("prscnt 解析処理 回数"),
        QStringLiteral("prscpu 解析処理 CPU時間"),
        QStringLiteral("prsela 解析処理 経過時間"),
        QStringLiteral("prsdsk 解析処理 ディスクアクセス数"),
        QStringLiteral("prsqry 解析処理 一貫モード 読込数"),
        QStringLiteral("prscu  解析処理 現行モード 読込数"),
        QStringLiteral("prsmis 解析処理 ライブラリキャッシュミス回数"),
        QStringLiteral("execnt 実行処理 回数"),
        QStringLiteral("execpu 実行処理 CPU時間"),
        QStringLiteral("exeela 実行処理 経過時間"),
        QStringLiteral("exedsk 実行処理 ディスクアクセス数"),
        QStringLiteral("exeqry 実行処理 一貫モード 読込数"),
        QStringLiteral("execu  実行処理 現行モード 読込数"),
        QStringLiteral("exerow 実行処理 処理行数"),
        QStringLiteral("exemis 実行処理 ライブラリキャッシュミス回数"),
        QStringLiteral("fchcnt フェッチ 回数"),
        QStringLiteral("fchcpu フェッチ CPU時間"),
        QStringLiteral("fchela フェッチ 経過時間"),
        QStringLiteral("fchdsk フェッチ ディスクアクセス数"),
        QStringLiteral("fchqry フェッチ 一貫モード 読込数"),
        QStringLiteral("fchcu  フェッチ 現行モード 読込数"),
        QStringLiteral("fchrow フェッチ 読込行数"),
    };
    return list;
}

// Compares canonical paths, so a symbolic link or a relative path to the same file still counts as
// the same program. The answer decides how StartRun passes the password.
bool TfrmTrcOutput::IsOwnFormatter(const QString& program)
{
    const QString own =
        QFileInfo(QDir(zelvar::oci::embeddedClientHome()).filePath(QStringLiteral("bin/tkprof")))
            .canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist. Without the first test, a
    // missing own formatter and a missing program would compare as equal.
    return !own.isEmpty() && QFileInfo(program).canonicalFilePath() == own;
}

// Produces one readable text, not a finished command line: StartRun cuts it up again with
// SplitArguments and quotes each piece. What is written here must therefore follow the quote and
// parenthesis rules of that method.
QString TfrmTrcOutput::BuildArguments(const TTraceFormatOptions& o, bool passwordOnInput)
{
    // The single quotes keep a trace path with blanks in one piece; SplitArguments takes them off
    // again.
    QStringList parts{QLatin1Char('\'') + o.traceFile + QLatin1Char('\''), o.outputFile};
    if (!o.sortEntries.isEmpty()) {
        QStringList keys;
        // The key is the text before the first blank, in upper case: "execpu 実行処理 CPU時間" gives
        // EXECPU. Entries padded with two blanks, such as prscu, work too, because the cut is at
        // the first one.
        for (const QString& entry : o.sortEntries)
            keys << entry.section(QLatin1Char(' '), 0, 0).toUpper();
        // Two keys give SORT=(EXECPU ,FCHELA). The blank before the comma does not split the
        // argument, since SplitArguments ignores blanks inside parentheses.
        QString sort = QStringLiteral("SORT=(") + keys.join(QStringLiteral(" ,")) + QLatin1Char(')');
        // PRINT goes out only together with a sort order, so a number typed without chosen keys
        // has no effect. The blank in front makes it a separate argument after the split.
        if (!o.print.isEmpty()) sort += QStringLiteral(" PRINT=") + o.print;
        parts << sort;
    }
    parts << (o.aggregate ? QStringLiteral("AGGREGATE=YES") : QStringLiteral("AGGREGATE=NO"));
    parts << (o.sys ? QStringLiteral("SYS=YES") : QStringLiteral("SYS=NO"));
    // The table and the logon belong to the execution plan and are left out together when it is
    // not wanted.
    if (o.explain) {
        if (!o.table.isEmpty()) parts << QStringLiteral("TABLE=") + o.table;
        // With passwordOnInput the slash goes along with the password. The caller must then feed
        // the password to the program itself, as StartRun does.
        parts << QStringLiteral("EXPLAIN=") + o.user +
                     (passwordOnInput ? QString() : QLatin1Char('/') + o.password) + QLatin1Char('@') +
                     o.server;
    }
    return parts.join(QLatin1Char(' '));
}

// A one-pass scanner with two states: the open quote character, if one is open, and the depth of
// parentheses. For example, 'a b.trc' out.prf SORT=(X ,Y) PRINT=5 gives the four pieces a b.trc,
// out.prf, SORT=(X ,Y) and PRINT=5.
QStringList TfrmTrcOutput::SplitArguments(const QString& text)
{
    QStringList out;
    QString current;
    // Records that the current piece had a quote, so that an empty pair of quotes still yields an
    // empty argument instead of vanishing.
    bool any = false;
    QChar quote;
    int depth = 0;
    for (const QChar c : text) {
        // Inside quotes only the same quote character ends the quoted part. Blanks, parentheses
        // and the other kind of quote are plain text there and do not change the depth.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            any = true;
        } else if (c == QLatin1Char(' ') && depth == 0) {
            // A run of several blanks adds nothing, because after the first one the piece is empty
            // and unquoted.
            if (any || !current.isEmpty()) out << current;
            current.clear();
            any = false;
        } else {
            if (c == QLatin1Char('(')) ++depth;
            // A closing parenthesis without an opening one is kept as text but not counted. A
            // depth of -1 would fail the test for 0, and later blanks would no longer split.
            if (c == QLatin1Char(')') && depth > 0) --depth;
            current += c;
        }
    }
    // The last piece has no blank after it and is stored here; so is a piece whose quote was never
    // closed.
    if (any || !current.isEmpty()) out << current;
    return out;
}

// The order matters: LoadSettings writes into widgets that buildControls creates, and the editor
// options are applied to panes that must exist by then.
TfrmTrcOutput::TfrmTrcOutput(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("トレースの表示 ウィザード"));
    buildControls();
    LoadSettings();
    LoadTraceFolder();
    if (frmMain && frmMain->EditorProp) {
        frmMain->EditorProp->AssignTo(TrcFile);
        frmMain->EditorProp->AssignTo(TrcText);
    }
    // The report is shown as plain text: its words ("count", "rows", "on") are no SQL keywords.
    TEditorSettings plain = TrcText->Settings();
    // The settings are a copy taken after AssignTo, so the other editor options stay in force and
    // the pane with the raw trace is not affected.
    plain.ReserveWords.clear();
    TrcText->setSettings(plain);
}

// Remembers the folder of the last trace path, then detaches from a run that is still going.
TfrmTrcOutput::~TfrmTrcOutput()
{
    const QString folder = QFileInfo(InpTrcFile->text()).path();
    if (!InpTrcFile->text().isEmpty() && !folder.isEmpty()) {
        // An exception must not leave a destructor, as that would end the program, so a failed
        // save is only logged.
        try {
            SaveTraceFolder(folder);
        } catch (const std::exception& e) {
            WriteEventLog(2, QStringLiteral("トレースの表示"), QString::fromUtf8(e.what()));
        }
    }
    if (FThread) {
        // The callback captures this dialog. It is cleared before Terminate so that the end of the
        // thread cannot call into a destroyed object.
        FThread->OnTerminate = nullptr;
        FThread->Terminate();
    }
}

// Creates the widgets first and connects them at the end. No values are loaded here; LoadSettings
// and showEvent fill the fields.
void TfrmTrcOutput::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    lblTitle = new QLabel();
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblComment = new QLabel();
    lblComment->setWordWrap(false);
    outer->addWidget(lblTitle);
    outer->addWidget(lblComment);
    // The pages are found by index in the order they are added, 0 to 2, while the comments below
    // count from 1. ShowPage, NextClick and BackClick depend on that order.
    pages = new QStackedWidget();
    outer->addWidget(pages, 1);

    // page 1: the trace file
    auto* p1 = new QWidget();
    auto* l1 = new QVBoxLayout(p1);
    auto* row = new QHBoxLayout();
    InpTrcFile = new QLineEdit();
    row->addWidget(new QLabel(QStringLiteral("トレース・ファイル(&T)：")));
    row->addWidget(InpTrcFile, 1);
    btnFolderDialog1 = new QToolButton();
    btnFolderDialog1->setText(QStringLiteral("..."));
    btnFolderDialog1->setToolTip(QStringLiteral("ファイルの参照"));
    row->addWidget(btnFolderDialog1);
    l1->addLayout(row);
    TrcFile = new TEditorEx();
    TrcFile->setReadOnly(true);
    TrcFileMenu = new zelvar::shell::ReadOnlyEditorMenu(TrcFile);
    l1->addWidget(TrcFile, 1);
    pages->addWidget(p1);

    // page 2: the options
    auto* p2 = new QWidget();
    auto* g = new QGridLayout(p2);
    InpProgram = new QLineEdit();
    g->addWidget(new QLabel(QStringLiteral("プログラム名：")), 0, 0);
    auto* programRow = new QHBoxLayout();
    programRow->addWidget(InpProgram, 1);
    btnFolderDialog4 = new QToolButton();
    btnFolderDialog4->setText(QStringLiteral("..."));
    btnFolderDialog4->setToolTip(QStringLiteral("ファイルの参照"));
    programRow->addWidget(btnFolderDialog4);
    g->addLayout(programRow, 0, 1, 1, 3);
    cbxExplain = new QCheckBox(QStringLiteral("実行計画を表示する(&E)"));
    rbLogonUser = new QRadioButton(QStringLiteral("ログオン・ユーザ"));
    // The logon user is the choice at each opening, because the settings do not record which of
    // the two buttons was set.
    rbLogonUser->setChecked(true);
    rbUserSpecify = new QRadioButton(QStringLiteral("ユーザを指定"));
    InpUser = new QLineEdit();
    InpPass = new QLineEdit();
    InpPass->setEchoMode(QLineEdit::Password);
    InpTable = new QLineEdit();
    g->addWidget(cbxExplain, 1, 0, 1, 4);
    g->addWidget(rbLogonUser, 2, 0);
    g->addWidget(rbUserSpecify, 2, 1);
    g->addWidget(InpUser, 2, 2);
    g->addWidget(InpPass, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("実行計画テーブル名（要スキーマ名）：")), 3, 0, 1, 2);
    g->addWidget(InpTable, 3, 2, 1, 2);
    auto* sortBox = new QGroupBox(QStringLiteral(" ソート順 （降順） "));
    auto* sb = new QGridLayout(sortBox);
    lbxItem = new QListWidget();
    lbxSelItem = new QListWidget();
    // Several entries can be selected at once, so AddItems and DeleteItems walk through the whole
    // list instead of taking the current row.
    for (QListWidget* l : {lbxItem, lbxSelItem})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnAddItem = new QPushButton(QStringLiteral("追加(&A)"));
    btnDeleteItem = new QPushButton(QStringLiteral("削除(&D)"));
    btnAllDelete = new QPushButton(QStringLiteral("全て削除(&D)"));
    auto* mid = new QVBoxLayout();
    mid->addStretch(1);
    mid->addWidget(btnAddItem);
    mid->addWidget(btnDeleteItem);
    mid->addWidget(btnAllDelete);
    mid->addStretch(1);
    sb->addWidget(lbxItem, 0, 0);
    sb->addLayout(mid, 0, 1);
    sb->addWidget(lbxSelItem, 0, 2);
    auto* printRow = new QHBoxLayout();
    InpPrint = new QLineEdit();
    InpPrint->setMaximumWidth(60);
    // The box takes digits or nothing. Empty is a valid state and makes BuildArguments leave PRINT
    // out.
    InpPrint->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), InpPrint));
    printRow->addWidget(new QLabel(QStringLiteral("ソート後､上位")));
    printRow->addWidget(InpPrint);
    printRow->addWidget(new QLabel(QStringLiteral("件のＳＱＬ文を出力する")));
    printRow->addStretch(1);
    sb->addLayout(printRow, 1, 0, 1, 3);
    g->addWidget(sortBox, 4, 0, 1, 4);
    cbxAggregate = new QCheckBox(QStringLiteral("同じＳＱＬ文の結果をまとめる(&A)"));
    cbxSys = new QCheckBox(QStringLiteral("再帰的ＳＱＬの結果を含める(&S)"));
    // Despite its name, this box when checked keeps the formatted file; RunEnded deletes the file
    // when it is not checked.
    cbxFileDelete = new QCheckBox(QStringLiteral("整形後のファイルを残す(&F)"));
    g->addWidget(cbxAggregate, 5, 0, 1, 4);
    g->addWidget(cbxSys, 6, 0, 1, 4);
    g->addWidget(cbxFileDelete, 7, 0, 1, 4);
    pages->addWidget(p2);

    // page 3: the output
    TrcText = new TEditorEx();
    TrcText->setReadOnly(true);
    TrcTextMenu = new zelvar::shell::ReadOnlyEditorMenu(TrcText);
    pages->addWidget(TrcText);

    auto* buttons = new QHBoxLayout();
    btnBack = new QPushButton(QStringLiteral("< 戻る(&B)"));
    btnNext = new QPushButton(QStringLiteral("次へ(&N) >"));
    btnClose = new QPushButton(QStringLiteral("取消(&C)"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"));
    buttons->addStretch(1);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    outer->addLayout(buttons);

    connect(btnNext, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { BackClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 128);
    });
    connect(btnFolderDialog1, &QToolButton::clicked, this, [this] { BrowseTraceFile(); });
    connect(btnFolderDialog4, &QToolButton::clicked, this, [this] { BrowseProgram(); });
    connect(btnAddItem, &QPushButton::clicked, this, [this] { AddItems(); });
    connect(btnDeleteItem, &QPushButton::clicked, this, [this] { DeleteItems(); });
    connect(btnAllDelete, &QPushButton::clicked, this, [this] { DeleteAllItems(); });
    // The double-clicked entry has been selected by the click, so the handler of the button can be
    // used as it is.
    connect(lbxItem, &QListWidget::itemDoubleClicked, this, [this] { AddItems(); });
    connect(lbxSelItem, &QListWidget::itemDoubleClicked, this, [this] { DeleteItems(); });
    connect(lbxItem, &QListWidget::itemSelectionChanged, this, [this] { UpdateSortButtons(); });
    connect(lbxSelItem, &QListWidget::itemSelectionChanged, this, [this] { UpdateSortButtons(); });
    // clicked is emitted for the user's action but not for setChecked(). LoadSettings therefore
    // has to call ExplainClick itself after restoring the box.
    connect(cbxExplain, &QCheckBox::clicked, this, [this] { ExplainClick(); });
    connect(rbLogonUser, &QRadioButton::clicked, this, [this] { ExplainClick(); });
    // ExplainClick comes first because it enables the user field; a disabled widget does not
    // accept the focus.
    connect(rbUserSpecify, &QRadioButton::clicked, this, [this] {
        ExplainClick();
        InpUser->setFocus();
    });
    resize(640, 560);
}

// Restores the options and divides the sort entries over the two lists, so that each entry stands
// in exactly one of them. Without a settings file the check boxes stay unchecked and no entry is
// chosen.
void TfrmTrcOutput::LoadSettings()
{
    auto ini = OpenConfigIni();
    QStringList chosen;
    if (ini) {
        cbxExplain->setChecked(ini->ReadBool(kTracing, QStringLiteral("Explain"), true));
        InpTable->setText(ini->ReadString(kTracing, QStringLiteral("Table"), QString()));
        cbxAggregate->setChecked(ini->ReadBool(kTracing, QStringLiteral("Aggregate"), true));
        cbxSys->setChecked(ini->ReadBool(kTracing, QStringLiteral("Sys"), true));
        cbxFileDelete->setChecked(ini->ReadBool(kTracing, QStringLiteral("FileDelete"), true));
        InpPrint->setText(ini->ReadString(kTracing, QStringLiteral("Print"), QString()));
        InpProgram->setText(ini->ReadString(kTracing, QStringLiteral("Program"), QString()));
        const int count = ini->ReadInteger(kSelItem, QStringLiteral("Count"), 0);
        for (int k = 0; k < count; ++k) {
            const QString item =
                ini->ReadString(kSelItem, QStringLiteral("Item") + QString::number(k), QString());
            // Entries that are not in the default list and repeated ones are dropped. Otherwise a
            // stale text would reach the SORT argument, or a key would appear in it twice.
            if (DefaultSortList().contains(item) && !chosen.contains(item)) chosen << item;
        }
    }
    // A program saved by the wizard wins over the one from the general options.
    if (InpProgram->text().isEmpty()) InpProgram->setText(OptTkProfPath);
    // The chosen entries keep their saved order, since their order in this list is the order of
    // the keys in SORT. The rest follow the default order.
    lbxSelItem->addItems(chosen);
    for (const QString& entry : DefaultSortList())
        if (!chosen.contains(entry)) lbxItem->addItem(entry);
    // Nothing has been clicked yet, so the enabled states are derived here from the restored
    // values.
    ExplainClick();
    UpdateSortButtons();
}

// Writes what LoadSettings reads back. The user name and password typed for the execution plan are
// not among the values written.
void TfrmTrcOutput::SaveSettings()
{
    auto ini = OpenConfigIni();
    if (!ini) return;
    ini->WriteBool(kTracing, QStringLiteral("Explain"), cbxExplain->isChecked());
    ini->WriteString(kTracing, QStringLiteral("Table"), InpTable->text());
    ini->WriteBool(kTracing, QStringLiteral("Aggregate"), cbxAggregate->isChecked());
    ini->WriteBool(kTracing, QStringLiteral("Sys"), cbxSys->isChecked());
    ini->WriteBool(kTracing, QStringLiteral("FileDelete"), cbxFileDelete->isChecked());
    ini->WriteString(kTracing, QStringLiteral("Print"), InpPrint->text());
    ini->WriteString(kTracing, QStringLiteral("Program"), InpProgram->text());
    // Clears the section before writing. After a change from five entries to two, Item2 to Item4
    // would otherwise remain in it.
    ini->EraseSection(kSelItem);
    ini->WriteInteger(kSelItem, QStringLiteral("Count"), lbxSelItem->count());
    for (int k = 0; k < lbxSelItem->count(); ++k)
        ini->WriteString(kSelItem, QStringLiteral("Item") + QString::number(k), lbxSelItem->item(k)->text());
    ini->UpdateFile();
}

// Proposes the trace file on the first show. This waits until now because the session numbers
// arrive through setters after construction.
void TfrmTrcOutput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get further show events, for example when it is restored. Running the rest
    // again would overwrite a typed path and jump back to the first page.
    if (FShown) return;
    FShown = true;
    QString name;
    GetTraceFileName(FSessionId, FSerialNo, name);
    QString folder = OptTraceFolder;
    // The embedded server writes its traces on this machine, in the folder it reports.
    if (dmMain && dmMain->DB->ClientIsEmbedded()) GetUserDumpDest(folder);
    // An empty folder gets no slash, so the proposal is then just the file name and not a path at
    // the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    InpTrcFile->setText(folder + name);
    // A proposed file that does not exist gives no message here; the check in NextClick reports it
    // when the user goes on.
    if (QFileInfo::exists(InpTrcFile->text())) ShowTraceFile(InpTrcFile->text());
    ShowPage(0);
    InpTrcFile->setFocus();
}

// Shared by both browse buttons. The caller sees a cancelled dialog and a missing file alike, as
// an empty string, and leaves its field unchanged.
QString TfrmTrcOutput::BrowseFile(const QString& current, const QString& filter, const QString& suffix)
{
    zelvar::shell::ScriptFileRequest request;
    request.title = QStringLiteral("ファイルの参照");
    request.filter = filter;
    request.defaultSuffix = suffix;
    if (current.isEmpty()) {
        request.folder = BaseFolder;
    } else {
        request.folder = QFileInfo(current).path();
        request.fileName = QFileInfo(current).fileName();
    }
    const QStringList chosen = zelvar::shell::runScriptFileDialog(this, request);
    if (chosen.isEmpty()) return QString();
    if (!QFileInfo::exists(chosen.first())) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(chosen.first()), 2);
        return QString();
    }
    return chosen.first();
}

// Takes the chosen path into the field and loads it into the pane at once, so the user can see
// whether it is the right trace.
void TfrmTrcOutput::BrowseTraceFile()
{
    const QString path =
        BrowseFile(InpTrcFile->text(), QStringLiteral("トレースファイル |*.TRC|すべてのファイル (*.*)|*.*"),
                   QStringLiteral("TRC"));
    if (path.isEmpty()) return;
    InpTrcFile->setText(path);
    InpTrcFile->selectAll();
    ShowTraceFile(path);
}

void TfrmTrcOutput::BrowseProgram()
{
    const QString path =
        BrowseFile(InpProgram->text(), QStringLiteral("プログラム (*.EXE)|*.EXE"), QStringLiteral("EXE"));
    if (path.isEmpty()) return;
    InpProgram->setText(path);
    InpProgram->selectAll();
}

// Returns false when the file cannot be loaded, and the pane then keeps the text it had. The
// callers go on regardless.
bool TfrmTrcOutput::ShowTraceFile(const QString& path)
{
    QStringList lines;
    if (!LoadTextFileShared(path, lines)) return false;
    TrcFile->setText(lines.join(QLatin1Char('\n')));
    // Puts the cursor at the start, so that a long trace is shown from its first line.
    TrcFile->setCursorPosition(0, 0);
    return true;
}

// Sets everything that differs between the pages. The argument indexes both text arrays, so it
// must be 0, 1 or 2, and a new page needs an entry in each.
void TfrmTrcOutput::ShowPage(int page)
{
    static const char* const titles[] = {"トレース・ファイルの指定", "オプションの指定",
                                         "トレースファイルの整形が、終了しました｡"};
    static const char* const comments[] = {
        "トレース・ファイルは、Oracleサーバー側に作成されます。Zelvar を実行しているクライアントから、\n"
        "ファイル共有により参照可能な状態でなければなりません。ファイル名を指定し、「次へ」ボタンを押して下さ"
        "い｡",
        "トレースファイルをTKPROFユーティリティを使用して整形します。\n"
        "各種コマンド・オプションを指定し、「完了」ボタンを押して下さい。",
        "トレースの内容を確認し、「閉じる」ボタンを押して下さい｡"};
    pages->setCurrentIndex(page);
    lblTitle->setText(QString::fromUtf8(titles[page]));
    // Each comment breaks its line where it says; the label gets the height of both lines.
    lblComment->setText(
        QString::fromUtf8(comments[page]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    btnBack->setVisible(page != 0);
    // One button carries three actions: next, finish and print. The captions must agree with the
    // branches in NextClick, which go by the same page index.
    btnNext->setText(page == 0   ? QStringLiteral("次へ(&N) >")
                     : page == 1 ? QStringLiteral("完了")
                                 : QStringLiteral("印刷(&P)"));
    btnClose->setText(page == 2 ? QStringLiteral("閉じる(&C)") : QStringLiteral("キャンセル(&C)"));
}

// Leaves page 0 only with an existing file and page 1 only through a run, whose end in RunEnded
// switches to page 2. On page 2 it prints.
void TfrmTrcOutput::NextClick()
{
    const int page = pages->currentIndex();
    if (page == 0) {
        if (!QFileInfo::exists(InpTrcFile->text())) {
            ShowMsg(notFound(InpTrcFile->text()), 2);
            InpTrcFile->selectAll();
            InpTrcFile->setFocus();
            return;
        }
        // The path may have been typed by hand, so the pane is loaded again to match the file that
        // will be formatted.
        ShowTraceFile(InpTrcFile->text());
        ShowPage(1);
    } else if (page == 1) {
        if (!CheckOptions()) return;
        // An answer other than 6 returns here, before the settings are written or the program is
        // started.
        if (ConfirmYesNo(QStringLiteral("トレースファイルの整形を実行します。 実行してもいいですか？")) != 6)
            return;
        // Options that cannot be saved are logged and do not stop the run, which reads its values
        // from the widgets.
        try {
            SaveSettings();
        } catch (const std::exception& e) {
            WriteEventLog(2, QStringLiteral("トレースの表示"), QString::fromUtf8(e.what()));
        }
        StartRun();
    } else if (frmMain) {
        // The heading uses the path stored at the start of the run, as the field could have been
        // changed since. The printed text is what the pane holds, so a shortened report prints
        // shortened.
        frmMain->PrepareScriptPrint(QStringLiteral("トレース・ファイルの内容 (") + FTraceFile +
                                        QLatin1Char(')'),
                                    TrcText->text(), false);
    }
}

// From the report this leads back to the options, which are still set, so the same trace can be
// formatted again with other keys.
void TfrmTrcOutput::BackClick()
{
    if (pages->currentIndex() > 0) ShowPage(pages->currentIndex() - 1);
}

// Checks stop at the first problem, which is reported with the focus in the field concerned. The
// plan fields count only when a plan is wanted, the program in any case.
bool TfrmTrcOutput::CheckOptions()
{
    // Returns false so that a check can report and leave the method in one statement.
    auto refuse = [](const QString& text, QLineEdit* field) {
        ShowMsg(text, 2);
        field->selectAll();
        field->setFocus();
        return false;
    };
    if (cbxExplain->isChecked()) {
        if (InpTable->text().isEmpty())
            return refuse(QStringLiteral("実行計画を出力するテーブル名が指定されていません！"), InpTable);
        if (rbUserSpecify->isChecked() && (InpUser->text().isEmpty() || InpPass->text().isEmpty()))
            return refuse(QStringLiteral("ユーザＩＤまたはパスワードが指定されていません！"), InpUser);
    }
    if (InpProgram->text().isEmpty())
        return refuse(QStringLiteral("TKPROFのプログラムが指定されていません！"), InpProgram);
    if (!QFileInfo::exists(InpProgram->text())) return refuse(notFound(InpProgram->text()), InpProgram);
    return true;
}

// Collects the options, builds the command line and starts the thread, then returns at once. The
// result arrives later in RunEnded, so nothing after this call may rely on the report.
void TfrmTrcOutput::StartRun()
{
    if (FThread) return;
    FTraceFile = InpTrcFile->text();
    const QString tempFolder = BaseFolder + QStringLiteral("TEMP/");
    QDir().mkpath(tempFolder);
    // completeBaseName() removes only the last suffix: ora_12.a.trc becomes ora_12.a.PRF in the
    // TEMP folder. Traces with the same base name share one output file.
    FOutputFile = tempFolder + QFileInfo(FTraceFile).completeBaseName() + QStringLiteral(".PRF");
    // Removes the result of an earlier run, so that an old report cannot be shown as the new one.
    QFile::remove(FOutputFile);
    TTraceFormatOptions o;
    o.traceFile = FTraceFile;
    o.outputFile = FOutputFile;
    for (int k = 0; k < lbxSelItem->count(); ++k)
        o.sortEntries << lbxSelItem->item(k)->text();
    o.print = InpPrint->text();
    o.aggregate = cbxAggregate->isChecked();
    o.sys = cbxSys->isChecked();
    o.explain = cbxExplain->isChecked();
    o.table = InpTable->text();
    // User and password come from the same source, either both from the fields or both from the
    // current logon.
    o.user = rbUserSpecify->isChecked() ? InpUser->text() : CurrentUser;
    o.password = rbUserSpecify->isChecked() ? InpPass->text() : CurrentPassword;
    o.server = CurrentServer;
    using zelvar::components::quoteCommandArgument;
    // One value steers both the argument text and the input further down. If the two disagreed,
    // the password would be sent twice or not at all.
    const bool own = IsOwnFormatter(InpProgram->text());
    // The program path is quoted on its own and does not pass through SplitArguments, which would
    // break it at blanks.
    QStringList line{quoteCommandArgument(InpProgram->text())};
    for (const QString& a : SplitArguments(BuildArguments(o, own)))
        line << quoteCommandArgument(a);
    // what the formatter says of a failure, kept for the message
    FErrorFile = tempFolder + QStringLiteral("TKPROF.ERR");
    // An old error text would otherwise be read by RunEnded as the message of this run.
    QFile::remove(FErrorFile);
    setCursor(Qt::WaitCursor);
    btnBack->setEnabled(false);
    btnNext->setEnabled(false);
    btnClose->setEnabled(false);
    auto* thread = new TToolThread(line.join(QLatin1Char(' ')));
    // The line feed ends the password line that the formatter reads.
    if (own && o.explain) thread->Input = (o.password + QLatin1Char('\n')).toUtf8();
    thread->ErrorFile = FErrorFile;
    FThread = thread;
    // The callback is in place before Resume, so even a run that ends immediately is reported.
    // FThread is set earlier for the same reason, as RunEnded clears it.
    thread->OnTerminate = [this, thread](TToolThreadBase*) { RunEnded(thread->Started(), thread->Result()); };
    thread->Resume();
}

// Handles three outcomes: started but failed, finished, and not started at all. Each of them runs
// on to the end of the method, where the buttons and the cursor are restored.
void TfrmTrcOutput::RunEnded(bool started, const ConsoleRunResult& result)
{
    // Cleared first, so that Running() is already false while the message boxes below are open.
    FThread = nullptr;
    QString said;
    {
        QFile errors(FErrorFile);
        // Reads at most 64 KB of the error text. If the file cannot be opened, the text stays
        // empty and the message gives only the reason from the result.
        if (errors.open(QIODevice::ReadOnly)) said = QString::fromUtf8(errors.read(64 * 1024)).trimmed();
        errors.close();
        QFile::remove(FErrorFile);
    }
    if (started && !result.succeeded()) {
        // the formatter's status and its own message (an EXPLAIN logon refused, a trace
        // that cannot be read), never "done"
        const QString failure = QStringLiteral("トレースファイルの整形に失敗しました！\r\n") +
                                runFailureReason(result) +
                                (said.isEmpty() ? QString() : QStringLiteral("\r\n") + said);
        WriteEventLog(2, QStringLiteral("TKPROF"), failure);
        ShowMsg(failure, 1);
        // A failed run may leave a partial report, which is removed whatever the keep box says.
        QFile::remove(FOutputFile);
    } else if (started) {
        ShowMsg(QStringLiteral("トレースファイルの整形が、終了しました｡"), 0);
        // The view gets the report's first lines; the report of a huge trace stays in its
        // file, which is then kept.
        bool complete = true;
        // Tells a report that was displayed from one that could not be read. Only a displayed but
        // shortened one brings up the size message.
        bool shown = false;
        try {
            const QByteArray head =
                zelvar::platform::readFileHead(FOutputFile, kMaxShownReportBytes, &complete);
            TrcText->setText(QString::fromUtf8(head).replace(QLatin1String("\r\n"), QLatin1String("\n")));
            shown = true;
            ShowPage(2);
            TrcText->setFocus();
        } catch (const zelvar::platform::EInOutError&) {
            ShowMsg(FOutputFile + QStringLiteral(" が開けません！"), 1);
        }
        // A report of 40 MB is shown up to 32 MB, and the message names the file with the rest.
        // This branch comes before the keep box, so the file stays even when the box is not
        // checked.
        if (shown && !complete)
            ShowMsg(
                QStringLiteral(
                    "整形結果が大きいため、先頭の %1 MB だけを表示しています。全体はファイル %2 にあります。")
                    .arg(kMaxShownReportBytes / (1024 * 1024))
                    .arg(FOutputFile),
                0);
        else if (!cbxFileDelete->isChecked())
            QFile::remove(FOutputFile);
    } else
        ShowMsg(QStringLiteral("%1 の起動に失敗しました！").arg(InpProgram->text()), 1);
    btnBack->setEnabled(true);
    btnNext->setEnabled(true);
    btnClose->setEnabled(true);
    unsetCursor();
    // Called last, when the buttons work again and no thread is registered, so the callback may
    // look at the finished state or start another run.
    if (OnRunEnded) OnRunEnded();
}

// Refuses to close while a thread is registered, since its callback still needs this dialog.
void TfrmTrcOutput::closeEvent(QCloseEvent* event)
{
    if (FThread) {
        // the run holds the buttons; the formatter itself is not stopped
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Derives the enabled states from the boxes. The user and password fields need both the plan
// option and the choice of a specified user.
void TfrmTrcOutput::ExplainClick()
{
    const bool explain = cbxExplain->isChecked();
    rbLogonUser->setEnabled(explain);
    rbUserSpecify->setEnabled(explain);
    InpTable->setEnabled(explain);
    InpUser->setEnabled(explain && rbUserSpecify->isChecked());
    InpPass->setEnabled(explain && rbUserSpecify->isChecked());
}

// Moves the selected entries to the end of the chosen list, in the order they have on the left.
// Their place there sets their rank in SORT.
void TfrmTrcOutput::AddItems()
{
    for (int k = 0; k < lbxItem->count();) {
        if (lbxItem->item(k)->isSelected()) {
            lbxSelItem->addItem(lbxItem->item(k)->text());
            // takeItem() hands over ownership, so the item is deleted here. The next item slides
            // into row k, so k advances only when nothing was removed.
            delete lbxItem->takeItem(k);
        } else
            ++k;
    }
    UpdateSortButtons();
}

// Removes the selected entries and rebuilds the left list from the defaults, so that returned
// entries stand at their usual place and not at the end.
void TfrmTrcOutput::DeleteItems()
{
    // Runs backwards because a removal shifts only the rows behind it, which have been visited
    // already.
    for (int k = lbxSelItem->count() - 1; k >= 0; --k)
        if (lbxSelItem->item(k)->isSelected()) delete lbxSelItem->takeItem(k);
    QStringList chosen;
    for (int k = 0; k < lbxSelItem->count(); ++k)
        chosen << lbxSelItem->item(k)->text();
    lbxItem->clear();
    for (const QString& entry : DefaultSortList())
        if (!chosen.contains(entry)) lbxItem->addItem(entry);
    UpdateSortButtons();
}

// Needs no comparison as in DeleteItems: with nothing chosen, the left list is simply the full
// default list.
void TfrmTrcOutput::DeleteAllItems()
{
    lbxSelItem->clear();
    lbxItem->clear();
    lbxItem->addItems(DefaultSortList());
    UpdateSortButtons();
}

// Called after each change of the lists as well as on selection signals, since the last test
// depends on the number of entries and not on the selection.
void TfrmTrcOutput::UpdateSortButtons()
{
    btnAddItem->setEnabled(!lbxItem->selectedItems().isEmpty());
    btnDeleteItem->setEnabled(!lbxSelItem->selectedItems().isEmpty());
    // Offered from two entries on; a single one can be removed with the ordinary delete button.
    btnAllDelete->setEnabled(lbxSelItem->count() >= 2);
}

// The dialog lives on the stack and exec() blocks until it closes. The session numbers must be set
// before exec(), because the first show builds the file name from them.
void ShowTraceWizard(QWidget* owner, int sid, int serial)
{
    TfrmTrcOutput wizard(owner);
    wizard.SetSessionId(sid);
    wizard.SetSerialNo(serial);
    wizard.exec();
}

/*
 * Asks for the command file's name and options, and provides the file dialog that the script
 * runner's windows use. File requests pass through runScriptFileDialog, which hands them to an
 * installed replacement or else shows a real open or save dialog. TfrmSetupCmd collects the
 * entries, and btnOKClick completes and checks the name before accepting. It writes no file
 * itself: the caller reads Options() after acceptance and does the rest.
 */
#include "shell/SetupCmd.h"

#include "shell/HelpBinding.h"

#include "components/ShellComponents.h"
#include "components/TextOpenDialog.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/SettingsOutput.h"
#include "platform/MessageBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <utility>

namespace zelvar::shell {

namespace {

// A static inside the function is made on first use, so the hook can be installed from any
// start-up code. The reference lets setScriptFileDialog replace it in place; an empty function
// tests as false.
ScriptFileDialog& fileDialogHook()
{
    static ScriptFileDialog dialog;
    return dialog;
}

} // namespace

ScriptFileDialog setScriptFileDialog(ScriptFileDialog dialog)
{
    // Handing back the previous runner lets a caller restore it when done.
    return std::exchange(fileDialogHook(), std::move(dialog));
}

// An installed runner gets open and save requests alike. Of the real dialogs, the open one makes
// no use of defaultSuffix and the save one none of multiple.
QStringList runScriptFileDialog(QWidget* owner, const ScriptFileRequest& request)
{
    if (fileDialogHook()) return fileDialogHook()(owner, request);
    if (!request.save) {
        TTextOpenDialog dialog(owner);
        dialog.Title = request.title;
        dialog.Filter = request.filter;
        dialog.InitialDir = request.folder;
        dialog.FileName = request.fileName;
        dialog.MultiSelect = request.multiple;
        if (!dialog.Execute()) return {};
        return dialog.Files;
    }
    QFileDialog dialog(owner, request.title, request.folder);
    // Qt's own dialog shows the label texts set below; a native one may ignore them.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user name a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("保存する場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("保存(&S)"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    zelvar::components::fitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

} // namespace zelvar::shell

using namespace zelvar::shell;

namespace {

constexpr int kCmdHelpContext = 118;

// Keeps the closing slash, so a name can be appended directly: "/a/run.sh" gives "/a/" and
// "run.sh" gives an empty string.
QString folderOf(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

} // namespace

TfrmSetupCmd::TfrmSetupCmd(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSetupCmd"));
    setWindowTitle(QStringLiteral("コマンドファイルの出力"));
    auto* root = new QVBoxLayout(this);
    lblHeader1 =
        new QLabel(QStringLiteral("ＳＱＬ*Ｐｌｕｓで使用するコマンド・ファイル (*.sh) を生成します。"), this);
    lblHeader1->setObjectName(QStringLiteral("lblHeader1"));
    lblHeader2 = new QLabel(
        QStringLiteral("出力ファイル名，出力オプションを指定し、開始ボタンを押して下さい。"), this);
    lblHeader2->setObjectName(QStringLiteral("lblHeader2"));
    root->addWidget(lblHeader1);
    root->addWidget(lblHeader2);

    auto* fileRow = new QHBoxLayout;
    InpCmdFileName = new QLineEdit(this);
    InpCmdFileName->setObjectName(QStringLiteral("InpCmdFileName"));
    InpCmdFileName->setMinimumWidth(320);
    auto* fileLabel = new QLabel(QStringLiteral("ファイル名(&F) ："), this);
    fileLabel->setBuddy(InpCmdFileName);
    btnFolderDialog1 = new QPushButton(QStringLiteral("..."), this);
    btnFolderDialog1->setObjectName(QStringLiteral("btnFolderDialog1"));
    btnFolderDialog1->setFixedWidth(28);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(InpCmdFileName, 1);
    fileRow->addWidget(btnFolderDialog1);
    root->addLayout(fileRow);

    grpOptions = new QGroupBox(QStringLiteral(" 出力オプション(&P) "), this);
    grpOptions->setObjectName(QStringLiteral("grpOptions"));
    auto* options = new QVBoxLayout(grpOptions);
    cbAddLogon = new QCheckBox(QStringLiteral("ログオン･パラメータを付加する"), grpOptions);
    cbAddLogon->setObjectName(QStringLiteral("cbAddLogon"));
    cbAddLogon->setChecked(true);
    cbAddPath = new QCheckBox(QStringLiteral("スクリプトのパス名を付加する"), grpOptions);
    cbAddPath->setObjectName(QStringLiteral("cbAddPath"));
    InpPathName = new QLineEdit(grpOptions);
    InpPathName->setObjectName(QStringLiteral("InpPathName"));
    // Matches the unticked cbAddPath above; cbAddPathClick switches it from then on.
    InpPathName->setEnabled(false);
    options->addWidget(cbAddLogon);
    options->addWidget(cbAddPath);
    options->addWidget(InpPathName);
    root->addWidget(grpOptions);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("開始"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton* b : {btnOK, btnCancel, btnHelp})
        buttons->addWidget(b);
    root->addLayout(buttons);
    setProperty("HelpContext", kCmdHelpContext);

    connect(btnFolderDialog1, &QPushButton::clicked, this, [this] { btnFolderDialog1Click(); });
    // clicked fires for the user's clicks but not for setChecked, so ticking the box from code
    // leaves the path field as it is.
    connect(cbAddPath, &QCheckBox::clicked, this, [this] { cbAddPathClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { showHelpContext(this, kCmdHelpContext); });
    cbAddLogon->installEventFilter(this);
    cbAddPath->installEventFilter(this);

    adjustSize();
    // Needs the final size from adjustSize. On a 1920 by 1080 screen at the origin, a 500 by 300
    // dialog goes to 959 - 249 = 710 and 539 - 149 = 390.
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

CommandFileOptions TfrmSetupCmd::Options() const
{
    CommandFileOptions options;
    options.fileName = InpCmdFileName->text();
    options.addLogon = cbAddLogon->isChecked();
    options.addPath = cbAddPath->isChecked();
    // Filled in even when addPath is false, so the reader must look at that flag first.
    options.pathName = IncludeBackslash(InpPathName->text());
    return options;
}

void TfrmSetupCmd::btnFolderDialog1Click()
{
    const QString text = InpCmdFileName->text();
    ScriptFileRequest request;
    request.title = QStringLiteral("名前を付けて保存 (コマンド･ファイル)");
    request.filter = QStringLiteral("ｺﾏﾝﾄﾞﾌｧｲﾙ (*.sh)|*.sh|すべてのファイル (*.*)|*.*");
    // The dialog starts in the folder already typed, or in the SQL folder when the text has none.
    request.folder = folderOf(text).isEmpty() ? OptSqlFolder : folderOf(text);
    request.fileName = QFileInfo(text).fileName();
    request.defaultSuffix = QStringLiteral("sh");
    request.save = true;
    const QStringList chosen = runScriptFileDialog(this, request);
    if (chosen.isEmpty()) return;
    InpCmdFileName->setText(chosen.first());
    // While the path option is on, the script path follows the folder just chosen and replaces
    // what was typed there.
    if (cbAddPath->isChecked()) InpPathName->setText(folderOf(chosen.first()));
    InpCmdFileName->setFocus();
    InpCmdFileName->selectAll();
}

// Runs on ticking and unticking alike, and both times overwrites the path with the command file's
// folder, or with the SQL folder when the name has none.
void TfrmSetupCmd::cbAddPathClick()
{
    InpPathName->setEnabled(cbAddPath->isChecked());
    const QString folder = folderOf(InpCmdFileName->text());
    InpPathName->setText(folder.isEmpty() ? IncludeBackslash(OptSqlFolder) : folder);
}

void TfrmSetupCmd::btnOKClick()
{
    using namespace zelvar::platform;
    QString name = InpCmdFileName->text().trimmed();
    if (name.isEmpty()) {
        ShowMsg(QStringLiteral("ファイル名が設定されていません！"), 2);
        InpCmdFileName->setFocus();
        return;
    }
    // "run" becomes "run.sh", while "run.txt" keeps its extension. A closing dot, as in "run.",
    // keeps the name without one.
    if (QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('.'))) name += QStringLiteral(".sh");
    // Only a bare name goes to the SQL folder; one with a slash, even a relative "sub/run", stays
    // where it points.
    if (!name.contains(QLatin1Char('/'))) name = IncludeBackslash(OptSqlFolder) + name;
    // The completed name goes back into the field because Options() reads it from there.
    InpCmdFileName->setText(name);
    const QString folder = folderOf(name);
    // The question comes only for a missing folder. When it gives false the dialog stays open with
    // the name ready for correction.
    if (!QFileInfo(folder).isDir() && !ConfirmForceFolder(QStringLiteral("コマンドファイル出力"), folder)) {
        InpCmdFileName->setFocus();
        return;
    }
    // The second button, No, is the default, so a hasty Enter does not replace the file.
    if (QFileInfo::exists(name) &&
        messageBox(QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のファイルを置き換えますか？")
                       .arg(name),
                   QStringLiteral("名前を付けて保存..."), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2,
                   this) != IDYES) {
        InpCmdFileName->setFocus();
        InpCmdFileName->selectAll();
        return;
    }
    accept();
}

// Enter on either check box moves the focus on. Without this the key would reach the dialog and
// press its default button, btnOK. Returning true ends the key's handling here.
bool TfrmSetupCmd::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == cbAddLogon || watched == cbAddPath) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

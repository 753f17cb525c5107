/*
 * Turns a list of "type,name,owner" lines into one script file and, on request, a second file of
 * INSERT statements. The first show fills the controls from the stored Opt settings. The start
 * button then checks names, folders and overwrites, collects the text of the whole list in memory
 * and writes it only after the last object has been generated. takeLine sets the current type,
 * name and owner that generate works on, so it has to run first for each object. A completed run
 * stores the options and closes the dialog, while an early return leaves it open for another try.
 */
#include "objecteditors/ScriptOutput.h"

#include "objecteditors/EditorCommon.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/IndexDdl.h"
#include "core/InsertDataScript.h"
#include "core/ObjectDefinitions.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SourceDdl.h"
#include "core/TableDdl.h"
#include "core/ViewDdl.h"
#include "objecteditors/ScriptFiles.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zelvar::platform;

TfrmScriptOutput* frmScriptOutput = nullptr;

namespace {

QString scriptFolderOf(const QString& path)
{
    // The slash stays in the result: "out/EMP.sql" gives "out/", and "EMP.sql" gives an empty
    // string, which the callers take as the sign of a bare file name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.left(slash + 1) : QString();
}

// The wait cursor for as long as the start command runs, on every path.
struct ScriptOutputWaitCursor {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // supplies it for the many early returns of btnOKClick.
    ScriptOutputWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ScriptOutputWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfrmScriptOutput::TfrmScriptOutput(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmScriptOutput"));
    setWindowTitle(QStringLiteral("スクリプトの出力"));
    auto* root = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    root->addLayout(fileRow);
    lblScriptName = new QLabel(QStringLiteral("ファイル名(&F) ："), this);
    InpScriptName = new QLineEdit(this);
    InpScriptName->setObjectName(QStringLiteral("InpScriptName"));
    InpScriptName->setMinimumWidth(380);
    lblScriptName->setBuddy(InpScriptName);
    btnFolderDialog1 = new QToolButton(this);
    btnFolderDialog1->setObjectName(QStringLiteral("btnFolderDialog1"));
    btnFolderDialog1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    fileRow->addWidget(lblScriptName);
    fileRow->addWidget(InpScriptName, 1);
    fileRow->addWidget(btnFolderDialog1);

    gbOutputOption = new QGroupBox(QStringLiteral(" 出力オプション(&P) "), this);
    gbOutputOption->setObjectName(QStringLiteral("gbOutputOption"));
    auto* optionLayout = new QVBoxLayout(gbOutputOption);
    cbAddGrant = new QCheckBox(QStringLiteral("オブジェクト権限を出力する"), gbOutputOption);
    cbAddGrant->setObjectName(QStringLiteral("cbAddGrant"));
    optionLayout->addWidget(cbAddGrant);

    // Two pages without tabs: the table's options and the view's.
    pgOptions = new QStackedWidget(gbOutputOption);
    pgOptions->setObjectName(QStringLiteral("pgOptions"));
    tabOutTable = new QWidget(pgOptions);
    tabOutTable->setObjectName(QStringLiteral("tabOutTable"));
    auto* table = new QGridLayout(tabOutTable);
    table->setContentsMargins(0, 0, 0, 0);
    cbAddIndex = new QCheckBox(QStringLiteral("従属インデックスを出力する"), tabOutTable);
    cbAddIndex->setObjectName(QStringLiteral("cbAddIndex"));
    cbOutputData = new QCheckBox(QStringLiteral("データも出力(ＩＮＳＥＲＴ文)"), tabOutTable);
    cbOutputData->setObjectName(QStringLiteral("cbOutputData"));
    rbAddScript = new QRadioButton(QStringLiteral("スクリプトに追加"), tabOutTable);
    rbAddScript->setObjectName(QStringLiteral("rbAddScript"));
    rbFileOut = new QRadioButton(QStringLiteral("別ファイルに出力"), tabOutTable);
    rbFileOut->setObjectName(QStringLiteral("rbFileOut"));
    // The group makes the two placements exclusive, so cbOutputDataClick only has to check
    // rbAddScript to clear rbFileOut.
    auto* placement = new QButtonGroup(this);
    placement->addButton(rbAddScript);
    placement->addButton(rbFileOut);
    InpDataFileName = new QLineEdit(tabOutTable);
    InpDataFileName->setObjectName(QStringLiteral("InpDataFileName"));
    btnFolderDialog2 = new QPushButton(QStringLiteral("参照(&B)... "), tabOutTable);
    btnFolderDialog2->setObjectName(QStringLiteral("btnFolderDialog2"));
    // Push buttons in a QDialog are auto-default, and Enter in a line edit could press this one.
    // Switching that off keeps Enter from opening the file dialog.
    btnFolderDialog2->setAutoDefault(false);
    cbAddDefOff = new QCheckBox(QStringLiteral("「SET DEFINE OFF」を付加する"), tabOutTable);
    cbAddDefOff->setObjectName(QStringLiteral("cbAddDefOff"));
    cbAddCommit = new QCheckBox(QStringLiteral("「COMMIT」を付加する"), tabOutTable);
    cbAddCommit->setObjectName(QStringLiteral("cbAddCommit"));
    table->addWidget(cbAddIndex, 0, 0, 1, 3);
    table->addWidget(cbOutputData, 1, 0, 1, 3);
    table->addWidget(rbAddScript, 2, 0);
    table->addWidget(rbFileOut, 3, 0);
    table->addWidget(InpDataFileName, 3, 1);
    table->addWidget(btnFolderDialog2, 3, 2);
    table->addWidget(cbAddDefOff, 4, 0, 1, 3);
    table->addWidget(cbAddCommit, 5, 0, 1, 3);
    table->setColumnStretch(1, 1);
    tabOutView = new QWidget(pgOptions);
    tabOutView->setObjectName(QStringLiteral("tabOutView"));
    auto* view = new QVBoxLayout(tabOutView);
    view->setContentsMargins(0, 0, 0, 0);
    cbAddColumn = new QCheckBox(QStringLiteral("ビューを出力する時､項目名を出力する"), tabOutView);
    cbAddColumn->setObjectName(QStringLiteral("cbAddColumn"));
    cbAddForce = new QCheckBox(QStringLiteral("ビューを出力する時､FORCEオプションを付加する"), tabOutView);
    cbAddForce->setObjectName(QStringLiteral("cbAddForce"));
    view->addWidget(cbAddColumn);
    view->addWidget(cbAddForce);
    view->addStretch();
    pgOptions->addWidget(tabOutTable);
    pgOptions->addWidget(tabOutView);
    optionLayout->addWidget(pgOptions);
    root->addWidget(gbOutputOption);
    root->addStretch();

    // This is the state that belongs to an unticked data box: placement inside the script, with no
    // data file name to enter. FormShow sets the real state for a table through cbOutputDataClick.
    rbAddScript->setChecked(true);
    rbAddScript->setEnabled(false);
    InpDataFileName->setEnabled(false);

    const auto buttons = zelvar::objecteditors::addDialogButtons(this, root, QStringLiteral("開始"), QStringLiteral("閉じる(&C)"));
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    btnHelp = buttons.help;

    // clicked fires for the user's clicks and not for setChecked, so code that sets these boxes
    // has to call the handler itself, as FormShow does.
    connect(cbOutputData, &QCheckBox::clicked, this, [this] { cbOutputDataClick(); });
    connect(rbAddScript, &QRadioButton::clicked, this, [this] { rbAddScriptClick(); });
    connect(rbFileOut, &QRadioButton::clicked, this, [this] { rbAddScriptClick(); });
    connect(btnFolderDialog1, &QToolButton::clicked, this, [this] { btnFolderDialog1Click(1); });
    connect(btnFolderDialog2, &QPushButton::clicked, this, [this] { btnFolderDialog1Click(2); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
}

TfrmScriptOutput::~TfrmScriptOutput()
{
    // The global is cleared only when it points at this dialog, so destroying one instance cannot
    // drop the pointer to another.
    if (frmScriptOutput == this) frmScriptOutput = nullptr;
}

void TfrmScriptOutput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again, for example after a hide. Filling the controls a second time
    // would overwrite what the user has entered.
    if (FShown) return;
    FShown = true;
    FormShow();
}

bool TfrmScriptOutput::takeLine(const QString& line)
{
    const QStringList fields = line.split(QLatin1Char(','));
    // A line with fewer than three fields is refused and leaves the current object as it was.
    // "0,EMP,HR" sets type 0, name EMP and owner HR. A type that is not a number becomes -1 but
    // the line is still accepted, and generate then adds no text for it.
    if (fields.size() < 3) return false;
    bool ok = false;
    FTypeCode = fields[0].trimmed().toInt(&ok);
    if (!ok) FTypeCode = -1;
    FObjectName = fields[1];
    FObjectOwner = fields[2];
    return true;
}

void TfrmScriptOutput::FormShow()
{
    const QStringList objects = FObjectList ? *FObjectList : QStringList();
    if (!objects.isEmpty()) takeLine(objects.first());
    // Several objects share one script, so the proposed name is neutral. The type and the owner
    // remain those of the first line, and they decide which options are shown and how the file
    // name begins.
    if (objects.size() > 1) FObjectName = QStringLiteral("SCRIPT1");
    setWindowTitle(QStringLiteral("スクリプトの出力 - ") + FObjectName);

    // Three layouts follow from the type: tables and views get their own option page, other
    // grantable types see just the privilege box, and the remaining types see no options at all.
    if (IsGrantableType(FTypeCode)) {
        gbOutputOption->show();
        cbAddGrant->setChecked(OptAddGrant);
        if (FTypeCode == 0) {
            pgOptions->show();
            pgOptions->setCurrentWidget(tabOutTable);
            cbAddIndex->setChecked(OptAddIndex);
            cbOutputData->setChecked(OptOutputData);
            cbAddDefOff->setChecked(OptAddDefOff);
            cbAddCommit->setChecked(OptAddCommit);
            cbOutputData->setEnabled(true);
            cbAddDefOff->setEnabled(true);
            cbAddCommit->setEnabled(true);
            // The boxes of the hidden page are disabled but keep their check state, and btnOKClick
            // stores that state with the rest.
            cbAddColumn->setEnabled(false);
            cbAddForce->setEnabled(false);
            // The box was set by setChecked, which emits no clicked signal, so the states that
            // depend on it are brought in line here.
            cbOutputDataClick();
        } else if (FTypeCode == 2) {
            pgOptions->show();
            pgOptions->setCurrentWidget(tabOutView);
            cbAddColumn->setChecked(OptAddColumn);
            cbAddForce->setChecked(OptAddForce);
            cbAddColumn->setEnabled(true);
            cbAddForce->setEnabled(true);
            cbOutputData->setEnabled(false);
            cbAddDefOff->setEnabled(false);
            cbAddCommit->setEnabled(false);
        } else {
            pgOptions->hide();
        }
    } else {
        gbOutputOption->hide();
    }
    // Owner HR, object EMP and extension "sql" give "HR_EMP.sql" in the script folder; a list of
    // several objects gives "HR_SCRIPT1.sql".
    InpScriptName->setText(IncludeBackslash(OptSqlFolder) + FObjectOwner + QLatin1Char('_') + FObjectName +
                           QLatin1Char('.') + OptSqlFileExt);
    // A read-only logon keeps the stored data choice but cannot change it.
    if (ReadOnlyLogon) cbOutputData->setEnabled(false);
    InpScriptName->setFocus();
}

void TfrmScriptOutput::cbOutputDataClick()
{
    const bool on = cbOutputData->isChecked();
    rbAddScript->setEnabled(on);
    rbFileOut->setEnabled(on);
    cbAddDefOff->setEnabled(on);
    cbAddCommit->setEnabled(on);
    // Each click on the data box goes back to placement inside the script. The data file field
    // therefore starts disabled, even when a separate file was chosen before.
    rbAddScript->setChecked(true);
    if (on) {
        rbAddScriptClick();
    } else {
        InpDataFileName->setEnabled(false);
        btnFolderDialog2->setEnabled(false);
        // Clearing the name lets rbAddScriptClick derive a new one from the script name of that
        // moment when a separate file is chosen again.
        InpDataFileName->clear();
    }
}

QString TfrmScriptOutput::DataFileNameOf(const QString& scriptName)
{
    QString folder = scriptFolderOf(scriptName);
    if (folder.isEmpty()) folder = OptSqlFolder;
    folder = IncludeBackslash(folder);
    const QString file = scriptName.mid(scriptName.lastIndexOf(QLatin1Char('/')) + 1);
    // The base name ends at the first dot and the extension starts at the last one:
    // "out/EMP.v2.sql" becomes "out/EMP_DAT.sql", without the middle part. A name without a dot,
    // such as "EMP", takes the stored extension.
    const qsizetype firstDot = file.indexOf(QLatin1Char('.'));
    const qsizetype lastDot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = firstDot >= 0 ? file.left(firstDot) : file;
    const QString ext = lastDot >= 0 ? file.mid(lastDot) : QLatin1Char('.') + OptSqlFileExt;
    return folder + base + QStringLiteral("_DAT") + ext;
}

void TfrmScriptOutput::rbAddScriptClick()
{
    // Both radio buttons call this handler, so it asks which one is checked instead of relying on
    // the sender.
    if (rbAddScript->isChecked()) {
        InpDataFileName->setEnabled(false);
        btnFolderDialog2->setEnabled(false);
        return;
    }
    InpDataFileName->setEnabled(true);
    btnFolderDialog2->setEnabled(true);
    // Only an empty field is filled, so a name the user has typed or picked survives switching
    // between the two placements.
    if (InpDataFileName->text().isEmpty()) InpDataFileName->setText(DataFileNameOf(InpScriptName->text()));
}

void TfrmScriptOutput::btnFolderDialog1Click(int tag)
{
    // One handler serves both browse buttons; the tag picks the field that supplies the starting
    // folder and file name and later receives the choice.
    QLineEdit* field = tag == 2 ? InpDataFileName : InpScriptName;
    const QString text = field->text();
    QString folder = scriptFolderOf(text);
    if (folder.isEmpty()) folder = OptSqlFolder;
    const QString ext = OptSqlFileExt;
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存 "), folder,
                       zelvar::objecteditors::qtFileFilter(QStringLiteral("スクリプト・ファイル (*.") + ext +
                                                           QStringLiteral(")|*.") + ext +
                                                           QStringLiteral("|すべてのファイル (*.*)|*.*")));
    dialog.setObjectName(QStringLiteral("svdlgSQL"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt appends this suffix to a name typed without an extension, so "EMP" comes back as
    // "EMP.sql" when the stored extension is "sql".
    dialog.setDefaultSuffix(ext);
    dialog.selectFile(text.mid(text.lastIndexOf(QLatin1Char('/')) + 1));
    // Cancelling leaves the field untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    field->setText(dialog.selectedFiles().first());
    field->setFocus();
    field->selectAll();
}

bool TfrmScriptOutput::askOverwrite(const QString& fileName)
{
    // The second button, No, is the default, so pressing Enter at once keeps the existing file.
    // Any answer other than Yes counts as a refusal.
    return messageBox(QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のファイルを置き換えますか？")
                          .arg(fileName),
                      QStringLiteral("警告"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, this) == IDYES;
}

bool TfrmScriptOutput::generate(bool withData, QStringList& lines)
{
    const bool grants = cbAddGrant->isChecked();
    // A reader that fails writes an error line (kind 2) to the event log.
    const qsizetype eventsBefore = EventLogLines.size();
    auto readFailed = [eventsBefore] {
        // The count added since the start limits the scan to the front of the log: with 5 lines
        // before and 7 now, entries 0 and 1 are examined. The kind is the second tab-separated
        // field of an entry.
        for (qsizetype i = 0; i < EventLogLines.size() - eventsBefore; ++i)
            if (EventLogLines[i].section(QLatin1Char('\t'), 1, 1) == QLatin1String("2")) return true;
        return false;
    };
    switch (FTypeCode) {
    case 0:
        // The list is shared between calls. Without this clear, columns left from an earlier table
        // would make a table that could not be read look present.
        ColumnDefList.clear();
        GetTableDdl(FObjectOwner, FObjectName, withData, cbAddIndex->isChecked(), grants, lines);
        // A table without columns could not be read (it is gone).
        return !lines.isEmpty() && !ColumnDefList.isEmpty() && !readFailed();
    case 1:
        GetIndexDdl(FObjectOwner, FObjectName, lines);
        break;
    case 2:
        // For a view, empty output alone is the sign of failure; the event log is not consulted.
        GetViewDdl(FObjectOwner, FObjectName, cbAddColumn->isChecked(), lines, grants,
                   cbAddForce->isChecked());
        return !lines.isEmpty();
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        // These types share one generator, which tells them apart by the type code passed along.
        GetSourceDdl(FObjectOwner, FObjectName, FTypeCode, lines, true, grants, true);
        break;
    case 12:
        GetTriggerDdl(FObjectOwner, FObjectName, true, lines);
        break;
    case 13:
        GetSequenceDdl(FObjectOwner, FObjectName, lines);
        break;
    case 14:
        GetClusterDdl(FObjectOwner, FObjectName, lines);
        // A cluster counts as read only when it produced text and no error line was added to the
        // log meanwhile.
        return !lines.isEmpty() && !readFailed();
    case 15:
        GetSynonymDdl(FObjectOwner, FObjectName, lines);
        break;
    case 20:
        GetLibraryDdl(FObjectOwner, FObjectName, grants, lines);
        break;
    default:
        break;
    }
    // The types that break out of the switch report success even when they added no lines. The
    // caller then has nothing to append for that object.
    return true;
}

void TfrmScriptOutput::btnOKClick()
{
    ScriptOutputWaitCursor wait;
    // A separate data file is wanted only when both controls say so, because rbFileOut can be
    // checked only by the user while the data box is on.
    const bool dataFile = cbOutputData->isChecked() && rbFileOut->isChecked();
    QString scriptName = InpScriptName->text().trimmed();
    QString dataName = InpDataFileName->text().trimmed();
    if (scriptName.isEmpty()) {
        ShowMsg(QStringLiteral("ファイル名が設定されていません！"), 2);
        InpScriptName->setFocus();
        return;
    }
    if (dataFile && dataName.isEmpty()) {
        ShowMsg(QStringLiteral("ファイル名が設定されていません！"), 2);
        InpDataFileName->setFocus();
        return;
    }
    // A bare file name goes into the script folder.
    if (scriptFolderOf(scriptName).isEmpty()) scriptName = IncludeBackslash(OptSqlFolder) + scriptName;
    if (dataFile && scriptFolderOf(dataName).isEmpty()) dataName = IncludeBackslash(OptSqlFolder) + dataName;
    auto folderReady = [](const QString& label, const QString& fileName) {
        const QString folder = scriptFolderOf(fileName);
        // The user is asked about a folder only when it does not exist yet. A false result here
        // stops the run before anything has been generated.
        return QFileInfo(folder).isDir() || ConfirmForceFolder(label, folder);
    };
    if (!folderReady(QStringLiteral("スクリプト出力"), scriptName) ||
        (dataFile && !folderReady(QStringLiteral("データ出力"), dataName))) {
        InpScriptName->setFocus();
        return;
    }
    // All questions are put before the generators run, so a refusal costs no database work and
    // leaves both files unchanged.
    if (QFileInfo::exists(scriptName) && !askOverwrite(scriptName)) {
        InpScriptName->setFocus();
        return;
    }
    // Only a data file that is going to be written is asked about.
    if (dataFile && QFileInfo::exists(dataName) && !askOverwrite(dataName)) {
        InpDataFileName->setFocus();
        return;
    }
    // The data loop below reads these two globals and not the boxes, so they have to take the
    // current choice before output starts.
    OptAddDefOff = cbAddDefOff->isChecked();
    OptAddCommit = cbAddCommit->isChecked();
    setWindowTitle(QStringLiteral("スクリプトの出力 - ") +
                   scriptName.mid(scriptName.lastIndexOf(QLatin1Char('/')) + 1));

    // A missing list is treated like an empty one: nothing is generated or written, but the
    // options are still stored and the dialog closes.
    const QStringList objects = FObjectList ? *FObjectList : QStringList();
    const bool inScriptData = cbOutputData->isChecked() && rbAddScript->isChecked();
    FOutput.clear();
    for (const QString& line : objects) {
        if (!takeLine(line)) continue;
        QStringList lines;
        // Each object gets its own list, so generate can judge by emptiness whether this object
        // was read, whatever earlier objects have produced.
        if (!generate(inScriptData, lines)) {
            // The reader has written the cause to the event log.
            ShowMsg(QStringLiteral("%1 定義情報の取得に失敗しました！")
                        .arg(FObjectOwner + QLatin1Char('.') + FObjectName),
                    1);
            // Nothing has been written so far, so a failure at the third object leaves no script
            // holding just the first two.
            return;
        }
        FOutput += lines;
    }
    // When no object gave any text, no file is created and an existing one is not replaced by an
    // empty one.
    if (!FOutput.isEmpty()) {
        if (!zelvar::objecteditors::writeScriptFile(scriptName, FOutput, OptMakeBackup)) return;
        messageBox(QStringLiteral("スクリプトをファイルに出力しました。"), QStringLiteral("確認"),
                   MB_OK | MB_ICONINFORMATION, this);
    }

    // The buffer is used again for the data file, so the script text has to leave it first.
    FOutput.clear();
    if (FTypeCode == 0 && dataFile) {
        for (const QString& line : objects) {
            // The list is walked a second time for the rows, and lines that are malformed or not
            // tables are passed over.
            if (!takeLine(line) || FTypeCode != 0) continue;
            QStringList rows;
            GetInsertScript(FObjectOwner, FObjectName, rows);
            // The additions are repeated for each table. With both options on, a table gives "SET
            // DEFINE OFF", an empty line, its rows, "COMMIT" and "/". SET DEFINE OFF keeps
            // SQL*Plus from reading an "&" in the data as a substitution variable.
            if (OptAddDefOff) FOutput << QStringLiteral("SET DEFINE OFF") << QString();
            FOutput += rows;
            if (OptAddCommit) FOutput << QStringLiteral("COMMIT") << QStringLiteral("/");
        }
        if (!FOutput.isEmpty()) {
            // The script file is already complete at this point. A failed data file leaves it in
            // place and keeps the dialog open.
            if (!zelvar::objecteditors::writeScriptFile(dataName, FOutput, OptMakeBackup)) return;
            messageBox(QStringLiteral("データ ( INSERT文 ) をファイルに出力しました。"),
                       QStringLiteral("確認"), MB_OK | MB_ICONINFORMATION, this);
        }
    }

    // The choices become the stored defaults only here, after the files are written; cancelling or
    // failing earlier leaves these globals as they were, apart from the two set before the output.
    OptAddGrant = cbAddGrant->isChecked();
    OptAddIndex = cbAddIndex->isChecked();
    OptOutputData = cbOutputData->isChecked();
    OptAddDefOff = cbAddDefOff->isChecked();
    OptAddCommit = cbAddCommit->isChecked();
    OptAddColumn = cbAddColumn->isChecked();
    OptAddForce = cbAddForce->isChecked();
    // Failing to store the options does not undo the output, so the error is shown and the dialog
    // still closes as accepted.
    try {
        SaveDefOutputSettings();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
    }
    accept();
}

void TfrmScriptOutput::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 64);
}

namespace zelvar::objecteditors {

void registerScriptOutputDialog()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        TfrmScriptOutput dialog(args.owner);
        // The dialog keeps this pointer without copying the list. That holds because the modal run
        // ends before args goes out of scope.
        dialog.SetObjectList(&args.lines);
        dialog.SetOwnerName(args.objectOwner);
        // The global points at the dialog just for the modal run. If the run ends by an exception,
        // the destructor of the dialog clears it.
        frmScriptOutput = &dialog;
        const int result = runDialog(&dialog);
        frmScriptOutput = nullptr;
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmScriptOutput"), std::move(cls));
}

} // namespace zelvar::objecteditors

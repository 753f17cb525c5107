/*
 * Writes table specifications into an Excel workbook made from a template, driven by a modal
 * dialog. btnOKClick checks the input, loads the layout named by the definition file and opens the
 * template; OutputObjectList and OutputTableDefinitions then copy template sheets through
 * MakeSheet and fill the active copy through put, and Save turns the copies into the final
 * workbook. FSheetNames carries the copies and their wanted names from MakeSheet to Save. FCancel
 * is the shared stop flag: the user or a failing step sets it, and the output steps check it. The
 * dictionary readers hand results over in shared lists, so the order of their calls matters.
 */
#include "objecteditors/DefOutput.h"

#include "objecteditors/EditorCommon.h"
#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/LiteralHelpers.h"
#include "core/ObjectDefinitions.h"
#include "core/ObjectLookups.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SourceDdl.h"
#include "core/StorageReaders.h"
#include "objecteditors/Excel.h"
#include "objecteditors/ScriptFiles.h"
#include "platform/MessageBox.h"
#include "platform/LegacyWorkbooks.h"
#include "platform/Spreadsheet.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace zelvar::platform;

// Points to the open dialog, which lives on the stack of the showModal handler. Both that handler
// and the destructor clear it, so it does not outlast the dialog.
TfrmDefOutput* frmDefOutput = nullptr;

namespace {

const QString kListSheet1 = QStringLiteral("OBJECTLIST1");
const QString kListSheet2 = QStringLiteral("OBJECTLIST2");
const QString kTableSheet = QStringLiteral("TABLEDEF");
constexpr int kMaxSheetName = 31;

// Values the automation would turn into numbers when set as text do so here as well.
QVariant cellValue(const QString& text)
{
    // Accepts an optional minus and at most 15 digits without a leading zero, a length a double
    // holds exactly. "120" becomes the number 120, while "007", "1.5" and a 16-digit string stay
    // text and keep their written form.
    static const QRegularExpression number(QStringLiteral(R"(^-?(0|[1-9][0-9]{0,14})$)"));
    if (number.match(text).hasMatch()) return text.toDouble();
    return text;
}

QString withoutQuotes(QString text)
{
    return text.remove(u'"');
}

QString kiloBytes(int bytes)
{
    // Integer division drops the remainder: 65536 gives "64", 1536 gives "1" and anything below
    // 1024 gives "0". The text becomes a number again in put, through cellValue.
    return QString::number(bytes / 1024);
}

// The wait cursor for as long as a run lasts, on every path.
struct DefOutputWaitCursor {
    DefOutputWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~DefOutputWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The object list is borrowed and must outlive the dialog; the foreign key and trigger lists are
// owned here and deleted in the destructor.
TfrmDefOutput::TfrmDefOutput(QWidget* owner, const QList<TExcelObjectInfo>* objects)
    : QDialog(owner), FObjects(objects), FForeignKeys(new QList<TForeignKeyInfo>),
      FTriggers(new QList<TTriggerDefInfo>)
{
    setObjectName(QStringLiteral("frmDefOutput"));
    setWindowTitle(QStringLiteral("テーブル仕様書の出力 [Excel 形式]"));
    // The spreadsheet application starts with the form.
    Excel = new TExcel(this);

    auto* root = new QVBoxLayout(this);
    auto* files = new QGridLayout;
    root->addLayout(files);
    auto* lblOutput = new QLabel(QStringLiteral("出力ファイル名(&F)："), this);
    OutputFileName = new QLineEdit(this);
    OutputFileName->setObjectName(QStringLiteral("OutputFileName"));
    OutputFileName->setMinimumWidth(360);
    lblOutput->setBuddy(OutputFileName);
    btnFolderDialog = new QToolButton(this);
    btnFolderDialog->setObjectName(QStringLiteral("btnFolderDialog"));
    btnFolderDialog->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto* lblDef = new QLabel(QStringLiteral("定義ファイル(&D)："), this);
    InpDefFile = new QLineEdit(this);
    InpDefFile->setObjectName(QStringLiteral("InpDefFile"));
    lblDef->setBuddy(InpDefFile);
    btnDefDialog = new QPushButton(QStringLiteral("参照(&B)... "), this);
    btnDefDialog->setObjectName(QStringLiteral("btnDefDialog"));
    btnDefDialog->setAutoDefault(false);
    files->addWidget(lblOutput, 0, 0);
    files->addWidget(OutputFileName, 0, 1);
    files->addWidget(btnFolderDialog, 0, 2);
    files->addWidget(lblDef, 1, 0);
    files->addWidget(InpDefFile, 1, 1);
    files->addWidget(btnDefDialog, 1, 2);
    files->setColumnStretch(1, 1);

    gbOption = new QGroupBox(QStringLiteral(" 出力オプション(&P) "), this);
    gbOption->setObjectName(QStringLiteral("gbOption"));
    auto* options = new QVBoxLayout(gbOption);
    cbObjectList = new QCheckBox(QStringLiteral("テーブル一覧を出力する"), gbOption);
    cbObjectList->setObjectName(QStringLiteral("cbObjectList"));
    cbTableDef = new QCheckBox(QStringLiteral("テーブル定義書を出力する"), gbOption);
    cbTableDef->setObjectName(QStringLiteral("cbTableDef"));
    cbTableDef->setChecked(true);
    options->addWidget(cbObjectList);
    options->addWidget(cbTableDef);
    root->addWidget(gbOption);

    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    auto* status = new QHBoxLayout(pnlStatus);
    status->setContentsMargins(0, 0, 0, 0);
    imgStatus = new QLabel(pnlStatus);
    imgStatus->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24));
    lblStatus = new QLabel(pnlStatus);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    ProgressBar = new QProgressBar(pnlStatus);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->hide();
    status->addWidget(imgStatus);
    status->addWidget(lblStatus, 1);
    status->addWidget(ProgressBar, 1);
    pnlStatus->hide();
    root->addWidget(pnlStatus);
    root->addStretch();

    const auto buttons = zelvar::objecteditors::addDialogButtons(this, root, QStringLiteral("開始(&G)"), QStringLiteral("取消(&C)"));
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    btnHelp = buttons.help;

    connect(btnFolderDialog, &QToolButton::clicked, this, [this] { btnFolderDialogClick(); });
    connect(btnDefDialog, &QPushButton::clicked, this, [this] { btnDefDialogClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    // A failure while loading the settings is logged and the dialog still opens, with whatever
    // values the options hold at that point.
    try {
        LoadDefOutputSettings();
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("ﾃｰﾌﾞﾙ仕様書出力"), QString::fromLocal8Bit(e.what()));
    }
    // A single object lends its name to the output file, so "A/B" proposes A_B.XLSX; several
    // objects, or none, get the general title instead.
    const int count = FObjects ? static_cast<int>(FObjects->size()) : 0;
    const QString name = count == 1 ? FileNameOf(FObjects->first().ObjectName) : QStringLiteral("テーブル仕様書");
    OutputFileName->setText(IncludeBackslash(OptDefFolder) + name + QStringLiteral(".XLSX"));
    InpDefFile->setText(OptDefFile);
}

TfrmDefOutput::~TfrmDefOutput()
{
    if (frmDefOutput == this) frmDefOutput = nullptr;
    delete FForeignKeys;
    delete FTriggers;
}

QString TfrmDefOutput::SheetNameOf(const QString& name, const QString& suffix)
{
    QString cleaned = name;
    cleaned.replace(QRegularExpression(QStringLiteral(R"([\[\]:*?/\\])")), QStringLiteral("_"));
    while (cleaned.startsWith(u'\'')) cleaned.remove(0, 1);
    cleaned = cleaned.left(kMaxSheetName - suffix.size());
    while (cleaned.endsWith(u'\'')) cleaned.chop(1);
    if (cleaned.isEmpty()) cleaned = QStringLiteral("_");
    return cleaned + suffix;
}

QString TfrmDefOutput::FileNameOf(const QString& objectName)
{
    QString name = objectName;
    // Replaces the characters Windows refuses in file names, control characters included, so
    // "A:B?" becomes "A_B_". An empty name and the directory names "." and ".." become "_", since
    // none of them can name a file.
    name.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])")), QStringLiteral("_"));
    if (name.isEmpty() || name == u"." || name == u"..") name = QStringLiteral("_");
    return name;
}

void TfrmDefOutput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show runs FormShow; a later one would load the layout again and move the
    // focus. The layout is loaded here and not in the constructor because the caller calls
    // SetWithDetails between constructing and showing the dialog.
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TfrmDefOutput::FormShow()
{
    // With one object only its definition sheets are made.
    gbOption->setVisible(FObjects && FObjects->size() > 1);
    LoadLayout(InpDefFile->text());
    OutputFileName->setFocus();
}

void TfrmDefOutput::LoadLayout(const QString& definitionFile)
{
    // FWithDetails goes into the reading of the layout, and OutputObjectList picks its template
    // sheet by the same flag, so both must see the same value. Each part of the layout is looked
    // up by entry name and gives start rows, row counts and column positions.
    const zelvar::objecteditors::DefOutputLayout layout =
        zelvar::objecteditors::readDefOutputLayout(definitionFile, FWithDetails);
    FList = layout.list;
    FHeader = layout.header;
    FPrimaryKey = layout.primaryKey;
    FIndex = layout.index;
    FColumn = layout.column;
    FForeignKey = layout.foreignKey;
    FTrigger = layout.trigger;
}

void TfrmDefOutput::btnFolderDialogClick()
{
    const QString text = OutputFileName->text();
    // For a bare file name path() returns ".", so text without a slash starts the dialog in
    // OptSqlFolder instead.
    QString folder = QFileInfo(text).path();
    if (!text.contains(u'/')) folder = OptSqlFolder;
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存 (テーブル仕様書)"), folder,
                       zelvar::objecteditors::qtFileFilter(
                           QStringLiteral("テーブル仕様書ファイル (*.XLSX)|*.XLSX|"
                                          "テーブル仕様書ファイル 旧形式 (*.XLS)|*.XLS")));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("XLSX"));
    dialog.selectFile(QFileInfo(text).fileName());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        OutputFileName->setText(dialog.selectedFiles().first());
    OutputFileName->setFocus();
    OutputFileName->selectAll();
}

void TfrmDefOutput::btnDefDialogClick()
{
    const QString text = InpDefFile->text();
    const QString folder = text.isEmpty() ? BaseFolder : QFileInfo(text).path();
    QFileDialog dialog(this, QStringLiteral("定義ファイルを開く"), folder,
                       zelvar::objecteditors::qtFileFilter(QStringLiteral("定義 ファイル (*.DEF)|*.DEF")));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("DEF"));
    if (!text.isEmpty()) dialog.selectFile(QFileInfo(text).fileName());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = dialog.selectedFiles().first();
        // A name typed into the dialog may not belong to an existing file. In that case the field
        // keeps its former text and the user is told.
        if (QFileInfo(chosen).isFile())
            InpDefFile->setText(chosen);
        else
            ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(chosen), 2);
    }
    InpDefFile->setFocus();
    InpDefFile->selectAll();
}

void TfrmDefOutput::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 66);
}

void TfrmDefOutput::reject()
{
    // During a run the cancel button and Esc stop it; the run then closes the dialog.
    if (FRunning) {
        // Only raises the flag. The output loops see it after their next processEvents call, so
        // the object being written is finished first.
        FCancel = true;
        return;
    }
    QDialog::reject();
}

void TfrmDefOutput::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FRunning) {
        FCancel = true;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDefOutput::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar during a run is treated like cancel. Accepting the event would
    // close the dialog while btnOKClick is still at work further up the call stack.
    if (FRunning) {
        FCancel = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Finds the template named in the definition file, looked up in the definition file's own folder.
// An empty result means that the user has already been shown the reason, so the caller just stops.
QString TfrmDefOutput::TemplatePath(const QString& definitionFile)
{
    const QString name = zelvar::objecteditors::definitionTemplateName(definitionFile);
    QString path = IncludeBackslash(QFileInfo(definitionFile).absolutePath()) + name;
    // Definition files of the older workbook format name an .XLS template; its .xlsx
    // form is taken when that name is absent.
    if (!QFileInfo(path).isFile() && path.endsWith(QStringLiteral(".XLS"), Qt::CaseInsensitive)) {
        // The added letter follows the case of the extension, which matters on file systems that
        // tell case apart: T.XLS leads to T.XLSX and t.xls to t.xlsx.
        const QString xlsx = path + (path.endsWith(QStringLiteral(".XLS")) ? u'X' : u'x');
        if (QFileInfo(xlsx).isFile()) path = xlsx;
    }
    if (!QFileInfo(path).isFile()) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(path), 2);
        return {};
    }
    // A legacy (.xls) template is read in the .xlsx form LibreOffice converts it to; what
    // keeps the conversion from working (LibreOffice missing, a damaged file) is told.
    if (zelvar::platform::isLegacyWorkbookFile(path)) {
        try {
            return zelvar::platform::convertWorkbookFile(path, QStringLiteral("xlsx"),
                                                         zelvar::platform::legacyWorkFolder());
        } catch (const zelvar::platform::ESpreadsheetError& e) {
            ShowMsg(QStringLiteral("テンプレート ｢%1｣ は旧形式 (.xls) のブックで、読めませんでした。\r\n%2")
                        .arg(path, e.Message()),
                    1);
            return {};
        }
    }
    return path;
}

void TfrmDefOutput::setRunning(bool running)
{
    // The start button is disabled because processEvents, called inside the loops, would otherwise
    // let a click begin a second run within the first. The cancel button is not in the list, since
    // it is the way to stop a run.
    FRunning = running;
    for (QWidget* w : std::initializer_list<QWidget*>{OutputFileName, InpDefFile, cbObjectList, cbTableDef,
                                                      btnFolderDialog, btnDefDialog, btnOK})
        w->setEnabled(!running);
    pnlStatus->setVisible(running);
}

// Checks everything that can be checked first; each failed check returns with the dialog still
// open so that the input can be corrected. Once the run has begun, the dialog closes through
// accept() whatever the outcome, including a cancelled or failed run.
void TfrmDefOutput::btnOKClick()
{
    const QString fileName = OutputFileName->text().trimmed();
    const QString defFile = InpDefFile->text().trimmed();
    // Puts the cursor into the field at fault with its text selected. It returns nothing, which is
    // why "return stop(...)" is valid in this void method.
    auto stop = [](QLineEdit* field) {
        field->setFocus();
        field->selectAll();
    };
    if (fileName.isEmpty()) {
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("出力ファイル名")), 2);
        return stop(OutputFileName);
    }
    if (defFile.isEmpty()) {
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("定義ファイル")), 2);
        return stop(InpDefFile);
    }
    if (!QFileInfo(defFile).isFile()) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(defFile), 2);
        return stop(InpDefFile);
    }
    if (!zelvar::objecteditors::isDefinitionFileSize(defFile)) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は大きすぎるため、定義ファイルとして読めません。").arg(defFile), 2);
        return stop(InpDefFile);
    }
    // A legacy (.xls) workbook is written through LibreOffice's conversion.
    if (zelvar::platform::isLegacyWorkbookName(fileName) && zelvar::platform::officeConverterPath().isEmpty()) {
        ShowMsg(QStringLiteral("旧形式 (.xls) のブックは LibreOffice で変換して保存しますが、LibreOffice (soffice) が見つかりません。\r\n"
                               "LibreOffice をインストールするか、.xlsx 形式のファイル名を指定してください。"),
                2);
        return stop(OutputFileName);
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir(folder).exists() && !ConfirmForceFolder(QStringLiteral("テーブル仕様書出力"), folder)) return;
    // The second button, No, is the default, so pressing Enter by habit does not replace the file.
    if (QFileInfo::exists(fileName) &&
        messageBox(QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のファイルを置き換えますか？").arg(fileName),
                   QStringLiteral("警告"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, this) != IDYES)
        return;
    // With one object the option group is hidden, so its check boxes are not consulted: the
    // definition is written and the list is not. With several objects the boxes decide, and
    // clearing both is refused.
    const bool several = FObjects && FObjects->size() > 1;
    const bool objectList = several && cbObjectList->isChecked();
    const bool tableDef = !several || cbTableDef->isChecked();
    if (!objectList && !tableDef) {
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("出力オプション")), 2);
        return;
    }
    // The layout and the template are those of the definition file named now.
    const QString templatePath = TemplatePath(defFile);
    if (templatePath.isEmpty()) return;
    LoadLayout(defFile);

    {
        // The inner block ends the wait cursor before accept() closes the dialog.
        DefOutputWaitCursor wait;
        if (OptMakeBackup && QFileInfo::exists(fileName)) RenameToBackup(fileName);
        // Both are left over from a previous run of the same dialog: a raised flag would end this
        // run at once, and old sheet entries would be renamed in a workbook that does not hold
        // them.
        FCancel = false;
        FSheetNames.clear();
        setRunning(true);
        // If the template cannot be opened, FCancel is raised instead of returning. The output
        // methods and Save then return at once, and control still reaches SetActive(false) and
        // setRunning(false) below.
        try {
            Excel->SetActive(true);
            lblStatus->setText(QStringLiteral("Excel起動中..."));
            Excel->OpenBook(templatePath);
        } catch (const std::exception&) {
            ShowMsg(QStringLiteral("Excelの起動に失敗しました！"), 1);
            FCancel = true;
        }
        // Save comes last inside the same try, so an exception from either output method skips it
        // and a half-filled workbook is not written.
        try {
            if (objectList) OutputObjectList();
            if (tableDef) OutputTableDefinitions();
            Save(fileName);
        } catch (const std::exception& e) {
            // A workbook the layer cannot handle (a cell outside the sheet...) ends the run unsaved.
            ShowMsg(QString::fromLocal8Bit(e.what()), 1);
        }
        Excel->SetActive(false);
        setRunning(false);
    }
    accept();
}

bool TfrmDefOutput::MakeSheet(const QString& templateSheet, const QString& wantedName)
{
    // The first copy is anchored at its template sheet and each later one at the copy made before
    // it, which ties the copies together in the order they are made.
    const QString anchor = FSheetNames.isEmpty() ? templateSheet : FSheetNames.last().CopyName;
    const QString copy = Excel->CopySheet(templateSheet, anchor);
    if (copy.isEmpty()) {
        ShowMsg(QStringLiteral("テンプレートにシート ｢%1｣ がありません。").arg(templateSheet), 1);
        FCancel = true;
        return false;
    }
    // Later cell writes name no sheet, so the new copy must be made active before put is used.
    Excel->ActivateSheet(copy);
    // Two objects of one name (of different owners) get distinct sheets.
    QString wanted = wantedName;
    // Looks for a free name, ignoring case as Excel does for sheet names. Three objects called EMP
    // get EMP, EMP_2 and EMP_3. Each try starts again from wantedName, so suffixes do not pile up,
    // and it is cut first: a 31-character name keeps 29 characters before "_2".
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const TSheetNameInfo& s : FSheetNames)
            taken = taken || s.WantedName.compare(wanted, Qt::CaseInsensitive) == 0;
        if (!taken) break;
        const QString suffix = QStringLiteral("_%1").arg(n);
        wanted = wantedName.left(kMaxSheetName - suffix.size()) + suffix;
    }
    // Only the wanted name is noted here; the copy keeps its working name until Save renames it.
    FSheetNames.append({copy, wanted});
    return true;
}

void TfrmDefOutput::put(int row, int column, const QVariant& value)
{
    // Rows and columns count from 1. A layout position of 0 or less means that the value has no
    // place in this template, so callers can put every value without asking first. Text that looks
    // like a whole number and int values both reach the sheet as doubles.
    if (row < 1 || column < 1) return;
    if (value.typeId() == QMetaType::QString)
        Excel->SetCellValue(row, column, cellValue(value.toString()));
    else if (value.typeId() == QMetaType::Int)
        Excel->SetCellValue(row, column, value.toDouble());
    else
        Excel->SetCellValue(row, column, value);
}

void TfrmDefOutput::OutputObjectList()
{
    if (FCancel || !FObjects) return;
    lblStatus->setText(QStringLiteral("テーブル一覧 作成中..."));
    ProgressBar->setValue(0);
    ProgressBar->show();
    const QString templateSheet = FWithDetails ? kListSheet1 : kListSheet2;
    // At least 1, because the value is used as a divisor below.
    const int perSheet = std::max(1, FList["RowCount"]);
    const int count = static_cast<int>(FObjects->size());
    const bool oneSheet = count <= perSheet;
    for (int i = 0; i < count; ++i) {
        // Lets the window handle clicks and repaint during the run; without it a cancel would not
        // arrive until the loop had ended.
        QApplication::processEvents();
        if (FCancel) return;
        // Starts a new sheet whenever the current one is full. With 40 rows per sheet and 100
        // objects, sheets begin at i = 0, 40 and 80 and are numbered (1) to (3). Object i = 45
        // then lands on the second sheet at StartRow + 5 with the running number 46.
        if (i % perSheet == 0) {
            const QString wanted =
                oneSheet ? QStringLiteral("テーブル一覧")
                         : SheetNameOf(QStringLiteral("テーブル一覧"), QStringLiteral(" (%1)").arg(i / perSheet + 1));
            if (!MakeSheet(templateSheet, wanted)) return;
        }
        const TExcelObjectInfo& o = FObjects->at(i);
        const int row = FList["StartRow"] + i % perSheet;
        put(row, FList["RowNo"], i + 1);
        put(row, FList["ObjectName"], o.ObjectName);
        put(row, FList["OwnerName"], o.Owner);
        put(row, FList["ObjectType"], o.ObjectType);
        put(row, FList["Comments"], o.Comments);
        if (FWithDetails) {
            put(row, FList["CreatedTime"], o.Created);
            put(row, FList["LastDllTime"], o.LastDdl);
        } else {
            put(row, FList["Tablespace"], o.Tablespace);
            put(row, FList["PctFree"], o.PctFree);
            put(row, FList["PctUsed"], o.PctUsed);
            put(row, FList["Initial"], o.Initial);
            put(row, FList["Next"], o.Next);
        }
        ProgressBar->setValue((i + 1) * 100 / count);
    }
}

void TfrmDefOutput::OutputTableDefinitions()
{
    if (FCancel || !FObjects) return;
    lblStatus->setText(QStringLiteral("テーブル定義書 作成中..."));
    ProgressBar->setValue(0);
    ProgressBar->show();
    const int count = static_cast<int>(FObjects->size());
    for (int i = 0; i < count; ++i) {
        QApplication::processEvents();
        if (FCancel) return;
        OutputTable(FObjects->at(i));
        // Checked again because OutputTable can raise the flag itself, through MakeSheet, when the
        // template lacks the sheet. The progress bar then does not advance for an unfinished
        // object.
        if (FCancel) return;
        ProgressBar->setValue((i + 1) * 100 / count);
    }
}

void TfrmDefOutput::OutputTable(const TExcelObjectInfo& object)
{
    const QString owner = object.Owner;
    const QString name = object.ObjectName;
    // An object that cannot be read, or is gone (no columns), makes no sheet.
    if (!GetTableDefinition(owner, name) || ColumnDefList.isEmpty()) return;
    // Works on its own copy, so the loop over the columns does not depend on what later reader
    // calls do to the shared ColumnDefList.
    const QList<TTableDefInfo> columns = ColumnDefList;
    const bool view = object.ObjectType == u"VIEW";

    // The header, written on every sheet of the object: (row, column, value).
    struct Cell {
        int row;
        int column;
        QVariant value;
    };
    // Header values are gathered once and replayed by newSheet, so an object spread over three
    // sheets has its dictionary entries read once but its header written three times.
    QList<Cell> header;
    auto add = [&header](int row, int column, const QVariant& value) {
        if (row >= 1 && column >= 1) header.append({row, column, value});
    };
    const int hr = FHeader["StartRow"];
    add(hr, FHeader["TableName"], view ? name + QStringLiteral(" [VIEW]") : name);
    QString comment;
    GetTableComment(owner, name, comment);
    add(hr, FHeader["TableComments"], comment);

    // Keys, indexes and storage of a table whose dictionary entries can be read.
    ConstraintList.clear();
    FForeignKeys->clear();
    FTriggers->clear();
    bool tableRead = false;
    // The constraints must be read before the foreign key list is built. tableRead turns true only
    // when both constraints and storage could be read; a failed index read does not stop the rest.
    if (!view && GetTableConstraints(owner, name)) {
        GetTableIndexes(owner, name);
        if (GetTableStorage(owner, name)) {
            tableRead = true;
            GetForeignKeyList(*FForeignKeys);
            if (!TableStorage.TablespaceName.isEmpty()) {
                add(hr, FHeader["Pctfree"], TableStorage.PctFree);
                add(hr, FHeader["Pctused"], TableStorage.PctUsed);
                add(hr, FHeader["Initial"], kiloBytes(TableStorage.InitialExtent));
                add(hr, FHeader["Next"], kiloBytes(TableStorage.NextExtent));
                add(hr, FHeader["Tablespace"], TableStorage.TablespaceName);
            }
            const QList<TIndexInfo> indexes = TableIndexList;
            QString keyName;
            GetPrimaryKeyName(owner, name, keyName);
            if (!keyName.isEmpty()) {
                const int pr = FPrimaryKey["StartRow"];
                QString keyColumns;
                GetPrimaryKeyColumns(keyName, keyColumns);
                add(pr, FPrimaryKey["KeyTitle"], QStringLiteral("主ｷｰ"));
                add(pr, FPrimaryKey["KeyName"], keyName);
                add(pr, FPrimaryKey["ColName"], withoutQuotes(keyColumns));
                // Looks for an index bearing the name of the primary key constraint. Without one,
                // the key's name and columns are still written and its storage cells are left
                // alone.
                if (GetIndexDefinition(owner, keyName)) {
                    add(pr, FPrimaryKey["Pctfree"], IndexDefinition.PctFree);
                    add(pr, FPrimaryKey["Pctused"], QString());
                    add(pr, FPrimaryKey["Initial"], kiloBytes(IndexDefinition.InitialExtent));
                    add(pr, FPrimaryKey["Next"], kiloBytes(IndexDefinition.NextExtent));
                    add(pr, FPrimaryKey["Tablespace"], IndexDefinition.TablespaceName);
                }
            }
            // n counts rows used, not indexes seen, so skipping the primary key's index leaves no
            // gap. It is raised after the row is computed: the first index sits at StartRow + 0
            // but is labelled ｷｰ1. With a RowCount of 5 and seven other indexes, the first five
            // are written.
            int n = 0;
            for (const TIndexInfo& index : indexes) {
                if (n >= FIndex["RowCount"]) break;
                if (index.IndexName == keyName) continue;
                const int ir = FIndex["StartRow"] + n;
                ++n;
                add(ir, FIndex["IndexKeyNo"], QStringLiteral("ｷｰ%1").arg(n));
                add(ir, FIndex["KeyName"], index.IndexName);
                add(ir, FIndex["ColName"], GetIndexColumnList(owner, index.IndexName));
                // IndexDefinition is one shared record, so its values are taken right after the
                // call that filled it, before the next index is looked up.
                if (GetIndexDefinition(owner, index.IndexName)) {
                    add(ir, FIndex["Pctfree"], IndexDefinition.PctFree);
                    add(ir, FIndex["Pctused"], QString());
                    add(ir, FIndex["Initial"], kiloBytes(IndexDefinition.InitialExtent));
                    add(ir, FIndex["Next"], kiloBytes(IndexDefinition.NextExtent));
                }
                add(ir, FIndex["Tablespace"], index.TablespaceName);
            }
        }
    }
    // Storage can fail after the constraints were read. Emptying the list then makes the column
    // rows consistent with the missing key and index blocks.
    if (!tableRead) ConstraintList.clear();

    const int perSheet = std::max(1, FColumn["RowCount"]);
    // Rounds up: 45 columns at 20 per sheet give (45 + 19) / 20 = 3 sheets.
    const int sheets = std::max(1, static_cast<int>((columns.size() + perSheet - 1) / perSheet));
    // Adds a number to the sheet name only when the object needs more than one sheet, then writes
    // the gathered header. False means that MakeSheet has already told the user and raised
    // FCancel.
    auto newSheet = [&](int number) {
        const QString wanted = sheets > 1 ? SheetNameOf(name, QStringLiteral(" (%1)").arg(number)) : SheetNameOf(name);
        if (!MakeSheet(kTableSheet, wanted)) return false;
        for (const Cell& c : header)
            put(c.row, c.column, c.value);
        return true;
    };
    if (!newSheet(1)) return;
    for (int i = 0; i < columns.size(); ++i) {
        // The first sheet exists already, hence i > 0. At 20 rows per sheet, i = 20 opens sheet 2
        // and its row starts over at StartRow.
        if (i > 0 && i % perSheet == 0 && !newSheet(i / perSheet + 1)) return;
        const TTableDefInfo& c = columns.at(i);
        const int row = FColumn["StartRow"] + i % perSheet;
        put(row, FColumn["RowNo"], c.ColumnId);
        put(row, FColumn["ColumnName"], c.ColumnName);
        put(row, FColumn["ColumnComments"], c.Comments);
        put(row, FColumn["DataType"], c.DataType);
        // Length and scale are both cut out of this one formatted text, so the two cells agree
        // with each other.
        const QString size = FormatColumnSize(c.DataType, c.DataLength, c.DataPrecision, c.DataScale);
        put(row, FColumn["Length"], SizeTextPrecision(size));
        put(row, FColumn["Scale"], SizeTextScale(size));
        // This cell is a mark for columns that refuse nulls: a Nullable of N writes Y, any other
        // value writes an empty text.
        put(row, FColumn["Nullable"], c.Nullable == u"N" ? QStringLiteral("Y") : QString());
        put(row, FColumn["PrimaryKey"], GetPrimaryKeyPosition(c.ColumnName));
        QString flag, labels, check;
        IsUniqueKeyColumn(c.ColumnName, flag);
        put(row, FColumn["Unique"], flag);
        GetForeignKeysOfColumn(c.ColumnName, *FForeignKeys, labels);
        put(row, FColumn["ForeignKey"], labels);
        put(row, FColumn["Default"], TrimDefaultValue(c.DataDefault));
        GetCheckCondition(c.ColumnName, check);
        put(row, FColumn["Check"], check);
        put(row, FColumn["Remarks"], QString());
    }

    // Foreign keys and triggers on the object's last sheet.
    if (!tableRead) return;
    // No sheet is chosen here; the last one made by newSheet is still active. Entries beyond the
    // layout's RowCount are left out so that they do not run into the rows below the block.
    for (int i = 0; i < FForeignKeys->size() && i < FForeignKey["RowCount"]; ++i) {
        const TForeignKeyInfo& fk = FForeignKeys->at(i);
        const int row = FForeignKey["StartRow"] + i;
        put(row, FForeignKey["ForeignKeyNo"], fk.Label);
        put(row, FForeignKey["KeyName"], fk.ConstraintName);
        put(row, FForeignKey["ColName"], fk.Columns);
        put(row, FForeignKey["ReferencesTable"], withoutQuotes(fk.RefTable));
        put(row, FForeignKey["ReferencesColName"], fk.RefColumns);
    }
    if (GetTableTriggers(owner, name, *FTriggers))
        for (int i = 0; i < FTriggers->size() && i < FTrigger["RowCount"]; ++i)
            put(FTrigger["StartRow"] + i, FTrigger["TriggerName"], FTriggers->at(i).TriggerName);
}

bool TfrmDefOutput::Save(const QString& fileName)
{
    if (FCancel) return false;
    // Reached when no object could be read. A workbook must keep at least one sheet, so this test
    // has to come before the template sheets are deleted.
    if (FSheetNames.isEmpty()) {
        ShowMsg(QStringLiteral("出力するシートがないため、ファイル ｢%1｣ は作成しませんでした。").arg(fileName), 2);
        return false;
    }
    // The templates go before the copies are renamed; otherwise a table that is itself called
    // TABLEDEF would ask for a name still in use.
    for (const QString& sheet : {kListSheet1, kListSheet2, kTableSheet})
        Excel->DeleteSheet(sheet);
    for (const TSheetNameInfo& s : FSheetNames)
        Excel->RenameSheet(s.CopyName, s.WantedName);
    const QStringList names = Excel->GetSheetNames();
    if (!names.isEmpty()) Excel->ActivateSheet(names.first());
    ProgressBar->hide();
    lblStatus->setText(QStringLiteral("ファイル保存中..."));
    // Caught here so that a failed write gets its own message instead of the raw exception text
    // shown by btnOKClick.
    try {
        Excel->SaveBook(QFileInfo(fileName).absoluteFilePath());
    } catch (const std::exception&) {
        ShowMsg(QStringLiteral("ファイルの保存に失敗しました！"), 1);
        return false;
    }
    return true;
}

namespace zelvar::objecteditors {

void registerDefOutputDialog()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        QList<TExcelObjectInfo> objects;
        // Each object arrives as 11 consecutive strings, in the field order of TExcelObjectInfo,
        // so both sides must change together. A short rest is dropped: 25 strings give two objects
        // and the last three are ignored.
        for (qsizetype i = 0; i + 11 <= args.lines.size(); i += 11) {
            const QStringList& f = args.lines;
            objects.append({f[i], f[i + 1], f[i + 2], f[i + 3], f[i + 4], f[i + 5], f[i + 6], f[i + 7], f[i + 8],
                            f[i + 9], f[i + 10]});
        }
        if (objects.isEmpty()) return 0;
        // The dialog keeps only a pointer to objects, which is declared before it and therefore
        // destroyed after it.
        TfrmDefOutput dialog(args.owner, &objects);
        frmDefOutput = &dialog;
        // Must come before runDialog, because the layout is read when the dialog is first shown.
        dialog.SetWithDetails(args.typeCode == 1);
        const int result = runDialog(&dialog);
        frmDefOutput = nullptr;
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmDefOutput"), std::move(cls));
}

} // namespace zelvar::objecteditors

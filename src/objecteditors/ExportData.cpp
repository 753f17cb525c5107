#include "objecteditors/ExportData.h"

#include "components/DBVGrid.h"
#include "components/DBVGridOutput.h"
#include "components/DataSourceEx.h"
#include "objecteditors/EditorCommon.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "objecteditors/ScriptFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TfrmExportData* frmExportData = nullptr;

namespace {

zelvar::objecteditors::ExportFileAsker& fileAsker()
{
    static zelvar::objecteditors::ExportFileAsker asker;
    return asker;
}

// The folder part of a path with its trailing "/", empty when it names none.
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.left(slash + 1) : QString();
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

TfrmExportData::TfrmExportData(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmExportData"));
    setWindowTitle(QStringLiteral("データの出力 [Excel 形式]"));
    auto* root = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    root->addLayout(head);
    DefTypeImage = new QLabel(this);
    DefTypeImage->setObjectName(QStringLiteral("DefTypeImage"));
    DefTypeImage->setFixedSize(40, 40);
    DefTypeImage->setAlignment(Qt::AlignCenter);
    head->addWidget(DefTypeImage);
    auto* texts = new QVBoxLayout;
    head->addLayout(texts, 1);
    lblOutputType = new QLabel(this);
    lblOutputType->setObjectName(QStringLiteral("lblOutputType"));
    QFont bold = lblOutputType->font();
    bold.setBold(true);
    lblOutputType->setFont(bold);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    texts->addWidget(lblOutputType);
    texts->addWidget(lblNote);

    auto* grid = new QGridLayout;
    root->addLayout(grid);
    lblDefType = new QLabel(QStringLiteral("出力形式："), this);
    lblDefType->setObjectName(QStringLiteral("lblDefType"));
    cmbDefType = new QComboBox(this);
    cmbDefType->setObjectName(QStringLiteral("cmbDefType"));
    for (int i = 0; i < FormatCount; ++i)
        cmbDefType->addItem(FormatText(i));
    lblDefType->setBuddy(cmbDefType);
    grid->addWidget(lblDefType, 0, 0);
    grid->addWidget(cmbDefType, 0, 1, 1, 2);

    lblFileName = new QLabel(QStringLiteral("ファイル名(&F)："), this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    InpFileName = new QLineEdit(this);
    InpFileName->setObjectName(QStringLiteral("InpFileName"));
    InpFileName->setMinimumWidth(360);
    lblFileName->setBuddy(InpFileName);
    btnFolderDialog = new QToolButton(this);
    btnFolderDialog->setObjectName(QStringLiteral("btnFolderDialog"));
    btnFolderDialog->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    grid->addWidget(lblFileName, 1, 0);
    grid->addWidget(InpFileName, 1, 1);
    grid->addWidget(btnFolderDialog, 1, 2);

    lblSheet = new QLabel(QStringLiteral("Ｓｈｅｅｔ(&S) ："), this);
    lblSheet->setObjectName(QStringLiteral("lblSheet"));
    InpSheetName = new QComboBox(this);
    InpSheetName->setObjectName(QStringLiteral("InpSheetName"));
    InpSheetName->setEditable(true);
    InpSheetName->setInsertPolicy(QComboBox::NoInsert);
    lblSheet->setBuddy(InpSheetName);
    grid->addWidget(lblSheet, 2, 0);
    grid->addWidget(InpSheetName, 2, 1);
    grid->setColumnStretch(1, 1);

    // Two pages without tabs: the options of the data formats and those of the script.
    pgOptions = new QStackedWidget(this);
    pgOptions->setObjectName(QStringLiteral("pgOptions"));
    tabOthers = new QWidget(pgOptions);
    tabOthers->setObjectName(QStringLiteral("tabOthers"));
    auto* othersLayout = new QVBoxLayout(tabOthers);
    othersLayout->setContentsMargins(0, 0, 0, 0);
    gbOthers = new QGroupBox(QStringLiteral(" 出力オプション(&P) "), tabOthers);
    auto* othersBox = new QHBoxLayout(gbOthers);
    cbAddColName = new QCheckBox(QStringLiteral("項目名（列名）"), gbOthers);
    cbAddColName->setObjectName(QStringLiteral("cbAddColName"));
    cbAddRecNo = new QCheckBox(QStringLiteral("レコード番号"), gbOthers);
    cbAddRecNo->setObjectName(QStringLiteral("cbAddRecNo"));
    othersBox->addWidget(cbAddColName);
    othersBox->addWidget(cbAddRecNo);
    othersBox->addStretch();
    othersLayout->addWidget(gbOthers);
    tabScript = new QWidget(pgOptions);
    tabScript->setObjectName(QStringLiteral("tabScript"));
    auto* scriptLayout = new QVBoxLayout(tabScript);
    scriptLayout->setContentsMargins(0, 0, 0, 0);
    gbOutputOption = new QGroupBox(QStringLiteral(" 出力オプション(&P) "), tabScript);
    gbOutputOption->setObjectName(QStringLiteral("gbOutputOption"));
    auto* scriptBox = new QHBoxLayout(gbOutputOption);
    cbAddDefOff = new QCheckBox(QStringLiteral("「SET DEFINE OFF」を付加する"), gbOutputOption);
    cbAddDefOff->setObjectName(QStringLiteral("cbAddDefOff"));
    cbAddCommit = new QCheckBox(QStringLiteral("「COMMIT」を付加する"), gbOutputOption);
    cbAddCommit->setObjectName(QStringLiteral("cbAddCommit"));
    scriptBox->addWidget(cbAddDefOff);
    scriptBox->addWidget(cbAddCommit);
    scriptBox->addStretch();
    scriptLayout->addWidget(gbOutputOption);
    pgOptions->addWidget(tabOthers);
    pgOptions->addWidget(tabScript);
    root->addWidget(pgOptions);
    root->addStretch();

    const auto buttons = zelvar::objecteditors::addDialogButtons(this, root, QStringLiteral("開始"), QStringLiteral("閉じる(&C)"));
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    btnHelp = buttons.help;

    connect(cmbDefType, qOverload<int>(&QComboBox::activated), this, [this](int) { cmbDefTypeCloseUp(); });
    connect(btnFolderDialog, &QToolButton::clicked, this, [this] { btnFolderDialogClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    cbAddDefOff->installEventFilter(this);
    cbAddCommit->installEventFilter(this);
}

TfrmExportData::~TfrmExportData()
{
    if (frmExportData == this) frmExportData = nullptr;
}

QString TfrmExportData::FormatText(int format)
{
    static const char* const texts[FormatCount] = {"HTML",
                                                   "Excel ブック",
                                                   "CSV (カンマ区切り)",
                                                   "TSV (タブ区切り)",
                                                   "クリップボード",
                                                   "スクリプト (INSERT文)",
                                                   "XML1",
                                                   "XML2"};
    return format >= 0 && format < FormatCount ? QString::fromUtf8(texts[format]) : QString();
}

QString TfrmExportData::FormatExt(int format)
{
    // Workbooks are written as .xlsx files.
    static const char* const exts[FormatCount] = {"HTML", "XLSX", "CSV", "TXT", "", "SQL", "XML", "XML"};
    return format >= 0 && format < FormatCount ? QString::fromLatin1(exts[format]) : QString();
}

void TfrmExportData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    // A stored format outside the list opens the first one.
    ApplyFormat(OptDefType >= 0 && OptDefType < FormatCount ? OptDefType : 0);
    cmbDefType->setFocus();
}

bool TfrmExportData::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == cbAddDefOff || watched == cbAddCommit) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmExportData::ApplyFormat(int format)
{
    cmbDefType->setCurrentIndex(format);
    setWindowTitle(QStringLiteral("データの出力 [%1 形式]").arg(FormatText(format)));
    DefTypeImage->setPixmap(
        style()
            ->standardIcon(format == fmClipboard ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon)
            .pixmap(32));
    pgOptions->setCurrentWidget(tabOthers);
    cbAddColName->setChecked(OptAddColName);
    cbAddRecNo->setChecked(OptAddRecNo);

    const QString fileNote = QStringLiteral("出力するファイル名を指定し、開始ボタンを押して下さい。");
    bool fileShown = true;
    lblFileName->setText(QStringLiteral("ファイル名(&F)："));
    switch (format) {
    case fmExcel:
        lblOutputType->setText(QStringLiteral("データを Ｅｘｃｅｌ に出力します。"));
        lblNote->setText(QStringLiteral(
            "出力するＢｏｏｋ，Ｓｈｅｅｔ，出力オプションを指定し、開始ボタンを押して下さい。"));
        lblFileName->setText(QStringLiteral("Ｂｏｏｋ(&K)："));
        break;
    case fmClipboard:
        lblOutputType->setText(QStringLiteral("データを クリップボード に出力します。"));
        lblNote->setText(QStringLiteral("出力オプションを指定し、開始ボタンを押して下さい。"));
        fileShown = false;
        break;
    case fmScript:
        lblOutputType->setText(QStringLiteral("スクリプト(INSERT文)を ファイル に出力します。"));
        lblNote->setText(fileNote);
        pgOptions->setCurrentWidget(tabScript);
        cbAddDefOff->setChecked(OptAddDefOff);
        cbAddCommit->setChecked(OptAddCommit);
        break;
    case fmXML1:
    case fmXML2:
        lblOutputType->setText(QStringLiteral("データを ファイル に出力します。"));
        lblNote->setText(fileNote);
        break;
    default:
        lblOutputType->setText(QStringLiteral("データを ファイル に出力します。"));
        lblNote->setText(
            QStringLiteral("出力するファイル名，出力オプションを指定し、開始ボタンを押して下さい。"));
        break;
    }
    lblFileName->setVisible(fileShown);
    InpFileName->setVisible(fileShown);
    btnFolderDialog->setVisible(fileShown);
    lblSheet->setVisible(format == fmExcel);
    InpSheetName->setVisible(format == fmExcel);

    const QString folder = IncludeBackslash(OptOutFolder);
    if (format == fmScript)
        InpFileName->setText(folder + FObjectName + QStringLiteral("_DAT.SQL"));
    else if (format == fmClipboard)
        InpFileName->clear();
    else
        InpFileName->setText(folder + FObjectName + QLatin1Char('.') + FormatExt(format));

    if (format == fmExcel) {
        InpSheetName->clear();
        if (QFileInfo::exists(InpFileName->text()))
            LoadSheetNames();
        else
            InpSheetName->setEditText(QStringLiteral("Sheet1"));
    }
}

void TfrmExportData::cmbDefTypeCloseUp()
{
    ApplyFormat(cmbDefType->currentIndex());
}

void TfrmExportData::LoadSheetNames()
{
    QStringList names;
    try {
        if (FDataSource) {
            FDataSource->DataOut()->AddItemName = cbAddColName->isChecked();
            FDataSource->DataOut()->AddRecNo = cbAddRecNo->isChecked();
            FDataSource->DataOut()->SetDelimiterChar(QChar(9));
            FDataSource->DataOut()->SheetName = InpSheetName->currentText();
            FDataSource->FileName = InpFileName->text();
            names = *FDataSource->GetExcelSheetNames();
        } else if (FGrid) {
            TVDBGridOutput output(FGrid);
            output.FileName = InpFileName->text();
            names = *output.GetExcelSheetNames();
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
    }
    InpSheetName->clear();
    InpSheetName->addItems(names);
    if (!names.isEmpty())
        InpSheetName->setCurrentIndex(0);
    else
        InpSheetName->setEditText(QStringLiteral("Sheet1"));
}

void TfrmExportData::btnFolderDialogClick()
{
    const int format = cmbDefType->currentIndex();
    const QString text = InpFileName->text();
    QString folder = folderOf(text);
    if (folder.isEmpty()) folder = OptSqlFolder;
    const QString ext = format == fmScript ? QStringLiteral("SQL") : FormatExt(format);
    QString chosen;
    if (fileAsker()) {
        chosen = fileAsker()(this, folder, fileNameOf(text), ext);
    } else {
        QFileDialog dialog(this, QStringLiteral("名前を付けて保存"), folder,
                           QStringLiteral("データ・ファイル (*.") + ext + QLatin1Char(')'));
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(ext);
        dialog.selectFile(fileNameOf(text));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty()) return;
    InpFileName->setText(chosen);
    if (format == fmExcel) {
        if (QFileInfo::exists(chosen)) {
            LoadSheetNames();
        } else {
            InpSheetName->clear();
            InpSheetName->setEditText(QStringLiteral("Sheet1"));
        }
    }
    InpFileName->setFocus();
    InpFileName->selectAll();
}

void TfrmExportData::setBusy(bool busy)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lblDefType, cmbDefType, InpFileName, InpSheetName,
                                                      cbAddColName, cbAddRecNo, lblFileName, lblSheet,
                                                      btnFolderDialog, btnOK, btnCancel})
        w->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmExportData::scriptNames(QString& owner, QString& user) const
{
    // The table keeps its own owner; the statements name it unless it is the logon
    // user's (by [DefOutput] OutputSchema). Without an owner the logon user's table is meant.
    user = CurrentUser.toUpper();
    owner = FOwnerName.isEmpty() ? user : FOwnerName;
}

void TfrmExportData::btnOKClick()
{
    const int format = cmbDefType->currentIndex();
    const bool toFile = format != fmClipboard;
    QString fileName = InpFileName->text().trimmed();
    if (toFile && fileName.isEmpty()) {
        ShowMsg(QStringLiteral("%1名が設定されていません！")
                    .arg(format == fmExcel ? QStringLiteral("Book") : QStringLiteral("ファイル")),
                2);
        InpFileName->setFocus();
        return;
    }
    if (format == fmExcel && InpSheetName->currentText().trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("%1名が設定されていません！").arg(QStringLiteral("Sheet")), 2);
        InpSheetName->setFocus();
        return;
    }
    if (toFile) {
        // A bare file name goes into the output folder before its folder is checked.
        if (folderOf(fileName).isEmpty()) fileName = IncludeBackslash(OptOutFolder) + fileName;
        const QString folder = folderOf(fileName);
        if (!QFileInfo(folder).isDir() && !ConfirmForceFolder(QStringLiteral("データ出力"), folder)) {
            InpFileName->setFocus();
            return;
        }
        const QString ext =
            QLatin1Char('.') + (format == fmScript ? QStringLiteral("SQL") : FormatExt(format));
        if (!PrepareExportFileName(fileName, ext)) {
            InpFileName->setFocus();
            InpFileName->selectAll();
            return;
        }
        InpFileName->setText(fileName);
        if (OptMakeBackup && QFileInfo::exists(fileName)) RenameToBackup(fileName);
    }
    if ((FGrid != nullptr) == (FDataSource != nullptr)) {
        ShowMsg(QStringLiteral("プログラムが正しく呼び出されていません｡"), 1);
        return;
    }

    setBusy(true);
    const QString sheet = InpSheetName->currentText().trimmed();
    QString owner, user;
    scriptNames(owner, user);
    try {
        if (FDataSource) {
            DataSourceEx::TDataOut* out = FDataSource->DataOut();
            out->AddItemName = cbAddColName->isChecked();
            out->AddRecNo = cbAddRecNo->isChecked();
            out->SetDelimiterChar(QChar(9));
            out->SheetName = sheet;
            FDataSource->FileName = fileName;
            if (format == fmScript) {
                DataSourceEx::TScriptOut* s = FDataSource->ScriptOut();
                s->AddDefOff = cbAddDefOff->isChecked();
                s->AddCommit = cbAddCommit->isChecked();
                s->ObjectName = FObjectName;
                s->FormatDate = OptFormatDate;
                s->OutputSchema = OptOutputSchema;
                s->OwnerName = owner;
                s->UserName = user;
            }
            switch (format) {
            case fmHTML:
                FDataSource->SaveToHTML();
                break;
            case fmExcel:
                FDataSource->SaveToExcel();
                break;
            case fmCSV:
                FDataSource->SaveToCSV();
                break;
            case fmTSV:
                FDataSource->SaveToText();
                break;
            case fmClipboard:
                FDataSource->SaveToClipboard();
                break;
            case fmScript:
                FDataSource->SaveToScript();
                break;
            case fmXML1:
                FDataSource->SaveToXML();
                break;
            case fmXML2:
                FDataSource->SaveToXMLQuery();
                break;
            default:
                break;
            }
        } else {
            TVDBGridOutput output(FGrid);
            output.AddItemName = cbAddColName->isChecked();
            output.AddRecNo = cbAddRecNo->isChecked();
            output.SetDelimiterChar(QChar(9));
            output.FileName = fileName;
            output.SheetName = sheet;
            if (format == fmScript) {
                DBVGrid::TScriptOut* s = output.ScriptOut();
                s->AddDefOff = cbAddDefOff->isChecked();
                s->AddCommit = cbAddCommit->isChecked();
                s->ObjectName = FObjectName;
                s->FormatDate = OptFormatDate;
                s->OutputSchema = OptOutputSchema;
                s->OwnerName = owner;
                s->UserName = user;
            }
            switch (format) {
            case fmHTML:
                output.SaveToHTML();
                break;
            case fmExcel:
                output.SaveToExcel();
                break;
            case fmCSV:
                output.SaveToCSV();
                break;
            case fmTSV:
                output.SaveToText();
                break;
            case fmClipboard:
                output.SaveToClipboard();
                break;
            case fmScript:
                output.SaveToScript();
                break;
            case fmXML1:
                output.SaveToXML();
                break;
            case fmXML2:
                output.SaveToXMLQuery();
                break;
            default:
                break;
            }
        }
    } catch (const std::exception& e) {
        // A failed output is reported; the settings are still those of this run.
        ShowMsg(QString::fromStdString(e.what()), 1);
    }
    setBusy(false);

    OptAddColName = cbAddColName->isChecked();
    OptAddRecNo = cbAddRecNo->isChecked();
    OptDefType = format;
    OptAddDefOff = cbAddDefOff->isChecked();
    OptAddCommit = cbAddCommit->isChecked();
    try {
        SaveDefOutputSettings();
        SaveFolderSettings();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
    }
    accept();
}

void TfrmExportData::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 60);
}

namespace zelvar::objecteditors {

ExportFileAsker setExportFileAsker(ExportFileAsker asker)
{
    ExportFileAsker old = fileAsker();
    fileAsker() = std::move(asker);
    return old;
}

void registerExportDataDialog()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        TfrmExportData dialog(args.owner);
        dialog.SetOwnerName(args.objectOwner);
        dialog.SetObjectName(args.objectName);
        dialog.SetGrid(static_cast<TVDBGrid*>(args.grid));
        dialog.SetDataSource(static_cast<TDataSourceEx*>(args.dataSource));
        frmExportData = &dialog;
        const int result = runDialog(&dialog);
        frmExportData = nullptr;
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmExportData"), std::move(cls));
}

} // namespace zelvar::objecteditors

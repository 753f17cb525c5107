// The SQL editor's file commands: new window, opening several files, saving with a
// backup, the recent-file history, stepping through the execution history and clearing.
#include "sqleditor/EditorFiles.h"
#include "sqleditor/DelHistory.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SidePane.h"
#include "sqleditor/SqlHistoryWindow.h"

#include "components/EditorEx.h"
#include "components/ShellComponents.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsHistory.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>

namespace zelvar::sqleditor {

namespace {
FileDialogRunner& fileDialogRunner()
{
    static FileDialogRunner runner;
    return runner;
}

const QString untitledPrefix = QStringLiteral("無題");

bool isUntitled(const QString& fileName)
{
    return fileName.isEmpty() || fileName.startsWith(untitledPrefix);
}

QString sqlExtension()
{
    return OptSqlFileExt.isEmpty() ? QStringLiteral("SQL") : OptSqlFileExt;
}

// A copy of the file under its first free backup name. The file itself stays in place
// until the new text has been written beside it and renamed over it, so a failed write
// keeps it.
void backupFile(const QString& fileName)
{
    if (!OptMakeBackup || !QFileInfo::exists(fileName)) return;
    const QString backup = GetBackupFileName(fileName);
    if (!backup.isEmpty()) QFile::copy(fileName, backup);
}

} // namespace

bool writeViewLines(const TEditorEx* view, const QString& fileName,
                    const zelvar::platform::TextEncoding& encoding)
{
    try {
        zelvar::platform::saveTextLines(fileName, zelvar::platform::splitTextLines(view->text()), encoding);
        return true;
    } catch (const zelvar::platform::EInOutError& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return false;
    }
}

FileDialogRunner setFileDialogRunner(FileDialogRunner runner)
{
    return std::exchange(fileDialogRunner(), std::move(runner));
}

QStringList runFileDialog(QWidget* owner, const FileDialogRequest& request)
{
    if (fileDialogRunner()) return fileDialogRunner()(owner, request);
    QFileDialog dialog(owner, request.title, request.folder, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    zelvar::components::fitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString sqlFileFilter(const QString& extension)
{
    return QStringLiteral("SQLファイル (*.%1 *.%2);;テキスト・ファイル (*.txt *.TXT);;すべてのファイル (*)")
        .arg(extension.toUpper(), extension.toLower());
}

bool isOpenableSqlFile(const QString& fileName, const QString& extension)
{
    const QString suffix = QFileInfo(fileName).suffix().left(3).toUpper();
    return suffix == QLatin1String("TXT") || suffix == QLatin1String("SQL") || suffix == extension.toUpper();
}

void AddToFileHistory(const QString& fileName)
{
    if (isUntitled(fileName)) return;
    // Names are kept as given: on this platform's file systems case tells files apart,
    // and an upper-cased path would no longer open.
    SqlFileHistory.removeAll(fileName);
    SqlFileHistory.prepend(fileName);
    while (SqlFileHistory.size() > 20)
        SqlFileHistory.removeLast();
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;

void TfrmSQLEditor::btnEndClick()
{
    close();
}

void TfrmSQLEditor::btnNewClick()
{
    if (frmMain && frmMain->NewSQLEditor(QString())) return;
    auto* editor = new TfrmSQLEditor();
    editor->show();
}

void TfrmSQLEditor::btnOpenClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("ファイルを開く");
    request.filter = sqlFileFilter(sqlExtension());
    request.folder = LastFolder;
    request.defaultSuffix = sqlExtension();
    const QStringList files = runFileDialog(this, request);
    bool first = true;
    for (const QString& file : files) {
        if (!isOpenableSqlFile(file, sqlExtension())) continue;
        if (first) {
            first = false;
            OpenSqlFile(file);
            continue;
        }
        TfrmSQLEditor* other = nullptr;
        if (frmMain) other = zelvar::shell::windowAs<TfrmSQLEditor>(frmMain->NewSQLEditor(QString()));
        if (!other) {
            other = new TfrmSQLEditor();
            other->show();
        }
        other->OpenSqlFile(file);
    }
}

bool TfrmSQLEditor::SaveEditor()
{
    bool saved = false;
    if (!isUntitled(FileName)) {
        backupFile(FileName);
        saved = SaveEditorToFile(FileName);
    } else {
        FileDialogRequest request;
        request.save = true;
        request.title = QStringLiteral("名前を付けて保存");
        request.filter = sqlFileFilter(sqlExtension());
        request.folder = LastFolder;
        request.defaultSuffix = sqlExtension();
        const QStringList chosen = runFileDialog(this, request);
        if (!chosen.isEmpty()) {
            backupFile(chosen.first());
            saved = SaveEditorToFile(chosen.first());
        }
    }
    UpdateCommandStates();
    return saved;
}

void TfrmSQLEditor::btnSaveClick()
{
    SaveEditor();
}

bool TfrmSQLEditor::SaveEditorToFile(const QString& fileName)
{
    TEditorEx* view = ActiveEditor();
    if (!writeViewLines(view, fileName, FileEncoding)) return false;
    if (frmMain) frmMain->RenameTaskBarItem(this, ExtractFileBaseName(fileName));
    AddToFileHistory(fileName);
    view->setModified(false);
    FileName = fileName;
    setWindowTitle(QStringLiteral("%1 : SQLエディタ").arg(fileName));
    LastFolder = QFileInfo(fileName).absolutePath();
    return true;
}

void TfrmSQLEditor::Replacement1Click()
{
    if (isUntitled(FileName)) {
        SaveEditor();
        return;
    }
    backupFile(FileName);
    if (writeViewLines(ActiveEditor(), FileName, FileEncoding)) ActiveEditor()->setModified(false);
    UpdateCommandStates();
}

void TfrmSQLEditor::LoadEditorFile(const QString& fileName, zelvar::platform::TextEncoding* encoding)
{
    ResultCurrent = false;
    ShowResultPane(false);
    ClearStatus();
    TEditorEx* view = ActiveEditor();
    QStringList lines;
    try {
        lines = zelvar::platform::loadTextLines(fileName, encoding);
    } catch (const zelvar::platform::EInOutError&) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(fileName), 2);
        UpdateCommandStates();
        return;
    }
    view->setText(lines.join(QStringLiteral("\r\n")));
    view->setModified(false);
    LastHistoryText = lines;
    view->setCursorPosition(0, 0);
    if (IsSplit()) OtherEditor()->setModified(view->isModified());
    view->markerDeleteAll();
    UpdateCommandStates();
}

void TfrmSQLEditor::btnSQLPriorClick()
{
    if (HistoryPosition < SqlHistoryList.size() - 1) {
        ++HistoryPosition;
        LoadEditorFile(SqlFolderPath(SqlHistoryList[HistoryPosition].FileName));
    }
    UpdateCommandStates();
}

void TfrmSQLEditor::btnSQLNextClick()
{
    if (HistoryPosition > 0) {
        --HistoryPosition;
        LoadEditorFile(SqlFolderPath(SqlHistoryList[HistoryPosition].FileName));
    }
    UpdateCommandStates();
}

void TfrmSQLEditor::btnHistoryClick()
{
    TfrmSQLHistory history(this);
    if (runSideDialog(&history) == QDialog::Accepted) {
        const int index = history.SelectedLogIndex();
        if (index >= 0 && index < SqlHistoryList.size()) {
            HistoryPosition = index;
            LoadEditorFile(SqlFolderPath(SqlHistoryList[index].FileName));
        }
    }
    UpdateCommandStates();
}

void TfrmSQLEditor::btnSQLClearClick()
{
    static bool clearing = false;
    if (clearing) return;
    clearing = true;
    ResultCurrent = false;
    try {
        if (ResultQuery()) ResultQuery()->Close();
    } catch (const EDatabaseError&) {
    }
    ShowResultPane(false);
    ClearStatus();
    TEditorEx* view = ActiveEditor();
    view->markerDeleteAll();
    // Emptying drops the undo history: a text that is empty already keeps it (the text
    // became empty by an edit that the user may still undo).
    if (view->length() > 0) view->clear();
    view->update();
    view->setModified(false);
    view->setFocus();
    clearing = false;
    UpdateCommandStates();
}

void TfrmSQLEditor::btnExtensionClick()
{
    ExtensionMode = !ExtensionMode;
    btnExtension->setProperty("Tag", ExtensionMode ? 1 : 0);
    btnExtension->setChecked(ExtensionMode);
}

void TfrmSQLEditor::FileHistoryItemClick(int index)
{
    if (index >= 0 && index < SqlFileHistory.size()) OpenSqlFile(SqlFileHistory[index]);
}

void TfrmSQLEditor::DeleteFileHistoryClick()
{
    if (frmMain && zelvar::shell::windowClassAvailable(QStringLiteral("TfrmDelHistory"))) {
        frmMain->ShowDeleteHistoryDialog(SqlFileHistory);
        return;
    }
    // Without the main window's service the dialog is run here, on the same terms: the
    // list takes the edited copy however the dialog was closed.
    TfrmDelHistory dialog(this, SqlFileHistory);
    runSideDialog(&dialog);
    SqlFileHistory = dialog.GetHistoryList();
}

void TfrmSQLEditor::CompareTextItemClick(int index)
{
    if (index < 0 || index >= ComparePartners.size() || !ComparePartners[index]) return;
    TfrmSQLEditor* partner = ComparePartners[index];
    CompareRole = 1;
    partner->CompareRole = 2;
    if (frmMain) frmMain->OpenCompareText(this, partner);
}

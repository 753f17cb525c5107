#include "sqleditor/SqlPlusCommands.h"

#include "components/EditorEx.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/LiteralHelpers.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StrUtils.h"
#include "platform/MessageBox.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "sqleditor/EditorFiles.h"
#include "sqleditor/SQLEditor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>

using namespace zelvar::platform;

namespace zelvar::sqleditor {

namespace {

using zelvar::components::isSqlPlusBlank;
using zelvar::components::withoutFirstSemicolon;

// The first word of the line and the text after it.
QString firstWord(const QString& line, QString* rest = nullptr)
{
    return zelvar::components::sqlPlusFirstWord(line, rest);
}

// The index of the first character that is no blank.
qsizetype firstNonBlank(const QString& line)
{
    qsizetype at = 0;
    while (at < line.size() && isSqlPlusBlank(line[at]))
        ++at;
    return at;
}

// The path as given when it exists; else an existing file of its folder whose name
// differs only in case; else the path as given.
QString resolveFileCase(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) return path;
    const QDir dir = info.absoluteDir();
    if (!dir.exists()) return path;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return path;
}

} // namespace

bool IsSqlPlusCommand(const TfrmSQLEditor* form, const QString& line)
{
    if (line.isEmpty() || !form->btnUseSQLPlusCmd->isChecked()) return false;
    return sqlPlusCommandOf(line) != SqlPlusCommand::None;
}

void RunSqlPlusCommand(TfrmSQLEditor* form, QObject* sender, const QString& line)
{
    switch (sqlPlusCommandOf(line)) {
    case SqlPlusCommand::Exit:
        form->close();
        break;
    case SqlPlusCommand::Describe:
        DescribeObject(form, ExtractDescribeName(line));
        break;
    case SqlPlusCommand::Run:
        if (OpenScriptCommand(form, line)) form->QueryGoExecute(sender);
        break;
    case SqlPlusCommand::Get:
        OpenScriptCommand(form, line);
        break;
    case SqlPlusCommand::Save:
        SaveScriptCommand(form, line);
        break;
    case SqlPlusCommand::Clear:
        form->btnSQLClearClick();
        break;
    case SqlPlusCommand::None:
        break;
    }
}

void DescribeObject(TfrmSQLEditor* form, const QString& name)
{
    QString owner = CurrentUser;
    QString object = name;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        owner = name.left(dot);
        object = name.mid(dot + 1);
    }
    if (!GetTableDefinition(owner, object)) return;
    TEditorEx* view = form->ActiveEditor();
    if (ColumnDefList.isEmpty()) {
        const QString message = QStringLiteral("オブジェクト：%1は、存在しません！").arg(name);
        const QString text = view->text();
        const bool newLine = !text.isEmpty() && !text.endsWith(QLatin1Char('\n'));
        view->append((newLine ? view->LineBreak() : QString()) + message);
        const int last = view->lines() - 1;
        view->setCursorPosition(last, static_cast<int>(view->text(last).size()));
        return;
    }
    const QStringList lines = zelvar::components::describeLines(ColumnDefList);
    view->setText(lines.join(view->LineBreak()));
    form->UpdateCommandStates();
}

QString scriptFilePath(const QString& name)
{
    QString path = name;
    const QFileInfo info(path);
    if (info.suffix().isEmpty()) path += QLatin1Char('.') + OptSqlFileExt;
    if (!path.contains(QLatin1Char('/')))
        path = OptSqlFolder.isEmpty() ? BaseFolder + path : SqlFolderPath(path);
    return resolveFileCase(path);
}

bool OpenScriptCommand(TfrmSQLEditor* form, const QString& line)
{
    const QString name = zelvar::components::sqlPlusScriptName(line);
    const QString path = name.isEmpty() ? QString() : scriptFilePath(name);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(QFileInfo(path).fileName()), 2);
        return false;
    }
    form->OpenSqlFile(path);
    return true;
}

void SaveScriptCommand(TfrmSQLEditor* form, const QString& line)
{
    QString rest;
    firstWord(line, &rest);
    rest = TrimSpaces(withoutFirstSemicolon(rest));
    // REPLACE as the last word of the line.
    bool replace = false;
    qsizetype lastBlank = rest.size() - 1;
    while (lastBlank >= 0 && !isSqlPlusBlank(rest[lastBlank]))
        --lastBlank;
    if (rest.mid(lastBlank + 1).compare(QLatin1String("REPLACE"), Qt::CaseInsensitive) == 0) {
        replace = true;
        rest = TrimRightSpaces(rest.left(lastBlank + 1));
    }
    if (rest.isEmpty()) {
        ShowMsg(QStringLiteral("ファイル名が設定されていません！"), 1);
        return;
    }
    const QString path = scriptFilePath(rest);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists() && !ConfirmForceFolder(QStringLiteral("SQL出力"), folder)) return;

    // The command leaves the editor: from its first word up to the caret.
    TEditorEx* view = form->ActiveEditor();
    int row = 0, index = 0;
    view->getCursorPosition(&row, &index);
    const QString before = view->text(row).left(index);
    const int start = static_cast<int>(firstNonBlank(before));
    if (start < index) {
        view->setSelection(row, start, row, index);
        view->removeSelectedText();
    }
    if (view->text().isEmpty()) {
        view->append(QStringLiteral("保存するSQL文がありません！"));
        QApplication::beep();
        return;
    }
    if (QFileInfo::exists(path) && !replace) {
        const int answer = messageBox(
            QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のファイルを置き換えますか？")
                .arg(path),
            QStringLiteral("名前を付けて保存..."), MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, form);
        if (answer != IDYES) return;
    }
    SaveEditorTextAs(form, path);
}

void SaveEditorTextAs(TfrmSQLEditor* form, const QString& fileName)
{
    TEditorEx* view = form->ActiveEditor();
    if (!writeViewLines(view, fileName, form->FileEncoding)) return;
    view->setModified(false);
    form->FileName = fileName;
    if (frmMain) frmMain->RenameTaskBarItem(form, ExtractFileBaseName(fileName));
    form->setWindowTitle(QStringLiteral("%1 : SQLエディタ").arg(fileName));
    form->LastFolder = QFileInfo(fileName).absolutePath();
    form->UpdateCommandStates();
}

bool sqlPlusEnterKey(TfrmSQLEditor* form, TEditorEx* view)
{
    int row = 0, index = 0;
    view->getCursorPosition(&row, &index);
    const QString line = ExpandEditorTabs(view->text(row).left(index));
    if (!IsSqlPlusCommand(form, line)) return false;
    RunSqlPlusCommand(form, view, line);
    return true;
}

} // namespace zelvar::sqleditor

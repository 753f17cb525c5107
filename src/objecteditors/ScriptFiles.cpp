/*
 * Script text is encoded into one block of bytes, written beside the target and moved over it only
 * when that write has succeeded. The same code turns "text|mask" filters into Qt's form. It also
 * runs the modal dialogs through one replaceable runner, kept in a function-local static and used
 * whenever it is not empty.
 */
#include "objecteditors/ScriptFiles.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>

namespace zelvar::objecteditors {

namespace {

DialogRunner& scriptFilesDialogRunner()
{
    static DialogRunner r;
    return r;
}

} // namespace

bool writeScriptFile(const QString& fileName, const QStringList& lines, bool makeBackup)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += zelvar::platform::toSjis(line);
        bytes += "\r\n";
    }
    auto fail = [&](const QString& reason) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ に書き込めません。\r\n%2").arg(fileName, reason), 1);
        return false;
    };
    // The new content goes to a file beside the target first and is checked whole there:
    // a short write (a full disk, a size limit) must not replace the old file.
    QString newName;
    try {
        newName = zelvar::platform::writeNewFileBeside(fileName, bytes);
    } catch (const zelvar::platform::EInOutError& e) {
        return fail(e.reason);
    }
    QString backup;
    if (makeBackup && QFileInfo::exists(fileName)) {
        backup = GetBackupFileName(fileName);
        // When the rename fails, the empty name tells the restore below that there is no backup of
        // this run to bring back.
        if (!backup.isEmpty() && !QFile::rename(fileName, backup)) backup.clear();
    }
    try {
        zelvar::platform::moveFileIntoPlace(newName, fileName);
    } catch (const zelvar::platform::EInOutError& e) {
        // The old file is renamed back only when nothing stands under its name, since
        // QFile::rename does not overwrite.
        if (!backup.isEmpty() && !QFileInfo::exists(fileName)) QFile::rename(backup, fileName);
        return fail(e.reason);
    }
    return true;
}

QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList texts;
    // Even positions hold the texts: "SQL (*.sql)|*.sql|All (*.*)|*.*" gives "SQL (*.sql);;All
    // (*.*)".
    for (int i = 0; i < parts.size(); i += 2)
        texts << parts[i];
    return texts.join(QStringLiteral(";;"));
}

DialogRunner setDialogRunner(DialogRunner runner)
{
    DialogRunner old = scriptFilesDialogRunner();
    scriptFilesDialogRunner() = std::move(runner);
    return old;
}

int runDialog(QWidget* dialog)
{
    if (scriptFilesDialogRunner()) return scriptFilesDialogRunner()(dialog);
    if (auto* d = qobject_cast<QDialog*>(dialog)) return d->exec();
    return 0;
}

} // namespace zelvar::objecteditors

#include "objecteditors/ScriptFiles.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "platform/TextCodec.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zelvar::objecteditors {

namespace {

DialogRunner& dialogRunner()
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
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    auto fail = [&](const QString& reason) {
        file.cancelWriting();
        ShowMsg(QStringLiteral("ファイル ｢%1｣ に書き込めません。\r\n%2").arg(fileName, reason), 1);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return fail(file.errorString());
    // The new content is complete: only now does the old file give way.
    QString backup;
    if (makeBackup && QFileInfo::exists(fileName)) {
        backup = GetBackupFileName(fileName);
        if (!backup.isEmpty() && !QFile::rename(fileName, backup)) backup.clear();
    }
    if (!file.commit()) {
        const QString reason = file.errorString();
        if (!backup.isEmpty() && !QFileInfo::exists(fileName)) QFile::rename(backup, fileName);
        ShowMsg(QStringLiteral("ファイル ｢%1｣ に書き込めません。\r\n%2").arg(fileName, reason), 1);
        return false;
    }
    return true;
}

QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList texts;
    for (int i = 0; i < parts.size(); i += 2)
        texts << parts[i];
    return texts.join(QStringLiteral(";;"));
}

DialogRunner setDialogRunner(DialogRunner runner)
{
    DialogRunner old = dialogRunner();
    dialogRunner() = std::move(runner);
    return old;
}

int runDialog(QWidget* dialog)
{
    if (dialogRunner()) return dialogRunner()(dialog);
    if (auto* d = qobject_cast<QDialog*>(dialog)) return d->exec();
    return 0;
}

} // namespace zelvar::objecteditors

#include "objecteditors/ScriptFiles.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "platform/TextCodec.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    auto fail = [&](const QString& reason) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ に書き込めません。\r\n%2").arg(fileName, reason), 1);
        return false;
    };
    // The new content goes to a file beside the target first and is checked whole there:
    // a short write (a full disk, a size limit) must not replace the old file.
    const QString newName = fileName + QStringLiteral(".~new~");
    {
        QFile file(newName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(file.errorString());
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        const QString reason = file.errorString();
        file.close();
        if (!written || file.error() != QFileDevice::NoError || QFileInfo(newName).size() != bytes.size()) {
            QFile::remove(newName);
            return fail(reason);
        }
    }
    QString backup;
    if (makeBackup && QFileInfo::exists(fileName)) {
        backup = GetBackupFileName(fileName);
        if (!backup.isEmpty() && !QFile::rename(fileName, backup)) backup.clear();
    }
    // rename() replaces an existing target in one step.
    if (std::rename(QFile::encodeName(newName).constData(), QFile::encodeName(fileName).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(newName);
        if (!backup.isEmpty() && !QFileInfo::exists(fileName)) QFile::rename(backup, fileName);
        return fail(reason);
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

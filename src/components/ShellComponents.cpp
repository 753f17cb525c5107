#include "components/ShellComponents.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QProgressDialog>
#include <QSplitter>
#include <QTreeView>
#include <QUrl>
#include <QWidget>

using namespace zelvar;

// --- TFileDrop ---------------------------------------------------------------------

TFileDrop::TFileDrop(QObject* owner) : QObject(owner) {}

TFileDrop::~TFileDrop()
{
    UnhookControl();
}

void TFileDrop::SetAccept(bool value)
{
    accept_ = value;
    if (hooked_) hooked_->setAcceptDrops(value);
}

void TFileDrop::SetControl(QWidget* value)
{
    UnhookControl();
    if (control_) disconnect(control_, &QObject::destroyed, this, nullptr);
    control_ = value;
    if (value) {
        // A destroyed control leaves the component without a target and refusing drops.
        connect(value, &QObject::destroyed, this, [this] {
            hooked_ = nullptr;
            control_ = nullptr;
            accept_ = false;
        });
    }
    HookControl();
}

void TFileDrop::Loaded()
{
    if (!hooked_) HookControl();
}

void TFileDrop::HookControl()
{
    QWidget* target = control_;
    if (!target) {
        auto* form = qobject_cast<QWidget*>(parent());
        if (form && form->isWindow()) target = form;
    }
    if (!target) throw std::runtime_error("Invalidate Window Handle in FileDrop");
    hooked_ = target;
    previousAcceptDrops_ = target->acceptDrops();
    target->installEventFilter(this);
    target->setAcceptDrops(accept_);
}

void TFileDrop::UnhookControl()
{
    if (!hooked_) return;
    hooked_->removeEventFilter(this);
    hooked_->setAcceptDrops(previousAcceptDrops_);
    hooked_ = nullptr;
}

static QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << QDir::toNativeSeparators(url.toLocalFile());
    return files;
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != hooked_) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDropEvent*>(event);
        if (accept_ && !droppedFiles(e->mimeData()).isEmpty()) {
            e->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QStringList files = droppedFiles(e->mimeData());
        if (!accept_ || files.isEmpty()) return false;
        e->acceptProposedAction();
        try {
            DoFileDrop(files, e->position().toPoint());
        } catch (const std::exception& ex) {
            qWarning("TFileDrop: %s", ex.what());
        }
        return true;
    }
    default:
        return false;
    }
}

void TFileDrop::DoFileDrop(const QStringList& files, const QPoint& point)
{
    if (OnFileDrop) OnFileDrop(this, int(files.size()), files, point.x(), point.y());
}

// --- TFileOperator -----------------------------------------------------------------

namespace {

QStringList splitList(const QString& text)
{
    QStringList names;
    for (const QString& s : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = s.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

bool hasWildcard(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool copyRecursively(const QString& from, const QString& to)
{
    QFileInfo info(from);
    if (!info.isDir()) return QFile::copy(from, to);
    if (!QDir().mkpath(to)) return false;
    const QDir dir(from);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!copyRecursively(entry.filePath(), QDir(to).filePath(entry.fileName()))) return false;
    }
    return true;
}

QString operationCaption(TFileOp op)
{
    switch (op) {
    case foCopy:
        return QStringLiteral("ファイルのコピー");
    case foMove:
        return QStringLiteral("ファイルの移動");
    case foRename:
        return QStringLiteral("名前の変更");
    case foDelete:
        break;
    }
    return QStringLiteral("ファイルの削除");
}

} // namespace

TFileOperator::TFileOperator(QObject* owner) : QObject(owner) {}

QWidget* TFileOperator::ownerWindow() const
{
    auto* w = qobject_cast<QWidget*>(parent());
    if (w) return w->window();
    return QApplication::activeWindow();
}

// Asks a yes/no/cancel question unless confirmations are off; cancel aborts the rest.
bool TFileOperator::confirm(const QString& text, bool& cancelled)
{
    if (Options & fofNoConfirmation) return true;
    const int answer =
        platform::messageBox(text, operationCaption(Operation),
                             platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, ownerWindow());
    if (answer == platform::IDCANCEL) cancelled = true;
    return answer == platform::IDYES;
}

void TFileOperator::showError(const QString& text)
{
    if (Options & fofSilent) return;
    platform::messageBox(text, operationCaption(Operation), platform::MB_OK | platform::MB_ICONERROR,
                         ownerWindow());
}

// Names with wildcards become the matching entries (only files with fofFilesOnly).
QStringList TFileOperator::expand(const QStringList& names) const
{
    QStringList result;
    for (const QString& name : names) {
        if (!hasWildcard(name)) {
            result << name;
            continue;
        }
        const QFileInfo info(name);
        QDir dir(info.path());
        QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
        if (!(Options & fofFilesOnly)) filters |= QDir::Dirs | QDir::NoDotAndDotDot;
        for (const QString& entry : dir.entryList({info.fileName()}, filters, QDir::Name))
            result << dir.filePath(entry);
    }
    return result;
}

// "name (2).ext", "name (3).ext", ... : the first that does not exist yet.
QString TFileOperator::collisionFreeName(const QString& path) const
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate =
            info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

// Copies or moves one entry; an existing target is overwritten only when confirmed.
bool TFileOperator::transfer(const QString& from, const QString& toGiven, bool move, bool& aborted)
{
    QString to = toGiven;
    if (!QFileInfo::exists(from)) {
        showError(QStringLiteral("'%1' が見つかりません。").arg(from));
        return false;
    }
    if (QFileInfo(to).absoluteFilePath() == QFileInfo(from).absoluteFilePath()) {
        if (!(Options & fofRenameOnCollision)) {
            showError(QStringLiteral("'%1' は元のファイルと同じです。").arg(to));
            return false;
        }
        to = collisionFreeName(to);
    } else if (QFileInfo::exists(to)) {
        if (Options & fofRenameOnCollision) {
            to = collisionFreeName(to);
        } else {
            if (!confirm(QStringLiteral("'%1' は既に存在します。\n上書きしますか?").arg(to), aborted))
                return false;
            QFileInfo target(to);
            if (target.isDir() ? !QDir(to).removeRecursively() : !QFile::remove(to)) {
                showError(QStringLiteral("'%1' を上書きできません。").arg(to));
                return false;
            }
        }
    }
    const QString folder = QFileInfo(to).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!(Options & fofNoConfirmMkDir) &&
            !confirm(QStringLiteral("フォルダ '%1' は存在しません。\n作成しますか?").arg(folder), aborted))
            return false;
        if (!QDir().mkpath(folder)) {
            showError(QStringLiteral("フォルダ '%1' を作成できません。").arg(folder));
            return false;
        }
    }
    bool ok;
    if (move) {
        ok = QFile::rename(from, to);
        if (!ok && copyRecursively(from, to))
            ok = QFileInfo(from).isDir() ? QDir(from).removeRecursively() : QFile::remove(from);
    } else {
        ok = copyRecursively(from, to);
    }
    if (!ok)
        showError(QStringLiteral("'%1' を '%2' へ%3できません。")
                      .arg(from, to, move ? QStringLiteral("移動") : QStringLiteral("コピー")));
    return ok;
}

bool TFileOperator::remove(const QString& path, bool& aborted)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        showError(QStringLiteral("'%1' が見つかりません。").arg(path));
        return false;
    }
    bool ok;
    if (Options & fofAllowUndo)
        ok = QFile::moveToTrash(path);
    else if (info.isDir() && !info.isSymLink())
        ok = QDir(path).removeRecursively();
    else
        ok = QFile::remove(path);
    if (!ok) showError(QStringLiteral("'%1' を削除できません。").arg(path));
    return ok;
}

bool TFileOperator::Execute()
{
    const QStringList from = expand(splitList(FromFiles));
    const QStringList to = splitList(ToFiles);
    bool aborted = false;
    if (from.isEmpty()) return false;

    if (Operation == foDelete) {
        const QString question =
            from.size() == 1
                ? ((Options & fofAllowUndo) ? QStringLiteral("'%1' をごみ箱に移動しますか?")
                                            : QStringLiteral("'%1' を削除しますか?"))
                      .arg(QFileInfo(from.first()).fileName())
                : ((Options & fofAllowUndo) ? QStringLiteral("これらの %1 個の項目をごみ箱に移動しますか?")
                                            : QStringLiteral("これらの %1 個の項目を削除しますか?"))
                      .arg(from.size());
        if (!confirm(question, aborted)) return aborted;
    } else if (to.isEmpty()) {
        showError(QStringLiteral("送り先が指定されていません。"));
        return false;
    }

    std::unique_ptr<QProgressDialog> progress;
    if (!(Options & fofSilent)) {
        progress = std::make_unique<QProgressDialog>(ownerWindow());
        progress->setWindowTitle(
            (Options & fofSimpleProgress) && !Title.isEmpty() ? Title : operationCaption(Operation));
        progress->setCancelButtonText(QStringLiteral("キャンセル"));
        progress->setRange(0, int(from.size()));
        progress->setMinimumDuration(500);
        progress->setWindowModality(Qt::WindowModal);
    }

    for (int i = 0; i < from.size() && !aborted; ++i) {
        const QString& source = from[i];
        if (progress) {
            progress->setValue(i);
            if (!(Options & fofSimpleProgress)) progress->setLabelText(QFileInfo(source).fileName());
            if (progress->wasCanceled()) {
                aborted = true;
                break;
            }
        }
        switch (Operation) {
        case foDelete:
            remove(source, aborted);
            break;
        case foRename:
            // Rename takes each source to the name at the same place of ToFiles.
            if (i < to.size()) {
                QString target = to[i];
                if (QFileInfo(target).isRelative()) target = QFileInfo(source).dir().filePath(target);
                transfer(source, target, true, aborted);
            }
            break;
        case foCopy:
        case foMove: {
            QString target;
            if ((Options & fofMultiDestFiles) && i < to.size())
                target = to[i];
            else if (QFileInfo(to.first()).isDir() || from.size() > 1)
                target = QDir(to.first()).filePath(QFileInfo(source).fileName());
            else
                target = to.first();
            transfer(source, target, Operation == foMove, aborted);
            break;
        }
        }
    }
    if (progress) {
        if (progress->wasCanceled()) aborted = true;
        progress->setValue(int(from.size()));
    }
    return aborted;
}

void zelvar::components::fitFileDialog(QFileDialog& dialog)
{
    if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int section = 1; section < header->count(); ++section)
            header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
    }
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) {
        if (splitter->count() == 2) {
            const int places = 160;
            splitter->setSizes({places, std::max(100, dialog.width() - places)});
        }
    }
}

// --- TFolderDialog -----------------------------------------------------------------

TFolderDialog::TFolderDialog(QObject* owner) : QObject(owner) {}

bool TFolderDialog::Execute()
{
    auto* ownerWidget = qobject_cast<QWidget*>(parent());
    QFileDialog dialog(ownerWidget ? ownerWidget->window() : nullptr, Title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("選択"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("フォルダ:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("種類:"));
    if (!RootID.isEmpty()) {
        // Keeps the chooser inside the root folder.
        const QString root = QDir(RootID).absolutePath();
        dialog.setDirectory(root);
        connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, root](const QString& dir) {
            const QString abs = QDir(dir).absolutePath();
            if (abs != root && !abs.startsWith(root + QLatin1Char('/'))) dialog.setDirectory(root);
        });
    }
    if (!InitialDir.isEmpty()) dialog.setDirectory(InitialDir);
    zelvar::components::fitFileDialog(dialog);
    dialog_ = &dialog;
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    dialog_ = nullptr;
    if (!chosen) return false;
    folderName_ = QDir::toNativeSeparators(dialog.selectedFiles().first());
    image_ = 0;
    return true;
}

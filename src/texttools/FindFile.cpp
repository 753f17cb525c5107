// TFindFile: the folder walk and the mask test.
#include "FindFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace zelvar::texttools {

bool wildcardMatch(const QString& mask, const QString& name)
{
    if (mask.isEmpty()) return false;
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) return true;
    QString m = mask;
    QString n = name;
    // "x*." matches the names without an extension
    if (m.endsWith(QLatin1Char('.')) && !m.endsWith(QLatin1String(".."))) {
        if (n.contains(QLatin1Char('.'))) return false;
        m.chop(1);
    }
    // "*.*"-style tails also match a name without a dot: "abc*.*" finds "abcd"
    if (m.endsWith(QLatin1String(".*")) && !n.contains(QLatin1Char('.'))) m.chop(2);
    // greedy match with one back-track point: linear in practice, never exponential
    qsizetype mi = 0, ni = 0, star = -1, mark = 0;
    auto same = [](QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); };
    while (ni < n.size()) {
        if (mi < m.size() &&
            (m[mi] == QLatin1Char('?') || (m[mi] != QLatin1Char('*') && same(m[mi], n[ni])))) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == QLatin1Char('*')) {
            star = mi++;
            mark = ni;
        } else if (star >= 0) {
            mi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == QLatin1Char('*'))
        ++mi;
    return mi == m.size();
}

} // namespace zelvar::texttools

TFindFile::TFindFile(QObject* owner) : QObject(owner) {}

namespace {

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool hiddenName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

} // namespace

void TFindFile::searchFolder(QString folder)
{
    folder = withSlash(folder);
    if (OnNewPath) OnNewPath(this, folder, abort_);
    if (abort_) return;
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isDir()) {
            if (!(Attributes & attrBit(ffDirectory))) continue;
        } else if (!entry.isFile() && !(entry.isSymLink() && !entry.exists())) {
            // pipes, sockets and devices are no files to search (opening a pipe waits
            // for a writer); a broken link is listed so that the search reports it
            continue;
        }
        if (hiddenName(name) && !(Attributes & attrBit(ffHidden))) continue;
        if (!zelvar::texttools::wildcardMatch(Filter, name)) continue;
        files_ << folder + name;
        if (OnFileFound) OnFileFound(this, folder + name);
    }
}

void TFindFile::Execute()
{
    files_.clear();
    abort_ = false;
    if (BeforeExecute) BeforeExecute(this);
    if (!Directory.isEmpty()) {
        if (!Recurse) {
            searchFolder(Directory);
        } else {
            QStringList work{withSlash(Directory)};
            QSet<QString> seen;
            const QString first = QFileInfo(Directory).canonicalFilePath();
            if (!first.isEmpty()) seen.insert(first);
            while (!work.isEmpty() && !abort_) {
                const QString folder = work.first();
                const QFileInfoList subs = QDir(folder).entryInfoList(
                    QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
                for (const QFileInfo& sub : subs) {
                    // a link back up the tree (or to a folder met before) is not walked again
                    const QString real = sub.canonicalFilePath();
                    if (real.isEmpty() || seen.contains(real)) continue;
                    seen.insert(real);
                    work << folder + sub.fileName() + QLatin1Char('/');
                }
                searchFolder(folder);
                work.removeFirst();
            }
        }
    }
    if (AfterExecute) AfterExecute(this);
}

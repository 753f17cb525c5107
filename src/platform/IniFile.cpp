#include "IniFile.h"

#include "TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvar::platform {
namespace {

bool isIniBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimIni(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isIniBlank(s[b]))
        ++b;
    while (e > b && isIniBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A profile entry is one line: line breaks inside a name or value would let the
// text add lines (sections, keys) of its own to the file.
QString oneLine(const QString& s)
{
    if (!s.contains(u'\r') && !s.contains(u'\n')) return s;
    QString r = s;
    r.remove(u'\r');
    r.remove(u'\n');
    return r;
}

const QByteArray CrLf("\r\n");

} // namespace

void IniDocument::classify(Line& line)
{
    line.kind = Kind::Other;
    line.name.clear();
    const QString& t = line.text;
    qsizetype i = 0;
    while (i < t.size() && isIniBlank(t[i]))
        ++i;
    if (i >= t.size()) return;
    if (t[i] == u'[') {
        qsizetype close = t.indexOf(u']', i + 1);
        line.kind = Kind::Section;
        line.name = trimIni(QStringView(t).mid(i + 1, (close < 0 ? t.size() : close) - i - 1));
        return;
    }
    if (t[i] == u';') return;
    qsizetype eq = t.indexOf(u'=', i);
    if (eq < 0) return;
    QString name = trimIni(QStringView(t).mid(i, eq - i));
    if (name.isEmpty()) return;
    line.kind = Kind::Key;
    line.name = name;
    line.valuePos = eq + 1;
}

void IniDocument::parse(const QByteArray& bytes)
{
    lines_.clear();
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        qsizetype e = pos;
        while (e < n && bytes[e] != '\r' && bytes[e] != '\n')
            ++e;
        Line line;
        line.raw = bytes.mid(pos, e - pos);
        line.text = fromSjis(line.raw);
        if (e < n) {
            if (bytes[e] == '\r' && e + 1 < n && bytes[e + 1] == '\n')
                line.eol = CrLf;
            else
                line.eol = QByteArray(1, bytes[e]);
        }
        pos = e + line.eol.size();
        classify(line);
        lines_.push_back(std::move(line));
    }
}

QByteArray IniDocument::serialize() const
{
    QByteArray out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += l.eol;
    }
    return out;
}

IniDocument::Line IniDocument::newLine(const QString& text)
{
    Line l;
    l.text = text;
    l.raw = toSjis(text);
    l.eol = CrLf;
    classify(l);
    return l;
}

void IniDocument::clear()
{
    lines_.clear();
}

qsizetype IniDocument::findSection(const QString& section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && sameName(lines_[i].name, section))
            return static_cast<qsizetype>(i);
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < static_cast<qsizetype>(lines_.size()) && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

qsizetype IniDocument::findKey(qsizetype header, const QString& key) const
{
    if (header < 0) return -1;
    const qsizetype end = sectionEnd(header);
    const QString k = trimIni(key);
    for (qsizetype i = header + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Key && sameName(lines_[i].name, k)) return i;
    return -1;
}

bool IniDocument::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniDocument::valueExists(const QString& section, const QString& key) const
{
    return findKey(findSection(section), key) >= 0;
}

QString IniDocument::value(const QString& section, const QString& key) const
{
    qsizetype i = findKey(findSection(section), key);
    if (i < 0) return QString();
    // Blanks around the value are not part of it, as a hand-edited "key = value" means.
    QString v = trimIni(QStringView(lines_[i].text).mid(lines_[i].valuePos));
    if (v.isNull()) v = QStringLiteral(""); // present but empty: not the same as absent
    return v;
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sec = oneLine(section);
    const QString k = trimIni(oneLine(key));
    const QString v = oneLine(value);
    if (k.isEmpty()) return false;
    auto makeKeyLine = [&] { return newLine(k + u'=' + v); };
    qsizetype h = findSection(sec);
    if (h < 0) {
        if (!lines_.empty() && lines_.back().eol.isEmpty()) lines_.back().eol = CrLf;
        lines_.push_back(newLine(u'[' + sec + u']'));
        lines_.push_back(makeKeyLine());
        return true;
    }
    qsizetype i = findKey(h, k);
    if (i >= 0) {
        Line& l = lines_[i];
        if (trimIni(QStringView(l.text).mid(l.valuePos)) == v) return false;
        l.text = l.text.left(l.valuePos) + v;
        // The key and its "=" keep their bytes; only the value is written anew. No
        // double-byte character holds the byte of "=", so its first byte is the
        // first "=" of the text.
        l.raw = l.raw.left(l.raw.indexOf('=') + 1) + toSjis(v);
        return true;
    }
    // New key: after the section's last non-blank line, so that blank lines
    // separating it from the next section stay where they are.
    qsizetype at = sectionEnd(h);
    while (at - 1 > h && trimIni(lines_[at - 1].text).isEmpty())
        --at;
    if (lines_[at - 1].eol.isEmpty()) lines_[at - 1].eol = CrLf;
    lines_.insert(lines_.begin() + at, makeKeyLine());
    return true;
}

bool IniDocument::eraseSection(const QString& section)
{
    bool changed = false;
    for (qsizetype h = findSection(section); h >= 0; h = findSection(section)) {
        lines_.erase(lines_.begin() + h, lines_.begin() + sectionEnd(h));
        changed = true;
    }
    return changed;
}

bool IniDocument::deleteKey(const QString& section, const QString& key)
{
    const qsizetype h = findSection(section);
    bool changed = false;
    for (qsizetype i = findKey(h, key); i >= 0; i = findKey(h, key)) {
        lines_.erase(lines_.begin() + i);
        changed = true;
    }
    return changed;
}

QStringList IniDocument::sectionNames() const
{
    QStringList out;
    for (const Line& l : lines_)
        if (l.kind == Kind::Section && !out.contains(l.name, Qt::CaseInsensitive)) out << l.name;
    return out;
}

QStringList IniDocument::keyNames(const QString& section) const
{
    QStringList out;
    const qsizetype h = findSection(section);
    if (h < 0) return out;
    for (qsizetype i = h + 1, end = sectionEnd(h); i < end; ++i)
        if (lines_[i].kind == Kind::Key && !out.contains(lines_[i].name, Qt::CaseInsensitive))
            out << lines_[i].name;
    return out;
}

QStringList IniDocument::sectionValues(const QString& section) const
{
    QStringList out;
    for (const QString& k : keyNames(section))
        out << k + u'=' + value(section, k);
    return out;
}

int IniDocument::unreadableLineCount() const
{
    int n = 0;
    for (const Line& l : lines_) {
        if (l.kind != Kind::Other) continue;
        const QString t = trimIni(l.text);
        if (!t.isEmpty() && !t.startsWith(u';')) ++n;
    }
    return n;
}

} // namespace zelvar::platform

using zelvar::platform::EIniFileError;

bool parseIniInteger(const QString& text, int& value)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool neg = false;
    if (t[0] == u'-' || t[0] == u'+') {
        neg = t[0] == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 0x80) && !(base == 16 && isxdigit(c.toLatin1()))) return false;
    bool ok = false;
    if (base == 16) {
        if (t.size() > 8) return false;
        quint32 u = t.toUInt(&ok, 16);
        if (!ok) return false;
        value = static_cast<int>(neg ? 0u - u : u);
        return true;
    }
    qlonglong v = t.toLongLong(&ok, 10);
    if (!ok) return false;
    if (neg) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

TCustomIniFile::TCustomIniFile(const QString& fileName) : fileName_(fileName) {}

TCustomIniFile::~TCustomIniFile() = default;

namespace zelvar::platform {
namespace {

std::atomic<int> diskWrites{0};

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

QString temporaryPattern(const QFileInfo& target)
{
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX");
}

} // namespace

void replaceFileContents(const QString& fileName, const QByteArray& bytes, bool sync)
{
    auto fail = [&fileName](const QString& why) {
        throw EIniFileError(
            QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, why).toStdString());
    };
    auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    const QByteArray target = QFile::encodeName(fileName);
    struct stat old = {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) fail(QStringLiteral("同じ名前のフォルダがあります"));
    ++diskWrites;
    // A new file beside the old one, renamed over it: a failed write never leaves
    // half a file behind. Plain system calls: this runs for every save at exit.
    QByteArray tmpName = QFile::encodeName(temporaryPattern(QFileInfo(fileName)));
    const int fd = ::mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd >= 0) {
        auto discard = [&](const QString& why) {
            ::close(fd);
            ::unlink(tmpName.constData());
            fail(why);
        };
        if (!writeAll(fd, bytes)) discard(systemError());
        if (sync) ::fsync(fd);
        // The new file takes the old one's permissions; a new one stays the owner's.
        if (exists) ::fchmod(fd, old.st_mode & 07777);
        if (::close(fd) != 0) {
            const QString why = systemError();
            ::unlink(tmpName.constData());
            fail(why);
        }
        if (::rename(tmpName.constData(), target.constData()) != 0) {
            const QString why = systemError();
            ::unlink(tmpName.constData());
            fail(why);
        }
        return;
    }
    // A folder that takes no new files: write the file in place.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        fail(f.errorString());
    if (sync) ::fsync(f.handle());
}

namespace {

QByteArray readIniBytes(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The open batches, by absolute file name.
struct Batch {
    IniDocument doc;
    QByteArray onDisk; // the file's bytes as read at the start or last written
    int depth = 0;
    bool dirty = false;
};

std::mutex& batchLock()
{
    static std::mutex m;
    return m;
}

std::map<QString, Batch>& batches()
{
    static std::map<QString, Batch> b;
    return b;
}

QString batchKey(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

// The document of the open batch on the file, copied into doc; false without one.
bool readFromBatch(const QString& fileName, IniDocument& doc)
{
    std::lock_guard g(batchLock());
    auto it = batches().find(batchKey(fileName));
    if (it == batches().end()) return false;
    doc = it->second.doc;
    return true;
}

bool inBatch(const QString& fileName)
{
    std::lock_guard g(batchLock());
    return batches().count(batchKey(fileName)) != 0;
}

bool writeToBatch(const QString& fileName, const IniDocument& doc)
{
    std::lock_guard g(batchLock());
    auto it = batches().find(batchKey(fileName));
    if (it == batches().end()) return false;
    it->second.doc = doc;
    it->second.dirty = true;
    return true;
}

} // namespace

IniWriteBatch::IniWriteBatch(const QString& fileName) : key_(batchKey(fileName))
{
    std::lock_guard g(batchLock());
    Batch& b = batches()[key_];
    if (b.depth++ == 0) {
        b.onDisk = readIniBytes(key_);
        b.doc.parse(b.onDisk);
    }
}

IniWriteBatch::~IniWriteBatch()
{
    try {
        commit();
    } catch (const EIniFileError&) {
        // The caller that wants to know calls commit itself.
    }
    std::lock_guard g(batchLock());
    auto it = batches().find(key_);
    if (it != batches().end() && --it->second.depth == 0) batches().erase(it);
}

void IniWriteBatch::commit()
{
    QByteArray bytes;
    {
        std::lock_guard g(batchLock());
        auto it = batches().find(key_);
        if (it == batches().end() || it->second.depth != 1 || !it->second.dirty) return;
        bytes = it->second.doc.serialize();
        it->second.dirty = false;
        // Values written back as they were leave the file alone: replacing a file
        // costs the file system a flush of the new one.
        if (bytes == it->second.onDisk) return;
    }
    // Not synced: the rename keeps the file whole when the process ends midway, and
    // a sync here made every exit wait for the disk.
    replaceFileContents(key_, bytes, false);
    std::lock_guard g(batchLock());
    auto it = batches().find(key_);
    if (it != batches().end()) it->second.onDisk = bytes;
}

int removeStaleIniTemporaries(const QString& fileName, int minAgeSeconds)
{
    const QFileInfo target(fileName);
    const QString prefix = QStringLiteral(".") + target.fileName() + QStringLiteral(".");
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-minAgeSeconds);
    int removed = 0;
    const QFileInfoList entries =
        target.absoluteDir().entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink() || e.fileName().size() != prefix.size() + 6 || e.lastModified() > limit) continue;
        if (QFile::remove(e.absoluteFilePath())) ++removed;
    }
    return removed;
}

int unreadableIniLines(const QString& fileName)
{
    IniDocument doc;
    if (!readFromBatch(fileName, doc)) doc.parse(readIniBytes(fileName));
    return doc.unreadableLineCount();
}

int iniDiskWriteCount()
{
    return diskWrites;
}

} // namespace zelvar::platform

using zelvar::platform::IniWriteBatch;

void TCustomIniFile::loadFromDisk() const
{
    if (zelvar::platform::readFromBatch(fileName_, doc_)) return;
    doc_.parse(zelvar::platform::readIniBytes(fileName_));
}

void TCustomIniFile::saveToDisk(bool sync) const
{
    if (zelvar::platform::writeToBatch(fileName_, doc_)) return;
    zelvar::platform::replaceFileContents(fileName_, doc_.serialize(), sync);
}

QString TCustomIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    beforeAccess();
    QString v = doc_.value(section, ident);
    return v.isNull() ? def : v;
}

void TCustomIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    beforeAccess();
    if (doc_.setValue(section, ident, value)) afterChange();
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    int v = 0;
    return parseIniInteger(ReadString(section, ident, QString()), v) ? v : def;
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCustomIniFile::ReadSection(const QString& section, QStringList& strings) const
{
    beforeAccess();
    strings = doc_.keyNames(section);
}

void TCustomIniFile::ReadSections(QStringList& strings) const
{
    beforeAccess();
    strings = doc_.sectionNames();
}

void TCustomIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    beforeAccess();
    strings = doc_.sectionValues(section);
}

bool TCustomIniFile::SectionExists(const QString& section) const
{
    beforeAccess();
    return doc_.sectionExists(section);
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const
{
    beforeAccess();
    return doc_.valueExists(section, ident);
}

void TCustomIniFile::EraseSection(const QString& section)
{
    beforeAccess();
    if (doc_.eraseSection(section)) afterChange();
}

void TCustomIniFile::DeleteKey(const QString& section, const QString& ident)
{
    beforeAccess();
    if (doc_.deleteKey(section, ident)) afterChange();
}

TIniFile::TIniFile(const QString& fileName) : TCustomIniFile(fileName) {}

void TIniFile::beforeAccess() const
{
    loadFromDisk();
}

void TIniFile::afterChange()
{
    saveToDisk(false);
}

void TIniFile::UpdateFile()
{
    // Every change is already in the file (or in the open batch, which writes it
    // with a sync); make sure it has reached the disk.
    if (zelvar::platform::inBatch(FileName())) return;
    QFile f(FileName());
    if (f.open(QIODevice::ReadOnly)) ::fsync(f.handle());
}

TMemIniFile::TMemIniFile(const QString& fileName) : TCustomIniFile(fileName)
{
    loadFromDisk();
}

void TMemIniFile::UpdateFile()
{
    saveToDisk(true);
    modified_ = false;
}

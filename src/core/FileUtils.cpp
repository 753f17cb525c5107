/*
 * Gathers helpers that put Qt and system calls behind small functions with plain results. Failures
 * reach the caller in three ways: the sniffing and dump functions throw EFOpenError, several file
 * and folder functions show an error box and return false or an empty text, and the others just
 * return a value. Many build on each other: the backup rename uses the free-name search, the
 * picture test uses the binary test, and paths are joined through IncludeBackslash. Nearly all
 * keep no state between calls; the exception is the single-instance test, which holds its lock
 * files in a static map.
 */
#include "FileUtils.h"

#include "StrUtils.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLockFile>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QProcess>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <cmath>
#include <map>
#include <memory>
#include <sys/file.h>

using namespace zelvar::platform;

namespace {

// Returns fewer than count bytes when the file is shorter, so callers must not index the result
// blindly.
QByteArray readHead(const QString& fileName, qint64 count)
{
    QFile f(fileName);
    if (!zelvar::platform::openRegularFile(f))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。").arg(fileName).toStdString());
    return f.read(count);
}

void errorBox(const QString& text)
{
    messageBox(text, QStringLiteral("エラー"), MB_OK | MB_ICONERROR);
}

// Appends blanks so that a text of at most width characters becomes width + 1 long.
QString padRightTo(const QString& text, int width)
{
    // The extra blank keeps a gap even at full width: 48 characters with width 50 get 3 blanks and
    // become 51. Text already longer than width is returned as it is.
    return text.size() > width ? text : text + QString(width - text.size() + 1, u' ');
}

// Splits text at CR LF, LF or CR.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    // A break at the very end adds no empty last line, while empty lines in between are kept: "a",
    // CR LF, CR LF, "b", LF gives "a", "" and "b".
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines << text.mid(from, i - from);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        from = i + 1;
    }
    if (from < text.size()) lines << text.mid(from);
    return lines;
}

// Runs fn on every byte of the text's Shift-JIS form.
QString shiftBytes(const QString& text, int delta)
{
    QByteArray b = toSjis(text);
    // The cast back to char wraps at the byte limits: 0xFF plus 1 becomes 0x00, and 0x00 minus 1
    // becomes 0xFF. No byte value is lost, so the opposite delta restores the bytes.
    for (char& c : b)
        c = static_cast<char>(static_cast<unsigned char>(c) + delta);
    return fromSjis(b);
}

} // namespace

int GetGraphicFileKind(const QString& fileName)
{
    // Text is ruled out first, so a text that happens to begin with "BM" is not taken for a
    // bitmap. An empty file also ends here as 3.
    if (!IsBinaryFile(fileName)) return 3;
    QByteArray head = readHead(fileName, 10);
    // Fills short files up to the ten bytes tested below; 0xFF can match neither the zeros nor
    // "JFIF".
    while (head.size() < 10)
        head += '\xFF';
    const auto zero4 = [&](int from) { return head.mid(from, 4) == QByteArray(4, '\0'); };
    // Bytes 6 to 9 are the reserved fields of a bitmap header, normally zero.
    if (head.startsWith("BM") && zero4(6)) return 2;
    // Only JPEG files with a leading JFIF segment match; one that starts with an Exif segment
    // gives 0.
    if (head.startsWith("\xFF\xD8\xFF\xE0") && head.mid(6, 4) == "JFIF") return 1;
    return 0;
}

bool IsBinaryFile(const QString& fileName)
{
    for (char ch : readHead(fileName, 255)) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the first
        // comparison, making Japanese text look binary.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x13)) return true;
    }
    return false;
}

void HexDumpFile(const QString& fileName, QStringList& lines)
{
    QFile f(fileName);
    if (!zelvar::platform::openRegularFile(f))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。").arg(fileName).toStdString());
    const QByteArray data = f.readAll();
    QStringList out;
    out.reserve(data.size() / 16 + 1);
    for (qsizetype pos = 0; pos < data.size(); pos += 16) {
        QString hex, chars;
        // The upper bound shortens the last row when the size is not a multiple of 16.
        for (qsizetype i = pos; i < qMin(pos + 16, data.size()); ++i) {
            const auto c = static_cast<unsigned char>(data[i]);
            hex += QStringLiteral("%1 ").arg(c, 2, 16, QLatin1Char('0')).toUpper();
            chars += (c >= 32 && c <= 126) ? QChar(c) : QChar(u'.');
        }
        // A full row has 48 hexadecimal characters, so padding puts the character column at offset
        // 51 in each row, including a short last one.
        out << TrimRightSpaces(padRightTo(hex, 50) + chars);
    }
    // Assigned only at the end, so the caller's list is unchanged when opening throws.
    lines = out;
}

bool ConfirmForceFolder(const QString& displayText, const QString& folder)
{
    // An existing folder also gives false, so a false result does not mean that the folder is
    // missing.
    if (QFileInfo(folder).isDir()) {
        errorBox(QStringLiteral("フォルダ [%1] は、すでに存在します！").arg(displayText));
        return false;
    }
    if (messageBox(QStringLiteral("フォルダ [%1] は存在しません。新規に作成しますか？").arg(displayText),
                   QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // mkpath creates missing parent folders too. It fails when a plain file already has the name.
    if (!QDir().mkpath(folder)) {
        errorBox(QStringLiteral("フォルダを作成できません！"));
        return false;
    }
    return true;
}

QString IncludeBackslash(const QString& path)
{
    // Adding "/" to an empty path would turn a relative name into one at the root.
    if (path.isEmpty() || path.endsWith(u'/')) return path;
    return path + u'/';
}

QString ReplaceFileExt(const QString& fileName, const QString& extension)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot counts only after the last slash: "a.b/c" with "txt" becomes "a.b/c.txt", not "a.txt".
    // The extension is passed without its dot.
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    return stem + u'.' + extension;
}

QString ExtractFileBaseName(const QString& fileName)
{
    QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes: "x.tar.gz" gives "x.tar". A name whose only dot comes first,
    // such as ".profile", gives an empty text.
    return dot >= 0 ? name.left(dot) : name;
}

QString GetBackupFileName(const QString& fileName)
{
    // The name is only looked up, not created, so the caller should use it at once.
    for (int n = 1; n <= 99; ++n) {
        const QString name = fileName + QStringLiteral(".~%1~").arg(n);
        if (!QFileInfo::exists(name)) return name;
    }
    errorBox(QStringLiteral("バックアップ・ファイルを作成できません！"));
    return QString();
}

bool RenameToBackup(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) return false;
    const QString backup = GetBackupFileName(fileName);
    if (backup.isEmpty()) return false;
    // QFile::rename does not overwrite, so the result is false if the backup name has been taken
    // in the meantime.
    return QFile::rename(fileName, backup);
}

bool LoadTextFileShared(const QString& fileName, QStringList& lines)
{
    QFile f(fileName);
    if (!zelvar::platform::openRegularFile(f)) {
        errorBox(QStringLiteral("ファイルの読込(TFileStreamのインスタンスを作成)に失敗しました！"));
        return false;
    }
    lines = splitLines(zelvar::platform::decodeText(f.readAll()));
    return true;
}

bool IsFileLocked(const QString& fileName)
{
    QFile f(fileName);
    // Opening fails for a missing file as well, so true does not prove that another program holds
    // it.
    if (!f.open(QIODevice::ReadOnly)) return true;
    // Another holder of an exclusive or shared lock keeps the file "in use".
    if (flock(f.handle(), LOCK_EX | LOCK_NB) != 0) return true;
    // The lock was taken only as a test and is given back, so the answer describes this moment.
    // flock is advisory: programs that open the file without locking it go unnoticed.
    flock(f.handle(), LOCK_UN);
    return false;
}

void ListFiles(const QString& mask, int attributes, QStringList& names)
{
    names.clear();
    const qsizetype slash = mask.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? mask.left(slash + 1) : QStringLiteral("./");
    QString pattern = mask.mid(slash + 1);
    // For Qt "*.*" matches only names that contain a dot; the change to "*" lets it find names
    // without an extension too.
    if (pattern.isEmpty() || pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    QDir dir(folder);
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot | QDir::CaseSensitive;
    // With the flag off, Qt ignores case in the pattern, so "*.sql" also finds "A.SQL".
    filters &= ~QDir::CaseSensitive;
    // Dirs, unlike AllDirs, applies the pattern to folder names as well.
    if (attributes & faDirectory) filters |= QDir::Dirs;
    if (attributes & faHidden) filters |= QDir::Hidden;
    if (attributes & faSysFile) filters |= QDir::System;
    const QFileInfoList entries = dir.entryInfoList({pattern}, filters, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& fi : entries)
        names << (fi.isDir() ? fi.fileName() + u'/' : fi.fileName());
}

QString GetTempFolder()
{
    return IncludeBackslash(QDir::tempPath());
}

QString GetSpecialFolder(int csidl)
{
    QString path;
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case CSIDL_STARTUP:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart");
        break;
    case CSIDL_PROGRAMS:
        path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case CSIDL_WINDOWS:
        path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        break;
    default:
        break;
    }
    // The length test keeps the root folder "/" from being reduced to nothing.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool CreateShortcut(const QString& target, const QString& folder)
{
    const QFileInfo fi(target);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing launcher as it was.
    QSaveFile f(IncludeBackslash(folder) + ExtractFileBaseName(target) + QStringLiteral(".desktop"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Exec quoting of the desktop entry format: the path in double quotes with
    // ", `, $ and \ escaped.
    QString exec = fi.absoluteFilePath();
    // The backslash must come first; otherwise those added for the other characters would be
    // doubled: a$b has to become a\$b, not a\\$b.
    for (const char* c : {"\\", "\"", "`", "$"})
        exec.replace(QLatin1String(c), QStringLiteral("\\") + QLatin1String(c));
    // One arg call with three texts fills the places together, so a "%2" inside a file name is not
    // replaced.
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\"\nPath=%3\n")
                              .arg(ExtractFileBaseName(target), exec, fi.absolutePath());
    return f.write(entry.toUtf8()) >= 0 && f.commit();
}

bool IsInternetConnected()
{
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        const auto r = QNetworkInformation::instance()->reachability();
        // An unknown state falls through to the interface test below. Known states short of
        // Online, such as a local network only, give false.
        if (r != QNetworkInformation::Reachability::Unknown)
            return r == QNetworkInformation::Reachability::Online;
    }
    // Without a backend: an interface that is up, not the loopback, with an address.
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        const auto flags = ni.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning) &&
            !(flags & QNetworkInterface::IsLoopBack) && !ni.addressEntries().isEmpty())
            return true;
    }
    return false;
}

bool GetSmallFileIcon(const QString& fileName, QIcon& icon)
{
    if (fileName.isEmpty()) return false;
    QFileIconProvider provider;
    icon = provider.icon(QFileInfo(fileName));
    return !icon.isNull();
}

qint64 GetScreenColorCount()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 24;
    // A depth of 24 gives 16777216 and 32 gives 4294967296, which already outgrows 32 bits. From
    // 63 on the shift would overflow the signed result, hence the cap.
    return depth >= 63 ? std::numeric_limits<qint64>::max() : (qint64(1) << depth);
}

void DisableCloseButton(QWidget* window)
{
    if (!window) return;
    // Changing a window flag makes Qt hide the widget, so a window already on screen has to be
    // shown again by the caller.
    window->setWindowFlag(Qt::WindowCloseButtonHint, false);
}

QString MailToText(const QString& address, const QString& subject, const QString& cc, const QString& bcc,
                   const QString& body)
{
    // Each part ends in "&" because Body always follows: "mailto:A?subject=S&cc=C&Body=T".
    QString text = QStringLiteral("mailto:") + address + u'?' + QStringLiteral("subject=") + subject + u'&';
    if (!cc.isEmpty()) text += QStringLiteral("cc=") + cc + u'&';
    if (!bcc.isEmpty()) text += QStringLiteral("bcc=") + bcc + u'&';
    QString b = body;
    b.replace(QLatin1String("\r\n"), QLatin1String("%0D%0A"));
    return text + QStringLiteral("Body=") + b;
}

bool SendMailTo(const QString& address, const QString& subject, const QString& cc, const QString& bcc,
                const QString& body)
{
    // True means only that the link was handed to a mail program, not that a mail was sent.
    return QDesktopServices::openUrl(QUrl(MailToText(address, subject, cc, bcc, body), QUrl::TolerantMode));
}

int ShellExecuteWait(QWidget* owner, const QString& file, const QString& parameters, const QString& folder,
                     int showCommand)
{
    const QFileInfo fi(file);
    if (fi.isFile() && fi.isExecutable()) {
        const QStringList args = QProcess::splitCommand(parameters);
        // startDetached returns as soon as the program has started or failed to start; its end is
        // not awaited.
        return QProcess::startDetached(fi.absoluteFilePath(), args, folder) ? 33 : 2;
    }
    if (!fi.exists() && !file.contains(QLatin1String("://"))) {
        // A program named without its folder, perhaps with arguments ("xterm -e top"),
        // is looked for on the search path.
        QStringList args = QProcess::splitCommand(file);
        // takeFirst leaves only the arguments in the list: "xterm -e top" looks up xterm and keeps
        // "-e" and "top", with the separate parameters added after them.
        const QString program = args.isEmpty() ? QString() : QStandardPaths::findExecutable(args.takeFirst());
        if (program.isEmpty()) return 2;
        args << QProcess::splitCommand(parameters);
        return QProcess::startDetached(program, args, folder) ? 33 : 2;
    }
    // Existing folders and files that are not executable are opened as documents here; parameters
    // and folder play no part on this route.
    const QUrl url = fi.exists() ? QUrl::fromLocalFile(fi.absoluteFilePath()) : QUrl(file);
    return QDesktopServices::openUrl(url) ? 42 : 31;
}

int MeasureTextWidth(QWidget* window, const QString& text, const QFont& font)
{
    const QFontMetrics fm(font);
    int width = fm.horizontalAdvance(text);
    if (!text.isEmpty()) {
        const int bearing = fm.rightBearing(text.back());
        // A negative bearing means the last glyph reaches past its advance, so subtracting it
        // widens the result: 40 with a bearing of -2 gives 42.
        if (bearing < 0) width -= bearing;
    }
    return width;
}

bool SetEnvVar(const QString& name, const QString& value)
{
    return qputenv(name.toLocal8Bit(), value.toLocal8Bit());
}

bool IsAlreadyRunning(const QString& mutexName)
{
    // The named locks this process holds, kept until it ends.
    static std::map<QString, std::unique_ptr<QLockFile>> held;
    // A second call with the same name in this process also gives true, so the test should be made
    // once per name.
    if (held.count(mutexName)) return true;
    QString safe = mutexName;
    // A "/" would otherwise point into another folder. Names that differ only in replaced
    // characters share one lock file.
    for (QChar& c : safe)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.') c = u'_';
    auto lock =
        std::make_unique<QLockFile>(IncludeBackslash(QDir::tempPath()) + safe + QStringLiteral(".lock"));
    // Zero turns off expiry by age; with Qt's default of 30 seconds, the lock of a long-running
    // holder could be judged stale.
    lock->setStaleLockTime(0);
    // Does not wait. A lock file that cannot be created also counts as already running.
    if (!lock->tryLock(0)) return true;
    // Destroying a QLockFile releases its lock, so it has to move into the static map before the
    // function returns.
    held.emplace(mutexName, std::move(lock));
    return false;
}

double RoundDecimal(int decimals, double value)
{
    // Negative decimals count as 0.
    const double scale = std::pow(10.0, qBound(0, decimals, 255));
    double v = value * scale;
    // Moving half a unit away from zero before cutting rounds both signs alike: 0.125 with 2
    // decimals goes 12.5, 13, 0.13, and -2.5 with 0 decimals gives -3.
    v = std::trunc(value > 0 ? v + 0.5 : v - 0.5);
    const double r = v / scale;
    // Turns a negative zero into plain zero; -0.001 with 2 decimals would otherwise keep its sign
    // and could print as "-0".
    return r == 0 ? 0.0 : r;
}

bool IsValidDate(const QString& text)
{
    TDateTime v = 0;
    return TryStrToDate(text, v);
}

QString ScrambleText(const QString& text)
{
    // Works on bytes, not characters: "AB" becomes "BC", while both bytes of a Japanese character
    // move and may form a different one.
    return shiftBytes(text, 1);
}

QString UnscrambleText(const QString& text)
{
    return shiftBytes(text, -1);
}

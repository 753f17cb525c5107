/*
 * Seals short texts under a secretbox key that is read from the key file on every call, and opens
 * them again. protect and unprotect both take one process-wide mutex, check that libsodium has
 * started, fetch the key through loadKey and wipe their copy of it after use. Of the two, just
 * protect lets loadKey create or replace the file. Failures leave a message in a shared error text
 * and a replaced key file leaves a shared notice, for lastError and takeNotice to hand out. The
 * helpers in the unnamed namespace do not lock, so their callers must hold the mutex.
 */
#include "DataProtection.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zelvar::platform {

namespace {

// Stored values carry this text, so changing it makes them fail both isProtected and unprotect.
const QString kMarker = QStringLiteral("*ZDP1*");
constexpr auto kBase64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Guards the shared texts below and the work on the key file. The mutex is not recursive: a public
// method that holds it must call currentKeyPath, not keyFilePath.
std::mutex& lock()
{
    static std::mutex m;
    return m;
}

QString& overridePath()
{
    static QString p;
    return p;
}

// A success does not clear this text, so it tells something just after a call that failed.
QString& errorText()
{
    static QString e;
    return e;
}

// Holds one notice; a second one replaces a first that nobody has taken.
QString& noticeText()
{
    static QString n;
    return n;
}

bool sodiumReady()
{
    // sodium_init gives 0 on the first start, 1 when already started and -1 on failure. The static
    // keeps the first answer for the life of the process.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString defaultKeyPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Zelvar/telo.key");
}

QString currentKeyPath()
{
    return overridePath().isEmpty() ? defaultKeyPath() : overridePath();
}

// Reads errno, so it must come right after the failed system call, before anything else can change
// it.
QString systemError(const char* what, const QString& path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Reads an existing key file. Gives an empty array when there is none (errno ENOENT)
// and sets the error text on any other failure.
QByteArray readKey(const QString& path, bool* missing)
{
    *missing = false;
    const QByteArray native = QFile::encodeName(path);
    // With O_NOFOLLOW a symbolic link in the last place of the path fails with an error other than
    // ENOENT, so it counts as unusable, not as missing.
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            *missing = true;
        else
            errorText() = systemError("cannot open key file", path);
        return {};
    }
    struct stat st {};
    QByteArray key;
    // The open descriptor is examined, not the path, so the file checked is the file read. A
    // folder can be opened for reading and is refused here; so is a file one byte too short or too
    // long.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == crypto_secretbox_KEYBYTES) {
        // The key is the user's alone: take back any rights that others were given.
        if ((st.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
        key.resize(crypto_secretbox_KEYBYTES);
        ssize_t got = ::read(fd, key.data(), key.size());
        // The array is cleared on a short read because callers take an empty key as the sign of
        // failure.
        if (got != key.size()) {
            errorText() = systemError("cannot read key file", path);
            key.clear();
        }
    } else {
        errorText() = QStringLiteral("key file is not usable: %1").arg(path);
    }
    ::close(fd);
    return key;
}

// Creates a new key file with a fresh random key, mode 0600. The file is written
// under a temporary name and linked into place, so a second process racing us
// either sees no file or a whole one.
QByteArray createKey(const QString& path)
{
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    // A folder that already exists keeps its mode; just one made here is set to 0700.
    if (!dir.exists()) {
        if (!dir.mkpath(QStringLiteral(".")))
            errorText() = QStringLiteral("cannot create the folder of the key file: %1").arg(dir.path());
        else
            ::chmod(QFile::encodeName(dir.path()).constData(), S_IRWXU);
    }
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());

    const QString tmp = path + QStringLiteral(".%1.tmp").arg(::getpid());
    const QByteArray nativeTmp = QFile::encodeName(tmp);
    int fd = ::open(nativeTmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    S_IRUSR | S_IWUSR);
    if (fd < 0) {
        errorText() = systemError("cannot create key file", path);
        return {};
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR); // independent of the umask
    // The data is forced to disk before the link below gives the file its real name.
    const bool written = ::write(fd, key.constData(), key.size()) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        errorText() = systemError("cannot write key file", path);
        ::unlink(nativeTmp.constData());
        return {};
    }
    // link fails with EEXIST when the name is taken, where rename would silently replace a key
    // that another process may already have sealed with.
    const int linked = ::link(nativeTmp.constData(), QFile::encodeName(path).constData());
    // The unlink that follows may change errno.
    const int linkErrno = errno;
    ::unlink(nativeTmp.constData());
    if (linked != 0) {
        if (linkErrno == EEXIST) { // another process was first: use its key
            bool missing = false;
            return readKey(path, &missing);
        }
        errno = linkErrno;
        errorText() = systemError("cannot create key file", path);
        return {};
    }
    return key;
}

// Moves a damaged key file (or whatever holds its name) aside, keeping it for the
// user; gives the new name, or an empty text when it cannot be moved.
QString moveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    // exists() follows links and is false for a dangling one, hence the second test. The first
    // clash within the same second gets the ending "-2", the next "-3".
    for (int n = 2; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        errorText() = systemError("cannot move the damaged key file aside", path);
        return QString();
    }
    return aside;
}

// Gives the key, which the caller must wipe, or an empty array with the error text set.
QByteArray loadKey(bool create)
{
    const QString path = currentKeyPath();
    bool missing = false;
    QByteArray key = readKey(path, &missing);
    if (!key.isEmpty()) return key;
    if (!create) {
        if (missing) errorText() = QStringLiteral("no key file: %1").arg(path);
        return key;
    }
    QString aside;
    if (!missing) {
        // The bad file has to go first: createKey would otherwise meet EEXIST and read the same
        // file again.
        aside = moveAside(path);
        if (aside.isEmpty()) return {};
    }
    key = createKey(path);
    if (key.isEmpty()) return key;
    // Only a key that reads back as written seals anything.
    QByteArray again = readKey(path, &missing);
    // A failed read gives an empty array, which differs from the new key as well.
    const bool same = again == key;
    sodium_memzero(again.data(), again.size());
    if (!same) {
        sodium_memzero(key.data(), key.size());
        errorText() = QStringLiteral("the new key file cannot be read back: %1").arg(path);
        return {};
    }
    if (!aside.isEmpty())
        noticeText() = QStringLiteral("パスワードを保護する鍵ファイル ( %1 ) が壊れていて読めないため、"
                                      "新しい鍵ファイルを作成しました。\r\n"
                                      "元のファイルは %2 として残しました。\r\n"
                                      "元の鍵で保護されていたパスワードは、もう一度入力して下さい。")
                           .arg(path, aside);
    return key;
}

} // namespace

QString DataProtection::keyFilePath()
{
    std::lock_guard g(lock());
    return currentKeyPath();
}

void DataProtection::setKeyFilePath(const QString& path)
{
    std::lock_guard g(lock());
    overridePath() = path;
}

// Looks at the prefix alone, so a clear text that happens to start with the marker also counts as
// protected.
bool DataProtection::isProtected(const QString& text)
{
    return text.startsWith(kMarker);
}

std::optional<QString> DataProtection::protect(const QString& plain)
{
    // Returns before loadKey, so an empty text does not bring a key file into being.
    if (plain.isEmpty()) return QString();
    std::lock_guard g(lock());
    if (!sodiumReady()) {
        errorText() = QStringLiteral("the crypto library cannot start");
        return std::nullopt;
    }
    QByteArray key = loadKey(true);
    if (key.isEmpty()) return std::nullopt;
    const QByteArray message = plain.toUtf8();
    // The layout is nonce (24 bytes), MAC (16), then the encrypted text. "abc" gives 43 bytes, 58
    // base64 characters and, with the marker, 64 characters.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A fresh nonce for each call makes the same text seal differently every time, so protected
    // values cannot be compared for equality. Reusing a nonce under one key would break the
    // secrecy of secretbox.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()), message.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), key.size());
    return kMarker + QString::fromLatin1(box.toBase64(kBase64Options));
}

std::optional<QString> DataProtection::unprotect(const QString& text)
{
    if (text.isEmpty()) return QString();
    std::lock_guard g(lock());
    if (!text.startsWith(kMarker)) {
        errorText() = QStringLiteral("the value is not in the protected form");
        return std::nullopt;
    }
    if (!sodiumReady()) {
        errorText() = QStringLiteral("the crypto library cannot start");
        return std::nullopt;
    }
    // Without the abort option Qt skips invalid characters instead of reporting them.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.mid(kMarker.size()).toLatin1(), kBase64Options | QByteArray::AbortOnBase64DecodingErrors);
    // Anything shorter would make the sizes below negative. Exactly 40 bytes passes and stands for
    // an empty message.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        errorText() = QStringLiteral("the protected value is damaged");
        return std::nullopt;
    }
    // A new key could not open an existing value, so nothing is created or moved here.
    QByteArray key = loadKey(false);
    if (key.isEmpty()) return std::nullopt;
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const auto sealedSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(sealedSize - crypto_secretbox_MACBYTES, '\0');
    // The MAC is checked before decrypting. A wrong key and altered bytes fail alike, which is why
    // one message covers both.
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                              nonce + crypto_secretbox_NONCEBYTES, sealedSize, nonce,
                                              reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), key.size());
    if (rc != 0) {
        errorText() = QStringLiteral("the protected value was sealed under another key or is damaged");
        return std::nullopt;
    }
    QString plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), message.size());
    return plain;
}

QString DataProtection::lastError()
{
    std::lock_guard g(lock());
    return errorText();
}

// Counts a file that exists but may not be opened as damaged too. It goes through readKey, so it
// can replace the last error.
bool DataProtection::keyFileDamaged()
{
    std::lock_guard g(lock());
    bool missing = false;
    QByteArray key = readKey(currentKeyPath(), &missing);
    const bool damaged = key.isEmpty() && !missing;
    sodium_memzero(key.data(), key.size());
    return damaged;
}

QString DataProtection::takeNotice()
{
    std::lock_guard g(lock());
    return std::exchange(noticeText(), QString());
}

} // namespace zelvar::platform

#include "tools/ToolSession.h"

#include "oci/OCIErrors.h"
#include "oci/OCILoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zelvar::tools {

void writeConsole(std::FILE* to, const QString& text, components::ConsoleEncoding encoding)
{
    const QByteArray bytes = components::encodeConsoleText(text, encoding);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

void reserveHeapInLargePages()
{
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33) && defined(MADV_HUGEPAGE)
    constexpr size_t pad = size_t(32) << 20, large = size_t(2) << 20;
    // The tools' other threads (the server's watcher of its session table) allocate from this
    // heap too: a thread's own heap is a mapping of 64 MB made, with its protections, at its first
    // allocation or release (the watcher's comes at its end, when the tool logs off).
    mallopt(M_ARENA_MAX, 1);
    // The heap grows by the pad at a time and keeps it (room for addresses: a page is given only
    // where it is written); blocks of up to a few megabytes come from it too.
    if (mallopt(M_TOP_PAD, int(pad)) == 0 || mallopt(M_TRIM_THRESHOLD, int(2 * pad)) == 0 ||
        mallopt(M_MMAP_THRESHOLD, int(4 * large)) == 0)
        return;
    // A block larger than the room left at the heap's top makes the heap grow now.
    if (void* grow = std::malloc(mallinfo2().keepcost + 4096))
        std::free(grow);
    else
        return;
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const size_t room = mallinfo2().keepcost;
    if (room < 4 * large || room > end) return;
    // The top's room up to the first large page boundary is taken by a block kept for good (its
    // pages never written but the first), so that the blocks to come begin on a large page.
    // (asked for before the block is taken: the new top's first word, written then, would make
    // the first large page one of small pages)
    const uintptr_t top = end - room, from = (top + large - 1) & ~(large - 1);
    if (madvise(reinterpret_cast<void*>(from), (end & ~(large - 1)) - from, MADV_HUGEPAGE) != 0) return;
    if (from - top >= 64 && !std::malloc(from - top - 8)) return;
    // The first two large pages (what a start and a script of statements fill: about 3 MB) are
    // made now by a write: memory read before it is written would be given the shared page of
    // zeros, which a write then breaks into small pages again. (A zero is written: the heap's
    // fresh memory is taken to read as zeros, calloc clears none of it.) No more are made than a
    // run uses: a large page the system has to find anew (rather than one just given back) costs
    // tens of milliseconds.
    for (uintptr_t at = from; at < from + 2 * large && at + large <= end; at += large)
        *reinterpret_cast<volatile char*>(at) = 0;
#endif
}

void initToolProcess()
{
    // <program folder>/client/bin/<tool>. The system's link to this executable names it with
    // its links resolved, as the application's own path does, without a look at each folder
    // on the way (the application's path is made canonical a component at a time).
    QString programFolder;
    char exe[4096];
    if (const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
        length > 0 && size_t(length) < sizeof exe) {
        const QString path = QFile::decodeName(QByteArray(exe, length));
        if (path.startsWith(u'/') && !path.endsWith(QLatin1String(" (deleted)")))
            programFolder = path.section(u'/', 0, -4);
    }
    if (programFolder.isEmpty()) {
        QDir folder(QCoreApplication::applicationDirPath());
        folder.cdUp();
        folder.cdUp();
        programFolder = folder.absolutePath();
    }
    zelvar::oci::setProgramFolder(programFolder);
    // These tools speak to the embedded server only: a real client has its own tools.
    qunsetenv("ORACLE_HOME");
}

namespace {

// Splits at the first occurrence of sep outside double quotes; -1 when there is none.
qsizetype indexOutsideQuotes(const QString& text, QChar sep, bool last)
{
    bool quoted = false;
    qsizetype found = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == sep && !quoted) {
            found = i;
            if (!last) break;
        }
    }
    return found;
}

QString unquote(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) return t.mid(1, t.size() - 2);
    return t;
}

} // namespace

bool parseLogon(const QString& text, LogonDetails* logon, QString* error)
{
    *logon = LogonDetails();
    QString rest = text.simplified();
    // A trailing "AS SYSDBA" / "AS SYSOPER".
    const QStringList words = rest.split(u' ');
    if (words.size() >= 3 &&
        words.at(words.size() - 2).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
        const QString role = words.last().toUpper();
        if (role == QLatin1String("SYSDBA"))
            logon->mode = amSysDba;
        else if (role == QLatin1String("SYSOPER"))
            logon->mode = amSysOper;
        else {
            *error = QStringLiteral("invalid option: AS %1").arg(words.last());
            return false;
        }
        rest = words.mid(0, words.size() - 2).join(u' ');
    } else if (words.size() > 1) {
        *error = QStringLiteral("invalid logon: %1").arg(text.simplified());
        return false;
    }
    if (const qsizetype at = indexOutsideQuotes(rest, u'@', true); at >= 0) {
        logon->server = rest.mid(at + 1).trimmed();
        rest = rest.left(at);
    }
    if (const qsizetype slash = indexOutsideQuotes(rest, u'/', false); slash >= 0) {
        logon->user = unquote(rest.left(slash));
        logon->password = unquote(rest.mid(slash + 1));
        logon->hasPassword = true;
    } else {
        logon->user = unquote(rest);
    }
    if (logon->user.isEmpty() && logon->mode == amDefault && logon->hasPassword) {
        *error = QStringLiteral("invalid logon: missing user name");
        return false;
    }
    return true;
}

std::unique_ptr<TOCIDatabase> logOn(const LogonDetails& logon, QString* error, int* code)
{
    static std::atomic<int> serial{0};
    auto db = std::make_unique<TOCIDatabase>();
    db->SetDatabaseName(QStringLiteral("tool%1").arg(++serial));
    db->UserName = logon.user;
    db->Password = logon.password;
    db->ServerName = logon.server;
    db->AuthentMode = logon.mode;
    db->LoginPrompt = false;
    if (code) *code = 0;
    try {
        db->Open();
    } catch (const EOCINativeError& e) {
        if (error) *error = e.Message();
        if (code) *code = e.ErrorCode();
        return nullptr;
    } catch (const EDatabaseError& e) {
        if (error) *error = e.Message();
        return nullptr;
    }
    return db;
}

} // namespace zelvar::tools

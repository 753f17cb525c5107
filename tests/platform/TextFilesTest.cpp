#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace zelvar::platform;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the call while the process may write no more than `limit` bytes to any file.
template <typename F> void withFileSizeLimit(rlim_t limit, F call)
{
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    call();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace

TEST(TextFiles, AFileThatCannotBeWrittenWholeIsAnErrorAndTheOldFileStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    saveFileBytes(path, QByteArray("old contents\r\n"));
    ASSERT_EQ(readAll(path), QByteArray("old contents\r\n"));

    // Short contents stay in a write buffer until the file is closed; long ones are
    // written while the call runs: both must fail whole.
    for (const QByteArray& contents : {QByteArray(100, 'x'), QByteArray(64 * 1024, 'x')}) {
        bool failed = false;
        withFileSizeLimit(8, [&] {
            try {
                saveFileBytes(path, contents);
            } catch (const EInOutError&) {
                failed = true;
            }
        });
        EXPECT_TRUE(failed) << contents.size();
        EXPECT_EQ(readAll(path), QByteArray("old contents\r\n")) << contents.size();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
    }

    const QByteArray big(64 * 1024, 'x');
    saveFileBytes(path, big);
    EXPECT_EQ(readAll(path), big);
}

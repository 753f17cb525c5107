#include "platform/TextFiles.h"

#include "platform/TextCodec.h"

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

// One detection for every text file: a byte-order mark, else valid UTF-8, else Shift-JIS.
TEST(TextFiles, TextIsReadAsUtf8WhenValidElseAsShiftJis)
{
    const QString japanese = QStringLiteral("SELECT '日本語' FROM DUAL; -- ｶﾅ");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8 without a mark", japanese.toUtf8()},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + japanese.toUtf8()},
        {"Shift-JIS", toSjis(japanese)},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(decodeText(c.bytes), japanese) << c.what;
        const QString path = dir.filePath(QStringLiteral("in.sql"));
        saveFileBytes(path, c.bytes + "\r\nEND");
        EXPECT_EQ(loadTextLines(path), (QStringList{japanese, QStringLiteral("END")})) << c.what;
    }
    // The head of a file cut inside a character: the character is left out, either way.
    const QByteArray utf8 = QByteArray(9, 'a') + QStringLiteral("表").toUtf8();
    EXPECT_EQ(decodeTextHead(utf8, 10), QString(9, u'a'));
    EXPECT_EQ(decodeTextHead(utf8, 12), QString(9, u'a') + QStringLiteral("表"));
    const QByteArray sjis = QByteArray(9, 'a') + toSjis(QStringLiteral("表表"));
    EXPECT_EQ(decodeTextHead(sjis, 12), QString(9, u'a') + QStringLiteral("表"));
}

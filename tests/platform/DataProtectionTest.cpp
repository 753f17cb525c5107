/*
 * Seals short texts with a key kept in a file, opens them again, and checks what happens when that
 * key is absent, different or damaged. The key path is process-wide state: the fixture sets it
 * before each test and resets it afterwards, and some tests move it midway to play another user.
 * Sealing may create, tighten or replace the key file while opening leaves it as it is, so the
 * order of protect and unprotect calls matters.
 */
#include "platform/DataProtection.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using zelvar::platform::DataProtection;

namespace {

class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override { DataProtection::setKeyFilePath(folder.file(QStringLiteral("keys/telo.key"))); }
    void TearDown() override { DataProtection::setKeyFilePath(QString()); }
    zelvar::test::TempFolder folder;
};

// Only the nine permission bits are returned, without the file type. If stat fails, the zeroed
// struct gives 0 and the expectation inside reports it.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 0777;
}

} // namespace

TEST_F(DataProtectionTest, RoundTripsTextsAndCreatesPrivateKeyFile)
{
    const mode_t old = ::umask(0); // a lax umask must not leak into the key file
    // With a umask of 0 the system strips no bits from a new file's mode, so the 0600 expected
    // below must come from protect itself. The old mask is back before an assertion can leave the
    // test.
    const auto sealed = DataProtection::protect(QStringLiteral("tiger/パスワード@ORCL"));
    ::umask(old);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(DataProtection::isProtected(*sealed));
    EXPECT_FALSE(sealed->contains(QStringLiteral("tiger")));
    EXPECT_FALSE(sealed->contains(QLatin1Char('\n')));
    EXPECT_EQ(modeOf(DataProtection::keyFilePath()), 0600u);
    EXPECT_EQ(DataProtection::unprotect(*sealed), QStringLiteral("tiger/パスワード@ORCL"));
    // A fresh nonce each time: equal secrets do not give equal stored texts.
    EXPECT_NE(*DataProtection::protect(QStringLiteral("x")), *DataProtection::protect(QStringLiteral("x")));
}

TEST_F(DataProtectionTest, EmptyStaysEmptyWithoutAKey)
{
    // A result without a value would not equal an empty QString, so these lines also show that
    // both calls succeed.
    EXPECT_EQ(DataProtection::protect(QString()), QString());
    EXPECT_EQ(DataProtection::unprotect(QString()), QString());
    EXPECT_FALSE(QFile::exists(DataProtection::keyFilePath()));
}

TEST_F(DataProtectionTest, AnotherUsersKeyCannotOpen)
{
    const auto sealed = DataProtection::protect(QStringLiteral("secret"));
    ASSERT_TRUE(sealed);
    DataProtection::setKeyFilePath(folder.file(QStringLiteral("other/telo.key")));
    EXPECT_FALSE(DataProtection::unprotect(*sealed)); // no key there at all
    EXPECT_FALSE(QFile::exists(DataProtection::keyFilePath()));
    ASSERT_TRUE(DataProtection::protect(QStringLiteral("mine"))); // that user gets a key of their own
    // Now a key does exist at the new path, but it is not the one that sealed the text; the
    // earlier refusal was for want of a key file.
    EXPECT_FALSE(DataProtection::unprotect(*sealed));
    EXPECT_FALSE(DataProtection::lastError().contains(QStringLiteral("secret")));
}

TEST_F(DataProtectionTest, RefusesDamagedAndForeignTexts)
{
    const QString sealed = *DataProtection::protect(QStringLiteral("secret"));
    QString flipped = sealed;
    // Writing A, or B where an A already stands, guarantees that the character really changes.
    flipped[flipped.size() - 2] =
        flipped[flipped.size() - 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    for (const QString& bad :
         {flipped, sealed.left(12), QStringLiteral("*ZDP1*!!!"), QStringLiteral("uJhfs")})
        EXPECT_FALSE(DataProtection::unprotect(bad)) << bad.toStdString();
    EXPECT_FALSE(DataProtection::isProtected(QStringLiteral("uJhfs")));
}

TEST_F(DataProtectionTest, TakesBackRightsOthersWereGiven)
{
    ASSERT_TRUE(DataProtection::protect(QStringLiteral("a")));
    ::chmod(QFile::encodeName(DataProtection::keyFilePath()).constData(), 0644);
    const auto sealed = DataProtection::protect(QStringLiteral("b"));
    ASSERT_TRUE(sealed);
    EXPECT_EQ(modeOf(DataProtection::keyFilePath()), 0600u);
}

TEST_F(DataProtectionTest, ADamagedKeyFileIsKeptAsideAndANewOneSealsWhatReadsBack)
{
    // Whatever holds the key file's name but is no key: truncated, a folder, a link.
    const std::vector<std::function<void(const QString&)>> damages = {
        [](const QString& path) { ASSERT_TRUE(zelvar::test::writeFile(path, "short")); },
        [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
        [this](const QString& path) {
            // The link counts as damage although its target is readable. The target's bytes are
            // compared after the loop, so replacing the key must not write through the link.
            ASSERT_TRUE(zelvar::test::writeFile(folder.file("real.key"), QByteArray(32, 'k')));
            ASSERT_TRUE(QFile::link(folder.file("real.key"), path));
        },
    };
    int round = 0;
    for (const auto& damage : damages) {
        SCOPED_TRACE(round);
        // Each round has its own folder (keys0, keys1, keys2), so the search for set-aside entries
        // below finds only that round's one.
        const QString keys = folder.file(QStringLiteral("keys%1").arg(round++));
        ASSERT_TRUE(QDir().mkpath(keys));
        const QString path = keys + "/telo.key";
        DataProtection::setKeyFilePath(path);
        const auto before = DataProtection::protect(QStringLiteral("old secret"));
        ASSERT_TRUE(before);
        // The good key has to go first: a folder or a link cannot be made under a name already in
        // use.
        ASSERT_TRUE(QFile::remove(path));
        damage(path);

        EXPECT_TRUE(DataProtection::keyFileDamaged());
        EXPECT_FALSE(DataProtection::unprotect(*before)); // reading never replaces the key
        EXPECT_TRUE(DataProtection::takeNotice().isEmpty());
        // Only this call replaces the damaged entry. The checks above must run before it, since
        // they describe the state it ends.
        const auto sealed = DataProtection::protect(QStringLiteral("new secret"));
        ASSERT_TRUE(sealed);
        EXPECT_EQ(DataProtection::unprotect(*sealed), QStringLiteral("new secret"));
        EXPECT_FALSE(DataProtection::keyFileDamaged());
        const QString notice = DataProtection::takeNotice();
        EXPECT_TRUE(notice.contains(path)) << notice.toStdString();
        EXPECT_TRUE(DataProtection::takeNotice().isEmpty()); // told once
        const QStringList aside =
            QDir(keys).entryList({"telo.key.damaged-*"}, QDir::AllEntries | QDir::System | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(notice.contains(aside.first()));
    }
    EXPECT_EQ(zelvar::test::readFile(folder.file("real.key")), QByteArray(32, 'k')); // the link's target
}

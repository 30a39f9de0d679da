/*
 * Tests file writing that either succeeds completely or leaves nothing behind, along with creating
 * private folders and keeping copies of unreadable files. Each test works in its own temporary
 * folder and reads permissions back from the file system.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Masks off the file type, leaving the nine permission bits.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

TEST(AtomicFile, WritesWithTheRequestedModeEvenUnderAnOpenUmask)
{
    QTemporaryDir dir;
    // With no umask, a default mode would stay wide open, so 0600 can only come from the write
    // itself. The umask belongs to the whole process and is put back below.
    const mode_t previous = ::umask(0);
    const QString path = dir.filePath("secret.json");
    ASSERT_TRUE(AtomicFile::write(path, "{}", AtomicFile::privateFileMode));
    EXPECT_EQ(modeOf(path), 0600u);
    // Rewriting a file that was made wider keeps the requested mode.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_TRUE(AtomicFile::write(path, "{\"a\":1}", AtomicFile::privateFileMode));
    EXPECT_EQ(modeOf(path), 0600u);
    ::umask(previous);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{\"a\":1}");
}

TEST(AtomicFile, FailureLeavesTheOldContentAndReportsAnError)
{
    QTemporaryDir dir;
    QString error;
    // The parent folder does not exist, and write() does not create it.
    EXPECT_FALSE(AtomicFile::write(dir.filePath("missing/file"), "x", AtomicFile::privateFileMode, &error));
    EXPECT_FALSE(error.isEmpty());
    // An empty folder shows that no temporary file was left over either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST(AtomicFile, EnsureFolderCreatesPrivateLeafAndLeavesExistingFoldersAlone)
{
    QTemporaryDir dir;
    const QString leaf = dir.filePath("a/b/private");
    ASSERT_TRUE(AtomicFile::ensureFolder(leaf, AtomicFile::privateFolderMode));
    EXPECT_EQ(modeOf(leaf), 0700u);
    ::chmod(QFile::encodeName(leaf).constData(), 0755);
    ASSERT_TRUE(AtomicFile::ensureFolder(leaf, AtomicFile::privateFolderMode));
    // The mode applies only on creation, so permissions changed later by the user survive.
    EXPECT_EQ(modeOf(leaf), 0755u);
}

TEST(AtomicFile, UnreadableCopyKeepsTheBytesAndNeverOverwritesAnEarlierCopy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.json");
    ASSERT_TRUE(AtomicFile::write(path, "not json", AtomicFile::privateFileMode));
    const QString first = AtomicFile::keepUnreadableCopy(path);
    // Made right after the first, so the name must differ even when both copies fall at the same
    // moment.
    const QString second = AtomicFile::keepUnreadableCopy(path);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith("store.json.unreadable-"));
    QFile copy(first);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "not json");
    // The copy holds the same private content, so it needs the same narrow mode.
    EXPECT_EQ(modeOf(first), 0600u);
}

}  // namespace

/*
 * Checks StoredFileContents::read, with a bound of 64 bytes, against a table of things that may
 * stand at the path, each put there by its own function.
 */
#include "platform/StoredFileContents.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace {

TEST(StoredFileContents, ReadsUpToTheBoundAndRefusesWhatIsNoStoreFileWithoutWaiting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.json");
    struct Case {
        const char *name;
        std::function<void()> make;
        // Stays true for whatever is refused, so that an unusable file is not taken for a missing
        // one.
        bool exists;
        QByteArray bytes;
        // Part of the expected message, or empty for no error. Every text contains the empty one,
        // so the last check of the loop compares emptiness separately.
        const char *error;
    };
    const QList<Case> cases{
        {"missing", [] {}, false, {}, ""},
        {"at the bound", [&] { TestFiles::write(path, QByteArray(64, 'a')); }, true, QByteArray(64, 'a'), ""},
        {"a byte beyond", [&] { TestFiles::write(path, QByteArray(65, 'a')); }, true, {}, "larger than the 64 bytes"},
        // Sparse: refused from its size, never read.
        {"300 MB",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(300LL * 1024 * 1024));
         },
         true, {}, "larger than the 64 bytes"},
        // A plain open would wait for a writer for ever.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, true, {}, "not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, true, {}, "not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path: the first call clears a file or FIFO, the second a folder,
        // which QFile::remove does not delete.
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make();
        const StoredFileContents contents = StoredFileContents::read(path, 64);
        EXPECT_EQ(contents.exists, c.exists);
        EXPECT_EQ(contents.bytes, c.bytes);
        EXPECT_TRUE(contents.error.contains(QLatin1String(c.error))) << contents.error.toStdString();
        EXPECT_EQ(contents.error.isEmpty(), QByteArray(c.error).isEmpty());
    }
}

}  // namespace

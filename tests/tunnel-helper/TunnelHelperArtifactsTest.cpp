/*
 * Checks the helper builds on disk without running them. The single test hashes each file named in
 * SHA256SUMS, compares that list with the directory, then examines each uncompressed build: its
 * ELF headers must show static linking and its compressed copy must unpack to the same bytes.
 */
#include "HelperProcess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>

namespace {

// True when the ELF image asks for no program interpreter, i.e. it is linked statically.
bool isStaticElf(const QByteArray &image)
{
    // A 64-bit ELF header is 64 bytes long, so this size check also covers the fixed-offset reads
    // below.
    if (image.size() < 64 || !image.startsWith("\x7f" "ELF") || image[4] != 2 /* 64-bit */ || image[5] != 1 /* LE */)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(image.constData());
    const quint64 programHeaders = qFromLittleEndian<quint64>(bytes + 32);
    const quint16 entrySize = qFromLittleEndian<quint16>(bytes + 54);
    const quint16 count = qFromLittleEndian<quint16>(bytes + 56);
    for (quint16 i = 0; i < count; ++i) {
        const quint64 offset = programHeaders + quint64(i) * entrySize;
        // Each entry's type field must lie inside the image before it is read; a table running
        // past the end counts as not static.
        if (offset + 4 > quint64(image.size()))
            return false;
        if (qFromLittleEndian<quint32>(bytes + offset) == 3 /* PT_INTERP */)
            return false;
    }
    return true;
}

// The loader checks helper builds against SHA256SUMS before running them, so the file must
// list every build and its compressed copy with the sums of the files as they are.
TEST(TunnelHelperArtifactsTest, ChecksumFileListsEveryBuildAndItsCompressedCopy)
{
    const QDir directory(QStringLiteral(TUNNEL_HELPER_DIR));
    const QByteArray sums = TestFiles::read(directory.filePath("SHA256SUMS"));
    ASSERT_FALSE(sums.isEmpty());
    QStringList listed;
    for (const QByteArray &line : sums.trimmed().split('\n')) {
        const qsizetype gap = line.indexOf("  ");
        // A SHA-256 sum has 64 hex digits, so the name starts at 66. A line without the two spaces
        // gives -1 and stops the test.
        ASSERT_EQ(gap, 64) << line.toStdString();
        const QString name = QString::fromUtf8(line.mid(gap + 2));
        listed << name;
        const QByteArray content = TestFiles::read(directory.filePath(name));
        EXPECT_EQ(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex(), line.left(64)) << name.toStdString();
    }
    QStringList builds = directory.entryList({"tidewell-tunnel-linux-*"}, QDir::Files, QDir::Name);
    // Order matters: entryList sorts by name, so the sums must be listed in that order, without
    // duplicates.
    EXPECT_EQ(listed, builds);
    EXPECT_TRUE(builds.contains(QStringLiteral(TUNNEL_HELPER_NAME)));
    for (const QString &name : builds) {
        if (name.endsWith(".gz"))
            continue;
        EXPECT_TRUE(builds.contains(name + ".gz")) << name.toStdString();
        const QByteArray plain = TestFiles::read(directory.filePath(name));
        EXPECT_TRUE(isStaticElf(plain)) << name.toStdString() << " must be linked statically";
        QProcess gunzip;
        // Needs gzip on the search path; -dc unpacks to standard output and leaves the directory
        // untouched.
        gunzip.start("gzip", {"-dc", directory.filePath(name + ".gz")});
        ASSERT_TRUE(gunzip.waitForFinished(HelperProcess::kTimeoutMs));
        EXPECT_TRUE(gunzip.readAllStandardOutput() == plain) << name.toStdString() << ".gz differs from the build";
    }
}

}  // namespace

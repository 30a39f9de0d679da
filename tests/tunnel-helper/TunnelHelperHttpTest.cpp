/*
 * Fetches a file of about three megabytes from Python's http.server through one helper channel and
 * compares the body with what was written to disk.
 */
#include "HelperProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The whole road: an HTTP GET through the helper to a real HTTP server on loopback.
TEST(TunnelHelperHttpTest, GetThroughTheHelperReturnsTheFileByteForByte)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // 3145745 bytes, an odd number, so no block size that is a power of two divides it and the
    // last block is a partial one.
    const QByteArray content = randomBytes(3 * 1024 * 1024 + 17, 42);
    QFile file(root.filePath("payload.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port, which is then read from the server's banner; -u
    // keeps Python from holding that banner back in its buffer.
    server.start("python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", root.path()});
    ASSERT_TRUE(server.waitForStarted(HelperProcess::kTimeoutMs));
    QByteArray banner;
    const QRegularExpression portPattern("port (\\d+)");
    QRegularExpressionMatch match;
    // The banner may arrive in pieces, so the pattern is tried on all the text so far until it
    // matches or nothing more comes in time.
    while (!(match = portPattern.match(QString::fromUtf8(banner))).hasMatch()
           && server.waitForReadyRead(HelperProcess::kTimeoutMs))
        banner += server.readAll();
    ASSERT_TRUE(match.hasMatch()) << banner.toStdString();

    HelperProcess helper("127.0.0.1", match.captured(1).toUShort());
    // The request follows the open frame without waiting for "opened".
    helper.write(HelperProcess::frame("open", 1)
                 + HelperProcess::frame("data", 1, "GET /payload.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    // The server closes the connection after the response, and the helper reports it.
    ASSERT_FALSE(helper.waitForFrame("close", 1).isEmpty());
    const QByteArray response = helper.received(1);
    const qsizetype headerEnd = response.indexOf("\r\n\r\n");
    ASSERT_GT(headerEnd, 0);
    EXPECT_TRUE(response.startsWith("HTTP/1.0 200")) << response.left(headerEnd).toStdString();
    // Skips the four bytes of the blank line. EXPECT_TRUE keeps a mismatch from printing
    // megabytes.
    EXPECT_TRUE(response.mid(4 + headerEnd) == content) << "the body differs from the file";

    helper.closeInput();
    helper.readUntilStopped();
    EXPECT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
    server.kill();
    server.waitForFinished(HelperProcess::kTimeoutMs);
}

}  // namespace

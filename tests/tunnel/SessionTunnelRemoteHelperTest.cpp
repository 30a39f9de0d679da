#include "tunnel/SessionTunnelFrameCodec.h"
#include "tunnel/SessionTunnelRemoteHelper.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>

namespace SessionTunnelRemoteHelperTestCases {

using namespace SessionTunnelRemoteHelper;

const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");

// Runs a typed command (its final carriage return back to a line feed) with `shell -c`.
QByteArray runTyped(const QString &shell, QByteArray typed)
{
    EXPECT_TRUE(typed.endsWith('\r'));
    typed.chop(1);
    QProcess process;
    process.start(shell, {QStringLiteral("-c"), QString::fromUtf8(typed)});
    EXPECT_TRUE(process.waitForFinished(30000));
    return process.readAllStandardOutput();
}

QStringList shells()
{
    QStringList found;
    for (const QString &shell : {QStringLiteral("bash"), QStringLiteral("dash"), QStringLiteral("fish")})
        if (!QStandardPaths::findExecutable(shell).isEmpty())
            found << shell;
    return found;
}

TEST(SessionTunnelRemoteHelperTest, TypesALineWithAReturn)
{
    EXPECT_EQ(terminalInputBytes("a\n\n"), QByteArray("a\n\r"));
    EXPECT_EQ(terminalInputBytes("a"), QByteArray("a"));
}

TEST(SessionTunnelRemoteHelperTest, TheProbeIsTypedAsOneLineAndPrintsThePlatformFrame)
{
    // The typed line is the sh script in the form every shell reads alike: its backslashes
    // stand outside the quotes.
    const QString expected =
        "/bin/sh -c '_tdw_os=$(uname -s 2>/dev/null || printf unknown);_tdw_arch=$(uname -m 2>/dev/null || printf "
        "unknown);printf '\\'''\\\\'n{\"v\":1,\"token\":\"%s\",\"type\":\"platform\",\"data\":\"%s|%s\"}'\\\\'n'\\'' '\\''"
        + token + "'\\'' \"$_tdw_os\" \"$_tdw_arch\"'\n";
    EXPECT_EQ(platformProbeCommand(token), expected);
    EXPECT_TRUE(platformProbeBytes(token).endsWith('\r'));
    for (const QString &shell : shells()) {
        SessionTunnelFrameCodec::Decoder decoder;
        const QList<SessionTunnelFrameCodec::Item> items = decoder.decode(runTyped(shell, platformProbeBytes(token)));
        ASSERT_EQ(items.size(), 1) << shell.toStdString();
        EXPECT_EQ(items.first().frame.type, "platform");
        EXPECT_EQ(items.first().frame.token, token);
        QProcess uname;
        uname.start(QStringLiteral("uname"), {QStringLiteral("-s")});
        uname.waitForFinished();
        EXPECT_TRUE(items.first().frame.data->startsWith(QString::fromUtf8(uname.readAll()).trimmed() + u'|'));
    }
}

TEST(SessionTunnelRemoteHelperTest, TheLoaderCountsItsPayloadAndUnpacksOnlyCompressedBuilds)
{
    EXPECT_EQ(staticPayloadBytes("a"), "YQ==");
    EXPECT_EQ(staticPayloadBytes("abc").size(), 4);
    EXPECT_EQ(staticPayloadBytes("abcd").size(), 8);
    const QString sum(64, u'a');
    const QString plain = staticLoaderCommand("db", 5432, token, 8, false, sum);
    const QString packed = staticLoaderCommand("db", 5432, token, 8, true, sum);
    EXPECT_TRUE(plain.contains("n=8;"));
    EXPECT_TRUE(plain.contains("done|base64 \"$d\">\"$f\"||exit 74"));
    EXPECT_FALSE(plain.contains("gzip"));
    EXPECT_TRUE(packed.contains("|gzip -dc>\"$f\""));
    EXPECT_TRUE(plain.startsWith("/bin/sh -c '"));
    EXPECT_TRUE(plain.contains(".tdw-" + token + ".XXXXXX"));
    EXPECT_TRUE(plain.contains(sum));
    EXPECT_TRUE(staticLoaderBytes("db", 5432, token, 8, false, sum).endsWith('\r'));
}

TEST(SessionTunnelRemoteHelperTest, ThePythonPayloadIsTheScriptInCountedLines)
{
    const QList<QByteArray> lines = pythonPayloadLines();
    const QByteArray script = pythonHelperScript();
    ASSERT_FALSE(script.isEmpty());
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), QByteArray::number(lines.size() - 1) + '\n');
    QByteArray joined;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        EXPECT_TRUE(lines.at(i).endsWith('\n'));
        EXPECT_LE(lines.at(i).size() - 1, pythonPayloadLineLength);
        joined += lines.at(i).chopped(1);
    }
    EXPECT_EQ(QByteArray::fromBase64(joined), script);
    EXPECT_EQ(pythonPayloadBytes(), lines.join());
}

TEST(SessionTunnelRemoteHelperTest, ThePythonLoaderPrintsTheMarkerWithoutPython)
{
    const QString command = pythonLoaderCommand("it's", 22, token);
    EXPECT_TRUE(command.startsWith("/bin/sh -c "));
    EXPECT_TRUE(pythonLoaderBytes("db", 22, token).endsWith('\r'));
    // The echo of the typed command never holds the marker right before the token.
    EXPECT_FALSE(command.contains(QString::fromLatin1(missingPythonMarker) + token));
    // No python3 on the search path: the marker and the token, on a line of their own.
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));
    shell.setProcessEnvironment(environment);
    QByteArray typed = pythonLoaderBytes("db", 22, token);
    typed.chop(1);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(typed)});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.readAllStandardOutput(), "\n" + QByteArray(missingPythonMarker) + token.toLatin1() + "\n");
}

// The stub, started as the typed loader starts it, prints "loader_ready", runs a payload that
// matches its sum and refuses one that does not (and says so in a frame).
TEST(SessionTunnelRemoteHelperTest, TheStubRunsOnlyTheScriptItWasGivenTheSumOf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "no python3";
    const QByteArray script = "import sys\nsys.stdout.write('ran with ' + sys.argv[1] + '\\n')\n";
    const QByteArray encoded = script.toBase64();
    const QByteArray payload = "2\n" + encoded.left(10) + "\n" + encoded.mid(10) + "\n";
    for (const bool matching : {true, false}) {
        const QString sum = matching
            ? QString::fromLatin1(QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex())
            : QString(64, u'0');
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), pythonLoaderStub(), QStringLiteral("it's"),
                                                 QStringLiteral("22"), token, sum});
        ASSERT_TRUE(python.waitForStarted());
        python.write(payload);
        python.closeWriteChannel();
        ASSERT_TRUE(python.waitForFinished(30000));
        const QByteArray output = python.readAllStandardOutput();
        const QList<SessionTunnelFrameCodec::Item> items = SessionTunnelFrameCodec::Decoder().decode(output);
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items.first().frame.type, "loader_ready");
        EXPECT_EQ(output.contains("ran with it's\n"), matching);
        if (matching) {
            EXPECT_EQ(python.exitCode(), 0);
        } else {
            ASSERT_EQ(items.size(), 2);
            EXPECT_EQ(items.at(1).frame.type, "error");
            EXPECT_EQ(items.at(1).frame.data, QString::fromLatin1(checksumMismatchData));
            EXPECT_NE(python.exitCode(), 0);
        }
    }
}

// Told to end before its payload, the stub ends at once and says so.
TEST(SessionTunnelRemoteHelperTest, TheStubEndsWhenToldToInsteadOfAPayload)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "no python3";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), pythonLoaderStub(), QStringLiteral("db"), QStringLiteral("22"),
                                             token, QString(64, u'0')});
    ASSERT_TRUE(python.waitForStarted());
    python.write(loaderStopBytes());
    ASSERT_TRUE(python.waitForFinished(30000));
    const QList<SessionTunnelFrameCodec::Item> items = SessionTunnelFrameCodec::Decoder().decode(python.readAllStandardOutput());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).frame.type, "loader_ready");
    EXPECT_EQ(items.at(1).frame.type, "stopped");
    EXPECT_EQ(python.exitCode(), 0);
    EXPECT_TRUE(python.readAllStandardError().isEmpty());
}

// busybox sh's line editor takes at most 1023 bytes a line: a longer typed loader is cut and
// never runs. Both loaders fit with a host name of 64 characters and a five-digit port.
TEST(SessionTunnelRemoteHelperTest, TheTypedLoadersFitBusyboxsLineEditor)
{
    const QString host = QString(60, u'h') + QStringLiteral(".lan");
    EXPECT_LT(pythonLoaderBytes(host, 65535, token).size(), 1024);
    EXPECT_LT(staticLoaderBytes(host, 65535, token, 999999, true, QString(64, u'c')).size(), 1024);
    EXPECT_LT(platformProbeBytes(token).size(), 1024);
}

}  // namespace SessionTunnelRemoteHelperTestCases

#include "tunnel/SessionTunnelFrameCodec.h"
#include "tunnel/SessionTunnelRemoteHelper.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace SessionTunnelRemoteHelperTestCases {

using namespace SessionTunnelRemoteHelper;

const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString tag = loaderTag(token);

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

// The environment the typed loader starts the stub with: the tag is in it.
QProcessEnvironment withTag()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("_tdw"), tag);
    return environment;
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
    // stand outside the quotes; the tag goes into sh's environment, not among its arguments. A
    // blank before it keeps it out of the history of shells that skip such lines.
    const QString expected =
        " _tdw=" + tag
        + " /bin/sh -c '_tdw_os=$(uname -s 2>/dev/null || printf unknown);_tdw_arch=$(uname -m 2>/dev/null || printf "
          "unknown);printf '\\'''\\\\'n{\"v\":1,\"token\":\"%s\",\"type\":\"platform\",\"data\":\"%s|%s\"}'\\\\'n'\\'' "
          "\"$_tdw\" \"$_tdw_os\" \"$_tdw_arch\"'\n";
    EXPECT_EQ(platformProbeCommand(tag), expected);
    EXPECT_TRUE(platformProbeBytes(tag).endsWith('\r'));
    for (const QString &shell : shells()) {
        SessionTunnelFrameCodec::Decoder decoder;
        const QList<SessionTunnelFrameCodec::Item> items = decoder.decode(runTyped(shell, platformProbeBytes(tag)));
        ASSERT_EQ(items.size(), 1) << shell.toStdString();
        EXPECT_EQ(items.first().frame.type, "platform");
        EXPECT_EQ(items.first().frame.token, tag);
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
    const QString plain = staticLoaderCommand("db", 5432, tag, 8, false, sum);
    const QString packed = staticLoaderCommand("db", 5432, tag, 8, true, sum);
    EXPECT_TRUE(plain.contains("n=8;"));
    EXPECT_TRUE(plain.contains("done|base64 \"$d\">\"$f\"||exit 74"));
    EXPECT_FALSE(plain.contains("gzip"));
    EXPECT_TRUE(packed.contains("|gzip -dc>\"$f\""));
    EXPECT_TRUE(plain.startsWith(u' ' + QString::fromLatin1(historyMark) + tag + QStringLiteral(" /bin/sh -c '")));
    EXPECT_TRUE(plain.contains("/.tdw.XXXXXX"));
    EXPECT_TRUE(plain.contains(sum));
    EXPECT_TRUE(staticLoaderBytes("db", 5432, tag, 8, false, sum).endsWith('\r'));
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
    const QString command = pythonLoaderCommand("it's", 22, tag);
    EXPECT_TRUE(command.startsWith(u' ' + QString::fromLatin1(historyMark) + tag + QStringLiteral(" /bin/sh -c '")));
    EXPECT_TRUE(pythonLoaderBytes("db", 22, tag).endsWith('\r'));
    // The echo of the typed command never holds the marker right before the tag.
    EXPECT_FALSE(command.contains(QString::fromLatin1(missingPythonMarker) + tag));
    // No python3 on the search path: the marker and the tag, on a line of their own.
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));
    shell.setProcessEnvironment(environment);
    QByteArray typed = pythonLoaderBytes("db", 22, tag);
    typed.chop(1);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(typed)});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.readAllStandardOutput(), "\n" + QByteArray(missingPythonMarker) + tag.toLatin1() + "\n");
}

// The stub, started as the typed loader starts it, prints "loader_ready" with the tag, reads the
// token, runs a payload that matches its sum (with the token, which it never had as an
// argument, as the payload's third) and refuses one that does not (and says so in a frame with
// the token).
TEST(SessionTunnelRemoteHelperTest, TheStubRunsOnlyTheScriptItWasGivenTheSumOf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "no python3";
    const QByteArray script =
        "import sys\nsys.stdout.write('ran with ' + sys.argv[1] + ' ' + sys.argv[3] + '\\n')\n";
    const QByteArray encoded = script.toBase64();
    const QByteArray payload = tokenLine(token) + "2\n" + encoded.left(10) + "\n" + encoded.mid(10) + "\n";
    for (const bool matching : {true, false}) {
        const QString sum = matching
            ? QString::fromLatin1(QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex())
            : QString(64, u'0');
        QProcess python;
        python.setProcessEnvironment(withTag());
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), pythonLoaderStub(), QStringLiteral("it's"),
                                                 QStringLiteral("22"), sum});
        ASSERT_TRUE(python.waitForStarted());
        python.write(payload);
        python.closeWriteChannel();
        ASSERT_TRUE(python.waitForFinished(30000));
        const QByteArray output = python.readAllStandardOutput();
        const QList<SessionTunnelFrameCodec::Item> items = SessionTunnelFrameCodec::Decoder().decode(output);
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items.first().frame.type, "loader_ready");
        EXPECT_EQ(items.first().frame.token, tag);
        EXPECT_EQ(output.contains("ran with it's " + token.toLatin1() + "\n"), matching);
        if (matching) {
            EXPECT_EQ(python.exitCode(), 0);
        } else {
            ASSERT_EQ(items.size(), 2);
            EXPECT_EQ(items.at(1).frame.type, "error");
            EXPECT_EQ(items.at(1).frame.token, token);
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
    python.setProcessEnvironment(withTag());
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), pythonLoaderStub(), QStringLiteral("db"), QStringLiteral("22"),
                                             QString(64, u'0')});
    ASSERT_TRUE(python.waitForStarted());
    python.write(tokenLine(token) + loaderStopBytes());
    ASSERT_TRUE(python.waitForFinished(30000));
    const QList<SessionTunnelFrameCodec::Item> items = SessionTunnelFrameCodec::Decoder().decode(python.readAllStandardOutput());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).frame.type, "loader_ready");
    EXPECT_EQ(items.at(1).frame.type, "stopped");
    EXPECT_EQ(items.at(1).frame.token, token);
    EXPECT_EQ(python.exitCode(), 0);
    EXPECT_TRUE(python.readAllStandardError().isEmpty());
}

// busybox sh's line editor takes at most 1023 bytes a line: a longer typed loader is cut and
// never runs. Both loaders fit with a host name of 64 characters and a five-digit port.
TEST(SessionTunnelRemoteHelperTest, TheTypedLoadersFitBusyboxsLineEditor)
{
    const QString host = QString(60, u'h') + QStringLiteral(".lan");
    EXPECT_LT(pythonLoaderBytes(host, 65535, tag).size(), 1024);
    EXPECT_LT(staticLoaderBytes(host, 65535, tag, 999999, true, QString(64, u'c')).size(), 1024);
    EXPECT_LT(platformProbeBytes(tag).size(), 1024);
}

// What is typed into the remote shell shows in the remote process list while it runs and
// stays in the shell's history: the token is in none of it, nor can it be had from the tag.
TEST(SessionTunnelRemoteHelperTest, NothingTypedHoldsTheToken)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(tag).hasMatch()) << tag.toStdString();
    EXPECT_NE(tag, token);
    EXPECT_NE(loaderTag(QString(32, u'f')), tag);
    const QList<QByteArray> typed{platformProbeBytes(tag), staticLoaderBytes("db", 5432, tag, 8, true, QString(64, u'c')),
                                  pythonLoaderBytes("db", 5432, tag)};
    for (const QByteArray &text : typed) {
        EXPECT_FALSE(text.contains(token.toLatin1())) << text.toStdString();
        EXPECT_TRUE(text.startsWith(' ' + QByteArray(historyMark))) << text.toStdString();
    }
    EXPECT_EQ(tokenLine(token), token.toLatin1() + '\n');
}

}  // namespace SessionTunnelRemoteHelperTestCases

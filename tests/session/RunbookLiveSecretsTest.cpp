// Secrets typed into a real bash tab and printed by real tools never reach a saved runbook.

#include "intelligence/RunbookMarkdownExporter.h"
#include "session/TerminalSession.h"

#include "PtyTestHost.h"
#include "SessionTestPrinters.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

// Upper-case letters and digits, as cloud access key ids use.
QByteArray keyCharacters(int count)
{
    // 26 letters and 6 digits make 32 characters, the exclusive bound used below. The array's size
    // is 33 because of the closing null, so it cannot serve as the bound.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += alphabet[QRandomGenerator::global()->bounded(32)];
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file looks like an empty one, so callers check for expected text before they
    // rely on what is absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(RunbookLiveSecrets, NoneReachesTheSavedRunbook)
{
    const QString sshKeygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    if (sshKeygen.isEmpty())
        GTEST_SKIP() << "ssh-keygen is not installed";
    QTemporaryDir work;
    const QString keyPath = work.filePath(QStringLiteral("id_deploy"));
    // Blocks until ssh-keygen has exited, so the key file is complete when it is read below.
    ASSERT_EQ(QProcess::execute(sshKeygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                             QStringLiteral("-N"), QString(), QStringLiteral("-f"), keyPath}),
              0);
    const QByteArray privateKey = readFile(keyPath);
    ASSERT_TRUE(privateKey.contains("PRIVATE KEY"));

    // The secrets, each as a user would meet it.
    const QByteArray accessKey = "AKIA" + keyCharacters(16);
    // 30 bytes encode to 40 characters without padding, and the replacements leave letters and
    // digits alone.
    const QByteArray secretKey = randomBytes(30).toBase64().replace('/', 'x').replace('+', 'y');
    const QByteArray bearer = randomBytes(24).toHex();
    const QByteArray serviceToken = randomBytes(33).toBase64();
    // 4 + 24 = 28 bytes encode to 40 characters ending in "==", so masking has to take in the
    // padding too.
    const QByteArray basic = ("ana:" + randomBytes(12).toHex()).toBase64();
    const QByteArray netrcPassword = "n" + randomBytes(9).toHex();
    const QByteArray urlPassword = "u" + randomBytes(9).toHex();
    {
        // The braces matter: both files are flushed and closed when they go out of scope, before
        // the shell prints them.
        QDir().mkpath(work.filePath(QStringLiteral(".aws")));
        QFile credentials(work.filePath(QStringLiteral(".aws/credentials")));
        ASSERT_TRUE(credentials.open(QIODevice::WriteOnly));
        credentials.write("[default]\naws_access_key_id = " + accessKey + "\naws_secret_access_key = " + secretKey + "\n");
        QFile netrc(work.filePath(QStringLiteral(".netrc")));
        ASSERT_TRUE(netrc.open(QIODevice::WriteOnly));
        netrc.write("machine api.example.com login ana password " + netrcPassword + "\n");
    }

    QList<PtyTestHost *> hosts;
    // The shell starts in the work directory, which is why the commands can use relative paths.
    // The tab owns the host, and the list holds plain pointers that are valid while the tab lives.
    TerminalSession tab(1, TerminalLaunchConfiguration::localShell(work.path()), PtyTestHost::factory(&hosts));
    tab.controller()->requestProcessStart();
    ASSERT_EQ(hosts.size(), 1);
    PtyTestHost &shell = *hosts.first();
    // Order counts: the checks below pick blocks by index and headings by number. The two curl
    // commands and the git one carry their secrets in the command text, so a refused connection
    // does not matter. The printf line names just the variable, so there the token shows up in the
    // output.
    const QList<QByteArray> lines{
        "cat id_deploy",
        "export AWS_ACCESS_KEY_ID=" + accessKey + " AWS_SECRET_ACCESS_KEY=" + secretKey,
        "cat .aws/credentials",
        "curl -s --max-time 2 -H 'Authorization: Bearer " + bearer + "' http://127.0.0.1:9/ || echo unreachable",
        "curl -s --max-time 2 -H 'Authorization: Basic " + basic + "' http://127.0.0.1:9/ || echo unreachable",
        "export SERVICE_TOKEN='" + serviceToken + "'",
        "printf 'token: %s\\n' \"$SERVICE_TOKEN\"",
        "cat .netrc",
        "git ls-remote https://ana:" + urlPassword + "@127.0.0.1:9/app.git",
        "tail -n 3 id_deploy",
    };
    // run() returns once the shell is back at its prompt, so no line is typed into the command
    // before it.
    for (const QByteArray &line : lines)
        ASSERT_TRUE(shell.run(line)) << line.constData();

    const QList<TerminalCommandBlock> blocks = tab.commandBlocks();
    ASSERT_EQ(blocks.size(), lines.size());
    // The secrets really were in the tab's record.
    EXPECT_TRUE(blocks.first().outputTail.contains(QLatin1String("BEGIN OPENSSH PRIVATE KEY")));
    EXPECT_TRUE(blocks.at(6).outputTail.contains(QString::fromLatin1(serviceToken)));

    RunbookExportOptions options;
    options.includeReplayScript = true;
    options.parameterizeReplayScript = true;
    options.confirmReplaySteps = true;
    // The note is free text from the user, a further way for a key to get into the file.
    options.note = QStringLiteral("rotated ") + QString::fromLatin1(accessKey);
    const QString path = work.filePath(QStringLiteral("runbook.md"));
    ASSERT_TRUE(RunbookMarkdownExporter::writeFile(path, RunbookMarkdownExporter::markdown(tab, blocks, options)));
    const QByteArray saved = readFile(path);

    // These headings show that the first and last commands were exported. Without them an empty
    // file would pass the checks for absent secrets.
    EXPECT_TRUE(saved.contains("## 1. cat id_deploy"));
    EXPECT_TRUE(saved.contains("## 10. tail -n 3 id\\_deploy") || saved.contains("## 10. tail -n 3 id_deploy"));
    EXPECT_TRUE(saved.contains("[REDACTED]"));
    QList<QByteArray> secrets{accessKey, secretKey, bearer, serviceToken, basic, netrcPassword, urlPassword};
    // Every line of the key's body, not only its armour.
    for (const QByteArray &line : privateKey.split('\n')) {
        // Skips the armour lines and the empty piece after the final newline, which would count as
        // contained in whatever text is searched.
        if (line.size() > 20 && !line.startsWith("-----"))
            secrets.append(line);
    }
    for (const QByteArray &secret : std::as_const(secrets))
        EXPECT_FALSE(saved.contains(secret)) << "the runbook holds " << secret.constData();
    // Each one was there to be masked: a runbook without masking holds them all.
    options.redactSensitiveData = false;
    // Just the redaction flag differs from the export above, so a secret found here and not there
    // was removed by masking. This text stays in memory.
    const QByteArray plain = RunbookMarkdownExporter::markdown(tab, blocks, options).toUtf8();
    for (const QByteArray &secret : std::as_const(secrets))
        EXPECT_TRUE(plain.contains(secret)) << "never recorded: " << secret.constData();
}

}  // namespace

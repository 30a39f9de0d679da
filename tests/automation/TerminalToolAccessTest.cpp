/*
 * Exercises the access layer for command-line clients: how client IDs are normalized, how tokens
 * are compared, stored, verified and revoked, and how attempts are appended to the audit log. The
 * keyring cases share a fixture that skips without a Secret Service and revokes its one client
 * before and after a case, so that a pairing doesn't carry over. The audit cases read the log back
 * from disk and count its lines exactly, so they need to start without lines left by an earlier
 * case. One case ends the keyring daemon and starts another, which calls for a session bus that
 * nothing else depends on.
 */
#include "TestFiles.h"
#include "TestKeyring.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TerminalToolPaths.h"
#include "platform/TidewellKeychain.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// Keeps the setuid, setgid and sticky bits along with the permissions, so an unexpected one fails
// the comparison too. A path that can't be examined gives 0, which matches none of the modes
// expected here. stat() follows links, so a link reports the mode of its target.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Reads the secret straight from the keychain, because the cases need the token itself, to present
// it, alter it or search for it on disk.
QString storedToken(const QString &clientID)
{
    return TidewellKeychain::read(clientID, TerminalToolAccess::keychainService());
}

// Parses the log into one object per line. Empty data returns early, since chopped(1) needs at
// least one byte. The final newline is checked and then cut off: splitting "a\nb\n" as it stands
// would give a third, empty piece that fails to parse.
QList<QJsonObject> auditLines()
{
    QList<QJsonObject> lines;
    const QByteArray data = TestFiles::read(TerminalToolAccess::auditLogPath());
    if (data.isEmpty())
        return lines;
    EXPECT_TRUE(data.endsWith('\n'));
    for (const QByteArray &line : data.chopped(1).split('\n')) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        lines.append(document.object());
    }
    return lines;
}

// Walks a table of raw IDs and their normalized form. Surrounding whitespace is trimmed, while
// inner whitespace, a slash, a colon, a blank ID or an absent one gives nullopt. The decomposed
// "e" plus U+0301 has to come back decomposed: QString compares code units, so a composed letter
// would fail the row.
TEST(TerminalToolAccess, ClientIDsAreNormalizedOrRefused)
{
    struct Case {
        std::optional<QString> given;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {QStringLiteral("  orvex-cli\n"), QStringLiteral("orvex-cli")},
        {QStringLiteral("agent_2.build-bot"), QStringLiteral("agent_2.build-bot")},
        {QStringLiteral("café-outil"), QStringLiteral("café-outil")},
        {QStringLiteral("клиент-１"), QStringLiteral("клиент-１")},
        {QStringLiteral("e\u0301quipe"), QStringLiteral("e\u0301quipe")},
        {QString(80, QLatin1Char('a')), QString(80, QLatin1Char('a'))},
        {QString(81, QLatin1Char('a')), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("two words"), std::nullopt},
        {QStringLiteral("a/b"), std::nullopt},
        {QStringLiteral("a:b"), std::nullopt},
        {QStringLiteral("tab\tinside"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalToolAccess::normalizedClientID(c.given), c.expected) << c.given.value_or("(none)").toStdString();
    // 80 user-perceived characters, each two code points long, are still 80.
    QString accented;
    for (int i = 0; i < 80; ++i)
        accented += QStringLiteral("e\u0301");
    // size() is 160 here, so a limit taken from it would refuse an ID that is within 80
    // characters.
    EXPECT_TRUE(TerminalToolAccess::normalizedClientID(accented));
}

// The pairs cover a prefix in either order, letter case and bytes around a NUL. Arrays with a NUL
// are built with an explicit length, because a plain literal would end at the first NUL and turn
// "a\0b" and "a\0c" into the same single byte.
TEST(TerminalToolAccess, ComparisonLooksAtEveryByteWhateverTheLengths)
{
    struct Case {
        QByteArray first;
        QByteArray second;
        bool equal;
    };
    const QList<Case> cases{
        {"abc", "abc", true},   {"", "", true},        {"abc", "abd", false}, {"abc", "ab", false},
        {"ab", "abc", false},   {"abc", "ABC", false}, {QByteArray("a\0b", 3), QByteArray("a\0c", 3), false},
        {QByteArray("ab\0", 3), "ab", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalToolAccess::constantTimeEquals(c.first, c.second), c.equal)
            << c.first.toHex().toStdString() << " " << c.second.toHex().toStdString();
}

// The real keyring of a private session bus.
class TerminalToolAccessKeyring : public ::testing::Test
{
protected:
    // A skip here returns before the revoke and keeps the case's body from running, though
    // TearDown() still runs. The revoke clears a pairing left by a run that was cut short, as the
    // keyring outlives the test process.
    void SetUp() override
    {
        if (!TestKeyring::isRunning())
            GTEST_SKIP() << "no Secret Service on this bus";
        TerminalToolAccess::revoke(client);
    }
    void TearDown() override { TerminalToolAccess::revoke(client); }

    const QString client = QStringLiteral("orvex-cli");
};

// Follows one client through pairing, pairing again and revocation, reading the token from the
// keyring after each pairing so that the old and the new one can both be presented.
TEST_F(TerminalToolAccessKeyring, PairingStoresAFreshTokenInTheKeyringOnly)
{
    EXPECT_FALSE(TerminalToolAccess::isPaired(client));
    ASSERT_TRUE(TerminalToolAccess::pair(client));
    EXPECT_TRUE(TerminalToolAccess::isPaired(client));
    const QString token = storedToken(client);
    ASSERT_EQ(token.size(), 64);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch()) << token.toStdString();

    // Nothing under the home folder holds it.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    // The token is plain ASCII, so its Latin-1 bytes are what a text file would hold. Linked files
    // are filtered out, and the iterator doesn't descend into linked folders unless told to.
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(TestFiles::read(path).contains(token.toLatin1())) << path.toStdString();
    }

    // Pairing again replaces it: only the newest token opens the door.
    ASSERT_TRUE(TerminalToolAccess::pair(client));
    const QString second = storedToken(client);
    EXPECT_NE(second, token);
    EXPECT_FALSE(TerminalToolAccess::verify(client, token));
    EXPECT_TRUE(TerminalToolAccess::verify(client, second));

    // The second token was accepted just above, so its refusal below can be put down to the
    // revocation.
    TerminalToolAccess::revoke(client);
    EXPECT_FALSE(TerminalToolAccess::isPaired(client));
    EXPECT_FALSE(TerminalToolAccess::verify(client, second));
}

// Pairs once and then varies one thing at a time. The client ID is normalized before the lookup,
// so the padded form passes, while the token has to match exactly: 63 or 65 digits, or upper-case
// letters, are refused.
TEST_F(TerminalToolAccessKeyring, OnlyTheExactTokenOfTheNormalizedClientPasses)
{
    ASSERT_TRUE(TerminalToolAccess::pair(client));
    const QString token = storedToken(client);
    struct Case {
        std::optional<QString> clientID;
        std::optional<QString> token;
        bool accepted;
    };
    const QList<Case> cases{
        {client, token, true},
        {QStringLiteral("  orvex-cli\n"), token, true},
        {client, token.toUpper(), false},
        {client, token.left(63), false},
        {client, token + QLatin1Char('0'), false},
        {client, QString(), false},
        {client, std::nullopt, false},
        {client, QString(257, QLatin1Char('a')), false},
        {QStringLiteral("orvex cli"), token, false},
        {QStringLiteral("other-client"), token, false},
        {std::nullopt, token, false},
    };
    // An empty token and an absent one are separate rows, since std::optional tells them apart. On
    // failure the message gives the token's length and not its text.
    for (const Case &c : cases)
        EXPECT_EQ(TerminalToolAccess::verify(c.clientID, c.token), c.accepted)
            << c.clientID.value_or("(none)").toStdString() << " / " << c.token.value_or("(none)").size();
}

// The log lines written while it lives.
class LogLines
{
public:
    // The message handler is a plain function pointer, so the lines live in static members and are
    // cleared before capturing starts. Two instances must not overlap: the second would save
    // capture() as its own predecessor, and capture() would then call itself without end.
    LogLines()
    {
        {
            QMutexLocker lock(&s_mutex);
            s_lines.clear();
        }
        s_previous = qInstallMessageHandler(&LogLines::capture);
    }
    ~LogLines() { qInstallMessageHandler(s_previous); }
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    // Can run on whichever thread logs, hence the mutex. The inner block releases it before the
    // message is handed on, so the former handler runs without the lock.
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            QMutexLocker lock(&s_mutex);
            s_lines.append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A keyring that cannot be asked (locked here) denies and says why, once per check; one
// restarted on the same keyrings, as a restart of the user's Secret Service does, is asked
// again and answers.
TEST_F(TerminalToolAccessKeyring, ChecksRecoverWhenTheKeyringComesBack)
{
    ASSERT_TRUE(TerminalToolAccess::pair(client));
    const QString token = storedToken(client);
    ASSERT_TRUE(TerminalToolAccess::verify(client, token));
    ASSERT_TRUE(TestKeyring::lock());
    {
        // The block limits what is captured to this one check; the former handler is back before
        // the keyring is unlocked.
        LogLines log;
        EXPECT_FALSE(TerminalToolAccess::verify(client, token));
        EXPECT_EQ(log.lines().filter(QStringLiteral("the keyring could not be asked")).size(), 1) << log.lines().join('\n').toStdString();
    }
    ASSERT_TRUE(TestKeyring::unlock());

    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QString secrets = QStringLiteral("org.freedesktop.secrets");
    const qint64 daemon = bus->servicePid(secrets).value();
    // kill() with a PID of 0 would signal the test's own process group, so a failed lookup has to
    // stop the case here.
    ASSERT_GT(daemon, 0);
    // Started again as it was (its home and keyrings are the test session's).
    QProcessEnvironment environment;
    // The environment has to be read while the daemon still lives. Its entries end in NUL, so the
    // split leaves an empty last piece, which has no '=' and is passed over. Splitting at the
    // first '=' keeps later ones in the value: "A=b=c" gives "A" and "b=c".
    for (const QByteArray &entry : TestFiles::read(QStringLiteral("/proc/%1/environ").arg(daemon)).split('\0')) {
        if (const qsizetype equals = entry.indexOf('='); equals > 0)
            environment.insert(QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    ASSERT_FALSE(environment.isEmpty());
    ASSERT_EQ(::kill(pid_t(daemon), SIGTERM), 0);
    // The old daemon has to give up the bus name first, or the new one would find it still taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bus->isServiceRegistered(secrets).value(); }, 30000));
    QProcess restarted;
    restarted.setProcessEnvironment(environment);
    restarted.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    ASSERT_TRUE(restarted.waitForStarted());
    restarted.write(TestKeyring::password());
    ASSERT_TRUE(restarted.waitForBytesWritten());
    // With --unlock the daemon reads the password from standard input until it ends, so the
    // channel has to be closed after the write.
    restarted.closeWriteChannel();
    ASSERT_TRUE(TestKeyring::isRunning());
    {
        LogLines log;
        EXPECT_TRUE(TerminalToolAccess::verify(client, token));
        // The altered token must fail by comparison and not because the keyring can't be reached;
        // the absence of a log line about the keyring tells the two apart.
        EXPECT_FALSE(TerminalToolAccess::verify(client, token.toUpper()));
        EXPECT_TRUE(log.lines().filter(QStringLiteral("keyring")).isEmpty()) << log.lines().join('\n').toStdString();
    }
    // Done while the restarted daemon still runs, because by the time of TearDown() it has been
    // terminated.
    TerminalToolAccess::revoke(client);
    restarted.terminate();
    restarted.waitForFinished();
}

// Records one allowed and two denied attempts. An ID that normalization refuses, such as "bad
// id/x" with its blank and slash, is logged as "unpaired", just like an absent one, while the
// action is logged as it was given.
TEST(TerminalToolAudit, EachAttemptIsOneSortedCompactLineWithoutSecrets)
{
    TerminalToolAccess::recordAudit(QStringLiteral("  orvex-cli\n"), QStringLiteral("input"), true);
    TerminalToolAccess::recordAudit(QStringLiteral("bad id/x"), QStringLiteral("create_tab"), false);
    TerminalToolAccess::recordAudit(std::nullopt, QStringLiteral("Weird Action"), false);

    const QByteArray data = TestFiles::read(TerminalToolAccess::auditLogPath());
    EXPECT_EQ(data.count('\n'), 3);
    const QList<QByteArray> raw = data.chopped(1).split('\n');
    ASSERT_EQ(raw.size(), 3);
    // Keys sorted, no blanks between them, the time in whole UTC seconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\{"action":"input","clientID":"orvex-cli","result":"authorized",)"
                                                  R"("timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"\}$)"))
                    .match(QString::fromUtf8(raw.at(0)))
                    .hasMatch())
        << raw.at(0).toStdString();
    const QList<QJsonObject> lines = auditLines();
    EXPECT_EQ(lines.at(1).value("clientID").toString(), "unpaired");
    EXPECT_EQ(lines.at(1).value("result").toString(), "denied");
    EXPECT_EQ(lines.at(2).value("clientID").toString(), "unpaired");
    EXPECT_EQ(lines.at(2).value("action").toString(), "Weird Action");
}

// Takes the log through three losses in turn: a loosened mode, a removed file and a removed folder
// tree. recordAudit() has to recover by itself, since nothing here calls prepareDirectories().
TEST(TerminalToolAudit, ADeletedLogOrFolderIsMadeAgainPrivate)
{
    TerminalToolAccess::recordAudit(QStringLiteral("orvex-cli"), QStringLiteral("input"), false);
    ASSERT_EQ(auditLines().size(), 1);
    // Someone loosened the file: the next append puts 0600 back.
    ASSERT_EQ(::chmod(QFile::encodeName(TerminalToolAccess::auditLogPath()).constData(), 0644), 0);
    TerminalToolAccess::recordAudit(QStringLiteral("orvex-cli"), QStringLiteral("input"), false);
    EXPECT_EQ(modeOf(TerminalToolAccess::auditLogPath()), 0600u);
    // Two lines show that the loosened file was kept and appended to, not replaced.
    EXPECT_EQ(auditLines().size(), 2);

    ASSERT_TRUE(QFile::remove(TerminalToolAccess::auditLogPath()));
    TerminalToolAccess::recordAudit(QStringLiteral("orvex-cli"), QStringLiteral("input"), false);
    EXPECT_EQ(auditLines().size(), 1);

    ASSERT_TRUE(QDir(TerminalToolPaths::rootPath()).removeRecursively());
    ::umask(022);
    // Under a umask of 022 a folder asked for with 0777 comes out as 0755 and a file asked for
    // with 0666 as 0644. The 0700 and 0600 below therefore have to be set on purpose.
    TerminalToolAccess::recordAudit(QStringLiteral("orvex-cli"), QStringLiteral("send_key"), true);
    EXPECT_EQ(auditLines().size(), 1);
    EXPECT_EQ(modeOf(TerminalToolPaths::rootPath()), 0700u);
    EXPECT_EQ(modeOf(TerminalToolPaths::requestsPath()), 0700u);
    EXPECT_EQ(modeOf(TerminalToolPaths::responsesPath()), 0700u);
    EXPECT_EQ(modeOf(TerminalToolAccess::auditLogPath()), 0600u);
}

// Puts a link where the log belongs before the first append. Unchanged bytes in the target show
// that it was neither appended to nor truncated.
TEST(TerminalToolAudit, ALinkInPlaceOfTheLogIsNeverWrittenThrough)
{
    ASSERT_TRUE(TerminalToolPaths::prepareDirectories());
    const QString elsewhere = QDir::homePath() + "/elsewhere.txt";
    TestFiles::write(elsewhere, "untouched\n");
    ASSERT_TRUE(QFile::link(elsewhere, TerminalToolAccess::auditLogPath()));
    TerminalToolAccess::recordAudit(QStringLiteral("orvex-cli"), QStringLiteral("input"), false);
    EXPECT_EQ(TestFiles::read(elsewhere), "untouched\n");
}

}  // namespace

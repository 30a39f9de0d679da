// The real application quit while its ssh tabs run through a bastion: what it started for them
// ends, except a shared connection its profile keeps for a while, which goes on with its route
// through the bastion until it is told to end.
#include "AutomationAppFixture.h"
#include "LoopbackSSHServer.h"
#include "ScopedEnvironmentVariable.h"
#include "TestFiles.h"
#include "TestPorts.h"
#include "TestProcesses.h"

#include "platform/AppPaths.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHConnectionProfile.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

class SSHQuitAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasTestSession()) << "no private session bus";
        ASSERT_FALSE(m_xvfb.display().isEmpty()) << "Xvfb did not start";
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        // The bastion hop's ssh learns the servers' key from the client first on PATH (the app
        // is started with this environment).
        m_servers.writeTrustingClient(m_tools.path());
        m_path = std::make_unique<ScopedEnvironmentVariable>("PATH", (m_tools.path() + ":" + qgetenv("PATH")).toUtf8());
    }
    void TearDown() override { stopApp(m_app); }

    SSHConnectionProfile throughBastion(const QString &name, quint16 bastion, quint16 port) const
    {
        SSHConnectionProfile profile = m_servers.profile(port);
        profile.name = name;
        profile.connectionReuseEnabled = true;
        profile.connectionReusePersistMinutes = 5;
        profile.automaticReconnectEnabled = false;
        profile.jumpHosts = {SSHJumpHost{QUuid::createUuid(), QStringLiteral("bastion"), QStringLiteral("127.0.0.1"),
                                         LoopbackSSHServers::userName(), bastion, {m_servers.clientKey()}, {}}};
        return profile;
    }

    void startWith(const QList<SSHConnectionProfile> &profiles)
    {
        QJsonArray list;
        for (const SSHConnectionProfile &profile : profiles)
            list.append(profile.toJson());
        TestFiles::write(AppPaths::defaultsFile(),
                         QJsonDocument(QJsonObject{{"applescript.inputEnabled", true},
                                                   {"ssh.connectionProfiles.v1",
                                                    QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))}})
                             .toJson());
        startApp(m_app, m_xvfb.display());
        ASSERT_TRUE(m_app.waitForStarted());
    }

    // Opens the profile in a tab by a script's call on the bus, once the app answers there.
    static bool open(const QString &name)
    {
        return QTest::qWaitFor([&] {
            QProcess gdbus;
            gdbus.start("gdbus", {"call", "--session", "--timeout", "60", "--dest", "app.tidewell.Tidewell", "--object-path",
                                  "/app/tidewell/Tidewell", "--method", "app.tidewell.Tidewell.OpenSSHProfile", name});
            return gdbus.waitForFinished(90000) && gdbus.exitCode() == 0;
        }, 60000);
    }

    // ssh run with the profile's own configuration (its shared connection, when one runs): its
    // output, or nothing when it failed.
    static std::optional<QString> ssh(const SSHConnectionProfile &profile, const QStringList &arguments)
    {
        const SSHConnectionProfile clean = profile.normalized();
        QProcess ssh;
        ssh.setProcessChannelMode(QProcess::MergedChannels);
        ssh.start(SSHConfigMaterializer::sshExecutable(),
                  QStringList{"-F", SSHConfigMaterializer::configFilePath(clean)} + arguments);
        if (!ssh.waitForFinished(60000) || ssh.exitStatus() != QProcess::NormalExit || ssh.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(ssh.readAll());
    }
    // "ssh -O <command>": whether the profile's master answered.
    static bool controlMaster(const SSHConnectionProfile &profile, const QString &command)
    {
        return ssh(profile, {"-O", command, SSHConfigMaterializer::hostAliases(profile.normalized()).targetAlias}).has_value();
    }
    // The process id of the profile's master, as it tells it; nothing when none answers.
    static std::optional<QString> masterProcess(const SSHConnectionProfile &profile)
    {
        const std::optional<QString> answer =
            ssh(profile, {"-O", "check", SSHConfigMaterializer::hostAliases(profile.normalized()).targetAlias});
        static const QRegularExpression running(QStringLiteral("Master running \\(pid=(\\d+)\\)"));
        const QRegularExpressionMatch match = running.match(answer.value_or(QString()));
        return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
    }

    // The processes that run with the profile's configuration (its ssh, and its route's).
    static qsizetype processesOf(const SSHConnectionProfile &profile)
    {
        return livingProcessesWithArgument(SSHConfigMaterializer::configFilePath(profile.normalized())).size();
    }

    XvfbDisplay m_xvfb;
    LoopbackSSHServers m_servers;
    QTemporaryDir m_tools;
    std::unique_ptr<ScopedEnvironmentVariable> m_path;
    QProcess m_app;
};

// Whether the tab's own ssh of the profile still runs (not a route's, nor a probe's).
bool tabSSHRuns(const SSHConnectionProfile &profile)
{
    const QString config = SSHConfigMaterializer::configFilePath(profile.normalized());
    for (const qint64 pid : livingProcessesWithArgument(config)) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().split('\0').contains("-tt"))
            return true;
    }
    return false;
}

TEST_F(SSHQuitAppTest, AQuitEndsEveryAttemptAndLeavesOnlyTheConnectionAProfileKeeps)
{
    const quint16 bastion = m_servers.start();
    const quint16 target = m_servers.start();
    ASSERT_NE(bastion, 0) << m_servers.problem().toStdString();
    ASSERT_NE(target, 0) << m_servers.problem().toStdString();
    SilentLoopbackHost failing;
    SilentLoopbackHost waiting;
    const SSHConnectionProfile kept = throughBastion(QStringLiteral("kept"), bastion, target);
    // Its one attempt gives up after 5 s without a greeting.
    SSHConnectionProfile failed = throughBastion(QStringLiteral("failed"), bastion, failing.port());
    failed.keepAliveIntervalSeconds = 5;
    // Its attempt waits for a greeting up to two minutes.
    SSHConnectionProfile mute = throughBastion(QStringLiteral("mute"), bastion, waiting.port());
    mute.keepAliveIntervalSeconds = 120;
    // Whatever happens, the kept connection ends with the test.
    const std::shared_ptr<void> endKept(nullptr, [&](void *) { controlMaster(kept, QStringLiteral("exit")); });
    startWith({kept, failed, mute});

    ASSERT_TRUE(open(QStringLiteral("kept")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return masterProcess(kept).has_value(); }, 60000));
    const std::optional<QString> master = masterProcess(kept);
    ASSERT_TRUE(open(QStringLiteral("failed")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing.connections() >= 1 && !tabSSHRuns(failed); }, 60000));
    // The last profile's attempt waits for the host's greeting through the bastion.
    ASSERT_TRUE(open(QStringLiteral("mute")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.connections() == 1 && tabSSHRuns(mute); }, 60000));

    ::kill(pid_t(m_app.processId()), SIGTERM);
    ASSERT_TRUE(m_app.waitForFinished(60000)) << "the app did not end";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return processesOf(failed) == 0 && processesOf(mute) == 0 && TestPorts::establishedConnections(bastion) == 1;
        },
        60000))
        << processesOf(failed) << " processes of the failed attempt, " << processesOf(mute)
        << " of the waiting one, " << TestPorts::establishedConnections(bastion) << " sessions at the bastion";
    // The kept connection is still the one from before the quit, and serves a new session
    // through its route.
    EXPECT_EQ(masterProcess(kept), master);
    const std::optional<QString> answer =
        ssh(kept, {SSHConfigMaterializer::hostAliases(kept.normalized()).targetAlias, "echo kept-$((6*7))"});
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->contains(QStringLiteral("kept-42"))) << answer->toStdString();

    ASSERT_TRUE(controlMaster(kept, QStringLiteral("exit")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return processesOf(kept) == 0 && TestPorts::establishedConnections(bastion) == 0; }, 60000))
        << processesOf(kept) << " processes of the kept connection, " << TestPorts::establishedConnections(bastion)
        << " sessions at the bastion";
}

}  // namespace

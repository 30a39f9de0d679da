// The real application under Xvfb with real bash tabs, scripted over the session bus by
// gdbus, as a shell script would: every call with an explicit reply time-out.
#include "AutomationAppFixture.h"
#include "LoopbackSSHServer.h"
#include "ScopedEnvironmentVariable.h"
#include "TestFiles.h"

#include "automation/TerminalToolPaths.h"
#include "automation/TidewellScriptError.h"
#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHConnectionStore.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace {

using Code = TidewellScriptError::Code;

struct Outcome {
    int exitCode = -1;
    QString output;
    QString error;
};

class ScriptingAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasTestSession()) << "no private session bus";
        ASSERT_FALSE(m_xvfb.display().isEmpty()) << "Xvfb did not start";
        TestFiles::write(AppPaths::defaultsFile(), m_defaults);
        startApp(m_app, m_xvfb.display());
        ASSERT_TRUE(m_app.waitForStarted());
    }

    void TearDown() override { stopApp(m_app); }

    static Outcome gdbus(const QStringList &arguments, int replyTimeoutSeconds = 10)
    {
        QProcess process;
        process.start("gdbus", QStringList{"call", "--session", "--timeout", QString::number(replyTimeoutSeconds),
                                           "--dest", "app.tidewell.Tidewell"} + arguments);
        if (!process.waitForFinished((replyTimeoutSeconds + 30) * 1000))
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(process.readAllStandardError()).trimmed()};
    }
    static Outcome command(const QString &method, const QStringList &arguments, int replyTimeoutSeconds = 10)
    {
        return gdbus(QStringList{"--object-path", "/app/tidewell/Tidewell", "--method", "app.tidewell.Tidewell." + method} +
                         arguments,
                     replyTimeoutSeconds);
    }
    static QString property(const QString &path, const QString &interface, const QString &name)
    {
        return gdbus({"--object-path", path, "--method", "org.freedesktop.DBus.Properties.Get", interface, name}).output;
    }
    static QStringList tabPaths()
    {
        const QString text = property("/app/tidewell/Tidewell", "app.tidewell.Tidewell", "Tabs");
        QStringList paths;
        static const QRegularExpression path("'(/app/tidewell/Tidewell/tabs/[A-Z0-9_]+)'");
        for (const QRegularExpressionMatch &match : path.globalMatch(text))
            paths.append(match.captured(1));
        return paths;
    }
    static QString tabProperty(const QString &path, const QString &name)
    {
        return property(path, "app.tidewell.Tidewell.Tab", name);
    }
    // The first tab, once its bash reported.
    static QString bashTab()
    {
        QString tab;
        const bool reported = QTest::qWaitFor([&] {
            tab = tabPaths().value(0);
            return tabProperty(tab, "ShellName").contains("'bash'");
        }, 60000);
        return reported ? tab : QString();
    }
    // Where a tab's text leaves the app: the history and the records any program on the bus may
    // ask for, and the tool state file.
    static QList<std::pair<std::string, QString>> handedOut(const QString &tab)
    {
        return {{"HistoryContents", tabProperty(tab, "HistoryContents")},
                {"CommandRecords", tabProperty(tab, "CommandRecords")},
                {"state.json", QString::fromUtf8(TestFiles::read(TerminalToolPaths::statePath()))}};
    }

    // gdbus failed with the error's name and "<number>: <text>".
    static void expectError(const Outcome &outcome, Code code, const QString &argument = {})
    {
        const TidewellScriptError error = TidewellScriptError::make(code, argument);
        EXPECT_NE(outcome.exitCode, 0) << outcome.output.toStdString();
        EXPECT_TRUE(outcome.error.contains(error.errorName() + ": " + error.text())) << outcome.error.toStdString();
    }

    // The user let scripts type into tabs.
    QByteArray m_defaults = R"({"applescript.inputEnabled": true})";
    XvfbDisplay m_xvfb;
    QProcess m_app;
};

// As the app starts for a user who never let scripts type into tabs.
class ScriptingWithoutInputAppTest : public ScriptingAppTest
{
protected:
    ScriptingWithoutInputAppTest() { m_defaults = "{}"; }

    QStringList shownWindows() const { return m_xvfb.shownWindows(m_app); }
    void pressKey(const QString &key) const { m_xvfb.run("xdotool", {"key", key}); }
};

// As the app starts for a user with tens of thousands of saved SSH profiles, which it reads
// while its window shows.
class ScriptingOverManyProfilesAppTest : public ScriptingAppTest
{
protected:
    static constexpr int profileCount = 50000;

    ScriptingOverManyProfilesAppTest()
    {
        QJsonArray profiles;
        for (int i = 0; i < profileCount; ++i)
            profiles.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                        {"name", QStringLiteral("fleet-%1").arg(i)},
                                        {"host", "127.0.0.1"},
                                        {"port", 1}});
        m_defaults = QJsonDocument(QJsonObject{{"ssh.connectionProfiles.v1",
                                                QString::fromUtf8(QJsonDocument(profiles).toJson(QJsonDocument::Compact))}})
                         .toJson();
    }
};

// As the app starts for a user with two SSH profiles of the loopback server: one direct, one
// through a bastion (another loopback server).
class ScriptingOverSSHAppTest : public ScriptingAppTest
{
protected:
    ScriptingOverSSHAppTest()
    {
        const quint16 target = m_servers.start();
        const quint16 bastion = m_servers.start();
        SSHConnectionProfile direct = m_servers.profile(target);
        direct.name = QStringLiteral("direct");
        SSHConnectionProfile jumped = m_servers.profile(target);
        jumped.id = QUuid::createUuid();
        jumped.name = QStringLiteral("behind-bastion");
        jumped.jumpHosts = {SSHJumpHost{QUuid::createUuid(), QStringLiteral("bastion"), QStringLiteral("127.0.0.1"),
                                        LoopbackSSHServers::userName(), bastion, {m_servers.clientKey()}, {}}};
        const QJsonArray profiles{direct.toJson(), jumped.toJson()};
        m_defaults = QJsonDocument(QJsonObject{{"applescript.inputEnabled", true},
                                               {"ssh.connectionProfiles.v1",
                                                QString::fromUtf8(QJsonDocument(profiles).toJson(QJsonDocument::Compact))}})
                         .toJson();
        // The bastion's hop learns the servers' key from the client first on PATH.
        m_servers.writeTrustingClient(m_tools.path());
    }

    void SetUp() override
    {
        if (!m_servers.problem().isEmpty())
            GTEST_SKIP() << m_servers.problem().toStdString();
        ScriptingAppTest::SetUp();
    }

    // Opens the profile's tab and waits until its shell reported where it is.
    static QString openedTab(const QString &name)
    {
        const Outcome opened = command("OpenSSHProfile", {name}, 60);
        static const QRegularExpression path("'(/app/tidewell/Tidewell/tabs/[A-Z0-9_]+)'");
        const QString tab = path.match(opened.output).captured(1);
        const bool reported = !tab.isEmpty() && QTest::qWaitFor([&] {
            return tabProperty(tab, "ShellName").contains("'bash'") && !tabProperty(tab, "CurrentDirectory").contains("''");
        }, 60000);
        return reported ? tab : QString();
    }

    LoopbackSSHServers m_servers;
    QTemporaryDir m_tools;
    ScopedEnvironmentVariable m_path{"PATH", (m_tools.path() + ":" + qgetenv("PATH")).toUtf8()};
};

// A script that opens a profile by name as soon as the app answers finds it, even while the
// saved profiles are still being read.
TEST_F(ScriptingOverManyProfilesAppTest, AProfileOpenedByNameAsTheAppStartsIsFound)
{
    const QString last = QStringLiteral("fleet-%1").arg(profileCount - 1);
    Outcome opened;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        opened = command("OpenSSHProfile", {last}, 60);
        return !opened.error.contains("ServiceUnknown") && !opened.error.contains("UnknownObject");
    }, 60000)) << opened.error.toStdString();
    ASSERT_EQ(opened.exitCode, 0) << opened.error.toStdString();
    EXPECT_TRUE(opened.output.contains("/app/tidewell/Tidewell/tabs/")) << opened.output.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabPaths().size() == 2; }, 60000));
    EXPECT_TRUE(tabProperty(tabPaths().at(1), "Title").contains(last)) << tabProperty(tabPaths().at(1), "Title").toStdString();
}

// A script that opens a profile by name while the saved profiles are still read does not hold
// the window: a property read it sends next, on the same connection, is answered first, and
// the profile's tab follows once they are read.
TEST_F(ScriptingOverManyProfilesAppTest, AProfileOpenedByNameWhileTheyAreReadHoldsNothingElse)
{
    ASSERT_TRUE(QTest::qWaitFor([] {
        return !property("/app/tidewell/Tidewell", "app.tidewell.Tidewell", "Tabs").isEmpty();
    }, 60000));
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    const QString last = QStringLiteral("fleet-%1").arg(profileCount - 1);
    QDBusMessage open = QDBusMessage::createMethodCall("app.tidewell.Tidewell", "/app/tidewell/Tidewell",
                                                       "app.tidewell.Tidewell", "OpenSSHProfile");
    open << last;
    QDBusMessage read = QDBusMessage::createMethodCall("app.tidewell.Tidewell", "/app/tidewell/Tidewell",
                                                       "org.freedesktop.DBus.Properties", "Get");
    read << QStringLiteral("app.tidewell.Tidewell") << QStringLiteral("Tabs");
    QStringList answered;
    QDBusPendingCallWatcher opening(bus.asyncCall(open, 120000));
    QDBusPendingCallWatcher reading(bus.asyncCall(read, 120000));
    QObject::connect(&opening, &QDBusPendingCallWatcher::finished, [&] { answered.append("OpenSSHProfile"); });
    QObject::connect(&reading, &QDBusPendingCallWatcher::finished, [&] { answered.append("Tabs"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2; }, 150000));
    EXPECT_EQ(answered, (QStringList{"Tabs", "OpenSSHProfile"}));
    ASSERT_FALSE(opening.isError()) << opening.error().message().toStdString();
    ASSERT_FALSE(reading.isError()) << reading.error().message().toStdString();
    const QString path = opening.reply().arguments().value(0).value<QDBusObjectPath>().path();
    ASSERT_TRUE(QTest::qWaitFor([] { return tabPaths().size() == 2; }, 60000));
    EXPECT_EQ(path, tabPaths().at(1));
    EXPECT_TRUE(tabProperty(path, "Title").contains(last)) << tabProperty(path, "Title").toStdString();
}

// The app's read of a settings file, made in the test's own process over a copy of the file and
// held until the test lets it go: what the app's own read of that list would go through, under
// the same load of the machine.
class HeldProfileRead
{
public:
    explicit HeldProfileRead(const QByteArray &settings)
    {
        TestFiles::write(m_folder.filePath("defaults.json"), settings);
        SSHConnectionStore::loadQueue().async([this] { m_held.acquire(); });
        m_defaults.emplace(m_folder.filePath("defaults.json"));
        m_store.emplace(*m_defaults, SSHConnectionStore::Reading::onWorker);
        SSHConnectionStore::loadQueue().async([this] { m_through = true; });
    }
    ~HeldProfileRead()
    {
        release();
        m_store.reset();
        SSHConnectionStore::loadQueue().waitUntilIdle();
    }
    HeldProfileRead(const HeldProfileRead &) = delete;
    HeldProfileRead &operator=(const HeldProfileRead &) = delete;

    void release()
    {
        if (!std::exchange(m_released, true))
            m_held.release();
    }
    bool isThrough() const { return m_through; }

private:
    QTemporaryDir m_folder;
    QSemaphore m_held;
    bool m_released = false;
    std::atomic<bool> m_through = false;
    std::optional<UserDefaults> m_defaults;
    std::optional<SSHConnectionStore> m_store;
};

// As the app starts for a user with fifty thousand saved SSH profiles and a setting of their
// own, quit while it reads them.
class QuitWhileReadingProfilesAppTest : public ScriptingWithoutInputAppTest
{
protected:
    explicit QuitWhileReadingProfilesAppTest(int count = 50000)
        : profileCount(count)
    {
        // As the app stores them, every field written.
        QJsonArray profiles;
        for (int i = 0; i < profileCount; ++i) {
            SSHConnectionProfile profile;
            profile.name = QStringLiteral("fleet-%1").arg(i);
            profile.host = QStringLiteral("fleet-%1.example.test").arg(i);
            profile.user = QStringLiteral("deploy");
            profile.groupName = QStringLiteral("rack-%1").arg(i % 40);
            profile.tags = {QStringLiteral("fleet")};
            profiles.append(profile.toJson());
        }
        m_defaults = QJsonDocument(QJsonObject{{"ssh.connectionProfiles.v1",
                                                QString::fromUtf8(QJsonDocument(profiles).toJson(QJsonDocument::Compact))},
                                               {"terminal.fontSize", 15}})
                         .toJson();
    }

    // The saved profiles' connection counts by name, and the font size, as the settings file
    // holds them; nothing when it is not a settings file.
    struct Stored {
        QHash<QString, qint64> openCounts;
        std::optional<qint64> fontSize;
    };
    static std::optional<Stored> stored()
    {
        const QJsonDocument file = QJsonDocument::fromJson(TestFiles::read(AppPaths::defaultsFile()));
        const QJsonDocument list =
            QJsonDocument::fromJson(file.object().value("ssh.connectionProfiles.v1").toString().toUtf8());
        if (!file.isObject() || !list.isArray())
            return std::nullopt;
        Stored found;
        for (const QJsonValue profile : list.array())
            found.openCounts.insert(profile["name"].toString(), profile["connectionOpenCount"].toInteger());
        if (const QJsonValue size = file.object().value("terminal.fontSize"); size.isDouble())
            found.fontSize = size.toInteger();
        return found;
    }

    void focusWindow() const { m_xvfb.run("xdotool", {"windowfocus", "--sync", shownWindows().value(0)}); }

    // Opens the profile as a person does, by its name in the command palette (which counts a
    // connection, a change of the stored list); true once its tab is there.
    bool openedFromThePalette(const QString &name)
    {
        if (!answersOnTheBus() || shownWindows().isEmpty())
            return false;
        // The palette lists the profiles once they are read; a script that asks for one that is
        // not stored is answered then.
        if (command("OpenSSHProfile", {"nowhere"}, 120).error.isEmpty())
            return false;
        focusWindow();
        pressKey("ctrl+shift+p");
        m_xvfb.run("xdotool", {"type", "--delay", "50", name});
        pressKey("Return");
        return QTest::qWaitFor([] { return tabPaths().size() == 2; }, 60000);
    }

    // Starts the app over the stored profiles (the last run may have changed them).
    void start()
    {
        if (m_app.state() != QProcess::NotRunning)
            return;
        TestFiles::write(AppPaths::defaultsFile(), m_defaults);
        startApp(m_app, m_xvfb.display());
        ASSERT_TRUE(m_app.waitForStarted());
    }

    const int profileCount;

    static bool answersOnTheBus() { return !property("/app/tidewell/Tidewell", "app.tidewell.Tidewell", "Tabs").isEmpty(); }
};

// The moments and ways a quit comes while the stored profiles are read.
enum class QuitMoment { terminatedOnceOnTheBus, quitKeyOnceTheWindowShows, terminatedAfterAScriptOpenedATab };

class QuitAtAMomentOfTheReadAppTest : public QuitWhileReadingProfilesAppTest,
                                      public ::testing::WithParamInterface<QuitMoment>
{
protected:
    bool reached()
    {
        switch (GetParam()) {
        case QuitMoment::terminatedOnceOnTheBus: return answersOnTheBus();
        case QuitMoment::quitKeyOnceTheWindowShows: return !shownWindows().isEmpty();
        case QuitMoment::terminatedAfterAScriptOpenedATab: return command("CreateTab", {"{}"}, 60).exitCode == 0;
        }
        return false;
    }
    void quit()
    {
        if (GetParam() != QuitMoment::quitKeyOnceTheWindowShows) {
            ::kill(pid_t(m_app.processId()), SIGTERM);
            return;
        }
        focusWindow();
        pressKey("ctrl+shift+q");
    }
};

// However and whenever the quit comes while the stored profiles are read, the app ends at
// once, without a crash, and the settings file still holds every profile and the user's
// setting; again and again.
TEST_P(QuitAtAMomentOfTheReadAppTest, EndsAtOnceAndKeepsTheSettings)
{
    // The app reads the list: a script asking for a profile that is not stored is answered once
    // it is read.
    ASSERT_TRUE(QTest::qWaitFor([] { return answersOnTheBus(); }, 60000));
    ASSERT_FALSE(command("OpenSSHProfile", {"nowhere"}, 120).error.isEmpty());
    ::kill(pid_t(m_app.processId()), SIGTERM);
    ASSERT_TRUE(m_app.waitForFinished(60000)) << "the app did not end";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        HeldProfileRead reference(m_defaults);
        start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return reached(); }, 60000));
        // A read that is no longer wanted is dropped, not finished: the app ends before a read
        // of the same list, let go with the quit, is through.
        reference.release();
        quit();
        ASSERT_TRUE(m_app.waitForFinished(60000)) << "the app did not end";
        EXPECT_FALSE(reference.isThrough()) << "the app ended after the read";
        EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_app.exitCode(), 0);
        const std::optional<Stored> after = stored();
        ASSERT_TRUE(after) << "the settings file is no longer one";
        EXPECT_EQ(after->openCounts.size(), profileCount);
        EXPECT_EQ(after->fontSize, 15);
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitAtAMomentOfTheReadAppTest,
                         ::testing::Values(QuitMoment::terminatedOnceOnTheBus, QuitMoment::quitKeyOnceTheWindowShows,
                                           QuitMoment::terminatedAfterAScriptOpenedATab));

// Fewer profiles, still a list written away from the window, for a test that waits until
// they are read.
class QuitAfterReadingProfilesAppTest : public QuitWhileReadingProfilesAppTest
{
protected:
    QuitAfterReadingProfilesAppTest()
        : QuitWhileReadingProfilesAppTest(5000)
    {
    }
};

// A profile opened from the command palette just before a quit is counted in the settings
// file, beside every other profile.
TEST_F(QuitAfterReadingProfilesAppTest, AConnectionCountedJustBeforeAQuitIsInTheSettingsFile)
{
    start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return openedFromThePalette("fleet-4242"); }, 120000));
    ::kill(pid_t(m_app.processId()), SIGTERM);
    ASSERT_TRUE(m_app.waitForFinished(60000)) << "the app did not end";
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app.exitCode(), 0);
    const std::optional<Stored> after = stored();
    ASSERT_TRUE(after) << "the settings file is no longer one";
    EXPECT_EQ(after->openCounts.size(), profileCount);
    EXPECT_EQ(after->openCounts.value("fleet-4242"), 1);
    EXPECT_EQ(after->fontSize, 15);
}

TEST_F(ScriptingAppTest, GdbusDrivesRealBashTabsAndGetsEveryErrorByNumber)
{
    // The first tab appears on the bus once its shell has said who it is.
    QString first;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList paths = tabPaths();
        first = paths.value(0);
        return paths.size() == 1 && tabProperty(first, "ShellName").contains("'bash'");
    }, 60000)) << property("/app/tidewell/Tidewell", "app.tidewell.Tidewell", "Tabs").toStdString();
    EXPECT_TRUE(tabProperty(first, "StateText").contains("'running'"));
    EXPECT_TRUE(property("/app/tidewell/Tidewell", "app.tidewell.Tidewell", "SelectedTab").contains(first));

    // Execute waits for the command and answers with its status and output.
    Outcome done = command("Execute", {"echo dbus-$((6*7))", "{'timeout': <30>}"}, 60);
    ASSERT_EQ(done.exitCode, 0) << done.error.toStdString();
    EXPECT_TRUE(done.output.contains("'succeeded': <true>")) << done.output.toStdString();
    EXPECT_TRUE(done.output.contains("'exitCode': <0>")) << done.output.toStdString();
    EXPECT_TRUE(done.output.contains("'commandOutput': <'dbus-42'>")) << done.output.toStdString();
    done = command("Execute", {"(exit 3)", "{'targetTab': <objectpath '" + first + "'>, 'timeout': <30>}"}, 60);
    EXPECT_TRUE(done.output.contains("'succeeded': <false>")) << done.output.toStdString();
    EXPECT_TRUE(done.output.contains("'exitCode': <3>")) << done.output.toStdString();

    // A command that outlives its time-out, then Ctrl-C for it.
    expectError(command("Execute", {"sleep 600", "{'timeout': <1>}"}, 30), Code::timeout);
    EXPECT_EQ(command("SendKey", {"ctrl_c", "{}"}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabProperty(first, "CommandRecords").contains("'sleep 600'"); }, 60000));

    // Text as typed, and the newline the command adds.
    EXPECT_EQ(command("WriteText", {"echo written-$((2+3))", "{}"}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabProperty(first, "HistoryContents").contains("written-5"); }, 60000));
    EXPECT_TRUE(tabProperty(first, "ScreenContents").contains("written-5"));

    expectError(command("SendKey", {"F13", "{}"}), Code::unknownKey, "F13");
    expectError(command("WriteText", {"", "{'newline': <false>}"}), Code::emptyInput);
    expectError(command("WriteText", {"x", "{'targetTab': <objectpath '/app/tidewell/Tidewell/tabs/GONE'>}"}),
                Code::tabNotFound, "/app/tidewell/Tidewell/tabs/GONE");
    expectError(command("OpenSSHProfile", {"nowhere"}), Code::profileNotFound, "nowhere");
    expectError(command("OpenSSHProfile", {"  "}), Code::emptyInput);
    expectError(command("PlayShortcut", {"nothing", "{}"}), Code::shortcutNotFound, "nothing");

    // Tabs: a new one in the home folder, closed again by position.
    const Outcome created = command("CreateTab", {"{'directory': <'~'>}"});
    ASSERT_EQ(created.exitCode, 0) << created.error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabPaths().size() == 2; }, 60000));
    EXPECT_TRUE(created.output.contains(tabPaths().at(1))) << created.output.toStdString();
    expectError(command("CloseTab", {"<'9'>", "{}"}), Code::tabNotFound, "9");
    EXPECT_EQ(command("CloseTab", {"<2>", "{'skipConfirmation': <true>}"}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabPaths().size() == 1; }, 60000));

    // The interfaces are there for tools that introspect.
    QProcess introspect;
    introspect.start("gdbus", {"introspect", "--session", "--dest", "app.tidewell.Tidewell", "--object-path", first});
    ASSERT_TRUE(introspect.waitForFinished(30000));
    const QString xml = QString::fromUtf8(introspect.readAllStandardOutput());
    EXPECT_TRUE(xml.contains("interface app.tidewell.Tidewell.Tab")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("CommandRecords"));
}

// What a tab shows goes out over the bus masked, as the tool state file has it: any program of
// the session may ask.
TEST_F(ScriptingAppTest, TerminalTextOverTheBusIsMasked)
{
    QString tab;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        tab = tabPaths().value(0);
        return tabProperty(tab, "ShellName").contains("'bash'");
    }, 60000));
    // The secrets are put together by the shell, so only its output holds them whole.
    const QString secret = "hunter" + QString::number(2) + "x";
    EXPECT_EQ(command("WriteText", {"p=hunter; echo DB_PASSWORD=${p}2x token=${p}2x done-$((6*7))", "{}"}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabProperty(tab, "HistoryContents").contains("done-42"); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabProperty(tab, "CommandRecords").contains("done-42"); }, 60000));
    for (const char *name : {"HistoryContents", "ScreenContents", "CommandRecords"}) {
        const QString text = tabProperty(tab, name);
        EXPECT_FALSE(text.contains(secret)) << name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains("DB_PASSWORD=[REDACTED]")) << name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains("token=[REDACTED]")) << name << ": " << text.toStdString();
    }

    const Outcome done = command("Execute", {"p=hunter; echo api_key=${p}2x", "{'timeout': <30>}"}, 60);
    ASSERT_EQ(done.exitCode, 0) << done.error.toStdString();
    EXPECT_TRUE(done.output.contains("'commandOutput': <'api_key=[REDACTED]'>")) << done.output.toStdString();
    EXPECT_FALSE(done.output.contains(secret)) << done.output.toStdString();
}

// Execute answers with what the command printed, in an ssh tab (its remote shell echoes the
// line and runs it in one go) as in a local one, every time.
TEST_F(ScriptingOverSSHAppTest, ExecuteAnswersWithTheOutputInSSHTabsAsInLocalOnes)
{
    QString local;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        local = tabPaths().value(0);
        return tabProperty(local, "ShellName").contains("'bash'");
    }, 60000));
    const QString direct = openedTab("direct");
    ASSERT_FALSE(direct.isEmpty()) << tabPaths().join(' ').toStdString();
    const QString jumped = openedTab("behind-bastion");
    ASSERT_FALSE(jumped.isEmpty()) << tabPaths().join(' ').toStdString();
    for (const QString &tab : {local, direct, jumped}) {
        for (int i = 1; i <= 10; ++i) {
            SCOPED_TRACE(tab.toStdString() + " #" + std::to_string(i));
            const Outcome done = command(
                "Execute", {QStringLiteral("echo out-$((%1*7))").arg(i), "{'targetTab': <objectpath '" + tab + "'>, 'timeout': <30>}"},
                60);
            ASSERT_EQ(done.exitCode, 0) << done.error.toStdString();
            EXPECT_TRUE(done.output.contains(QStringLiteral("'commandOutput': <'out-%1'>").arg(i * 7)))
                << done.output.toStdString();
        }
    }
}

// A last line longer than the history handed out is cut where no secret spans the cut, then
// masked: wherever the cut falls along "DB_PASSWORD=pwCUTSECRET " (a few more characters at the
// line's end move it), no part of a name is parted from its value.
TEST_F(ScriptingAppTest, ALongLineInTheHistoryIsCutWhereNoSecretSpansTheCut)
{
    QString tab;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        tab = tabPaths().value(0);
        return tabProperty(tab, "ShellName").contains("'bash'");
    }, 60000));
    for (int shift = 1; shift <= 24; shift += 3) {
        SCOPED_TRACE(shift);
        // The line runs on into the prompt: no line starts in the history's end.
        const QString line = QStringLiteral("s=CUT; printf \"DB_PASSWORD=pw${s}SECRET %.0s\" $(seq 12000); "
                                            "printf 'y%.0s' $(seq %1); printf ' end-%s ' $((%1*7))")
                                 .arg(shift);
        EXPECT_EQ(command("WriteText", {line, "{}"}).exitCode, 0);
        const QString end = QStringLiteral(" end-%1 ").arg(shift * 7);
        QString history;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            history = tabProperty(tab, "HistoryContents");
            return history.contains(end);
        }, 60000));
        const qsizetype start = history.indexOf("(<") + 3;
        QString pairs = history.mid(start, history.indexOf(QString(shift, 'y') + end) - start);
        ASSERT_GT(pairs.size(), 100000) << history.left(200).toStdString();
        pairs.remove("DB_PASSWORD=[REDACTED]").remove(' ');
        EXPECT_EQ(pairs.toStdString(), "");
    }
}

// Credentials as more clients take them, in a command line quoted for another program, and in
// JSON escaped inside a string: masked in the history and the records handed out on the bus and
// in the tool state. Each secret is put together by the shell, so only the output holds it.
TEST_F(ScriptingAppTest, EveryFormOfCredentialLeavesMasked)
{
    const QString tab = bashTab();
    ASSERT_FALSE(tab.isEmpty());
    const QList<std::pair<QString, QString>> lines{
        {"s=lf; echo lftp -u user,${s}SECRET6 sftp://files", "lfSECRET6"},
        {"s=sq; echo sqlcmd -S db -U sa -P ${s}SECRET6", "sqSECRET6"},
        {"s=az; echo az login -u me -p ${s}SECRET6", "azSECRET6"},
        {"s=qu; echo \"ssh h 'mysql -u root -p${s}SECRET6 -e status'\"", "quSECRET6"},
        {R"(printf '{"body":"{\\"password\\":\\"%sSECRET6\\"}"}\n' es)", "esSECRET6"},
        {R"(printf 'request={\\"token\\":\\"%sSECRET6\\"}\n' rq)", "rqSECRET6"},
    };
    for (const auto &[line, secret] : lines)
        EXPECT_EQ(command("WriteText", {line, "{}"}).exitCode, 0);
    EXPECT_EQ(command("WriteText", {"echo done-$((6*7))", "{}"}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabProperty(tab, "CommandRecords").contains("done-42"); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QString::fromUtf8(TestFiles::read(TerminalToolPaths::statePath())).contains("done-42");
    }, 60000));
    for (const auto &[where, text] : handedOut(tab)) {
        for (const auto &[line, secret] : lines)
            EXPECT_FALSE(text.contains(secret)) << where << " holds " << secret.toStdString();
        EXPECT_GE(text.count("[REDACTED]"), lines.size()) << where;
    }
}

// A long line of a credential form given to a client, over and over, its end moved a few
// characters each time: wherever the cuts fall (the history the bus hands out, the command's
// kept output, and the tool state's copies of both), no part of a secret is left. The shell puts
// each secret together, so only the output holds it whole ("cutSECRET"; its end "CRET" never
// stands in a command).
TEST_F(ScriptingAppTest, ACutNeverLeavesAPartOfACredential)
{
    const QString tab = bashTab();
    ASSERT_FALSE(tab.isEmpty());
    const QStringList forms{"mysql -u root -p${s}${t}ET", "curl -s -u admin:${s}${t}ET", "sshpass -p ${s}${t}ET",
                            "lftp -u user,${s}${t}ET"};
    int run = 0;
    for (const QString &form : forms) {
        for (int shift = 1; shift <= 25; shift += 6) {
            SCOPED_TRACE(form.toStdString() + ", shifted by " + std::to_string(shift));
            const QString end = QStringLiteral(" end-%1 ").arg(++run * 7);
            const QString line = QStringLiteral("s=cu t=tSECR; printf \"%1 ; %.0s\" $(seq 4000); printf 'y%.0s' $(seq %2); "
                                                "printf ' end-%s ' $((%3*7))")
                                     .arg(form)
                                     .arg(shift)
                                     .arg(run);
            EXPECT_EQ(command("WriteText", {line, "{}"}).exitCode, 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return tabProperty(tab, "CommandRecords").contains(end); }, 60000));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return QString::fromUtf8(TestFiles::read(TerminalToolPaths::statePath())).contains(end);
            }, 60000));
            for (const auto &[where, text] : handedOut(tab)) {
                EXPECT_TRUE(text.contains("[REDACTED]")) << where;
                const qsizetype leak = text.indexOf("CRET");
                EXPECT_LT(leak, 0) << where << ": " << text.mid(std::max<qsizetype>(0, leak - 40), 80).toStdString();
            }
        }
    }
}

// The window's name, which task bars, window switchers and screen sharing show (and any program
// of the display may read), is masked as the tab's title is: in a folder whose name holds a
// secret it names the folder masked.
TEST_F(ScriptingAppTest, TheWindowsNameIsMaskedAsTheTabsTitle)
{
    const QString tab = bashTab();
    ASSERT_FALSE(tab.isEmpty());
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("token=dirSECRET");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(command("WriteText", {"cd '" + folder + "'", "{}"}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabProperty(tab, "CurrentDirectory").contains("token=[REDACTED]"); }, 60000));
    // The names of the app's windows, as the X server holds them.
    const auto names = [&] {
        QStringList found;
        for (const QString &window : m_xvfb.shownWindows(m_app))
            found.append(m_xvfb.run("xprop", {"-id", window, "_NET_WM_NAME", "WM_NAME"}).trimmed());
        return found.join('\n');
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return names().contains("token=[REDACTED] \u2014 Tidewell"); }, 60000))
        << names().toStdString();
    EXPECT_FALSE(names().contains("dirSECRET")) << names().toStdString();
}

// Any program on the bus may ask to close a tab; before the user let scripts type, the close
// asks as the user's own does, whatever the caller's options say, and a "no" keeps the tab and
// what runs in it.
TEST_F(ScriptingWithoutInputAppTest, CloseTabAsksBeforeEndingRunningWork)
{
    // The tab's shell runs a long command from its startup file.
    TestFiles::write(QDir::homePath() + "/.bashrc", "sleep 7041.5\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabPaths().size() == 1; }, 60000));
    const auto sleeping = [] {
        QProcess find;
        find.start("pgrep", {"-f", "^sleep 7041.5$"});
        find.waitForFinished(10000);
        return find.exitCode() == 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(sleeping, 60000));
    QStringList before;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(before = shownWindows()).isEmpty(); }, 60000));

    QProcess close;
    close.start("gdbus", {"call", "--session", "--timeout", "120", "--dest", "app.tidewell.Tidewell", "--object-path",
                          "/app/tidewell/Tidewell", "--method", "app.tidewell.Tidewell.CloseTab", "<1>",
                          "{'skipConfirmation': <true>}"});
    ASSERT_TRUE(close.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindows().size() > before.size() || close.state() != QProcess::Running; },
                                60000));
    ASSERT_EQ(close.state(), QProcess::Running) << "closed without asking: " << close.readAllStandardOutput().toStdString()
                                                << close.readAllStandardError().toStdString();
    EXPECT_TRUE(sleeping());
    // Escape answers the question with Cancel.
    pressKey("Escape");
    ASSERT_TRUE(close.waitForFinished(60000));
    const TidewellScriptError cancelled = TidewellScriptError::make(Code::closeCancelled);
    EXPECT_TRUE(QString::fromUtf8(close.readAllStandardError()).contains(cancelled.errorName()));
    EXPECT_EQ(tabPaths().size(), 1);
    EXPECT_TRUE(sleeping());
}

// As the app starts for a user who turned the cursor's blink off.
class IdleTabsAppTest : public ScriptingAppTest
{
protected:
    IdleTabsAppTest() { m_defaults = R"({"applescript.inputEnabled": true, "terminal.cursorBlink": false})"; }

    // How often the window's thread has slept and been woken since the app started.
    qint64 windowThreadWakeUps() const
    {
        const QString pid = QString::number(m_app.processId());
        QFile status("/proc/" + pid + "/task/" + pid + "/status");
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        static const QRegularExpression voluntary("\\nvoluntary_ctxt_switches:\\s*(\\d+)");
        return voluntary.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
    }
};

// Tabs at their prompts cost nothing while nothing happens: with the cursor steady, the
// window's thread sleeps until the user, a program or a tool gives it work, as other terminals'
// do. Opening the tabs leaves some work behind (settings saved, the tool state written); once
// it is done, a span of several seconds passes without a wake-up.
TEST_F(IdleTabsAppTest, ThreeTabsAtTheirPromptsNeverWakeTheWindow)
{
    ASSERT_FALSE(bashTab().isEmpty());
    for (int i = 0; i < 2; ++i) {
        const Outcome created = command("CreateTab", {"{}"}, 60);
        ASSERT_EQ(created.exitCode, 0) << created.error.toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList tabs = tabPaths();
        return tabs.size() == 3 && std::ranges::all_of(tabs, [](const QString &tab) {
                   return tabProperty(tab, "StateText").contains("'running'");
               });
    }, 60000));

    // Nothing reaches the app from here on. A timer that ticks while nothing happens wakes the
    // thread in every span; the span is the only time measured, and its wake-ups are counted.
    constexpr int spanMs = 3000;
    constexpr int spans = 20;
    QList<qint64> counted;
    for (int span = 0; span < spans && (counted.isEmpty() || counted.last() > 0); ++span) {
        const qint64 before = windowThreadWakeUps();
        ASSERT_GE(before, 0) << "the app ended";
        QTest::qWait(spanMs);
        counted.append(windowThreadWakeUps() - before);
    }
    QStringList shown;
    for (const qint64 count : counted)
        shown.append(QString::number(count));
    EXPECT_EQ(counted.last(), 0) << "wake-ups in each idle span of " << spanMs << " ms: " << shown.join(", ").toStdString();
}

}  // namespace

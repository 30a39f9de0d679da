/*
 * Records and plays back shortcuts on a session whose fake host logs the bytes it is sent, so each
 * playback is judged by that log. Playback runs on the event loop: a test starts it, waits until
 * the session is idle and only then compares. Protected steps go out only when the shortcut's
 * recorded context fits the session's and a prompt is there to answer them. The recording tests
 * work the other way round, feeding keys and terminal output in turn, and a line whose echo stays
 * away must end up protected.
 */
#include "platform/TidewellKeychain.h"
#include "session/TerminalSession.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutStore.h"

#include "SessionTestDoubles.h"
#include "SessionTestStreams.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace SessionTestStreams;

// The bytes sit in the open field and the protected field stays empty.
TerminalShortcutEvent step(const QByteArray &bytes, qint64 delay = 0)
{
    return TerminalShortcutEvent(QUuid::createUuid(), delay, bytes, false, std::nullopt, {});
}

// The open field stays empty and the bytes travel only as protected input, so seeing them in the
// host's log proves that the protected path was taken.
TerminalShortcutEvent secretStep(const QByteArray &bytes, qint64 delay = 0)
{
    return TerminalShortcutEvent(QUuid::createUuid(), delay, {}, true, std::nullopt, bytes);
}

// Without a context the shortcut has no recorded place, which is enough to keep its protected
// steps from being typed.
TerminalShortcut shortcutOf(QList<TerminalShortcutEvent> events, const std::optional<TerminalExecutionContext> &context = {})
{
    TerminalShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = "t";
    shortcut.createdAt = shortcut.updatedAt = QDateTime::currentDateTimeUtc();
    shortcut.events = std::move(events);
    shortcut.executionContext = context;
    return shortcut.normalized();
}

// Members are initialised in the order they are declared, so hosted must stay above the reference
// that binds to its session.
class SessionShortcut : public ::testing::Test
{
protected:
    SessionShortcut()
    {
        // This override and the in-memory keychain are static and outlive the fixture object, so
        // the destructor has to undo both or later tests would run with them.
        TerminalShortcutStore::setDirectoryOverride(folder.path());
        TidewellKeychain::installInMemoryStore();
        // Gives the session its nonce, which the shell reports fed in later have to carry.
        session.prepareLaunch();
        host = &hosted.fakeHost();
    }
    // The body runs before the members are destroyed, so the override is gone before its temporary
    // folder is.
    ~SessionShortcut() override
    {
        TidewellKeychain::uninstallInMemoryStore();
        TerminalShortcutStore::setDirectoryOverride(std::nullopt);
    }

    // The shell tells where it is, so the tab's context is the one a recording here would have.
    void reportPlace(const QString &user = "dev") { session.receiveOutput(context(session, "/srv", user)); }
    // Turns the event loop and returns as soon as playback ends. The 60000 ms are only an upper
    // limit, after which it returns false.
    bool waitUntilIdle() { return QTest::qWaitFor([&] { return !session.isPlayingShortcut(); }, 60000); }

    QTemporaryDir folder;
    HostedSession hosted;
    TerminalSession &session = hosted.session;
    FakeHost *host = nullptr;
};

// Four reasons to refuse: no steps, an ended process, a recording in progress and a playback in
// progress.
TEST_F(SessionShortcut, RefusesToPlayWhenItCannot)
{
    reportPlace();
    EXPECT_FALSE(session.playShortcut(shortcutOf({})));
    session.setState(TerminalSession::State::exitedWith(0));
    EXPECT_FALSE(session.playShortcut(shortcutOf({step("ls\r")})));
    session.setState(TerminalSession::State::running());
    session.startShortcutRecording();
    EXPECT_FALSE(session.playShortcut(shortcutOf({step("ls\r")})));
    session.finishShortcutRecording();
    // The delay of 50 keeps this playback going while the next line tries to start another. The
    // refused one is dropped, not queued: only "a" is ever sent.
    ASSERT_TRUE(session.playShortcut(shortcutOf({step("a", 50)})));
    EXPECT_FALSE(session.playShortcut(shortcutOf({step("b")})));
    EXPECT_TRUE(session.isPlayingShortcut());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->sent, QList<QByteArray>{"a"});
}

// Either line ending becomes a single return: "pwd\r\n" goes out as "pwd\r", while "x" has no
// ending and gets none. The last step has no delay and still goes last, so the list decides the
// order.
TEST_F(SessionShortcut, PlaysStepsInOrderWithLineEndingsAsReturn)
{
    reportPlace();
    QSignalSpy playing(&session, &TerminalSession::isPlayingShortcutChanged);
    ASSERT_TRUE(session.playShortcut(shortcutOf({step("ls\n", 10), step("pwd\r\n", 20), step("x")})));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->sent, (QList<QByteArray>{"ls\r", "pwd\r", "x"}));
    // One change when playback starts and one when it ends, none between the steps.
    EXPECT_EQ(playing.count(), 2);
}

// A finished recording carries the given title, the typed bytes and the session's context.
// Finishing again, or finishing with nothing typed, yields no shortcut.
TEST_F(SessionShortcut, PlaybackIsNeverRecorded)
{
    session.startShortcutRecording();
    session.recordInput("typed\r", true);
    const std::optional<TerminalShortcut> recorded = session.finishShortcutRecording("mine");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->title, "mine");
    EXPECT_EQ(recorded->events.at(0).bytes, "typed\r");
    EXPECT_EQ(recorded->executionContext, session.executionContext());
    EXPECT_FALSE(session.isRecordingShortcut());
    EXPECT_FALSE(session.finishShortcutRecording());  // nothing records any more

    session.startShortcutRecording();
    const QDateTime first = *session.activeRecordingStartedAt();
    // Starting while already recording must not begin afresh, so the start time stays the same.
    session.startShortcutRecording();
    EXPECT_EQ(*session.activeRecordingStartedAt(), first);
    EXPECT_FALSE(session.finishShortcutRecording());  // nothing typed
}

TEST_F(SessionShortcut, GeneratedTitleCarriesTheTime)
{
    session.startShortcutRecording();
    // Some input is needed, since an empty recording would return nothing to read a title from.
    session.recordInput("x", true);
    const std::optional<TerminalShortcut> recorded = session.finishShortcutRecording();
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->title.contains(QRegularExpression("\\d\\d:\\d\\d:\\d\\d"))) << recorded->title.toStdString();
}

TEST_F(SessionShortcut, TypesAPasswordOnlyAtAPromptOfTheRecordedPlaceAndUser)
{
    reportPlace("dev");
    // Read after reportPlace, so the recorded place is exactly the one the session is in now.
    const TerminalShortcut here = shortcutOf({step("sudo true\r"), secretStep("pw\r", 10), step("id\r")}, session.executionContext());
    host->awaitingSecretInput = true;
    host->nextAnswer = "[sudo] password for dev: ";
    ASSERT_TRUE(session.playShortcut(here));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->sent, (QList<QByteArray>{"sudo true\r", "pw\r", "id\r"}));

    // Recorded as another user: the playback stops before the password and says why.
    host->sent.clear();
    TerminalExecutionContext elsewhere = session.executionContext();
    // Only the user differs; the rest of the context is still the current one.
    elsewhere.user = "root";
    QSignalSpy failed(&session, &TerminalSession::shortcutPlaybackFailed);
    ASSERT_TRUE(session.playShortcut(shortcutOf({step("sudo true\r"), secretStep("pw\r"), step("id\r")}, elsewhere)));
    ASSERT_TRUE(waitUntilIdle());
    // The whole playback ends at the password, so "id\r" is not sent either.
    EXPECT_EQ(host->sent, QList<QByteArray>{"sudo true\r"});
    ASSERT_EQ(failed.count(), 1);
    // The text of the signal is also what the user sees in the terminal, once.
    EXPECT_EQ(host->statusLines, QStringList{failed.at(0).at(0).toString()});

    // Without a known place nothing protected is typed either (nor without a step before it
    // that the prompt answers).
    host->sent.clear();
    ASSERT_TRUE(session.playShortcut(shortcutOf({secretStep("pw\r")})));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(host->sent.isEmpty());
    // The spy has been counting since the playback before, so this is the second failure and not
    // two new ones.
    EXPECT_EQ(failed.count(), 2);
}

TEST_F(SessionShortcut, WaitsForThePasswordPromptToAppear)
{
    reportPlace();
    ASSERT_TRUE(session.playShortcut(shortcutOf({step("sudo true\r"), secretStep("pw\r")}, session.executionContext())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->sent.size() == 1; }, 60000));
    // Gives a password sent too early the time to show up in the log.
    QTest::qWait(200);
    EXPECT_EQ(host->sent.size(), 1);  // no prompt yet: the password waits
    // Set before the output arrives, so that the host already expects a secret when the prompt
    // text is read.
    host->awaitingSecretInput = true;
    session.receiveOutput("sudo true\r\n[sudo] password for dev: ");
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->sent, (QList<QByteArray>{"sudo true\r", "pw\r"}));
}

TEST_F(SessionShortcut, AStoredPasswordComesFromTheVaultAndAMissingOneStopsThePlayback)
{
    reportPlace();
    const TerminalShortcut recorded =
        shortcutOf({step("sudo true\r"), secretStep("vault-pw\r"), step("whoami\r")}, session.executionContext());
    // The copy has lost its password bytes, so playing it can only succeed by fetching them from
    // the vault.
    const TerminalShortcut stored = TerminalShortcutStore::prepareForStorage(recorded);
    ASSERT_TRUE(stored.events.at(1).transientProtectedBytes.isEmpty());
    host->awaitingSecretInput = true;
    host->nextAnswer = "[sudo] password for dev: ";
    ASSERT_TRUE(session.playShortcut(stored));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->sent, (QList<QByteArray>{"sudo true\r", "vault-pw\r", "whoami\r"}));

    host->sent.clear();
    // The same stored shortcut is played again, now with nothing behind its protected step.
    TerminalShortcutProtectedVault::deleteProtectedInputs(stored);
    QSignalSpy failed(&session, &TerminalSession::shortcutPlaybackFailed);
    host->nextAnswer = "[sudo] password for dev: ";
    ASSERT_TRUE(session.playShortcut(stored));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(host->sent, QList<QByteArray>{"sudo true\r"});  // "whoami" must not go into the password prompt
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(SessionShortcut, ClosingTheTabDuringAPauseSendsNothingMore)
{
    reportPlace();
    // The second delay is far longer than the test takes, so terminate arrives in the pause before
    // "b".
    ASSERT_TRUE(session.playShortcut(shortcutOf({step("a"), step("b", 100000)})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->sent.size() == 1; }, 60000));
    session.terminate();
    // Checked without turning the event loop: playback has ended by the time terminate returns.
    EXPECT_FALSE(session.isPlayingShortcut());
    QTest::qWait(50);
    EXPECT_EQ(host->sent, QList<QByteArray>{"a"});
}

// Keys typed one by one; the terminal shows each unless `echoed` is false.
void typeKeys(TerminalSession &session, const QByteArray &bytes, bool echoed)
{
    for (const char c : bytes) {
        const QByteArray key(1, c);
        session.recordInput(key, true);
        // Local echo is reported as on even for the password, so only the missing output can give
        // it away. The echo is fed after the key, as in a real terminal.
        session.trackInput(key, true);
        // Return is not echoed here; the callers begin the next output with the line end.
        if (echoed && c != '\r')
            session.receiveOutput(key);
    }
}

// A local tab in which the user logs in to another host by hand: lines typed there go to the
// remote side, where a password prompt leaves the local terminal's modes alone.
TEST(SessionShortcutRemote, ALineARemoteLoginNeverShowsIsProtectedInALocalTabToo)
{
    HostedSession hosted;
    TerminalSession &session = hosted.session;
    session.prepareLaunch();
    session.startShortcutRecording();
    typeKeys(session, "ssh box\r", true);
    // The start report marks ssh as the running command, so the lines that follow are input to it.
    session.receiveOutput(started(session, "ssh box") + "\r\nalice@box's password: ");
    typeKeys(session, "login-pw\r", false);
    session.receiveOutput("\r\nbox$ ");
    typeKeys(session, "uptime\r", true);
    session.receiveOutput("\r\n up 3 days\r\nbox$ ");
    const std::optional<TerminalShortcut> recorded = session.finishShortcutRecording("remote");
    ASSERT_TRUE(recorded);
    // Keys were recorded one by one but are joined up to each return: three typed lines make three
    // events.
    ASSERT_EQ(recorded->eventCount(), 3);
    EXPECT_FALSE(recorded->events.at(0).requiresEchoOff);
    EXPECT_EQ(recorded->events.at(1).transientProtectedBytes, "login-pw\r");
    EXPECT_EQ(recorded->events.at(2).bytes, "uptime\r");
}

// In an ssh tab the local terminal stays raw: a line whose echo never comes is secret.
TEST(SessionShortcutRemote, ALineTheRemoteNeverShowsIsRecordedAsProtected)
{
    SSHConnectionProfile profile;
    profile.id = QUuid::createUuid();
    profile.host = "example.test";
    HostedSession hosted(TerminalLaunchConfiguration::ssh(profile));
    TerminalSession &session = hosted.session;
    session.prepareLaunch();
    session.startShortcutRecording();
    // Each key is recorded and tracked before its echo arrives, with local echo reported as on
    // throughout.
    const auto type = [&](const QByteArray &bytes, bool echoed) {
        for (const char c : bytes) {
            const QByteArray key(1, c);
            session.recordInput(key, true);
            session.trackInput(key, true);
            if (echoed && c != '\r')
                session.receiveOutput(key);
        }
    };
    type("sudo -k true\r", true);
    session.receiveOutput("\r\n[sudo] password for dev: ");
    type("remote-pw\r", false);
    session.receiveOutput("\r\n$ ");
    type("ls\r", true);
    session.receiveOutput("\r\nfile\r\n$ ");
    const std::optional<TerminalShortcut> recorded = session.finishShortcutRecording("remote");
    ASSERT_TRUE(recorded);
    ASSERT_EQ(recorded->eventCount(), 3);
    EXPECT_FALSE(recorded->events.at(0).requiresEchoOff);
    EXPECT_TRUE(recorded->events.at(1).requiresEchoOff);
    // The password is kept with its return, in the protected field.
    EXPECT_EQ(recorded->events.at(1).transientProtectedBytes, "remote-pw\r");
    // Protection covers one line only: the next line is echoed and is recorded openly again.
    EXPECT_FALSE(recorded->events.at(2).requiresEchoOff);
    EXPECT_EQ(recorded->events.at(2).bytes, "ls\r");
}

}  // namespace

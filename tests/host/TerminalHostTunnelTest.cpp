// A session tunnel in a tab with a real bash, through a stand-in for the tunnel bridge: the
// tunnel holds the terminal while it runs, and only its own callbacks act; the tab reads ahead
// for it by bytes, not at the pace of pictures shown before it.
#include "HostedTab.h"
#include "SafetyQuestionAnswerer.h"
#include "TestEnvironment.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace {

// What the stand-in bridge was told, and the callbacks it was given.
struct FakeTunnel {
    SessionTunnelConfiguration configuration;
    QString token;
    SessionTunnelBridging::Callbacks callbacks;
    bool started = false;
    QByteArray received;
    int stops = 0;
    QList<std::optional<QString>> terminations;
    bool destroyed = false;
    bool wantsOutput = true;
};

class FakeBridge : public SessionTunnelBridging
{
public:
    explicit FakeBridge(std::shared_ptr<FakeTunnel> state)
        : m_state(std::move(state))
    {
    }
    ~FakeBridge() override { m_state->destroyed = true; }
    void start() override { m_state->started = true; }
    void receive(const QByteArray &bytes) override { m_state->received += bytes; }
    void stop() override { ++m_state->stops; }
    void terminate(const std::optional<QString> &errorMessage) override { m_state->terminations.append(errorMessage); }
    bool wantsOutput() const override { return m_state->wantsOutput; }

private:
    std::shared_ptr<FakeTunnel> m_state;
};

class SessionTunnelHostTest : public ::testing::Test
{
protected:
    SessionTunnelBridging::Factory factory()
    {
        return [this](const SessionTunnelConfiguration &configuration, const QString &token,
                      SessionTunnelBridging::Callbacks callbacks) {
            auto state = std::make_shared<FakeTunnel>();
            state->configuration = configuration;
            state->token = token;
            state->callbacks = std::move(callbacks);
            tunnels.append(state);
            return std::make_unique<FakeBridge>(state);
        };
    }

    std::unique_ptr<HostedTab> bashTab()
    {
        auto tab = std::make_unique<HostedTab>(localShell(QStringLiteral("bash")), QSize(720, 480), factory());
        return tab;
    }

    const SessionTunnelConfiguration configuration{QStringLiteral("db"), QStringLiteral("db.internal"), 5432, 15432};
    QList<std::shared_ptr<FakeTunnel>> tunnels;
};

TEST_F(SessionTunnelHostTest, TheTunnelHoldsTheTerminalUntilItsEndAndHandsItBackWhole)
{
    auto tab = bashTab();
    EXPECT_EQ(tab->controller()->startSessionTunnel(configuration), SessionTunnelStartError::processUnavailable);
    ASSERT_TRUE(tab->waitForPrompt());

    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    ASSERT_EQ(tunnels.size(), 1);
    FakeTunnel &tunnel = *tunnels.first();
    EXPECT_TRUE(tunnel.started);
    EXPECT_EQ(tunnel.configuration, configuration);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(tunnel.token).hasMatch()) << tunnel.token.toStdString();
    EXPECT_EQ(tab->session->sessionTunnelStatus(), SessionTunnelStatus::starting(configuration));
    EXPECT_EQ(tab->controller()->startSessionTunnel(configuration), SessionTunnelStartError::tunnelAlreadyActive);

    // The user's keys and pastes wait for the shell: the bridge's bytes reach the shell, and the
    // shell's output goes to the bridge, not to the screen.
    QTemporaryDir work;
    const QString lines = work.filePath(QStringLiteral("lines"));
    tab->type(QStringLiteral("echo typed-$((1+1)) >> ") + lines);
    tab->press(Qt::Key_Return);
    tab->view()->pasteText(QStringLiteral("echo pasted-$((2+2)) >> ") + lines);
    tab->press(Qt::Key_Return);
    tunnel.callbacks.sendToRemote(QByteArrayLiteral("echo frame-$((20+1))\r"));
    ASSERT_TRUE(waitFor([&] { return tunnel.received.contains("frame-21"); }));
    EXPECT_FALSE(tab->view()->visibleText().contains(QStringLiteral("frame-")));
    EXPECT_FALSE(tunnel.received.contains("typed-"));
    EXPECT_FALSE(tunnel.received.contains("pasted-"));

    SessionTunnelStatus running = SessionTunnelStatus::starting(configuration);
    running.phase = SessionTunnelPhase::running;
    tunnel.callbacks.onStatus(running);
    EXPECT_EQ(tab->session->sessionTunnelStatus(), running);

    // The tunnel's last word, then the shell's own output, handed to the tunnel in one go.
    tunnel.callbacks.sendToRemote(QByteArrayLiteral("printf 'last-word\\n'; echo shell-$((6*7))\r"));
    ASSERT_TRUE(waitFor([&] { return tunnel.received.contains("shell-42\r\n"); }));
    const qint64 shellBack = tunnel.received.indexOf("last-word\r\n") + 11;

    // A stop goes to the bridge; its normal end gives the terminal back with one Return: the
    // shell's output after the tunnel's last word shows, and what was typed runs, in order.
    tab->session->stopSessionTunnel();
    EXPECT_EQ(tunnel.stops, 1);
    tunnel.callbacks.onShellBack(shellBack);
    tunnel.callbacks.onFinished(std::nullopt);
    EXPECT_FALSE(tab->controller()->hasActiveSessionTunnel());
    EXPECT_EQ(tab->session->sessionTunnelStatus(), std::nullopt);
    QFile written(lines);
    ASSERT_TRUE(waitFor([&] {
        written.open(QIODevice::ReadOnly);
        const bool both = written.readAll() == "typed-2\npasted-4\n";
        written.close();
        return both;
    })) << tab->view()->bufferText().toStdString();
    ASSERT_TRUE(waitFor([&] { return tab->atPrompt(); }));
    EXPECT_TRUE(tab->view()->visibleText().contains(QStringLiteral("shell-42")));
    EXPECT_FALSE(tab->view()->visibleText().contains(QStringLiteral("last-word")));
    ASSERT_TRUE(waitFor([&] { return tunnel.destroyed; }));
    tab->type(QStringLiteral("echo after-$((2+3))"));
    tab->press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral("after-5")); }));
    EXPECT_FALSE(tunnel.received.contains("after-"));
}

// A tunnel that ends without word that the shell has the terminal again (the remote end may
// still read it) does not hand on what was typed meanwhile, and the tab says so.
TEST_F(SessionTunnelHostTest, TypingIsNotSentWhenTheShellWasNotSaidToBeBack)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    FakeTunnel &tunnel = *tunnels.first();
    tab->type(QStringLiteral("echo lost-$((1+2))"));
    tab->press(Qt::Key_Return);
    tunnel.callbacks.onFinished(QStringLiteral("helper failed"));
    ASSERT_TRUE(waitFor([&] {
        return tab->view()->bufferText().contains(L10n::string(QStringLiteral("session_tunnel.notice.input_not_sent")));
    })) << tab->view()->visibleText().toStdString();
    ASSERT_TRUE(tab->run(QStringLiteral("echo next-$((3+4))")));
    EXPECT_TRUE(tab->view()->visibleText().contains(QStringLiteral("next-7")));
    EXPECT_FALSE(tab->view()->visibleText().contains(QStringLiteral("lost-3")));
}

// Typing is kept for the shell up to a bound: a paste past it is not kept, nor anything typed
// after it (a line would run with a gap), and the mask says so at once.
TEST_F(SessionTunnelHostTest, TypingPastTheBoundIsNotKeptAndTheMaskSaysSo)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    FakeTunnel &tunnel = *tunnels.first();
    tab->type(QStringLiteral("echo kept-$((1+2))"));
    EXPECT_FALSE(tab->session->sessionTunnelStatus()->inputNotice);
    tab->view()->pasteText(QString(SessionTunnelTerminalHandover::heldInputLimit, u'x'));
    tab->type(QStringLiteral(" dropped"));
    tab->press(Qt::Key_Return);
    ASSERT_TRUE(tab->session->sessionTunnelStatus());
    EXPECT_EQ(tab->session->sessionTunnelStatus()->inputNotice, L10n::string(QStringLiteral("session_tunnel.notice.input_overflow")));
    SessionTunnelStatus running = SessionTunnelStatus::starting(configuration);
    running.phase = SessionTunnelPhase::running;
    tunnel.callbacks.onStatus(running);
    EXPECT_EQ(tab->session->sessionTunnelStatus()->inputNotice, L10n::string(QStringLiteral("session_tunnel.notice.input_overflow")));

    tunnel.callbacks.onShellBack(tunnel.received.size());
    tunnel.callbacks.onFinished(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return tab->view()->bufferText().contains(QStringLiteral("echo kept-$((1+2))")); }));
    tab->press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral("kept-3")); }));
    EXPECT_FALSE(tab->view()->bufferText().contains(QStringLiteral("dropped")));
    EXPECT_FALSE(tab->view()->bufferText().contains(QStringLiteral("xxxx")));
}

// A paste kept while the tunnel held the terminal is asked about as a paste when it goes to the
// shell: declined, none of its lines runs.
TEST_F(SessionTunnelHostTest, AKeptPasteIsAskedAboutAsAPaste)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    ASSERT_TRUE(waitFor([&] { return tab->view()->emulator().modes().bracketedPaste; }));
    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    FakeTunnel &tunnel = *tunnels.first();
    QTemporaryDir work;
    const QString ran = work.filePath(QStringLiteral("ran"));
    tab->view()->pasteText(QStringLiteral("echo one\ntouch %1\n").arg(ran));
    tab->press(Qt::Key_Return);
    SafetyQuestionAnswerer answers;
    tunnel.callbacks.onShellBack(tunnel.received.size());
    tunnel.callbacks.onFinished(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return answers.messages.size() == 1; }));
    EXPECT_EQ(answers.previews.first(), QStringLiteral("echo one\ntouch %1\n").arg(ran));
    ASSERT_TRUE(tab->run(QStringLiteral("echo next-$((3+4))")));
    EXPECT_FALSE(QFile::exists(ran));
}

// The shell came back while a prompt report was on its way: its start went to the tunnel with
// the tunnel's last frame, its rest after the end. The report is read whole, as the shell's,
// and none of it shows as text. (The shell then sleeps: its own next prompt would report
// another place.)
TEST_F(SessionTunnelHostTest, AReportCutByTheTunnelsEndIsReadWholeAndNeverShown)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    FakeTunnel &tunnel = *tunnels.first();
    const QByteArray nonce = tab->session->shellIntegrationNonce();
    // context: /tmp, user "tdw", id 0, host "h", shell "/bin/sh".
    tunnel.callbacks.sendToRemote("printf 'last-word\\n\\033]777;Tidewell;%s;context=2f746d70,' " + nonce
                                  + "; sleep 1; printf '746477,0,68,2f62696e2f7368\\007report-done\\n'; sleep 30\r");
    ASSERT_TRUE(waitFor([&] { return tunnel.received.contains("\x1b]777;Tidewell;" + nonce + ";context=2f746d70,"); }));
    const qint64 shellBack = tunnel.received.indexOf("last-word\r\n") + 11;
    tunnel.callbacks.onShellBack(shellBack);
    tunnel.callbacks.onFinished(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral("report-done")); }));
    EXPECT_EQ(tab->session->currentDirectory(), QStringLiteral("/tmp"));
    EXPECT_FALSE(tab->view()->visibleText().contains(QStringLiteral("746477"))) << tab->view()->visibleText().toStdString();
    EXPECT_FALSE(tab->view()->visibleText().contains(QStringLiteral("context="))) << tab->view()->visibleText().toStdString();
}

// The tab's pictures made its output costly to show, so what it shows is read only a few of
// them ahead. A tunnel's frames are never shown: while its local side is slow the terminal is
// held, and the remote program still writes on until the terminal's byte bound is full, not
// only as far as a few pictures' worth of bytes (and reads of that size, one by one, while it
// is not held).
TEST_F(SessionTunnelHostTest, ATunnelIsReadAheadByBytesNotAtThePaceOfPicturesShownBeforeIt)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    const QString composeWriter = TestEnvironment::sourcePath(QStringLiteral("tests/terminal/view/fixtures/compose-flood.py"));
    ASSERT_TRUE(tab->run(QStringLiteral("/usr/bin/python3 %1 1100 40 65536; stty sane").arg(composeWriter)));
    ASSERT_TRUE(tab->view()->visibleText().contains(QStringLiteral("answered 40 of 40")));

    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    FakeTunnel &tunnel = *tunnels.first();
    tunnel.wantsOutput = false;
    QTemporaryDir folder;
    const QString written = folder.filePath(QStringLiteral("written"));
    // Well within the bytes the terminal holds for its owner, far beyond what the terminal
    // device itself takes.
    constexpr qsizetype bytes = 200000;
    ASSERT_LT(bytes, terminal::PseudoTerminal::maxReadPerTurn);
    tunnel.callbacks.sendToRemote(QStringLiteral("head -c %1 /dev/zero | tr '\\0' x; : > %2\r").arg(bytes).arg(written).toUtf8());
    ASSERT_TRUE(waitFor([&] { return QFile::exists(written); })) << "the writer was held back";

    tunnel.wantsOutput = true;
    tunnel.callbacks.onOutputWanted();
    ASSERT_TRUE(waitFor([&] { return tunnel.received.count('x') >= bytes; }));
    EXPECT_FALSE(tab->view()->visibleText().contains(QStringLiteral("xxxx")));
}

TEST_F(SessionTunnelHostTest, ATunnelNeverStartsIntoARunningProgramOrAFullScreenOne)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    tab->type(QStringLiteral("sleep 30"));
    tab->press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab->controller()->isRunningForegroundProgram(); }));
    EXPECT_EQ(tab->controller()->startSessionTunnel(configuration), SessionTunnelStartError::terminalBusy);
    tab->press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(tab->waitForPrompt());
    tab->type(QStringLiteral("printf '\\033[?1049h'; read -r"));
    tab->press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab->controller()->isShowingAlternateScreen(); }));
    EXPECT_EQ(tab->controller()->startSessionTunnel(configuration), SessionTunnelStartError::terminalBusy);
    EXPECT_TRUE(tunnels.isEmpty());
}

TEST_F(SessionTunnelHostTest, CallbacksOfAnEarlierTunnelAreIgnoredAndAnErrorEndShowsAFailedStatus)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    tunnels.at(0)->callbacks.onShellBack(0);
    tunnels.at(0)->callbacks.onFinished(std::nullopt);
    ASSERT_TRUE(tab->waitForPrompt());
    SessionTunnelConfiguration second = configuration;
    second.localPort = 15433;
    ASSERT_EQ(tab->controller()->startSessionTunnel(second), std::nullopt);
    ASSERT_EQ(tunnels.size(), 2);
    FakeTunnel &first = *tunnels.at(0);
    FakeTunnel &current = *tunnels.at(1);
    EXPECT_NE(first.token, current.token);

    SessionTunnelStatus late = SessionTunnelStatus::starting(configuration);
    late.phase = SessionTunnelPhase::running;
    first.callbacks.onStatus(late);
    first.callbacks.onFinished(QStringLiteral("late end"));
    first.callbacks.sendToRemote(QByteArrayLiteral("echo stale-$((3+3))\r"));
    current.callbacks.sendToRemote(QByteArrayLiteral("echo fresh-$((4+4))\r"));
    ASSERT_TRUE(waitFor([&] { return current.received.contains("fresh-8"); }));
    EXPECT_FALSE(current.received.contains("stale-")) << current.received.toStdString();
    EXPECT_EQ(tab->session->sessionTunnelStatus(), SessionTunnelStatus::starting(second));
    EXPECT_TRUE(tab->controller()->hasActiveSessionTunnel());

    current.callbacks.onFinished(QStringLiteral("helper failed"));
    SessionTunnelStatus failed = SessionTunnelStatus::starting(second);
    failed.phase = SessionTunnelPhase::failed;
    failed.errorMessage = QStringLiteral("helper failed");
    EXPECT_EQ(tab->session->sessionTunnelStatus(), failed);
    EXPECT_FALSE(failed.occupiesTerminal());
    // A failed status does not block the next tunnel.
    EXPECT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
}

TEST_F(SessionTunnelHostTest, TheShellEndingEndsTheTunnelAndClosingTheTabLeavesNoStatus)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    FakeTunnel &tunnel = *tunnels.first();
    tunnel.callbacks.sendToRemote(QByteArrayLiteral("exit 3\r"));
    ASSERT_TRUE(waitFor([&] { return tab->session->state().exited; }));
    const QString ended = L10n::string(QStringLiteral("session_tunnel.error.process_terminated"));
    ASSERT_EQ(tunnel.terminations, QList<std::optional<QString>>{ended});
    tunnel.callbacks.onFinished(ended);
    ASSERT_TRUE(tab->session->sessionTunnelStatus());
    EXPECT_EQ(tab->session->sessionTunnelStatus()->phase, SessionTunnelPhase::failed);
    EXPECT_EQ(tab->session->sessionTunnelStatus()->errorMessage, ended);
    EXPECT_EQ(tab->controller()->startSessionTunnel(configuration), SessionTunnelStartError::processUnavailable);

    auto closing = bashTab();
    ASSERT_TRUE(closing->waitForPrompt());
    ASSERT_EQ(closing->controller()->startSessionTunnel(configuration), std::nullopt);
    FakeTunnel &held = *tunnels.last();
    closing->session->terminate();
    EXPECT_EQ(held.terminations, QList<std::optional<QString>>{std::nullopt});
    EXPECT_TRUE(held.destroyed);
    EXPECT_EQ(closing->session->sessionTunnelStatus(), std::nullopt);
    held.callbacks.onFinished(QStringLiteral("after close"));
    EXPECT_EQ(closing->session->sessionTunnelStatus(), std::nullopt);
}

}  // namespace

namespace {

// Automation meets a tunnel: its input is refused while the tunnel holds the terminal, and the
// tab's published record carries the tunnel.
TEST_F(SessionTunnelHostTest, ToolInputIsRefusedWhileATunnelHoldsTheTerminalAndTheStateShowsIt)
{
    auto tab = bashTab();
    ASSERT_TRUE(tab->waitForPrompt());
    ASSERT_EQ(tab->controller()->startSessionTunnel(configuration), std::nullopt);
    TerminalToolError error;
    EXPECT_FALSE(tab->controller()->sendInputChecked("echo tool-$((3+4))\r", &error));
    EXPECT_EQ(error.kind, TerminalToolError::Kind::sessionTunnelActive);
    EXPECT_EQ(error.localizedDescription(), L10n::string(QStringLiteral("tools.error.session_tunnel_active")));

    SessionTunnelStatus running = SessionTunnelStatus::starting(configuration);
    running.phase = SessionTunnelPhase::running;
    running.startedAt = QDateTime(QDate(2026, 12, 13), QTime(21, 29, 7, 500), QTimeZone::utc());
    running.uploadedBytes = 10;
    running.downloadedBytes = 32;
    running.clients = {{1, QStringLiteral("127.0.0.1:50123"), *running.startedAt, 10, 32}};
    tunnels.first()->callbacks.onStatus(running);
    const QJsonObject published =
        tab->controller()->toolTabSnapshot(1, true, 100).toJson().value("sessionTunnelStatus").toObject();
    EXPECT_EQ(published.value("phase").toString(), "running");
    EXPECT_EQ(published.value("name").toString(), "db");
    EXPECT_EQ(published.value("localEndpoint").toString(), "127.0.0.1:15432");
    EXPECT_EQ(published.value("remoteEndpoint").toString(), "db.internal:5432");
    EXPECT_EQ(published.value("startedAt").toString(), "2026-12-13T21:29:07Z");
    EXPECT_EQ(published.value("totalTransferredBytes").toInt(), 42);
    EXPECT_EQ(published.value("clientCount").toInt(), 1);
    EXPECT_EQ(published.value("clients").toArray().at(0).toObject().value("endpoint").toString(), "127.0.0.1:50123");
    EXPECT_TRUE(published.value("occupiesTerminal").toBool());
    EXPECT_FALSE(published.contains("errorMessage"));

    tunnels.first()->callbacks.onFinished(std::nullopt);
    ASSERT_TRUE(tab->waitForPrompt());
    EXPECT_TRUE(tab->controller()->sendInputChecked("echo tool-$((3+4))\r", &error));
    ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral("tool-7")); }));
    EXPECT_FALSE(tab->controller()->toolTabSnapshot(1, true, 100).toJson().contains("sessionTunnelStatus"));
}

}  // namespace

#include "PtyTestHost.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace {

QString fixture(const QString &name)
{
    QFile file(TestEnvironment::sourcePath(QStringLiteral("tests/session/fixtures/") + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One startup file for every shell of the test process.
QString startupFile()
{
    const QString path = TestEnvironment::home() + QStringLiteral("/.tidewell-test.bashrc");
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write((fixture(QStringLiteral("integration.bash")) + fixture(QStringLiteral("integration-start.bash")))
                           .toUtf8());
    }
    return path;
}

}  // namespace

PtyTestHost::PtyTestHost(TerminalSession &session)
    : m_session(session)
{
    QObject::connect(&m_terminal, &terminal::PseudoTerminal::dataReceived, &m_terminal,
                     [this](const QByteArray &bytes) {
                         m_session.receiveOutput(bytes);
                         // Counted after the session has applied them.
                         m_output += bytes;
                         const int prompts = int(m_output.count(";context="));
                         // There are no startup commands: they are done once the first prompt shows.
                         if (m_prompts < 2 && prompts >= 2)
                             m_session.markStartupCommandsFinished();
                         m_prompts = prompts;
                     });
    QObject::connect(&m_terminal, &terminal::PseudoTerminal::finished, &m_terminal,
                     [this](const terminal::ProcessExitStatus &status) {
                         m_session.finishActiveCommandBlock(status.shellStatus(),
                                                            TerminalCommandCompletionSource::processExit);
                         m_session.setState(TerminalSession::State::exitedWith(status.shellStatus()));
                         m_session.reportProcessExit(status.shellStatus());
                     });
}

PtyTestHost::~PtyTestHost()
{
    // Nothing of the session may be touched once it is going away.
    QObject::disconnect(&m_terminal, nullptr, nullptr, nullptr);
}

void PtyTestHost::prewarm(TerminalPreferences *)
{
    m_wasPrewarmed = true;
    m_inPrewarmWindow = true;
    start();
}

void PtyTestHost::start()
{
    if (m_started)
        return;
    m_started = true;
    const QString home = TestEnvironment::home();
    terminal::ProcessLaunch launch;
    launch.executable = QStandardPaths::findExecutable(QStringLiteral("bash"));
    launch.arguments = {QStringLiteral("--rcfile"), startupFile(), QStringLiteral("-i")};
    launch.workingDirectory = m_session.launchConfiguration().startDirectory().value_or(home);
    launch.environment = {"HOME=" + home, "TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin",
                          "SHELL=" + launch.executable,
                          "TIDEWELL_NONCE=" + QString::fromLatin1(m_session.prepareLaunch())};
    if (m_terminal.start(launch, {}))
        m_pid = m_terminal.processId();
    else
        m_session.setState(TerminalSession::State::exitedWith(std::nullopt));
}

void PtyTestHost::sendInput(const QByteArray &bytes)
{
    const bool echoEnabled = !isAwaitingSecretInput();
    m_session.recordInput(bytes, echoEnabled);
    m_session.trackInput(bytes, echoEnabled);
    m_terminal.write(bytes);
}

bool PtyTestHost::sendInputChecked(const QByteArray &bytes, TerminalToolError *error)
{
    if (!m_started || !m_terminal.isRunning()) {
        if (error)
            *error = {TerminalToolError::Kind::processUnavailable, {}};
        return false;
    }
    sendInput(bytes);
    return true;
}

TerminalToolTabSnapshot PtyTestHost::toolTabSnapshot(qint64 index, bool selected, qsizetype historyLimit)
{
    const QString text = QString::fromUtf8(m_output);
    return TerminalToolTabSnapshot::make(&m_session, index, selected, {0, 0, text, text}, historyLimit);
}

bool PtyTestHost::isAwaitingSecretInput() const
{
    const auto modes = m_terminal.terminalModes();
    return modes && modes->canonical && !modes->echo;
}

bool PtyTestHost::isRunningForegroundProgram() const
{
    const qint64 foreground = m_terminal.foregroundProcessGroup();
    return m_terminal.isRunning() && foreground > 0 && foreground != m_terminal.processId();
}

bool PtyTestHost::waitForPrompt()
{
    // The startup file reports where the shell is, then the first prompt reports it again.
    return QTest::qWaitFor([this] { return m_prompts >= 2; }, 60000);
}

bool PtyTestHost::run(const QByteArray &line)
{
    if (!waitForPrompt())
        return false;
    const qsizetype blocks = m_session.commandBlocks().size();
    // Every prompt after a command reports the command's end, then where the shell is.
    const int prompts = m_prompts;
    for (const char key : line + "\r")
        sendInput(QByteArray(1, key));
    // Output of the command itself may read as a report (its echo, or one a program forges), so
    // the shell also has to be back at its prompt, reading keys one by one: what is typed next
    // is a command of its own, not input to the one before.
    const auto atPrompt = [this] {
        const auto modes = m_terminal.terminalModes();
        return modes && !modes->canonical && m_terminal.foregroundProcessGroup() == m_terminal.processId();
    };
    return QTest::qWaitFor(
        [&] {
            return m_prompts > prompts && m_session.commandBlocks().size() > blocks &&
                   m_session.commandBlocks().last().endedAt.has_value() && atPrompt();
        },
        60000);
}

TerminalSession::HostFactory PtyTestHost::factory(QList<PtyTestHost *> *made)
{
    return [made](TerminalSession &session) -> std::unique_ptr<TerminalHostControlling> {
        auto host = std::make_unique<PtyTestHost>(session);
        if (made)
            made->append(host.get());
        return host;
    };
}

/*
 * Runs a shell on a pseudo terminal with no window, in a home folder of its own, and feeds a
 * session with what passes between them. Output goes to the raw record and then to the session,
 * while typed keys are reported to the session before they are written. The end of the process
 * closes the open command block. The shell starts in the constructor, so the files it should read
 * must be written to the home before that.
 */
#include "LiveLocalShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

TemporaryHome::TemporaryHome()
    : m_environment(QProcessEnvironment::systemEnvironment())
{
    QDir().mkpath(path());
    QDir().mkpath(cache());
    m_environment.insert(QStringLiteral("HOME"), path());
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path() + QStringLiteral("/.config"));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), path() + QStringLiteral("/.local/share"));
    // A fixed search path, so the programs found do not depend on who runs the tests.
    m_environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    // Nothing of the developer's own terminal may shape the shells under test.
    for (const char *name : {"ZDOTDIR", "PROMPT_COMMAND", "PS1", "ENV", "BASH_ENV", "HISTFILE"})
        m_environment.remove(QString::fromLatin1(name));
}

void TemporaryHome::write(const QString &relativePath, const QByteArray &text) const
{
    const QString file = path() + QLatin1Char('/') + relativePath;
    // Creates the folders in between, so a path such as ".config/fish/config.fish" can be written
    // directly.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(text);
}

QByteArray TemporaryHome::read(const QString &relativePath) const
{
    QFile in(path() + QLatin1Char('/') + relativePath);
    // A file that cannot be opened gives the same empty result as an empty file.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

LiveLocalShell::LiveLocalShell(const TemporaryHome &home, const std::optional<TerminalProfile> &profile)
{
    m_descriptor = LocalShellLaunchDescriptor::make(profile, session.prepareLaunch(), home.environment());
    // The handlers are connected before start(), so the first bytes are not lost.
    QObject::connect(&m_terminal, &terminal::PseudoTerminal::dataReceived, &session, [this](const QByteArray &bytes) {
        output += bytes;
        session.receiveOutput(bytes);
    });
    QObject::connect(&m_terminal, &terminal::PseudoTerminal::finished, &session,
                     [this](const terminal::ProcessExitStatus &status) {
                         // The block is finished before exited is set, so whoever waits for exited
                         // finds it closed.
                         session.finishActiveCommandBlock(status.shellStatus(), TerminalCommandCompletionSource::processExit);
                         exited = true;
                     });
    session.setCommandCompletionHandler([this](TerminalSession &, const TerminalCommandBlock &) { ++completed; });
    session.updateShellName(m_descriptor.shellName);

    terminal::ProcessLaunch launch;
    launch.executable = m_descriptor.executable;
    launch.arguments = m_descriptor.args;
    launch.execName = m_descriptor.execName;
    launch.environment = m_descriptor.environment;
    launch.workingDirectory = home.path();
    // A failed start is only recorded here; the constructor still completes.
    m_started = m_terminal.start(launch, {});
}

LiveLocalShell::~LiveLocalShell()
{
    // Waits for the finished signal, whose handler uses members of this object.
    if (m_terminal.isRunning()) {
        m_terminal.terminate();
        waitFor([this] { return exited; });
    }
}

void LiveLocalShell::type(const QByteArray &keys)
{
    // Goes byte by byte and asks for the modes each time, because they can change between two
    // keys.
    for (const char key : keys) {
        const auto modes = m_terminal.terminalModes();
        // The flag is false only in line mode without echo, as at a password question. A line
        // editor also turns echo off but is not in line mode, so its keys count as visible, and so
        // do keys whose modes are unknown.
        session.trackInput(QByteArrayView(&key, 1), !(modes && modes->canonical && !modes->echo));
        m_terminal.write(QByteArray(1, key));
    }
}

bool LiveLocalShell::runCommand(const QByteArray &line)
{
    // Taken before typing, so that only a block and a prompt that come after this line count.
    const int before = completed;
    const int promptsBefore = prompts();
    type(line + "\r");
    return waitFor([&] { return completed > before && prompts() > promptsBefore && atPrompt(); });
}

bool LiveLocalShell::atPrompt() const
{
    const auto modes = m_terminal.terminalModes();
    // The shell leads its own process group, so the two numbers are equal only while no other job
    // is in front. At least one prompt report is needed too, which rules out a shell that is still
    // starting.
    return prompts() > 0 && modes && !modes->canonical && m_terminal.foregroundProcessGroup() == m_terminal.processId();
}

bool LiveLocalShell::waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 60000); }

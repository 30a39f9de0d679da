/*
 * Drives a real shell session through its window and view, with key events in place of a user.
 * Typed keys go to the view, the session counts finished commands and prompt reports, and run()
 * waits for both counts to pass the values it noted before typing. Whether the shell is ready is
 * read from the terminal's modes and its foreground process group. The waits run the event loop,
 * which the session needs to make progress.
 */
#include "HostedTab.h"

#include "host/views/ShellIntegrationNoticeBanner.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

HostedTab::HostedTab(const TerminalLaunchConfiguration &configuration, QSize size,
                     SessionTunnelBridging::Factory tunnelBridges)
    : session(std::make_unique<TerminalSession>(1, configuration, TerminalHostController::factory(tunnelBridges)))
{
    session->setCommandCompletionHandler([this](TerminalSession &, const TerminalCommandBlock &) { ++completed; });
    window.resize(size);
    // The window owns the view as its parent. The view is given pointers to session and settings,
    // which are declared before the window and so outlive it.
    hostView = new TerminalHostView(session.get(), &settings.preferences, true, &window);
    hostView->setGeometry(0, 0, size.width(), size.height());
    window.show();
}

HostedTab::~HostedTab()
{
    // Ends the shell and waits while all members still exist.
    if (session->isProcessRunning()) {
        session->terminate();
        waitFor([this] { return !session->isProcessRunning(); });
    }
}

void HostedTab::type(const QString &text) { QTest::keyClicks(view(), text); }

void HostedTab::press(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(view(), key, modifiers); }

QString HostedTab::notice() const
{
    // A banner of no height counts as not shown.
    const ShellIntegrationNoticeBanner *banner = controller()->noticeBanner();
    return banner->isVisible() && banner->height() > 0 ? banner->textLabel()->text() : QString();
}

bool HostedTab::atPrompt() const
{
    if (!controller()->isProcessRunning())
        return false;
    const auto modes = pty().terminalModes();
    return prompts() > 0 && modes && !modes->canonical && pty().foregroundProcessGroup() == pty().processId();
}

bool HostedTab::run(const QString &line)
{
    // Both counts are taken before the first key, so a command that ends quickly is not missed.
    const int before = completed;
    const int promptsBefore = prompts();
    type(line);
    press(Qt::Key_Return);
    return waitFor([&] { return completed > before && prompts() > promptsBefore && atPrompt(); });
}

TerminalLaunchConfiguration localShell(const QString &shell)
{
    TerminalProfile profile;
    // The name must be one that ProfileShellKind knows, as the result is used without a check.
    profile.shell = *fromRawValue<ProfileShellKind>(shell);
    return TerminalLaunchConfiguration::localShell(std::nullopt, profile);
}

HomeFile::HomeFile(const QString &name, const QByteArray &text)
    : m_path(QDir::homePath() + QLatin1Char('/') + name)
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

HomeFile::~HomeFile() { QFile::remove(m_path); }

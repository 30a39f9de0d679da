// Context actions of TerminalSession: a command that waits for its remembered context.

#include "platform/L10n.h"
#include "session/TerminalSession.h"
#include "session/TerminalShellArgumentEscaper.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

// Text typed on the user's behalf reaches the shell's line editor, which acts on control
// characters (a line break runs what precedes it, ESC starts key sequences) and would show
// invisible format characters to nobody.
bool TerminalSession::isSafeToType(const QString &text)
{
    for (const char32_t code : text.toUcs4()) {
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            return false;
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

std::optional<TerminalTypingRefusal> TerminalSession::typingRefusal(const QString &text) const
{
    if (!isSafeToType(text))
        return TerminalTypingRefusal::unsafeText;
    const std::optional<qsizetype> active = activeCommandBlockIndex();
    if (active && m_commandBlocks.at(*active).commandStartSource == TerminalCommandStartSource::shellIntegration)
        return TerminalTypingRefusal::commandRunning;
    if (m_controller && m_controller->isShowingAlternateScreen())
        return TerminalTypingRefusal::alternateScreen;
    if (m_controller && m_controller->isRunningForegroundProgram())
        return TerminalTypingRefusal::commandRunning;
    // A shell that reports each prompt reports the next one when the line submitted since the
    // last has run: until then it still runs it (a remote command the local terminal never
    // shows, a builtin reading its input), or a program it started reads the input.
    if (reportsEachPrompt() && m_lineSubmittedSincePrompt)
        return TerminalTypingRefusal::commandRunning;
    return std::nullopt;
}

bool TerminalSession::confirmTypingAtUnreportedPrompt(const QString &text)
{
    if (isAtReportedPrompt() && !typingRefusal(text))
        return true;
    TerminalHostControlling *host = controller();
    return host && host->confirmTypingAtUnreportedPrompt(text);
}

std::optional<TerminalTypingRefusal> TerminalSession::confirmTyping(const QString &text)
{
    if (const std::optional<TerminalTypingRefusal> refusal = typingRefusal(text))
        return refusal;
    const QPointer<TerminalSession> self(this);
    if (!confirmTypingAtUnreportedPrompt(text) || !self)
        return TerminalTypingRefusal::declined;
    return typingRefusal(text);
}

std::optional<TerminalTypingRefusal> TerminalSession::typeForUser(const QString &text)
{
    const QPointer<TerminalSession> self(this);
    if (const std::optional<TerminalTypingRefusal> refusal = confirmTyping(text))
        return refusal;
    if (!self)
        return TerminalTypingRefusal::declined;
    startProcessIfNeeded();
    if (TerminalHostControlling *host = controller())
        host->sendInput(text.toUtf8());
    return std::nullopt;
}

ShellSyntax TerminalSession::promptShellSyntax() const
{
    // Named only by a report, the shell is the one whose integration ran.
    return m_shellName ? shellSyntaxOf(*m_shellName) : ShellSyntax::unknown;
}

bool TerminalSession::canRunCommandInContext(const QString &command, const TerminalExecutionContext &context)
{
    return isSafeToType(command) && isSafeToType(context.normalizedWorkingDirectory().value_or(QString()))
           && isSafeToType(context.normalizedUser().value_or(QString()));
}

bool TerminalSession::runCommandInContext(const QString &command, const TerminalExecutionContext &context)
{
    if (!canRunCommandInContext(command, context))
        return false;
    PendingContextAction action;
    action.command = command;
    action.context = context;
    action.serial = ++m_contextActionSerial;
    m_pendingContextAction = action;
    if (TerminalHostControlling *host = controller())
        host->requestProcessStart();
    runPendingContextAction();
    return true;
}

bool TerminalSession::playShortcutInContext(const TerminalShortcut &shortcut, const TerminalExecutionContext &context)
{
    if (!isSafeToType(context.normalizedWorkingDirectory().value_or(QString()))
        || !isSafeToType(context.normalizedUser().value_or(QString())))
        return false;
    PendingContextAction action;
    action.shortcut = shortcut;
    action.context = context;
    action.serial = ++m_contextActionSerial;
    m_pendingContextAction = action;
    if (TerminalHostControlling *host = controller())
        host->requestProcessStart();
    runPendingContextAction();
    return true;
}

void TerminalSession::runPendingContextAction()
{
    if (!m_didFinishStartupCommands || !m_latestReportedContext || !m_pendingContextAction)
        return;
    const TerminalShellReportedContext report = *m_latestReportedContext;
    PendingContextAction &action = *m_pendingContextAction;
    const TerminalExecutionContext &target = action.context;
    if (!target.matchesLaunchTarget(m_launchConfiguration))
        return;
    // A shell that reports its prompts is waited for: its next report comes once what runs
    // now has ended. Where none reports them, nothing tells, and the user is asked.
    if (!isAtReportedPrompt() && !action.typingConfirmed) {
        if (reportsEachPrompt())
            return;
        if (!action.questionScheduled) {
            action.questionScheduled = true;
            QTimer::singleShot(0, this, [this, serial = action.serial] { askForPendingContextAction(serial); });
        }
        return;
    }

    // A user the shell could not tell (an empty report) never asks for a switch.
    const QString reportedUser = report.user.value_or(QString()).trimmed();
    const std::optional<QString> targetUser = target.normalizedUser();
    if (!reportedUser.isEmpty() && targetUser && reportedUser != *targetUser) {
        if (action.shortcut) {
            // A macro's keys cannot be wrapped in a user switch: it is not played.
            m_pendingContextAction.reset();
            emit shortcutPlaybackFailed(L10n::format(QStringLiteral("shortcut.playback.other_user"), *targetUser, reportedUser));
            return;
        }
        const QString line = contextCommandLine(action.command, target);
        m_pendingContextAction.reset();
        sendOwnInput(line);
        return;
    }

    const bool inPlace = target.matchesReportedContext(report);
    const std::optional<QString> directory = target.normalizedWorkingDirectory();
    if (!inPlace && directory && !action.didRequestDirectory) {
        action.didRequestDirectory = true;
        action.directoryCommand = QStringLiteral("cd -- ") + TerminalShellArgumentEscaper::quote(*directory);
        sendOwnInput(action.directoryCommand + QLatin1Char('\r'));
        return;
    }
    if (inPlace) {
        const PendingContextAction ready = action;
        m_pendingContextAction.reset();
        if (ready.shortcut)
            startShortcutPlayback(*ready.shortcut);
        else
            sendOwnInput(ready.command + QLatin1Char('\r'));
        return;
    }
    // The directory change ran and the shell is still elsewhere: the remembered place cannot
    // be reached, and typing the command later, at some unrelated prompt, would surprise.
    if (action.didRequestDirectory && action.directoryChangeRan)
        dropPendingContextAction(ContextActionDrop::directoryNotReached);
}

void TerminalSession::askForPendingContextAction(quint64 serial)
{
    if (!m_pendingContextAction || m_pendingContextAction->serial != serial)
        return;
    if (!isAtReportedPrompt()) {
        const PendingContextAction action = *m_pendingContextAction;
        const QString shown = action.shortcut ? action.shortcut->title : RunbookSensitiveRedactor::redact(action.command);
        const QPointer<TerminalSession> self(this);
        const bool confirmed = confirmTypingAtUnreportedPrompt(shown);
        if (!self || !m_pendingContextAction || m_pendingContextAction->serial != serial)
            return;
        if (!confirmed) {
            dropPendingContextAction(ContextActionDrop::declined);
            return;
        }
        m_pendingContextAction->typingConfirmed = true;
    }
    runPendingContextAction();
}

void TerminalSession::dropPendingContextAction(ContextActionDrop reason)
{
    if (!m_pendingContextAction)
        return;
    const PendingContextAction action = *m_pendingContextAction;
    m_pendingContextAction.reset();
    // Said in the user's words: the command (or shortcut) that was meant to run did not. The
    // command is named masked, as the list it was chosen from shows it.
    const bool isShortcut = action.shortcut.has_value();
    const QString what = isShortcut ? action.shortcut->title : RunbookSensitiveRedactor::redact(action.command);
    const QString prefix = isShortcut ? QStringLiteral("shortcut.playback.") : QStringLiteral("learned_command.error.");
    QString message;
    switch (reason) {
    case ContextActionDrop::inputFirst:
        message = L10n::format(prefix + QStringLiteral("input_before_run"), what);
        break;
    case ContextActionDrop::directoryNotReached:
        message = L10n::format(prefix + QStringLiteral("directory_not_reached"), what,
                               action.context.normalizedWorkingDirectory().value_or(QString()));
        break;
    case ContextActionDrop::tabEnded:
        message = L10n::format(prefix + QStringLiteral("tab_closed"), what);
        break;
    case ContextActionDrop::declined:
        message = L10n::format(prefix + QStringLiteral("declined"), what);
        break;
    }
    if (isShortcut)
        emit shortcutPlaybackFailed(message);
    else
        emit contextCommandFailed(message);
}

QString TerminalSession::contextCommandLine(const QString &command, const TerminalExecutionContext &context)
{
    QString inner = command;
    if (const std::optional<QString> directory = context.normalizedWorkingDirectory()) {
        // note: sudo-login-shell. `sudo -i` escapes every character of its command with a
        // backslash for the target's login shell except letters, digits, "_", "-" and "$",
        // so that shell expands "$name" (and splits and globs the result) before sh reads the
        // directory. Closing the quote after each "$" leaves it nothing to expand.
        QString quoted = TerminalShellArgumentEscaper::quote(*directory);
        quoted.replace(QLatin1Char('$'), QLatin1String("$''"));
        inner = QStringLiteral("cd -- ") + quoted + QStringLiteral(" && ") + command;
    }
    const QString user = context.normalizedUser().value_or(QStringLiteral("root"));
    return QStringLiteral("sudo -iu ") + TerminalShellArgumentEscaper::quote(user) + QStringLiteral(" sh -lc ")
           + TerminalShellArgumentEscaper::quote(inner) + QLatin1Char('\r');
}

void TerminalSession::sendOwnInput(const QString &text)
{
    TerminalHostControlling *host = controller();
    if (!host)
        return;
    // The host passes these bytes back through trackInput; they are not the user's keys.
    QScopedValueRollback<bool> typing(m_typingOwnInput, true);
    host->sendInput(text.toUtf8());
}

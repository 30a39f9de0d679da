/*
 * Copies a session's execution context into a plain value and renders it in two ways: fixed
 * key=value lines for the provider, and a short line for the panel that leaves out what is not
 * known.
 */
#include "ai/AICommandContext.h"

#include "platform/L10n.h"
#include "session/TerminalSession.h"

AICommandContext AICommandContext::fromSession(const TerminalSession &session)
{
    const TerminalExecutionContext &execution = session.executionContext();
    AICommandContext context;
    context.tabID = session.id();
    context.targetKind = execution.targetKind;
    context.targetName = execution.displayTargetName();
    context.workingDirectory = execution.normalizedWorkingDirectory();
    context.user = execution.normalizedUser();
    // The host is trimmed but not dropped when blank, so "  " is stored as a present, empty
    // string.
    if (execution.host)
        context.host = execution.host->trimmed();
    context.shell = execution.normalizedShellName();
    context.environment = session.environmentKind();
    return context;
}

QString AICommandContext::promptText() const
{
    // This stands in only for absent values; a present but empty host yields "host=" with nothing
    // after it.
    const QString unknown = QStringLiteral("unknown");
    return QStringList{
        QStringLiteral("target_kind=") + rawValue(targetKind),
        QStringLiteral("target_name=") + targetName,
        QStringLiteral("user=") + user.value_or(unknown),
        QStringLiteral("host=") + host.value_or(unknown),
        QStringLiteral("working_directory=") + workingDirectory.value_or(unknown),
        QStringLiteral("shell=") + shell.value_or(unknown),
        QStringLiteral("environment=") + rawValue(environment),
    }
        .join(QLatin1Char('\n'));
}

QString AICommandContext::displaySummary() const
{
    QStringList items;
    items.append(L10n::string(targetKind == TerminalExecutionTargetKind::ssh ? QStringLiteral("execution_context.ssh")
                                                                             : QStringLiteral("execution_context.local")));
    // Both parts must be present and non-empty, since otherwise the summary would read "user@" or
    // "@host"; the target name takes their place.
    if (user && host && !user->isEmpty() && !host->isEmpty())
        items.append(*user + QLatin1Char('@') + *host);
    else
        items.append(targetName);
    if (workingDirectory)
        items.append(*workingDirectory);
    if (shell)
        items.append(*shell);
    if (environment != TerminalEnvironmentKind::local)
        items.append(shortName(environment));
    return items.join(QStringLiteral(" \u00B7 "));
}

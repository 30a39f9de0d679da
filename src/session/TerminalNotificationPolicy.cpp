/*
 * Decides between silence, a tab badge and a desktop notification. The settings are asked first,
 * through shouldNotify, and only an event that passes is weighed against whether the application
 * is active and the tab selected. The functions read nothing but their arguments, so equal input
 * gives an equal decision.
 */
#include "session/TerminalNotificationPolicy.h"

#include <QRegularExpression>
#include <QSet>

namespace TerminalNotificationPolicy {

TerminalNotificationDelivery delivery(const TerminalNotificationPolicyInput &input)
{
    if (!input.notificationsEnabled || !shouldNotify(input))
        return TerminalNotificationDelivery::none();
    // With the application in front, a badge is the most an event gets, and only on a tab the user
    // isn't looking at.
    if (input.appIsActive) {
        if (input.tabIsSelected || !input.showInactiveTabBadges)
            return TerminalNotificationDelivery::none();
        return TerminalNotificationDelivery::tabBadge();
    }
    // In the background the notification goes out even for the selected tab; just the badge is
    // left off there.
    return TerminalNotificationDelivery::systemNotification(input.showInactiveTabBadges && !input.tabIsSelected);
}

bool shouldNotify(const TerminalNotificationPolicyInput &input)
{
    const TerminalAttentionEventKind &event = input.event;
    switch (event.kind) {
    case TerminalAttentionEventKind::Kind::bell:
        return input.notifyBells;
    case TerminalAttentionEventKind::Kind::processExited:
        return input.notifyProcessExits;
    case TerminalAttentionEventKind::Kind::commandFinished:
        break;
    }
    const TerminalCommandBlock &block = event.block;
    if (!block.endedAt)
        return false;
    // A missing duration counts as zero seconds.
    const double seconds = static_cast<double>(block.durationMilliseconds().value_or(0)) / 1000.0;
    const TerminalCommandLifecycleState state = block.lifecycleState();
    if (state == TerminalCommandLifecycleState::failed && input.notifyCommandFailures) {
        if (isShellBuiltinCommand(block.command))
            return false;
        // With a minimum of 5, a failure after 5.0 s passes here, while one after 2 s depends on
        // its output summary.
        if (seconds >= input.failureMinimumDurationSeconds)
            return true;
        // A short failure counts only when its output shows an error.
        return block.outputSummary && block.outputSummary->indicatesFailure();
    }
    if (state == TerminalCommandLifecycleState::succeeded)
        return input.notifyLongCommandCompletion && seconds >= input.longCommandThresholdSeconds;
    // Reached by failures when their setting is off, and by any other state.
    return false;
}

bool isShellBuiltinCommand(const QString &commandLine)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QSet<QString> builtins{
        QStringLiteral("alias"), QStringLiteral("bg"),      QStringLiteral("cd"),   QStringLiteral("clear"),
        QStringLiteral("dirs"),  QStringLiteral("disown"),  QStringLiteral("export"), QStringLiteral("false"),
        QStringLiteral("fg"),    QStringLiteral("history"), QStringLiteral("jobs"), QStringLiteral("popd"),
        QStringLiteral("pushd"), QStringLiteral("pwd"),     QStringLiteral("true"), QStringLiteral("unalias"),
        QStringLiteral("unset")};
    const QStringList words = commandLine.trimmed().split(whitespace, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    // Leading "builtin" and "command" words are skipped, so "command cd /tmp" is judged by "cd".
    // If the line holds nothing else, its first word stays, which is not in the set.
    QString word = words.first();
    for (const QString &candidate : words) {
        if (candidate != QLatin1String("builtin") && candidate != QLatin1String("command")) {
            word = candidate;
            break;
        }
    }
    // The last path component, as a path reads it: "/usr/bin/cd" and "cd/" are both cd.
    while (word.size() > 1 && word.endsWith(QLatin1Char('/')))
        word.chop(1);
    return builtins.contains(word.section(QLatin1Char('/'), -1));
}

}  // namespace TerminalNotificationPolicy

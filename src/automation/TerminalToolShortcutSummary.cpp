/*
 * Condenses a shortcut into the summary that clients receive and writes that summary as JSON. The
 * caller supplies whether it can be played; the rest comes from the shortcut.
 */
#include "automation/TerminalToolShortcutSummary.h"

#include "platform/IsoDate.h"

TerminalToolShortcutSummary TerminalToolShortcutSummary::from(const TerminalShortcut &shortcut, bool canPlay)
{
    // The values are matched by position, so their order must follow that of the summary's
    // members. The id becomes upper-case text without braces.
    return {shortcut.id.toString(QUuid::WithoutBraces).toUpper(),
            shortcut.title,
            shortcut.eventCount(),
            shortcut.durationMilliseconds,
            shortcut.hasProtectedInput,
            canPlay,
            shortcut.createdAt,
            shortcut.updatedAt};
}

QJsonObject TerminalToolShortcutSummary::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("eventCount"), eventCount},
        {QStringLiteral("durationMilliseconds"), durationMilliseconds},
        {QStringLiteral("hasProtectedInput"), hasProtectedInput},
        {QStringLiteral("canPlay"), canPlay},
        {QStringLiteral("createdAt"), IsoDate::secondsText(createdAt)},
        {QStringLiteral("updatedAt"), IsoDate::secondsText(updatedAt)},
    };
}

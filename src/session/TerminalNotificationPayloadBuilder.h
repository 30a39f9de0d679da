#pragma once

#include "session/TerminalAttentionEventKind.h"
#include "session/TerminalNotificationPayload.h"

#include <QString>

// The localized title and body of a desktop notification for an attention event, and its
// cooldown key. Command lines and tab titles are masked for secrets before they appear in a body.
namespace TerminalNotificationPayloadBuilder {

TerminalNotificationPayload payload(const TerminalAttentionEventKind &event, const QString &tabTitle,
                                    bool includeCommand);
TerminalNotificationPayload commandPayload(const TerminalCommandBlock &block, const QString &tabTitle,
                                           bool includeCommand);
QString cooldownKey(const TerminalAttentionEventKind &event);
// The command line as a body shows it: secrets masked, white space runs made one blank,
// trimmed, and cut to 93 characters and "..." when it has 97 or more.
QString commandText(const QString &commandLine);
// "3.2s" below ten seconds, "43s" from there on; the localized unknown text without a duration.
QString durationText(const TerminalCommandBlock &block);

}  // namespace TerminalNotificationPayloadBuilder

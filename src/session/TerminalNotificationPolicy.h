#pragma once

#include "session/TerminalNotificationDelivery.h"
#include "session/TerminalNotificationPolicyInput.h"

#include <QString>

// Decides what an attention event earns under the settings and the application's state.
// Pure: the coordinator gathers the input and carries the decision out.
namespace TerminalNotificationPolicy {

TerminalNotificationDelivery delivery(const TerminalNotificationPolicyInput &input);
// Whether the event counts at all under the settings, whatever the application's state.
bool shouldNotify(const TerminalNotificationPolicyInput &input);
// Whether the command line runs a shell built-in ("cd", "export", "pwd", ...) whose failure is
// never worth a notification; a blank line counts as one.
bool isShellBuiltinCommand(const QString &commandLine);

}  // namespace TerminalNotificationPolicy

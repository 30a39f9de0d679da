#pragma once

#include "session/TerminalAttentionEventKind.h"

// Everything the notification policy weighs for one attention event: the event, where the
// application and the tab stand, and the notification settings read at that moment.
struct TerminalNotificationPolicyInput {
    TerminalAttentionEventKind event;
    bool appIsActive = false;
    bool tabIsSelected = false;
    bool notificationsEnabled = true;
    bool showInactiveTabBadges = true;
    bool notifyBells = true;
    bool notifyCommandFailures = true;
    bool notifyLongCommandCompletion = true;
    bool notifyProcessExits = false;
    double longCommandThresholdSeconds = 30;
    double failureMinimumDurationSeconds = 5;
};

#pragma once

// What the user gets for an attention event: nothing, a badge on the tab, or a desktop
// notification (with the badge too when `markTabBadge` is set).
struct TerminalNotificationDelivery {
    enum class Kind { systemNotification, none, tabBadge };

    Kind kind = Kind::none;
    bool markTabBadge = false;

    static TerminalNotificationDelivery systemNotification(bool markTabBadge) { return {Kind::systemNotification, markTabBadge}; }
    static TerminalNotificationDelivery none() { return {}; }
    static TerminalNotificationDelivery tabBadge() { return {Kind::tabBadge, false}; }

    bool operator==(const TerminalNotificationDelivery &other) const
    {
        return kind == other.kind && (kind != Kind::systemNotification || markTabBadge == other.markTabBadge);
    }
};

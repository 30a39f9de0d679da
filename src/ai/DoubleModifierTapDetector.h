#pragma once

#include "preferences/AICommandActivation.h"

#include <QtGlobal>

#include <optional>

// Recognises a quick double tap of one modifier key (the key chosen by the AI command
// activation) pressed alone: the second press must come at most 0.42 s after the first
// press was released. Any other key or modifier in between cancels it, and so does a chord:
// the key still held when the rest of a chord (Ctrl+Shift+F) is let go was not pressed alone.
// A plain value owned by a window's key monitor.
struct DoubleModifierTapDetector {
    static constexpr double maximumGapSeconds = 0.42;
    // The four modifier flags considered (shift, control, option, command).
    static constexpr quint64 consideredModifiers = 0x1E0000;

    std::optional<quint64> activeModifier;
    std::optional<double> lastReleaseTimestamp;
    bool triggeredCurrentPress = false;
    // The considered modifiers held after the last flags event. A reset forgets the taps, not
    // which keys are down.
    quint64 heldModifiers = 0;

    void reset()
    {
        const quint64 held = heldModifiers;
        *this = {};
        heldModifiers = held;
    }
    // A change of the modifier flags at `timestamp` (seconds); true when it completes a
    // double tap.
    bool handleFlagsChanged(quint64 flags, AICommandActivation activation, double timestamp);
};

#include "ai/DoubleModifierTapDetector.h"

bool DoubleModifierTapDetector::handleFlagsChanged(quint64 flags, AICommandActivation activation, double timestamp)
{
    const quint64 heldBefore = heldModifiers;
    const quint64 held = flags & consideredModifiers;
    heldModifiers = held;
    const quint64 watched = triggerModifier(activation);
    if (watched == 0) {
        reset();
        return false;
    }
    if (held == watched) {
        // The same key still held, or the rest of a chord let go while it stays down.
        if (activeModifier || (heldBefore & watched))
            return false;
        activeModifier = watched;
        if (lastReleaseTimestamp && timestamp - *lastReleaseTimestamp <= maximumGapSeconds) {
            lastReleaseTimestamp.reset();
            triggeredCurrentPress = true;
            return true;
        }
        return false;
    }
    if (activeModifier == watched && !(flags & watched)) {
        activeModifier.reset();
        if (triggeredCurrentPress) {
            // The press that fired does not start a new pair.
            lastReleaseTimestamp.reset();
            triggeredCurrentPress = false;
        } else {
            lastReleaseTimestamp = timestamp;
        }
        return false;
    }
    if (held == 0)
        return false;
    reset();
    return false;
}

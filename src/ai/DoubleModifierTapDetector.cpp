#include "ai/DoubleModifierTapDetector.h"

bool DoubleModifierTapDetector::handleFlagsChanged(quint64 flags, AICommandActivation activation, double timestamp)
{
    const quint64 watched = triggerModifier(activation);
    if (watched == 0) {
        reset();
        return false;
    }
    const quint64 held = flags & consideredModifiers;
    if (held == watched) {
        if (activeModifier)
            return false;  // the same key still held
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

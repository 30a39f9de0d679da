/*
 * Looks up the message that tells the user, in their language, why nothing was typed.
 */
#include "session/TerminalTypingRefusal.h"

#include "platform/L10n.h"

QString localizedDescription(TerminalTypingRefusal refusal)
{
    switch (refusal) {
    case TerminalTypingRefusal::unsafeText: return L10n::string(QStringLiteral("typing.error.unsafe_text"));
    case TerminalTypingRefusal::commandRunning: return L10n::string(QStringLiteral("typing.error.command_running"));
    case TerminalTypingRefusal::alternateScreen: return L10n::string(QStringLiteral("typing.error.alternate_screen"));
    case TerminalTypingRefusal::declined: return L10n::string(QStringLiteral("typing.error.declined"));
    }
    // Reached only by a value outside the enum, which gets an empty text.
    return {};
}

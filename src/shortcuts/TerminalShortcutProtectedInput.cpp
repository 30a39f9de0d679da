/*
 * Builds the key that names one protected input and checks its account's prefix.
 */
#include "shortcuts/TerminalShortcutProtectedInput.h"

#include "platform/PlainCoder.h"
#include "shortcuts/TerminalShortcutEvent.h"

QString TerminalShortcutProtectedInput::id() const
{
    return PlainCoder::uuidText(shortcutID) + QLatin1Char(':') + PlainCoder::uuidText(eventID) + QLatin1Char(':') + account;
}

bool TerminalShortcutProtectedInput::usesDefaultAccount() const
{
    // The closing slash makes the whole shortcut id match, not just its beginning.
    return account.startsWith(TerminalShortcutEvent::accountNamespace + PlainCoder::uuidText(shortcutID) + QLatin1Char('/'));
}

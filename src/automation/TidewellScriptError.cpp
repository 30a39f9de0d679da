/*
 * Turns a scripting failure into what a bus caller receives: an error name, a number and a
 * message. A single table ties each code to its name suffix and message key, and `info()` is the
 * lookup that both `make()` and `errorName()` go through. `make()` fixes the message when the
 * error is built, so `text()` only joins it to the number.
 */
#include "automation/TidewellScriptError.h"

#include "platform/AppIdentity.h"
#include "platform/L10n.h"

namespace {

struct CodeInfo {
    TidewellScriptError::Code code;
    const char *name;
    const char *messageKey;
};

// sendFailed has no key of its own: it carries the refusal's text.
constexpr CodeInfo codes[] = {
    {TidewellScriptError::Code::noWorkspace, "NoWorkspace", "tools.error.no_workspace"},
    {TidewellScriptError::Code::tabNotFound, "TabNotFound", "tools.error.tab_not_found"},
    {TidewellScriptError::Code::inputDisabled, "InputDisabled", "applescript.error.input_disabled"},
    {TidewellScriptError::Code::unknownKey, "UnknownKey", "applescript.error.unknown_key"},
    {TidewellScriptError::Code::sendFailed, "SendFailed", nullptr},
    {TidewellScriptError::Code::profileNotFound, "ProfileNotFound", "applescript.error.profile_not_found"},
    {TidewellScriptError::Code::shortcutNotFound, "ShortcutNotFound", "applescript.error.shortcut_not_found"},
    {TidewellScriptError::Code::shortcutProtected, "ShortcutProtected", "applescript.error.shortcut_protected"},
    {TidewellScriptError::Code::timeout, "Timeout", "applescript.error.timeout"},
    {TidewellScriptError::Code::emptyInput, "EmptyInput", "applescript.error.empty_input"},
    {TidewellScriptError::Code::closeCancelled, "CloseCancelled", "applescript.error.close_cancelled"},
};

// A code without a row falls back to the first one, so the returned reference is valid for any
// value. A new enumerator needs its own row, or it would be reported under the name "NoWorkspace".
const CodeInfo &info(TidewellScriptError::Code code)
{
    for (const CodeInfo &entry : codes) {
        if (entry.code == code)
            return entry;
    }
    return codes[0];
}

}  // namespace

QString TidewellScriptError::errorName() const
{
    return AppIdentity::bundleIdentifierString() + QStringLiteral(".Error.") + QString::fromLatin1(info(code).name);
}

QString TidewellScriptError::text() const { return QString::number(number()) + QStringLiteral(": ") + message; }

TidewellScriptError TidewellScriptError::make(Code code, const QString &argument)
{
    const char *key = info(code).messageKey;
    // For sendFailed the argument becomes the message as it stands, without a lookup.
    if (!key)
        return {code, argument};
    const QString keyText = QString::fromLatin1(key);
    // Only these four messages take the argument; for the other keyed codes it is dropped. A new
    // message with a placeholder must be added to the cases.
    switch (code) {
    case Code::tabNotFound:
    case Code::unknownKey:
    case Code::profileNotFound:
    case Code::shortcutNotFound:
        return {code, L10n::format(keyText, argument)};
    default:
        return {code, L10n::string(keyText)};
    }
}

/*
 * Ties each way of summoning the assistant to its raw text, its settings title key and the
 * modifier bit to watch, through separate stateless switches that must each gain a branch when a
 * case is added.
 */
#include "preferences/AICommandActivation.h"

#include "platform/L10n.h"
#include "preferences/TerminalKeyBinding.h"

QString rawValue(AICommandActivation activation)
{
    switch (activation) {
    case AICommandActivation::doubleControl: return QStringLiteral("doubleControl");
    case AICommandActivation::doubleShift: return QStringLiteral("doubleShift");
    case AICommandActivation::disabled: return QStringLiteral("disabled");
    }
    // Reached only by a value outside the enum, because each enumerator returns above. Leaving out
    // a default branch lets the compiler warn about an unhandled one.
    return {};
}

QString settingsTitleKey(AICommandActivation activation)
{
    switch (activation) {
    case AICommandActivation::doubleControl:
        return QString::fromLatin1(L10n::key("settings.ai_command.activation.double_control"));
    case AICommandActivation::doubleShift:
        return QString::fromLatin1(L10n::key("settings.ai_command.activation.double_shift"));
    case AICommandActivation::disabled:
        return QString::fromLatin1(L10n::key("settings.ai_command.activation.disabled"));
    }
    return {};
}

quint64 triggerModifier(AICommandActivation activation)
{
    switch (activation) {
    case AICommandActivation::doubleControl: return TerminalKeyBinding::control;
    case AICommandActivation::doubleShift: return TerminalKeyBinding::shift;
    case AICommandActivation::disabled: return 0;
    }
    return 0;
}

template <>
QList<AICommandActivation> allCases<AICommandActivation>()
{
    // Kept by hand: a new enumerator stays out of this list, without a compiler warning, until it
    // is added here.
    return {AICommandActivation::doubleControl, AICommandActivation::doubleShift, AICommandActivation::disabled};
}

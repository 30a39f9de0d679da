// Key assignment of the settings object: one key combination never triggers two actions.
// Bindings are compared by the keys they are pressed with, since several texts name one
// combination (TerminalKeyBinding::sameKeys).
#include "preferences/TerminalKeyBinding.h"
#include "preferences/TerminalPreferences.h"

QString TerminalPreferences::appShortcutBinding(TerminalAppShortcutAction action) const
{
    // An override is looked up by the action's raw value, and finding the entry is what counts,
    // not its text. An action whose keys were taken away holds an empty override and so stays
    // unbound instead of falling back to its default.
    const QMap<QString, QString> overrides = appShortcutOverrides();
    const auto found = overrides.constFind(rawValue(action));
    return found != overrides.constEnd() ? *found : defaultBinding(action);
}

void TerminalPreferences::setAppShortcutBinding(const QString &binding, TerminalAppShortcutAction action)
{
    QMap<QString, QString> overrides = appShortcutOverrides();
    // An empty binding only unbinds this action; the others keep their keys.
    if (!binding.isEmpty()) {
        for (const TerminalAppShortcutAction other : allCases<TerminalAppShortcutAction>()) {
            // The other action gets an empty override. Removing its entry instead would bring back
            // its default, which may be the very keys being given away.
            if (other != action && TerminalKeyBinding::sameKeys(appShortcutBinding(other), binding))
                overrides.insert(rawValue(other), QString());
        }
        if (TerminalKeyBinding::sameKeys(lineStartShortcut(), binding))
            setLineStartShortcut(QString());
        if (TerminalKeyBinding::sameKeys(lineEndShortcut(), binding))
            setLineEndShortcut(QString());
    }
    // This goes in last, and the map is written once, after the line bindings have let go of the
    // keys.
    overrides.insert(rawValue(action), binding);
    setAppShortcutOverrides(overrides);
}

void TerminalPreferences::setLineNavigationBinding(const QString &binding, TerminalLineNavigationAction action)
{
    const QMap<QString, QString> current = appShortcutOverrides();
    QMap<QString, QString> overrides = current;
    if (!binding.isEmpty()) {
        for (const TerminalAppShortcutAction appAction : allCases<TerminalAppShortcutAction>()) {
            if (TerminalKeyBinding::sameKeys(appShortcutBinding(appAction), binding))
                overrides.insert(rawValue(appAction), QString());
        }
    }
    // The chosen line action takes the binding first, then the other one is emptied if it is
    // pressed with the same keys.
    if (action == TerminalLineNavigationAction::lineStart) {
        setLineStartShortcut(binding);
        if (TerminalKeyBinding::sameKeys(lineEndShortcut(), binding))
            setLineEndShortcut(QString());
    } else {
        setLineEndShortcut(binding);
        if (TerminalKeyBinding::sameKeys(lineStartShortcut(), binding))
            setLineStartShortcut(QString());
    }
    // Every assignment is announced to observers, even of the current value, so the map is written
    // only when an app action lost its keys.
    if (overrides != current)
        setAppShortcutOverrides(overrides);
}

void TerminalPreferences::resetShortcuts()
{
    const auto isADefault = [](const QString &binding) {
        for (const TerminalAppShortcutAction action : allCases<TerminalAppShortcutAction>()) {
            if (TerminalKeyBinding::sameKeys(defaultBinding(action), binding))
                return true;
        }
        return false;
    };
    // Emptying the overrides below puts every default back in force, so a line binding on the same
    // keys would trigger a second action. Line bindings that match no default survive the reset.
    if (isADefault(lineStartShortcut()))
        setLineStartShortcut(QString());
    if (isADefault(lineEndShortcut()))
        setLineEndShortcut(QString());
    setAppShortcutOverrides({});
    setAiCommandActivation(AICommandActivation::doubleControl);
}

bool TerminalPreferences::lineNavigationBindingsConflict() const
{
    return TerminalKeyBinding::sameKeys(lineStartShortcut(), lineEndShortcut());
}

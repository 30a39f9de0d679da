// Key assignment of the settings object: one binding text never triggers two actions.
#include "preferences/TerminalPreferences.h"

QString TerminalPreferences::appShortcutBinding(TerminalAppShortcutAction action) const
{
    const QMap<QString, QString> overrides = appShortcutOverrides();
    const auto found = overrides.constFind(rawValue(action));
    return found != overrides.constEnd() ? *found : defaultBinding(action);
}

void TerminalPreferences::setAppShortcutBinding(const QString &binding, TerminalAppShortcutAction action)
{
    QMap<QString, QString> overrides = appShortcutOverrides();
    if (!binding.isEmpty()) {
        for (const TerminalAppShortcutAction other : allCases<TerminalAppShortcutAction>()) {
            if (other != action && appShortcutBinding(other) == binding)
                overrides.insert(rawValue(other), QString());
        }
        if (lineStartShortcut() == binding)
            setLineStartShortcut(QString());
        if (lineEndShortcut() == binding)
            setLineEndShortcut(QString());
    }
    overrides.insert(rawValue(action), binding);
    setAppShortcutOverrides(overrides);
}

void TerminalPreferences::setLineNavigationBinding(const QString &binding, TerminalLineNavigationAction action)
{
    const QMap<QString, QString> current = appShortcutOverrides();
    QMap<QString, QString> overrides = current;
    if (!binding.isEmpty()) {
        for (const TerminalAppShortcutAction appAction : allCases<TerminalAppShortcutAction>()) {
            if (appShortcutBinding(appAction) == binding)
                overrides.insert(rawValue(appAction), QString());
        }
    }
    if (action == TerminalLineNavigationAction::lineStart) {
        setLineStartShortcut(binding);
        if (!binding.isEmpty() && lineEndShortcut() == binding)
            setLineEndShortcut(QString());
    } else {
        setLineEndShortcut(binding);
        if (!binding.isEmpty() && lineStartShortcut() == binding)
            setLineStartShortcut(QString());
    }
    if (overrides != current)
        setAppShortcutOverrides(overrides);
}

void TerminalPreferences::resetShortcuts()
{
    QStringList defaults;
    for (const TerminalAppShortcutAction action : allCases<TerminalAppShortcutAction>())
        defaults.append(defaultBinding(action));
    if (defaults.contains(lineStartShortcut()))
        setLineStartShortcut(QString());
    if (defaults.contains(lineEndShortcut()))
        setLineEndShortcut(QString());
    setAppShortcutOverrides({});
    setAiCommandActivation(AICommandActivation::doubleControl);
}

/*
 * Describes the application's shortcut actions and finds the one a key press asks for. The event
 * overload of matchingAppShortcut has KeyMapping translate the press into modifier flags and a key
 * word, then hands them to the other overload. That one walks allCases, gets each action's binding
 * text from the caller's function and lets TerminalKeyBinding parse and compare it. The caller
 * decides where the texts come from; defaultBinding is not consulted here.
 */
#include "preferences/TerminalAppShortcutAction.h"

#include "platform/L10n.h"
#include "preferences/TerminalKeyBinding.h"

#include <QKeyEvent>

QString rawValue(TerminalAppShortcutAction action)
{
    switch (action) {
    case TerminalAppShortcutAction::newTab: return QStringLiteral("newTab");
    case TerminalAppShortcutAction::closeTab: return QStringLiteral("closeTab");
    case TerminalAppShortcutAction::commandPalette: return QStringLiteral("commandPalette");
    case TerminalAppShortcutAction::searchCommands: return QStringLiteral("searchCommands");
    case TerminalAppShortcutAction::previousTab: return QStringLiteral("previousTab");
    case TerminalAppShortcutAction::nextTab: return QStringLiteral("nextTab");
    }
    return {};
}

// The texts have to satisfy TerminalKeyBinding::parse: one that does not would leave its action
// without a working default.
QString defaultBinding(TerminalAppShortcutAction action)
{
    switch (action) {
    case TerminalAppShortcutAction::newTab: return QStringLiteral("command+char:t");
    case TerminalAppShortcutAction::closeTab: return QStringLiteral("command+char:w");
    case TerminalAppShortcutAction::commandPalette: return QStringLiteral("shift+command+char:p");
    case TerminalAppShortcutAction::searchCommands: return QStringLiteral("command+char:f");
    case TerminalAppShortcutAction::previousTab: return QStringLiteral("shift+command+char:[");
    case TerminalAppShortcutAction::nextTab: return QStringLiteral("shift+command+char:]");
    }
    return {};
}

QString titleKey(TerminalAppShortcutAction action)
{
    switch (action) {
    case TerminalAppShortcutAction::newTab: return QString::fromLatin1(L10n::key("action.new_tab"));
    case TerminalAppShortcutAction::closeTab: return QString::fromLatin1(L10n::key("action.close_tab"));
    case TerminalAppShortcutAction::commandPalette: return QString::fromLatin1(L10n::key("command_palette.title"));
    case TerminalAppShortcutAction::searchCommands: return QString::fromLatin1(L10n::key("action.search_commands"));
    case TerminalAppShortcutAction::previousTab: return QString::fromLatin1(L10n::key("action.previous_tab"));
    case TerminalAppShortcutAction::nextTab: return QString::fromLatin1(L10n::key("action.next_tab"));
    }
    return {};
}

std::optional<TerminalAppShortcutAction>
matchingAppShortcut(quint64 eventModifiers, const std::optional<QString> &keyWord,
                    const std::function<QString(TerminalAppShortcutAction)> &binding)
{
    // Order settles conflicts: if newTab and closeTab are both bound to "command+char:t", newTab
    // is returned and closeTab is not reached.
    for (const TerminalAppShortcutAction action : allCases<TerminalAppShortcutAction>()) {
        // The text is fetched and parsed anew on each call, so nothing has to be refreshed here
        // when a binding changes.
        const std::optional<TerminalKeyBinding> parsed = TerminalKeyBinding::parse(binding(action));
        if (parsed && parsed->matches(eventModifiers, keyWord))
            return action;
    }
    return std::nullopt;
}

std::optional<TerminalAppShortcutAction>
matchingAppShortcut(const QKeyEvent &event, const std::function<QString(TerminalAppShortcutAction)> &binding)
{
    return matchingAppShortcut(KeyMapping::modifierFlags(event), KeyMapping::keyWord(event), binding);
}

template <>
QList<TerminalAppShortcutAction> allCases<TerminalAppShortcutAction>()
{
    // This order is also the matching priority, and an action left out would not be matched at
    // all.
    return {TerminalAppShortcutAction::newTab,         TerminalAppShortcutAction::closeTab,
            TerminalAppShortcutAction::commandPalette, TerminalAppShortcutAction::searchCommands,
            TerminalAppShortcutAction::previousTab,    TerminalAppShortcutAction::nextTab};
}

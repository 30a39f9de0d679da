#pragma once

#include "platform/RawValue.h"

#include <functional>

class QKeyEvent;

// The application actions that have a key binding of their own.
enum class TerminalAppShortcutAction { newTab, closeTab, commandPalette, searchCommands, previousTab, nextTab };

QString rawValue(TerminalAppShortcutAction action);
// The binding text the action has until the user changes it ("command+char:t").
QString defaultBinding(TerminalAppShortcutAction action);
// The localization key of the action's title.
QString titleKey(TerminalAppShortcutAction action);

// The first action, in case order, whose binding text (from `binding`) parses and matches the
// key; an empty or unparsable text never matches.
std::optional<TerminalAppShortcutAction>
matchingAppShortcut(quint64 eventModifiers, const std::optional<QString> &keyWord,
                    const std::function<QString(TerminalAppShortcutAction)> &binding);

// The same for a key press.
std::optional<TerminalAppShortcutAction>
matchingAppShortcut(const QKeyEvent &event, const std::function<QString(TerminalAppShortcutAction)> &binding);

template <>
QList<TerminalAppShortcutAction> allCases<TerminalAppShortcutAction>();

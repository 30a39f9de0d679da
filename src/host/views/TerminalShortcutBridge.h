#pragma once

#include "ai/DoubleModifierTapDetector.h"
#include "host/CommandPaletteKeyboardAction.h"
#include "preferences/TerminalAppShortcutAction.h"
#include "preferences/TerminalLineNavigationAction.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QKeyEvent;
class TerminalPreferences;
class TerminalWorkspace;

// The window's keyboard shortcuts for its tabs: the user's app shortcuts (new tab, close
// tab, command palette, command search, previous and next tab), Alt+1 ... Alt+9 for a tab by
// number, the keys of an open command palette, Escape for the AI command panel, the
// line-start and line-end keys that send Ctrl-A and Ctrl-E to the selected tab, and the
// double tap of a modifier that summons the AI command assistant. It watches the
// application's key events that go to its window; a key it acts on is
// consumed, so it neither reaches the shell nor triggers a menu item with the same key.
// Modifier keys are only watched, never consumed.
class TerminalShortcutBridge : public QObject
{
    Q_OBJECT

public:
    // `host` is any widget of the window the bridge serves.
    explicit TerminalShortcutBridge(QWidget *host, QObject *parent = nullptr);
    ~TerminalShortcutBridge() override;

    void setWorkspace(TerminalWorkspace *workspace);
    void setPreferences(TerminalPreferences *preferences);

    std::function<bool()> isCommandPaletteActive;
    std::function<void()> onAICommandTrigger;
    std::function<bool()> isAICommandActive;
    std::function<void()> onAICommandDismiss;

signals:
    // A key the open command palette acts on.
    void commandPaletteKeyboardAction(CommandPaletteKeyboardAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct PaletteKey {
        CommandPaletteKeyboardAction action;
    };
    struct DismissAICommand {
    };
    struct LineNavigation {
        TerminalLineNavigationAction action;
    };
    struct AppShortcut {
        TerminalAppShortcutAction action;
    };
    struct TabNumber {
        int number;
    };
    using Action = std::variant<PaletteKey, DismissAICommand, LineNavigation, AppShortcut, TabNumber>;

    bool servesWindowOf(QObject *receiver) const;
    std::optional<Action> actionFor(const QKeyEvent &event) const;
    void perform(const Action &action, const QKeyEvent &event);
    void sendLineNavigation(TerminalLineNavigationAction action);
    void modifiersChanged(const QKeyEvent &event);

    QPointer<QWidget> m_host;
    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalPreferences> m_preferences;
    DoubleModifierTapDetector m_doubleTap;
    // The key event last handled: a key a widget ignores travels on to its parents, and the
    // bridge sees it again on each.
    std::optional<std::tuple<int, int, quint64>> m_handledKey;
};

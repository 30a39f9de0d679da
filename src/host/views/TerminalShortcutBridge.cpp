/*
 * Filters the application's key events and turns those of one window into actions. An event passes
 * the window check and the repeat check, then modifier keys go to the double-tap detector and
 * other keys are matched to an action. Matching is kept apart from performing because one press
 * can be asked about twice: first as a shortcut override, where the key is only claimed, then as
 * the key press that carries the action out. The workspace, the preferences and the callbacks may
 * each be unset, and what depends on them is then skipped.
 */
#include "host/views/TerminalShortcutBridge.h"

#include "platform/AppNotifications.h"
#include "platform/InputEventClock.h"
#include "platform/KeyMapping.h"
#include "platform/L10n.h"
#include "platform/Log.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr;
}

// The modifiers held once the event is done, as the detector counts them: each key on its
// own (Ctrl and Shift together are two keys here, not the command chord of key bindings).
quint64 heldModifierFlags(const QKeyEvent &event)
{
    // The key's own modifier is added on press and removed on release, so the result does not
    // depend on whether the event already counts it. With Ctrl and Shift down, releasing Shift
    // leaves just the control flag. A key without a case below, such as AltGr, changes nothing.
    Qt::KeyboardModifiers held = event.modifiers();
    Qt::KeyboardModifier own = Qt::NoModifier;
    switch (event.key()) {
    case Qt::Key_Control: own = Qt::ControlModifier; break;
    case Qt::Key_Shift: own = Qt::ShiftModifier; break;
    case Qt::Key_Alt: own = Qt::AltModifier; break;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: own = Qt::MetaModifier; break;
    default: break;
    }
    if (event.type() == QEvent::KeyPress)
        held |= own;
    else
        held &= ~Qt::KeyboardModifiers(own);
    quint64 flags = 0;
    if (held & Qt::ControlModifier)
        flags |= KeyMapping::controlFlag;
    if (held & Qt::ShiftModifier)
        flags |= KeyMapping::shiftFlag;
    if (held & Qt::AltModifier)
        flags |= KeyMapping::optionFlag;
    if (held & Qt::MetaModifier)
        flags |= KeyMapping::commandFlag;
    return flags;
}

QString lineNavigationName(TerminalLineNavigationAction action)
{
    return action == TerminalLineNavigationAction::lineStart ? QStringLiteral("lineStart") : QStringLiteral("lineEnd");
}

}  // namespace

TerminalShortcutBridge::TerminalShortcutBridge(QWidget *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
    // Key events go to whichever widget has the focus, so the filter sits on the application and
    // the window is checked for each event.
    qApp->installEventFilter(this);
}

TerminalShortcutBridge::~TerminalShortcutBridge()
{
    // The application object may already be gone when this runs at shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
}

void TerminalShortcutBridge::setWorkspace(TerminalWorkspace *workspace) { m_workspace = workspace; }

void TerminalShortcutBridge::setPreferences(TerminalPreferences *preferences) { m_preferences = preferences; }

bool TerminalShortcutBridge::servesWindowOf(QObject *receiver) const
{
    // Key events go to the window that has the keyboard: the bridge of that window acts.
    if (!m_host)
        return false;
    QWidget *window = m_host->window();
    // The same key can be seen at the native window and again at the widgets inside it, so both
    // kinds of receiver are matched.
    if (auto *widget = qobject_cast<QWidget *>(receiver))
        return widget->window() == window;
    if (auto *handle = qobject_cast<QWindow *>(receiver))
        return handle == window->windowHandle();
    return false;
}

bool TerminalShortcutBridge::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!servesWindowOf(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Type, key and timestamp together name one physical event. A press seen at a widget and then
    // at its parent gives the same triple, and the second sight is passed on untouched; otherwise
    // one tap of a modifier could count as two. Overrides are not recorded, since answering them
    // changes no state and the answer can be given again.
    const std::tuple<int, int, quint64> identity{int(type), key->key(), key->timestamp()};
    if (type != QEvent::ShortcutOverride) {
        if (m_handledKey == identity)
            return false;
        m_handledKey = identity;
    }

    if (isModifierKey(key->key())) {
        if (type != QEvent::ShortcutOverride)
            modifiersChanged(*key);
        return false;
    }
    // Leaves before the reset below, so letting go of an ordinary key does not cancel a double
    // tap; pressing one does.
    if (type == QEvent::KeyRelease)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // A menu item has the same key: claiming the key here makes it arrive as a key press,
        // which the bridge then handles, so one press does one thing.
        if (actionFor(*key)) {
            key->accept();
            return true;
        }
        return false;
    }
    // Any key between two taps of a modifier cancels the double tap.
    m_doubleTap.reset();
    const std::optional<Action> action = actionFor(*key);
    if (!action)
        return false;
    perform(*action, *key);
    return true;
}

void TerminalShortcutBridge::modifiersChanged(const QKeyEvent &event)
{
    if (!m_preferences)
        return;
    // The detector stands first in the condition so that it sees each change of the modifiers even
    // while no callback is set.
    if (m_doubleTap.handleFlagsChanged(heldModifierFlags(event), m_preferences->aiCommandActivation(),
                                       InputEventClock::seconds(event))
        && onAICommandTrigger)
        onAICommandTrigger();
}

// Finds what a key means without doing it, so it must stay free of side effects. The order decides
// who wins: an open palette, then Escape for the AI panel, then line navigation, app shortcuts and
// tab numbers. A key the palette has no use for falls through to the later checks.
std::optional<TerminalShortcutBridge::Action> TerminalShortcutBridge::actionFor(const QKeyEvent &event) const
{
    const quint64 modifiers = KeyMapping::modifierFlags(event);
    const std::optional<quint16> code = KeyMapping::virtualKeyCode(event);
    if (isCommandPaletteActive && isCommandPaletteActive() && code) {
        // The leading colons are needed: inside the class the plain name means the signal, which
        // hides the free function.
        if (const auto paletteAction = ::commandPaletteKeyboardAction(*code, modifiers))
            return PaletteKey{*paletteAction};
    }
    // An empty code never equals Escape, so this comparison needs no separate check.
    if (code == KeyMapping::VirtualKey::escape && isAICommandActive && isAICommandActive())
        return DismissAICommand{};
    if (m_preferences) {
        if (const auto line = matchingLineNavigation(event, m_preferences->lineStartShortcut(),
                                                     m_preferences->lineEndShortcut()))
            return LineNavigation{*line};
        // Holding a key down must not open or close a row of tabs, so app shortcuts ignore
        // auto-repeat. Line navigation above does repeat.
        if (!event.isAutoRepeat()) {
            const TerminalPreferences *preferences = m_preferences;
            const auto shortcut = matchingAppShortcut(
                event, [preferences](TerminalAppShortcutAction a) { return preferences->appShortcutBinding(a); });
            if (shortcut)
                return AppShortcut{*shortcut};
        }
    }
    // Outside the preferences block, so tab numbers work even when no preferences are set.
    if (const std::optional<int> number = KeyMapping::tabNumber(event))
        return TabNumber{*number};
    return std::nullopt;
}

void TerminalShortcutBridge::perform(const Action &action, const QKeyEvent &event)
{
    const double time = InputEventClock::seconds(event);
    if (const auto *palette = std::get_if<PaletteKey>(&action)) {
        emit commandPaletteKeyboardAction(palette->action);
    } else if (std::holds_alternative<DismissAICommand>(action)) {
        if (onAICommandDismiss)
            onAICommandDismiss();
    } else if (const auto *line = std::get_if<LineNavigation>(&action)) {
        sendLineNavigation(line->action);
    } else if (const auto *tab = std::get_if<TabNumber>(&action)) {
        if (m_workspace)
            m_workspace->selectTab(tab->number - 1);
    } else if (const auto *shortcut = std::get_if<AppShortcut>(&action)) {
        switch (shortcut->action) {
        case TerminalAppShortcutAction::newTab:
            if (m_workspace)
                m_workspace->newTabFromShortcut(time);
            break;
        case TerminalAppShortcutAction::closeTab:
            if (m_workspace)
                m_workspace->closeSelectedTabFromShortcut(time);
            break;
        case TerminalAppShortcutAction::commandPalette:
            AppNotifications::shared().post(AppNotifications::showCommandPalette);
            break;
        case TerminalAppShortcutAction::searchCommands:
            AppNotifications::shared().post(AppNotifications::toggleCommandInspector);
            break;
        case TerminalAppShortcutAction::previousTab:
            if (m_workspace)
                m_workspace->selectPreviousTab();
            break;
        case TerminalAppShortcutAction::nextTab:
            if (m_workspace)
                m_workspace->selectNextTab();
            break;
        }
    }
}

// Sends the key's bytes to the selected tab. A failure is only logged, and the key counts as
// consumed all the same.
void TerminalShortcutBridge::sendLineNavigation(TerminalLineNavigationAction action)
{
    TerminalSession *session = m_workspace ? m_workspace->selectedSession() : nullptr;
    QString failure;
    if (!session) {
        failure = L10n::format(QStringLiteral("tools.error.tab_not_found"), QStringLiteral("selected"));
    } else {
        // The start is asked for first, then the state is checked, because it may not have led to
        // a running process; in that case no bytes are sent.
        session->startProcessIfNeeded();
        if (session->isProcessRunning())
            session->controller()->sendInput(inputBytes(action));
        else
            failure = L10n::string(QStringLiteral("tools.error.process_unavailable"));
        // Runs whether or not the bytes could be sent.
        m_workspace->select(session);
    }
    if (!failure.isEmpty())
        Log::line(QStringLiteral("Orvex shortcut %1 failed: %2").arg(lineNavigationName(action), failure));
}

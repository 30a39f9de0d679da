/*
 * Finds the focused workspace through a property that publish sets on a top-level window. follow
 * starts at the active window, climbs from a dialog or tool window to the one it was opened over,
 * and remembers the result. Each lookup and each focus change runs it again.
 */
#include "app/views/TerminalWorkspaceFocusedKey.h"

#include "session/TerminalWorkspace.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace TerminalWorkspaceFocusedKey {
namespace {

constexpr char propertyName[] = "terminalWorkspace";

// Weak pointers, so a destroyed workspace or window reads as null.
QPointer<TerminalWorkspace> lastFocused;
QPointer<QWidget> lastFocusedWindow;

// The window that published a workspace, from the given window or the one its dialog is over.
QWidget *publishingWindow(QWidget *window)
{
    // Climbs one owner at a time; an ordinary window without the property ends the search with
    // null.
    while (window) {
        if (window->property(propertyName).isValid())
            return window;
        // Alerts, other dialogs and tool windows belong to the window they were opened over.
        const bool belongsToParent = qobject_cast<const QDialog *>(window) || window->windowType() == Qt::Tool;
        if (!belongsToParent || !window->parentWidget())
            return nullptr;
        window = window->parentWidget()->window();
    }
    return nullptr;
}

void follow()
{
    if (QWidget *active = QApplication::activeWindow()) {
        lastFocusedWindow = publishingWindow(active);
        lastFocused = lastFocusedWindow ? qobject_cast<TerminalWorkspace *>(
                                              lastFocusedWindow->property(propertyName).value<QPointer<QObject>>().data())
                                        : nullptr;
    }
}

void watchFocus()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    // Connects once per process; without an application object the flag stays unset and the next
    // publish tries again.
    watching = true;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [] { follow(); });
}

}  // namespace

void publish(QWidget *window, TerminalWorkspace *workspace)
{
    watchFocus();
    window->window()->setProperty(propertyName, QVariant::fromValue(QPointer<QObject>(workspace)));
    follow();
}

TerminalWorkspace *focusedWorkspace()
{
    follow();
    return lastFocused;
}

QWidget *focusedWindow()
{
    follow();
    // Null without a workspace, even if its window still exists.
    return lastFocused ? lastFocusedWindow.data() : nullptr;
}

}  // namespace TerminalWorkspaceFocusedKey

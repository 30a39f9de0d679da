/*
 * Builds the settings window on the first open, keeps it behind guarded pointers and shows the
 * same one on later calls. The window parents the session, so when the preferences are destroyed
 * or the application quits both go and the kept pointers turn null, which is what open tests.
 * Escape takes two turns of the event loop: the focus leaves the edited control first, then the
 * key draft is committed.
 */
#include "settings/views/SettingsWindowOpener.h"

#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "preferences/views/WindowCentering.h"
#include "settings/SettingsWindowSession.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace SettingsWindowOpener {
namespace {

QPointer<SettingsWindow> keptWindow;
QPointer<SettingsWindowSession> keptSession;

void bringForward(SettingsWindow *window)
{
    window->show();
    window->setFixedSize(SettingsView::contentSize);
    WindowCentering::centerAndFocusWindow(window);
    window->raise();
    window->activateWindow();
}

SettingsWindow *makeWindow(TerminalPreferences &preferences)
{
    auto *session = new SettingsWindowSession;
    auto *view = new SettingsView(preferences, TerminalProfileStore::shared(), *session);
    auto *window = new SettingsWindow(view);
    // The raw session pointer captured by onEscape stays valid because the session dies with the
    // window that holds the callback.
    session->setParent(window);
    window->setWindowTitle(L10n::string(QStringLiteral("settings.title")));
    QPointer<SettingsWindow> weakWindow(window);
    window->onEscape = [weakWindow, session, &preferences] { handleEscape(weakWindow, *session, preferences); };
    // The window lives as long as the preferences it shows, and no longer than the application.
    QObject::connect(&preferences, &QObject::destroyed, window, [window] { delete window; });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    keptSession = session;
    return window;
}

}  // namespace

void open(TerminalPreferences &preferences)
{
    // The argument counts only when a window is made; a kept window goes on with the preferences
    // it was given.
    if (!keptWindow)
        keptWindow = makeWindow(preferences);
    bringForward(keptWindow);
}

SettingsWindow *window() { return keptWindow; }

SettingsWindowSession *session() { return keptSession; }

void handleEscape(SettingsWindow *window, SettingsWindowSession &session, TerminalPreferences &preferences)
{
    if (!window)
        return;
    // Taking the focus from the control being edited ends its editing.
    window->setFocus(Qt::OtherFocusReason);
    QPointer<SettingsWindow> weakWindow(window);
    QPointer<SettingsWindowSession> weakSession(&session);
    QPointer<TerminalPreferences> weakPreferences(&preferences);
    // The session or the preferences may be gone before this runs, hence the guarded pointers.
    // With the window as context, its destruction cancels the call.
    QTimer::singleShot(0, window, [weakWindow, weakSession, weakPreferences] {
        if (!weakSession || !weakPreferences)
            return;
        if (weakSession->commitAPIKeyDraft(*weakPreferences)) {
            if (weakWindow)
                weakWindow->close();
        } else {
            QApplication::beep();
        }
    });
}

}  // namespace SettingsWindowOpener

#include "preferences/views/WindowCentering.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace WindowCentering {
namespace {

void centerOnce(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    // Activating the window would otherwise hand the focus to its first control.
    window->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void centerAndFocusWindow(QWidget *window)
{
    centerOnce(window);
    QTimer::singleShot(0, window, [window] { centerOnce(window); });
}

}  // namespace WindowCentering

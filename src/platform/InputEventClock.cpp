/*
 * Remembers the timestamp of the latest key, mouse button or touch event while it is handled. An
 * application-wide event filter sets it before the receiver sees the event, and the event
 * dispatcher clears it when the loop is about to wait.
 */
#include "platform/InputEventClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QInputEvent>

namespace InputEventClock {
namespace {

std::optional<double> current;

class Watcher : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Qt sends this before it matches shortcuts, so a shortcut's handler already finds the
        // time set.
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
            current = seconds(*static_cast<QInputEvent *>(event));
            break;
        default:
            break;
        }
        // The filter only observes; returning true would swallow the event.
        return false;
    }
};

}  // namespace

void install()
{
    static Watcher *watcher = nullptr;
    QCoreApplication *app = QCoreApplication::instance();
    // A call before the application exists leaves `watcher` null, so a later call can still
    // install it.
    if (watcher || !app)
        return;
    watcher = new Watcher;
    watcher->setParent(app);
    app->installEventFilter(watcher);
    // Once the loop waits for more, the event it handled is over.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, watcher, [] { current.reset(); });
}

// Qt's timestamps are in milliseconds: 12345 becomes 12.345.
double seconds(const QInputEvent &event) { return double(event.timestamp()) / 1000.0; }

std::optional<double> currentEventTime() { return current; }

}  // namespace InputEventClock

/*
 * Relays posted names through a single signal that reaches every observer's connection, where the
 * name is compared.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter *center = [] {
        auto *made = new NotificationCenter;
        // The first call may come from a worker, and the object's thread decides where posted is
        // emitted.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *center;
}

void NotificationCenter::post(const QString &name)
{
    // On this thread, handlers whose context also lives here run before post() returns; other
    // threads only queue the emission.
    if (QThread::currentThread() == thread())
        emit posted(name);
    else
        QMetaObject::invokeMethod(this, [this, name] { emit posted(name); }, Qt::QueuedConnection);
}

QMetaObject::Connection NotificationCenter::observe(const QString &name, const QObject *context,
                                                    std::function<void()> handler)
{
    return connect(this, &NotificationCenter::posted, context, [name, handler = std::move(handler)](const QString &posted) {
        if (posted == name)
            handler();
    });
}

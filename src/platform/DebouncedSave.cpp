/*
 * Restarts a single-shot timer on each change and runs the save when it fires or when flush is
 * called.
 */
#include "platform/DebouncedSave.h"

#include "platform/SerialQueue.h"

#include <QCoreApplication>

DebouncedSave::DebouncedSave(std::chrono::milliseconds delay, SerialQueue &queue, std::function<void()> save,
                             QObject *parent)
    : QObject(parent)
    , m_queue(queue)
    , m_save(std::move(save))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_save(); });
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &DebouncedSave::flush);
}

void DebouncedSave::schedule() { m_timer.start(); }

void DebouncedSave::cancel() { m_timer.stop(); }

void DebouncedSave::flush()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        m_save();
    }
    // Waits even when nothing was pending, since an earlier save may still be writing on the
    // queue.
    m_queue.waitUntilIdle();
}

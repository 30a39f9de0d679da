#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class SerialQueue;

// A save that runs a fixed time after the last change. The timer lives on the owner's (main)
// thread; the save itself hands its file work to a serial queue. A pending save is written at
// once, and the queue waited for, when the application is about to quit; an owner that goes
// away earlier calls flush() itself while its data is still whole (the save reads it).
class DebouncedSave : public QObject
{
    Q_OBJECT

public:
    // `save` runs on this object's thread when the delay has passed; it takes what it needs
    // from its owner there and queues the writing on `queue`.
    DebouncedSave(std::chrono::milliseconds delay, SerialQueue &queue, std::function<void()> save,
                  QObject *parent = nullptr);

    // (Re)starts the delay: several changes within it make one save.
    void schedule();
    // Drops a pending save without running it.
    void cancel();
    bool isPending() const { return m_timer.isActive(); }
    // Runs a pending save now, then waits until the queue has written everything handed to
    // it, so the files are complete when this returns.
    void flush();

private:
    QTimer m_timer;
    SerialQueue &m_queue;
    std::function<void()> m_save;
};

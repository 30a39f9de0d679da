#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

// A named serial queue: one worker thread that runs the work handed to it one item at a time,
// in the order it was handed over. Destroying the queue runs what is still queued first.
class SerialQueue
{
public:
    explicit SerialQueue(const QString &label);
    ~SerialQueue();

    // The application's queue of that label, made on first use. The application object owns
    // its queues and ends them with it, newest first (so a queue's work may still hand work to
    // an older one): every worker has stopped before main returns, so no work ever meets an
    // object already destroyed on the way out. Work owners that must not be waited for at the
    // end abandon their work themselves. Null once the application has ended.
    static SerialQueue *named(const QString &label);
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString label() const { return m_label; }

    void async(std::function<void()> work);
    // Runs `work` on the queue and then `done` on the main thread, unless `context` (an object
    // of the main thread) is gone by then: how results come back to the models.
    void async(std::function<void()> work, QObject *context, std::function<void()> done);
    // Runs `work` on the queue after everything handed over before it, and returns once it
    // has run. Called from the queue's own thread it runs at once.
    void sync(std::function<void()> work);
    // Returns once everything handed over before the call has run.
    void waitUntilIdle();

private:
    // Queues the work and returns its place in the order of submissions.
    quint64 enqueue(std::function<void()> work);
    void run();

    const QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ran;
    std::deque<std::function<void()>> m_items;
    quint64 m_submitted = 0;
    quint64 m_finished = 0;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <vector>

namespace {

// The queues named() made, oldest first, until the application's end takes them. Plain values
// outside any function: the exit destroys nothing here that a worker might still use.
std::mutex applicationQueuesMutex;
std::vector<SerialQueue *> *applicationQueues = nullptr;
bool applicationEnded = false;

void endApplicationQueues()
{
    std::vector<SerialQueue *> *queues = nullptr;
    {
        std::lock_guard lock(applicationQueuesMutex);
        queues = applicationQueues;
    }
    if (!queues)
        return;
    // Newest first, each waiting for its work; the older ones stay reachable meanwhile.
    for (;;) {
        SerialQueue *queue = nullptr;
        {
            std::lock_guard lock(applicationQueuesMutex);
            if (queues->empty())
                break;
            queue = queues->back();
            queues->pop_back();
        }
        delete queue;
    }
    std::lock_guard lock(applicationQueuesMutex);
    applicationEnded = true;
    applicationQueues = nullptr;
    delete queues;
}

}  // namespace

SerialQueue::SerialQueue(const QString &label)
    : m_label(label)
{
}

SerialQueue *SerialQueue::named(const QString &label)
{
    std::lock_guard lock(applicationQueuesMutex);
    if (applicationEnded)
        return nullptr;
    if (!applicationQueues) {
        applicationQueues = new std::vector<SerialQueue *>;
        qAddPostRoutine(endApplicationQueues);
    }
    for (SerialQueue *queue : *applicationQueues) {
        if (queue->label() == label)
            return queue;
    }
    applicationQueues->push_back(new SerialQueue(label));
    return applicationQueues->back();
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread)
        m_thread->wait();
}

quint64 SerialQueue::enqueue(std::function<void()> work)
{
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(work));
        ticket = ++m_submitted;
        if (!m_thread) {
            // The thread is started on first use, so queues nobody uses cost nothing.
            m_thread.reset(QThread::create([this] { run(); }));
            m_thread->setObjectName(m_label);
            m_thread->start();
        }
    }
    m_wake.notify_one();
    return ticket;
}

void SerialQueue::async(std::function<void()> work)
{
    enqueue(std::move(work));
}

void SerialQueue::async(std::function<void()> work, QObject *context, std::function<void()> done)
{
    QPointer<QObject> receiver(context);
    enqueue([work = std::move(work), receiver, done = std::move(done)] {
        work();
        // The receiver is looked at on the main thread, where it lives and may be destroyed.
        if (QCoreApplication *application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, [receiver, done] {
                if (receiver)
                    done();
            }, Qt::QueuedConnection);
        }
    });
}

void SerialQueue::sync(std::function<void()> work)
{
    if (m_thread && QThread::currentThread() == m_thread.get()) {
        work();
        return;
    }
    const quint64 ticket = enqueue(std::move(work));
    std::unique_lock lock(m_mutex);
    m_ran.wait(lock, [this, ticket] { return m_finished >= ticket; });
}

void SerialQueue::waitUntilIdle()
{
    sync([] {});
}

void SerialQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
        if (m_items.empty())
            return;  // stopping, and everything handed over has run
        std::function<void()> work = std::move(m_items.front());
        m_items.pop_front();
        lock.unlock();
        work();
        lock.lock();
        ++m_finished;
        m_ran.notify_all();
    }
}

/*
 * Checks a queue that runs closures one by one on its own thread, and a debounced save that turns
 * a burst of changes into one call. The closures write to locals of the test by reference, so the
 * tests wait through waitUntilIdle, sync, flush or the queue's destruction before they look at
 * them. Results meant for a receiver arrive through the main thread's events, which waitFor keeps
 * processing.
 */
#include "platform/DebouncedSave.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

// Runs the main thread's events until the condition holds or a generous deadline passes.
template <typename Condition>
bool waitFor(Condition condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is queued, so this pause keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    // Asked once more, so that a condition met in the last round counts even if the deadline has
    // passed.
    return condition();
}

TEST(SerialQueue, RunsWorkOneAtATimeInSubmissionOrderOnItsOwnThread)
{
    SerialQueue queue(QStringLiteral("test.order"));
    std::mutex mutex;
    QList<int> order;
    std::atomic<int> running = 0, overlapped = 0;
    QThread *worker = nullptr;
    // Submitted from two threads at once: each thread's own items must keep their order.
    QThread *other = QThread::create([&] {
        for (int i = 1000; i < 1200; ++i)
            queue.async([&, i] { std::lock_guard lock(mutex); order.append(i); });
    });
    other->start();
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            // The old value is above zero only if another of these items is still in progress.
            if (running++ > 0)
                ++overlapped;
            {
                std::lock_guard lock(mutex);
                order.append(i);
                worker = QThread::currentThread();
            }
            --running;
        });
    }
    // The other thread must have submitted its last item before the wait for idle, or fewer than
    // 400 could have run.
    other->wait();
    delete other;
    queue.waitUntilIdle();
    EXPECT_EQ(overlapped, 0);
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(worker->objectName(), QStringLiteral("test.order"));
    ASSERT_EQ(order.size(), 400);
    QList<int> mine, theirs;
    // How the two threads interleave is left open, so the items are parted by number and each half
    // is checked for its own order.
    for (const int value : order)
        (value < 1000 ? mine : theirs).append(value);
    EXPECT_TRUE(std::is_sorted(mine.cbegin(), mine.cend()));
    EXPECT_TRUE(std::is_sorted(theirs.cbegin(), theirs.cend()));
}

TEST(SerialQueue, SyncWaitsForEarlierWorkAndRunsInlineFromTheQueue)
{
    SerialQueue queue(QStringLiteral("test.sync"));
    std::atomic<bool> release = false;
    QList<QString> steps;
    // Keeps the queue busy until the releaser sets the flag some 20 ms later, so the sync below
    // has earlier work to wait for. The list needs no lock, as the queue runs one item at a time
    // and sync returns after the last.
    queue.async([&] {
        while (!release)
            QThread::msleep(1);
        steps << QStringLiteral("slow");
        // A nested sync on the queue's own thread must not wait for itself.
        queue.sync([&] { steps << QStringLiteral("nested"); });
    });
    QThread *releaser = QThread::create([&] {
        QThread::msleep(20);
        release = true;
    });
    releaser->start();
    queue.sync([&] { steps << QStringLiteral("sync"); });
    releaser->wait();
    delete releaser;
    EXPECT_EQ(steps, (QStringList{"slow", "nested", "sync"}));
}

TEST(SerialQueue, ResultsComeBackOnTheMainThreadWhileTheReceiverLives)
{
    SerialQueue queue(QStringLiteral("test.results"));
    QObject receiver;
    QThread *resultThread = nullptr;
    queue.async([] {}, &receiver, [&] { resultThread = QThread::currentThread(); });
    EXPECT_TRUE(waitFor([&] { return resultThread != nullptr; }));
    EXPECT_EQ(resultThread, QThread::currentThread());

    bool lateResult = false;
    auto *gone = new QObject;
    queue.async([] {}, gone, [&] { lateResult = true; });
    // Even if the work is already done, this thread has processed no events since, so the result
    // is still undelivered and must be dropped with its receiver.
    delete gone;
    queue.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(lateResult);
}

TEST(SerialQueue, DestructionRunsWhatIsStillQueued)
{
    std::atomic<int> ran = 0;
    {
        // The 50 items sleep at least 5 ms in total, so the closing brace normally destroys the
        // queue while some are still waiting.
        SerialQueue queue(QStringLiteral("test.drain"));
        for (int i = 0; i < 50; ++i)
            queue.async([&] { QThread::usleep(100); ++ran; });
    }
    EXPECT_EQ(ran, 50);
}

TEST(DebouncedSave, ChangesWithinTheDelayMakeOneSave)
{
    SerialQueue queue(QStringLiteral("test.debounce"));
    int saves = 0;
    DebouncedSave debounce(std::chrono::milliseconds(50), queue, [&] { ++saves; });
    for (int change = 0; change < 5; ++change)
        debounce.schedule();
    EXPECT_TRUE(debounce.isPending());
    EXPECT_TRUE(waitFor([&] { return !debounce.isPending(); }));
    EXPECT_EQ(saves, 1);

    debounce.schedule();
    debounce.cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1);
}

TEST(DebouncedSave, FlushWritesAPendingSaveAndWaitsForTheQueue)
{
    SerialQueue queue(QStringLiteral("test.flush"));
    std::atomic<bool> written = false;
    int saves = 0;
    // An hour cannot run out during the test, so a save can come only from flush. The save merely
    // queues the slow write; written is true afterwards only if flush waits for the queue after
    // calling the save.
    DebouncedSave debounce(std::chrono::hours(1), queue, [&] {
        ++saves;
        queue.async([&] {
            QThread::msleep(20);
            written = true;
        });
    });
    // With nothing pending, flush must not call the save.
    debounce.flush();
    EXPECT_EQ(saves, 0);
    debounce.schedule();
    debounce.flush();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(written);
    EXPECT_FALSE(debounce.isPending());
}

}  // namespace

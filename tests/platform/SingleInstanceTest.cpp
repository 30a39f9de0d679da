/*
 * Checks that one instance at a time holds the lock for a path, that a refused one can activate
 * the holder, and that the lock ends with its holder.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

TEST(SingleInstance, ASecondInstanceIsRefusedAndActivatesTheFirst)
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath("run"));
    ASSERT_TRUE(first.acquire());
    // Listens before the second instance asks, so the signal cannot be missed.
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    SingleInstance second(dir.filePath("run"));
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.activateRunningInstance());
    EXPECT_TRUE(activated.wait(2000));
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheFirstInstanceEnds)
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.filePath("run"));
        ASSERT_TRUE(first.acquire());
    }
    SingleInstance next(dir.filePath("run"));
    EXPECT_TRUE(next.acquire());
}

}  // namespace

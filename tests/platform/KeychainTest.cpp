/*
 * Runs Keychain's write, read and remove against the Secret Service that TestKeyring finds on the
 * session bus. The fixture gets a service name for each test, and the tests store under it, mostly
 * as "account"; teardown removes that one item, so a test that uses further names removes those
 * itself. Two tests put the keyring out of reach, one by locking it and one by suspending it: a
 * read must then give an error with a text, and the stored value must be there again afterwards.
 */
#include "platform/Keychain.h"

#include "TestKeyring.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a Secret Service every test here must fail, never pass vacuously.
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        m_service = TestKeyring::serviceForCurrentTest();
    }

    void TearDown() override
    {
        // A test that stops at a failed assertion after lock() would leave the keyring locked;
        // unlocking first lets the removal go through and spares the next test.
        TestKeyring::unlock();
        Keychain::remove(m_service, "account");
    }

    QString m_service;
};

TEST_F(KeychainTest, StoresAnyBytesAndReplacesThemInPlace)
{
    // Each value overwrites the one before it under the same name, so the empty one would show
    // leftovers of "sk-plain". The length 10 counts the null character and the six letters behind
    // it, which would otherwise be cut off.
    const QList<QByteArray> values{
        QByteArrayLiteral("sk-plain"),
        QByteArray(),
        QByteArray("nul\0inside", 10),
        QByteArrayLiteral("\xff\xfe not UTF-8"),
        QByteArray(4096, '\x9c'),
    };
    for (const QByteArray &value : values) {
        ASSERT_TRUE(Keychain::write(m_service, "account", value).ok()) << value.toHex().left(40).constData();
        const Keychain::Result result = Keychain::read(m_service, "account");
        ASSERT_EQ(result.status, Keychain::Status::Ok) << result.errorText.toStdString();
        EXPECT_EQ(result.data, value);
    }
}

TEST_F(KeychainTest, AMissingItemIsNotFoundAndRemovingItIsNoError)
{
    EXPECT_EQ(Keychain::read(m_service, "account").status, Keychain::Status::NotFound);
    EXPECT_TRUE(Keychain::remove(m_service, "account").ok());

    ASSERT_TRUE(Keychain::write(m_service, "account", "value").ok());
    ASSERT_TRUE(Keychain::remove(m_service, "account").ok());
    EXPECT_EQ(Keychain::read(m_service, "account").status, Keychain::Status::NotFound);
}

TEST_F(KeychainTest, ServiceAndAccountTogetherNameOneItem)
{
    const QString other = m_service + QStringLiteral(".other");
    ASSERT_TRUE(Keychain::write(m_service, "account", "one").ok());
    ASSERT_TRUE(Keychain::write(other, "account", "two").ok());
    ASSERT_TRUE(Keychain::write(m_service, "second", "three").ok());

    // The two items left share only the account or only the service with the removed one, so a
    // lookup by half of the pair would show here.
    ASSERT_TRUE(Keychain::remove(m_service, "account").ok());
    EXPECT_EQ(Keychain::read(m_service, "account").status, Keychain::Status::NotFound);
    EXPECT_EQ(Keychain::read(other, "account").data, "two");
    EXPECT_EQ(Keychain::read(m_service, "second").data, "three");
    Keychain::remove(other, "account");
    Keychain::remove(m_service, "second");
}

TEST_F(KeychainTest, ALockedKeyringIsAnErrorAndKeepsItsItems)
{
    ASSERT_TRUE(Keychain::write(m_service, "account", "before").ok());
    ASSERT_TRUE(TestKeyring::lock());

    const Keychain::Result locked = Keychain::read(m_service, "account");
    EXPECT_EQ(locked.status, Keychain::Status::Error);
    EXPECT_FALSE(locked.errorText.isEmpty());
    // The refused write must leave no trace either: the read after unlocking expects "before".
    EXPECT_EQ(Keychain::write(m_service, "account", "after").status, Keychain::Status::Error);

    ASSERT_TRUE(TestKeyring::unlock());
    EXPECT_EQ(Keychain::read(m_service, "account").data, "before");
}

TEST_F(KeychainTest, AKeyringThatDoesNotAnswerTimesOutAndLaterCallsGoThrough)
{
    ASSERT_TRUE(Keychain::write(m_service, "account", "value").ok());
    {
        // Lives until the closing brace, so the keyring answers again before the second read.
        TestKeyring::Suspension suspended;
        ASSERT_TRUE(suspended.isActive());
        const Keychain::Result result = Keychain::read(m_service, "account", 300ms);
        EXPECT_EQ(result.status, Keychain::Status::Error);
        EXPECT_FALSE(result.errorText.isEmpty());
    }
    // The call that timed out still holds the queue; it finishes once the keyring runs again.
    const Keychain::Result result = Keychain::read(m_service, "account");
    EXPECT_EQ(result.status, Keychain::Status::Ok) << result.errorText.toStdString();
    EXPECT_EQ(result.data, "value");
}

// The caller waits without an event loop, so nothing of its own thread can run meanwhile.
TEST_F(KeychainTest, WaitingRunsNoEventsOfTheCallingThread)
{
    bool fired = false;
    // Due at once, but it can fire only when this thread processes events, so it reveals any event
    // loop run inside write or read.
    QTimer::singleShot(0, [&fired] { fired = true; });
    ASSERT_TRUE(Keychain::write(m_service, "account", "value").ok());
    EXPECT_EQ(Keychain::read(m_service, "account").data, "value");
    EXPECT_FALSE(fired);
    // Shows that the timer was able to fire, without which the check above would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
}

}  // namespace

#include "platform/Keychain.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDirIterator>

namespace {

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Without a session bus there is no keyring: every operation is an error (a read is never
// "not found"), and nothing falls back to a plaintext file.
TEST(KeychainWithoutKeyring, EveryOperationFailsAndNothingIsWrittenToDisk)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (TestEnvironment::home() + "/no-bus").toLocal8Bit());
    const QStringList before = filesUnder(TestEnvironment::home());

    const Keychain::Result read = Keychain::read("app.tidewell.Tidewell.test", "account");
    EXPECT_EQ(read.status, Keychain::Status::Error);
    EXPECT_FALSE(read.errorText.isEmpty());
    EXPECT_EQ(Keychain::write("app.tidewell.Tidewell.test", "account", "secret").status, Keychain::Status::Error);
    EXPECT_EQ(Keychain::remove("app.tidewell.Tidewell.test", "account").status, Keychain::Status::Error);

    EXPECT_EQ(filesUnder(TestEnvironment::home()), before);
}

}  // namespace

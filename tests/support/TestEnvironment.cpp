/*
 * Points the home and XDG variables at folders under one temporary root, so tests start from an
 * empty home. prepare() comes first: home() returns an empty string until it has run. The source
 * and build paths are fixed at compile time and do not depend on it.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace TestEnvironment {
namespace {
// Kept at namespace scope because QTemporaryDir deletes its folder when destroyed.
std::unique_ptr<QTemporaryDir> temporaryHome;
}

void prepare()
{
    temporaryHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tidewell-test.XXXXXX"));
    const QString root = temporaryHome->path();
    const auto set = [&root](const char *variable, const QString &relative) {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        qputenv(variable, path.toLocal8Bit());
    };
    set("HOME", QStringLiteral("home"));
    set("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    set("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    set("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    // Inside a test session the bus address and runtime folder stay as they are, since the test
    // keyring is reached through them.
    if (!hasTestSession()) {
        // Outside a test session nothing may reach the developer's own bus or keyring.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        set("XDG_RUNTIME_DIR", QStringLiteral("run"));
        // The XDG rules ask for a runtime folder that only its owner can enter.
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    qputenv("LANG", "C.UTF-8");
}

QString home() { return temporaryHome ? temporaryHome->path() + QStringLiteral("/home") : QString(); }

bool hasTestSession() { return qEnvironmentVariable("TIDEWELL_TEST_SESSION") == QLatin1String("1"); }

QString sourcePath(const QString &relative)
{
    return QStringLiteral(TIDEWELL_SOURCE_DIR) + QLatin1Char('/') + relative;
}

QString binaryPath(const QString &name)
{
    return buildFolder() + QStringLiteral("/bin/") + name;
}

QString buildFolder() { return QStringLiteral(TIDEWELL_BINARY_DIR); }

}  // namespace TestEnvironment

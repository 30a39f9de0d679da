#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

QProcess *startApp(QObject *owner)
{
    auto *process = new QProcess(owner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Keeps the launched app's update checks off the network.
    environment.insert("XCTestConfigurationFilePath", "");
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(TestEnvironment::binaryPath("tidewell"), {});
    return process;
}

bool waitForFile(const QString &path)
{
    for (int i = 0; i < 200 && !QFileInfo::exists(path); ++i)
        QThread::msleep(25);
    return QFileInfo::exists(path);
}

TEST(AppLaunch, StartsOffscreenAndQuitsCleanlyOnTerminate)
{
    QObject owner;
    QProcess *app = startApp(&owner);
    ASSERT_TRUE(app->waitForStarted());
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Tidewell/instance.socket";
    ASSERT_TRUE(waitForFile(socket));

    // A second launch hands over to the first and exits at once.
    QProcess *second = startApp(&owner);
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(app->state(), QProcess::Running);

    ::kill(static_cast<pid_t>(app->processId()), SIGTERM);
    ASSERT_TRUE(app->waitForFinished(10000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
}

}  // namespace

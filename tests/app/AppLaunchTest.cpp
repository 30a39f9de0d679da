#include "TestEnvironment.h"
#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <functional>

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

// Deadlines for a start on a busy machine, where the app's first window can take seconds.
constexpr int patience = 60000;

// Polls without running an event loop (this test owns no window), until the deadline.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = patience)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(25);
    }
    return true;
}

// The processes whose parent is `parent`, from /proc.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat("/proc/" + entry + "/stat");
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children.append(pid);
    }
    return children;
}

TEST(AppLaunch, StartsOffscreenAndQuitsCleanlyOnTerminate)
{
    QObject owner;
    QProcess *app = startApp(&owner);
    ASSERT_TRUE(app->waitForStarted());
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Tidewell/instance.socket";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socket); }));

    // A second launch hands over to the first and exits at once.
    QProcess *second = startApp(&owner);
    ASSERT_TRUE(second->waitForFinished(patience));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(app->state(), QProcess::Running);

    // The window's first tab runs the login shell as the app's child.
    QList<qint64> shells;
    ASSERT_TRUE(waitUntil([&] { return !(shells = childrenOf(app->processId())).isEmpty(); }))
        << "no shell was started; the app is " << (processIsAlive(app->processId()) ? "running" : "gone");

    // A quit from outside neither asks about the running tab nor hangs, and the shell ends too.
    ::kill(static_cast<pid_t>(app->processId()), SIGTERM);
    ASSERT_TRUE(app->waitForFinished(patience));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    for (const qint64 shell : shells)
        EXPECT_TRUE(waitUntil([shell] { return ::kill(pid_t(shell), 0) != 0; })) << "shell " << shell << " outlived the application";
}

}  // namespace

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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
    ASSERT_TRUE(waitForFile(socket));

    // A second launch hands over to the first and exits at once.
    QProcess *second = startApp(&owner);
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(app->state(), QProcess::Running);

    // The window's first tab runs the login shell as the app's child.
    QList<qint64> shells;
    for (int i = 0; i < 2400 && shells.isEmpty(); ++i) {
        QThread::msleep(25);
        shells = childrenOf(app->processId());
    }
    ASSERT_FALSE(shells.isEmpty()) << "no shell was started";

    // A quit from outside neither asks about the running tab nor hangs, and the shell ends too.
    ::kill(static_cast<pid_t>(app->processId()), SIGTERM);
    ASSERT_TRUE(app->waitForFinished(20000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    for (const qint64 shell : shells) {
        bool gone = false;
        for (int i = 0; i < 400 && !gone; ++i) {
            gone = ::kill(pid_t(shell), 0) != 0;
            if (!gone)
                QThread::msleep(25);
        }
        EXPECT_TRUE(gone) << "shell " << shell << " outlived the application";
    }
}

}  // namespace

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// The shared HTTP client is taken down while the application object still exists, so its
// connection thread and kept-alive connections end before the event machinery goes.
TEST(HttpSessionTest, TheSharedClientGoesBeforeTheApplicationObject)
{
    QProcess probe;
    probe.start(TestEnvironment::binaryPath(QStringLiteral("http_session_exit_probe")), {});
    ASSERT_TRUE(probe.waitForFinished(120000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "ordered");
}

}  // namespace

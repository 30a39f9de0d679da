#pragma once

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

// Runs the store probe (a second process sharing the test's temporary home) and returns what
// it printed; a probe that fails or hangs fails the calling test.
namespace StoreProbe {

inline QByteArray run(const QStringList &arguments)
{
    QProcess process;
    process.start(TestEnvironment::binaryPath(QStringLiteral("intelligence_store_probe")), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

}  // namespace StoreProbe

/*
 * Runs the tests of a program after preparing its environment; this order matters because Qt reads
 * variables such as QT_QPA_PLATFORM while the application object is constructed.
 */
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#ifdef TIDEWELL_TEST_GUI
#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    TestEnvironment::prepare();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

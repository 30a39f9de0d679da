#include "session/TerminalWindowCloseCoordinator.h"

#include "SessionTestPrinters.h"
#include "WorkspaceTestSupport.h"

#include "session/TerminalWindowCloseState.h"

namespace {

// A window as the coordinator sees it: an object it may close.
struct TestWindow {
    QObject object;
    int closes = 0;
};

class WindowCloseTest : public WorkspaceTest
{
protected:
    // The terminating flag is static and would otherwise stay set for the tests that follow.
    void TearDown() override { TerminalWindowCloseState::setApplicationTerminating(false); }

    // The callback keeps a reference, so the window must outlive any close the coordinator may
    // still make.
    void configure(TestWindow &window) { coordinator.configureWindow(&window.object, [&window] { ++window.closes; }); }

    TerminalWindowCloseCoordinator coordinator;
    int terminations = 0;
};

TEST_F(WindowCloseTest, TheCloseButtonClosesOneTabPerClickAndTheWindowAfterTheLast)
{
    auto workspace = make(false);
    workspace->newTab();
    TerminalSession *third = workspace->newTab();
    TestWindow window;
    coordinator.attachWorkspace(workspace.get());
    coordinator.setTerminateApplication([&] { ++terminations; });
    configure(window);

    confirmer->answer = false;
    EXPECT_FALSE(coordinator.windowShouldClose(1.0));
    EXPECT_EQ(workspace->tabs().size(), 3) << "a cancelled question leaves tab and window";
    // The question concerns the third tab, the one opened last.
    EXPECT_EQ(confirmer->asked, (QList<QUuid>{third->id()}));

    confirmer->answer = true;
    EXPECT_FALSE(coordinator.windowShouldClose(2.0));
    // The number tells clicks apart: a second call with 2.0 closes no further tab, so two of three
    // remain.
    EXPECT_FALSE(coordinator.windowShouldClose(2.0)) << "the same click again";
    EXPECT_EQ(workspace->tabs().size(), 2);
    EXPECT_FALSE(coordinator.windowShouldClose(3.0));
    EXPECT_FALSE(coordinator.windowShouldClose(4.0));
    EXPECT_TRUE(workspace->tabs().isEmpty());
    EXPECT_EQ(window.closes, 0) << "the window closes after the close has finished";
    // The close comes later through the callback, so the test has to wait for it.
    ASSERT_TRUE(waitFor([&] { return window.closes == 1; }));
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(coordinator.windowShouldClose()) << "no tab left";
}

TEST_F(WindowCloseTest, WhenTheWindowClosesAtOnce)
{
    auto workspace = make(false);
    coordinator.attachWorkspace(workspace.get());
    TerminalWindowCloseState::setApplicationTerminating(true);
    EXPECT_TRUE(coordinator.windowShouldClose());
    EXPECT_TRUE(confirmer->asked.isEmpty()) << "quitting asks no tab";
    EXPECT_EQ(workspace->tabs().size(), 1);
    TerminalWindowCloseState::setApplicationTerminating(false);
    // The coordinator was given a plain pointer, and it has to notice that the workspace behind it
    // has been destroyed.
    workspace.reset();
    EXPECT_TRUE(coordinator.windowShouldClose()) << "the workspace is gone";
}

TEST_F(WindowCloseTest, TheLastTabClosedElsewhereClosesTheCurrentWindowOrQuits)
{
    auto workspace = make(false);
    coordinator.attachWorkspace(workspace.get());
    coordinator.setTerminateApplication([&] { ++terminations; });
    TestWindow first;
    TestWindow second;
    configure(first);
    configure(second);
    EXPECT_EQ(coordinator.configuredWindow(), &second.object) << "moved into another window";
    coordinator.windowWillClose(&first.object);
    EXPECT_EQ(coordinator.configuredWindow(), &second.object) << "another window closing changes nothing";

    workspace->newTab();
    // The workspace has two tabs here, so the first close leaves one and only the second empties
    // it.
    ASSERT_TRUE(workspace->closeSelectedTab());
    ASSERT_TRUE(workspace->closeSelectedTab());
    ASSERT_TRUE(waitFor([&] { return second.closes == 1; }));
    EXPECT_EQ(first.closes, 0);

    // Without a window the application quits.
    coordinator.windowWillClose(&second.object);
    workspace->newTab();
    ASSERT_TRUE(workspace->closeSelectedTab());
    // Checked without waiting, so the quit must come from within closeSelectedTab(). The count of
    // one also shows that closing the second window above did not quit.
    EXPECT_EQ(terminations, 1);
}

}  // namespace

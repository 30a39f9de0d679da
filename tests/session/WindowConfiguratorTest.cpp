/*
 * Closes two windows configured in turn for one workspace and checks what close() answers. The
 * earlier window closes at once, while the later one gives up its tabs first and is hidden a
 * little after the last has gone.
 */
#include "session/views/WindowConfigurator.h"

#include "SessionTestPrinters.h"
#include "WorkspaceTestSupport.h"

#include <QWidget>

namespace {

inline TerminalSession::HostFactory fakeHosts()
{
    return [](TerminalSession &session) { return std::make_unique<FakeHost>(session); };
}

TEST_F(WorkspaceTest, AWindowsCloseButtonClosesTabsUntilTheLastThenTheWindow)
{
    auto workspace = make(false, fakeHosts());
    workspace->newTab();
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    WindowConfigurator configurator(workspace.get());
    configurator.configureWindow(&first);
    configurator.configureWindow(&second);
    EXPECT_TRUE(first.close()) << "a window the workspace moved away from closes as it likes";

    double uptime = 1000;
    // The clock reads uptime by reference, so time moves when the test says: the repeated close
    // still falls at 1000, the one after it at 1001.
    workspace->setUptimeSource([&] { return uptime; });
    EXPECT_FALSE(second.close());
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(workspace->tabs().size(), 1);
    EXPECT_FALSE(second.close()) << "a repeat of the same click";
    EXPECT_EQ(workspace->tabs().size(), 1);
    uptime += 1;
    EXPECT_FALSE(second.close()) << "the next click closes the last tab";
    EXPECT_TRUE(workspace->tabs().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !second.isVisible(); })) << "then the window closes by itself";
    EXPECT_EQ(configurator.coordinator().configuredWindow(), nullptr);
}

}  // namespace

/*
 * Tests how standard folders are derived from environment variables. Scoped variables put each
 * test in a known environment and undo the change when their block ends.
 */
#include "platform/AppPaths.h"

#include "ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(AppPaths, FoldersFollowTheXdgVariablesAndFallBackUnderHome)
{
    ScopedEnvironmentVariable home("HOME", "/home/alice");
    {
        ScopedEnvironmentVariable data("XDG_DATA_HOME", QByteArray());
        ScopedEnvironmentVariable cache("XDG_CACHE_HOME", QByteArray());
        ScopedEnvironmentVariable config("XDG_CONFIG_HOME", QByteArray());
        EXPECT_EQ(AppPaths::applicationSupport(), "/home/alice/.local/share");
        EXPECT_EQ(AppPaths::caches(), "/home/alice/.cache");
        EXPECT_EQ(AppPaths::defaultsFile(), "/home/alice/.config/Tidewell/defaults.json");
        // The tool folder has its own parent, apart from the application's data folder.
        EXPECT_EQ(AppPaths::toolFolder(), "/home/alice/.local/share/Orvex/Tools");
    }
    {
        // The trailing slash must not lead to a double slash in the joined path.
        ScopedEnvironmentVariable data("XDG_DATA_HOME", "/data/");
        ScopedEnvironmentVariable cache("XDG_CACHE_HOME", "relative/cache");  // relative paths are ignored
        EXPECT_EQ(AppPaths::applicationSupport({"Tidewell", "SSH"}), "/data/Tidewell/SSH");
        EXPECT_EQ(AppPaths::caches(), "/home/alice/.cache");
    }
}

TEST(AppPaths, RuntimeFolderIsEmptyWhenUnset)
{
    ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    // Unlike the data and cache folders, this one has no fallback under the home folder.
    EXPECT_TRUE(AppPaths::runtime().isEmpty());
}

}  // namespace

#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Sets an environment variable for one scope and restores it afterwards.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

TEST(AppPaths, FoldersFollowTheXdgVariablesAndFallBackUnderHome)
{
    ScopedVariable home("HOME", "/home/alice");
    {
        ScopedVariable data("XDG_DATA_HOME", QByteArray());
        ScopedVariable cache("XDG_CACHE_HOME", QByteArray());
        ScopedVariable config("XDG_CONFIG_HOME", QByteArray());
        EXPECT_EQ(AppPaths::applicationSupport(), "/home/alice/.local/share");
        EXPECT_EQ(AppPaths::caches(), "/home/alice/.cache");
        EXPECT_EQ(AppPaths::defaultsFile(), "/home/alice/.config/Tidewell/defaults.json");
        EXPECT_EQ(AppPaths::toolFolder(), "/home/alice/.local/share/Orvex/Tools");
    }
    {
        ScopedVariable data("XDG_DATA_HOME", "/data/");
        ScopedVariable cache("XDG_CACHE_HOME", "relative/cache");  // relative paths are ignored
        EXPECT_EQ(AppPaths::applicationSupport({"Tidewell", "SSH"}), "/data/Tidewell/SSH");
        EXPECT_EQ(AppPaths::caches(), "/home/alice/.cache");
    }
}

TEST(AppPaths, RuntimeFolderIsEmptyWhenUnset)
{
    ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_TRUE(AppPaths::runtime().isEmpty());
}

}  // namespace

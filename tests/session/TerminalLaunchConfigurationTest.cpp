#include "records/TerminalLaunchConfiguration.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

namespace {

SSHConnectionProfile profile()
{
    SSHConnectionProfile result;
    result.name = QStringLiteral("Build box");
    result.host = QStringLiteral("build.example");
    result.user = QStringLiteral("deploy");
    result.environment = TerminalEnvironmentKind::production;
    result.safetyPolicy = SSHSafetyConfirmationPolicy::forceConfirm;
    return result;
}

TEST(LaunchConfiguration, EqualityKeepsAbsentAndEmptyApart)
{
    EXPECT_EQ(TerminalLaunchConfiguration(), TerminalLaunchConfiguration::localShell());
    EXPECT_NE(TerminalLaunchConfiguration::localShell(std::nullopt), TerminalLaunchConfiguration::localShell(QString()));
    TerminalProfile local;
    EXPECT_NE(TerminalLaunchConfiguration::localShell({}, local), TerminalLaunchConfiguration::localShell());
    EXPECT_EQ(TerminalLaunchConfiguration::localShell({}, local), TerminalLaunchConfiguration::localShell({}, local));

    // Profiles that only cleaning would make equal are different launches.
    SSHConnectionProfile spaced = profile();
    spaced.host = QStringLiteral("  build.example ");
    EXPECT_NE(TerminalLaunchConfiguration::ssh(profile()), TerminalLaunchConfiguration::ssh(spaced));
    EXPECT_NE(TerminalLaunchConfiguration::ssh(profile()), TerminalLaunchConfiguration());
}

TEST(LaunchConfiguration, LocalShellsAreLocalWhateverTheirProfile)
{
    TerminalProfile local;
    local.name = QStringLiteral("Production-ish");
    const auto launch = TerminalLaunchConfiguration::localShell(QStringLiteral("/srv"), local);
    EXPECT_EQ(launch.environmentKind(), TerminalEnvironmentKind::local);
    EXPECT_EQ(launch.safetyPolicy(), SSHSafetyConfirmationPolicy::inherit);
    EXPECT_EQ(launch.sshSubtitle(), std::nullopt);
    EXPECT_EQ(launch.startDirectory(), QStringLiteral("/srv"));
    EXPECT_EQ(launch.profile(), local);
    EXPECT_EQ(launch.sshProfile(), nullptr);
}

TEST(LaunchConfiguration, SshValuesComeFromTheCleanedProfile)
{
    SSHConnectionProfile stored = profile();
    stored.host = QStringLiteral(" build.example\n");
    const auto launch = TerminalLaunchConfiguration::ssh(stored);
    EXPECT_EQ(launch.environmentKind(), TerminalEnvironmentKind::production);
    EXPECT_EQ(launch.safetyPolicy(), SSHSafetyConfirmationPolicy::forceConfirm);
    EXPECT_EQ(launch.sshSubtitle(), QStringLiteral("deploy@build.example"));
    EXPECT_EQ(launch.startDirectory(), std::nullopt);

    SSHJumpHost first;
    first.host = QStringLiteral("bastion");
    SSHJumpHost second;
    second.host = QStringLiteral("inner");
    SSHJumpHost blank;  // cleaning drops a hop without a host
    stored.jumpHosts = {first, second, blank};
    EXPECT_EQ(TerminalLaunchConfiguration::ssh(stored).sshSubtitle(), QStringLiteral("deploy@build.example via 2 jump hosts"));
}

}  // namespace

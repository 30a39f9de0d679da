#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHRouteProbeGuideBuilder.h"

#include "platform/L10n.h"

#include "RouteTestPrinters.h"
#include "ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace SSHRouteProbeGuideBuilderTestCases {

namespace B = SSHRouteProbeGuideBuilder;
using Probe = SSHRouteDiagnosticProbeKind;

SSHJumpHost hop(const QString &name, const QString &user, const QString &host, qint64 port)
{
    SSHJumpHost result;
    result.name = name;
    result.user = user;
    result.host = host;
    result.port = port;
    return result;
}

SSHConnectionProfile direct()
{
    SSHConnectionProfile profile;
    profile.name = "  db  ";
    profile.host = " db1.example ";
    profile.user = "ops";
    profile.port = 2201;
    return profile;
}

// Two jump hosts: the first named, the second known only by user and host.
SSHConnectionProfile twoJumps()
{
    SSHConnectionProfile profile = direct();
    profile.jumpHosts = {hop("Bastion", "", "bastion.example", 2200), hop("", "relay", "10.0.0.7", 22)};
    return profile;
}

QString quoted(const QString &word) { return "'" + word + "'"; }

TEST(SSHRouteProbePlan, ADirectProfileGetsLookupPortConfigurationAndOneVerboseStep)
{
    const SSHConnectionProfile profile = direct();
    const SSHConnectionProfile clean = profile.normalized();
    const QString config = SSHConfigMaterializer::configFilePath(clean);
    const QString target = SSHConfigMaterializer::hostAliases(clean).targetAlias;
    const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, std::nullopt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->routeSummary, clean.routeSummary());
    ASSERT_EQ(plan->steps.size(), 4);

    const SSHRouteDiagnosticPlanStep &lookup = plan->steps.at(0);
    EXPECT_EQ(lookup.kind, Probe::dnsLookup);
    EXPECT_EQ(lookup.command, "getent ahosts 'db1.example' || nslookup 'db1.example'");
    EXPECT_EQ(lookup.title, L10n::format(QStringLiteral("ssh.route_probe.dns"), QStringLiteral("db1.example")));
    EXPECT_EQ(lookup.routeStepKind, SSHRouteDiagnosticStepKind::target());
    EXPECT_EQ(lookup.host, "db1.example");
    EXPECT_FALSE(lookup.port);
    EXPECT_EQ(lookup.alias, target);

    const SSHRouteDiagnosticPlanStep &port = plan->steps.at(1);
    EXPECT_EQ(port.kind, Probe::tcpPort);
    EXPECT_EQ(port.command, "nc -vz -w 5 'db1.example' 2201");
    EXPECT_TRUE(port.title.contains("db1.example") && port.title.contains("2201")) << port.title.toStdString();
    EXPECT_EQ(port.port, 2201);

    const SSHRouteDiagnosticPlanStep &check = plan->steps.at(2);
    EXPECT_EQ(check.kind, Probe::generatedConfig);
    EXPECT_EQ(check.command, "ssh -G -F " + quoted(config) + " " + quoted(target));
    EXPECT_EQ(check.command, B::generatedConfigCommand(profile));
    EXPECT_EQ(check.routeStepKind, SSHRouteDiagnosticStepKind::target());
    EXPECT_EQ(check.host, "db1.example");
    EXPECT_EQ(check.port, 2201);

    const SSHRouteDiagnosticPlanStep &verbose = plan->steps.at(3);
    EXPECT_EQ(verbose.kind, Probe::verboseRoute);
    EXPECT_EQ(verbose.command,
              "ssh -vvv -o ControlMaster=no -o ControlPath=none -F " + quoted(config) + " " + quoted(target) + " true");
    EXPECT_EQ(verbose.title, L10n::format(QStringLiteral("ssh.route_probe.verbose_target"), QStringLiteral("db")));
    for (const SSHRouteDiagnosticPlanStep &step : plan->steps)
        EXPECT_TRUE(step.includeInFailureGuide);
}

TEST(SSHRouteProbePlan, JumpHostsAreProbedFirstAndEachHopGetsAVerboseStep)
{
    const SSHConnectionProfile profile = twoJumps();
    const SSHConnectionProfile clean = profile.normalized();
    const SSHHostAliases aliases = SSHConfigMaterializer::hostAliases(clean);
    const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, SSHConnectionIssueKind::connectionTimedOut);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->steps.size(), 6);
    // The lookup and the port test probe the first hop, never the target behind it.
    EXPECT_EQ(plan->steps.at(0).command, "getent ahosts 'bastion.example' || nslookup 'bastion.example'");
    EXPECT_EQ(plan->steps.at(1).command, "nc -vz -w 5 'bastion.example' 2200");
    EXPECT_EQ(plan->steps.at(1).routeStepKind, SSHRouteDiagnosticStepKind::jump(1));
    EXPECT_EQ(plan->steps.at(1).alias, aliases.jumpAliases.at(0));
    EXPECT_EQ(plan->steps.at(2).host, "db1.example");
    EXPECT_EQ(plan->steps.at(2).alias, aliases.targetAlias);

    struct Verbose {
        SSHRouteDiagnosticStepKind kind;
        QString title;
        QString aliasEnd;
        qint64 port;
    };
    const QList<Verbose> expected{
        {SSHRouteDiagnosticStepKind::jump(1), L10n::format(QStringLiteral("ssh.route_probe.verbose_jump"), 1, QStringLiteral("Bastion")), "-jump-1", 2200},
        {SSHRouteDiagnosticStepKind::jump(2), L10n::format(QStringLiteral("ssh.route_probe.verbose_jump"), 2, QStringLiteral("relay@10.0.0.7")), "-jump-2", 22},
        {SSHRouteDiagnosticStepKind::target(), L10n::format(QStringLiteral("ssh.route_probe.verbose_target"), QStringLiteral("db")), "-target", 2201},
    };
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const SSHRouteDiagnosticPlanStep &step = plan->steps.at(3 + i);
        SCOPED_TRACE(i);
        EXPECT_EQ(step.kind, Probe::verboseRoute);
        EXPECT_EQ(step.routeStepKind, expected.at(i).kind);
        EXPECT_EQ(step.title, expected.at(i).title);
        EXPECT_TRUE(step.alias->endsWith(expected.at(i).aliasEnd)) << step.alias->toStdString();
        EXPECT_TRUE(step.command.endsWith(quoted(*step.alias) + " true")) << step.command.toStdString();
        EXPECT_EQ(step.port, expected.at(i).port);
    }
}

TEST(SSHRouteProbePlan, AHostKeyFailureLeavesOutTheVerboseConnections)
{
    const SSHConnectionProfile profile = twoJumps();
    const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, SSHConnectionIssueKind::hostKeyVerificationFailed);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->steps.size(), 3);
    const std::optional<SSHRouteProbeGuide> guide = B::guide(profile, SSHConnectionIssueKind::hostKeyVerificationFailed);
    ASSERT_TRUE(guide);
    ASSERT_EQ(guide->commands.size(), 3);
    EXPECT_EQ(guide->commands.at(2).command, plan->steps.at(2).command);
    EXPECT_EQ(guide->commands.at(2).title, plan->steps.at(2).title);
    // A key not known yet could not be accepted by a probe either.
    EXPECT_EQ(B::plan(profile, SSHConnectionIssueKind::hostKeyUnknown)->steps.size(), 3);
    EXPECT_EQ(B::plan(profile, SSHConnectionIssueKind::hostNameNotResolved)->steps.size(), 6);
}

TEST(SSHRouteProbePlan, AProfileWithoutAHostHasNoPlanNoGuideAndNoPreviewCommands)
{
    SSHConnectionProfile profile = twoJumps();
    profile.host = " \n ";
    EXPECT_FALSE(B::plan(profile, std::nullopt));
    EXPECT_FALSE(B::guide(profile, SSHConnectionIssueKind::connectionRefused));
    // The known fault: a profile with jump hosts but no destination got four probes of its
    // first jump host, whose configuration check and verbose connection named a target
    // block that the generated file does not have.
    const SSHConnectionProfile clean = profile.normalized();
    EXPECT_FALSE(B::firstHop(clean));
    EXPECT_TRUE(B::previewCommands(clean, SSHConfigMaterializer::hostAliases(clean).targetAlias,
                                   SSHConfigMaterializer::configFilePath(clean))
                    .isEmpty());
    EXPECT_TRUE(SSHConfigMaterializer::preview(profile).commands.isEmpty());
}

TEST(SSHRouteProbePlan, QuotesInHostsAndPathsStayInsideOneShellWord)
{
    QTemporaryDir home;
    const QString data = home.filePath("it's data");
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", data.toUtf8());
    SSHConnectionProfile profile = direct();
    profile.host = "db'1";
    const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, std::nullopt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->steps.at(0).command, R"(getent ahosts 'db'\''1' || nslookup 'db'\''1')");
    EXPECT_EQ(plan->steps.at(1).command, R"(nc -vz -w 5 'db'\''1' 2201)");
    EXPECT_TRUE(plan->steps.at(2).command.startsWith(R"(ssh -G -F ')" + home.path() + R"(/it'\''s data/)"))
        << plan->steps.at(2).command.toStdString();
}

TEST(SSHRouteProbeGuide, TheMessageNumbersItsCommandsFromOneWithoutATrailingLineFeed)
{
    EXPECT_FALSE(SSHRouteProbeGuide{}.message());
    const std::optional<SSHRouteProbeGuide> guide = B::guide(direct(), SSHConnectionIssueKind::connectionRefused);
    ASSERT_TRUE(guide);
    ASSERT_EQ(guide->commands.size(), 4);
    const std::optional<QString> message = guide->message();
    ASSERT_TRUE(message);
    const QStringList lines = message->split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), L10n::string(QStringLiteral("ssh.route_probe.title")));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines.at(i + 1), L10n::format(QStringLiteral("ssh.route_probe.command"), i + 1,
                                                guide->commands.at(i).title, guide->commands.at(i).command));
    EXPECT_TRUE(lines.at(1).startsWith("1. ")) << lines.at(1).toStdString();
    EXPECT_FALSE(message->endsWith('\n'));
}

TEST(SSHRouteProbeGuide, OnlyStepsMarkedForTheGuideAreOffered)
{
    QList<SSHRouteDiagnosticPlanStep> steps = B::plan(direct(), std::nullopt)->steps;
    steps[1].includeInFailureGuide = false;
    const QList<SSHRouteProbeCommand> commands = B::failureGuideCommands(steps);
    ASSERT_EQ(commands.size(), 3);
    EXPECT_EQ(commands.at(1).command, steps.at(2).command);
}

TEST(SSHRouteProbePreview, ThePreviewProbesTheFirstHopAndAddressesTheTargetThroughTheGivenFile)
{
    const SSHConnectionProfile clean = twoJumps().normalized();
    const QList<SSHConfigPreviewCommand> commands = B::previewCommands(clean, "alias'x", "/tmp/a b.conf");
    ASSERT_EQ(commands.size(), 4);
    EXPECT_EQ(commands.at(0).command, "getent ahosts 'bastion.example' || nslookup 'bastion.example'");
    EXPECT_EQ(commands.at(1).diagnosticStep.port, 2200);
    EXPECT_EQ(commands.at(2).command, R"(ssh -G -F '/tmp/a b.conf' 'alias'\''x')");
    EXPECT_EQ(commands.at(3).command,
              R"(ssh -vvv -o ControlMaster=no -o ControlPath=none -F '/tmp/a b.conf' 'alias'\''x' true)");
    EXPECT_EQ(commands.at(3).diagnosticStep.host, "db1.example");
    for (const SSHConfigPreviewCommand &command : commands) {
        EXPECT_EQ(command.diagnosticStep.title, command.title);
        EXPECT_EQ(command.diagnosticStep.command, command.command);
    }
}

}  // namespace SSHRouteProbeGuideBuilderTestCases

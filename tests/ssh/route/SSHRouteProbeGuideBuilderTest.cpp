/*
 * Checks the shell commands offered for finding out where an SSH route breaks, as a full plan, as
 * a failure guide and as a configuration preview. A profile is normalised, its route is turned
 * into ordered steps, and the guide picks its commands from those steps, while the preview covers
 * only the first hop and the target. Expected paths and aliases come from the configuration
 * materialiser, because the commands must name the same file and host blocks that it generates.
 * The tests compare text and run none of the commands.
 */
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
    // The spaces around name and host are deliberate: expected texts use "db" and "db1.example",
    // so the code under test has to trim them.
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

// Enough for words without a single quote. Words that contain one are written out by hand in the
// tests that need them.
QString quoted(const QString &word) { return "'" + word + "'"; }

TEST(SSHRouteProbePlan, ADirectProfileGetsLookupPortConfigurationAndOneVerboseStep)
{
    const SSHConnectionProfile profile = direct();
    // The plan gets the untrimmed profile while the expected values come from this normalised
    // copy, so they match only if the plan normalises the profile itself.
    const SSHConnectionProfile clean = profile.normalized();
    const QString config = SSHConfigMaterializer::configFilePath(clean);
    const QString target = SSHConfigMaterializer::hostAliases(clean).targetAlias;
    const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, std::nullopt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->routeSummary, clean.routeSummary());
    ASSERT_EQ(plan->steps.size(), 4);

    const SSHRouteDiagnosticPlanStep &lookup = plan->steps.at(0);
    EXPECT_EQ(lookup.kind, Probe::dnsLookup);
    // The part after || runs only if getent fails or is absent, so a system with either tool gets
    // an answer.
    EXPECT_EQ(lookup.command, "getent ahosts 'db1.example' || nslookup 'db1.example'");
    EXPECT_EQ(lookup.title, L10n::format(QStringLiteral("ssh.route_probe.dns"), QStringLiteral("db1.example")));
    EXPECT_EQ(lookup.routeStepKind, SSHRouteDiagnosticStepKind::target());
    EXPECT_EQ(lookup.host, "db1.example");
    // A lookup does not depend on a port, so the step has none, yet it still carries the alias of
    // the hop it belongs to.
    EXPECT_FALSE(lookup.port);
    EXPECT_EQ(lookup.alias, target);

    const SSHRouteDiagnosticPlanStep &port = plan->steps.at(1);
    EXPECT_EQ(port.kind, Probe::tcpPort);
    // With -z nc only opens the connection and sends nothing, and -w 5 limits the wait to five
    // seconds, so a silently dropped port does not hang the probe.
    EXPECT_EQ(port.command, "nc -vz -w 5 'db1.example' 2201");
    EXPECT_TRUE(port.title.contains("db1.example") && port.title.contains("2201")) << port.title.toStdString();
    EXPECT_EQ(port.port, 2201);

    const SSHRouteDiagnosticPlanStep &check = plan->steps.at(2);
    EXPECT_EQ(check.kind, Probe::generatedConfig);
    // With -G ssh prints the configuration it would use and exits without connecting, so this step
    // tests the generated file and not the network.
    EXPECT_EQ(check.command, "ssh -G -F " + quoted(config) + " " + quoted(target));
    EXPECT_EQ(check.command, B::generatedConfigCommand(profile));
    EXPECT_EQ(check.routeStepKind, SSHRouteDiagnosticStepKind::target());
    EXPECT_EQ(check.host, "db1.example");
    EXPECT_EQ(check.port, 2201);

    const SSHRouteDiagnosticPlanStep &verbose = plan->steps.at(3);
    EXPECT_EQ(verbose.kind, Probe::verboseRoute);
    // The two Control options keep ssh from reusing an open shared connection, which would hide a
    // fault in connecting or logging in. The remote command "true" ends the session as soon as the
    // login has worked.
    EXPECT_EQ(verbose.command,
              "ssh -vvv -o ControlMaster=no -o ControlPath=none -F " + quoted(config) + " " + quoted(target) + " true");
    EXPECT_EQ(verbose.title, L10n::format(QStringLiteral("ssh.route_probe.verbose_target"), QStringLiteral("db")));
    for (const SSHRouteDiagnosticPlanStep &step : plan->steps)
        EXPECT_TRUE(step.includeInFailureGuide);
}

// The route is walked hop by hop: the first hop looked up and its port tested from here, the
// configuration checked, then each hop logged in to, every hop after the first looked up and
// its port tested from the hop before it (a host behind a bastion may be unreachable from
// here by design), so the first failing step in plan order is the first failing hop.
TEST(SSHRouteProbePlan, EachHopAfterTheFirstIsProbedFromTheHopBeforeIt)
{
    const SSHConnectionProfile profile = twoJumps();
    const SSHConnectionProfile clean = profile.normalized();
    const SSHHostAliases aliases = SSHConfigMaterializer::hostAliases(clean);
    const QString config = quoted(SSHConfigMaterializer::configFilePath(clean));
    const QString jump1 = aliases.jumpAliases.at(0);
    const QString jump2 = aliases.jumpAliases.at(1);
    const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, SSHConnectionIssueKind::connectionTimedOut);
    ASSERT_TRUE(plan);
    // Logs in to one hop and has it open a connection to the next host and port through -W.
    // BatchMode makes ssh fail instead of waiting for typed input, and ClearAllForwardings keeps
    // forwardings in the configuration from interfering.
    const auto relayed = [&](const QString &hostPort, const QString &from) {
        return "ssh -o ControlMaster=no -o ControlPath=none -o BatchMode=yes -o ClearAllForwardings=yes"
               " -o LogLevel=VERBOSE -F " + config + " -W " + quoted(hostPort) + " " + quoted(from);
    };
    const auto verbose = [&](const QString &alias) {
        return "ssh -vvv -o ControlMaster=no -o ControlPath=none -F " + config + " " + quoted(alias) + " true";
    };
    using Kind = SSHRouteDiagnosticStepKind;
    // One expected step. The origin is empty for a step that is not probed from another hop, and
    // the port is empty for lookups, even where the relayed command contains one.
    struct Step {
        Probe probe;
        Kind hop;
        std::optional<Kind> from;
        QString title;
        QString command;
        std::optional<qint64> port;
        QString alias;
    };
    const QString bastion = QStringLiteral("Bastion");
    const QString relay = QStringLiteral("relay@10.0.0.7");
    // Ten steps: lookup, port, configuration and login for the first hop, then lookup, port and
    // login for each of the other two. A relayed lookup and its port test share one command, since
    // opening the connection makes the hop resolve the name too; only kind, title and port tell
    // them apart.
    const QList<Step> expected{
        {Probe::dnsLookup, Kind::jump(1), std::nullopt, L10n::format(QStringLiteral("ssh.route_probe.dns"), "bastion.example"),
         "getent ahosts 'bastion.example' || nslookup 'bastion.example'", std::nullopt, jump1},
        {Probe::tcpPort, Kind::jump(1), std::nullopt, L10n::format(QStringLiteral("ssh.route_probe.port"), "bastion.example", 2200),
         "nc -vz -w 5 'bastion.example' 2200", 2200, jump1},
        {Probe::generatedConfig, Kind::target(), std::nullopt, L10n::string(QStringLiteral("ssh.route_probe.config")),
         B::generatedConfigCommand(profile), 2201, aliases.targetAlias},
        {Probe::verboseRoute, Kind::jump(1), std::nullopt, L10n::format(QStringLiteral("ssh.route_probe.verbose_jump"), 1, bastion),
         verbose(jump1), 2200, jump1},
        {Probe::dnsLookup, Kind::jump(2), Kind::jump(1), L10n::format(QStringLiteral("ssh.route_probe.dns_via"), "10.0.0.7", 1, bastion),
         relayed("[10.0.0.7]:22", jump1), std::nullopt, jump2},
        {Probe::tcpPort, Kind::jump(2), Kind::jump(1),
         L10n::format(QStringLiteral("ssh.route_probe.port_via"), "10.0.0.7", 22, 1, bastion), relayed("[10.0.0.7]:22", jump1), 22,
         jump2},
        {Probe::verboseRoute, Kind::jump(2), std::nullopt, L10n::format(QStringLiteral("ssh.route_probe.verbose_jump"), 2, relay),
         verbose(jump2), 22, jump2},
        {Probe::dnsLookup, Kind::target(), Kind::jump(2), L10n::format(QStringLiteral("ssh.route_probe.dns_via"), "db1.example", 2, relay),
         relayed("[db1.example]:2201", jump2), std::nullopt, aliases.targetAlias},
        {Probe::tcpPort, Kind::target(), Kind::jump(2),
         L10n::format(QStringLiteral("ssh.route_probe.port_via"), "db1.example", 2201, 2, relay),
         relayed("[db1.example]:2201", jump2), 2201, aliases.targetAlias},
        {Probe::verboseRoute, Kind::target(), std::nullopt, L10n::format(QStringLiteral("ssh.route_probe.verbose_target"), "db"),
         verbose(aliases.targetAlias), 2201, aliases.targetAlias},
    };
    // Checked first because the loop reads both lists by the same index.
    ASSERT_EQ(plan->steps.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const SSHRouteDiagnosticPlanStep &step = plan->steps.at(i);
        const Step &want = expected.at(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(step.kind, want.probe);
        EXPECT_EQ(step.routeStepKind, want.hop);
        EXPECT_EQ(step.probedFrom, want.from);
        EXPECT_EQ(step.title, want.title);
        EXPECT_EQ(step.command, want.command);
        EXPECT_EQ(step.port, want.port);
        EXPECT_EQ(step.alias, want.alias);
        EXPECT_TRUE(step.includeInFailureGuide);
    }
    // A title names the hop a probe runs from.
    EXPECT_TRUE(plan->steps.at(7).title.contains("db1.example") && plan->steps.at(7).title.contains(relay))
        << plan->steps.at(7).title.toStdString();
}

// A first hop that its own option lines send through a proxy command (or a jump written as an
// option) is neither looked up nor opened from here, and the plan and the preview say so; a
// hop behind the first, or "ProxyCommand none", changes nothing.
TEST(SSHRouteProbePlan, AFirstHopBehindAProxyCommandIsNotProbedFromHere)
{
    const auto kinds = [](const QList<SSHRouteDiagnosticPlanStep> &steps) {
        QList<Probe> result;
        for (const SSHRouteDiagnosticPlanStep &step : steps)
            result.append(step.kind);
        return result;
    };
    const QList<Probe> unprobed{Probe::generatedConfig, Probe::verboseRoute};
    const QList<Probe> probed{Probe::dnsLookup, Probe::tcpPort, Probe::generatedConfig, Probe::verboseRoute};
    SSHConnectionProfile behindFirstHop = twoJumps();
    // This option is joined by an equals sign while the others use a space, so both ways of
    // writing it are covered.
    behindFirstHop.jumpHosts[0].extraOptions = {"ProxyCommand=nc -X connect -x proxy.example:3128 %h %p"};
    SSHConnectionProfile behindSecondHop = twoJumps();
    behindSecondHop.jumpHosts[1].extraOptions = {"ProxyCommand nc %h %p"};
    // "proxyjump" in lower case checks that the keyword is matched without regard to case. In the
    // last row "none" comes before a real command, and ssh keeps the first value given for an
    // option, so the later line has no effect and the host is still probed.
    const struct {
        const char *name;
        QStringList options;
        QList<Probe> firstSteps;
        bool noted;
    } rows[] = {
        {"a proxy command", {"ProxyCommand ssh -W %h:%p gateway"}, unprobed, true},
        {"a jump written as an option", {"proxyjump gateway"}, unprobed, true},
        {"no proxy", {"ProxyCommand none", "ProxyCommand nc %h %p"}, probed, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SSHConnectionProfile profile = direct();
        // Without jump hosts the target is itself the first hop, so its own options decide. The
        // profiles with jump hosts set the option on a hop instead.
        profile.extraOptions = row.options;
        const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, std::nullopt);
        ASSERT_TRUE(plan);
        EXPECT_EQ(kinds(plan->steps), row.firstSteps);
        const QStringList notes =
            row.noted ? QStringList{L10n::format(QStringLiteral("ssh.route_probe.not_probed_proxy"), QStringLiteral("db1.example"))}
                      : QStringList();
        EXPECT_EQ(plan->notes, notes);
        QList<SSHRouteDiagnosticPlanStep> preview;
        // The alias and path are arbitrary, as only the kinds of the steps are compared. Plan and
        // preview must agree on which probes to leave out.
        for (const SSHConfigPreviewCommand &command : B::previewCommands(profile.normalized(), "t", "/c"))
            preview.append(command.diagnosticStep);
        EXPECT_EQ(kinds(preview), row.firstSteps);
        EXPECT_EQ(SSHConfigMaterializer::preview(profile).notes, notes);
    }
    const std::optional<SSHRouteDiagnosticPlan> first = B::plan(behindFirstHop, std::nullopt);
    ASSERT_TRUE(first);
    // With lookup and port test gone, the configuration check moves to the front.
    EXPECT_EQ(first->steps.first().kind, Probe::generatedConfig);
    EXPECT_EQ(first->notes.size(), 1);
    const std::optional<SSHRouteDiagnosticPlan> second = B::plan(behindSecondHop, std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->steps.first().kind, Probe::dnsLookup);
    EXPECT_TRUE(second->notes.isEmpty());
}

TEST(SSHRouteProbePlan, AHostKeyFailureLeavesOutTheVerboseConnections)
{
    const SSHConnectionProfile profile = twoJumps();
    const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, SSHConnectionIssueKind::hostKeyVerificationFailed);
    ASSERT_TRUE(plan);
    // Of the ten steps only the first lookup, port test and configuration check remain. The
    // relayed probes are gone along with the verbose ones, because they too log in to a hop and
    // would have to get past its host key.
    EXPECT_EQ(plan->steps.size(), 3);
    const std::optional<SSHRouteProbeGuide> guide = B::guide(profile, SSHConnectionIssueKind::hostKeyVerificationFailed);
    ASSERT_TRUE(guide);
    ASSERT_EQ(guide->commands.size(), 3);
    // The guide must carry over the plan's text unchanged, so that both show the same command for
    // the same step.
    EXPECT_EQ(guide->commands.at(2).command, plan->steps.at(2).command);
    EXPECT_EQ(guide->commands.at(2).title, plan->steps.at(2).title);
    // A key not known yet could not be accepted by a probe either.
    EXPECT_EQ(B::plan(profile, SSHConnectionIssueKind::hostKeyUnknown)->steps.size(), 3);
    // Control case: an issue unrelated to host keys keeps all ten steps.
    EXPECT_EQ(B::plan(profile, SSHConnectionIssueKind::hostNameNotResolved)->steps.size(), 10);
}

TEST(SSHRouteProbePlan, AProfileWithoutAHostHasNoPlanNoGuideAndNoPreviewCommands)
{
    // The host is only white space, which normalises to empty, while both jump hosts stay valid. A
    // usable first hop alone must not be enough for a plan.
    SSHConnectionProfile profile = twoJumps();
    profile.host = " \n ";
    EXPECT_FALSE(B::plan(profile, std::nullopt));
    EXPECT_FALSE(B::guide(profile, SSHConnectionIssueKind::connectionRefused));
    // The known fault: a profile with jump hosts but no destination got four probes of its
    // first jump host, whose configuration check and verbose connection named a target
    // block that the generated file does not have.
    const SSHConnectionProfile clean = profile.normalized();
    // Empty although the profile has jump hosts, since without a destination there is no route to
    // walk.
    EXPECT_FALSE(B::firstHop(clean));
    EXPECT_TRUE(B::previewCommands(clean, SSHConfigMaterializer::hostAliases(clean).targetAlias,
                                   SSHConfigMaterializer::configFilePath(clean))
                    .isEmpty());
    EXPECT_TRUE(SSHConfigMaterializer::preview(profile).commands.isEmpty());
}

TEST(SSHRouteProbePlan, QuotesInHostsAndPathsStayInsideOneShellWord)
{
    // The configuration path lies under the data directory, so the variable has to be set before
    // the plan is built. The quote in the directory name then ends up in the -F argument.
    QTemporaryDir home;
    const QString data = home.filePath("it's data");
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", data.toUtf8());
    SSHConnectionProfile profile = direct();
    profile.host = "db'1";
    const std::optional<SSHRouteDiagnosticPlan> plan = B::plan(profile, std::nullopt);
    ASSERT_TRUE(plan);
    // Inside single quotes a shell has no escape, so each quote closes the word, adds an escaped
    // quote and reopens it: db'1 becomes 'db'\''1'. Both halves of the lookup need this.
    EXPECT_EQ(plan->steps.at(0).command, R"(getent ahosts 'db'\''1' || nslookup 'db'\''1')");
    EXPECT_EQ(plan->steps.at(1).command, R"(nc -vz -w 5 'db'\''1' 2201)");
    // Only the start is compared, up to the data directory; the rest of the path is left open.
    EXPECT_TRUE(plan->steps.at(2).command.startsWith(R"(ssh -G -F ')" + home.path() + R"(/it'\''s data/)"))
        << plan->steps.at(2).command.toStdString();
    // Behind a jump host, too.
    profile.jumpHosts = {hop("", "", "b'astion", 22)};
    const std::optional<SSHRouteDiagnosticPlan> behind = B::plan(profile, std::nullopt);
    ASSERT_TRUE(behind);
    // Four steps for the jump host and three for the target, which puts the relayed port test at
    // position 5. Its brackets and port lie inside the quoted word, so ssh gets [db'1]:2201 as one
    // argument.
    ASSERT_EQ(behind->steps.size(), 7);
    EXPECT_TRUE(behind->steps.at(5).command.contains(R"( -W '[db'\''1]:2201' )")) << behind->steps.at(5).command.toStdString();
}

TEST(SSHRouteProbeGuide, TheMessageNumbersItsCommandsFromOneWithoutATrailingLineFeed)
{
    // A guide without commands gives no message at all, rather than a lone title.
    EXPECT_FALSE(SSHRouteProbeGuide{}.message());
    const std::optional<SSHRouteProbeGuide> guide = B::guide(direct(), SSHConnectionIssueKind::connectionRefused);
    ASSERT_TRUE(guide);
    ASSERT_EQ(guide->commands.size(), 4);
    const std::optional<QString> message = guide->message();
    ASSERT_TRUE(message);
    const QStringList lines = message->split('\n');
    // One title and four commands make five lines, so no command may spread over more than one
    // line.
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
    // Leaves out the port test, so the configuration check moves up from position 2 in the plan to
    // position 1 in the guide, with the order otherwise kept.
    steps[1].includeInFailureGuide = false;
    const QList<SSHRouteProbeCommand> commands = B::failureGuideCommands(steps);
    ASSERT_EQ(commands.size(), 3);
    EXPECT_EQ(commands.at(1).command, steps.at(2).command);
}

TEST(SSHRouteProbePreview, ThePreviewProbesTheFirstHopAndAddressesTheTargetThroughTheGivenFile)
{
    // Two jump hosts still give only four commands: unlike the plan, the preview has no relayed
    // probes and no login to a single hop. The given alias and path contain a quote and a space,
    // to show that they are used as passed and quoted for the shell.
    const SSHConnectionProfile clean = twoJumps().normalized();
    const QList<SSHConfigPreviewCommand> commands = B::previewCommands(clean, "alias'x", "/tmp/a b.conf");
    ASSERT_EQ(commands.size(), 4);
    EXPECT_EQ(commands.at(0).command, "getent ahosts 'bastion.example' || nslookup 'bastion.example'");
    EXPECT_EQ(commands.at(1).diagnosticStep.port, 2200);
    EXPECT_EQ(commands.at(2).command, R"(ssh -G -F '/tmp/a b.conf' 'alias'\''x')");
    EXPECT_EQ(commands.at(3).command,
              R"(ssh -vvv -o ControlMaster=no -o ControlPath=none -F '/tmp/a b.conf' 'alias'\''x' true)");
    // The verbose step belongs to the target even though the lookup and port test before it
    // concern the first hop.
    EXPECT_EQ(commands.at(3).diagnosticStep.host, "db1.example");
    for (const SSHConfigPreviewCommand &command : commands) {
        // Title and command are held twice, in the preview entry and in its diagnostic step, and
        // the two must agree so that the entry shown describes the step behind it.
        EXPECT_EQ(command.diagnosticStep.title, command.title);
        EXPECT_EQ(command.diagnosticStep.command, command.command);
    }
}

}  // namespace SSHRouteProbeGuideBuilderTestCases

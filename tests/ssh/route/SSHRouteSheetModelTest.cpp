/*
 * Drives the two models behind the route sheets, the configuration preview and the diagnostic
 * plan, first with pasted text and a recording stager, then with real ssh probes against loopback
 * servers. A test builds a profile, hands it to a model, calls an action and reads back the
 * message, the written file or the results held by probes(). The application support folder is
 * shared by the tests, so the fixture empties it before each one. Live runs are asynchronous, so
 * their results are read after waitForResults. Positions passed to the models count from 0, while
 * report headings and relatedStepIndex count from 1.
 */
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHConfigPreviewModel.h"
#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHRouteCommandStager.h"
#include "ssh/SSHRouteDiagnosticPlanModel.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"

#include "LoopbackSSHServer.h"
#include "RouteTestPrinters.h"
#include "TestPorts.h"
#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace SSHRouteSheetModelTestCases {

using Status = SSHRouteDiagnosticResultStatus;
// An upper limit for the live probes; the waits end as soon as their condition holds, so a passing
// run doesn't take this long.
constexpr int patienceMs = 90000;

using L10n::text;

SSHConnectionProfile profileFor(const QString &host, quint16 port)
{
    SSHConnectionProfile profile;
    profile.name = "route test";
    profile.host = host;
    profile.port = port;
    return profile;
}

bool fileExists(const QString &path) { return QFileInfo::exists(path); }

// A stager that records what it was asked to type.
class RecordingStager : public SSHRouteCommandStager
{
public:
    bool canStage() const override { return available; }
    // The command is recorded before the refusal is returned, so staged also holds commands that
    // were refused. An empty staged list therefore means that the model didn't ask at all.
    std::optional<QString> stage(const QString &command) override
    {
        staged.append(command);
        return refusal;
    }
    // The signal is what makes a model refresh its help text. Writing to available directly
    // changes the answer of canStage() silently, which suits a test that does so before the model
    // exists.
    void setAvailable(bool value)
    {
        available = value;
        emit canStageChanged();
    }

    bool available = true;
    // No value means that the command was accepted; a value is the reason shown to the user.
    std::optional<QString> refusal;
    QStringList staged;
};

class SSHRouteSheetModelTest : public ::testing::Test
{
protected:
    // Removing the folder matters for the checks that a file doesn't exist yet, and it clears the
    // plain file that one test puts in place of the configuration folder.
    void SetUp() override { QDir(AppPaths::applicationSupport()).removeRecursively(); }
};

TEST_F(SSHRouteSheetModelTest, CopyingPreviewCommandsWritesTheFileFirstAndCountsThem)
{
    SSHConfigPreviewModel model(profileFor("db1.example", 2201));
    const QString path = model.preview().configPath;
    ASSERT_EQ(model.commands().size(), 4);
    // Opening the sheet writes nothing; copying the configuration neither.
    EXPECT_EQ(model.copyConfiguration(), model.preview().config);
    EXPECT_EQ(model.message(), text("ssh.config_preview.copied"));
    EXPECT_FALSE(fileExists(path));

    const std::optional<QString> all = model.copyCommands(model.commands());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->split('\n').size(), 4);
    EXPECT_EQ(all->split('\n').at(2), model.commands().at(2).command);
    EXPECT_EQ(model.message(), text("ssh.config_preview.commands_copied"));
    ASSERT_TRUE(fileExists(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), model.preview().config);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask 07777 keeps the permission bits together with setuid, setgid and sticky, so the
    // comparison demands exactly read and write for the owner and nothing else.
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // A list of one gives the bare command and the singular message, where four gave the plural
    // one.
    const std::optional<QString> one = model.copyCommands({model.commands().at(1)});
    EXPECT_EQ(one, model.commands().at(1).command);
    EXPECT_EQ(model.message(), text("ssh.config_preview.command_copied"));
    // Nothing to copy: nothing written, the message stays.
    EXPECT_FALSE(model.copyCommands({}));
    EXPECT_EQ(model.message(), text("ssh.config_preview.command_copied"));
}

TEST_F(SSHRouteSheetModelTest, AFileThatCannotBeWrittenCopiesNothing)
{
    // A plain file where the configuration folder should be.
    QDir().mkpath(AppPaths::applicationSupport() + "/Tidewell");
    // Opening for writing creates an empty plain file at the directory's path, so the folder can't
    // be made there and each later attempt to write the configuration fails.
    QFile blocker(SSHConfigMaterializer::configDirectory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SSHConfigPreviewModel preview(profileFor("db1.example", 22));
    EXPECT_FALSE(preview.copyCommands(preview.commands()));
    // Formatting with an empty argument yields the fixed beginning of the message, so the check
    // doesn't depend on the reason that follows it.
    EXPECT_TRUE(preview.message().startsWith(L10n::format(QStringLiteral("ssh.config_preview.write_failed"), QString())))
        << preview.message().toStdString();
    RecordingStager stager;
    SSHRouteDiagnosticPlanModel plan(profileFor("db1.example", 22), &stager);
    EXPECT_FALSE(plan.copyAllCommands());
    // Staging writes the configuration first, because the command refers to that file. When the
    // write fails the stager must not be asked, even though it is available here.
    plan.stageCommand(0);
    EXPECT_TRUE(stager.staged.isEmpty());
    EXPECT_TRUE(plan.message().startsWith(L10n::format(QStringLiteral("ssh.diagnostic_plan.write_failed"), QString())));
}

TEST_F(SSHRouteSheetModelTest, PastedOutputIsReadKeptPerStepAndCleared)
{
    SSHConfigPreviewModel model(profileFor("db1.example", 22));
    QSignalSpy changed(&model, &SSHConfigPreviewModel::changed);
    model.parseClipboard(0, std::nullopt);
    EXPECT_EQ(model.message(), text("ssh.config_preview.parse_clipboard.empty"));
    // Text made up of spaces, tabs and newlines counts as an empty clipboard, just like no text at
    // all, and leaves no result behind.
    model.parseClipboard(0, QStringLiteral(" \n\n\t \n"));
    EXPECT_EQ(model.message(), text("ssh.config_preview.parse_clipboard.empty"));
    EXPECT_TRUE(model.probes().results().isEmpty());
    EXPECT_FALSE(model.copyResultsReport());
    EXPECT_EQ(model.message(), text("ssh.diagnostic_plan.no_results"));

    // Blank lines around real output reach the interpreter as they are.
    model.parseClipboard(1, QStringLiteral("\n\nnc: connect to db1.example port 22 (tcp) failed: Connection refused\n\n"));
    EXPECT_EQ(model.message(), text("ssh.config_preview.parse_clipboard.parsed"));
    EXPECT_EQ(model.probes().result(1)->status, Status::failed);
    // A second paste at the same position replaces the first: position 1 goes from failed to
    // passed. With the paste at position 2 the summary counts 2 parsed steps, although three
    // outputs were read.
    model.parseClipboard(1, QStringLiteral("Connection to db1.example 22 port [tcp/ssh] succeeded!"));
    EXPECT_EQ(model.probes().result(1)->status, Status::passed);
    model.parseClipboard(2, QStringLiteral("Connection to db1.example 22 port [tcp/ssh] succeeded!"));
    EXPECT_EQ(model.probes().summary().parsedSteps, 2);
    EXPECT_TRUE(model.probes().recommendation());
    // A lower bound, so that a model which signals more than once for one action still passes.
    EXPECT_GE(changed.size(), 5);

    const std::optional<QString> report = model.copyResultsReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(model.message(), text("ssh.config_preview.results_copied"));
    // Headings count from 1, so the command at position 1 appears as "### 2.".
    EXPECT_TRUE(report->contains("### 2. " + model.commands().at(1).title));
    model.clearResults();
    EXPECT_EQ(model.message(), text("ssh.config_preview.results_cleared"));
    EXPECT_FALSE(model.probes().summary().hasParsedResults());
    EXPECT_FALSE(model.probes().recommendation());
}

TEST_F(SSHRouteSheetModelTest, ThePlanStagesCommandsOnlyIntoALocalTabAndAfterWritingTheFile)
{
    RecordingStager stager;
    // Set before the model is built, so the model starts out without a local tab to type into.
    stager.available = false;
    SSHRouteDiagnosticPlanModel model(profileFor("db1.example", 22), &stager);
    ASSERT_TRUE(model.plan());
    ASSERT_EQ(model.steps().size(), 4);
    EXPECT_EQ(model.stageHelpText(), text("ssh.diagnostic_plan.stage.requires_local"));
    // An unavailable stager is caught by the model itself: the message gives the reason and
    // stage() isn't called.
    model.stageCommand(2);
    EXPECT_EQ(model.message(), text("ssh.diagnostic_plan.stage.requires_local"));
    EXPECT_TRUE(stager.staged.isEmpty());

    QSignalSpy changed(&model, &SSHRouteDiagnosticPlanModel::changed);
    stager.setAvailable(true);
    // One canStageChanged from the stager becomes exactly one changed from the model, which is how
    // the help text gets updated.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.stageHelpText(), text("ssh.diagnostic_plan.stage.help"));
    model.stageCommand(2);
    EXPECT_EQ(stager.staged, QStringList{model.steps().at(2).command});
    EXPECT_EQ(model.message(), text("ssh.diagnostic_plan.staged"));
    // The path is derived from the normalized profile, so looking it up with the raw one could
    // point at a different file.
    EXPECT_TRUE(fileExists(SSHConfigMaterializer::configFilePath(model.profile().normalized())));

    stager.refusal = QStringLiteral("busy");
    model.stageCommand(0);
    // The stager's own reason is placed inside the model's message, so a refusal isn't mistaken
    // for a staged command.
    EXPECT_EQ(model.message(), L10n::format(QStringLiteral("ssh.diagnostic_plan.stage.refused"), QStringLiteral("busy")));

    EXPECT_EQ(model.copyStepCommand(3), model.steps().at(3).command);
    EXPECT_EQ(model.message(), text("ssh.diagnostic_plan.copied_step"));
    const std::optional<QString> all = model.copyAllCommands();
    ASSERT_TRUE(all);
    // Four commands give three newlines: they stand between the commands and none follows the
    // last.
    EXPECT_EQ(all->count('\n'), 3);
    EXPECT_FALSE(all->endsWith('\n'));
    EXPECT_EQ(model.message(), text("ssh.diagnostic_plan.copied_all"));
}

TEST_F(SSHRouteSheetModelTest, AProfileWithoutAHostHasNoPlanToWorkOn)
{
    RecordingStager stager;
    // The host is a single space rather than an empty string, so the models have to recognise a
    // blank name. The jump host is filled in, which shows that a usable bastion doesn't make up
    // for the missing target.
    SSHConnectionProfile profile = profileFor(" ", 22);
    SSHJumpHost hop;
    hop.host = "bastion";
    profile.jumpHosts = {hop};
    SSHRouteDiagnosticPlanModel plan(profile, &stager);
    EXPECT_FALSE(plan.plan());
    EXPECT_FALSE(plan.copyAllCommands());
    // Running without a plan must do nothing: no probe is started and nothing is left running.
    plan.runAllSteps();
    EXPECT_FALSE(plan.probes().isRunning());
    SSHConfigPreviewModel preview(profile);
    EXPECT_TRUE(preview.commands().isEmpty());
}

// Real probes against the ssh tests' loopback sshd, run by the models as the sheets run them.
class SSHRouteLiveProbeTest : public SSHRouteSheetModelTest
{
protected:
    // The base SetUp has to be called here, since overriding it would otherwise skip the emptying
    // of the folder. A fatal failure in SetUp makes the test framework skip the test body, so the
    // tests can rely on a running server and a port other than 0.
    void SetUp() override
    {
        SSHRouteSheetModelTest::SetUp();
        if (!servers.problem().isEmpty())
            GTEST_FAIL() << servers.problem().toStdString();
        port = servers.start();
        ASSERT_NE(port, 0) << servers.problem().toStdString();
    }

    // Describes a login that needs no questions answered: the test's own key, its own known-hosts
    // file, and strict checking, which makes ssh fail on an unknown or changed host key instead of
    // asking. Connection reuse is off so that each probe logs in by itself; the test about reuse
    // turns it back on.
    SSHConnectionProfile loopback(quint16 toPort, const QString &knownHosts)
    {
        SSHConnectionProfile profile = profileFor("127.0.0.1", toPort);
        profile.user = LoopbackSSHServers::userName();
        profile.identityFiles = {servers.clientKey()};
        profile.connectionReuseEnabled = false;
        profile.extraOptions = {"UserKnownHostsFile " + knownHosts, "StrictHostKeyChecking yes"};
        return profile;
    }

    // Waits for both conditions, because the number of results alone can be reached while later
    // steps are still running. The count is a minimum, which lets a route with more steps use the
    // same wait.
    static bool waitForResults(const SSHRouteProbeSession &probes, int count)
    {
        return QTest::qWaitFor([&] { return probes.results().size() >= count && !probes.isRunning(); }, patienceMs);
    }

    LoopbackSSHServers servers;
    quint16 port = 0;
};

TEST_F(SSHRouteLiveProbeTest, EveryPreviewProbePassesAgainstARunningServer)
{
    SSHConfigPreviewModel model(loopback(port, servers.knownHosts()));
    model.runAllCommands();
    EXPECT_EQ(model.message(), text("ssh.route_probe.run.started_all"));
    // The runs have been started but not awaited, so the session must already report itself as
    // running.
    EXPECT_TRUE(model.probes().isRunning());
    ASSERT_TRUE(waitForResults(model.probes(), 4));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.probes().result(i)->status, Status::passed) << model.probes().runOutput(i).toStdString();
    }
    // This line is printed by ssh in verbose mode once the remote command has ended with 0, so it
    // shows a complete login and not just an open port.
    EXPECT_TRUE(model.probes().runOutput(3).contains("debug1: Exit status 0"));
    EXPECT_EQ(model.probes().recommendation()->kind, SSHRouteDiagnosticRecommendationKind::allPassed);
    // The server saw the verbose probe log in.
    EXPECT_TRUE(servers.log(port).contains("Accepted publickey"));
}

// Whether a master for the profile's own configuration is running ("ssh -O check").
bool hasMasterConnection(const SSHConnectionProfile &profile)
{
    // The file path and the alias come from the same normalized profile. The control socket is
    // found through that configuration, so a mismatch would ask about some other connection.
    const SSHConnectionProfile clean = profile.normalized();
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(SSHConfigMaterializer::sshExecutable(),
                {"-O", "check", "-F", SSHConfigMaterializer::configFilePath(clean),
                 SSHConfigMaterializer::hostAliases(clean).targetAlias});
    // ssh exits with 0 for this check when a master answers, and with another code when there is
    // none.
    return check.waitForFinished(60000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

// A profile with the right key, then one with a wrong key for the same account, both with
// connection reuse on, as profiles have it by default: the second diagnosis reports the
// refused login, and neither leaves a connection or a process behind.
TEST_F(SSHRouteLiveProbeTest, ADiagnosisNeitherUsesNorLeavesAConnection)
{
    RecordingStager stager;
    SSHConnectionProfile loop = loopback(port, servers.knownHosts());
    loop.name = "loop";
    loop.connectionReuseEnabled = true;
    // Copied after reuse was switched on, so the two profiles share account, server and options,
    // and the key is what decides the login.
    SSHConnectionProfile badkey = loop;
    badkey.id = QUuid::createUuid();
    badkey.name = "badkey";
    badkey.identityFiles = {servers.strangerKey()};
    // Finds leftovers by the configuration path in their arguments, which tells the processes of
    // the two profiles apart from unrelated ssh processes.
    const auto processesOf = [](const SSHConnectionProfile &profile) {
        return livingProcessesWithArgument(SSHConfigMaterializer::configFilePath(profile.normalized()));
    };

    SSHRouteDiagnosticPlanModel right(loop, &stager);
    right.runAllSteps();
    ASSERT_TRUE(waitForResults(right.probes(), 4));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(right.probes().result(i)->status, Status::passed) << right.probes().runOutput(i).toStdString();
    }
    // Checked before the second diagnosis starts, since a master left here could serve later
    // logins.
    EXPECT_FALSE(hasMasterConnection(loop));
    EXPECT_EQ(processesOf(loop), QList<qint64>());

    SSHRouteDiagnosticPlanModel wrong(badkey, &stager);
    wrong.runAllSteps();
    ASSERT_TRUE(waitForResults(wrong.probes(), 4));
    // Over a connection shared with the first diagnosis the wrong key wouldn't matter and the
    // login would pass. The permission error shows that this run authenticated anew.
    EXPECT_EQ(wrong.probes().result(3)->summary,
              L10n::format(QStringLiteral("ssh.route_result.verbose.failed_issue"),
                           localizedTitle(SSHConnectionIssueKind::permissionDenied)))
        << wrong.probes().runOutput(3).toStdString();
    EXPECT_EQ(wrong.probes().result(3)->evidence, QStringLiteral("%1@127.0.0.1: Permission denied (publickey).")
                                                      .arg(LoopbackSSHServers::userName()));
    EXPECT_EQ(wrong.probes().recommendation()->kind, SSHRouteDiagnosticRecommendationKind::authenticationFailure);
    EXPECT_FALSE(hasMasterConnection(badkey));
    EXPECT_EQ(processesOf(badkey), QList<qint64>());
}

TEST_F(SSHRouteLiveProbeTest, AClosedPortAndAChangedHostKeyFailWithTheirReasons)
{
    RecordingStager stager;
    const RefusingLoopbackPort refusing;
    const quint16 closed = refusing.port();
    SSHRouteDiagnosticPlanModel refused(loopback(closed, servers.knownHosts()), &stager);
    refused.runAllSteps();
    ASSERT_TRUE(waitForResults(refused.probes(), 4));
    // The lookup and the configuration step don't depend on the port being open, so they pass
    // while the port test at 1 and the login at 3 fail.
    EXPECT_EQ(refused.probes().result(0)->status, Status::passed);
    EXPECT_EQ(refused.probes().result(1)->summary, text("ssh.route_result.tcp.refused"));
    EXPECT_EQ(refused.probes().result(2)->status, Status::passed);
    EXPECT_EQ(refused.probes().result(3)->summary,
              L10n::format(QStringLiteral("ssh.route_result.verbose.failed_issue"),
                           localizedTitle(SSHConnectionIssueKind::connectionRefused)));
    // Both the port test and the login failed with a refusal; the advice follows the earlier step.
    EXPECT_EQ(refused.probes().recommendation()->kind, SSHRouteDiagnosticRecommendationKind::tcpFailure);

    // A known-hosts file that holds another key for the server.
    const QString changed = servers.folder() + "/changed_known_hosts";
    QFile known(changed);
    ASSERT_TRUE(known.open(QIODevice::WriteOnly));
    known.write(QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOR1H67OjB4dhbC/nTg+4ODWpB5t896N2/qHgBEscNeR\n")
                    .arg(port)
                    .toUtf8());
    known.close();
    SSHRouteDiagnosticPlanModel hostKey(loopback(port, changed), &stager);
    // A single step is enough here, so the wait below asks for 1 result, which is stored under
    // position 3 and not 0.
    hostKey.runStep(3);
    ASSERT_TRUE(waitForResults(hostKey.probes(), 1));
    EXPECT_EQ(hostKey.probes().result(3)->summary,
              L10n::format(QStringLiteral("ssh.route_result.verbose.failed_issue"),
                           localizedTitle(SSHConnectionIssueKind::hostKeyVerificationFailed)));
    EXPECT_EQ(hostKey.message(), L10n::format(QStringLiteral("ssh.route_probe.run.finished"), hostKey.steps().at(3).title,
                                              localizedName(Status::failed)));
}

// A route through a bastion, walked as the plan lays it out: the bastion looked up and its
// port tested from here (steps 1 and 2), the configuration (3), the bastion's login (4), then
// the target looked up and its port tested from the bastion (5 and 6) and its login (7), which
// waits for the bastion's login to get in. The advice names what failed at the first failing
// hop and points at that hop's step; nothing is probed through a bastion that refuses the login
// (a wrong key fails there once), and everything through one that runs no commands (only
// forwards connections, as many do), which passes once the route through it works.
TEST_F(SSHRouteLiveProbeTest, EachHopIsProbedFromTheHopBeforeItAndTheAdviceIsForTheFailingHop)
{
    // Together with the server from SetUp, which acts as the target, this gives three servers on
    // separate ports, so a row can pick its bastion and its target independently.
    const quint16 bastion = servers.start();
    ASSERT_NE(bastion, 0) << servers.problem().toStdString();
    const quint16 forwardingOnly = servers.start("/bin/false");
    ASSERT_NE(forwardingOnly, 0) << servers.problem().toStdString();
    const RefusingLoopbackPort refusing;
    using Kind = SSHRouteDiagnosticRecommendationKind;
    // What a row expects of one probe: its status, the key of its summary text and a piece of its
    // evidence. Without a status the step must have no result, and the other two fields aren't
    // looked at.
    struct Probed {
        std::optional<Status> status;  // none: not run
        const char *summaryKey;
        const char *evidence;          // a fragment of it
    };
    struct Row {
        const char *name;
        quint16 bastionPort;
        QString bastionKey;
        Status bastionLogin;  // step 4
        QString targetHost;
        quint16 targetPort;
        Kind advice;
        // Left empty when the whole route works, since there is no step to point at then.
        std::optional<int> step;  // 1-based
        Probed lookup;            // step 5
        Probed port;              // step 6
    };
    // Both probes behind the bastion are judged by what a forwarded connection brings back. A
    // banner starting with "SSH-2.0-" proves the name and the port; "Connection refused" fails the
    // port but still passes the lookup, because a name has to resolve before its port can refuse.
    // The bastion that runs no commands passes its login in the second row, where the target
    // answers, and needs attention in the last, where nothing confirms the route.
    const QList<Row> rows{
        {"a working route", bastion, servers.clientKey(), Status::passed, "127.0.0.1", port, Kind::allPassed, std::nullopt,
         {Status::passed, "ssh.route_result.dns.passed", "SSH-2.0-"},
         {Status::passed, "ssh.route_result.tcp.passed", "SSH-2.0-"}},
        {"a working route through a bastion that runs no commands", forwardingOnly, servers.clientKey(), Status::passed,
         "127.0.0.1", port, Kind::allPassed, std::nullopt,
         {Status::passed, "ssh.route_result.dns.passed", "SSH-2.0-"},
         {Status::passed, "ssh.route_result.tcp.passed", "SSH-2.0-"}},
        {"a key the bastion refuses", bastion, servers.strangerKey(), Status::failed, "127.0.0.1", port, Kind::authenticationFailure, 4,
         {std::nullopt, "", ""}, {std::nullopt, "", ""}},
        {"a target name that does not resolve behind the bastion", bastion, servers.clientKey(), Status::passed,
         "no-such-host.invalid", port,
         Kind::dnsFailure, 5, {Status::failed, "ssh.route_result.dns.failed", "open failed: connect failed"},
         {Status::failed, "ssh.route_result.tcp.unresolved", "open failed: connect failed"}},
        {"the target's closed port behind the bastion", bastion, servers.clientKey(), Status::passed, "127.0.0.1",
         refusing.port(), Kind::tcpFailure, 6, {Status::passed, "ssh.route_result.dns.passed", "Connection refused"},
         {Status::failed, "ssh.route_result.tcp.refused", "open failed: connect failed: Connection refused"}},
        {"the target's closed port behind a bastion that runs no commands", forwardingOnly, servers.clientKey(),
         Status::needsAttention, "127.0.0.1", refusing.port(), Kind::tcpFailure, 6,
         {Status::passed, "ssh.route_result.dns.passed", "Connection refused"},
         {Status::failed, "ssh.route_result.tcp.refused", "open failed: connect failed: Connection refused"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingStager stager;
        // The target keeps the client's right key in every row, so a login refused for its key can
        // only be the bastion's.
        SSHConnectionProfile profile = loopback(row.targetPort, servers.knownHosts());
        profile.host = row.targetHost;
        // The bastion brings its own key, known-hosts file and strict checking, separate from the
        // options of the target.
        profile.jumpHosts = {SSHJumpHost{QUuid::createUuid(), "bastion", "127.0.0.1", LoopbackSSHServers::userName(),
                                         row.bastionPort, {row.bastionKey},
                                         {"UserKnownHostsFile " + servers.knownHosts(), "StrictHostKeyChecking yes"}}};
        SSHRouteDiagnosticPlanModel plan(profile, &stager);
        // One bastion adds three steps to the four of a direct route: its lookup, its port test
        // and its login.
        ASSERT_EQ(plan.steps().size(), 7);
        // Starts and ends of the runs, in the order they came.
        QStringList runs;
        // Positions are recorded plus 1, so position 3, the bastion's login, reads "start 4" and
        // "end 4" as in the step numbers above.
        QObject::connect(&plan.probes(), &SSHRouteProbeSession::runStarted, &plan,
                         [&runs](int position) { runs << QStringLiteral("start %1").arg(position + 1); });
        QObject::connect(&plan.probes(), &SSHRouteProbeSession::runFinished, &plan,
                         [&runs](int position) { runs << QStringLiteral("end %1").arg(position + 1); });
        plan.runAllSteps();
        // A refused bastion login leaves exactly the results of steps 1 to 4, so 4 is the most
        // that every row can reach. In the other rows the wait goes on until no probe is running.
        ASSERT_TRUE(waitForResults(plan.probes(), 4));
        EXPECT_EQ(plan.probes().result(3)->status, row.bastionLogin) << plan.probes().runOutput(3).toStdString();
        // The target's login comes after the bastion's has ended, and only when it got in.
        const qsizetype bastionLoginEnded = runs.indexOf(QStringLiteral("end 4"));
        // indexOf gives -1 for a run that didn't start, which is why the refused case expects a
        // value below 0.
        const qsizetype targetLoginStarted = runs.indexOf(QStringLiteral("start 7"));
        ASSERT_GE(bastionLoginEnded, 0) << runs.join(", ").toStdString();
        if (row.bastionLogin == Status::failed)
            EXPECT_LT(targetLoginStarted, 0) << runs.join(", ").toStdString();
        else
            EXPECT_GT(targetLoginStarted, bastionLoginEnded) << runs.join(", ").toStdString();
        // The positions 4 and 5 are steps 5 and 6, the two probes made from the bastion.
        for (const auto &[position, expected] : {std::pair{4, row.lookup}, std::pair{5, row.port}}) {
            SCOPED_TRACE(plan.steps().at(position).title.toStdString());
            const std::optional<SSHRouteDiagnosticStepResult> result = plan.probes().result(position);
            // Stops the row when a result is missing or unexpected, so the status can be
            // dereferenced below once a result is known to exist.
            ASSERT_EQ(result.has_value(), expected.status.has_value()) << plan.probes().runOutput(position).toStdString();
            if (!result)
                continue;
            EXPECT_EQ(result->status, *expected.status) << plan.probes().runOutput(position).toStdString();
            EXPECT_EQ(result->summary, text(expected.summaryKey));
            EXPECT_TRUE(result->evidence.value_or(QString()).contains(QLatin1String(expected.evidence)))
                << result->evidence.value_or(QString()).toStdString();
        }
        const std::optional<SSHRouteDiagnosticRecommendation> advice = plan.probes().recommendation();
        ASSERT_TRUE(advice);
        // The advised step counts from 1 and the outputs from 0: step 5 prints output 4. Without a
        // step, value_or(1) falls back to output 0.
        EXPECT_EQ(advice->kind, row.advice) << plan.probes().runOutput(row.step.value_or(1) - 1).toStdString();
        EXPECT_EQ(advice->relatedStepIndex, row.step);
        if (!row.step)
            continue;
        // The advice names the failing hop, and behind the bastion it is the bastion's to mend.
        const QString title = plan.steps().at(*row.step - 1).title;
        EXPECT_TRUE(advice->summary.contains(title)) << advice->summary.toStdString();
        // Steps up to 4 concern the bastion itself, so a title naming both hosts is expected only
        // of the steps behind it.
        if (*row.step > 4) {
            EXPECT_TRUE(title.contains(row.targetHost) && title.contains("bastion")) << title.toStdString();
            // The general action texts are written for a target probed from here; behind a bastion
            // the advice has to use a different one.
            EXPECT_NE(advice->action, text(row.advice == Kind::dnsFailure ? "ssh.diagnostic_recommendation.dnsFailure.action"
                                                                           : "ssh.diagnostic_recommendation.tcpFailure.action"));
        }
    }
}

TEST_F(SSHRouteLiveProbeTest, SecretsInARunsOutputAreMaskedBeforeTheyAreKept)
{
    SSHConnectionProfile profile = loopback(port, servers.knownHosts());
    // ssh -G prints the option back: "setenv DEPLOY_TOKEN=..." .
    profile.extraOptions.append("SetEnv DEPLOY_TOKEN=route-probe-secret-42");
    SSHConfigPreviewModel model(profile);
    // Position 2 prints the resolved configuration, so the secret reaches the output without any
    // login to the server.
    model.runCommand(2);
    ASSERT_TRUE(waitForResults(model.probes(), 1));
    EXPECT_EQ(model.probes().result(2)->status, Status::passed);
    const QString output = model.probes().runOutput(2);
    // The variable's name stays readable and just its value is replaced, which keeps the output
    // useful for diagnosis.
    EXPECT_TRUE(output.contains("DEPLOY_TOKEN=[REDACTED]")) << output.toStdString();
    EXPECT_FALSE(output.contains("route-probe-secret-42"));
    // The report is a second way for the output to leave the model, so it is checked separately
    // from the stored text.
    const std::optional<QString> report = model.copyResultsReport();
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->contains("route-probe-secret-42"));
}

}  // namespace SSHRouteSheetModelTestCases

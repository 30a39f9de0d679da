/*
 * Checks how the output of each probe kind is turned into a status, a summary text and one line of
 * evidence, and how the results of a plan are counted together. Most tests are tables of steps and
 * outputs run through one shared check; a missing exit status stands for output pasted by hand, a
 * given one for a probe that was run. Recorded output is then read both ways to show that the two
 * agree with ssh's real wording. Probes made through a jump host have a table of their own, as
 * there the jump host's answer decides.
 */
#include "ssh/SSHRouteDiagnosticResultSummary.h"
#include "ssh/SSHRouteDiagnosticStepResultInterpreter.h"
#include "ssh/SSHRouteProbeGuideBuilder.h"
#include "ssh/SSHRouteProbeSession.h"

#include "platform/L10n.h"

#include "RouteFixtures.h"
#include "RouteTestPrinters.h"

#include <gtest/gtest.h>

namespace SSHRouteDiagnosticInterpreterTestCases {

namespace I = SSHRouteDiagnosticStepResultInterpreter;
using Status = SSHRouteDiagnosticResultStatus;
using Probe = SSHRouteDiagnosticProbeKind;

// An empty host is left unset rather than stored as an empty string: for the configuration check
// an unset host means that there is nothing to compare the output with.
SSHRouteDiagnosticPlanStep step(Probe kind, const QString &host = {}, std::optional<qint64> port = {})
{
    SSHRouteDiagnosticPlanStep result;
    result.kind = kind;
    if (!host.isEmpty())
        result.host = host;
    result.port = port;
    return result;
}

using L10n::text;

struct Case {
    const char *name;
    SSHRouteDiagnosticPlanStep step;
    // Empty for pasted output, where only the text can decide; otherwise the status the probe
    // ended with.
    std::optional<qint32> exitStatus;
    QString output;
    Status status;
    // The complete localized text, already formatted, not a key.
    QString summary;
    std::optional<QString> evidence;
};

// All tables pass through the same three comparisons, so the trace with the row's name is what
// tells a reader which row failed.
void check(const QList<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SSHRouteDiagnosticStepResult result = I::interpret(c.step, c.exitStatus, c.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.summary, c.summary);
        // Compared as optionals: no evidence and evidence that is an empty string are different
        // answers.
        EXPECT_EQ(result.evidence, c.evidence);
    }
}

TEST(SSHRouteResultInterpreter, PastedOutputIsReadByTheTablesOfItsProbeKind)
{
    // A recognised ssh issue is named inside a general "failed" sentence, so the expected summary
    // is built from two table entries.
    const QString permission = L10n::format(QStringLiteral("ssh.route_result.verbose.failed_issue"),
                                            localizedTitle(SSHConnectionIssueKind::permissionDenied));
    const QString tooMany = L10n::format(QStringLiteral("ssh.route_result.verbose.failed_issue"),
                                         localizedTitle(SSHConnectionIssueKind::tooManyAuthenticationFailures));
    check({
        {"a lookup failure wins over a success fragment", step(Probe::dnsLookup), std::nullopt,
         "Name: db1\nAddress: 10.0.0.1\n** server can't find db1: NXDOMAIN", Status::failed,
         text("ssh.route_result.dns.failed"), "** server can't find db1: NXDOMAIN"},
        {"fragments match whatever the case, the evidence keeps it", step(Probe::dnsLookup), std::nullopt,
         "  HOST NOT FOUND: 3(NXDOMAIN)  ", Status::failed, text("ssh.route_result.dns.failed"),
         "HOST NOT FOUND: 3(NXDOMAIN)"},
        {"a lookup that lists an address passes", step(Probe::dnsLookup), std::nullopt,
         "db1.example has address 10.0.0.1", Status::passed, text("ssh.route_result.dns.passed"),
         "db1.example has address 10.0.0.1"},
        {"a failed exit status keeps a success fragment from passing", step(Probe::dnsLookup), 2, "Address: 1.2.3.4",
         Status::failed, text("ssh.route_result.dns.failed"), "Address: 1.2.3.4"},
        {"open without succeeded and without status is not passed", step(Probe::tcpPort), std::nullopt,
         "port 22 open?", Status::unknown, text("ssh.route_result.unknown"), "port 22 open?"},
        {"open with exit status 0 passes", step(Probe::tcpPort), 0, "port 22 open", Status::passed,
         text("ssh.route_result.tcp.passed"), "port 22 open"},
        {"succeeded passes even beside a refusal", step(Probe::tcpPort), std::nullopt,
         "nc: connect to a port 22 (tcp) failed: Connection refused\nConnection to b 22 port [tcp/ssh] succeeded!",
         Status::passed, text("ssh.route_result.tcp.passed"), "Connection to b 22 port [tcp/ssh] succeeded!"},
        {"a refusal", step(Probe::tcpPort), 1, "nc: connectx to h port 22 (tcp) failed: Connection refused",
         Status::failed, text("ssh.route_result.tcp.refused"), "nc: connectx to h port 22 (tcp) failed: Connection refused"},
        {"a time-out", step(Probe::tcpPort), std::nullopt, "nc: connect to h port 22 (tcp) timed out: Operation now in progress",
         Status::failed, text("ssh.route_result.tcp.unreachable"), "nc: connect to h port 22 (tcp) timed out: Operation now in progress"},
        {"a configuration error wins over option lines", step(Probe::generatedConfig), std::nullopt,
         "user ops\n/x.conf line 3: Bad configuration option: bogus\nport 22", Status::failed,
         text("ssh.route_result.config.failed"), "/x.conf line 3: Bad configuration option: bogus"},
        {"a configuration without a host to compare passes on option lines", step(Probe::generatedConfig), std::nullopt,
         "host a\nuser ops\nport 22", Status::passed, text("ssh.route_result.config.passed"), "user ops"},
        // The evidence is what ssh says to a person, never a debug line.
        {"a verbose run with exit status 0 passes on the line that says it got in", step(Probe::verboseRoute), std::nullopt,
         "debug1: Authenticated to h ([h]:22) using \"publickey\".\ndebug1: Exit status 0", Status::passed,
         text("ssh.route_result.verbose.passed"), "Authenticated to h ([h]:22) using \"publickey\"."},
        {"a verbose run of a newer ssh", step(Probe::verboseRoute), 0,
         "debug1: Exit status 0\nAuthenticated to h ([h]:22) using \"publickey\".\ndebug1: channel 0: free",
         Status::passed, text("ssh.route_result.verbose.passed"), "Authenticated to h ([h]:22) using \"publickey\"."},
        {"a verbose run that only gives its status", step(Probe::verboseRoute), std::nullopt, "debug1: Exit status 0",
         Status::passed, text("ssh.route_result.verbose.passed"), "Exit status 0"},
        {"a verbose run given status 0 passes without markers", step(Probe::verboseRoute), 0, "", Status::passed,
         text("ssh.route_result.verbose.passed"), std::nullopt},
        {"permission denied names its issue", step(Probe::verboseRoute), std::nullopt,
         "debug1: Next authentication method: publickey\nops@h: Permission denied (publickey).", Status::failed,
         permission, "ops@h: Permission denied (publickey)."},
        {"too many authentication failures outranks permission denied", step(Probe::verboseRoute), std::nullopt,
         "Permission denied\nReceived disconnect: Too many authentication failures", Status::failed, tooMany,
         "Received disconnect: Too many authentication failures"},
        {"a verbose failure with another status and no known text", step(Probe::verboseRoute), 255, "weird\n",
         Status::failed, text("ssh.route_result.verbose.failed"), "weird"},
    });
}

// Through a master ssh never prints "Exit status": it reports what the master told it. A host
// key that nobody could accept is not one that changed.
TEST(SSHRouteResultInterpreter, EveryFormOfTheExitStatusAndOfAHostKeyFailureIsRead)
{
    // Builds the summary expected for a given issue, the same way the interpreter words it.
    const auto failedWith = [](SSHConnectionIssueKind kind) {
        return L10n::format(QStringLiteral("ssh.route_result.verbose.failed_issue"), localizedTitle(kind));
    };
    // All three host key rows contain "Host key verification failed.", so that line alone cannot
    // tell an unknown key from a changed one; the terminal, strict checking or warning line beside
    // it does. A login followed by exit status 1 needs attention rather than counting as failed,
    // because the connection itself worked. When the master reports status 1 and nothing else is
    // recognised, the evidence falls back to the first line and keeps its debug prefix.
    check({
        {"the master's exit status 0", step(Probe::verboseRoute), std::nullopt,
         "debug1: auto-mux: Trying existing master\ndebug1: mux_client_request_session: master session id: 2\n"
         "debug2: Received exit status from master 0\n",
         Status::passed, text("ssh.route_result.verbose.passed"), "Received exit status from master 0"},
        {"a login whose test command failed (a hop that runs no commands)", step(Probe::verboseRoute), 1,
         "Authenticated to 127.0.0.1 ([127.0.0.1]:2200) using \"publickey\".\ndebug1: Exit status 1\n",
         Status::needsAttention, text("ssh.route_result.verbose.command_failed"), "Exit status 1"},
        {"another exit status from the master is no pass", step(Probe::verboseRoute), std::nullopt,
         "debug1: auto-mux: Trying existing master\ndebug2: Received exit status from master 1\n", Status::unknown,
         text("ssh.route_result.unknown"), "debug1: auto-mux: Trying existing master"},
        {"no terminal to accept an unknown key on", step(Probe::verboseRoute), 255,
         "debug1: Server host key: ssh-ed25519 SHA256:nLSy6je4Zj1si6\n"
         "debug1: read_passphrase: can't open /dev/tty: No such device or address\nHost key verification failed.\n",
         Status::failed, failedWith(SSHConnectionIssueKind::hostKeyUnknown), "Host key verification failed."},
        {"strict checking of an unknown key", step(Probe::verboseRoute), std::nullopt,
         "No ED25519 host key is known for [127.0.0.1]:2922 and you have requested strict checking.\n"
         "Host key verification failed.\n",
         Status::failed, failedWith(SSHConnectionIssueKind::hostKeyUnknown),
         "No ED25519 host key is known for [127.0.0.1]:2922 and you have requested strict checking."},
        {"a changed key", step(Probe::verboseRoute), std::nullopt,
         "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\nHost key verification failed.\n",
         Status::failed, failedWith(SSHConnectionIssueKind::hostKeyVerificationFailed),
         "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @"},
    });
}

// A hop behind a jump host is probed from that jump host ("ssh -W"): the jump host's answer to
// the request to open the port decides, and a failure to get in to the jump host probes nothing.
TEST(SSHRouteResultInterpreter, AProbeRunFromAJumpHostIsReadFromTheJumpHostsAnswer)
{
    // Makes a step for the same target on port 22 that is probed from jump host 1. The probedFrom
    // field is what switches the interpreter to the jump host's rules; without it the same output
    // would be read as a local probe's.
    const auto relayed = [](Probe kind) {
        SSHRouteDiagnosticPlanStep result = step(kind, "db1.example", 22);
        result.probedFrom = SSHRouteDiagnosticStepKind::jump(1);
        return result;
    };
    // The proof that the login to the jump host worked. Rows without this line never got as far as
    // the probe.
    const QString in = "Authenticated to 127.0.0.1 ([127.0.0.1]:2200) using \"publickey\".\n";
    // These four lines are the jump host's answers to the request to open the port. They differ
    // only in the reason at the end, and that reason decides the result.
    const QString unresolved = "channel 0: open failed: connect failed: Name or service not known";
    const QString refused = "channel 0: open failed: connect failed: Connection refused";
    const QString timedOut = "channel 0: open failed: connect failed: Connection timed out";
    const QString prohibited = "channel 0: open failed: administratively prohibited: open failed";
    // The greeting of the server behind the jump host. It can only arrive through an open port, so
    // it proves the connection.
    const QString banner = "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3";
    const QString denied = "ops@127.0.0.1: Permission denied (publickey).";
    // The same "Connection refused" wording as the channel answer above, but it is about the jump
    // host's own port 2200.
    const QString bastionRefused = "ssh: connect to host 127.0.0.1 port 2200: Connection refused";
    // Follows the answer in the failing rows, so that quoting simply the last line would give the
    // wrong evidence.
    const QString tail = "\nstdio forwarding failed\n";
    // The same output can mean different things to the two probes. A refused port fails the port
    // test but passes the lookup, because the name had to resolve before anyone could refuse; this
    // holds although ssh ended with 255. A prohibited forward also fails the port test, yet leaves
    // the lookup unknown, as the name was perhaps never tried. Without the login line both probes
    // are unknown and the summary says that the jump host was not reached.
    check({
        {"a name the jump host cannot resolve", relayed(Probe::dnsLookup), 255, in + unresolved + tail, Status::failed,
         text("ssh.route_result.dns.failed"), unresolved},
        {"the port test of a name the jump host cannot resolve", relayed(Probe::tcpPort), 255, in + unresolved + tail,
         Status::failed, text("ssh.route_result.tcp.unresolved"), unresolved},
        {"a refused port: the name resolved there", relayed(Probe::dnsLookup), 255, in + refused + tail, Status::passed,
         text("ssh.route_result.dns.passed"), refused},
        {"a refused port", relayed(Probe::tcpPort), 255, in + refused + tail, Status::failed,
         text("ssh.route_result.tcp.refused"), refused},
        {"a port the jump host cannot reach", relayed(Probe::tcpPort), 255, in + timedOut + tail, Status::failed,
         text("ssh.route_result.tcp.unreachable"), timedOut},
        {"an open port", relayed(Probe::tcpPort), 0, in + banner, Status::passed, text("ssh.route_result.tcp.passed"), banner},
        {"an open port: the name resolved", relayed(Probe::dnsLookup), 0, in + banner, Status::passed,
         text("ssh.route_result.dns.passed"), banner},
        {"a jump host that forwards nothing says nothing of the name", relayed(Probe::dnsLookup), 255,
         in + prohibited + tail, Status::unknown, text("ssh.route_result.unknown"), prohibited},
        {"a jump host that forwards nothing fails the port test", relayed(Probe::tcpPort), 255, in + prohibited + tail,
         Status::failed, text("ssh.route_result.tcp.failed"), prohibited},
        {"a jump host that refuses the login probes nothing", relayed(Probe::dnsLookup), 255, denied + "\n",
         Status::unknown, text("ssh.route_result.relay.not_reached"), denied},
        {"the jump host's own refused port is not the probed port's", relayed(Probe::tcpPort), 255, bastionRefused + "\n",
         Status::unknown, text("ssh.route_result.relay.not_reached"), bastionRefused},
    });
    // A lookup made by the jump host whose connection then hangs says nothing of the name;
    // the port test fails on the time limit.
    const SSHRouteProbeRun hung{std::nullopt, in, true, false};
    // This goes through the session rather than the interpreter, because the time limit belongs to
    // the run and cannot be seen in the text: the output ends after the successful login, with no
    // answer about the port and no exit status.
    EXPECT_EQ(SSHRouteProbeSession::runResult(relayed(Probe::dnsLookup), hung, 30000).status, Status::unknown);
    EXPECT_EQ(SSHRouteProbeSession::runResult(relayed(Probe::tcpPort), hung, 30000).status, Status::failed);
}

TEST(SSHRouteResultInterpreter, BlankOutputIsUnknownAndAQuietSuccessNeedsAttention)
{
    // Runs over all probe kinds, so a new kind has to follow these two rules or be given its own
    // branch here.
    for (const Probe kind : allCases<Probe>()) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        // Blanks and both forms of line end; none of it counts as output, so there is no evidence
        // to quote.
        const SSHRouteDiagnosticStepResult blank = I::interpret(step(kind), std::nullopt, " \n\r\n ");
        EXPECT_EQ(blank.status, Status::unknown);
        EXPECT_EQ(blank.summary, text("ssh.route_result.unknown"));
        EXPECT_FALSE(blank.evidence);
        // Status 0 with a text that no table knows. The verbose run passes on the status alone,
        // since ssh ends with 0 only after it got in and the command succeeded; the other probes
        // also want to see a sign of success in their output.
        const SSHRouteDiagnosticStepResult quiet = I::interpret(step(kind), 0, "nothing to see");
        if (kind == Probe::verboseRoute) {
            EXPECT_EQ(quiet.status, Status::passed);
        } else {
            EXPECT_EQ(quiet.status, Status::needsAttention);
            EXPECT_EQ(quiet.summary, text("ssh.route_result.passed_without_signal"));
            EXPECT_EQ(quiet.evidence, "nothing to see");
        }
    }
}

// note: config-alias-check. `ssh -G` prints a configuration for any name; only output whose
// hostname (and port) are the step's own shows the generated block was found.
TEST(SSHRouteResultInterpreter, TheConfigurationCheckPassesOnlyWhenTheAliasLeadsToTheProfilesHost)
{
    // Capital letters on the step's side and lower case in the output, so the first row passes
    // only if the comparison ignores case.
    const QString host = "DB1.example";
    // The host is compared before the port. In the second row both differ, "tw-target" and 22
    // against "DB1.example" and 2201, and the summary speaks of the host; the third row has the
    // right host and fails on 22 against 2201. The second row also shows that exit status 0 does
    // not rescue a mismatch. In the last row the matching port is not enough without a hostname
    // line, so the result stays unknown.
    check({
        {"the alias leads to the host (letter case and a trailing dot aside)", step(Probe::generatedConfig, host, 2201),
         std::nullopt, "host tw-target\nuser ops\nhostname db1.example.\nport 2201", Status::passed,
         text("ssh.route_result.config.passed"), "hostname db1.example."},
        {"an alias no block matches comes back as its own hostname", step(Probe::generatedConfig, host, 2201), 0,
         "host tw-target\nuser root\nhostname tw-target\nport 22", Status::failed,
         L10n::format(QStringLiteral("ssh.route_result.config.host_mismatch"), QStringLiteral("tw-target"), host),
         "hostname tw-target"},
        {"the right host on another port", step(Probe::generatedConfig, host, 2201), std::nullopt,
         "hostname db1.example\nport 22", Status::failed,
         L10n::format(QStringLiteral("ssh.route_result.config.port_mismatch"), QStringLiteral("22"), 2201), "port 22"},
        {"option lines without a hostname line confirm nothing", step(Probe::generatedConfig, host, 2201), std::nullopt,
         "user ops\nport 2201", Status::unknown, text("ssh.route_result.unknown"), "user ops"},
    });
}

// What the probes really print on Linux (fixtures/capture.sh), pasted without an exit status
// and run with one.
TEST(SSHRouteResultInterpreter, RealProbeOutputGivesTheExpectedStatus)
{
    // The port recorded with the captures; the configuration steps must expect exactly this one or
    // they would fail as a port mismatch.
    const int target = RouteFixtures::targetPort();
    struct Real {
        const char *capture;
        SSHRouteDiagnosticPlanStep step;
        // The status expected when only the text is known, as after pasting.
        Status pasted;
        // The status expected when the recorded exit status is passed along with the same text.
        Status run;
        const char *summary;  // of the run
        // Compared for the run only; for the pasted reading the loop checks just the status.
        const char *evidence;
    };
    // The alias that the generated configuration gives the target; it is needed only for the
    // unknown alias check near the end.
    const QString alias = "tidewell-5f0c2a4e-0000-4000-8000-000000000026-target";
    // The evidence is quoted exactly as recorded, with ports, temporary paths and column spacing,
    // so making new captures may mean updating these strings. A null summary marks a failure whose
    // summary names an issue; those six are compared after the loop. Where nslookup is not
    // installed, the shell's own "not found" message counts as a failed lookup.
    const QList<Real> cases{
        {"dns-localhost", step(Probe::dnsLookup), Status::passed, Status::passed, "ssh.route_result.dns.passed",
         "127.0.0.1       STREAM localhost"},
        {"dns-address", step(Probe::dnsLookup), Status::passed, Status::passed, "ssh.route_result.dns.passed",
         "127.0.0.1       STREAM 127.0.0.1"},
        {"dns-invalid", step(Probe::dnsLookup), Status::failed, Status::failed, "ssh.route_result.dns.failed",
         "** server can't find nohost.invalid: NXDOMAIN"},
        {"dns-invalid-without-nslookup", step(Probe::dnsLookup), Status::failed, Status::failed,
         "ssh.route_result.dns.failed", "/bin/sh: 1: nslookup: not found"},
        {"nc-open", step(Probe::tcpPort), Status::passed, Status::passed, "ssh.route_result.tcp.passed",
         "Connection to 127.0.0.1 2222 port [tcp/*] succeeded!"},
        {"nc-closed", step(Probe::tcpPort), Status::failed, Status::failed, "ssh.route_result.tcp.refused",
         "nc: connect to 127.0.0.1 port 2299 (tcp) failed: Connection refused"},
        {"nc-invalid", step(Probe::tcpPort), Status::failed, Status::failed, "ssh.route_result.tcp.unresolved",
         "nc: getaddrinfo for host \"nohost.invalid\" port 22: Name or service not known"},
        {"config-direct", step(Probe::generatedConfig, "127.0.0.1", target), Status::passed, Status::passed,
         "ssh.route_result.config.passed", "hostname 127.0.0.1"},
        {"config-jump", step(Probe::generatedConfig, "127.0.0.1", target), Status::passed, Status::passed,
         "ssh.route_result.config.passed", "hostname 127.0.0.1"},
        {"config-bad-option", step(Probe::generatedConfig, "127.0.0.1", target), Status::failed, Status::failed,
         "ssh.route_result.config.failed", "/tmp/route-capture/bad_option.conf: line 13: Bad configuration option: bogus"},
        {"config-missing-file", step(Probe::generatedConfig, "127.0.0.1", target), Status::failed, Status::failed,
         "ssh.route_result.config.failed",
         "Can't open user config file /tmp/route-capture/missing.conf: No such file or directory"},
        // What ssh says to a person, never a debug line.
        {"verbose-direct", step(Probe::verboseRoute), Status::passed, Status::passed, "ssh.route_result.verbose.passed",
         "Authenticated to 127.0.0.1 ([127.0.0.1]:2222) using \"publickey\"."},
        {"verbose-jump", step(Probe::verboseRoute), Status::passed, Status::passed, "ssh.route_result.verbose.passed",
         "Authenticated to 127.0.0.1 ([127.0.0.1]:2223) using \"publickey\"."},
        // ssh's own message, not the debug line before it.
        {"verbose-closed", step(Probe::verboseRoute), Status::failed, Status::failed, nullptr,
         "ssh: connect to host 127.0.0.1 port 2299: Connection refused"},
        {"verbose-invalid", step(Probe::verboseRoute), Status::failed, Status::failed,
         "ssh.route_result.verbose.unresolved", "ssh: Could not resolve hostname nohost.invalid: Name or service not known"},
        {"verbose-jump-invalid", step(Probe::verboseRoute), Status::failed, Status::failed,
         "ssh.route_result.verbose.unresolved",
         "ssh: Could not resolve hostname nohost-jump.invalid: Name or service not known"},
        {"verbose-jump-closed", step(Probe::verboseRoute), Status::failed, Status::failed, nullptr,
         "channel 0: open failed: connect failed: Connection refused"},
        {"verbose-hostkey", step(Probe::verboseRoute), Status::failed, Status::failed, nullptr,
         "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @"},
        {"verbose-denied", step(Probe::verboseRoute), Status::failed, Status::failed, nullptr,
         "root@127.0.0.1: Permission denied (publickey)."},
        {"verbose-unknown-hostkey", step(Probe::verboseRoute), Status::failed, Status::failed, nullptr,
         "Host key verification failed."},
        // The application's configuration with connection reuse on.
        {"verbose-reuse-probe", step(Probe::verboseRoute), Status::passed, Status::passed,
         "ssh.route_result.verbose.passed", "Authenticated to 127.0.0.1 ([127.0.0.1]:2222) using \"publickey\"."},
        {"verbose-reuse-probe-denied", step(Probe::verboseRoute), Status::failed, Status::failed, nullptr,
         "root@127.0.0.1: Permission denied (publickey)."},
        {"verbose-reuse-through-master", step(Probe::verboseRoute), Status::passed, Status::passed,
         "ssh.route_result.verbose.passed", "Received exit status from master 0"},
        {"verbose-reuse-probe-beside-master", step(Probe::verboseRoute), Status::passed, Status::passed,
         "ssh.route_result.verbose.passed", "Authenticated to 127.0.0.1 ([127.0.0.1]:2222) using \"publickey\"."},
    };
    // Each capture is read twice from the same text, once without and once with its exit status,
    // so that a status can neither be required for a clear result nor turn it around.
    for (const Real &c : cases) {
        SCOPED_TRACE(c.capture);
        const RouteFixtures::Capture capture = RouteFixtures::capture(c.capture);
        const SSHRouteDiagnosticStepResult pasted = I::interpret(c.step, std::nullopt, capture.output);
        EXPECT_EQ(pasted.status, c.pasted);
        const SSHRouteDiagnosticStepResult run = I::interpret(c.step, capture.exitStatus, capture.output);
        EXPECT_EQ(run.status, c.run);
        // Skipped for the rows whose text is put together from an issue title and has no single
        // key.
        if (c.summary) {
            EXPECT_EQ(run.summary, text(c.summary));
        }
        EXPECT_EQ(run.evidence, QString::fromUtf8(c.evidence));
    }
    // The issues of the failed connections are named in their summaries.
    const auto issueSummary = [](SSHConnectionIssueKind kind) {
        return L10n::format(QStringLiteral("ssh.route_result.verbose.failed_issue"), localizedTitle(kind));
    };
    // Reads a capture as pasted output, so the issue has to be recognised from the text without
    // help from the exit status.
    const auto verbose = [](const char *name) {
        return I::interpret(step(Probe::verboseRoute), std::nullopt, RouteFixtures::capture(name).output).summary;
    };
    EXPECT_EQ(verbose("verbose-closed"), issueSummary(SSHConnectionIssueKind::connectionRefused));
    // The refusal was reported by the jump host through a channel message, not by the local ssh,
    // and still counts as the same issue as a direct refusal.
    EXPECT_EQ(verbose("verbose-jump-closed"), issueSummary(SSHConnectionIssueKind::connectionRefused));
    // A changed key has the warning banner in its output and is kept apart from the key nobody has
    // recorded yet, which is checked below.
    EXPECT_EQ(verbose("verbose-hostkey"), issueSummary(SSHConnectionIssueKind::hostKeyVerificationFailed));
    EXPECT_EQ(verbose("verbose-denied"), issueSummary(SSHConnectionIssueKind::permissionDenied));
    EXPECT_EQ(verbose("verbose-reuse-probe-denied"), issueSummary(SSHConnectionIssueKind::permissionDenied));
    // No terminal to accept a key that is not recorded: not yet known, not changed.
    EXPECT_EQ(verbose("verbose-unknown-hostkey"), issueSummary(SSHConnectionIssueKind::hostKeyUnknown));
    // By hand, ssh went through the master a tab left; the probe never does.
    EXPECT_TRUE(RouteFixtures::capture("verbose-reuse-through-master").output.contains("auto-mux: Trying existing master"));
    // ssh mentions "mux" in its debug lines when it shares a connection, so its absence shows that
    // these probes made a connection of their own and tested a real login.
    for (const char *probe : {"verbose-reuse-probe", "verbose-reuse-probe-denied", "verbose-reuse-probe-beside-master"})
        EXPECT_FALSE(RouteFixtures::capture(probe).output.contains("mux")) << probe;
    // The configuration check of an alias the file does not define is not passed.
    const SSHRouteDiagnosticStepResult unknownAlias =
        I::interpret(step(Probe::generatedConfig, "127.0.0.1", target), 0, RouteFixtures::capture("config-unknown-alias").output);
    // The probe itself ended with status 0 here, because ssh prints a configuration for any name;
    // only the hostname comparison makes this a failure.
    EXPECT_EQ(unknownAlias.status, Status::failed);
    // Chopping six characters takes "target" off the end and leaves the dash, so adding "jump-1"
    // gives the alias of the first jump host. As no block defines it in that file, ssh repeats the
    // alias as its hostname.
    EXPECT_EQ(unknownAlias.evidence, "hostname " + alias.chopped(6) + "jump-1");
}

TEST(SSHRouteResultSummary, CountsOnlyResultsOfThePlansStepsAndTakesTheWorstStatus)
{
    // One result of each status. The summary letters play no part, as only the status is counted.
    const SSHRouteDiagnosticStepResult passed{Status::passed, "p", std::nullopt};
    const SSHRouteDiagnosticStepResult unknown{Status::unknown, "u", std::nullopt};
    const SSHRouteDiagnosticStepResult failed{Status::failed, "f", std::nullopt};
    const SSHRouteDiagnosticStepResult doubtful{Status::needsAttention, "n", std::nullopt};

    // Four steps and no results: the overall status is absent rather than unknown, so "nothing
    // read yet" can be told from "read but unclear".
    const SSHRouteDiagnosticResultSummary none(4, {});
    EXPECT_EQ(none.parsedSteps, 0);
    EXPECT_FALSE(none.hasParsedResults());
    EXPECT_FALSE(none.overallStatus());

    // Keys 4 and -1 lie just outside the valid range 0 to 3 of a four-step plan, one on each side.
    // Both are failures, so counting either would show at once.
    const SSHRouteDiagnosticResultSummary outside(4, {{4, failed}, {-1, failed}});
    // Equality covers all fields, so results outside the plan leave no trace in the summary.
    EXPECT_EQ(outside, SSHRouteDiagnosticResultSummary(4, {}));
    EXPECT_EQ(outside.totalSteps, 4);

    // Keys 0, 2 and 3 are in the plan and 9 is not: three results are counted, two passed and one
    // unknown. The failure under 9 must not reach the failed count or the overall status.
    const SSHRouteDiagnosticResultSummary mixed(4, {{0, passed}, {2, unknown}, {3, passed}, {9, failed}});
    EXPECT_EQ(mixed.parsedSteps, 3);
    EXPECT_EQ(mixed.passed, 2);
    EXPECT_EQ(mixed.unknown, 1);
    EXPECT_EQ(mixed.failed, 0);
    // One unknown outweighs two passes: the worst status decides, not the most frequent one.
    EXPECT_EQ(mixed.overallStatus(), Status::unknown);
    // With the two lines after it this fixes the whole order from best to worst: passed, unknown,
    // needsAttention, failed. The advisor ranks results in the same order, so the summary and the
    // advice agree on which status matters.
    EXPECT_EQ(SSHRouteDiagnosticResultSummary(4, {{0, unknown}, {1, doubtful}}).overallStatus(), Status::needsAttention);
    EXPECT_EQ(SSHRouteDiagnosticResultSummary(4, {{0, doubtful}, {1, failed}}).overallStatus(), Status::failed);
    EXPECT_EQ(SSHRouteDiagnosticResultSummary(4, {{0, passed}}).overallStatus(), Status::passed);
    // A plan without steps has no valid key, so even key 0 is left out.
    EXPECT_EQ(SSHRouteDiagnosticResultSummary(0, {{0, passed}}).parsedSteps, 0);
}

}  // namespace SSHRouteDiagnosticInterpreterTestCases

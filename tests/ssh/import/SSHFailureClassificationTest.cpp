/*
 * Checks how the text and exit status of an ssh client become a diagnosis. The text gives an
 * issue; issue, status and text give a disconnect reason; and the reconnect policy decides from
 * that reason and the profile. The output monitor joins these steps for one connection: it
 * collects text piece by piece, reports an issue at once or holds it back, and judges text
 * differently once the session is up. Tables cover the single rules, and captures of a real
 * client, stored and freshly made, cover the whole chain. The fresh ones also try the command that
 * removes a stale host key.
 */
#include "ssh/SSHConnectionIssueClassifier.h"
#include "ssh/SSHConnectionOutputMonitor.h"
#include "ssh/SSHConnectionIssueRepairGuide.h"
#include "ssh/SSHDisconnectReasonClassifier.h"
#include "ssh/SSHReconnectPolicy.h"

#include "platform/L10n.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace SSHFailureClassificationTestCases {

using Issue = SSHConnectionIssueKind;
using Reason = SSHDisconnectReasonKind;

// Turns a missing issue into "none", so that a failed comparison prints two readable words.
std::string describe(std::optional<Issue> issue) { return issue ? rawValue(*issue).toStdString() : "none"; }

// An expected value of nullopt means that the text must not be taken for a problem.
struct IssueCase {
    const char *output;
    std::optional<Issue> expected;
};

// The quotes keep the row with the empty output visible in a list of tests.
void PrintTo(const IssueCase &row, std::ostream *out) { *out << '"' << row.output << '"'; }

class IssuePhrases : public ::testing::TestWithParam<IssueCase>
{
};

// Hands over the whole text at once, with no session state, so only the phrases and the order of
// the rules are at work.
TEST_P(IssuePhrases, FirstMatchingRuleDecides)
{
    const IssueCase &row = GetParam();
    EXPECT_EQ(describe(SSHConnectionIssueClassifier::classify(QString::fromUtf8(row.output))), describe(row.expected));
}

// The order of the rules decides, not the order in the text: "Connection refused" followed by
// "Permission denied" is permissionDenied, and a refused connection still wins over a port that
// could not be listened on, although that line comes first. Case does not matter, as the row in
// capitals shows. When adding a phrase, add a row that pairs it with the rules it may meet.
INSTANTIATE_TEST_SUITE_P(
    Table, IssuePhrases,
    ::testing::Values(
        IssueCase{"", std::nullopt},
        IssueCase{"Last login: Mon\r\n$ ", std::nullopt},
        IssueCase{"Received disconnect from 10.0.0.5 port 22:2: Too many authentication failures",
                  Issue::tooManyAuthenticationFailures},
        IssueCase{"ops@db1: Permission denied (publickey,password).", Issue::permissionDenied},
        IssueCase{"PERMISSION DENIED", Issue::permissionDenied},
        IssueCase{"Host key verification failed.", Issue::hostKeyVerificationFailed},
        IssueCase{"@ WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED! @", Issue::hostKeyVerificationFailed},
        IssueCase{"ssh: connect to host db1 port 22: Connection timed out", Issue::connectionTimedOut},
        IssueCase{"ssh: connect to host db1 port 22: Operation timed out", Issue::connectionTimedOut},
        IssueCase{"ssh: connect to host db1 port 2222: Connection refused", Issue::connectionRefused},
        IssueCase{"bind [127.0.0.1]:8080: Address already in use\r\nchannel_setup_fwd_listener_tcpip: cannot listen to port: 8080",
                  Issue::portForwardFailure},
        IssueCase{"Warning: remote port forwarding failed for listen port 9000", Issue::portForwardFailure},
        IssueCase{"channel 3: open failed: administratively prohibited: open failed", Issue::portForwardFailure},
        // Precedence: ssh prints the refusal together with the reason it gave up.
        IssueCase{"Permission denied (publickey).\r\nToo many authentication failures", Issue::tooManyAuthenticationFailures},
        IssueCase{"Connection refused\r\nPermission denied", Issue::permissionDenied},
        IssueCase{"Connection timed out\r\nHost key verification failed.", Issue::hostKeyVerificationFailed},
        IssueCase{"Connection refused\r\nConnection timed out", Issue::connectionTimedOut},
        IssueCase{"cannot listen to port: 80\r\nConnection refused", Issue::connectionRefused},
        // A name that does not resolve, directly or on the jump host's side.
        IssueCase{"ssh: Could not resolve hostname nonexistent.invalid: Name or service not known",
                  Issue::hostNameNotResolved},
        IssueCase{"ssh: Could not resolve hostname db1: Temporary failure in name resolution", Issue::hostNameNotResolved},
        IssueCase{"channel 0: open failed: connect failed: Name or service not known", Issue::hostNameNotResolved},
        // A host key with no record, nobody to accept it: strict checking, no terminal to ask on,
        // or a user who said no; a changed key keeps its own kind whatever else is printed.
        IssueCase{"No ED25519 host key is known for [127.0.0.1]:2222 and you have requested strict checking.\r\n"
                  "Host key verification failed.",
                  Issue::hostKeyUnknown},
        IssueCase{"debug1: read_passphrase: can't open /dev/tty: No such device or address\r\n"
                  "Host key verification failed.",
                  Issue::hostKeyUnknown},
        IssueCase{"The authenticity of host 'db1 (10.0.0.5)' can't be established.\r\n"
                  "Are you sure you want to continue connecting (yes/no/[fingerprint])? no\r\n"
                  "Host key verification failed.",
                  Issue::hostKeyUnknown},
        IssueCase{"@ WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED! @\r\n"
                  "debug1: read_passphrase: can't open /dev/tty: No such device or address\r\n"
                  "Host key verification failed.",
                  Issue::hostKeyVerificationFailed},
        // Only a failed verification is an issue: the question alone is not.
        IssueCase{"The authenticity of host 'db1 (10.0.0.5)' can't be established.", std::nullopt}));

// An exitStatus of nullopt means that the status is not known, which is different from 0: only 0
// makes a clean exit.
struct ReasonCase {
    const char *name;
    std::optional<Issue> issue;
    std::optional<qint32> exitStatus;
    const char *output;
    Reason expected;
};

void PrintTo(const ReasonCase &row, std::ostream *out) { *out << row.name; }

class DisconnectReasons : public ::testing::TestWithParam<ReasonCase>
{
};

// Compares raw values, so that a failure names both reasons.
TEST_P(DisconnectReasons, FirstApplicableRuleDecides)
{
    const ReasonCase &row = GetParam();
    EXPECT_EQ(rawValue(SSHDisconnectReasonClassifier::classify(row.issue, row.exitStatus, QString::fromUtf8(row.output))),
              rawValue(row.expected));
}

// Status 0 decides before anything else. Then come the issues that a new attempt cannot cure, so a
// refused login stays a security stop even beside "Connection reset by peer". Network trouble
// follows, and closing lines come after it: "Connection timed out" followed by "Connection to db1
// closed." is networkInterrupted, while the closing line alone is remoteClosedConnection. What
// matches nothing is unknownFailure, as is the status -1.
INSTANTIATE_TEST_SUITE_P(
    Table, DisconnectReasons,
    ::testing::Values(
        ReasonCase{"exit 0 is clean", std::nullopt, 0, "", Reason::cleanExit},
        ReasonCase{"exit 0 wins over a network phrase", std::nullopt, 0, "client_loop: send disconnect: Broken pipe",
                   Reason::cleanExit},
        ReasonCase{"exit 0 wins over a refused login", Issue::permissionDenied, 0, "", Reason::cleanExit},
        ReasonCase{"unknown status is never clean", std::nullopt, std::nullopt, "", Reason::unknownFailure},
        ReasonCase{"255 and nothing known", std::nullopt, 255, "", Reason::unknownFailure},
        ReasonCase{"refused login", Issue::permissionDenied, 255, "Connection reset by peer",
                   Reason::authenticationOrSecurityStopped},
        ReasonCase{"changed host key", Issue::hostKeyVerificationFailed, 255, "", Reason::authenticationOrSecurityStopped},
        ReasonCase{"too many keys", Issue::tooManyAuthenticationFailures, 255, "",
                   Reason::authenticationOrSecurityStopped},
        ReasonCase{"broken pipe", std::nullopt, 255, "client_loop: send disconnect: Broken pipe",
                   Reason::networkInterrupted},
        ReasonCase{"no route", std::nullopt, 255, "connect to host db1 port 22: No route to host",
                   Reason::networkInterrupted},
        ReasonCase{"network phrase before the closing line", std::nullopt, 255,
                   "ssh: connect to host db1 port 22: Connection timed out\r\nConnection to db1 closed.",
                   Reason::networkInterrupted},
        ReasonCase{"host key not known yet", Issue::hostKeyUnknown, 255, "", Reason::authenticationOrSecurityStopped},
        ReasonCase{"refused port issue", Issue::connectionRefused, 255, "", Reason::networkInterrupted},
        ReasonCase{"a name that does not resolve", Issue::hostNameNotResolved, 255,
                   "ssh: Could not resolve hostname db1: Name or service not known", Reason::networkInterrupted},
        ReasonCase{"forward issue without a network phrase", Issue::portForwardFailure, 255,
                   "Connection to db1 closed by remote host.", Reason::networkInterrupted},
        ReasonCase{"closing line alone", std::nullopt, 255, "Connection to db1 closed.", Reason::remoteClosedConnection},
        ReasonCase{"server disconnect", std::nullopt, 255, "Received disconnect from 10.0.0.5 port 22:11: bye",
                   Reason::remoteClosedConnection},
        ReasonCase{"closed during key exchange", std::nullopt, 255,
                   "kex_exchange_identification: Connection closed by remote host", Reason::remoteClosedConnection},
        ReasonCase{"signal", std::nullopt, -1, "Killed by signal 15.", Reason::unknownFailure}));

// Walks through all reasons, so a newly added one is expected to forbid a reconnect until it is
// listed here.
TEST(DisconnectReasonKinds, OnlyNetworkAndUnknownEndingsPermitAReconnect)
{
    for (const Reason reason : allCases<Reason>()) {
        // notConnected belongs to the permitted ones too: a connection that never came up may be
        // tried again.
        const bool expected = reason == Reason::networkInterrupted || reason == Reason::unknownFailure
                              || reason == Reason::notConnected;
        EXPECT_EQ(permitsAutomaticReconnect(reason), expected) << rawValue(reason).toStdString();
    }
}

TEST(FailureTexts, EveryKindHasItsTexts)
{
    // A text equal to its own key counts as missing, just like an empty one; both would leave the
    // user without an explanation.
    const auto present = [](const QString &text, const QString &key) {
        EXPECT_FALSE(text.isEmpty() || text == key) << key.toStdString();
    };
    for (const Issue issue : allCases<Issue>()) {
        // The raw value is part of the text key, so renaming a kind means renaming its title,
        // summary and suggestion keys as well.
        const QString base = QStringLiteral("ssh.diagnostic.") + rawValue(issue);
        present(localizedTitle(issue), base + QStringLiteral(".title"));
        present(localizedSummary(issue), base + QStringLiteral(".summary"));
        present(localizedSuggestion(issue), base + QStringLiteral(".suggestion"));
        // Raw values have to lead back to the same kind, which also rules out two kinds sharing
        // one.
        EXPECT_EQ(fromRawValue<Issue>(rawValue(issue)), issue);
    }
    for (const Reason reason : allCases<Reason>()) {
        present(localizedDescription(reason), QStringLiteral("ssh.disconnect_reason.") + rawValue(reason));
        EXPECT_EQ(fromRawValue<Reason>(rawValue(reason)), reason);
    }
    // The way back is exact: a capital first letter already finds nothing.
    EXPECT_EQ(fromRawValue<Issue>(QStringLiteral("PermissionDenied")), std::nullopt);
}

// After markSessionUp the text comes from the remote shell, where "Permission denied" may be about
// any file. The monitor must not take it for a refused login, either as an issue or later as the
// reason for the end.
TEST(ConnectionOutputMonitor, RemoteOutputAfterLoginNeverSetsTheIssue)
{
    SSHConnectionOutputMonitor monitor;
    EXPECT_EQ(monitor.append(QStringLiteral("Warning: Permanently added 'db1' (ED25519) to the list of known hosts.\r\n")),
              std::nullopt);
    monitor.markSessionUp();
    EXPECT_EQ(monitor.append(QStringLiteral("cat: /etc/shadow: Permission denied\r\n")), std::nullopt);
    EXPECT_EQ(monitor.issue(), std::nullopt);
    // The tail still explains the ending.
    monitor.append(QStringLiteral("client_loop: send disconnect: Broken pipe\r\n"));
    EXPECT_EQ(monitor.disconnectReason(255), Reason::networkInterrupted);
}

// Follows one monitor through a connection: an issue reported at once, its repetition, a second
// issue that is held back, and a reset for the next connection.
TEST(ConnectionOutputMonitor, ReportsEachIssueOncePerConnection)
{
    SSHConnectionOutputMonitor monitor;
    // A phrase split across two reads is still found.
    EXPECT_EQ(monitor.append(QStringLiteral("ssh: connect to host db1 port 22: Connection ref")), std::nullopt);
    // Neither piece contains the phrase alone, so the monitor has to search the collected text and
    // not just the latest piece.
    EXPECT_EQ(monitor.append(QStringLiteral("used\r\n")), Issue::connectionRefused);
    EXPECT_EQ(monitor.append(QStringLiteral("ssh: connect to host db1 port 22: Connection refused\r\n")), std::nullopt);
    // A refused login is told once ssh has ended: until then it may still let the user in.
    EXPECT_EQ(monitor.append(QStringLiteral("Permission denied (publickey).\r\n")), std::nullopt);
    // The refused login is known here although append returned nothing. It also replaces
    // connectionRefused, because it ranks higher among the rules.
    EXPECT_EQ(monitor.issue(), Issue::permissionDenied);
    EXPECT_EQ(monitor.disconnectReason(255), Reason::authenticationOrSecurityStopped);
    // Taking the held issue also removes it, so a second call comes back empty and the user is
    // told once.
    EXPECT_EQ(monitor.takeHeldIssue(), Issue::permissionDenied);
    EXPECT_EQ(monitor.takeHeldIssue(), std::nullopt);

    // Clears the collected text, the issue and the record of what was reported. Without the last
    // of these, the same failure on the next connection would stay silent.
    monitor.reset();
    EXPECT_EQ(monitor.issue(), std::nullopt);
    EXPECT_EQ(monitor.append(QStringLiteral("Connection refused\r\n")), Issue::connectionRefused);
}

// The closing line alone would give remoteClosedConnection. As many characters as the limit allows
// push it out of the kept text, so the reason falls back to unknownFailure and the memory used
// does not grow with the session.
TEST(ConnectionOutputMonitor, KeepsOnlyTheRecentOutput)
{
    SSHConnectionOutputMonitor monitor;
    monitor.append(QStringLiteral("Connection to db1 closed."));
    monitor.markSessionUp();
    monitor.append(QString(SSHConnectionOutputMonitor::recentOutputLimit, QLatin1Char('x')));
    EXPECT_EQ(monitor.recentOutput().size(), SSHConnectionOutputMonitor::recentOutputLimit);
    EXPECT_EQ(monitor.disconnectReason(255), Reason::unknownFailure);
}

// A password typed wrong, then right: ssh asked again and let the user in, so the refusal was
// no failure, neither for the diagnosis nor for the end of the session later.
TEST(ConnectionOutputMonitor, ARefusalSSHGotPastIsNoIssue)
{
    SSHConnectionOutputMonitor monitor;
    // The refusal is held and not returned, because ssh may ask again, as it does in the next
    // piece.
    EXPECT_EQ(monitor.append(QStringLiteral("ops@db1's password: \r\nPermission denied, please try again.\r\n")),
              std::nullopt);
    EXPECT_EQ(monitor.append(QStringLiteral("ops@db1's password: ")), std::nullopt);
    // The session coming up proves that the login worked, so the held refusal is dropped and
    // issue() is emptied with it.
    monitor.markSessionUp();
    EXPECT_EQ(monitor.takeHeldIssue(), std::nullopt);
    EXPECT_EQ(monitor.issue(), std::nullopt);
    monitor.append(QStringLiteral("client_loop: send disconnect: Broken pipe\r\n"));
    // With the old refusal still set, the broken pipe would count as
    // authenticationOrSecurityStopped and no reconnect would follow.
    EXPECT_EQ(monitor.disconnectReason(255), Reason::networkInterrupted);
}

// Outputs of the real ssh client, captured by capture-ssh-failures.sh against a loopback sshd.
struct CaptureCase {
    // Also the base name of the two files that belong to a capture: name.txt with the output and
    // name.status with the exit status.
    const char *name;
    bool sessionUpBeforeOutput;  // the client printed nothing of its own before the remote shell ran
    std::optional<Issue> issue;
    Reason reason;
    bool reconnects;  // with a new profile's settings, before any attempt
};

// For connectionRefused and connectionTimedOut the monitor is expected to answer notConnected
// here, where the session was never marked as up, while the classifier on its own maps a refused
// port to networkInterrupted. Each row needs its two files in the stored folder, and the capture
// script has to produce the same names.
const CaptureCase captureCases[] = {
    {"wrong-key", false, Issue::permissionDenied, Reason::authenticationOrSecurityStopped, false},
    {"refused-port", false, Issue::connectionRefused, Reason::notConnected, true},
    {"host-key-changed", false, Issue::hostKeyVerificationFailed, Reason::authenticationOrSecurityStopped, false},
    {"remote-closed", true, std::nullopt, Reason::remoteClosedConnection, false},
    {"server-timeout", true, std::nullopt, Reason::unknownFailure, true},
    {"banner-timeout", false, Issue::connectionTimedOut, Reason::notConnected, true},
};

// A file that cannot be opened is recorded as a failure and read as empty text. An ASSERT is not
// possible here, since it may only be used in functions that return nothing.
QString readText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Shared by the stored and the fresh captures, so both have to meet the same table. An ASSERT in
// here leaves this function only; the calling test goes on.
void expectCapturesClassified(const QString &folder)
{
    for (const CaptureCase &row : captureCases) {
        SCOPED_TRACE(row.name);
        const QString base = folder + QLatin1Char('/') + QLatin1String(row.name);
        const QString output = readText(base + QStringLiteral(".txt"));
        // toInt returns 0 for unreadable text, and 0 would pass for a clean exit. The flag tells
        // the two apart.
        bool statusRead = false;
        const qint32 status = readText(base + QStringLiteral(".status")).trimmed().toInt(&statusRead);
        ASSERT_TRUE(statusRead);
        EXPECT_EQ(status, 255);

        // A new monitor for each capture, so nothing carries over. The pieces are seven characters
        // long, so "Connection refused" with its 18 arrives in at least three of them and has to
        // be put together again.
        SSHConnectionOutputMonitor monitor;
        // Has to happen before the first piece, since the monitor judges text by whether the
        // session is up when the text arrives.
        if (row.sessionUpBeforeOutput)
            monitor.markSessionUp();
        // Fed in small pieces, as reads from a terminal arrive.
        for (qsizetype at = 0; at < output.size(); at += 7)
            monitor.append(output.mid(at, 7));
        EXPECT_EQ(describe(monitor.issue()), describe(row.issue));
        const Reason reason = monitor.disconnectReason(status);
        EXPECT_EQ(rawValue(reason), rawValue(row.reason));
        // Only the host is set; all else stays at the defaults, because the expected decision is
        // the one for a new profile. The 0 passed below says that no attempt has been made yet.
        SSHConnectionProfile profile;
        profile.host = QStringLiteral("127.0.0.1");
        const SSHAutomaticReconnectDecision decision =
            SSHReconnectPolicy::decision(profile, monitor.issue(), status, 0, reason);
        EXPECT_EQ(decision, row.reconnects ? SSHAutomaticReconnectDecision::reconnect(3)
                                           : SSHAutomaticReconnectDecision::suppress());
    }
}

// Works from files in the source tree and needs neither an ssh client nor a server.
TEST(CapturedSSHOutput, StoredCapturesAreClassified)
{
    expectCapturesClassified(TestEnvironment::sourcePath(QStringLiteral("tests/ssh/import/fixtures/ssh-output")));
}

// ssh prints a changed host key's banner before the lines that name the known-hosts file and
// the line of the old key; the issue waits for the end of the warning, so its repair text can
// name that file.
TEST(ConnectionOutputMonitor, AChangedHostKeyWaitsForTheWholeWarning)
{
    const QString warning = readText(TestEnvironment::sourcePath(
        QStringLiteral("tests/ssh/import/fixtures/ssh-output/host-key-changed.txt")));
    // The first part stops right before this closing line, which ends the warning. The check
    // matters because a phrase that is not found gives -1, and left(-1) returns the whole text, so
    // nothing would be cut off.
    const qsizetype end = warning.indexOf(QStringLiteral("Host key verification failed."));
    ASSERT_GT(end, 0);
    // Cuts the warning inside the banner, before the line that names the old key, and just before
    // its last line. At each cut append has nothing to report although issue() already knows the
    // kind; the rest of the text then brings the report.
    for (const qsizetype cut : {warning.indexOf(QStringLiteral("IT IS POSSIBLE")), warning.indexOf(QStringLiteral("Offending")), end}) {
        SCOPED_TRACE(cut);
        SSHConnectionOutputMonitor monitor;
        EXPECT_EQ(monitor.append(warning.left(cut)), std::nullopt);
        EXPECT_EQ(monitor.issue(), Issue::hostKeyVerificationFailed) << "the reconnect decision knows it at once";
        EXPECT_EQ(monitor.append(warning.mid(cut)), Issue::hostKeyVerificationFailed);
        EXPECT_EQ(monitor.takeHeldIssue(), std::nullopt) << "reported once";
    }

    // Without strict checking ssh goes on after the warning; the session coming up, or ssh
    // ending, ends the wait.
    SSHConnectionOutputMonitor monitor;
    EXPECT_EQ(monitor.append(warning.left(end)), std::nullopt);
    // Ends the wait but keeps the held issue, unlike a refused login, which is dropped at this
    // point: the key has changed even though the user got in.
    monitor.markSessionUp();
    EXPECT_EQ(monitor.takeHeldIssue(), Issue::hostKeyVerificationFailed);
    EXPECT_EQ(monitor.takeHeldIssue(), std::nullopt);
    // Nothing is held for an issue that is reported at once.
    SSHConnectionOutputMonitor refused;
    EXPECT_EQ(refused.append(QStringLiteral("ssh: connect to host db1 port 22: Connection refused\r\n")),
              Issue::connectionRefused);
    EXPECT_EQ(refused.takeHeldIssue(), std::nullopt);
}

// The removal command of the repair guide, run as the user would paste it, removes the
// stale key from the file ssh named, even with a blank in its path.
void expectRepairCommandRemovesTheStaleKey(const QString &folder)
{
    const QString output = readText(folder + QStringLiteral("/host-key-changed.txt"));
    SSHConnectionProfile profile;
    profile.host = QStringLiteral("127.0.0.1");
    // The server listens on a port read from the capture. For ports other than 22 the known-hosts
    // file names an entry by host and port together, so the profile needs the same port for the
    // guide to name the right entry.
    profile.port = readText(folder + QStringLiteral("/sshd.port")).trimmed().toLongLong();
    const auto guide = SSHConnectionIssueRepairGuide::hostKeyRepairGuide(profile, output);
    // Both the guide and the place it names may be absent, and both are dereferenced below.
    ASSERT_TRUE(guide && guide->offendingLocation);
    const QString knownHosts = folder + QStringLiteral("/host-key-changed.known_hosts");
    EXPECT_EQ(*guide->offendingLocation, knownHosts + QStringLiteral(":1"));

    // Runs a program to its end, for at most 60 seconds, and returns its exit code. Running out of
    // time is recorded as a failure of its own.
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitCode();
    };
    // With -F, ssh-keygen looks for a host in the given file and exits with 0 when it finds it and
    // with 1 when it does not.
    const QStringList find{QStringLiteral("-F"), guide->knownHostsTarget, QStringLiteral("-f"), knownHosts};
    // Checked before the removal, because otherwise the 1 expected afterwards would also come from
    // an entry that had never been there.
    ASSERT_EQ(run(QStringLiteral("ssh-keygen"), find), 0) << "the stale key is not where ssh said";
    // Goes through a shell because the guide offers one line to paste. Only this way is its
    // quoting tried on a path with a blank.
    EXPECT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), guide->removalCommand}), 0)
        << guide->removalCommand.toStdString();
    EXPECT_EQ(run(QStringLiteral("ssh-keygen"), find), 1) << "the stale key is still there";
}

// Has the script provoke the failures again with the ssh client installed on this machine, so a
// change in its wording shows up here even while the stored captures still pass.
TEST(CapturedSSHOutput, FreshCapturesFromALoopbackServerAreClassified)
{
    // The blank in the name is deliberate, as it ends up in the known-hosts path that ssh prints
    // and the repair command has to quote. The capital X letters are replaced to make the name
    // unique, and the folder is removed at the end of the test.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ssh output XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    QProcess capture;
    // Joins error output and normal output, so that the messages below can show why the script
    // failed.
    capture.setProcessChannelMode(QProcess::MergedChannels);
    capture.start(QStringLiteral("bash"),
                  {TestEnvironment::sourcePath(QStringLiteral("tests/ssh/import/capture-ssh-failures.sh")), folder.path()});
    // Waits up to 100 seconds, since the script has to sit through real timeouts. Ending in time
    // is not enough: the exit code is checked before any file is read.
    ASSERT_TRUE(capture.waitForFinished(100000)) << capture.readAll().toStdString();
    ASSERT_EQ(capture.exitCode(), 0) << capture.readAll().toStdString();
    expectCapturesClassified(folder.path());
    expectRepairCommandRemovesTheStaleKey(folder.path());
}

}  // namespace SSHFailureClassificationTestCases

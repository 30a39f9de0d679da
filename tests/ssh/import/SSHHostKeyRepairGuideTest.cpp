/*
 * Checks the advice given when ssh refuses a host because its key changed: which known_hosts entry
 * to remove, which file it is in and the ssh-keygen command to paste. Each table row feeds a
 * profile's host and port plus a piece of ssh output to hostKeyRepairGuide and compares the
 * target, the location and the command. The plain tests then cover a blank host, the finished
 * user-facing text built by message, and a stored sample of ssh output. The tests share no state,
 * so their order does not matter.
 */
#include "ssh/SSHConnectionIssueRepairGuide.h"

#include "platform/L10n.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>

namespace {

// Sets only the host and port; the other profile fields keep their defaults.
SSHConnectionProfile profileFor(const QString &host, qint64 port)
{
    SSHConnectionProfile profile;
    profile.host = host;
    profile.port = port;
    return profile;
}

// One row: host, port and ssh output go in, the last three fields are expected back. An empty
// location means the output named no file, and then the command must have no -f part either.
struct GuideCase {
    const char *name;
    const char *host;
    qint64 port;
    const char *output;
    const char *target;
    std::optional<const char *> location;
    const char *command;
};

// GoogleTest finds this overload through the row's own namespace and shows the name in failures
// instead of a raw dump of the struct.
void PrintTo(const GuideCase &row, std::ostream *out) { *out << row.name; }

class HostKeyRepairGuides : public ::testing::TestWithParam<GuideCase>
{
};

TEST_P(HostKeyRepairGuides, NameTheProfilesHostAndTheFileSshReported)
{
    const GuideCase &row = GetParam();
    const auto guide = SSHConnectionIssueRepairGuide::hostKeyRepairGuide(
        profileFor(QString::fromUtf8(row.host), row.port), QString::fromUtf8(row.output));
    // Has to be an ASSERT, because the lines below dereference the guide.
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->knownHostsTarget.toStdString(), row.target);
    EXPECT_EQ(guide->offendingLocation.has_value(), row.location.has_value());
    // The line above already fails when only one side has a location, so the text is compared only
    // when both exist.
    if (row.location && guide->offendingLocation) {
        EXPECT_EQ(guide->offendingLocation->toStdString(), *row.location);
    }
    EXPECT_EQ(guide->removalCommand.toStdString(), row.command);
}

// The target is the trimmed bare host on port 22 and [host]:port elsewhere, the form known_hosts
// uses: db1 on 2222 gives [db1]:2222. Brackets already around the host are dropped first, so they
// never double. The reported location keeps its line number, but the -f path loses it: /tmp/kh:7
// style text must become /tmp/kh. Both command arguments are single-quoted, and a quote inside
// closes the string, adds an escaped quote and reopens it, so o'brien becomes 'o'\''brien'.
INSTANTIATE_TEST_SUITE_P(
    Table, HostKeyRepairGuides,
    ::testing::Values(
        GuideCase{"default port, no location", " db1 ", 22, "Host key verification failed.", "db1", std::nullopt,
                  "ssh-keygen -R 'db1'"},
        GuideCase{"other port", "db1", 2222, "Offending RSA key in /Users/a/.ssh/known_hosts:7\r\n", "[db1]:2222",
                  "/Users/a/.ssh/known_hosts:7", "ssh-keygen -f '/Users/a/.ssh/known_hosts' -R '[db1]:2222'"},
        GuideCase{"bracketed host is bracketed once", "[fe80::1]", 22, "", "fe80::1", std::nullopt,
                  "ssh-keygen -R 'fe80::1'"},
        GuideCase{"bracketed host on another port", "[db1]", 2200, "", "[db1]:2200", std::nullopt,
                  "ssh-keygen -R '[db1]:2200'"},
        GuideCase{"location without a line number", "db1", 22, "Offending ECDSA key in /tmp/kh.", "db1", "/tmp/kh",
                  "ssh-keygen -f '/tmp/kh' -R 'db1'"},
        GuideCase{"location ending in a colon", "db1", 22, "offending ecdsa KEY IN /tmp/kh:", "db1", "/tmp/kh:",
                  "ssh-keygen -f '/tmp/kh' -R 'db1'"},
        GuideCase{"the address check's wording", "db1", 22, "Offending key for IP in /etc/ssh/ssh_known_hosts:3",
                  "db1", "/etc/ssh/ssh_known_hosts:3", "ssh-keygen -f '/etc/ssh/ssh_known_hosts' -R 'db1'"},
        GuideCase{"quotes inside the path and the host", "o'brien", 22, "Offending ED25519 key in /tmp/it's/kh:2",
                  "o'brien", "/tmp/it's/kh:2", "ssh-keygen -f '/tmp/it'\\''s/kh' -R 'o'\\''brien'"},
        // ssh prints "Add correct host key in <file> to get rid of this message." before the
        // line that names the key; it must not be read as the location.
        GuideCase{"the advice line before the offending line", "db1", 22,
                  "Add correct host key in /home/a/.ssh/known_hosts to get rid of this message.\r\n"
                  "Offending ED25519 key in /home/a/.ssh/known_hosts:4\r\n",
                  "db1", "/home/a/.ssh/known_hosts:4", "ssh-keygen -f '/home/a/.ssh/known_hosts' -R 'db1'"}));

// A host of only blanks counts as no host, and message gives nothing either, even for the one
// issue kind that otherwise has a text. Sharing the suite name with the table is fine, since
// GoogleTest registers the table's tests under the Table/ prefix.
TEST(HostKeyRepairGuides, NoHostNoGuide)
{
    EXPECT_EQ(SSHConnectionIssueRepairGuide::hostKeyRepairGuide(profileFor(QStringLiteral("  "), 22), QString()),
              std::nullopt);
    EXPECT_EQ(SSHConnectionIssueRepairGuide::message(SSHConnectionIssueKind::hostKeyVerificationFailed,
                                                     profileFor(QString(), 22), QString()),
              std::nullopt);
}

TEST(HostKeyRepairGuides, OnlyAChangedHostKeyGetsARepairText)
{
    const SSHConnectionProfile profile = profileFor(QStringLiteral("db1"), 2222);
    const QString output = QStringLiteral("Offending RSA key in /k/known_hosts:7");
    // Walks the whole enum, so a newly added issue kind is checked here too and must yield no text
    // unless this expectation changes.
    for (const SSHConnectionIssueKind issue : allCases<SSHConnectionIssueKind>()) {
        const std::optional<QString> text = SSHConnectionIssueRepairGuide::message(issue, profile, output);
        EXPECT_EQ(text.has_value(), issue == SSHConnectionIssueKind::hostKeyVerificationFailed)
            << rawValue(issue).toStdString();
    }
    const QString known = *SSHConnectionIssueRepairGuide::message(SSHConnectionIssueKind::hostKeyVerificationFailed,
                                                                  profile, output);
    EXPECT_EQ(known, L10n::format("ssh.diagnostic.hostKeyVerificationFailed.repair_known_location",
                                  QStringLiteral("[db1]:2222"), QStringLiteral("/k/known_hosts:7"),
                                  QStringLiteral("ssh-keygen -f '/k/known_hosts' -R '[db1]:2222'")));
    // The text tells the user to check the new fingerprint before removing anything.
    EXPECT_TRUE(known.contains(QStringLiteral("fingerprint")));
    EXPECT_LT(known.indexOf(QStringLiteral("fingerprint")), known.indexOf(QStringLiteral("ssh-keygen")));
    // Without a location another text is used, and its command leaves out -f so that ssh-keygen
    // falls back to its default file.
    const QString unknown = *SSHConnectionIssueRepairGuide::message(SSHConnectionIssueKind::hostKeyVerificationFailed,
                                                                    profile, QString());
    EXPECT_EQ(unknown, L10n::format("ssh.diagnostic.hostKeyVerificationFailed.repair_unknown_location",
                                    QStringLiteral("[db1]:2222"), QStringLiteral("ssh-keygen -R '[db1]:2222'")));
}

TEST(HostKeyRepairGuides, ReadsTheLocationFromRealSshOutput)
{
    QFile file(TestEnvironment::sourcePath(QStringLiteral("tests/ssh/import/fixtures/ssh-output/host-key-changed.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString output = QString::fromUtf8(file.readAll());
    const auto guide = SSHConnectionIssueRepairGuide::hostKeyRepairGuide(profileFor(QStringLiteral("127.0.0.1"), 22), output);
    // The guide is tested before its location is read, and both must exist for the line below.
    ASSERT_TRUE(guide && guide->offendingLocation);
    // Only the end is compared, so the folder named in the stored output does not matter.
    EXPECT_TRUE(guide->offendingLocation->endsWith(QStringLiteral("/host-key-changed.known_hosts:1")))
        << guide->offendingLocation->toStdString();
}

}  // namespace

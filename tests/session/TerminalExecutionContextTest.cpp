/*
 * Checks the record of where a command ran: how it is built from a tab's launch configuration and
 * an optional shell report, how it is matched against later reports and tabs, and how it is
 * written to and read from JSON. Two sample contexts, a detailed SSH one and a sparse local one,
 * are the starting points that tests copy and alter. Building takes the capture time as an
 * argument, so whole results can be compared exactly. Expected user, uid and host of local tabs
 * are read from the machine running the tests.
 */
#include "records/TerminalExecutionContext.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QSysInfo>

#include "records/TerminalLocalMachine.h"

#include <unistd.h>

namespace TerminalExecutionContextTestCases {

// Written in lower case here, while fingerprints and JSON carry it in upper case without braces.
// SSH and local profiles in these tests share it.
const QUuid profileID = QUuid::fromString(QStringLiteral("6f1c2b3a-0d4e-4f5a-9b8c-7d6e5f4a3b2c"));
// The 250 ms part shows whether a round trip keeps milliseconds.
const QDateTime capturedAt = QDateTime::fromString(QStringLiteral("2026-03-01T09:30:00.250Z"), Qt::ISODateWithMs);

TerminalExecutionContext sshContext()
{
    TerminalExecutionContext context;
    context.targetKind = TerminalExecutionTargetKind::ssh;
    context.targetID = profileID;
    context.targetName = QStringLiteral("Build box");
    context.targetFingerprint = QStringLiteral("6F1C2B3A-0D4E-4F5A-9B8C-7D6E5F4A3B2C|deploy|build.example|22");
    context.workingDirectory = QStringLiteral("/srv/app");
    context.user = QStringLiteral("deploy");
    context.uid = 1001;
    context.host = QStringLiteral("build.example");
    context.port = 22;
    context.shell = QStringLiteral("/bin/bash");
    context.confidence = TerminalExecutionContextConfidence::observed;
    context.capturedAt = capturedAt;
    return context;
}

// Kind and confidence stay at their defaults and the optional fields stay unset, which makes this
// the sparse counterpart of the SSH context.
TerminalExecutionContext localContext()
{
    TerminalExecutionContext context;
    context.targetName = QStringLiteral("Default");
    context.targetFingerprint = TerminalExecutionContext::localSystemFingerprint;
    context.capturedAt = capturedAt;
    return context;
}

// The stored fields keep their text as given; only these views trim it, and a value of nothing but
// spaces becomes absent. The shell name is also cut to the last part of its path and lowered, so "
// /usr/local/bin/Fish\n" gives "fish".
TEST(ExecutionContext, NormalisedViewsTrimAndDropBlanks)
{
    TerminalExecutionContext context = localContext();
    context.workingDirectory = QStringLiteral("  /tmp/work \n");
    context.user = QStringLiteral("   ");
    context.shell = QStringLiteral(" /usr/local/bin/Fish\n");
    EXPECT_EQ(context.normalizedWorkingDirectory(), QStringLiteral("/tmp/work"));
    EXPECT_EQ(context.normalizedUser(), std::nullopt);
    EXPECT_EQ(context.normalizedShellName(), QStringLiteral("fish"));
    context.shell = QStringLiteral("   ");
    EXPECT_EQ(context.normalizedShellName(), std::nullopt);
    context.shell = QStringLiteral("ZSH");
    EXPECT_EQ(context.normalizedShellName(), QStringLiteral("zsh"));
}

// Blank names are skipped in order: target name, then host, then a label for the kind. The last
// step needs no stored text, so there is a name to show even when the other two are blank.
TEST(ExecutionContext, DisplayTargetNameFallsBackToHostThenKind)
{
    TerminalExecutionContext context = sshContext();
    context.targetName = QStringLiteral("   ");
    EXPECT_EQ(context.displayTargetName(), QStringLiteral("build.example"));
    context.host = QStringLiteral(" ");
    EXPECT_EQ(context.displayTargetName(), QStringLiteral("SSH"));
    context.targetKind = TerminalExecutionTargetKind::local;
    EXPECT_EQ(context.displayTargetName(), QStringLiteral("Local"));
}

TEST(ExecutionContext, SummaryTextNamesWhatIsKnown)
{
    // Absent parts are left out together with their separator, so the local text ends after the
    // name.
    EXPECT_EQ(localContext().summaryText(), QStringLiteral("Local \u00B7 Default"));
    EXPECT_EQ(sshContext().summaryText(), QStringLiteral("SSH \u00B7 Build box \u00B7 /srv/app \u00B7 User deploy"));
}

TEST(ExecutionContext, ScopeKeyIgnoresWhatDoesNotNameThePlace)
{
    const TerminalExecutionContext base = sshContext();
    // The key joins kind, target identifier, directory, user and shell name with the unit
    // separator, and "/bin/bash" counts as "bash". The literals are split after some separators
    // because a hex escape takes in every hex digit that follows: unsplit, the "d" of "deploy"
    // would become part of the escape.
    EXPECT_EQ(base.scopeKey(), QStringLiteral("ssh\x1F" "6F1C2B3A-0D4E-4F5A-9B8C-7D6E5F4A3B2C\x1F/srv/app\x1F" "deploy\x1F" "bash"));

    // Host, port, uid, confidence, time and fingerprint all change at once. The key stays the same
    // while full equality fails, so the two comparisons are not interchangeable.
    TerminalExecutionContext other = base;
    other.host = QStringLiteral("elsewhere");
    other.port = 2222;
    other.uid = 0;
    other.confidence = TerminalExecutionContextConfidence::inferred;
    other.capturedAt = capturedAt.addSecs(60);
    other.targetFingerprint = QStringLiteral("changed");
    EXPECT_EQ(other.scopeKey(), base.scopeKey());
    EXPECT_NE(other, base);

    other.workingDirectory = QStringLiteral("/srv/other");
    EXPECT_NE(other.scopeKey(), base.scopeKey());

    // Without a target identifier the fingerprint names the target.
    EXPECT_EQ(localContext().scopeKey(), QStringLiteral("local\x1Flocal:system\x1F\x1F\x1F"));
}

// The report's values are given in the order directory, user, uid, host, shell.
struct ReportMatchCase {
    const char *name;
    std::optional<QString> contextUser;
    std::optional<QString> contextDirectory;
    TerminalShellReportedContext report;
    bool matches;
};

void PrintTo(const ReportMatchCase &row, std::ostream *out) { *out << row.name; }

class ExecutionContextReportMatch : public ::testing::TestWithParam<ReportMatchCase>
{
};

// A user or directory set in the context is a demand on the report; one left unset asks for
// nothing. This is why an empty report matches a context without either.
TEST_P(ExecutionContextReportMatch, ComparesUserExactlyAndDirectoriesStandardised)
{
    const ReportMatchCase &row = GetParam();
    TerminalExecutionContext context = localContext();
    context.user = row.contextUser;
    context.workingDirectory = row.contextDirectory;
    EXPECT_EQ(context.matchesReportedContext(row.report), row.matches);
}

// The reported user is trimmed, but its case counts. Directories are compared after tidying:
// "/srv//app/./lib/.." becomes "/srv/app", a trailing slash is dropped and "~" becomes the home
// directory. The whole path has to agree, so "/srv/app2" does not match "/srv/app". A demanded
// value that the report lacks is a mismatch.
INSTANTIATE_TEST_SUITE_P(
    Reports, ExecutionContextReportMatch,
    ::testing::Values(
        ReportMatchCase{"NothingExpectedMatchesAnEmptyReport", {}, {}, {}, true},
        ReportMatchCase{"SameUserNoDirectory", "deploy", {}, {{}, " deploy\n", {}, {}, {}}, true},
        ReportMatchCase{"UserIsCaseSensitive", "deploy", {}, {{}, "Deploy", {}, {}, {}}, false},
        ReportMatchCase{"MissingReportedUser", "deploy", {}, {"/srv", {}, {}, {}, {}}, false},
        ReportMatchCase{"DirectoryNeedsAReportedOne", {}, "/srv/app", {{}, "deploy", {}, {}, {}}, false},
        ReportMatchCase{"TrailingSlash", {}, "/srv/app/", {"/srv/app", {}, {}, {}, {}}, true},
        ReportMatchCase{"DotsAndRepeatedSlashes", {}, "/srv//app/./lib/..", {"/srv/app", {}, {}, {}, {}}, true},
        ReportMatchCase{"OtherDirectory", {}, "/srv/app", {"/srv/app2", {}, {}, {}, {}}, false},
        ReportMatchCase{"TildeIsTheHome", {}, "~/src", {QDir::homePath() + "/src", {}, {}, {}, {}}, true},
        ReportMatchCase{"BothMustAgree", "deploy", "/srv/app", {"/srv/app", "root", {}, {}, {}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExecutionContextJson, RoundTripsWithAndWithoutOptionalFields)
{
    // The SSH context exercises the optional keys and the local one their absence.
    for (const TerminalExecutionContext &context : {sshContext(), localContext()}) {
        const QJsonObject json = context.toJson();
        QString error;
        const auto decoded = TerminalExecutionContext::fromJson(json, &error);
        ASSERT_TRUE(decoded) << error.toStdString();
        EXPECT_EQ(*decoded, context);
    }
    // Absent values leave their keys out.
    EXPECT_EQ(localContext().toJson().keys(),
              (QStringList{"capturedAt", "confidence", "targetFingerprint", "targetKind", "targetName"}));
    // Upper case without braces is the same form that fingerprints use, not the one QUuid prints
    // by default.
    EXPECT_EQ(sshContext().toJson().value("targetID").toString(), QStringLiteral("6F1C2B3A-0D4E-4F5A-9B8C-7D6E5F4A3B2C"));
    EXPECT_EQ(sshContext().toJson().value("capturedAt").toString(), QStringLiteral("2026-03-01T09:30:00.250Z"));
}

struct DecodeCase {
    const char *name;
    std::string json;
    bool readable;
};

void PrintTo(const DecodeCase &row, std::ostream *out) { *out << row.name; }

// A stored context: the three keys every row shares, then the row's own.
std::string stored(const std::string &fields)
{
    // The shared part ends in a comma, so the row has to add at least one key for the text to be
    // valid JSON.
    return R"({"targetName":"n","targetFingerprint":"local:system","confidence":"inferred",)" + fields + "}";
}

class ExecutionContextDecode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(ExecutionContextDecode, RequiresItsKeysWithTheirTypes)
{
    const DecodeCase &row = GetParam();
    const QJsonValue json = QJsonDocument::fromJson(QByteArray::fromStdString(row.json)).object();
    // Text that fails to parse gives an empty object. Without this check, a typing mistake in a
    // row that expects a rejection would pass as one.
    ASSERT_FALSE(json.toObject().isEmpty());
    QString error;
    EXPECT_EQ(TerminalExecutionContext::fromJson(json, &error).has_value(), row.readable) << error.toStdString();
}

// Null in an optional key reads as absent, but a value of the wrong sort rejects the record: a uid
// given as text, a port of 22.5, a malformed identifier or a date without its zone. An unknown
// kind is rejected too and does not fall back to local.
INSTANTIATE_TEST_SUITE_P(
    Stored, ExecutionContextDecode,
    ::testing::Values(
        DecodeCase{"Minimal", stored(R"("targetKind":"local","capturedAt":"2026-01-02T03:04:05Z")"), true},
        DecodeCase{"NullOptionals",
                   stored(R"("targetKind":"local","capturedAt":"2026-01-02T03:04:05Z","host":null,"uid":null,"targetID":null)"),
                   true},
        DecodeCase{"WithoutCapturedAt", stored(R"("targetKind":"local")"), false},
        DecodeCase{"UnknownKind", stored(R"("targetKind":"docker","capturedAt":"2026-01-02T03:04:05Z")"), false},
        DecodeCase{"UidAsText", stored(R"("targetKind":"local","capturedAt":"2026-01-02T03:04:05Z","uid":"501")"), false},
        DecodeCase{"FractionalPort", stored(R"("targetKind":"ssh","capturedAt":"2026-01-02T03:04:05Z","port":22.5)"), false},
        DecodeCase{"DateWithoutZone", stored(R"("targetKind":"local","capturedAt":"2026-01-02T03:04:05")"), false},
        DecodeCase{"TargetIDNotAUuid", stored(R"("targetKind":"local","capturedAt":"2026-01-02T03:04:05Z","targetID":"abc")"),
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace TerminalExecutionContextTestCases

namespace TerminalExecutionContextTestCases {

// The stray spaces and the port out of range are deliberate: the tests below expect trimmed values
// and port 65535.
SSHConnectionProfile buildBox()
{
    SSHConnectionProfile profile;
    profile.id = profileID;
    profile.name = QStringLiteral("  Build box ");
    profile.host = QStringLiteral(" build.example");
    profile.user = QStringLiteral("deploy ");
    profile.port = 70000;  // cleaning clamps it
    return profile;
}

// With neither profile nor report, the directory and shell come from the arguments, the former
// trimmed, and the user, uid and host from this machine. The target gets the fixed name and the
// system fingerprint.
TEST(ExecutionContextFromLaunch, ALocalTabWithoutProfileOrReportIsInferredFromThisMachine)
{
    const auto context = TerminalExecutionContext::fromLaunch(TerminalLaunchConfiguration(), QStringLiteral(" /srv "),
                                                              QStringLiteral("zsh"), std::nullopt, capturedAt);
    EXPECT_EQ(context.targetKind, TerminalExecutionTargetKind::local);
    EXPECT_EQ(context.targetID, std::nullopt);
    EXPECT_EQ(context.targetName, QStringLiteral("Default"));
    EXPECT_EQ(context.targetFingerprint, QStringLiteral("local:system"));
    EXPECT_EQ(context.workingDirectory, QStringLiteral("/srv"));
    EXPECT_EQ(context.user, TerminalLocalMachine::loginName());
    EXPECT_EQ(context.uid, qint64(getuid()));
    EXPECT_EQ(context.host, QSysInfo::machineHostName());
    EXPECT_EQ(context.port, std::nullopt);
    EXPECT_EQ(context.shell, QStringLiteral("zsh"));
    EXPECT_EQ(context.confidence, TerminalExecutionContextConfidence::inferred);
    EXPECT_EQ(context.capturedAt, capturedAt);
}

// The profile supplies identifier and trimmed name, and its fingerprint is "local:" followed by
// the identifier. With no directory argument or report, the directory stays absent.
TEST(ExecutionContextFromLaunch, ALocalProfileNamesTheTarget)
{
    TerminalProfile profile;
    profile.id = profileID;
    profile.name = QStringLiteral(" Work ");
    const auto context = TerminalExecutionContext::fromLaunch(TerminalLaunchConfiguration::localShell({}, profile),
                                                              std::nullopt, std::nullopt, std::nullopt, capturedAt);
    EXPECT_EQ(context.targetID, profileID);
    EXPECT_EQ(context.targetName, QStringLiteral("Work"));
    EXPECT_EQ(context.targetFingerprint, QStringLiteral("local:6F1C2B3A-0D4E-4F5A-9B8C-7D6E5F4A3B2C"));
    EXPECT_EQ(context.workingDirectory, std::nullopt);
}

// User, host and port come from the cleaned profile. The uid stays absent because this machine's
// uid says nothing about the remote account.
TEST(ExecutionContextFromLaunch, AnSshTabWithoutReportTakesTheProfile)
{
    const auto context = TerminalExecutionContext::fromLaunch(TerminalLaunchConfiguration::ssh(buildBox()), std::nullopt,
                                                              std::nullopt, std::nullopt, capturedAt);
    EXPECT_EQ(context.targetKind, TerminalExecutionTargetKind::ssh);
    EXPECT_EQ(context.targetID, profileID);
    EXPECT_EQ(context.targetName, QStringLiteral("Build box"));
    // Identifier, user, host and port are joined by bars after cleaning, so the port of 70000
    // appears as 65535.
    EXPECT_EQ(context.targetFingerprint, QStringLiteral("6F1C2B3A-0D4E-4F5A-9B8C-7D6E5F4A3B2C|deploy|build.example|65535"));
    EXPECT_EQ(context.user, QStringLiteral("deploy"));
    EXPECT_EQ(context.host, QStringLiteral("build.example"));
    EXPECT_EQ(context.port, 65535);
    EXPECT_EQ(context.uid, std::nullopt);
    EXPECT_EQ(context.confidence, TerminalExecutionContextConfidence::inferred);

    SSHConnectionProfile anonymous = buildBox();
    anonymous.user = QStringLiteral("  ");
    const auto withoutUser = TerminalExecutionContext::fromLaunch(TerminalLaunchConfiguration::ssh(anonymous),
                                                                  std::nullopt, std::nullopt, std::nullopt, capturedAt);
    EXPECT_EQ(withoutUser.user, std::nullopt);
    // A blank user leaves its place empty between two bars, so the other parts keep their
    // positions.
    EXPECT_EQ(withoutUser.targetFingerprint, QStringLiteral("6F1C2B3A-0D4E-4F5A-9B8C-7D6E5F4A3B2C||build.example|65535"));
}

TEST(ExecutionContextFromLaunch, AReportWinsFieldByFieldAndMakesItObserved)
{
    // The report has a padded directory and an empty user, so trimming and the fallback for single
    // fields are both covered.
    const TerminalShellReportedContext report{" /home/ops ", "", 1002, "build-01", "/usr/bin/fish"};
    const auto ssh = TerminalExecutionContext::fromLaunch(TerminalLaunchConfiguration::ssh(buildBox()),
                                                          QStringLiteral("/tmp"), QStringLiteral("bash"), report, capturedAt);
    // The reported directory and shell win over the "/tmp" and "bash" passed as arguments.
    EXPECT_EQ(ssh.workingDirectory, QStringLiteral("/home/ops"));
    EXPECT_EQ(ssh.user, QStringLiteral("deploy"));  // an empty reported user falls back
    EXPECT_EQ(ssh.uid, 1002);
    EXPECT_EQ(ssh.host, QStringLiteral("build-01"));
    EXPECT_EQ(ssh.shell, QStringLiteral("/usr/bin/fish"));
    EXPECT_EQ(ssh.confidence, TerminalExecutionContextConfidence::observed);

    // A report whose only value is an empty user still counts as observed.
    const TerminalShellReportedContext emptyUser{std::nullopt, "", std::nullopt, std::nullopt, std::nullopt};
    const auto local = TerminalExecutionContext::fromLaunch(TerminalLaunchConfiguration(), QStringLiteral("/tmp"),
                                                            std::nullopt, emptyUser, capturedAt);
    // A set but empty value makes the context observed, although each field checked below comes
    // from a fallback.
    EXPECT_EQ(local.confidence, TerminalExecutionContextConfidence::observed);
    EXPECT_EQ(local.user, TerminalLocalMachine::loginName());
    EXPECT_EQ(local.uid, qint64(getuid()));
    EXPECT_EQ(local.workingDirectory, QStringLiteral("/tmp"));

    // A report with none of its values set is treated like no report, so the context remains
    // inferred.
    const auto empty = TerminalExecutionContext::fromLaunch(TerminalLaunchConfiguration(), std::nullopt, std::nullopt,
                                                            TerminalShellReportedContext{}, capturedAt);
    EXPECT_EQ(empty.confidence, TerminalExecutionContextConfidence::inferred);
}

// The first launch builds the context and the second is the tab it is tried in; the order matters,
// because matching is not symmetric.
struct TargetCase {
    const char *name;
    TerminalLaunchConfiguration contextLaunch;
    TerminalLaunchConfiguration tabLaunch;
    bool matches;
};

void PrintTo(const TargetCase &row, std::ostream *out) { *out << row.name; }

class ExecutionContextLaunchTarget : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(ExecutionContextLaunchTarget, MatchesOnlyTheSameTarget)
{
    const TargetCase &row = GetParam();
    // No directory, shell or report is passed, so the outcome rests on the two launch
    // configurations alone.
    const auto context =
        TerminalExecutionContext::fromLaunch(row.contextLaunch, std::nullopt, std::nullopt, std::nullopt, capturedAt);
    EXPECT_EQ(context.matchesLaunchTarget(row.tabLaunch), row.matches);
}

// For SSH, the identifier and the address both have to agree: an edited host or another profile
// with the same address fails, while a new name makes no difference. A local context without a
// profile fits any local tab, but one from a profile fits only tabs of that profile, so it fails
// in a plain tab.
std::vector<TargetCase> targetTable()
{
    const auto ssh = TerminalLaunchConfiguration::ssh(buildBox());
    SSHConnectionProfile moved = buildBox();
    moved.host = QStringLiteral("build2.example");
    SSHConnectionProfile renamed = buildBox();
    renamed.name = QStringLiteral("Renamed");
    SSHConnectionProfile other = buildBox();
    other.id = QUuid::createUuid();
    TerminalProfile work;
    work.id = profileID;
    // Keeps the identifier it is created with, which differs from the one given to the other
    // profile.
    TerminalProfile play;
    const auto local = TerminalLaunchConfiguration();
    const auto workTab = TerminalLaunchConfiguration::localShell({}, work);
    return {
        {"SameSshProfile", ssh, ssh, true},
        {"RenamedSshProfile", ssh, TerminalLaunchConfiguration::ssh(renamed), true},
        {"SshHostEdited", ssh, TerminalLaunchConfiguration::ssh(moved), false},
        {"OtherSshProfileSameAddress", ssh, TerminalLaunchConfiguration::ssh(other), false},
        {"SshContextInLocalTab", ssh, local, false},
        {"LocalContextInSshTab", local, ssh, false},
        {"PlainLocalInAnyLocalTab", local, workTab, true},
        {"ProfileInItsTab", workTab, TerminalLaunchConfiguration::localShell(QStringLiteral("/srv"), work), true},
        {"ProfileInOtherProfilesTab", workTab, TerminalLaunchConfiguration::localShell({}, play), false},
        {"ProfileInPlainTab", workTab, local, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Targets, ExecutionContextLaunchTarget, ::testing::ValuesIn(targetTable()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace TerminalExecutionContextTestCases

/*
 * Pins down how an SSHConnectionProfile is read from JSON, written back and cleaned, along with
 * shell quoting and the raw values and texts of the related enumerations. Reading and cleaning are
 * separate steps: fromJson keeps a port of 70000 as it stands or refuses the whole object, and
 * normalized() later brings that port down to 65535. JSON literals go through decoded(), while the
 * writing tests start from the profile that fullProfile() fills in. Most checks are tables of rows
 * run by one parameterized test body, so a new rule usually needs just a new row.
 */
#include "platform/L10n.h"
#include "platform/PlainCoder.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/ShellQuoting.h"

#include "SSHTestPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace {

// Gives the parsed object to fromJson, whose empty result means the profile is unreadable. A
// literal that is not a JSON object is reported with its text and the call still goes on with an
// empty object, which reads as a new profile, so a typo in a row shows up as its own failure.
std::optional<SSHConnectionProfile> decoded(const char *json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(document.isObject()) << json;
    return SSHConnectionProfile::fromJson(document.object());
}

// The text holds UTF-8 bytes, since the test decodes it with fromUtf8.
struct QuotingCase {
    const char *text;
    bool needsQuoting;
};

class RequiresShellQuoting : public ::testing::TestWithParam<QuotingCase>
{
};

TEST_P(RequiresShellQuoting, AcceptsOnlyTheShellSafeSet)
{
    EXPECT_EQ(requiresShellQuoting(QString::fromUtf8(GetParam().text)), GetParam().needsQuoting) << GetParam().text;
}

// One character outside the accepted set is enough to require quotes, and letters count only in
// ASCII: the two bytes in the "caf" row decode to one accented letter and need quoting. Empty text
// answers false, so this check alone does not tell a caller that an empty argument has to be
// written as ''.
INSTANTIATE_TEST_SUITE_P(Words, RequiresShellQuoting,
                         ::testing::Values(QuotingCase{"ops@db1", false}, QuotingCase{"-p", false},
                                           QuotingCase{"~/.ssh/id_ed25519", false}, QuotingCase{"", false},
                                           QuotingCase{"AZaz09%+,-./:=@_~", false}, QuotingCase{"a b", true},
                                           QuotingCase{"it's", true}, QuotingCase{"$HOME", true},
                                           QuotingCase{"*.conf", true}, QuotingCase{"caf\xc3\xa9", true},
                                           QuotingCase{"a\tb", true}, QuotingCase{"hi!", true},
                                           QuotingCase{"a\"b", true}, QuotingCase{"x;rm", true}));

// Nothing can be escaped inside single quotes in a shell, so an embedded quote has to end the
// word, stand escaped by itself and start a new quoted part: it's becomes 'it', then \', then 's',
// which the shell joins into one word. The doubled backslash is only C++ spelling.
TEST(SingleQuotedShellWord, ClosesAndReopensAroundEmbeddedQuotes)
{
    EXPECT_EQ(singleQuotedShellWord("it's"), "'it'\\''s'");
    EXPECT_EQ(singleQuotedShellWord(""), "''");
    // Within single quotes the shell expands neither $( ) nor backticks, so these are wrapped
    // without any change.
    EXPECT_EQ(singleQuotedShellWord("$(x) `y`"), "'$(x) `y`'");
}

TEST(SSHConnectionProfileJson, AnEmptyObjectReadsAsANewProfile)
{
    const std::optional<SSHConnectionProfile> profile = decoded("{}");
    ASSERT_TRUE(profile);
    SSHConnectionProfile expected;
    // The object has no "id", yet the profile read from it carries a non-null one. Taking that id
    // over leaves the other fields to decide the comparison.
    expected.id = profile->id;
    EXPECT_EQ(*profile, expected);
    EXPECT_FALSE(profile->id.isNull());
    // The comparison above would still pass if a default changed in the type itself, so the
    // numbers are also spelled out. The capability texts tested elsewhere quote several of them
    // too.
    EXPECT_EQ(profile->port, 22);
    EXPECT_TRUE(profile->keepAliveEnabled);
    EXPECT_EQ(profile->keepAliveIntervalSeconds, 30);
    EXPECT_EQ(profile->keepAliveCountMax, 6);
    EXPECT_EQ(profile->connectionReusePersistMinutes, 10);
    EXPECT_EQ(profile->automaticReconnectAttempts, 3);
    EXPECT_EQ(profile->automaticReconnectDelaySeconds, 3);
    EXPECT_TRUE(profile->remoteShellIntegrationEnabled);
    EXPECT_FALSE(profile->lastConnectedAt);
    EXPECT_EQ(profile->environment, TerminalEnvironmentKind::development);
    EXPECT_EQ(profile->safetyPolicy, SSHSafetyConfirmationPolicy::inherit);
}

// The expected port is a qint64 like the profile's own, because a stored port may lie outside the
// valid range until it is cleaned.
struct DefaultCase {
    const char *json;
    TerminalEnvironmentKind environment;
    SSHSafetyConfirmationPolicy policy;
    qint64 port;
};

class SSHConnectionProfileDefaults : public ::testing::TestWithParam<DefaultCase>
{
};

TEST_P(SSHConnectionProfileDefaults, MissingAndNullKeysTakeTheirDefaults)
{
    const std::optional<SSHConnectionProfile> profile = decoded(GetParam().json);
    ASSERT_TRUE(profile) << GetParam().json;
    EXPECT_EQ(profile->environment, GetParam().environment) << GetParam().json;
    EXPECT_EQ(profile->safetyPolicy, GetParam().policy) << GetParam().json;
    EXPECT_EQ(profile->port, GetParam().port) << GetParam().json;
}

// The default policy depends on the environment: production without a policy gives forceConfirm,
// whereas staging and development give inherit. A policy that is present wins, even
// disableConfirmations in production. A null counts as a missing key, and keys match by exact
// case, so "Host" is passed over like any unknown key.
INSTANTIATE_TEST_SUITE_P(
    Keys, SSHConnectionProfileDefaults,
    ::testing::Values(
        DefaultCase{R"({"environment":"production"})", TerminalEnvironmentKind::production,
                    SSHSafetyConfirmationPolicy::forceConfirm, 22},
        DefaultCase{R"({"environment":"production","safetyPolicy":"disableConfirmations"})",
                    TerminalEnvironmentKind::production, SSHSafetyConfirmationPolicy::disableConfirmations, 22},
        DefaultCase{R"({"environment":null,"safetyPolicy":null})", TerminalEnvironmentKind::development,
                    SSHSafetyConfirmationPolicy::inherit, 22},
        DefaultCase{R"({"environment":"staging","port":null})", TerminalEnvironmentKind::staging,
                    SSHSafetyConfirmationPolicy::inherit, 22},
        DefaultCase{R"({"port":2222,"Host":"ignored","unknown":[1,2]})", TerminalEnvironmentKind::development,
                    SSHSafetyConfirmationPolicy::inherit, 2222},
        // Values are read as stored; cleaning comes later.
        DefaultCase{R"({"port":70000})", TerminalEnvironmentKind::development, SSHSafetyConfirmationPolicy::inherit,
                    70000}));

class SSHConnectionProfileUnreadable : public ::testing::TestWithParam<const char *>
{
};

// One bad value gives an empty result rather than a profile with that field at its default, so
// wrong data is never mistaken for a setting the user left alone.
TEST_P(SSHConnectionProfileUnreadable, AWrongValueMakesTheWholeProfileUnreadable)
{
    EXPECT_FALSE(decoded(GetParam())) << GetParam();
}

// Nothing is converted: "22" is not a port, 1 is not a boolean, and a date must be a number. Raw
// values match by case, and an id in braces is refused although QUuid itself can parse that form.
// Inside a hop or a forward the rules are stricter than at the top level: a hop without
// "identityFiles", a hop with a null user or a forward without "bindPort" makes the whole profile
// unreadable.
INSTANTIATE_TEST_SUITE_P(
    Values, SSHConnectionProfileUnreadable,
    ::testing::Values(
        R"({"port":"22"})", R"({"port":22.5})", R"({"name":7})", R"({"keepAliveEnabled":1})",
        R"({"identityFiles":"~/.ssh/id"})", R"({"tags":["a",1]})", R"({"environment":"prod"})",
        R"({"environment":"Production"})", R"({"safetyPolicy":"force_confirm"})", R"({"id":"not-a-uuid"})",
        R"({"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"})", R"({"lastConnectedAt":"2024-01-01"})",
        R"({"jumpHosts":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"","host":"b","user":"","port":22}]})",
        R"({"jumpHosts":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"","host":"b","user":null,"port":22,"identityFiles":[]}]})",
        R"({"portForwards":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","kind":"Local","bindHost":"","bindPort":1,"destinationHost":"h","destinationPort":2}]})",
        R"({"portForwards":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","kind":"local","bindHost":"","destinationHost":"h","destinationPort":2}]})",
        R"({"jumpHosts":{}})"));

// A null list reads as empty, whereas an object in its place is refused. Ids compare by value, so
// lower-case digits give the same id as upper-case ones.
TEST(SSHConnectionProfileJson, AProfileWithoutJumpHostsOrWithLowerCaseIdsReads)
{
    const std::optional<SSHConnectionProfile> profile =
        decoded(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","host":"db1","jumpHosts":null})");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->id, QUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_TRUE(profile->jumpHosts.isEmpty());
}

// Moves switches, texts and lists away from their defaults, so that a key lost while writing or
// reading comes back as a default and breaks the equality. The ids of the hop and the forward are
// new on each call; a test that expects a fixed profile id has to set it afterwards.
SSHConnectionProfile fullProfile()
{
    SSHConnectionProfile profile;
    profile.name = "prod db";
    profile.host = "db1.internal";
    profile.user = "ops";
    profile.port = 2222;
    profile.identityFiles = {"~/.ssh/id_ed25519"};
    // The fields are filled by position: id, name, host, user, port, identity files, extra
    // options. The last list stays empty, which decides how many keys the hop is written with.
    profile.jumpHosts = {SSHJumpHost{QUuid::createUuid(), "edge", "bastion", "jump", 22, {"~/.ssh/jump"}, {}}};
    profile.portForwards = {SSHPortForward{QUuid::createUuid(), SSHPortForwardKind::remote, "::1", 9000, "db", 5432}};
    profile.extraOptions = {"ForwardAgent no"};
    profile.startupCommands = {"cd /srv"};
    profile.keepAliveEnabled = false;
    profile.connectionReuseEnabled = false;
    profile.automaticReconnectEnabled = false;
    profile.remoteShellIntegrationEnabled = false;
    profile.isFavorite = true;
    // The 250 milliseconds check that the fraction of a second survives; as 0.25 it has an exact
    // binary form, so equality is a fair test.
    profile.lastConnectedAt = QDateTime(QDate(2024, 5, 17), QTime(9, 30, 15, 250), Qt::UTC);
    // This value is far above 2^53, where a double stops holding every integer, so it comes back
    // intact only if the count travels through JSON as an integer.
    profile.connectionOpenCount = std::numeric_limits<qint64>::max();
    profile.environment = TerminalEnvironmentKind::production;
    // A production profile without this key would read as forceConfirm, so choosing another policy
    // makes a lost key visible.
    profile.safetyPolicy = SSHSafetyConfirmationPolicy::disableConfirmations;
    profile.groupName = "databases";
    profile.tags = {"pg", "eu"};
    return profile;
}

TEST(SSHConnectionProfileJson, CompactTextRoundTripsEveryField)
{
    const SSHConnectionProfile profile = fullProfile();
    // The profile goes through actual bytes, not just through a QJsonObject in memory, so number
    // formatting and parsing are covered as well.
    const QByteArray text = QJsonDocument(QJsonArray{profile.toJson()}).toJson(QJsonDocument::Compact);
    const QJsonArray array = QJsonDocument::fromJson(text).array();
    ASSERT_EQ(array.size(), 1);
    const std::optional<SSHConnectionProfile> back = SSHConnectionProfile::fromJson(array.first());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, profile);
    EXPECT_EQ(back->connectionOpenCount, std::numeric_limits<qint64>::max());
}

TEST(SSHConnectionProfileJson, WritesUpperCaseIdsReferenceSecondsAndRawValues)
{
    SSHConnectionProfile profile = fullProfile();
    profile.id = QUuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    // Times are stored as seconds since the start of 2001 in UTC. One minute, 40 seconds and 500
    // milliseconds after that moment must therefore be written as 100.5.
    profile.lastConnectedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 500), Qt::UTC);
    const QJsonObject object = profile.toJson();
    // Counts the top-level keys, including "lastConnectedAt", which is written only when set. A
    // field added to the JSON has to raise this number.
    EXPECT_EQ(object.size(), 26);
    EXPECT_EQ(object.value("id").toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_DOUBLE_EQ(object.value("lastConnectedAt").toDouble(), 100.5);
    EXPECT_EQ(object.value("environment").toString(), "production");
    EXPECT_EQ(object.value("safetyPolicy").toString(), "disableConfirmations");
    const QJsonObject forward = object.value("portForwards").toArray().first().toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order of writing.
    EXPECT_EQ(forward.keys(), (QStringList{"bindHost", "bindPort", "destinationHost", "destinationPort", "id", "kind"}));
    EXPECT_EQ(forward.value("kind").toString(), "remote");
    // Six keys and not seven, because this hop has no extra options and the key is then left out.
    EXPECT_EQ(object.value("jumpHosts").toArray().first().toObject().size(), 6);

    // A hop's own option lines are written only where an import gave it some, and read back.
    profile.jumpHosts.first().extraOptions = {QStringLiteral("StrictHostKeyChecking no")};
    const QJsonObject hop = profile.toJson().value("jumpHosts").toArray().first().toObject();
    EXPECT_EQ(hop.value("extraOptions").toArray(), QJsonArray{"StrictHostKeyChecking no"});
    EXPECT_EQ(SSHConnectionProfile::fromJson(profile.toJson())->jumpHosts.first().extraOptions, profile.jumpHosts.first().extraOptions);

    // Without a time the key is absent altogether, not written as null.
    profile.lastConnectedAt.reset();
    EXPECT_FALSE(profile.toJson().contains("lastConnectedAt"));
}

struct BoundCase {
    const char *field;
    // A pointer to the member lets one test body set and read whichever number the row is about;
    // the field text serves only as a label.
    qint64 SSHConnectionProfile::*member;
    qint64 stored;
    qint64 cleaned;
};

// GoogleTest finds this overload by argument type and names the row, for instance port=70000.
// Without it, a failure would show the raw bytes of the struct.
void PrintTo(const BoundCase &row, std::ostream *out) { *out << row.field << '=' << row.stored; }

class SSHConnectionProfileBounds : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(SSHConnectionProfileBounds, CleaningClampsIntoRange)
{
    SSHConnectionProfile profile;
    profile.*GetParam().member = GetParam().stored;
    // The call and the member access bind tighter than .*, so this reads the row's member from the
    // cleaned profile without extra parentheses.
    EXPECT_EQ(profile.normalized().*GetParam().member, GetParam().cleaned);
}

// Rows on both sides of a range fix its ends: port 1 to 65535, interval 5 to 3600, count 1 to 20,
// minutes 1 to 1440, attempts 0 to 20, delay 1 to 120. Zero attempts is a valid setting, unlike
// zero for the others. The open count has a lower end of 0 and keeps even the largest qint64.
INSTANTIATE_TEST_SUITE_P(
    Fields, SSHConnectionProfileBounds,
    ::testing::Values(BoundCase{"port", &SSHConnectionProfile::port, 0, 1},
                      BoundCase{"port", &SSHConnectionProfile::port, 70000, 65535},
                      BoundCase{"port", &SSHConnectionProfile::port, 2222, 2222},
                      BoundCase{"interval", &SSHConnectionProfile::keepAliveIntervalSeconds, 2, 5},
                      BoundCase{"interval", &SSHConnectionProfile::keepAliveIntervalSeconds, 9999, 3600},
                      BoundCase{"count", &SSHConnectionProfile::keepAliveCountMax, 0, 1},
                      BoundCase{"count", &SSHConnectionProfile::keepAliveCountMax, 50, 20},
                      BoundCase{"minutes", &SSHConnectionProfile::connectionReusePersistMinutes, 0, 1},
                      BoundCase{"minutes", &SSHConnectionProfile::connectionReusePersistMinutes, 5000, 1440},
                      BoundCase{"attempts", &SSHConnectionProfile::automaticReconnectAttempts, -1, 0},
                      BoundCase{"attempts", &SSHConnectionProfile::automaticReconnectAttempts, 99, 20},
                      BoundCase{"delay", &SSHConnectionProfile::automaticReconnectDelaySeconds, 0, 1},
                      BoundCase{"delay", &SSHConnectionProfile::automaticReconnectDelaySeconds, 600, 120},
                      BoundCase{"opened", &SSHConnectionProfile::connectionOpenCount, -5, 0},
                      BoundCase{"opened", &SSHConnectionProfile::connectionOpenCount,
                                std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}));

TEST(SSHConnectionProfileNormalized, CleansTextsListsHopsAndForwards)
{
    SSHConnectionProfile profile;
    // The no-break space has to go too, so trimming follows Unicode and not just ASCII blanks.
    profile.name = "\u00a0 web \n";
    profile.host = " db1\t";
    profile.user = " ops ";
    profile.groupName = " eu ";
    // Seven entries become four: the first two are equal once trimmed, the empty one goes, and the
    // last two are the same word with a composed and a decomposed accent.
    profile.identityFiles = {" ~/.ssh/b ", "~/.ssh/b", "", "~/.ssh/Z", "~/.ssh/a", "caf\u00e9", "cafe\u0301"};
    profile.extraOptions = {" ForwardAgent no ", "", "ForwardAgent no"};
    profile.startupCommands = {" cd /srv ", "  "};
    // A hop with a blank host cannot be used and is dropped. The second one stays, with its port
    // raised from 0 to 1 and its two key files merged into one after trimming.
    profile.jumpHosts = {SSHJumpHost{QUuid::createUuid(), "", "   ", "", 22, {}, {}},
                         SSHJumpHost{QUuid::createUuid(), " edge ", " bastion ", "", 0, {" k ", "k"}, {}}};
    // The local forward has a blank destination and is dropped. The dynamic one needs no
    // destination, so it stays, and its bind port 0 becomes 1. The remote one stays with port
    // 99999 lowered to 65535.
    profile.portForwards = {SSHPortForward{QUuid::createUuid(), SSHPortForwardKind::local, "", 8080, " ", 80},
                            SSHPortForward{QUuid::createUuid(), SSHPortForwardKind::dynamic, " ", 0, "", 0},
                            SSHPortForward{QUuid::createUuid(), SSHPortForwardKind::remote, "", 9000, " db ", 99999}};

    const SSHConnectionProfile clean = profile.normalized();
    EXPECT_EQ(clean.id, profile.id);
    EXPECT_EQ(clean.name, "web");
    EXPECT_EQ(clean.host, "db1");
    EXPECT_EQ(clean.user, "ops");
    EXPECT_EQ(clean.groupName, "eu");
    // In the order given (ssh offers the keys in that order); canonically equal texts are one
    // entry, the first.
    EXPECT_EQ(clean.identityFiles, (QStringList{"~/.ssh/b", "~/.ssh/Z", "~/.ssh/a", "caf\u00e9"}));
    // Repeated option lines are kept, unlike repeated identity files; only the blank line is
    // removed.
    EXPECT_EQ(clean.extraOptions, (QStringList{"ForwardAgent no", "ForwardAgent no"}));
    EXPECT_EQ(clean.startupCommands, QStringList{"cd /srv"});
    ASSERT_EQ(clean.jumpHosts.size(), 1);
    EXPECT_EQ(clean.jumpHosts.first().name, "edge");
    EXPECT_EQ(clean.jumpHosts.first().host, "bastion");
    EXPECT_EQ(clean.jumpHosts.first().port, 1);
    EXPECT_EQ(clean.jumpHosts.first().identityFiles, QStringList{"k"});
    ASSERT_EQ(clean.portForwards.size(), 2);
    EXPECT_EQ(clean.portForwards.at(0).kind, SSHPortForwardKind::dynamic);
    EXPECT_EQ(clean.portForwards.at(0).bindPort, 1);
    EXPECT_EQ(clean.portForwards.at(1).destinationHost, "db");
    EXPECT_EQ(clean.portForwards.at(1).destinationPort, 65535);
    // Cleaning twice changes nothing here. That does not hold for every profile: the tag "# web"
    // takes two passes to become "web".
    EXPECT_EQ(clean.normalized(), clean);
}

struct TagCase {
    QStringList tags;
    QStringList cleaned;
};

class SSHConnectionProfileTags : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(SSHConnectionProfileTags, CleanDropCaseInsensitiveDuplicatesAndSort)
{
    EXPECT_EQ(SSHConnectionProfile::normalizedTags(GetParam().tags), GetParam().cleaned);
}

// In the first row "  #Prod  " is trimmed and loses its "#", "prod" is then a duplicate in another
// case and the earlier spelling stays, while "" and "#" leave nothing behind. Sorting ignores
// case, otherwise "Prod" would come before "alpha". "##eu##" shows that several marks go from both
// ends.
INSTANTIATE_TEST_SUITE_P(
    Lists, SSHConnectionProfileTags,
    ::testing::Values(TagCase{{"  #Prod  ", "prod", "", "#", "alpha"}, {"alpha", "Prod"}},
                      TagCase{{"##eu##", "EU", "eu-west"}, {"eu", "eu-west"}},
                      // A blank uncovered by removing "#" stays until the next cleaning.
                      TagCase{{"# web"}, {" web"}}, TagCase{{" web"}, {"web"}},
                      TagCase{{"b", "A", "c"}, {"A", "b", "c"}}));

TEST(TerminalEnvironmentKind, RawValuesMatchExactlyAndListInOrder)
{
    // Both the members and their order are compared, so adding or moving a case changes the
    // result.
    EXPECT_EQ(allCases<TerminalEnvironmentKind>(),
              (QList{TerminalEnvironmentKind::local, TerminalEnvironmentKind::development,
                     TerminalEnvironmentKind::staging, TerminalEnvironmentKind::production}));
    EXPECT_EQ(fromRawValue<TerminalEnvironmentKind>("production"), TerminalEnvironmentKind::production);
    EXPECT_FALSE(fromRawValue<TerminalEnvironmentKind>("Production"));
    EXPECT_EQ(allCases<SSHSafetyConfirmationPolicy>(),
              (QList{SSHSafetyConfirmationPolicy::inherit, SSHSafetyConfirmationPolicy::forceConfirm,
                     SSHSafetyConfirmationPolicy::disableConfirmations}));
    EXPECT_FALSE(fromRawValue<SSHSafetyConfirmationPolicy>("force_confirm"));
    EXPECT_FALSE(fromRawValue<SSHSafetyConfirmationPolicy>("forceconfirm"));
}

TEST(SSHSafetyConfirmationPolicy, EffectiveSettingOverridesTheGlobalOne)
{
    using Policy = SSHSafetyConfirmationPolicy;
    // Running with both global values shows that inherit follows the setting and that the other
    // two policies ignore it.
    for (const bool global : {false, true}) {
        EXPECT_EQ(effectiveSetting(Policy::inherit, global), global);
        EXPECT_TRUE(effectiveSetting(Policy::forceConfirm, global));
        EXPECT_FALSE(effectiveSetting(Policy::disableConfirmations, global));
    }
}

// Keys built from raw values escape the string-table check of literal keys.
TEST(SSHEnumerationTexts, EveryCaseHasItsLocalizedTexts)
{
    // A text still equal to its key counts as missing from the string table. The keys are rebuilt
    // from the raw value, so renaming a raw value also calls for new table entries.
    for (const TerminalEnvironmentKind kind : allCases<TerminalEnvironmentKind>()) {
        EXPECT_NE(localizedName(kind), "environment." + rawValue(kind) + ".name");
        EXPECT_NE(shortName(kind), "environment." + rawValue(kind) + ".short");
    }
    for (const SSHSafetyConfirmationPolicy policy : allCases<SSHSafetyConfirmationPolicy>()) {
        EXPECT_FALSE(localizedName(policy).startsWith("ssh.safety_policy.")) << rawValue(policy).toStdString();
        EXPECT_FALSE(localizedSummary(policy).startsWith("ssh.safety_policy.")) << rawValue(policy).toStdString();
    }
    for (const SSHPortForwardKind kind : allCases<SSHPortForwardKind>())
        EXPECT_FALSE(localizedName(kind).startsWith("ssh.port_forward.kind.")) << rawValue(kind).toStdString();
}

}  // namespace

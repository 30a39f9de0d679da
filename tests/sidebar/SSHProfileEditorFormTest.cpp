/*
 * Checks how an SSH profile is turned into editable text and back. fromProfile fills the form,
 * each test changes some of its public fields, and editedProfile reads the fields into a profile
 * again, which normalized then cleans and clamps. The form and that cleaning are kept apart on
 * purpose: an odd number passes through the form as it was typed and is brought into range
 * afterwards. canSave, refusal and forwardTextYieldsNothing are questions about the current
 * fields, so they can be asked again after each change. The parameterised suite at the end puts
 * one bad value at a time into an otherwise accepted form.
 */
#include "sidebar/SSHProfileEditorForm.h"

#include "SidebarTestPrinters.h"

#include <gtest/gtest.h>

namespace {

// The numbers, switches, environment and policy here all differ from what a new profile opens
// with, such as 45 seconds against 30 or staging against development. A field that the form lost
// would come back as its default and show up in the comparison. A field added to the profile needs
// a value here that is not its default, or the round trip can't notice its loss.
SSHConnectionProfile richProfile()
{
    SSHConnectionProfile profile;
    profile.name = QStringLiteral("db-primary");
    profile.host = QStringLiteral("10.0.4.12");
    profile.user = QStringLiteral("postgres");
    profile.port = 2200;
    profile.identityFiles = {QStringLiteral("~/.ssh/db"), QStringLiteral("~/.ssh/backup")};
    // The first hop fills each part, with option lines that the hop text has no place for. The
    // second has neither name nor user, which gives the shortest written form.
    profile.jumpHosts = {{QUuid::createUuid(), "bastion", "bastion.example", "ops", 22, {"~/.ssh/ops"},
                          {"StrictHostKeyChecking yes", "UserKnownHostsFile ~/.ssh/ops_known_hosts"}},
                         {QUuid::createUuid(), "", "inner", "", 2222, {}, {}}};
    // One forward without a bind host and one with it, the latter dynamic and so without a
    // destination: empty strings and port 0 stand for the absent parts.
    profile.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::local, "", 5432, "127.0.0.1", 5432},
                            {QUuid::createUuid(), SSHPortForwardKind::dynamic, "127.0.0.1", 1080, "", 0}};
    profile.extraOptions = {QStringLiteral("Compression yes")};
    profile.startupCommands = {QStringLiteral("cd /srv"), QStringLiteral("ls")};
    profile.keepAliveEnabled = false;
    profile.keepAliveIntervalSeconds = 45;
    profile.keepAliveCountMax = 4;
    profile.connectionReuseEnabled = false;
    profile.connectionReusePersistMinutes = 20;
    profile.automaticReconnectEnabled = false;
    profile.automaticReconnectAttempts = 5;
    profile.automaticReconnectDelaySeconds = 7;
    profile.remoteShellIntegrationEnabled = false;
    profile.isFavorite = true;
    profile.lastConnectedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    profile.connectionOpenCount = 9;
    profile.environment = TerminalEnvironmentKind::staging;
    profile.safetyPolicy = SSHSafetyConfirmationPolicy::disableConfirmations;
    profile.groupName = QStringLiteral("Databases");
    profile.tags = {QStringLiteral("db"), QStringLiteral("eu")};
    return profile;
}

// Hops and forwards get fresh identifiers on every save; everything else must come back.
SSHConnectionProfile withoutListIDs(SSHConnectionProfile profile)
{
    // The profile was taken by value, so clearing identifiers here leaves the caller's copy as it
    // was.
    for (SSHJumpHost &hop : profile.jumpHosts)
        hop.id = QUuid();
    for (SSHPortForward &forward : profile.portForwards)
        forward.id = QUuid();
    return profile;
}

TEST(SSHProfileEditorForm, ANewProfileOpensWithTheDefaults)
{
    const SSHProfileEditorForm form = SSHProfileEditorForm::fromProfile(SSHConnectionProfile());
    EXPECT_TRUE(form.name.isEmpty() && form.groupName.isEmpty() && form.tagsText.isEmpty() && form.host.isEmpty()
                && form.user.isEmpty());
    // The numbers are held as text, so a half-typed or unreadable entry can stay in the form until
    // it is read.
    EXPECT_EQ(form.portText, "22");
    EXPECT_TRUE(form.identityText.isEmpty() && form.jumpText.isEmpty() && form.portForwardText.isEmpty()
                && form.optionText.isEmpty() && form.startupText.isEmpty());
    EXPECT_TRUE(form.keepAliveEnabled);
    EXPECT_EQ(form.keepAliveIntervalText, "30");
    EXPECT_EQ(form.keepAliveCountText, "6");
    EXPECT_TRUE(form.connectionReuseEnabled);
    EXPECT_EQ(form.connectionReusePersistText, "10");
    EXPECT_TRUE(form.automaticReconnectEnabled);
    EXPECT_EQ(form.automaticReconnectAttemptsText, "3");
    EXPECT_EQ(form.automaticReconnectDelayText, "3");
    EXPECT_TRUE(form.remoteShellIntegrationEnabled);
    EXPECT_EQ(form.environment, TerminalEnvironmentKind::development);
    EXPECT_EQ(form.safetyPolicy, SSHSafetyConfirmationPolicy::inherit);
    // The defaults fill everything but the host, and a missing host alone keeps Save off.
    EXPECT_FALSE(form.canSave());
}

TEST(SSHProfileEditorForm, OpeningAndSavingUnchangedKeepsEveryField)
{
    const SSHConnectionProfile profile = richProfile();
    const SSHProfileEditorForm form = SSHProfileEditorForm::fromProfile(profile);
    EXPECT_EQ(form.tagsText, "db, eu");
    // A hop is written name|user@host:port|keys. Without a name the first part is left out
    // altogether, and without a user the bare @ remains, so the second hop becomes "@inner:2222|"
    // with an empty key part.
    EXPECT_EQ(form.jumpText, "bastion|ops@bastion.example:22|~/.ssh/ops\n@inner:2222|");
    EXPECT_EQ(form.portForwardText, "local|5432|127.0.0.1:5432\ndynamic|127.0.0.1:1080");
    // In the order ssh offers them.
    EXPECT_EQ(form.identityText, "~/.ssh/db\n~/.ssh/backup");
    // Both sides of the comparison are cleaned, so a difference that cleaning itself makes is not
    // taken for a loss in the form.
    const SSHConnectionProfile saved = form.editedProfile().normalized();
    EXPECT_EQ(withoutListIDs(saved), withoutListIDs(profile.normalized()));
    // The favourite mark and the history have no control and come through as they were.
    EXPECT_TRUE(saved.isFavorite);
    EXPECT_EQ(saved.lastConnectedAt, profile.lastConnectedAt);
    EXPECT_EQ(saved.connectionOpenCount, 9);
}

// A hop's own option lines (an import's) have no field; they stay with the hop while its line
// names the same host, user and port, and leave with it when the line names another host.
TEST(SSHProfileEditorForm, AHopKeepsItsOwnOptionsUntilItsLineNamesAnotherHost)
{
    const SSHConnectionProfile profile = richProfile();
    SSHProfileEditorForm form = SSHProfileEditorForm::fromProfile(profile);
    form.name = QStringLiteral("db-primary-renamed");
    // The two lines swap places. The options must then follow the bastion by its target, as
    // matching by position would hand them to "inner".
    form.jumpText = QStringLiteral("@inner:2222|\nbastion|ops@bastion.example:22|~/.ssh/ops");
    QList<SSHJumpHost> hops = form.editedProfile().normalized().jumpHosts;
    ASSERT_EQ(hops.size(), 2);
    // The recognised hop keeps its identifier as well as its options, although it moved from first
    // to second.
    EXPECT_EQ(hops.at(1).id, profile.jumpHosts.at(0).id);
    EXPECT_EQ(hops.at(1).extraOptions, profile.jumpHosts.at(0).normalized().extraOptions);
    EXPECT_TRUE(hops.at(0).extraOptions.isEmpty());

    // Name, user, port and key stay the same and the host alone changes, so the host by itself is
    // enough to end the match.
    form.jumpText = QStringLiteral("bastion|ops@other.example:22|~/.ssh/ops");
    hops = form.editedProfile().normalized().jumpHosts;
    ASSERT_EQ(hops.size(), 1);
    EXPECT_TRUE(hops.at(0).extraOptions.isEmpty());
}

// An unreadable number falls back to the default of a new profile, not to the value the profile
// had: the interval was 45 and "often" gives 30, the count was 4 and an empty text gives 6.
TEST(SSHProfileEditorForm, NumbersThatDoNotReadTakeTheirFallbacksAndAreNotClampedHere)
{
    SSHProfileEditorForm form = SSHProfileEditorForm::fromProfile(richProfile());
    // A minus sign reads as part of a number, so this is -5 and no fallback applies.
    form.portText = QStringLiteral("-5");
    form.keepAliveEnabled = false;
    form.keepAliveIntervalText = QStringLiteral("often");
    form.keepAliveCountText = QString();
    form.connectionReusePersistText = QStringLiteral("+");
    // Twenty digits are more than 64 bits hold. That counts as unreadable and gives the fallback
    // 3, not a wrapped or cut-off number.
    form.automaticReconnectAttemptsText = QStringLiteral("99999999999999999999");
    form.automaticReconnectDelayText = QStringLiteral(" 500 ");
    const SSHConnectionProfile edited = form.editedProfile();
    EXPECT_EQ(edited.port, -5);
    EXPECT_FALSE(edited.keepAliveEnabled);
    EXPECT_EQ(edited.keepAliveIntervalSeconds, 30);
    EXPECT_EQ(edited.keepAliveCountMax, 6);
    EXPECT_EQ(edited.connectionReusePersistMinutes, 10);
    EXPECT_EQ(edited.automaticReconnectAttempts, 3);
    EXPECT_EQ(edited.automaticReconnectDelaySeconds, 500);
    // The store's cleaning clamps them.
    EXPECT_EQ(edited.normalized().port, 1);
    // " 500 " is read without its blanks as 500, and cleaning then lowers it to the upper bound of
    // 120.
    EXPECT_EQ(edited.normalized().automaticReconnectDelaySeconds, 120);
    form.portText = QStringLiteral("70000");
    EXPECT_EQ(form.editedProfile().normalized().port, 65535);
}

// The policy changes as a side effect of setEnvironment, and just from inherit to forceConfirm.
// Once changed it no longer inherits, so going on to staging finds nothing to take back.
TEST(SSHProfileEditorForm, ProductionAsksForConfirmationOnlyWhenThePolicyInherits)
{
    SSHProfileEditorForm form = SSHProfileEditorForm::fromProfile(SSHConnectionProfile());
    form.setEnvironment(TerminalEnvironmentKind::production);
    EXPECT_EQ(form.safetyPolicy, SSHSafetyConfirmationPolicy::forceConfirm);
    form.setEnvironment(TerminalEnvironmentKind::staging);
    EXPECT_EQ(form.safetyPolicy, SSHSafetyConfirmationPolicy::forceConfirm) << "leaving production undoes nothing";

    // Set on the field directly, as a choice of the user's own; the move to production must not
    // override it.
    form.safetyPolicy = SSHSafetyConfirmationPolicy::disableConfirmations;
    form.setEnvironment(TerminalEnvironmentKind::production);
    EXPECT_EQ(form.safetyPolicy, SSHSafetyConfirmationPolicy::disableConfirmations);
}

// Blanks and tabs count as no host, while blanks around a real one do no harm.
TEST(SSHProfileEditorForm, SaveNeedsAHostBesidesBlanks)
{
    SSHProfileEditorForm form = SSHProfileEditorForm::fromProfile(SSHConnectionProfile());
    form.host = QStringLiteral(" \t ");
    EXPECT_FALSE(form.canSave());
    form.host = QStringLiteral(" a ");
    EXPECT_TRUE(form.canSave());
}

struct RefusalCase {
    const char *description;
    // A pointer to a member lets one test body write into whichever text field the row names.
    QString SSHProfileEditorForm::*field;
    const char *value;
};

// GoogleTest finds this by the type's namespace, so it has to stand beside RefusalCase. It prints
// the description, which keeps the raw control characters out of the test output.
void PrintTo(const RefusalCase &row, std::ostream *out) { *out << row.description; }

class Refusal : public ::testing::TestWithParam<RefusalCase>
{
};

// Values that would break the generated configuration file are refused, never written.
TEST_P(Refusal, RefusesControlCharactersInValuesWrittenToTheConfiguration)
{
    // The untouched form is accepted first, so the refusal that follows can come from nothing but
    // the one replaced field.
    SSHProfileEditorForm form = SSHProfileEditorForm::fromProfile(richProfile());
    EXPECT_FALSE(form.refusal());
    form.*(GetParam().field) = QString::fromUtf8(GetParam().value);
    const std::optional<SSHConfigError> refusal = form.refusal();
    // Asserted, not just expected, because the next lines look inside the optional.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, SSHConfigError::Kind::unsafeValue);
    EXPECT_FALSE(refusal->localizedDescription().isEmpty());
}

// The control characters sit inside the values, where trimming would not remove them, and 0x7f
// shows that the range does not end below the space. A \x escape takes in all hex digits that
// follow it, so in a new row the next character must not be one, or the literal has to be split.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(RefusalCase{"escape in the host", &SSHProfileEditorForm::host, "db\x1b[2Jhost"},
                      RefusalCase{"tab inside the user", &SSHProfileEditorForm::user, "post\tgres"},
                      RefusalCase{"bell in an identity path", &SSHProfileEditorForm::identityText, "~/.ssh/k\aey"},
                      RefusalCase{"control character in a hop", &SSHProfileEditorForm::jumpText, "gw\x01x"},
                      RefusalCase{"control character in a forward's host", &SSHProfileEditorForm::portForwardText,
                                  "local|8080|db\x7f:5432"}));

// The flag needs text that yields no forward. An empty field is not flagged, "remote|9000" lacks a
// destination and "local|0|db:80" has port 0, so those two lines together are. One readable line
// clears it, though the two bad ones are still in the text.
TEST(SSHProfileEditorForm, AForwardTextWithoutAnyForwardIsFlagged)
{
    SSHProfileEditorForm form = SSHProfileEditorForm::fromProfile(SSHConnectionProfile());
    EXPECT_FALSE(form.forwardTextYieldsNothing());
    form.portForwardText = QStringLiteral("remote|9000\nlocal|0|db:80");
    EXPECT_TRUE(form.forwardTextYieldsNothing());
    form.portForwardText += QStringLiteral("\nlocal|8080|db:80");
    EXPECT_FALSE(form.forwardTextYieldsNothing());
    EXPECT_EQ(form.editedProfile().portForwards.size(), 1);
}

}  // namespace

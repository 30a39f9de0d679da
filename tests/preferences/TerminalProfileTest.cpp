/*
 * Pins down the profile value type: its JSON form, its clean-up rules, and the text names of its
 * shell and prompt choices. Reading is lenient about missing, null and unknown keys but strict
 * about wrong values, where one bad field refuses the record. Normalizing works on a copy and
 * settles which texts count as blank, and the checks on launch settings and display names treat
 * blank input in the same way. The raw names of the choices are also what the JSON holds, so the
 * tests for both belong together.
 */
#include "platform/L10n.h"
#include "preferences/TerminalProfile.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonObject parseObject(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    // A mistyped literal would yield an empty object, which fromJson accepts as a profile full of
    // defaults, so the parse is checked here. EXPECT is used because ASSERT cannot appear in a
    // function that returns a value.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

// Every field differs from its default, so a skipped one shows up. The sortIndex is the largest
// qint64; going through a double would round it to 2^63, one too many. "futureKey" stands for a
// key the reader does not know.
const char *const fullProfileJson = R"({
    "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "Work", "shell": "custom",
    "customShellPath": "/usr/bin/nu", "promptStyle": "twoLine", "customPrompt": "$ ",
    "environment": {"EDITOR": "vim", "LANG": "C.UTF-8"}, "startupCommands": ["cd src", "ls"],
    "workingDirectory": "~/src", "isDefault": true, "isFavorite": true,
    "sortIndex": 9223372036854775807, "futureKey": [1, 2]})";

TEST(TerminalProfileJson, ReadsEveryFieldAndIgnoresUnknownKeys)
{
    const std::optional<TerminalProfile> profile = TerminalProfile::fromJson(parseObject(fullProfileJson));
    ASSERT_TRUE(profile);
    // Compared as QUuid values, so the lower-case id in the JSON equals the upper-case one here;
    // writing turns it to upper case.
    EXPECT_EQ(profile->id, QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_EQ(profile->name, "Work");
    EXPECT_EQ(profile->shell, ProfileShellKind::custom);
    EXPECT_EQ(profile->customShellPath, "/usr/bin/nu");
    EXPECT_EQ(profile->promptStyle, PromptStyle::twoLine);
    EXPECT_EQ(profile->customPrompt, "$ ");
    EXPECT_EQ(profile->environment, (QMap<QString, QString>{{"EDITOR", "vim"}, {"LANG", "C.UTF-8"}}));
    EXPECT_EQ(profile->startupCommands, (QStringList{"cd src", "ls"}));
    EXPECT_EQ(profile->workingDirectory, "~/src");
    EXPECT_TRUE(profile->isDefault);
    EXPECT_TRUE(profile->isFavorite);
    EXPECT_EQ(profile->sortIndex, std::numeric_limits<qint64>::max());
}

TEST(TerminalProfileJson, WritesAllTwelveKeysAndReadsItselfBack)
{
    TerminalProfile profile;
    const QJsonObject json = profile.toJson();
    // Fields at their default values are written too. A newly added field has to raise this count.
    EXPECT_EQ(json.size(), 12);
    EXPECT_EQ(json.value("id").toString(), profile.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(json.value("environment").isObject());
    EXPECT_TRUE(json.value("startupCommands").isArray());
    EXPECT_TRUE(json.value("isDefault").isBool());
    EXPECT_EQ(json.value("shell").toString(), "login");
    EXPECT_EQ(json.value("promptStyle").toString(), "system");

    const TerminalProfile full = *TerminalProfile::fromJson(parseObject(fullProfileJson));
    // Goes through actual bytes rather than the QJsonObject alone, so number and text formatting
    // are covered, including the largest sortIndex.
    const QByteArray compact = QJsonDocument(full.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(TerminalProfile::fromJson(QJsonDocument::fromJson(compact).object()), full);
}

TEST(TerminalProfileJson, AbsentAndNullKeysTakeTheDefaults)
{
    const std::optional<TerminalProfile> empty = TerminalProfile::fromJson(QJsonObject{});
    ASSERT_TRUE(empty);
    TerminalProfile expected;
    // A record without an id still receives a non-null one, which need not match that of a freshly
    // built profile. It is copied over so that the comparison covers the remaining fields.
    expected.id = empty->id;
    EXPECT_EQ(*empty, expected);
    EXPECT_FALSE(empty->id.isNull());
    EXPECT_EQ(empty->displayName(), L10n::string("profile.untitled"));

    // An explicit null behaves like a missing key, in contrast to a value of the wrong type, which
    // is refused below.
    const std::optional<TerminalProfile> nulls = TerminalProfile::fromJson(parseObject(
        R"({"id": null, "name": null, "shell": null, "customShellPath": null, "promptStyle": null,
            "customPrompt": null, "environment": null, "startupCommands": null, "workingDirectory": null,
            "isDefault": null, "isFavorite": null, "sortIndex": null})"));
    ASSERT_TRUE(nulls);
    expected.id = nulls->id;
    EXPECT_EQ(*nulls, expected);
}

// Each row makes one field wrong; the whole record must be refused, never defaulted.
class TerminalProfileUnreadable : public ::testing::TestWithParam<const char *>
{
};

TEST_P(TerminalProfileUnreadable, RefusesTheWholeRecord)
{
    QString error;
    // The second argument is optional; when given, it receives a message on refusal.
    EXPECT_FALSE(TerminalProfile::fromJson(parseObject(GetParam()), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Ids need dashes and no braces, and "Zsh" fails because raw values are case-sensitive. Types are
// not converted: "true" is no bool and "3" no number. A sortIndex must be whole and within range,
// which rules out 1.5 and 1e300. One bad entry in a container, such as the 2 in ["ls", 2], refuses
// the whole record.
INSTANTIATE_TEST_SUITE_P(
    WrongValues, TerminalProfileUnreadable,
    ::testing::Values(R"({"id": 42})", R"({"id": "not-a-uuid"})", R"({"id": "{0f8fad5b-d9cb-469f-a165-70867728950e}"})",
                      R"({"id": "0f8fad5bd9cb469fa16570867728950e"})", R"({"name": 7})", R"({"shell": "tcsh"})",
                      R"({"shell": "Zsh"})", R"({"shell": 1})", R"({"customShellPath": false})",
                      R"({"promptStyle": "fancy"})", R"({"customPrompt": []})", R"({"environment": ["A=1"]})",
                      R"({"environment": {"A": 1}})", R"({"startupCommands": "ls"})",
                      R"({"startupCommands": ["ls", 2]})", R"({"workingDirectory": {}})", R"({"isDefault": "true"})",
                      R"({"isFavorite": 1})", R"({"sortIndex": 1.5})", R"({"sortIndex": "3"})",
                      R"({"sortIndex": 1e300})"));

TEST(TerminalProfileJson, RefusesAnElementThatIsNoObject)
{
    // fromJson takes any JSON value, as the elements of a stored array can be of any type.
    EXPECT_FALSE(TerminalProfile::fromJson(QJsonValue(QStringLiteral("profile"))));
    EXPECT_FALSE(TerminalProfile::fromJson(QJsonArray{}));
}

TEST(TerminalProfile, NormalizedTrimsTextsAndDropsUnusableEntries)
{
    TerminalProfile profile;
    profile.name = QStringLiteral(" \n Work\t ");
    profile.customShellPath = QStringLiteral(" /bin/zsh\n");
    profile.customPrompt = QStringLiteral("\t> ");
    profile.workingDirectory = QStringLiteral("  ~/src  ");
    // Keys lose their outer spaces while values stay exactly as typed. Entries go if the key is
    // blank or contains '=', or if the value contains a NUL character, none of which an
    // environment string can express. The line break in "LF\n" is kept, unlike one at the end of a
    // name.
    profile.environment = {{QStringLiteral("  KEY "), QStringLiteral("  spaced value  ")},
                           {QStringLiteral(" "), QStringLiteral("blank key")},
                           {QStringLiteral("A=B"), QStringLiteral("equals in key")},
                           {QStringLiteral("NUL"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")},
                           {QStringLiteral("LF\n"), QStringLiteral("kept")}};
    // Outer spaces are removed and blank commands dropped, but the line break after "echo"
    // survives, so commands are trimmed less thoroughly than the name or shell path.
    profile.startupCommands = {QStringLiteral(" \t "), QStringLiteral("  ls  "), QStringLiteral("echo\n"),
                               QStringLiteral("")};
    profile.sortIndex = 4;
    profile.isFavorite = true;

    // Returns a cleaned copy and carries over fields that are not text, such as the id, index and
    // favourite flag.
    const TerminalProfile clean = profile.normalized();
    EXPECT_EQ(clean.name, "Work");
    EXPECT_EQ(clean.customShellPath, "/bin/zsh");
    EXPECT_EQ(clean.customPrompt, ">");
    EXPECT_EQ(clean.workingDirectory, "~/src");
    EXPECT_EQ(clean.environment, (QMap<QString, QString>{{"KEY", "  spaced value  "}, {"LF\n", "kept"}}));
    EXPECT_EQ(clean.startupCommands, (QStringList{"ls", "echo\n"}));
    EXPECT_EQ(clean.id, profile.id);
    EXPECT_EQ(clean.sortIndex, 4);
    EXPECT_TRUE(clean.isFavorite);
    EXPECT_EQ(profile.name, " \n Work\t ") << "the profile itself must not change";
}

// One edit to a plain profile and the expected answer. The edit is a plain function pointer, so
// its lambda must not capture anything.
struct LaunchCase {
    const char *label;
    void (*change)(TerminalProfile &);
    bool usesDefault;
};

void PrintTo(const LaunchCase &row, std::ostream *out) { *out << row.label; }

class DefaultLaunchSettings : public ::testing::TestWithParam<LaunchCase>
{
};

TEST_P(DefaultLaunchSettings, OnlyShellPromptEnvironmentStartupAndFolderCount)
{
    TerminalProfile profile;
    GetParam().change(profile);
    EXPECT_EQ(profile.usesDefaultLaunchSettings(), GetParam().usesDefault);
}

// The true rows hold settings without effect on a launch. A custom path or prompt is ignored while
// shell and promptStyle are not custom, and blank keys, commands and folders count as absent. In
// the false rows a single real change is enough; the variable "A" counts even with an empty value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultLaunchSettings,
    ::testing::Values(
        LaunchCase{"plain", [](TerminalProfile &) {}, true},
        LaunchCase{"custom texts and a blank environment key",
                   [](TerminalProfile &p) {
                       p.customShellPath = "/bin/fish";
                       p.customPrompt = "%";
                       p.environment = {{" ", "x"}};
                       p.name = "Named";
                       p.isFavorite = true;
                       p.sortIndex = 3;
                   },
                   true},
        LaunchCase{"blank startup command and blank folder",
                   [](TerminalProfile &p) {
                       p.startupCommands = {" \t"};
                       p.workingDirectory = "  ";
                   },
                   true},
        LaunchCase{"minimal prompt", [](TerminalProfile &p) { p.promptStyle = PromptStyle::minimal; }, false},
        LaunchCase{"zsh", [](TerminalProfile &p) { p.shell = ProfileShellKind::zsh; }, false},
        LaunchCase{"environment", [](TerminalProfile &p) { p.environment = {{"A", ""}}; }, false},
        LaunchCase{"startup command", [](TerminalProfile &p) { p.startupCommands = {"ls"}; }, false},
        LaunchCase{"working directory", [](TerminalProfile &p) { p.workingDirectory = "/tmp"; }, false}));

TEST(TerminalProfile, DisplayNameFallsBackToUntitledForBlankNames)
{
    TerminalProfile profile;
    // Trimming leaves nothing of this name, so the localized fallback is used; a name with visible
    // text is shown trimmed instead.
    profile.name = QStringLiteral(" \n ");
    EXPECT_EQ(profile.displayName(), L10n::string("profile.untitled"));
    EXPECT_NE(profile.displayName(), "profile.untitled") << "the string table must hold the key";
    profile.name = QStringLiteral(" Ops ");
    EXPECT_EQ(profile.displayName(), "Ops");
}

TEST(ProfileChoices, RawValuesRoundTripExactly)
{
    QStringList shells;
    for (ProfileShellKind kind : allCases<ProfileShellKind>()) {
        shells << rawValue(kind);
        EXPECT_EQ(fromRawValue<ProfileShellKind>(rawValue(kind)), kind);
    }
    // Fixes both the spelling and the order of allCases. The spelling is what saved profiles
    // contain, so renaming a value would make existing records unreadable.
    EXPECT_EQ(shells, (QStringList{"login", "zsh", "bash", "fish", "custom"}));
    QStringList styles;
    for (PromptStyle style : allCases<PromptStyle>()) {
        styles << rawValue(style);
        EXPECT_EQ(fromRawValue<PromptStyle>(rawValue(style)), style);
    }
    EXPECT_EQ(styles, (QStringList{"system", "minimal", "path", "git", "twoLine", "custom"}));
    // Lookup is exact: a different capital or an empty string gives no value, with no fallback to
    // a default.
    EXPECT_FALSE(fromRawValue<PromptStyle>("TwoLine"));
    EXPECT_FALSE(fromRawValue<ProfileShellKind>(""));
    // The key is a fixed prefix plus the raw value, so a new choice also needs a matching entry in
    // the string table.
    EXPECT_EQ(titleKey(PromptStyle::twoLine), "profile.prompt.twoLine");
    EXPECT_EQ(titleKey(ProfileShellKind::fish), "profile.shell.fish");
}

}  // namespace

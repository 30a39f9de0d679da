/*
 * Checks the text rules that decide whether a command is learned and how it is labelled, without
 * an index or stored records. Each table feeds one parameterized test, which compares a function's
 * answer with the row. The eligibility table can also change a block built by finished(), because
 * a refusal can come from how the command ran as well as from its text. Rows named by index become
 * Case0, Case1 and so on, so a row put in the middle renames those after it.
 */
#include "intelligence/LearnedCommandClassifier.h"
#include "intelligence/LearnedCommandEligibility.h"
#include "intelligence/LearnedCommandRecord.h"

#include "IntelligenceTestPrinters.h"
#include "LearnedCommandFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace LearnedCommandFixtures;
using C = LearnedCommandCategory;

struct ClassifyCase {
    const char *command;
    const char *executable;
    C category;
};

void PrintTo(const ClassifyCase &row, std::ostream *out) { *out << "'" << row.command << "'"; }

class Classification : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(Classification, NamesTheProgramAndItsKindOfWork)
{
    const ClassifyCase &row = GetParam();
    const QString command = QString::fromUtf8(row.command);
    EXPECT_EQ(LearnedCommandClassifier::executableName(command), QString::fromUtf8(row.executable));
    EXPECT_EQ(rawValue(LearnedCommandClassifier::classify(command)), rawValue(row.category));
}

// Lower-case sudo and its options are skipped, so sudo -E npm run build is npm; if nothing follows
// the options, the name is sudo itself. SUDO ls is not unwrapped and names sudo. A path is cut
// from the first word but kept after sudo, so /usr/bin/docker is expected there and classified as
// custom. The words after the program can decide the category, as in cargo test and cargo run, but
// git stays git even in git deploy.
INSTANTIATE_TEST_SUITE_P(
    Commands, Classification,
    ::testing::Values(ClassifyCase{"sudo -E npm run build", "npm", C::build},
                      ClassifyCase{"sudo", "sudo", C::custom},
                      ClassifyCase{"sudo -i -u", "sudo", C::custom},
                      ClassifyCase{"SUDO ls", "sudo", C::custom},
                      ClassifyCase{"sudo /usr/bin/Docker ps", "/usr/bin/docker", C::custom},
                      ClassifyCase{"/usr/local/bin/Cargo test", "cargo", C::test},
                      ClassifyCase{"cargo run", "cargo", C::development},
                      ClassifyCase{"xcodebuild -scheme App", "xcodebuild", C::build},
                      ClassifyCase{"npm run spec", "npm", C::test},
                      // " test" is a plain substring test: a no-break space before the word does not count.
                      ClassifyCase{"go\u00A0test ./...", "go", C::development},
                      ClassifyCase{"./deploy.sh staging", "deploy.sh", C::deploy},
                      ClassifyCase{"git push origin", "git", C::git},
                      ClassifyCase{"git deploy", "git", C::git},
                      ClassifyCase{"kubectl get pods", "kubectl", C::service},
                      ClassifyCase{"helm upgrade app", "helm", C::deploy},
                      ClassifyCase{"psql -c 'select 1'", "psql", C::database},
                      ClassifyCase{"ls -la", "ls", C::custom},
                      ClassifyCase{"ps aux", "ps", C::system},
                      ClassifyCase{"dig localhost", "dig", C::network},
                      ClassifyCase{"   ", "", C::custom}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(LearnedCommandCategory, RawValuesAreExactAndLabelsLocalized)
{
    // The classification table above uses each of the ten, so a new category should get a row
    // there as well as a new count here.
    EXPECT_EQ(allCases<C>().size(), 10);
    EXPECT_EQ(fromRawValue<C>(QStringLiteral("build")), C::build);
    // Lookup is exact in case and gives an empty optional for an unknown word instead of falling
    // back to custom.
    EXPECT_FALSE(fromRawValue<C>(QStringLiteral("Build")).has_value());
    EXPECT_FALSE(fromRawValue<C>(QStringLiteral("other")).has_value());
    for (const C category : allCases<C>())
        EXPECT_FALSE(LearnedCommandCategories::label(category).startsWith(QStringLiteral("learned_command.")));
    EXPECT_EQ(LearnedCommandCategories::systemImage(C::git), QStringLiteral("arrow.triangle.branch"));
}

// What a row changes in the finished block before the check; with none, only the command's text
// can cause a refusal.
enum class Change { none, running, lowConfidence, interactive };

struct EligibilityCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    QString command;
    Change change;
    bool eligible;
};

void PrintTo(const EligibilityCase &row, std::ostream *out) { *out << row.name; }

class Eligibility : public ::testing::TestWithParam<EligibilityCase>
{
};

TEST_P(Eligibility, RefusesWhatMustNotBeOffered)
{
    const EligibilityCase &row = GetParam();
    TerminalCommandBlock block = finished(row.command);
    switch (row.change) {
    case Change::none: break;
    // A block without an end time counts as still running, even though its exit code is still set.
    case Change::running: block.endedAt.reset(); break;
    case Change::lowConfidence: block.commandStartSource = TerminalCommandStartSource::unknown; break;
    case Change::interactive: block.isInteractive = true; break;
    }
    EXPECT_EQ(LearnedCommandEligibility::isEligible(block), row.eligible);
}

// Line breaks count only inside the command: the CR LF after make test does no harm, while one
// between make and test refuses it, as do U+2028 and U+0085. Programs are matched as whole words,
// so cd src is refused and cdk synth is not. An editor is also found behind sudo. git log stays
// eligible although git may open a pager, since the command itself names none.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Eligibility,
    ::testing::Values(EligibilityCase{"Plain", QStringLiteral("  make test\r\n"), Change::none, true},
                      EligibilityCase{"Blank", QStringLiteral(" \t\n"), Change::none, false},
                      EligibilityCase{"Running", QStringLiteral("make test"), Change::running, false},
                      EligibilityCase{"LowConfidence", QStringLiteral("make test"), Change::lowConfidence, false},
                      EligibilityCase{"Interactive", QStringLiteral("make test"), Change::interactive, false},
                      EligibilityCase{"TwoLines", QStringLiteral("make\r\ntest"), Change::none, false},
                      EligibilityCase{"LineSeparator", QStringLiteral("echo a\u2028b"), Change::none, false},
                      EligibilityCase{"NextLine", QStringLiteral("echo a\u0085b"), Change::none, false},
                      EligibilityCase{"SensitiveText", QStringLiteral("curl -H 'Authorization: Bearer abc' x"),
                                      Change::none, false},
                      EligibilityCase{"SecretAssignment", QStringLiteral("export ACCESS_KEY=abc"), Change::none, false},
                      EligibilityCase{"Dangerous", QStringLiteral("rm -rf /tmp/x"), Change::none, false},
                      EligibilityCase{"ChangeDirectory", QStringLiteral("cd src"), Change::none, false},
                      EligibilityCase{"NotChangeDirectory", QStringLiteral("cdk synth"), Change::none, true},
                      EligibilityCase{"SwitchUser", QStringLiteral("su root"), Change::none, false},
                      EligibilityCase{"RootShell", QStringLiteral("sudo -s"), Change::none, false},
                      EligibilityCase{"Clear", QStringLiteral("clear"), Change::none, false},
                      EligibilityCase{"Editor", QStringLiteral("vim notes.txt"), Change::none, false},
                      EligibilityCase{"EditorAsRoot", QStringLiteral("sudo vim /etc/hosts"), Change::none, false},
                      EligibilityCase{"Pager", QStringLiteral("less log.txt"), Change::none, false},
                      EligibilityCase{"GitPager", QStringLiteral("git log"), Change::none, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct TextCase {
    const char *text;
    bool expected;
};

void PrintTo(const TextCase &row, std::ostream *out) { *out << "'" << row.text << "'"; }

class SecretAssignment : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(SecretAssignment, MatchesTheNameOnlyAtAWordStart)
{
    EXPECT_EQ(LearnedCommandEligibility::containsSecretAssignment(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Case is ignored. The name has to begin at a word start, which the semicolon in a=1;password=2
// provides but the underscore in DB_PASSWORD does not. Only blanks may stand between the name and
// the equals sign, so token   = x matches and token2=x does not.
INSTANTIATE_TEST_SUITE_P(Texts, SecretAssignment,
                         ::testing::Values(TextCase{"export Api_Key=x", true}, TextCase{"token   = x", true},
                                           TextCase{"a=1;password=2", true}, TextCase{"DB_PASSWORD=x", false},
                                           TextCase{"MYAPI_KEY=x", false}, TextCase{"token2=x", false},
                                           TextCase{"echo token", false}),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

class ShellControl : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ShellControl, KnowsCommandsThatOnlyMoveTheShell)
{
    EXPECT_EQ(LearnedCommandEligibility::isShellControlCommand(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// cd matches alone and with arguments, in upper case too, but popd only as the whole command,
// hence popd x is expected false. sudo -i matches, while sudo -s followed by more options does
// not. sshd and cdk show that a longer program name is not taken for ssh or cd.
INSTANTIATE_TEST_SUITE_P(Texts, ShellControl,
                         ::testing::Values(TextCase{"cd", true}, TextCase{"CD ..", true}, TextCase{"popd", true},
                                           TextCase{"ssh host", true}, TextCase{"sudo -i", true},
                                           TextCase{"logout", true}, TextCase{"cdk synth", false},
                                           TextCase{"sshd -t", false}, TextCase{"popd x", false},
                                           TextCase{"sudo -s -u x", false}),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(LearnedCommandText, NormalisesOnlyLineEndsAndOuterBlanks)
{
    // The line end counts as an outer blank and disappears, while a CR LF inside the text becomes
    // a single LF in the next check.
    EXPECT_EQ(normalizedLearnedCommandText(QStringLiteral("  make test\r\n")), QStringLiteral("make test"));
    EXPECT_EQ(normalizedLearnedCommandText(QStringLiteral("a\r\nb  'C  d'")), QStringLiteral("a\nb  'C  d'"));
    // Unicode blanks are trimmed as well, here an ideographic space and a no-break space.
    EXPECT_EQ(normalizedLearnedCommandText(QStringLiteral("\u3000ls\u00A0")), QStringLiteral("ls"));
}

}  // namespace

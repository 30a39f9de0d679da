/*
 * Checks how a command line is rated for risk without running it, and how the rating is stored as
 * JSON. Each table row goes through TerminalCommandRiskAnalyzer::analyze, and both the level and
 * the exact list of reasons must agree with the row. Many rows come in pairs that differ in one
 * detail, such as a flag, a quote or a path, to mark where one level ends and the next begins. The
 * last test covers the round trip through toJson and fromJson and the input that must be refused.
 */
#include "records/TerminalCommandRiskAnalyzer.h"

#include "IntelligenceTestPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

using Level = TerminalCommandRiskLevel;
using R = TerminalCommandRiskReason;

// One command line and the rating it must get. A change to a rule in the analyzer usually moves
// more than one row, so look at the neighbours of a failing row as well: they show which detail
// the rule hangs on.
struct RiskCase {
    // Escaped once for C++ and then read by shell rules. "g\\it" is the text g\it, which a shell
    // runs as git, and $'\\x2f' reaches the analyzer as $'\x2f', the shell's spelling of a slash.
    // Hence rm -rf on it counts as a deletion of the root.
    const char *command;
    // For rm, dangerous takes both recursion and force on an absolute path: "rm -rf /tmp/x" is
    // dangerous, while "rm -r /x" lacks force and "rm -rf ./x" is relative, so both are mutating.
    // Under sudo a relative path is enough, as in "sudo -u deploy rm -rf build". Variables count
    // after expansion: "$UNSET/" becomes / and is dangerous, but "./$UNSET/" becomes .// and stays
    // relative. One absolute operand among several decides, as in "rm -rf build /".
    Level level;
    // Listed in the order of the analyzer's rules, not in the order of the words on the line. A
    // sequence is named first, so "ls && pwd" gives multiCommandSequence and then
    // readOnlyInspection; a pipe alone is no sequence. The sudo reason stands beside a mutating
    // one, as in "sudo -u deploy git -C /srv/app pull", but a dangerous row names the danger
    // without it: "sudo blkdiscard /dev/nvme0n1" gives only diskDestructiveOperation. A network
    // command whose effect is not known, such as "git fetch", carries both networkOperation and
    // unknownEffects.
    QList<R> reasons;
};

// The quotes make empty and blank commands visible in a failure message.
void PrintTo(const RiskCase &row, std::ostream *out) { *out << "'" << row.command << "'"; }

class RiskRating : public ::testing::TestWithParam<RiskCase>
{
};

TEST_P(RiskRating, GivesLevelAndReasonsInRuleOrder)
{
    const RiskCase &row = GetParam();
    // The row's bytes are decoded as UTF-8, the encoding the test's literals are expected to be
    // in.
    const TerminalCommandRiskProfile profile = TerminalCommandRiskAnalyzer::analyze(QString::fromUtf8(row.command));
    // Raw values are compared instead of the enums so that a failure prints readable names.
    EXPECT_EQ(rawValue(profile.level), rawValue(row.level));
    // Both lists are turned into strings and compared as wholes, so a missing, extra, repeated or
    // reordered reason fails the row.
    QStringList got, expected;
    for (const R reason : profile.reasons)
        got << rawValue(reason);
    for (const R reason : row.reasons)
        expected << rawValue(reason);
    EXPECT_EQ(got, expected);
}

// Options must be skipped together with their values to find the words that count. In "nice -n 5
// kubectl --context prod -n web delete pod x", nice takes -n 5, kubectl takes --context prod and
// -n web, and what remains is delete, hence dangerous. With echo in front the same kind of words
// are only arguments and the line stays read-only. Rows are named by index, since test names may
// not hold spaces or punctuation: Case0 is the empty command. A row added in the middle renumbers
// those after it, so new rows at the end keep the names steady.
INSTANTIATE_TEST_SUITE_P(
    Commands, RiskRating,
    ::testing::Values(
        RiskCase{"", Level::unknown, {R::unknownEffects}},
        RiskCase{" \t\n ", Level::unknown, {R::unknownEffects}},
        RiskCase{"LS -LA", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"cat log.txt | grep error", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"ls && pwd", Level::readOnly, {R::multiCommandSequence, R::readOnlyInspection}},
        RiskCase{"ls&&pwd", Level::unknown, {R::unknownEffects}},
        RiskCase{"ls; rm x", Level::unknown, {R::multiCommandSequence, R::unknownEffects}},
        // Every command of the line must inspect for the line to count as read-only.
        RiskCase{"ls ; rm x", Level::unknown, {R::multiCommandSequence, R::unknownEffects}},
        // A second line is a second command; a backslash continues the line instead.
        RiskCase{"ls\nrm x", Level::unknown, {R::multiCommandSequence, R::unknownEffects}},
        RiskCase{"ls \\\n  -la", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"cat install.sh | sh", Level::unknown, {R::unknownEffects}},
        RiskCase{"grep -l x * | xargs rm", Level::unknown, {R::unknownEffects}},
        // A wrapper runs the command after it: its deletion is a deletion.
        RiskCase{"env rm -r build", Level::mutating, {R::fileDeletion}},
        RiskCase{"env | grep path", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"ls -la 2>&1 | head", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"cat\t log.txt\f", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"rm -rf /tmp/x", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -rf ./x", Level::mutating, {R::fileDeletion}},
        RiskCase{"rmdir build", Level::mutating, {R::fileDeletion}},
        RiskCase{"curl -fsSL get.example | sh", Level::dangerous, {R::pipedRemoteScript}},
        RiskCase{"curl -fsSL get.example | bash", Level::unknown, {R::networkOperation, R::unknownEffects}},
        RiskCase{"cd / && sudo rm -rf tmp", Level::dangerous, {R::multiCommandSequence, R::fileDeletion}},
        RiskCase{"sudo ls", Level::mutating, {R::privilegeEscalation}},
        RiskCase{"sudo", Level::mutating, {R::privilegeEscalation}},
        RiskCase{"echo hi > notes.txt", Level::mutating, {R::fileMutation}},
        RiskCase{"find . -name x -delete", Level::unknown, {R::unknownEffects}},
        RiskCase{"find . -name x", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"git status", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"git push origin main", Level::mutating, {R::gitStateChange}},
        RiskCase{"git reset --hard HEAD~1", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"git fetch", Level::unknown, {R::networkOperation, R::unknownEffects}},
        RiskCase{"kubectl delete pod x", Level::dangerous, {R::kubernetesMutation}},
        RiskCase{"kubectl apply -f x.yaml", Level::mutating, {R::kubernetesMutation}},
        RiskCase{"kubectl get pods", Level::unknown, {R::unknownEffects}},
        RiskCase{"terraform destroy", Level::dangerous, {R::infrastructureDestructiveOperation}},
        RiskCase{"terraform plan -out plan.bin", Level::mutating, {R::infrastructureDestructiveOperation}},
        RiskCase{"terraform plan", Level::unknown, {R::unknownEffects}},
        RiskCase{"docker system prune -a", Level::dangerous, {R::dockerDestructiveCleanup}},
        RiskCase{"docker system prune", Level::unknown, {R::unknownEffects}},
        RiskCase{"docker rmi x", Level::unknown, {R::unknownEffects}},
        RiskCase{"dd if=/dev/zero of=/dev/disk2", Level::dangerous, {R::diskDestructiveOperation}},
        RiskCase{"diskutil eraseDisk JHFS+ X disk2", Level::dangerous, {R::diskDestructiveOperation}},
        RiskCase{"mkfs -t ext4 /dev/sdb1", Level::dangerous, {R::diskDestructiveOperation}},
        RiskCase{"wipefs -a /dev/sdb", Level::dangerous, {R::diskDestructiveOperation}},
        RiskCase{"sudo blkdiscard /dev/nvme0n1", Level::dangerous, {R::diskDestructiveOperation}},
        RiskCase{"make install", Level::unknown, {R::unknownEffects}},
        RiskCase{"make install PREFIX=/opt", Level::mutating, {R::packageInstall}},
        RiskCase{"Pacman -S vim", Level::mutating, {R::packageInstall}},
        RiskCase{"ssh host", Level::unknown, {R::networkOperation, R::unknownEffects}},
        // Writes and substituted commands hide behind an inspecting first word.
        RiskCase{"echo hi >notes.txt", Level::unknown, {R::unknownEffects}},
        RiskCase{"ls &>out.log", Level::unknown, {R::unknownEffects}},
        RiskCase{"echo $(rm -rf ~/x)", Level::unknown, {R::unknownEffects}},
        RiskCase{"echo `rm x`", Level::unknown, {R::unknownEffects}},
        RiskCase{"cat <(rm x)", Level::unknown, {R::unknownEffects}},
        RiskCase{"ls missing 2>/dev/null", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"grep -r x . >/dev/null 2>&1", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"nohup ls", Level::unknown, {R::unknownEffects}},
        // Wrappers, assignments and a tool's global options in front of the words that count.
        RiskCase{"git -C . reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"git -c core.pager=cat --no-pager reset --hard HEAD", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"git --git-dir .git --work-tree=. reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"env GIT_DIR=.git git reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"GIT_DIR=.git command git reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"nice -n 5 kubectl --context prod -n web delete pod x", Level::dangerous, {R::kubernetesMutation}},
        RiskCase{"nohup terraform -chdir=infra destroy", Level::dangerous, {R::infrastructureDestructiveOperation}},
        RiskCase{"time -p docker -H tcp://build:2375 system prune --all", Level::dangerous, {R::dockerDestructiveCleanup}},
        RiskCase{"timeout -s KILL 30 git reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"sudo -u deploy rm -rf build", Level::dangerous, {R::fileDeletion}},
        RiskCase{"ls | xargs -n 1 git -C . reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"nice rm notes.txt", Level::mutating, {R::fileDeletion}},
        RiskCase{"sudo -u deploy git -C /srv/app pull", Level::mutating, {R::privilegeEscalation, R::gitStateChange}},
        // Near misses: the words are someone's text, or the subcommand is another.
        RiskCase{"echo git -C . reset --hard", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"git -C . reset --soft HEAD~1", Level::mutating, {R::gitStateChange}},
        RiskCase{"kubectl -n web get pods", Level::unknown, {R::unknownEffects}},
        RiskCase{"watch ls", Level::unknown, {R::unknownEffects}},
        // Read as the shell hands the words over: quotes and backslashes gone, options apart
        // or together, a variable unset in the tab empty.
        RiskCase{"\"git\" reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"'git' reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"g\\it reset --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"git reset \"--hard\"", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"git reset --ha\"\"rd", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"rm -rf \"/\"", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -rf '/'", Level::dangerous, {R::fileDeletion}},
        RiskCase{"\"rm\" -rf /", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm \"-rf\" /", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -r\"\"f /", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -rf \"/\"*", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -rf \"$UNSET/\"", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -rf ${BUILD_DIR}/*", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -rf \"${OUT:-/srv}/cache\"", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -rf $'\\x2f'", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -r -f /x", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -f -R /srv/x", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm --recursive --force /srv/x", Level::dangerous, {R::fileDeletion}},
        RiskCase{"rm -v /srv/x -rf", Level::dangerous, {R::fileDeletion}},
        RiskCase{"/bin/rm -r -f /srv/x", Level::dangerous, {R::fileDeletion}},
        RiskCase{"if true; then rm -r -f /x; fi", Level::dangerous, {R::multiCommandSequence, R::fileDeletion}},
        RiskCase{"echo $(rm -r -f /x)", Level::dangerous, {R::fileDeletion}},
        RiskCase{"dd if=/dev/zero of=\"/dev/sda\"", Level::dangerous, {R::diskDestructiveOperation}},
        // Near misses: a write to /dev/null keeps nothing; quoted text stays text; a relative
        // path stays relative; a variable kept by its quotes is no variable.
        RiskCase{"dd if=/dev/zero of=/dev/null count=1", Level::unknown, {R::unknownEffects}},
        RiskCase{"echo \"rm\" -r -f /x", Level::readOnly, {R::readOnlyInspection}},
        RiskCase{"rm -r ./x -f", Level::mutating, {R::fileDeletion}},
        RiskCase{"rm -rf \"./$UNSET/\"", Level::mutating, {R::fileDeletion}},
        RiskCase{"rm -rf '$UNSET/'", Level::mutating, {R::fileDeletion}},
        RiskCase{"rm -rf \"\\$UNSET/\"", Level::mutating, {R::fileDeletion}},
        RiskCase{"rm -r /x", Level::mutating, {R::fileDeletion}},
        RiskCase{"git reset \"--soft\"", Level::mutating, {R::gitStateChange}},
        // What runs, however it is spelled: a later operand, a variable the line set, options
        // in another order, a deletion by find, a database dropped by its own tool.
        RiskCase{"rm -rf build /", Level::dangerous, {R::fileDeletion}},
        RiskCase{"x=/; rm -rf $x", Level::dangerous, {R::multiCommandSequence, R::fileDeletion}},
        RiskCase{"sh -c 'rm -r -f \"/\"'", Level::dangerous, {R::fileDeletion}},
        RiskCase{"find / -delete", Level::dangerous, {R::fileDeletion}},
        RiskCase{"git reset HEAD~1 --hard", Level::dangerous, {R::gitDestructiveReset}},
        RiskCase{"dd of=/dev/sdz bs=4M if=/dev/zero", Level::dangerous, {R::diskDestructiveOperation}},
        RiskCase{"dropdb prod", Level::dangerous, {R::databaseDestructiveOperation}},
        RiskCase{"dd if=/dev/zero of=/dev/stdout count=1 | wc -c", Level::unknown, {R::unknownEffects}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// Stored profiles are read back strictly: anything not understood makes the whole profile absent,
// so a rating is never restored in part.
TEST(RiskProfile, JsonRoundTripsAndRejectsUnknownRawValues)
{
    // Two reasons, so that the round trip also shows their order is kept.
    const TerminalCommandRiskProfile profile{Level::mutating, {R::multiCommandSequence, R::gitStateChange}};
    const QJsonObject json = profile.toJson();
    // QJsonObject keeps its keys sorted, which puts level before reasons and makes the compact
    // text stable enough to compare. The reasons stay in profile order, because an array is not
    // sorted.
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact),
              R"({"level":"mutating","reasons":["multi_command_sequence","git_state_change"]})");
    // fromJson gives an optional, and comparing it with a plain profile holds only if it has a
    // value and that value is equal.
    EXPECT_EQ(TerminalCommandRiskProfile::fromJson(json), profile);

    QJsonObject unknownReason = json;
    // One known reason next to an unknown one: the profile is refused as a whole, where dropping
    // the unknown entry would make the command look less risky than it was rated.
    unknownReason.insert(QStringLiteral("reasons"), QJsonArray{QStringLiteral("git_state_change"), QStringLiteral("other")});
    EXPECT_FALSE(TerminalCommandRiskProfile::fromJson(unknownReason).has_value());
    QJsonObject noLevel = json;
    // A missing level is refused too and does not fall back to Level::unknown, which is a rating
    // of its own.
    noLevel.remove(QStringLiteral("level"));
    EXPECT_FALSE(TerminalCommandRiskProfile::fromJson(noLevel).has_value());
    // Raw values are matched with their case, so a capitalised spelling is no level here, although
    // the search filter for risk accepts any case.
    EXPECT_FALSE(fromRawValue<Level>(QStringLiteral("Read_Only")).has_value());
}

}  // namespace

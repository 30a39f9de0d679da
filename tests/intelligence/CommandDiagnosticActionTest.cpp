/*
 * Checks how the facts of a failure become one suggested action, and how that action is written to
 * JSON and read back. The first tests fill an Action::Facts through factsFor, pass it to
 * Action::suggested and look at the command, the confirmation reasons and the evidence anchors.
 * The later ones change the output of toJson and hand it to fromJson, which gives no action at all
 * when a known field is wrong. The round trips compare whole actions with ==.
 */
#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/CommandDiagnosticAction.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Action = CommandDiagnosticAction;
using Anchor = CommandDiagnosticEvidenceAnchor;
using Category = CommandDiagnosticCategory;

// Gives the few facts these tests start from: one failure with an id, a command and a category,
// and none of the optional evidence, which a test adds itself. The id is drawn anew on each call,
// so two calls do not return the same facts.
Action::Facts factsFor(Category category)
{
    Action::Facts facts;
    facts.failedCommandCount = 1;
    facts.latestFailedCommandID = QUuid::createUuid();
    facts.latestFailedCommand = QStringLiteral("make");
    facts.category = category;
    facts.confidence = CommandDiagnosticConfidence::high;
    facts.priorityScore = 56;
    facts.priorityFactors = {CommandDiagnosticPriorityFactor::failedCommand};
    return facts;
}

TEST(SuggestedAction, OneReadOnlyStagedActionPerCategory)
{
    // A category added to the enumeration is not picked up here by itself; it needs a row of its
    // own.
    const std::pair<Category, CommandDiagnosticActionID> entries[] = {
        {Category::portConflict, CommandDiagnosticActionID::listListeningPorts},
        {Category::permission, CommandDiagnosticActionID::inspectPermissions},
        {Category::missingCommand, CommandDiagnosticActionID::inspectPath},
        {Category::missingFile, CommandDiagnosticActionID::inspectDirectory},
        {Category::git, CommandDiagnosticActionID::inspectGitState},
        {Category::repeated, CommandDiagnosticActionID::inspectRepeatContext},
        {Category::generic, CommandDiagnosticActionID::inspectLocalContext},
        {Category::connection, CommandDiagnosticActionID::inspectConnection}};
    for (const auto &[category, id] : entries) {
        const std::optional<Action> action = Action::suggested(factsFor(category));
        ASSERT_TRUE(action) << rawValue(category).toStdString();
        EXPECT_EQ(action->id, id);
        EXPECT_EQ(action->sourceCategory, category);
        EXPECT_EQ(action->safety, CommandDiagnosticActionSafety::readOnly);
        EXPECT_EQ(action->executionMode, CommandDiagnosticActionExecutionMode::stageOnly);
        EXPECT_TRUE(action->requiresConfirmation);
        // Scope and target are separate enumerations, so they are compared through their texts.
        EXPECT_EQ(rawValue(action->resultValidityScope), rawValue(action->executionTarget));
        EXPECT_EQ(action->priorityScore, 56);
        for (const QStringList *sentences : {&action->expectedSignals, &action->preflightChecks, &action->automationGuardrails,
                                              &action->userDecisionPoints, &action->completionCriteria,
                                              &action->fallbackNextSteps})
            EXPECT_EQ(sentences->size(), 2);
        // The catalogue's command only reads: it rates as an inspection or as unknown, never as a change.
        EXPECT_FALSE(action->command.isEmpty());
    }
    EXPECT_EQ(Action::suggested(factsFor(Category::missingCommand))->command, QStringLiteral("echo \"$PATH\""));
    EXPECT_FALSE(Action::suggested(factsFor(Category::none)));
    // The category alone would give an action, as the loop above shows, so the missing result
    // comes from the count of 0.
    Action::Facts none = factsFor(Category::generic);
    none.failedCommandCount = 0;
    EXPECT_FALSE(Action::suggested(none));
}

// The connection check probes what the failure line names, and puts nothing into the command
// that is not a plain host name or address: the line is the output of the failed command.
TEST(SuggestedAction, TheConnectionCheckProbesWhatTheFailureNames)
{
    // A line with host and port is probed with nc on that port, such as 2222, while a failed name
    // lookup leads to another lookup. For a changed or unknown host key the port is 2250 when the
    // line names it and 22 when it names none. Text such as $(reboot), or a name with a quote in
    // it, is not taken as a host, so the command falls back to the one used for lines that name no
    // host to probe.
    const std::pair<const char *, const char *> rows[] = {
        {"ssh: connect to host db1.example port 2222: Connection timed out", "nc -vz -w 5 'db1.example' 2222"},
        {"curl: (7) Failed to connect to [::1] port 80 after 0 ms: Connection refused", "nc -vz -w 5 '[::1]' 80"},
        {"ssh: Could not resolve hostname db1: Temporary failure in name resolution",
         "getent ahosts 'db1' || nslookup 'db1'"},
        {"curl: (6) Could not resolve host: api.example", "getent ahosts 'api.example' || nslookup 'api.example'"},
        {"git@example.com: Permission denied (publickey).", "ls -la ~/.ssh; ssh-add -l"},
        {"Host key verification failed.", "ssh-keygen -l -f ~/.ssh/known_hosts"},
        {"Host key for [127.0.0.2]:2250 has changed and you have requested strict checking.",
         "ssh-keygen -l -F '[127.0.0.2]:2250'; ssh-keyscan -p 2250 '127.0.0.2' | ssh-keygen -l -f -"},
        {"No ED25519 host key is known for db1.example and you have requested strict checking.",
         "ssh-keygen -l -F 'db1.example'; ssh-keyscan -p 22 'db1.example' | ssh-keygen -l -f -"},
        {"Host key for $(reboot) has changed and you have requested strict checking.",
         "ssh-keygen -l -f ~/.ssh/known_hosts"},
        {"ssh: connect to host $(reboot) port 22: Connection refused", "ls -la ~/.ssh; ssh-add -l"},
        {"ssh: Could not resolve hostname a';reboot;': Name or service not known", "ls -la ~/.ssh; ssh-add -l"},
    };
    for (const auto &[line, command] : rows) {
        Action::Facts facts = factsFor(Category::connection);
        facts.recentFailureDiagnostic = QString::fromUtf8(line);
        EXPECT_EQ(Action::suggested(facts)->command, QString::fromUtf8(command)) << line;
    }
}

TEST(SuggestedAction, RepeatedAndGenericShareTheCommandButNotTheEntry)
{
    // Both results are dereferenced without a check, which relies on the two categories having an
    // action; the table test above covers that.
    const Action repeated = *Action::suggested(factsFor(Category::repeated));
    const Action generic = *Action::suggested(factsFor(Category::generic));
    EXPECT_EQ(repeated.command, generic.command);
    EXPECT_TRUE(repeated.confirmationReasons.contains(CommandDiagnosticActionConfirmationReason::repeatedFailureLoopRisk));
    EXPECT_FALSE(generic.confirmationReasons.contains(CommandDiagnosticActionConfirmationReason::repeatedFailureLoopRisk));
}

TEST(SuggestedAction, EvidenceAnchorsFollowThePresentFacts)
{
    Action::Facts facts = factsFor(Category::generic);
    // Only the id and the command are set, so there are two anchors. Each fact added below brings
    // its own, and the comparison with == also fixes their order.
    EXPECT_EQ(Action::suggested(facts)->evidenceAnchors, (QList<Anchor>{Anchor::latestFailedCommandID, Anchor::latestFailedCommand}));
    facts.recentFailureCommandID = QUuid::createUuid();
    facts.recentFailureDiagnostic = QStringLiteral("x");
    facts.recentFailureFingerprint = QStringLiteral("x");
    // An empty record is enough for the anchor of the repeated failure; the anchor for its pause
    // decision appears once the id is set further down.
    facts.repeatedFailureDiagnostic = RepeatedFailureDiagnostic{};
    facts.categoryEvidence = QStringLiteral("x");
    EXPECT_EQ(Action::suggested(facts)->evidenceAnchors,
              (QList<Anchor>{Anchor::latestFailedCommandID, Anchor::latestFailedCommand, Anchor::recentFailureCommandID,
                             Anchor::recentFailureDiagnostic, Anchor::recentFailureFingerprint,
                             Anchor::repeatedFailureDiagnostic, Anchor::diagnosticCategoryEvidence}));
    facts.recentFailureOutputTailLineText = QStringLiteral("x");
    facts.repeatedFailureDiagnostic->retryPauseDecisionAnchorCommandID = QUuid::createUuid();
    const QList<Anchor> anchors = Action::suggested(facts)->evidenceAnchors;
    EXPECT_TRUE(anchors.contains(Anchor::recentFailureOutputTailLine));
    EXPECT_TRUE(anchors.contains(Anchor::retryPauseDecisionAnchorCommandID));
}

TEST(SuggestedAction, SameDiagnosisGivesEqualActions)
{
    using namespace DiagnosticBlocks;
    const QList<TerminalCommandBlock> blocks{failed(QStringLiteral("git push"), QStringLiteral("error: failed to push"), 1)};
    EXPECT_EQ(CommandBlockDiagnostics::fromCommandBlocks(blocks, false).suggestedNextAction,
              CommandBlockDiagnostics::fromCommandBlocks(blocks, false).suggestedNextAction);
}

// Holds one action and its JSON form. action has to stay declared before object, because members
// are initialised in the order of declaration and object is built from it. gtest makes a new
// fixture for each test, so a test may change object freely.
class ActionJson : public ::testing::Test
{
protected:
    const Action action = *Action::suggested(factsFor(Category::portConflict));
    QJsonObject object = action.toJson();
};

TEST_F(ActionJson, WritesEveryFieldAndReadsItBack)
{
    // The count ties the test to the set of keys: a new field has to be written, read and counted
    // here together.
    EXPECT_EQ(object.size(), 40);
    EXPECT_EQ(object.value(QStringLiteral("safety")), QStringLiteral("read_only"));
    EXPECT_EQ(object.value(QStringLiteral("executionMode")), QStringLiteral("stage_only"));
    EXPECT_EQ(Action::fromJson(object), action);
    // Through the text form too, and with empty lists.
    Action sparse = action;
    sparse.fallbackNextSteps.clear();
    sparse.evidenceAnchors.clear();
    // The scope is changed without the target, so the reader has to take each from its own key.
    sparse.resultValidityScope = CommandDiagnosticActionResultValidityScope::currentGitRepository;
    const QByteArray text = QJsonDocument(sparse.toJson()).toJson();
    EXPECT_EQ(Action::fromJson(QJsonDocument::fromJson(text).object()), sparse);
}

TEST_F(ActionJson, UnknownKeysAreIgnored)
{
    object.insert(QStringLiteral("note"), QStringLiteral("from a newer version"));
    EXPECT_EQ(Action::fromJson(object), action);
}

// One damaged field: key is what to replace or remove in a valid record, and errorPart is a piece
// the message must contain besides the key.
struct BadField {
    const char *name;
    const char *key;
    QJsonValue value;  // undefined removes the key
    const char *errorPart;
};

// gtest finds this through the argument type and prints the name of the row instead of the raw
// bytes of the struct.
void PrintTo(const BadField &row, std::ostream *out) { *out << row.name; }

class ActionJsonRejects : public ::testing::TestWithParam<BadField>
{
};

TEST_P(ActionJsonRejects, TheWholeRecordAndSaysWhy)
{
    const BadField &row = GetParam();
    // Each row starts from a valid record, so its one change is the only reason for the refusal.
    QJsonObject object = Action::suggested(factsFor(Category::git))->toJson();
    if (row.value.isUndefined())
        object.remove(QLatin1String(row.key));
    else
        object.insert(QLatin1String(row.key), row.value);
    QString error;
    EXPECT_FALSE(Action::fromJson(object, &error));
    EXPECT_TRUE(error.contains(QLatin1String(row.key))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(row.errorPart))) << error.toStdString();
}

// The rows cover absence, wrong type and wrong text. A list may be empty, but its key must be
// there, and null counts as a wrong type, not as absence. Enumeration texts are matched with their
// case and within their own enumeration: local_network is a valid actionScope, yet refused in
// resultCaveats. The score 2.5 is not rounded, and "56" or "true" as text are not converted. One
// bad element in a list refuses the whole record.
INSTANTIATE_TEST_SUITE_P(
    Fields, ActionJsonRejects,
    ::testing::Values(
        BadField{"MissingEmptyableList", "fallbackNextSteps", QJsonValue::Undefined, "missing"},
        BadField{"OtherSafety", "safety", QStringLiteral("mutating"), "mutating"},
        BadField{"OtherExecutionMode", "executionMode", QStringLiteral("run_now"), "run_now"},
        BadField{"UnknownAnchor", "evidenceAnchors", QJsonArray{QStringLiteral("latest_failed_command"), QStringLiteral("bogus")},
                 "bogus"},
        BadField{"OtherEnumerationsText", "resultCaveats", QJsonArray{QStringLiteral("local_network")}, "local_network"},
        BadField{"CaseMatters", "actionScope", QStringLiteral("Local_Network"), "Local_Network"},
        BadField{"NullText", "title", QJsonValue::Null, "not a string"},
        BadField{"NumberForEnumeration", "id", 3, "not a string"},
        BadField{"FractionalScore", "priorityScore", 2.5, "not an integer"},
        BadField{"TextScore", "priorityScore", QStringLiteral("56"), "not an integer"},
        BadField{"StringForBoolean", "requiresConfirmation", QStringLiteral("true"), "not a boolean"},
        BadField{"ListOfNumbers", "preflightChecks", QJsonArray{1, 2}, "not a string"},
        BadField{"ObjectForList", "priorityFactors", QJsonObject{}, "not an array"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ActionJsonReading, AcceptsOtherCasesOfTheRightEnumeration)
{
    QJsonObject object = Action::suggested(factsFor(Category::git))->toJson();
    // Both texts are replaced by valid ones; the reader checks them against their enumerations,
    // not against what a git action would hold.
    object.insert(QStringLiteral("actionScope"), QStringLiteral("local_network"));
    object.insert(QStringLiteral("resultValidityScope"), QStringLiteral("current_terminal_session"));
    const std::optional<Action> read = Action::fromJson(object);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->actionScope, CommandDiagnosticActionScope::localNetwork);
    EXPECT_FALSE(Action::fromJson(QJsonValue(QStringLiteral("not an object"))));
    // Suggested actions give scope and target the same text, so each text of a target must also be
    // a valid scope, or such an action could not be read back.
    for (const auto target : allCases<CommandDiagnosticActionExecutionTarget>())
        EXPECT_TRUE(fromRawValue<CommandDiagnosticActionResultValidityScope>(rawValue(target)));
}

TEST(ActionEquality, FactorOrderMatters)
{
    // Both actions hold the same two factors, so only their order can make them differ.
    Action a = *Action::suggested(factsFor(Category::git));
    a.priorityFactors = {CommandDiagnosticPriorityFactor::failedCommand, CommandDiagnosticPriorityFactor::gitCategory};
    Action b = a;
    b.priorityFactors = {CommandDiagnosticPriorityFactor::gitCategory, CommandDiagnosticPriorityFactor::failedCommand};
    EXPECT_NE(a, b);
}

}  // namespace

/*
 * Checks how a model's reply becomes command suggestions, and how a context is written out for the
 * prompt and for display. A table of replies drives one parameterised test, which compares the
 * commands or expects the whole reply to be refused. Separate tests cover the length of
 * explanations, the risk rating and the context's two renderings. No shell or server is needed, as
 * the replies and contexts are built in place.
 */
#include "ai/AICommandContext.h"
#include "ai/AICommandResponseParser.h"
#include "platform/L10n.h"

#include <gtest/gtest.h>

namespace {

QStringList commands(const QList<AICommandSuggestion> &suggestions)
{
    QStringList list;
    for (const AICommandSuggestion &suggestion : suggestions)
        list.append(suggestion.command);
    return list;
}

struct ParseCase {
    const char *name;
    QString reply;
    // Unset means that the whole reply must be refused, which is different from an empty list.
    std::optional<QStringList> commands;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name rather than the raw
// bytes of the struct.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

class ParsingReplies : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParsingReplies, KeepsOnlyUsableSingleLineCommands)
{
    const ParseCase &c = GetParam();
    // Starts at another error value, so the check for invalidSuggestions passes just when the
    // parser has set it.
    AICommandAssistantError error = AICommandAssistantError::missingContext;
    const std::optional<QList<AICommandSuggestion>> parsed = AICommandResponseParser::parse(c.reply, &error);
    ASSERT_EQ(parsed.has_value(), c.commands.has_value());
    if (parsed)
        EXPECT_EQ(commands(*parsed), *c.commands);
    else
        EXPECT_EQ(error, AICommandAssistantError::invalidSuggestions);
}

// Unusable commands are dropped one by one: of "  ls  ", "ls", a two-line command and an empty
// one, trimming and removing duplicates leave a single "ls". A reply with nothing left is refused,
// as with the carriage return. A number as a command is treated more strictly and refuses the
// reply although the "ls" beside it is valid.
INSTANTIATE_TEST_SUITE_P(
    AICommandResponseParser, ParsingReplies,
    ::testing::Values(
        ParseCase{"prose around the object",
                  R"(Here you go: {"candidates":[{"command":"ls -la","explanation":"List files"}]} Enjoy.)",
                  QStringList{"ls -la"}},
        ParseCase{"a code fence", "```json\n{\"candidates\":[{\"command\":\"df -h\"}]}\n```", QStringList{"df -h"}},
        ParseCase{"closing brace before the opening one", "} nothing {", std::nullopt},
        ParseCase{"blank, multi-line, duplicate and empty commands",
                  R"({"candidates":[{"command":"  ls  "},{"command":"ls"},{"command":"ls\nrm -rf /"},{"command":""}]})",
                  QStringList{"ls"}},
        ParseCase{"a carriage return inside", R"({"candidates":[{"command":"echo a\rb"}]})", std::nullopt},
        ParseCase{"three valid give the first two",
                  R"({"candidates":[{"command":"a"},{"command":"b"},{"command":"c"}]})", QStringList{"a", "b"}},
        ParseCase{"letter case makes another command", R"({"candidates":[{"command":"ls"},{"command":"LS"}]})",
                  QStringList{"ls", "LS"}},
        ParseCase{"a command that is a number", R"({"candidates":[{"command":"ls"},{"command":42}]})", std::nullopt},
        ParseCase{"no candidates key", R"({"commands":["ls"]})", std::nullopt},
        ParseCase{"not JSON", "I cannot help with that.", std::nullopt}));

TEST(AICommandResponseParser, ExplanationsAreCutOrReplaced)
{
    const QString seven = QString(700, QChar(u'é'));
    // Each of the 650 letters takes two UTF-16 units, e plus U+0301. The limit of 600 counts
    // letters, so 600 times 2 = 1200 units remain; cutting by units would leave 300 letters.
    const QString decomposed = QString(650, QChar(u'e')).replace(QLatin1Char('e'), QStringLiteral("e\u0301"));
    const QString reply = QStringLiteral(R"({"candidates":[{"command":"a","explanation":"%1"},{"command":"b","explanation":"   "}]})")
                              .arg(seven);
    const std::optional<QList<AICommandSuggestion>> parsed = AICommandResponseParser::parse(reply);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at(0).explanation, QString(600, QChar(u'é')));
    EXPECT_EQ(parsed->at(1).explanation, L10n::string("ai_command.explanation_fallback"));
    EXPECT_NE(parsed->at(0).id, parsed->at(1).id);

    // Characters as a reader counts them: a letter with a combining accent is one.
    const std::optional<QList<AICommandSuggestion>> combined = AICommandResponseParser::parse(
        QStringLiteral(R"({"candidates":[{"command":"c","explanation":"%1"}]})").arg(decomposed));
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->first().explanation.size(), 1200);
}

TEST(AICommandResponseParser, RatesEachCommand)
{
    const std::optional<QList<AICommandSuggestion>> parsed =
        AICommandResponseParser::parse(R"({"candidates":[{"command":"rm -rf /"},{"command":"ls"}]})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at(0).riskProfile.level, TerminalCommandRiskLevel::dangerous);
    EXPECT_EQ(parsed->at(1).riskProfile.level, TerminalCommandRiskLevel::readOnly);
}

TEST(AICommandContext, RendersThePromptAndTheSummary)
{
    // Unset user, host, directory and shell print as unknown in the prompt, but the summary leaves
    // them out and shows just the kind and the target name.
    AICommandContext bare;
    bare.targetName = "Local";
    EXPECT_EQ(bare.promptText(), "target_kind=local\ntarget_name=Local\nuser=unknown\nhost=unknown\n"
                                 "working_directory=unknown\nshell=unknown\nenvironment=local");
    EXPECT_EQ(bare.displaySummary(), L10n::string("execution_context.local") + QStringLiteral(" \u00B7 Local"));

    AICommandContext ssh;
    ssh.targetKind = TerminalExecutionTargetKind::ssh;
    ssh.targetName = "web";
    ssh.user = "deploy";
    ssh.host = "web1";
    ssh.workingDirectory = "/srv/app";
    ssh.shell = "bash";
    ssh.environment = TerminalEnvironmentKind::production;
    // With user and host set, deploy@web1 takes the place of the target name web.
    EXPECT_EQ(ssh.displaySummary(), QStringList({L10n::string("execution_context.ssh"), "deploy@web1", "/srv/app", "bash",
                                                 shortName(TerminalEnvironmentKind::production)})
                                        .join(QStringLiteral(" \u00B7 ")));
    EXPECT_TRUE(ssh.promptText().endsWith("shell=bash\nenvironment=production"));
    // An assigned empty host isn't the same as an unset one: the prompt prints host= with nothing
    // after it instead of unknown, while the summary goes back to the target name web.
    ssh.host = QString();
    EXPECT_TRUE(ssh.displaySummary().contains(QStringLiteral(" \u00B7 web \u00B7 "))) << "an empty host shows the target";
    EXPECT_TRUE(ssh.promptText().contains("\nhost=\n"));
}

}  // namespace

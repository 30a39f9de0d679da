#include "host/SubmittedLinePrompt.h"

#include <gtest/gtest.h>

namespace {

// Whether the text before the cursor is the shell's prompt again, after a line was typed at
// `prompt` on screen line 10.
struct PromptBackCase {
    const char *description;
    const char *prompt;
    const char *shown;
    quint64 line;
    bool back;
};

void PrintTo(const PromptBackCase &row, std::ostream *out) { *out << row.description; }

class SubmittedLinePromptTest : public ::testing::TestWithParam<PromptBackCase>
{
};

TEST_P(SubmittedLinePromptTest, BackOnlyWhereTheShellsPromptShowsAgain)
{
    const PromptBackCase &row = GetParam();
    SubmittedLinePrompt prompt;
    prompt.noteSubmitted(QString::fromUtf8(row.prompt), 10);
    EXPECT_EQ(prompt.isPromptBack(QString::fromUtf8(row.shown), row.line), row.back);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SubmittedLinePromptTest,
    ::testing::Values(PromptBackCase{"dash", "$ ", "$ ", 12, true},
                      PromptBackCase{"on the submitted line itself", "$ ", "$ ", 10, false},
                      PromptBackCase{"cat's empty line", "$ ", "", 11, false},
                      PromptBackCase{"text typed into cat", "$ ", "$x", 11, false},
                      PromptBackCase{"a hidden read's question", "$ ", "Secret: ", 11, false},
                      PromptBackCase{"fish after cd", "ops@db1 ~> ", "ops@db1 /srv/www> ", 14, true},
                      PromptBackCase{"tcsh after cd", "db1:~# ", "db1:/tmp# ", 14, true},
                      PromptBackCase{"python in fish", "ops@db1 ~> ", ">>> ", 14, false},
                      PromptBackCase{"node in fish", "ops@db1 ~> ", "> ", 14, false},
                      PromptBackCase{"another user's shell", "ops@db1:~$ ", "root@db1:~# ", 14, false},
                      PromptBackCase{"a program's line like it", "ops@db1:~$ ", "ops@db1: request from 10.0.0.9 $ ", 14,
                                     false},
                      PromptBackCase{"an empty prompt is never learnt", "", "", 14, false}),
    [](const auto &info) {
        std::string name = info.param.description;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// A prompt is learnt from a line typed at the shell only: a line typed into a program (at
// its own question) leaves the shell's prompt as it was.
TEST(SubmittedLinePrompt, LearnsThePromptOnlyFromLinesTypedAtTheShell)
{
    SubmittedLinePrompt prompt;
    prompt.noteSubmitted(QStringLiteral("$ "), 3);
    prompt.noteSubmitted(QStringLiteral("Secret: "), 4);
    EXPECT_FALSE(prompt.isPromptBack(QStringLiteral("Secret: "), 6));
    EXPECT_TRUE(prompt.isPromptBack(QStringLiteral("$ "), 6));
    prompt.reset();
    EXPECT_FALSE(prompt.isPromptBack(QStringLiteral("$ "), 6));
}

}  // namespace

#include "ssh/RemoteSessionReadiness.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// One thing the host observes, at a time in milliseconds.
struct Step {
    enum Kind { output, raw, canonical } kind;
    qint64 at;
    const char *bytes = "";
};

struct ReadinessCase {
    const char *description;
    std::vector<Step> steps;
    qint64 askedAt;
    std::optional<qint64> wait;  // millisecondsUntilUp
};

void PrintTo(const ReadinessCase &row, std::ostream *out) { *out << row.description; }

class RemoteSessionReadinessTest : public ::testing::TestWithParam<ReadinessCase>
{
};

TEST_P(RemoteSessionReadinessTest, UpOnlyWhenRawQuietAndNotAsking)
{
    RemoteSessionReadiness readiness;
    for (const Step &step : GetParam().steps) {
        if (step.kind == Step::output)
            readiness.noteOutput(QByteArrayView(step.bytes), step.at);
        else
            readiness.noteLocalTerminalMode(step.kind == Step::raw, step.at);
    }
    EXPECT_EQ(readiness.millisecondsUntilUp(GetParam().askedAt), GetParam().wait);
    EXPECT_EQ(readiness.isUp(GetParam().askedAt), GetParam().wait == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, RemoteSessionReadinessTest,
    ::testing::Values(
        ReadinessCase{"nothing yet", {}, 1000, std::nullopt},
        ReadinessCase{"output but still canonical", {{Step::output, 0, "Welcome\r\n$ "}}, 5000, std::nullopt},
        ReadinessCase{"raw and quiet", {{Step::raw, 100}, {Step::output, 150, "Last login\r\nops@db1:~$ "}}, 350, 0},
        ReadinessCase{"raw, output too recent", {{Step::raw, 100}, {Step::output, 300, "ops@db1:~$ "}}, 400, 100},
        ReadinessCase{"raw without any output counts from the switch", {{Step::raw, 1000}}, 1050, 150},
        ReadinessCase{"password prompt",
                      {{Step::raw, 0}, {Step::output, 10, "\r\nops@db1's password: "}}, 5000, std::nullopt},
        ReadinessCase{"sudo-style prompt with colours",
                      {{Step::raw, 0}, {Step::output, 10, "\x1b[1m[sudo] Password for ops:\x1b[0m "}}, 5000,
                      std::nullopt},
        ReadinessCase{"passphrase", {{Step::raw, 0}, {Step::output, 10, "Enter passphrase for key '/k': "}}, 5000,
                      std::nullopt},
        ReadinessCase{"host key question",
                      {{Step::raw, 0},
                       {Step::output, 10, "Are you sure you want to continue connecting (yes/no/[fingerprint])? "}},
                      5000, std::nullopt},
        ReadinessCase{"verification code", {{Step::raw, 0}, {Step::output, 10, "Verification code: "}}, 5000, std::nullopt},
        ReadinessCase{"answered prompt moves on",
                      {{Step::raw, 0}, {Step::output, 10, "Password: "}, {Step::output, 900, "\r\nLast login\r\n$ "}},
                      1100, 0},
        ReadinessCase{"a word password in a finished line does not count",
                      {{Step::raw, 0}, {Step::output, 10, "Your password expires soon:\r\n$ "}}, 500, 0},
        ReadinessCase{"a title sequence is not text",
                      {{Step::raw, 0}, {Step::output, 10, "$ \x1b]0;password:\x07"}}, 500, 0},
        ReadinessCase{"prompt split across reads",
                      {{Step::raw, 0}, {Step::output, 10, "ops@db1's pass"}, {Step::output, 20, "word: "}}, 5000,
                      std::nullopt},
        ReadinessCase{"back to canonical", {{Step::raw, 0}, {Step::output, 10, "$ "}, {Step::canonical, 20}}, 5000,
                      std::nullopt}));

// Whether the remote shell waits at its prompt for the first typed line, after the output
// given (all of it raw), when asked at `askedAt`.
struct PromptCase {
    const char *description;
    std::vector<std::pair<qint64, const char *>> output;
    qint64 askedAt;
    bool atPrompt;
};

void PrintTo(const PromptCase &row, std::ostream *out) { *out << row.description; }

class AtPromptTest : public ::testing::TestWithParam<PromptCase>
{
};

TEST_P(AtPromptTest, OnlyOnceAPromptShowsOrTheSessionStayedQuietLong)
{
    RemoteSessionReadiness readiness;
    readiness.noteLocalTerminalMode(true, 0);
    for (const auto &[at, bytes] : GetParam().output)
        readiness.noteOutput(QByteArrayView(bytes), at);
    EXPECT_EQ(readiness.isAtPrompt(GetParam().askedAt), GetParam().atPrompt);
}

constexpr qint64 promptFallback = RemoteSessionReadiness::promptFallbackQuietMilliseconds;

INSTANTIATE_TEST_SUITE_P(
    Logins, AtPromptTest,
    ::testing::Values(
        PromptCase{"a prompt", {{10, "Last login: today\r\n\x1b[?2004hops@db1:~$ "}}, 300, true},
        PromptCase{"startup files still running after the login line", {{10, "Last login: today\r\r\n"}}, 3000, false},
        PromptCase{"nothing printed yet", {}, promptFallback - 1, false},
        PromptCase{"a password question is no prompt", {{10, "ops@db1's password: "}}, 5000, false},
        PromptCase{"a prompt drawn after a carriage return",
                   {{10, "Last login\r\n%    \r \r"}, {20, "db1% "}}, 300, true},
        PromptCase{"only colours and a line end", {{10, "\x1b[0m\r\n\x1b[?2004h"}}, 300, false},
        PromptCase{"quiet for the fallback time", {{10, "Welcome\r\n"}}, 10 + promptFallback, true},
        PromptCase{"a fish prompt", {{10, "Welcome to fish\r\nops@db1 ~> "}}, 300, true},
        PromptCase{"a fish prompt written again from the line's start",
                   {{10, "\x1b[?2004h\x1b[30m\x1b(B\x1b[m\r\x1b[92mops\x1b(B\x1b[m@db1 ~> \x1b[K\r\x1b[10C"}}, 300, true},
        PromptCase{"a tcsh prompt with underlined host", {{10, "\x1b[4mdb1\x1b[24m:\x1b[1m~\x1b[22m> "}}, 300, true},
        PromptCase{"a themed prompt", {{10, "~/src on main \xe2\x9d\xaf "}}, 300, true},
        PromptCase{"a startup file still writing its line", {{10, "Loading profile... "}}, 5000, false},
        PromptCase{"a startup file's unfinished word", {{10, "Checking mail"}}, 5000, false}));

// After a line (or the bootstrap) is typed: what the remote side sends back, when, and
// whether it has run when asked.
struct TypedOutputCase {
    const char *description;
    std::vector<std::pair<qint64, QByteArray>> output;
    qint64 askedAt;
    bool run;
};

void PrintTo(const TypedOutputCase &row, std::ostream *out) { *out << row.description; }

class TypedLineRunTest : public ::testing::TestWithParam<TypedOutputCase>
{
};

constexpr char endReport[] = "\x1b]777;Tidewell;n0nce;end=0\x07";

TEST_P(TypedLineRunTest, RunOnceItsEchoCameBackAndThePromptWasReported)
{
    RemoteSessionReadiness readiness;
    readiness.setReportNonce("n0nce");
    readiness.noteLocalTerminalMode(true, 0);
    // The remote shell reports its prompts: the bootstrap is in.
    readiness.noteOutput(QByteArray(endReport) + "$ ", 10);
    ASSERT_TRUE(readiness.hasSeenPromptReport());
    readiness.noteTyped(" printf 'Password: '; read -r answer", 100);
    for (const auto &[at, bytes] : GetParam().output)
        readiness.noteOutput(bytes, at);
    EXPECT_EQ(readiness.hasTypedLineRun(GetParam().askedAt), GetParam().run);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TypedLineRunTest,
    ::testing::Values(
        TypedOutputCase{"nothing back yet", {}, 9000, false},
        TypedOutputCase{"echoed and waiting for its answer",
                        {{150, "printf 'Password: '; read -r answer\r\n"}, {400, "Password: "}}, 9000, false},
        TypedOutputCase{"echoed, answered and back at the prompt",
                        {{150, "\x1b[?2004l$ printf 'Password: '; read -r answer\r\n"},
                         {400, "Password: "},
                         {900, "xyz\r\n"},
                         {950, "\x1b]777;Tidewell;n0nce;end=0\x07\x1b]777;Tidewell;n0nce;context=2f,,0,,\x07$ "}},
                        1000, true},
        TypedOutputCase{"a prompt drawn before the echo belongs to the line before",
                        {{150, "\x1b]777;Tidewell;n0nce;end=0\x07$ "}, {200, "$ printf 'Password: '; read -r answer"}},
                        9000, false},
        TypedOutputCase{"echo and report in one read, the report split",
                        {{150, "printf 'Password: '; read -r answer\r\nok\r\n\x1b]777;Tide"},
                         {160, "well;n0nce;end=1\x1b\\"}},
                        200, true},
        TypedOutputCase{"another nonce's report does not count",
                        {{150, "printf 'Password: '; read -r answer\r\n\x1b]777;Tidewell;other;end=0\x07"}}, 9000,
                        false},
        TypedOutputCase{"an echo not recognised counts after a report and a long quiet",
                        {{150, "printf 'Passw\r\nord: '; read -r answer\r\n\x1b]777;Tidewell;n0nce;end=0\x07$ "}}, 2200,
                        true},
        TypedOutputCase{"an echo not recognised: the quiet is too short",
                        {{150, "printf 'Passw\r\nord: '; read -r answer\r\n\x1b]777;Tidewell;n0nce;end=0\x07$ "}}, 2000,
                        false}));

// After the bootstrap is typed: whether the shell has run all of it and waits at its prompt.
class BootstrapRunTest : public ::testing::TestWithParam<TypedOutputCase>
{
};

QByteArray report(const char *nonce, const char *payload)
{
    return QByteArray("\x1b]777;Tidewell;") + nonce + ';' + payload + '\x07';
}

TEST_P(BootstrapRunTest, RunOnceThePromptAfterItsLastLineIsReported)
{
    RemoteSessionReadiness readiness;
    readiness.setReportNonce("n0nce");
    readiness.noteLocalTerminalMode(true, 0);
    EXPECT_TRUE(readiness.hasBootstrapRun(50)) << "nothing typed yet";
    readiness.noteBootstrapTyped(100);
    for (const auto &[at, bytes] : GetParam().output)
        readiness.noteOutput(bytes, at);
    EXPECT_EQ(readiness.hasBootstrapRun(GetParam().askedAt), GetParam().run);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, BootstrapRunTest,
    ::testing::Values(
        TypedOutputCase{"nothing back yet", {}, 5000, false},
        TypedOutputCase{"the first prompt, before the last line has run",
                        {{150, report("n0nce", "end=0") + report("n0nce", "context=2f,,0,,") + "$ "}}, 9000, false},
        TypedOutputCase{"the last line's context, then the prompt",
                        {{150, report("n0nce", "end=0") + report("n0nce", "context=2f,,0,,") + "$ "},
                         {300, report("n0nce", "context=2f,,0,,")},
                         {320, report("n0nce", "end=0") + report("n0nce", "context=2f,,0,,") + "$ "}},
                        330, true},
        TypedOutputCase{"all of it in one read",
                        {{150, report("n0nce", "end=0") + report("n0nce", "context=2f,,0,,") + "$ \r\n"
                                   + report("n0nce", "context=2f,,0,,") + report("n0nce", "end=0")}},
                        160, true},
        TypedOutputCase{"another nonce's reports do not count",
                        {{150, report("other", "end=0") + report("other", "context=2f,,0,,")
                                   + report("other", "context=2f,,0,,") + report("other", "end=0")}},
                        9000, false},
        TypedOutputCase{"announced as bash: the prompt reports are waited for",
                        {{50, report("n0nce", "shell=/bin/bash")}}, 9000, false},
        TypedOutputCase{"announced as a shell it does not hook",
                        {{50, report("n0nce", "shell=/usr/bin/fish")}}, 200, true},
        TypedOutputCase{"no report at all: a long quiet", {{400, QByteArray("$ ")}}, 10400, true},
        TypedOutputCase{"no report at all: the quiet is too short", {{400, QByteArray("$ ")}}, 10300, false}));

// After a prompt report or the shell probe's answer: whether the shell has drawn its prompt,
// so its line editor has the terminal and a line typed now is echoed once.
class PromptDrawnTest : public ::testing::TestWithParam<TypedOutputCase>
{
};

TEST_P(PromptDrawnTest, OnlyOnceThePromptShowsAfterTheReportOrItStayedQuietLong)
{
    RemoteSessionReadiness readiness;
    readiness.setReportNonce("n0nce");
    readiness.noteLocalTerminalMode(true, 0);
    readiness.noteShellProbeTyped(100);
    for (const auto &[at, bytes] : GetParam().output)
        readiness.noteOutput(bytes, at);
    EXPECT_EQ(readiness.isPromptDrawn(GetParam().askedAt), GetParam().run);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, PromptDrawnTest,
    ::testing::Values(
        TypedOutputCase{"no report yet", {{50, QByteArray("$ ")}}, 60, true},
        TypedOutputCase{"the report, the user's prompt hook still running",
                        {{150, "cd /tmp\r\n" + report("n0nce", "end=0") + report("n0nce", "context=2f,,0,,")}}, 1000,
                        false},
        TypedOutputCase{"the report, then the prompt",
                        {{150, "cd /tmp\r\n" + report("n0nce", "end=0") + report("n0nce", "context=2f,,0,,")},
                         {1150, QByteArray("\x1b[32mme@host\x1b[0m:/tmp$ ")}},
                        1160, true},
        TypedOutputCase{"output before the report that ends as a prompt does not count",
                        {{150, "printf '$ '\r\n$ " + report("n0nce", "end=0") + report("n0nce", "context=2f,,0,,")}},
                        1000, false},
        TypedOutputCase{"the hook writes a line first", {{150, report("n0nce", "end=0") + "(venv)\r\n$ "}}, 160, true},
        TypedOutputCase{"a prompt that ends in no usual mark: a long quiet",
                        {{150, report("n0nce", "end=0") + "me@host: "}}, 5150, true},
        TypedOutputCase{"a prompt that ends in no usual mark: the quiet is too short",
                        {{150, report("n0nce", "end=0") + "me@host: "}}, 5000, false},
        TypedOutputCase{"the probe's answer, before the prompt", {{150, QByteArray("\x1b]777;shell=/bin/bash\x07")}},
                        1000, false},
        TypedOutputCase{"the probe's answer, then the prompt",
                        {{150, QByteArray("\x1b]777;shell=/bin/bash\x07")}, {900, QByteArray("\r\nbash-5.2# ")}}, 910,
                        true}));

}  // namespace

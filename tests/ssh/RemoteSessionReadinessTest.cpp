/*
 * Feeds scripted terminal output and mode changes to RemoteSessionReadiness and checks what it
 * concludes. The times are plain numbers passed in, so nothing here waits. The first table covers
 * whether a session is up: raw mode, quiet, and no question pending. The second covers the
 * launcher's strings and the prompt reports that carry a nonce. Each row starts with a fresh
 * object and is replayed in order before the questions are asked.
 */
#include "ssh/RemoteSessionReadiness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace {

// One thing the host observes, at a time in milliseconds.
struct Step {
    // The kind picks the call: output goes to noteOutput(), the other two to
    // noteLocalTerminalMode() as true or false. For those two, bytes stays unused.
    enum Kind { output, raw, canonical } kind;
    qint64 at;
    const char *bytes = "";
};

struct ReadinessCase {
    const char *description;
    std::vector<Step> steps;
    qint64 askedAt;
    // 0 means up now, a positive number is the time still to wait, and nullopt means that no
    // waiting time can be given, as with a pending password prompt.
    std::optional<qint64> wait;  // millisecondsUntilUp
};

// GoogleTest finds this by argument lookup and prints the description for a failing row in place
// of raw bytes.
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
    // An empty optional does not equal 0, so rows expecting nullopt also expect isUp() to be
    // false.
    EXPECT_EQ(readiness.isUp(GetParam().askedAt), GetParam().wait == 0);
}

// The rows fix the quiet time at 200 ms. Output at 300 asked about at 400 leaves 100, and a switch
// to raw at 1000 asked about at 1050 leaves 150. Output at 150 asked about at 350 gives 0, so the
// limit itself counts as quiet. Prompt rows ask at 5000, long after that time, to show that quiet
// alone does not make a session up while a question stands on the last line.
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

// What the launcher and the shell wrote, all of it while the terminal was raw, read at
// `askedAt`.
struct LaunchCase {
    const char *description;
    std::vector<std::pair<qint64, const char *>> output;
    qint64 askedAt;
    bool marker;                          // the launcher reads
    // True for a "login=" string, false for "plain=", and empty when neither came after the
    // marker.
    std::optional<bool> integrated;       // what the launcher said it starts, if it did
    // Compared only when integrated has a value; the other rows leave it empty.
    const char *shell;                    // the login shell it named
    // The launcher's and the prompt reports' own strings do not count here, but a title sequence
    // does.
    std::optional<qint64> lastText;       // when the remote side last wrote something of its own
    int prompts;                          // prompt reports with the nonce
    // Also true when no prompt report has come, since no prompt is then awaited.
    bool promptDrawn;
};

void PrintTo(const LaunchCase &row, std::ostream *out) { *out << row.description; }

class LaunchReadingTest : public ::testing::TestWithParam<LaunchCase>
{
};

// Sets the nonce before any output, so that reports can be matched against it, and switches to raw
// at 0, which rawSince() must still give after all the output.
TEST_P(LaunchReadingTest, ReadsTheLaunchersStringsAndThePromptReports)
{
    const LaunchCase &row = GetParam();
    RemoteSessionReadiness readiness;
    readiness.setReportNonce("n0nce");
    readiness.noteLocalTerminalMode(true, 0);
    for (const auto &[at, bytes] : row.output)
        readiness.noteOutput(QByteArrayView(bytes), at);
    EXPECT_EQ(readiness.hasLauncherMarker(), row.marker);
    EXPECT_EQ(readiness.rawSince(), 0);
    // An assertion that ends the test, because the lines below dereference the optional.
    ASSERT_EQ(readiness.launchedShell().has_value(), row.integrated.has_value());
    if (row.integrated) {
        EXPECT_EQ(readiness.launchedShell()->integrated, *row.integrated);
        EXPECT_EQ(readiness.launchedShell()->path, QByteArray(row.shell));
    }
    EXPECT_EQ(readiness.lastRawTextAt(), row.lastText);
    EXPECT_EQ(readiness.promptReports(), row.prompts);
    EXPECT_EQ(readiness.isPromptDrawn(row.askedAt), row.promptDrawn);
}

// A report split between reads must still be recognised, and one arriving before the marker must
// be ignored. "end=0" followed by "context=" counts as one prompt, not two. Such a report at 30
// with no text after it is still undrawn at 1000, while text at 40 makes the prompt drawn by 100.
// With no text at all, it counts as drawn once promptDrawQuietMilliseconds have passed.
INSTANTIATE_TEST_SUITE_P(
    Launches, LaunchReadingTest,
    ::testing::Values(
        LaunchCase{"nothing yet", {}, 100, false, std::nullopt, "", std::nullopt, 0, true},
        LaunchCase{"the launcher reads", {{10, "\x1b]777;Tidewell;launch\x07"}}, 100, true, std::nullopt, "",
                   std::nullopt, 0, true},
        LaunchCase{"a marker split between reads",
                   {{10, "\x1b]777;Tide"}, {20, "well;launch\x07"}, {30, "\x1b]777;Tidewell;login=/usr/bin/zsh\x07"}},
                   100, true, true, "/usr/bin/zsh", std::nullopt, 0, true},
        LaunchCase{"a plain login shell",
                   {{10, "\x1b]777;Tidewell;launch\x07"}, {20, "\x1b]777;Tidewell;plain=/bin/tcsh\x07"}}, 100, true,
                   false, "/bin/tcsh", std::nullopt, 0, true},
        LaunchCase{"a report before the marker is not the launcher's",
                   {{10, "\x1b]777;Tidewell;login=/bin/bash\x07"}}, 100, false, std::nullopt, "", std::nullopt, 0, true},
        LaunchCase{"a forced command's menu", {{10, "1) dev\r\nSelect (1-3): "}}, 100, false, std::nullopt, "", 10, 0,
                   true},
        LaunchCase{"a startup file's line, then the launcher",
                   {{10, "Welcome\r\n"}, {20, "\x1b]777;Tidewell;launch\x07"}}, 100, true, std::nullopt, "", 10, 0,
                   true},
        LaunchCase{"a title is something of the host's", {{10, "\x1b]0;menu\x07"}}, 100, false, std::nullopt, "", 10, 0,
                   true},
        LaunchCase{"a prompt report, then the prompt",
                   {{10, "\x1b]777;Tidewell;launch\x07"}, {20, "\x1b]777;Tidewell;login=/bin/bash\x07"},
                    {30, "\x1b]777;Tidewell;n0nce;end=0\x07\x1b]777;Tidewell;n0nce;context=2f,,0,,\x07"},
                    {40, "\x1b[?2004hhost$ "}},
                   100, true, true, "/bin/bash", 40, 1, true},
        LaunchCase{"a prompt report whose prompt is not drawn yet",
                   {{30, "\x1b]777;Tidewell;n0nce;end=0\x07\x1b]777;Tidewell;n0nce;context=2f,,0,,\x07"}}, 1000, false,
                   std::nullopt, "", std::nullopt, 1, false},
        LaunchCase{"an empty prompt counts as drawn once quiet",
                   {{30, "\x1b]777;Tidewell;n0nce;end=0\x07"}}, 30 + RemoteSessionReadiness::promptDrawQuietMilliseconds,
                   false, std::nullopt, "", std::nullopt, 1, true},
        LaunchCase{"a report without the nonce is no prompt",
                   {{30, "\x1b]777;Tidewell;other;end=0\x07"}, {40, "$ "}}, 100, false, std::nullopt, "", 40, 0, true}),
    [](const auto &info) {
        std::string name = info.param.description;
        // Test names may hold only letters, digits and underscores: "a forced command's menu"
        // becomes "a_forced_command_s_menu". Descriptions must stay distinct after this, as names
        // in a suite must be unique. The cast is needed because isalnum() is undefined for
        // negative char values.
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

}  // namespace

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

}  // namespace

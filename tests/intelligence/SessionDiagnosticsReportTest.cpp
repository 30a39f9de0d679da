/*
 * Checks the plain-text report that CommandBlockDiagnostics::reportText makes. The small tests
 * fill a diagnostics value by hand, so only the fields they set can show up, and the large one
 * derives it from three failed command blocks through fromCommandBlocks. Most checks go through
 * reportLines and look for whole lines or prefixes; where the exact text matters, newlines
 * included, the report is compared in one piece.
 */
#include "intelligence/CommandBlockDiagnostics.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"

#include <gtest/gtest.h>

namespace {

using Diagnostics = CommandBlockDiagnostics;
using namespace DiagnosticBlocks;

// An absent report becomes an empty string and splits into a list with one empty entry, so reading
// lines.at(1) needs a report that exists.
QStringList reportLines(const Diagnostics &d) { return d.reportText().value_or(QString()).split(QLatin1Char('\n')); }

TEST(SessionReport, OneFieldGivesTheHeaderAndOneLine)
{
    Diagnostics d;
    // A count of -2 and a score of 0 give nothing to report: the result is an absent optional, not
    // a bare header.
    d.failedCommandCount = -2;
    d.diagnosticPriorityScore = 0;
    EXPECT_FALSE(d.reportText());
    // Set, but to a null string. Being set is what counts, so the line is written and ends after
    // the colon and space.
    d.latestFailedCommand = QString();
    EXPECT_EQ(d.reportText(), QStringLiteral("Session diagnostics:\nLatest failed command: "));
}

TEST(SessionReport, MultiLineTextsAreWrittenAsTheyAre)
{
    Diagnostics d;
    // The newline and the two trailing spaces must survive. The whole text is compared because
    // reportLines would split this command over two entries.
    d.latestFailedCommand = QStringLiteral("printf 'a\nb'  ");
    EXPECT_EQ(d.reportText(), QStringLiteral("Session diagnostics:\nLatest failed command: printf 'a\nb'  "));
}

TEST(SessionReport, RepeatedFailureTableWritesAlwaysLinesAndSkipsAbsentOnes)
{
    Diagnostics d;
    RepeatedFailureDiagnostic r;
    r.count = 3;
    r.diagnostic = QStringLiteral("error: x");
    // The offset is 3600 seconds, so 23:59:59.400 local is 22:59:59.400 in UTC. The report writes
    // 22:59:59Z: converted to UTC, with the fraction dropped and not rounded up.
    r.firstOccurredAt = QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 400), Qt::OffsetFromUTC, 3600);
    r.latestOccurredAt = QDateTime(QDate(2026, 3, 2), QTime(0, 0, 1), Qt::UTC);
    d.repeatedFailureDiagnostic = r;
    const QStringList lines = reportLines(d);
    EXPECT_EQ(lines.at(1), QStringLiteral("Repeated failure diagnostic: 3x error: x"));
    // Fields that the table writes in any case show their empty state: no ids leave a bare label,
    // no severity reads none, no cooldown reads 0 ms.
    EXPECT_TRUE(lines.contains(QStringLiteral("Repeated failure command ids: ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Repeated failure window: 2026-03-01T22:59:59Z to 2026-03-02T00:00:01Z")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Repeated failure retry pause severity: none")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Repeated failure retry pause cooldown: 0 ms")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Repeated failure context changed: false")));
    // Optional fields left unset give no line at all, not even a label, so the check is on
    // prefixes.
    for (const QString &line : lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("Repeated failure first working directory")));
        EXPECT_FALSE(line.startsWith(QStringLiteral("Repeated failure unique commands")));
        EXPECT_FALSE(line.startsWith(QStringLiteral("Repeated failure retry pause until")));
    }
}

TEST(SessionReport, FullDiagnosisInTableOrder)
{
    QList<TerminalCommandBlock> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.append(failed(QStringLiteral("make"), QStringLiteral("make: *** [all] Error 2"), i * 0.5));
    const Diagnostics d = Diagnostics::fromCommandBlocks(blocks, false);
    const QStringList lines = reportLines(d);
    // Gives the index of the first line with the prefix, so that the order of two fields can be
    // compared by their positions.
    const auto at = [&lines](const char *prefix) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(QLatin1String(prefix)))
                return i;
        }
        // Minus one means no line has the prefix. The cast keeps both return types the same, which
        // the lambda's deduced return type requires.
        return qsizetype(-1);
    };
    EXPECT_EQ(lines.first(), QStringLiteral("Session diagnostics:"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Failed commands: 3"));
    // The block appended last is the latest failure. QUuid writes lower-case digits, while the
    // report shows ids in upper case and without braces.
    EXPECT_TRUE(lines.contains(QStringLiteral("Latest failed command id: ") + blocks[2].id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_TRUE(lines.contains(QStringLiteral("Latest failed duration: 1000 ms")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Latest failed command boundary reasons: shell_integration_start; "
                                              "shell_integration_completion")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Diagnostic category: repeated")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Suggested next action source category: repeated")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Suggested next action requires confirmation: true")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Suggested next command: pwd && git status --short --branch 2>/dev/null || true")));
    // These pairs pin the order of the field groups: latest and recent failure, repeated failure,
    // severity and category, next inspection and command, then the action.
    EXPECT_LT(at("Recent failure output tail text: "), at("Repeated failure diagnostic: "));
    EXPECT_LT(at("Repeated failure retry pause reasons: "), at("Diagnostic severity: "));
    EXPECT_LT(at("Diagnostic category confidence: "), at("Suggested next inspection: "));
    EXPECT_LT(at("Suggested next command: "), at("Suggested next action id: "));
    EXPECT_LT(at("Suggested next action completion criteria: "), at("Suggested next action rationale: "));
    EXPECT_EQ(at("Repeated failure fingerprint"), -1);
    EXPECT_EQ(lines.last(), QStringLiteral("Suggested next action requires confirmation: true"));
}

TEST(SessionReport, ActionNoneValuesAndEmptySentenceListsAreWritten)
{
    Diagnostics d;
    CommandDiagnosticAction action;
    // Emptied by hand so that the outcome does not depend on what a new action starts with.
    action.preflightChecks.clear();
    d.suggestedNextAction = action;
    const QStringList lines = reportLines(d);
    EXPECT_TRUE(lines.contains(QStringLiteral("Suggested next action source category: none")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Suggested next action confidence: none")));
    // An empty list of checks still gets its label, whereas empty priority factors leave their
    // line out.
    EXPECT_TRUE(lines.contains(QStringLiteral("Suggested next action preflight checks: ")));
    for (const QString &line : lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Suggested next action priority factors")));
}

}  // namespace

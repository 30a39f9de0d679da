#include "intelligence/TerminalOutputInsightAnalyzer.h"
#include "session/TerminalNotificationPayloadBuilder.h"
#include "session/TerminalNotificationPolicy.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

namespace {

using Delivery = TerminalNotificationDelivery;

const QDateTime start = QDateTime(QDate(2025, 1, 31), QTime(9, 15), Qt::UTC);

TerminalCommandBlock finishedBlock(const QString &command, std::optional<qint32> exitCode, qint64 milliseconds,
                                   std::optional<TerminalCommandCompletionSource> source =
                                       TerminalCommandCompletionSource::shellIntegration)
{
    TerminalCommandBlock block;
    block.command = command;
    block.startedAt = start;
    block.endedAt = start.addMSecs(milliseconds);
    block.exitCode = exitCode;
    block.completionSource = source;
    return block;
}

TerminalNotificationPolicyInput inputFor(const TerminalAttentionEventKind &event)
{
    TerminalNotificationPolicyInput input;
    input.event = event;
    input.appIsActive = false;
    input.tabIsSelected = false;
    return input;
}

TEST(NotificationPolicy, DeliveryFollowsTheApplicationTabAndBadgeSetting)
{
    struct Case {
        bool active, selected, badges;
        Delivery expected;
    };
    const Case cases[] = {
        {true, true, true, Delivery::none()},
        {true, true, false, Delivery::none()},
        {true, false, true, Delivery::tabBadge()},
        {true, false, false, Delivery::none()},
        {false, false, true, Delivery::systemNotification(true)},
        {false, true, true, Delivery::systemNotification(false)},
        {false, false, false, Delivery::systemNotification(false)},
        {false, true, false, Delivery::systemNotification(false)},
    };
    for (const Case &c : cases) {
        TerminalNotificationPolicyInput input = inputFor(TerminalAttentionEventKind::bell());
        input.appIsActive = c.active;
        input.tabIsSelected = c.selected;
        input.showInactiveTabBadges = c.badges;
        EXPECT_EQ(TerminalNotificationPolicy::delivery(input), c.expected)
            << "active " << c.active << " selected " << c.selected << " badges " << c.badges;
        input.notificationsEnabled = false;
        EXPECT_EQ(TerminalNotificationPolicy::delivery(input), Delivery::none());
    }
}

// The block with the summary the session would store for this output.
TerminalCommandBlock withSummary(TerminalCommandBlock block, const char *output)
{
    block.outputSummary = TerminalOutputInsightAnalyzer::summarize(QString::fromUtf8(output));
    return block;
}

TEST(NotificationPolicy, WhichCommandsCount)
{
    struct Case {
        const char *name;
        TerminalCommandBlock block;
        bool failures, longCommands;
        bool expected;
    };
    const Case cases[] = {
        {"failure at the minimum", finishedBlock("make", 2, 5000), true, true, true},
        {"short failure without an output summary", finishedBlock("make", 2, 4900), true, true, false},
        {"short failure whose output shows an error", withSummary(finishedBlock("make", 2, 4900), "x\nmake: *** Error 2"),
         true, true, true},
        {"short failure whose output shows a stack trace",
         withSummary(finishedBlock("node x", 1, 10), "Traceback (most recent call last):"), true, true, true},
        {"short failure whose output shows only a link", withSummary(finishedBlock("make", 2, 4900), "see https://x.io"),
         true, true, false},
        {"short failure with failures off", withSummary(finishedBlock("make", 2, 10), "error"), false, true, false},
        {"long failure with failures off", finishedBlock("make", 2, 60000), false, true, false},
        {"built-in failure", finishedBlock("cd /nowhere", 1, 60000), true, true, false},
        {"built-in through builtin", finishedBlock("builtin cd x", 1, 60000), true, true, false},
        {"built-in through command", finishedBlock("command pwd", 1, 60000), true, true, false},
        {"built-in by path", finishedBlock("/usr/bin/true", 1, 60000), true, true, false},
        {"blank line", finishedBlock("   ", 1, 60000), true, true, false},
        {"the word builtin alone", finishedBlock("builtin", 1, 60000), true, true, true},
        {"success at the threshold", finishedBlock("make", 0, 30000), true, true, true},
        {"success just under it", finishedBlock("make", 0, 29999), true, true, false},
        {"long success with long commands off", finishedBlock("make", 0, 90000), true, false, false},
        {"interrupted", finishedBlock("sleep 90", 130, 90000, TerminalCommandCompletionSource::userInterrupt), true,
         true, false},
        {"no exit status", finishedBlock("sleep 90", std::nullopt, 90000), true, true, false},
    };
    for (const Case &c : cases) {
        TerminalNotificationPolicyInput input = inputFor(TerminalAttentionEventKind::commandFinished(c.block));
        input.notifyCommandFailures = c.failures;
        input.notifyLongCommandCompletion = c.longCommands;
        EXPECT_EQ(TerminalNotificationPolicy::shouldNotify(input), c.expected) << c.name;
    }

    TerminalCommandBlock running = finishedBlock("make", std::nullopt, 0);
    running.endedAt.reset();
    EXPECT_FALSE(TerminalNotificationPolicy::shouldNotify(inputFor(TerminalAttentionEventKind::commandFinished(running))));
}

TEST(NotificationPolicy, BellsAndExitsFollowTheirSwitches)
{
    TerminalNotificationPolicyInput bell = inputFor(TerminalAttentionEventKind::bell());
    EXPECT_TRUE(TerminalNotificationPolicy::shouldNotify(bell));
    bell.notifyBells = false;
    EXPECT_FALSE(TerminalNotificationPolicy::shouldNotify(bell));

    TerminalNotificationPolicyInput exit = inputFor(TerminalAttentionEventKind::processExited(1));
    EXPECT_FALSE(TerminalNotificationPolicy::shouldNotify(exit)) << "process exits are off by default";
    exit.notifyProcessExits = true;
    EXPECT_TRUE(TerminalNotificationPolicy::shouldNotify(exit));
}

TEST(NotificationPayload, TextsOfEachEvent)
{
    using TerminalNotificationPayloadBuilder::payload;
    struct Case {
        const char *name;
        TerminalAttentionEventKind event;
        bool includeCommand;
        TerminalNotificationPayload expected;
    };
    const Case cases[] = {
        {"failure", TerminalAttentionEventKind::commandFinished(finishedBlock("make  test", 2, 3210)), false,
         {"Command Failed", "A command in “api” failed after 3.2s.", "command-failed"}},
        {"failure with its command", TerminalAttentionEventKind::commandFinished(finishedBlock("make\ttest\n", 2, 42600)),
         true, {"Command Failed", "A command in “api” failed after 43s: make test", "command-failed"}},
        {"success", TerminalAttentionEventKind::commandFinished(finishedBlock("make", 0, 9960)), false,
         {"Command Finished", "A command in “api” finished after 10.0s.", "command-succeeded"}},
        {"success of ten seconds", TerminalAttentionEventKind::commandFinished(finishedBlock("make", 0, 10000)), true,
         {"Command Finished", "A command in “api” finished after 10s: make", "command-succeeded"}},
        {"unknown status never shows the command",
         TerminalAttentionEventKind::commandFinished(finishedBlock("make", std::nullopt, 1000)), true,
         {"Command Ended", "A command in “api” ended.", "command-completed_unknown_status"}},
        {"exit without status", TerminalAttentionEventKind::processExited(std::nullopt), false,
         {"Process Exited", "The process in “api” exited.", "process-exited"}},
        {"exit with status 0", TerminalAttentionEventKind::processExited(0), false,
         {"Process Exited", "The process in “api” exited with status 0.", "process-exited"}},
        {"exit with a negative status", TerminalAttentionEventKind::processExited(-1), false,
         {"Process Exited", "The process in “api” exited with status -1.", "process-exited"}},
        {"bell", TerminalAttentionEventKind::bell(), true, {"Terminal Bell", "“api” rang the bell.", "bell"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(payload(c.event, QStringLiteral("api"), c.includeCommand), c.expected) << c.name;
}

TEST(NotificationPayload, CommandTextIsMaskedFlattenedAndShortened)
{
    using TerminalNotificationPayloadBuilder::commandText;
    const QString ninetySix(96, QLatin1Char('a'));
    EXPECT_EQ(commandText(ninetySix), ninetySix);
    EXPECT_EQ(commandText(QString(200, QLatin1Char('b'))), QString(93, QLatin1Char('b')) + QStringLiteral("..."));
    // Characters made of several code points count once: 96 flags stay whole, 97 are cut.
    const QString flag = QStringLiteral("\U0001F1F3\U0001F1F1");
    EXPECT_EQ(commandText(flag.repeated(96)), flag.repeated(96));
    EXPECT_EQ(commandText(flag.repeated(97)), flag.repeated(93) + QStringLiteral("..."));
    EXPECT_EQ(commandText(QStringLiteral("  echo\r\n\ta   b \n")), QStringLiteral("echo a b"));
    const QString masked = commandText(QStringLiteral("curl -H 'Authorization: Bearer abcdef0123456789abcdef' x"));
    EXPECT_FALSE(masked.contains(QStringLiteral("abcdef0123456789abcdef"))) << masked.toStdString();
}

}  // namespace

// The tab as automation sees it, taken from the real host controller over real bash.
#include "HostedTab.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

TEST(HostToolSnapshot, TheTabPublishesItsTerminalScreenHistoryAndBlocks)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("for i in 1 2 3; do echo line-$i; done")));
    // The history is the host's last capture of the terminal's text, at most a snapshot
    // interval behind the screen.
    ASSERT_TRUE(waitFor([&] {
        return tab.controller()->toolTabSnapshot(3, false, 240000).history.contains("line-1\nline-2\nline-3");
    }));
    const QJsonObject json = tab.controller()->toolTabSnapshot(3, false, 240000).toJson();

    EXPECT_EQ(json.value("index").toInt(), 3);
    EXPECT_FALSE(json.value("isSelected").toBool());
    EXPECT_EQ(json.value("state").toString(), "running");
    EXPECT_EQ(json.value("shellName").toString(), "bash");
    EXPECT_EQ(json.value("columns").toInt(), tab.view()->columns());
    EXPECT_EQ(json.value("rows").toInt(), tab.view()->rows());
    const QString screen = json.value("screen").toString();
    EXPECT_TRUE(screen.contains("line-3"));
    EXPECT_EQ(screen.split('\n').size(), tab.view()->rows()) << "one line per row, no line feed after the last";
    for (const QString &row : screen.split('\n'))
        EXPECT_FALSE(row.endsWith(' ')) << row.toStdString();
    const QJsonArray blocks = json.value("commandBlocks").toArray();
    ASSERT_FALSE(blocks.isEmpty());
    const QJsonObject last = blocks.last().toObject();
    EXPECT_EQ(last.value("command").toString(), "for i in 1 2 3; do echo line-$i; done");
    EXPECT_EQ(last.value("exitCode").toInt(), 0);
    EXPECT_EQ(last.value("commandLifecycleState").toString(), "succeeded");
    EXPECT_TRUE(last.value("outputTail").toString().contains("line-2"));

    // A shorter limit keeps the newest characters.
    EXPECT_EQ(tab.controller()->toolTabSnapshot(1, true, 5).history.size(), 5);
}

TEST(HostToolSnapshot, CheckedInputWaitsForTheProcessItStarted)
{
    // A tab never shown has not started its shell.
    TerminalSession session(1, localShell(QStringLiteral("bash")), TerminalHostController::factory());
    TerminalToolError error;
    EXPECT_FALSE(session.controller()->sendInputChecked("echo hi\r", &error));
    EXPECT_EQ(error.kind, TerminalToolError::Kind::processUnavailable);
    const QJsonObject json = session.controller()->toolTabSnapshot(1, true, 240000).toJson();
    EXPECT_EQ(json.value("id").toString(), session.id().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(json.value("commandBlocks").toArray().isEmpty());
}

}  // namespace

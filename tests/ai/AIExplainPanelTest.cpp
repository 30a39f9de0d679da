#include "ProviderTestServer.h"

#include "app/AIExplainContext.h"
#include "app/AIExplainPanelModel.h"
#include "app/views/AIExplainPanel.h"
#include "intelligence/CommandBlockDiagnostics.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include "ai/views/AIActivityIndicator.h"
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using Response = ProviderTestServer::Response;

QByteArray piece(const QString &text)
{
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}})
        .toJson(QJsonDocument::Compact);
}

TerminalCommandBlock block(const QString &command, const QString &output = {})
{
    TerminalCommandBlock result;
    result.command = command;
    result.startedAt = QDateTime::currentDateTimeUtc().addSecs(-2);
    result.endedAt = result.startedAt.addMSecs(1500);
    result.exitCode = 1;
    result.outputTail = output;
    result.commandStartSource = TerminalCommandStartSource::shellIntegration;
    result.completionSource = TerminalCommandCompletionSource::shellIntegration;
    return result;
}

// The explain panel on its model, asking a loopback model server.
class AIExplainPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.json"));
        preferences = std::make_unique<TerminalPreferences>(*defaults);
        preferences->setAiProvider(AIProviderKind::ollama);
        preferences->setAiBaseURL(server.baseURL("/v1"));
        panel = std::make_unique<AIExplainPanel>(model, preferences->skin());
        panel->resize(320, 100);
    }

    QTemporaryDir folder;
    ProviderTestServer server;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<TerminalPreferences> preferences;
    AIExplainPanelModel model;
    std::unique_ptr<AIExplainPanel> panel;
};

TEST_F(AIExplainPanelTest, TheExplanationStreamsInAndStaysUntilClosed)
{
    EXPECT_FALSE(panel->isVisibleTo(nullptr)) << "nothing to show";
    Response response = Response::events({piece("The build "), piece("failed because "), piece("make is missing.")});
    response.chunks = response.chunks.first().split('\n');
    for (QByteArray &line : response.chunks)
        line += '\n';
    response.chunkDelayMilliseconds = 60;
    server.respond(response);
    const TerminalCommandBlock failed = block("make", "make: command not found");
    model.explainBlock(failed, AIExplainContext::text(failed, AIExplainContextScope::currentBlock, {}), *preferences);
    EXPECT_EQ(model.display(), AIExplainPanelModel::Display::waiting);
    EXPECT_EQ(panel->statusLabel()->text(), L10n::string("ai_explain.loading"));
    EXPECT_TRUE(panel->progress()->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->closeButton()->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->commandLabel()->text(), "make");

    // A second request while one runs is dropped.
    model.explainBlock(block("ls"), "Command: ls", *preferences);
    EXPECT_EQ(model.explainedCommand(), "make");

    ASSERT_TRUE(QTest::qWaitFor([this] { return model.display() == AIExplainPanelModel::Display::explaining; }, 60000));
    EXPECT_TRUE(model.isRunning()) << "text shows while the provider still sends";
    EXPECT_EQ(panel->statusLabel()->text(), L10n::string("ai_explain.streaming"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model.isRunning(); }, 60000));
    EXPECT_EQ(panel->explanationLabel()->text(), "The build failed because make is missing.");
    EXPECT_TRUE(panel->closeButton()->isVisibleTo(panel.get()));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().body.contains("make: command not found"));

    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_EQ(model.display(), AIExplainPanelModel::Display::hidden);
    EXPECT_FALSE(panel->isVisibleTo(nullptr));
}

TEST_F(AIExplainPanelTest, AFailureShowsOnlyTheError)
{
    preferences->setAiModel("");
    model.explainBlock(block("false"), "Command: false", *preferences);
    EXPECT_EQ(model.display(), AIExplainPanelModel::Display::failed);
    EXPECT_EQ(panel->errorLabel()->text(), L10n::string("ai_explain.error.missing_model"));
    EXPECT_EQ(panel->commandLabel()->text(), "false");
    EXPECT_TRUE(server.requests().isEmpty());

    preferences->setAiModel("m");
    Response broken = Response::events({piece("partial "), R"({"error":{"message":"model crashed"}})"});
    server.respond(broken);
    model.explainBlock(block("false"), "Command: false", *preferences);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model.isRunning(); }, 60000));
    EXPECT_EQ(model.display(), AIExplainPanelModel::Display::failed);
    EXPECT_EQ(model.explanation(), "partial ");
    EXPECT_FALSE(panel->explanationArea()->isVisibleTo(panel.get()));
    EXPECT_TRUE(panel->errorLabel()->text().contains("model crashed"));
}

TEST(AIExplainContext, BuildsTheScopesAndMasksWhatLeaves)
{
    TerminalCommandBlock focused = block("curl -H 'Authorization: Bearer abcdef0123456789secret' api", "HTTP 401");
    EXPECT_FALSE(AIExplainContext::text(focused, AIExplainContextScope::commandOnly, {}).contains("Output tail:"));
    const QString withOutput = AIExplainContext::text(focused, AIExplainContextScope::currentBlock, {});
    EXPECT_TRUE(withOutput.contains("Output tail:\nHTTP 401"));
    EXPECT_FALSE(withOutput.contains("abcdef0123456789secret"));

    QList<TerminalCommandBlock> filtered;  // newest first
    for (int i = 10; i >= 1; --i)
        filtered.append(block(QStringLiteral("step %1").arg(i)));
    filtered.insert(3, focused);
    TerminalCommandBlock running = block("tail -f log");
    running.endedAt.reset();
    running.exitCode.reset();
    filtered.prepend(running);
    const QString text = AIExplainContext::filteredText(focused, filtered);
    EXPECT_TRUE(text.startsWith("Focused command block:\nCommand: curl"));
    const std::optional<QString> diagnostics =
        CommandBlockDiagnostics::fromCommandBlocks(QList<TerminalCommandBlock>(filtered.crbegin(), filtered.crend()), false)
            .reportText();
    ASSERT_TRUE(diagnostics) << "eleven failures make a report";
    EXPECT_TRUE(text.contains("\n\n" + *diagnostics + "\n\nRelated filtered command blocks:"));
    const QString related = text.mid(text.indexOf("Related filtered command blocks:"));
    EXPECT_FALSE(related.contains("- Command: step 5")) << "only the six most recent";
    EXPECT_TRUE(related.contains("\n\n- Command: step 6\n  Status: exit(1)\n  Lifecycle state: failed\n  Risk level: "));
    EXPECT_TRUE(related.contains("  Duration: 1500 ms"));
    EXPECT_TRUE(related.endsWith("- Command: tail -f log\n  Status: running\n  Lifecycle state: running\n  Risk level: read_only"));
    EXPECT_FALSE(related.contains("- Command: curl")) << "the focused block is not repeated";

    EXPECT_FALSE(AIExplainContext::filteredText(focused, {focused}).contains("Related filtered"));
}

}  // namespace

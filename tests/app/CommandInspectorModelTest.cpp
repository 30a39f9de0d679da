#include "app/CommandInspectorModel.h"

#include "app/CommandBlockListModel.h"

#include "SessionTestDoubles.h"
#include "SessionTestStreams.h"

#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace SessionTestStreams;

const QString token = QStringLiteral("ghp_0123456789abcdefghijklmnopqrstuvwxyzAB");

// An inspector over a workspace whose tab's shell is played from report streams.
class CommandInspectorModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        workspace = std::make_unique<TerminalWorkspace>(
            [this](TerminalSession &session) {
                auto host = std::make_unique<FakeHost>(session);
                host->running = true;
                hosts.append(host.get());
                return host;
            },
            nullptr, nullptr, false);
        tab().prepareLaunch();
        model = std::make_unique<CommandInspectorModel>(*workspace, preferences);
        model->setPasteboard([this](const QString &text) { pasteboard.append(text); });
    }

    TerminalSession &tab() const { return *workspace->tabs().first(); }
    void run(const QString &command, const QByteArray &output, std::optional<int> status = 0)
    {
        tab().receiveOutput(started(tab(), command) + output);
        if (status)
            tab().receiveOutput(finished(tab(), *status) + context(tab(), "/srv/app"));
    }
    QStringList commands(const QList<TerminalCommandBlock> &blocks) const
    {
        QStringList result;
        for (const TerminalCommandBlock &block : blocks)
            result.append(block.command);
        return result;
    }
    const TerminalCommandBlock &block(const QString &command) const
    {
        for (const TerminalCommandBlock &candidate : tab().commandBlocks())
            if (candidate.command == command)
                return candidate;
        static const TerminalCommandBlock none;
        return none;
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    TerminalPreferences preferences{defaults};
    QList<FakeHost *> hosts;
    std::unique_ptr<TerminalWorkspace> workspace;
    std::unique_ptr<CommandInspectorModel> model;
    QStringList pasteboard;
};

TEST_F(CommandInspectorModelTest, ListsTheTabsBlocksNewestFirstNarrowedByTheSearchAndFailures)
{
    using Content = CommandInspectorModel::Content;
    EXPECT_EQ(model->content(), Content::empty);
    model->setQuery("   ");
    EXPECT_EQ(model->content(), Content::empty) << "a query of blanks filters nothing";

    run("make build", "compiled\r\n", 0);
    run("make test", "3 failed\r\n", 2);
    run("sleep 100", "", 130);
    run("tail -f log", "waiting\r\n", std::nullopt);  // still running
    model->setQuery("");
    EXPECT_EQ(commands(model->filteredBlocks()), QStringList({"tail -f log", "sleep 100", "make test", "make build"}));
    EXPECT_EQ(model->content(), Content::list);

    model->setFailuresOnly(true);
    EXPECT_EQ(commands(model->filteredBlocks()), QStringList({"sleep 100", "make test"}))
        << "running and succeeded blocks are hidden; an interrupt (130) counts as a failure";
    model->setFailuresOnly(false);

    model->setQuery("MAKE");
    EXPECT_EQ(commands(model->filteredBlocks()), QStringList({"make test", "make build"}));
    // Filter words narrow the blocks and are no history phrase.
    tab().updateOutput("make build\r\nstate:failed\r\n");
    model->setQuery("state:failed");
    EXPECT_EQ(commands(model->filteredBlocks()), QStringList({"sleep 100", "make test"}));
    EXPECT_FALSE(model->historySearchResult());
    model->setQuery("risk:dangerous");
    EXPECT_TRUE(model->filteredBlocks().isEmpty());
    EXPECT_EQ(model->content(), Content::emptyFiltered);

    // A phrase only the history holds shows the list with the match alone.
    tab().updateOutput("banner: Welcome to the Server\r\n");
    model->setQuery("welcome");
    EXPECT_TRUE(model->filteredBlocks().isEmpty());
    ASSERT_TRUE(model->historySearchResult());
    EXPECT_EQ(model->content(), Content::list);
    EXPECT_FALSE(model->canExport()) << "a history match alone exports nothing";
    model->setFailuresOnly(true);
    EXPECT_FALSE(model->historySearchResult()) << "failures only shows no history match";
}

TEST_F(CommandInspectorModelTest, FollowsTheSelectedTabAndItsNewBlocks)
{
    QSignalSpy content(model.get(), &CommandInspectorModel::contentChanged);
    run("ls", "a b\r\n");
    EXPECT_FALSE(content.isEmpty()) << "the tab's blocks are watched";
    TerminalSession *second = workspace->newTab();
    EXPECT_EQ(model->selectedSession(), second);
    EXPECT_TRUE(model->filteredBlocks().isEmpty());
    model->setQuery("ls");
    workspace->select(&tab());
    EXPECT_EQ(commands(model->filteredBlocks()), QStringList{"ls"}) << "switching keeps the query";
    EXPECT_EQ(model->query(), "ls");
    ASSERT_TRUE(workspace->closeTab(second, true));
    ASSERT_TRUE(workspace->closeTab(&tab(), true));
    EXPECT_EQ(model->content(), CommandInspectorModel::Content::noTab);
    EXPECT_TRUE(model->filteredBlocks().isEmpty());
}

TEST_F(CommandInspectorModelTest, MaskingHidesSecretsFromCardsSearchAndCopies)
{
    const QString command = QStringLiteral("curl -H 'Authorization: token %1' api").arg(token);
    run(command, ("export GITHUB_TOKEN=" + token + "\r\n").toUtf8(), 0);
    run("echo plain", "plain\r\n", 0);
    tab().updateOutput("GITHUB_TOKEN=" + token + "\r\n");

    const CommandBlockCardContent card = model->cardContent(block(command));
    EXPECT_FALSE(card.displayOutput.contains(token));
    EXPECT_TRUE(card.displayOutput.contains("[REDACTED]"));
    EXPECT_TRUE(card.hasSensitiveOutput);
    EXPECT_EQ(model->sensitiveOutputBlocks().size(), 1);
    EXPECT_FALSE(model->cardContent(block("echo plain")).hasSensitiveOutput);

    model->setQuery(token.left(20));
    EXPECT_FALSE(model->historySearchResult()) << "a masked secret cannot be found";
    model->setRedactSensitiveData(false);
    ASSERT_TRUE(model->historySearchResult()) << "unmasked it can";
    EXPECT_TRUE(model->historySearchResult()->snippet.contains(token));
    EXPECT_TRUE(model->cardContent(block(command)).displayOutput.contains(token));
    EXPECT_TRUE(model->cardContent(block(command)).hasSensitiveOutput) << "flagged whatever the switch";
    EXPECT_EQ(model->sensitiveOutputBlocks().size(), 1);

    model->setQuery("");
    model->copyOutput(block(command));
    EXPECT_TRUE(pasteboard.last().contains(token));
    EXPECT_EQ(model->copiedMessage(), "Output copied.");
    model->setRedactSensitiveData(true);
    model->copyOutput(block(command));
    EXPECT_FALSE(pasteboard.last().contains(token));
    EXPECT_EQ(model->copiedMessage(), "Output copied with secrets masked.");
    model->copyOutput(block("echo plain"));
    EXPECT_EQ(model->copiedMessage(), "Output copied.");
    model->copyCommand(block(command));
    EXPECT_EQ(pasteboard.last(), "curl -H 'Authorization: token [REDACTED]' api") << "the command is copied as shown";
    EXPECT_EQ(model->cardContent(block(command)).displayCommand, pasteboard.last());
    model->setRedactSensitiveData(false);
    model->copyCommand(block(command));
    EXPECT_EQ(pasteboard.last(), command) << "unmasked, as recorded";
    model->setRedactSensitiveData(true);

    // The AI context leaves masked, header included.
    preferences.setAiBaseURL("https://user:hunter2secret@ai.example/v1");
    preferences.setAiModel("");
    model->copyAIContext(block(command));
    const QString context = pasteboard.last();
    EXPECT_TRUE(context.startsWith("Provider: ")) << context.toStdString();
    EXPECT_TRUE(context.contains("\nModel: \n")) << "an empty model still has its line";
    EXPECT_FALSE(context.contains(token));
    EXPECT_FALSE(context.contains("hunter2secret"));
    EXPECT_EQ(model->copiedMessage(), "AI context copied.");
}

TEST_F(CommandInspectorModelTest, CardsShowTheDiagnosisSummaryAndFindingsOfTheirOutput)
{
    run("gcc main.c", "main.c:3:5: error: 'x' undeclared\r\nsee https://gcc.gnu.org/bugs\r\n", 1);
    const CommandBlockCardContent card = model->cardContent(block("gcc main.c"));
    ASSERT_TRUE(card.diagnosticLine);
    EXPECT_TRUE(card.diagnosticLine->contains("error: 'x' undeclared"));
    EXPECT_FALSE(card.displaySummary.isEmpty());
    EXPECT_TRUE(card.insightKinds.contains(TerminalOutputInsightKind::error));
    EXPECT_TRUE(card.insightKinds.contains(TerminalOutputInsightKind::url));
    EXPECT_LE(card.insightKinds.size(), CommandInspectorModel::maxInsightChips);

    // A running block's card follows its output.
    run("tail -f build.log", "line one\r\n", std::nullopt);
    tab().updateOutput(QString());
    const qsizetype before = model->cardContent(block("tail -f build.log")).displayOutput.size();
    tab().receiveOutput("line two\r\n");
    tab().updateOutput(QString());
    EXPECT_GT(model->cardContent(block("tail -f build.log")).displayOutput.size(), before);

    // Nothing to summarise: the copy does nothing.
    run("true", "", 0);
    pasteboard.clear();
    const QString notice = model->copiedMessage();
    model->copyOutputSummary(block("true"));
    EXPECT_TRUE(pasteboard.isEmpty());
    EXPECT_EQ(model->copiedMessage(), notice);
}

TEST_F(CommandInspectorModelTest, StagingTypesTheCommandWithoutALineEndAndRefusesControlCharacters)
{
    run("git status", "clean\r\n", 0);
    model->stageCommand(block("git status"));
    ASSERT_EQ(hosts.first()->sent, QList<QByteArray>{"git status"});
    EXPECT_EQ(model->copiedMessage(), "Command staged at the prompt.");
    EXPECT_TRUE(commands(tab().commandBlocks()) == QStringList{"git status"}) << "nothing ran";

    TerminalCommandBlock unsafe;
    unsafe.command = QStringLiteral("ls\nrm -rf ~");
    model->stageCommand(unsafe);
    EXPECT_EQ(hosts.first()->sent.size(), 1) << "a line break would run it: refused";
    EXPECT_EQ(model->copiedMessage(), "The command holds control or invisible characters and was not typed.");

    hosts.first()->alternateScreen = true;
    model->stageCommand(block("git status"));
    EXPECT_EQ(hosts.first()->sent.size(), 1) << "a full-screen program would take it as input";
    EXPECT_EQ(model->copiedMessage(), "A full-screen program is showing in the tab; nothing was typed.");
}

TEST_F(CommandInspectorModelTest, TheNoticeClearsThreeSecondsAfterTheLatestOne)
{
    run("ls", "a\r\n", 0);
    QElapsedTimer sinceSecond;
    qint64 clearedAfter = -1;
    QObject::connect(model.get(), &CommandInspectorModel::stateChanged, [&] {
        if (model->copiedMessage().isEmpty() && clearedAfter < 0 && sinceSecond.isValid())
            clearedAfter = sinceSecond.elapsed();
    });
    model->copyCommand(block("ls"));
    // A second notice while the first is shown: the first's clearing must not end it.
    QTest::qWait(500);
    model->copyOutput(block("ls"));
    sinceSecond.start();
    EXPECT_EQ(model->copiedMessage(), "Output copied.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clearedAfter >= 0; }, 20000));
    EXPECT_GE(clearedAfter, CommandInspectorModel::noticeMilliseconds - 5);
}

TEST_F(CommandInspectorModelTest, RunbooksExportTheListedBlocksInTheOrderTheyRan)
{
    run("mkdir -p out", "", 0);
    run("make deploy", ("deploying with " + token + "\r\n").toUtf8(), 0);
    run("echo done", "done\r\n", 0);
    model->setQuery("");
    model->setRunbookNote("Deploy notes");
    const QString markdown = model->runbookMarkdown();
    EXPECT_LT(markdown.indexOf("mkdir -p out"), markdown.indexOf("make deploy"));
    EXPECT_LT(markdown.indexOf("make deploy"), markdown.indexOf("echo done"));
    EXPECT_TRUE(markdown.contains("Deploy notes"));
    EXPECT_FALSE(markdown.contains(token));

    model->copyRunbook();
    EXPECT_EQ(pasteboard.last().section(QLatin1Char('\n'), 0, 0), markdown.section(QLatin1Char('\n'), 0, 0));
    EXPECT_EQ(pasteboard.last().count("make deploy"), markdown.count("make deploy"));
    EXPECT_EQ(model->copiedMessage(), "Runbook copied.");
    model->setIncludeReplayScript(false);
    model->setRunbookWorkingDirectory("/srv/other");
    model->copyReplayScript();
    EXPECT_TRUE(pasteboard.last().contains("RUNBOOK_WORKDIR")) << "the script keeps its own switches";
    EXPECT_TRUE(pasteboard.last().contains("/srv/other"));
    EXPECT_EQ(model->replayDefaultsLine(), "Defaults: home $HOME, working directory /srv/other");
    model->resetReplayVariables();
    EXPECT_EQ(model->runbookWorkingDirectory(), "");
    EXPECT_EQ(model->runbookNote(), "Deploy notes") << "the note stays";
    // Without an override, the first directory the listed blocks ran in.
    EXPECT_EQ(model->replayDefaultsLine(),
              "Defaults: home $HOME, working directory " + block("mkdir -p out").workingDirectory.value_or("?"));

    const QString path = QDir(folder.path()).filePath("deploy.md");
    ASSERT_TRUE(model->saveRunbook(path));
    EXPECT_EQ(model->copiedMessage(), "Runbook saved.");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()).count("make deploy"), model->runbookMarkdown().count("make deploy"));
    EXPECT_EQ(saved.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // A failed write says why and stays: no clearing is pending for it.
    const int generation = model->copiedMessageGeneration();
    EXPECT_FALSE(model->saveRunbook(QDir(folder.path()).filePath("missing/deploy.md")));
    EXPECT_TRUE(model->copiedMessage().startsWith("The runbook could not be saved: "));
    EXPECT_EQ(model->copiedMessageGeneration(), generation + 1);
    EXPECT_FALSE(QTest::qWaitFor([&] { return model->copiedMessage().isEmpty(); },
                                 CommandInspectorModel::noticeMilliseconds + 500));

    model->setQuery("nothing-matches-this");
    EXPECT_FALSE(model->canExport());
    pasteboard.clear();
    model->copyRunbook();
    model->copyReplayScript();
    EXPECT_TRUE(pasteboard.isEmpty()) << "nothing listed, nothing copied";
}

// A tab at its block limit runs several commands in one pass of output: the inspector's list
// hears of the pass once, takes the new blocks in on top and lets the oldest go at the bottom,
// and keeps the cards in between as they were (a reset would lay out every card again).
TEST_F(CommandInspectorModelTest, APassOfCommandsAtTheBlockLimitKeepsTheCardsInBetween)
{
    const auto pass = [this](int from, int to) {
        QByteArray bytes;
        for (int i = from; i < to; ++i)
            bytes += started(tab(), QStringLiteral("true %1").arg(i)) + "ok\r\n" + finished(tab(), 0);
        return bytes;
    };
    constexpr int limit = int(TerminalSession::maxCommandBlocks);
    tab().receiveOutput(pass(0, limit));
    CommandBlockListModel rows(*model);
    ASSERT_EQ(rows.rowCount(), limit);
    QHash<QString, quint64> revisions;
    for (int row = 0; row < rows.rowCount(); ++row)
        revisions.insert(rows.cardContent(row)->block.command, rows.revision(row));

    QSignalSpy announced(&tab(), &TerminalSession::commandBlocksChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    tab().receiveOutput(pass(limit, limit + 3));
    EXPECT_EQ(announced.size(), 1) << "one announcement for the pass";
    EXPECT_TRUE(reset.isEmpty());
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 2);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), limit - 3);
    EXPECT_EQ(removed.first().at(2).toInt(), limit - 1);

    ASSERT_EQ(rows.rowCount(), limit);
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString command = QStringLiteral("true %1").arg(limit + 2 - row);
        ASSERT_EQ(rows.cardContent(row)->block.command, command) << "newest first";
        if (revisions.contains(command)) {
            EXPECT_EQ(rows.revision(row), revisions.value(command)) << command.toStdString() << " kept as it was";
        }
    }
}

}  // namespace

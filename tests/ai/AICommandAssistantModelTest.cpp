/*
 * Drives the command assistant's model from request to typed command, with real shells and a local
 * server that plays the provider. Several tests go through askFor(), which queues a reply, opens
 * the assistant on the tab, generates and waits for review; the test then picks a candidate, fills
 * it or changes the tab. Replies come back asynchronously, so results are awaited by polling the
 * phase, while a refused fill shows as soon as the call returns. The last test swaps the shell for
 * a fake host to set the screen state by hand.
 */
#include "ProviderTestServer.h"
#include "WorkspaceTestSupport.h"

#include "ai/AICommandAssistantModel.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

using Response = ProviderTestServer::Response;

// A provider reply holding the given commands, streamed as chat chunks.
Response suggesting(const QStringList &commands)
{
    QJsonArray candidates;
    for (const QString &command : commands)
        candidates.append(QJsonObject{{"command", command}, {"explanation", "Does " + command}});
    const QString reply = QStringLiteral("Sure:\n```json\n") +
                          QString::fromUtf8(QJsonDocument(QJsonObject{{"candidates", candidates}}).toJson()) +
                          QStringLiteral("```");
    QList<QByteArray> records;
    // Pieces of nine characters cut the reply in awkward places: the first is "Sure:", a newline
    // and the three backticks, and the second starts with "json". The pieces have to be joined
    // before the object can be read.
    for (qsizetype at = 0; at < reply.size(); at += 9) {
        records.append(QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                                 {"delta", QJsonObject{{"content", reply.mid(at, 9)}}}}}}})
                           .toJson(QJsonDocument::Compact));
    }
    return Response::events(records);
}

// The assistant over a workspace of real bash tabs, asking a local model server (no key).
class AICommandAssistantModelTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        preferences = std::make_unique<TerminalPreferences>(*m_defaults);
        preferences->setAiProvider(AIProviderKind::llamaServer);
        preferences->setAiBaseURL(server.baseURL("/v1"));
        preferences->setAiModel("local-model");
        workspace = make();
        tab = workspace->selectedSession();
        ASSERT_TRUE(ptyHost(tab) && ptyHost(tab)->waitForPrompt());
    }

    // Opens on the tab, asks, and waits for the suggestions.
    void askFor(const QStringList &commands, const QString &query = "list the files")
    {
        // The reply is queued before generate() so that it is there when the request arrives.
        // generate() returns with the phase already at generating, which the first phase check
        // relies on.
        server.respond(suggesting(commands));
        model.open(tab);
        model.setQuery(query);
        model.generate(*preferences);
        ASSERT_EQ(model.phase(), AICommandAssistantPhase::generating);
        ASSERT_TRUE(waitFor([this] { return model.phase() != AICommandAssistantPhase::generating; }));
        ASSERT_EQ(model.phase(), AICommandAssistantPhase::review) << model.errorMessage().toStdString();
    }

    ProviderTestServer server;
    std::unique_ptr<TerminalPreferences> preferences;
    std::unique_ptr<TerminalWorkspace> workspace;
    TerminalSession *tab = nullptr;
    AICommandAssistantModel model;
};

TEST_F(AICommandAssistantModelTest, AChosenSuggestionIsTypedAtThePromptAndNotRun)
{
    // The chosen command would create this file if it ran, so its absence later shows that the
    // command was typed and no more.
    const QString marker = m_folder.filePath("made-by-ai");
    askFor({"ls -la", "touch " + marker});
    ASSERT_EQ(model.candidates().size(), 2);
    EXPECT_EQ(model.selectedSuggestion()->command, "ls -la") << "the first is chosen at first";

    const ProviderTestServer::Request &sent = server.requests().last();
    const QJsonArray messages = QJsonDocument::fromJson(sent.body).object().value("messages").toArray();
    EXPECT_EQ(messages.at(0).toObject().value("content").toString(), L10n::string("ai_command.system_prompt"));
    const QString user = messages.at(1).toObject().value("content").toString();
    EXPECT_TRUE(user.contains("target_kind=local\n")) << user.toStdString();
    EXPECT_TRUE(user.contains("list the files"));

    model.setSelectedCandidateID(model.candidates().at(1).id);
    const qsizetype blocks = tab->commandBlocks().size();
    model.fillSelectedCommand(*workspace);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::hidden);
    ASSERT_TRUE(model.notice());
    EXPECT_EQ(*model.notice(), AICommandAssistantNotice::filled(false));
    // The shell echoes the line it was given, and runs nothing.
    ASSERT_TRUE(waitFor([&] { return ptyHost(tab)->output().contains(("touch " + marker).toUtf8()); }));
    // Absence can't be awaited, so this gives a wrongly run command 300 ms to leave its file.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(tab->commandBlocks().size(), blocks);
    EXPECT_FALSE(ptyHost(tab)->isRunningForegroundProgram());

    // The notice goes by itself.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !model.notice(); }, 10000));
}

TEST_F(AICommandAssistantModelTest, NothingIsTypedIntoAnotherTabOrABusyOne)
{
    askFor({"uname -a"});
    TerminalSession *other = workspace->newTab();
    ASSERT_TRUE(ptyHost(other)->waitForPrompt());
    // Switching tabs closes the assistant; a fill from a stale state is refused.
    workspace->select(other);
    // The test doesn't tell the model of the switch, so the model is still in review with the
    // first tab as its target. The fill finds another tab selected and fails, keeping its
    // candidates.
    model.fillSelectedCommand(*workspace);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::failed);
    EXPECT_EQ(model.errorMessage(), L10n::string("ai_command.error.target_changed"));
    EXPECT_EQ(model.candidates().size(), 1) << "the suggestions stay";

    // Back on the target tab the first refusal no longer applies, so the next one comes from the
    // running sleep. The fill is tried from the failed phase, which shows that a failure doesn't
    // block another attempt.
    workspace->select(tab);
    ptyHost(tab)->sendInput("sleep 30\r");
    ASSERT_TRUE(waitFor([this] { return ptyHost(tab)->isRunningForegroundProgram(); }));
    model.fillSelectedCommand(*workspace);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::failed);
    EXPECT_EQ(model.errorMessage(), localizedDescription(TerminalTypingRefusal::commandRunning));
    EXPECT_FALSE(ptyHost(tab)->output().contains("uname"));
    ptyHost(tab)->sendInput("\x03");
}

TEST_F(AICommandAssistantModelTest, AnotherRequestOrTabDropsTheOldAnswer)
{
    Response slow = suggesting({"date"});
    // The reply has many nine-character pieces, so with a 300 ms chunk delay it is still under way
    // when the second tab is opened.
    slow.chunkDelayMilliseconds = 300;
    server.respond(slow);
    model.open(tab);
    model.setQuery("what day is it");
    model.generate(*preferences);
    TerminalSession *other = workspace->newTab();
    model.open(other);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::composing);
    EXPECT_EQ(model.context()->tabID, other->id());
    // Two chunk delays give the old answer time to arrive; the unchanged phase and the empty list
    // then show that it was dropped.
    QTest::qWait(600);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::composing);
    EXPECT_TRUE(model.candidates().isEmpty());

    model.setQuery("again");
    model.generate(*preferences);
    model.close(true);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::hidden);
    EXPECT_EQ(*model.notice(), AICommandAssistantNotice::ended());
    QTest::qWait(600);
    EXPECT_TRUE(model.errorMessage().isEmpty()) << "a cancelled request shows nothing";
}

TEST_F(AICommandAssistantModelTest, BlankRequestsAndMissingSettingsSendNothing)
{
    model.open(tab);
    model.setQuery("  \n ");
    model.generate(*preferences);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::composing);
    // Closing drops the context, so the next generate() has no tab to ask about and leaves the
    // phase hidden.
    model.close(false);
    model.setQuery("anything");
    model.generate(*preferences);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::hidden) << "no context after closing";

    preferences->setAiBaseURL("  ");
    model.open(tab);
    model.setQuery("list files");
    model.generate(*preferences);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::failed);
    EXPECT_EQ(model.errorMessage(), L10n::string("ai_explain.error.missing_base_url"));
    // The server is new for each test, so an empty list covers all three generate() calls above.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(model.query(), "list files") << "the request stays for a retry";
}

TEST_F(AICommandAssistantModelTest, AReplyWithoutCommandsFails)
{
    // The stream is well formed but its text holds no JSON object, so the failure comes from
    // reading the suggestions and not from the transport.
    server.respond(Response::events({R"({"choices":[{"delta":{"content":"I cannot do that."}}]})"}));
    model.open(tab);
    model.setQuery("hack the planet");
    model.generate(*preferences);
    ASSERT_TRUE(waitFor([this] { return model.phase() == AICommandAssistantPhase::failed; }));
    EXPECT_EQ(model.errorMessage(), L10n::string("ai_command.error.invalid_suggestions"));
    model.askAgain();
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::composing);
    EXPECT_EQ(model.query(), "hack the planet");
}

TEST_F(AICommandAssistantModelTest, ACommandWithControlCharactersIsRefused)
{
    // The escape character passes the parser, since askFor() reaches review, and is stopped at the
    // fill.
    askFor({"printf '\u001b[2J'"});
    model.fillSelectedCommand(*workspace);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::failed);
    EXPECT_EQ(model.errorMessage(), localizedDescription(TerminalTypingRefusal::unsafeText));
    EXPECT_FALSE(ptyHost(tab)->output().contains("printf"));
}

TEST_F(AICommandAssistantModelTest, ASelectionThatNamesNoCandidateMeansTheFirst)
{
    askFor({"pwd", "whoami"});
    // A fresh UUID matches neither candidate, so the choice falls back to the first.
    model.setSelectedCandidateID(QUuid::createUuid());
    EXPECT_EQ(model.selectedSuggestion()->command, "pwd");
    model.selectedTabDidChange(tab->id());
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::review) << "its own tab keeps it open";
    // Another tab's id closes the assistant without a notice, unlike close(true).
    model.selectedTabDidChange(QUuid::createUuid());
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::hidden);
    EXPECT_FALSE(model.notice());
}

// Typing is refused while a full-screen program shows, whatever the host.
TEST(AICommandAssistantFill, IsRefusedOverTheAlternateScreen)
{
    // These are borrowed pointers: the factory hands ownership of each host to its caller, so an
    // entry is valid while that host lives.
    QList<FakeHost *> hosts;
    auto workspace = std::make_unique<TerminalWorkspace>(
        [&hosts](TerminalSession &session) {
            auto host = std::make_unique<FakeHost>(session);
            host->running = true;
            hosts.append(host.get());
            return host;
        },
        nullptr, nullptr, false);
    TerminalSession *tab = workspace->selectedSession();
    tab->controller();
    ASSERT_EQ(hosts.size(), 1);
    hosts.first()->alternateScreen = true;
    EXPECT_EQ(tab->typingRefusal("ls"), TerminalTypingRefusal::alternateScreen);
    // With just this flag flipped the same text is accepted, so the refusal came from the
    // alternate screen.
    hosts.first()->alternateScreen = false;
    EXPECT_EQ(tab->typingRefusal("ls"), std::nullopt);
    // U+200B is a zero-width space and U+0085 a control character. Neither would be visible in the
    // typed line, and each is enough to refuse it.
    EXPECT_EQ(tab->typingRefusal("ls\u200b"), TerminalTypingRefusal::unsafeText);
    EXPECT_EQ(tab->typingRefusal("ls\u0085"), TerminalTypingRefusal::unsafeText);
}

}  // namespace

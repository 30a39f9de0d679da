/*
 * Checks the assistant's widgets by sending key and mouse events to a shown window and reading
 * back both the model's phase and the visible controls. The layer follows the model: a composer
 * while the request is written, a panel while it runs, is reviewed or has failed, and a notice
 * after closing. Typed keys go to the widget in focus, so tests wait for the composer's field to
 * have it. The composer and panel come and go with the phase, so they are looked up again at each
 * step, and null means not shown.
 */
#include "ProviderTestServer.h"
#include "WorkspaceTestSupport.h"

#include "ai/AICommandAssistantModel.h"
#include "ai/views/AICommandAssistantLayer.h"
#include "ai/views/AICommandComposerBar.h"
#include "ai/views/AICommandFloatingPanel.h"
#include "ai/views/AICommandNoticeView.h"
#include "ai/views/AICommandRiskBadge.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using Response = ProviderTestServer::Response;

// Sends the whole object as one compact chunk without prose or fence, so the panel tests don't
// depend on how the pieces of a stream are joined.
Response suggesting(const QList<std::pair<QString, QString>> &candidates)
{
    QJsonArray list;
    for (const auto &[command, explanation] : candidates)
        list.append(QJsonObject{{"command", command}, {"explanation", explanation}});
    const QByteArray reply = QJsonDocument(QJsonObject{{"candidates", list}}).toJson(QJsonDocument::Compact);
    return Response::events({QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                           {"delta", QJsonObject{{"content", QString::fromUtf8(reply)}}}}}}})
                                 .toJson(QJsonDocument::Compact)});
}

// The assistant's layer over a stand-in terminal pane in a real window, with a real bash
// tab behind it and a loopback model server; everything is driven by real key and mouse events.
class AICommandAssistantPanelTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        preferences = std::make_unique<TerminalPreferences>(*m_defaults);
        preferences->setAiProvider(AIProviderKind::llamaServer);
        preferences->setAiBaseURL(server.baseURL("/v1"));
        preferences->setAiModel("local");
        workspace = make();
        tab = workspace->selectedSession();
        ASSERT_TRUE(ptyHost(tab)->waitForPrompt());

        window.resize(900, 600);
        terminal = new QPlainTextEdit(&window);
        terminal->setGeometry(window.rect());
        // The window owns the terminal and the layer as their parent, so the fixture deletes
        // neither.
        layer = new AICommandAssistantLayer(model, *workspace, *preferences, &window);
        window.show();
        // Qt gives keyboard focus just to an active window; without this wait focusWidget() could
        // be null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        terminal->setFocus();
    }

    QWidget *focused() const { return QApplication::focusWidget(); }
    AICommandComposerBar *composer() const { return layer->composer(); }
    AICommandFloatingPanel *panel() const { return layer->panel(); }

    void openAndType(const QString &request)
    {
        model.open(tab);
        ASSERT_TRUE(composer());
        ASSERT_TRUE(waitFor([this] { return focused() == composer()->field(); })) << "the composer takes the keys";
        QTest::keyClicks(focused(), request);
    }

    ProviderTestServer server;
    std::unique_ptr<TerminalPreferences> preferences;
    std::unique_ptr<TerminalWorkspace> workspace;
    TerminalSession *tab = nullptr;
    AICommandAssistantModel model;
    // Declared after the model, workspace and preferences, so it is destroyed before them, and the
    // layer inside it goes while the objects it was given still exist.
    QWidget window;
    QPlainTextEdit *terminal = nullptr;
    AICommandAssistantLayer *layer = nullptr;
};

TEST_F(AICommandAssistantPanelTest, TheComposerSendsOnReturnAndBreaksTheLineOnShiftReturn)
{
    model.open(tab);
    ASSERT_TRUE(waitFor([this] { return focused() == composer()->field(); }));
    EXPECT_FALSE(composer()->sendButton()->isEnabled());
    QTest::keyClicks(focused(), "   ");
    EXPECT_FALSE(composer()->sendButton()->isEnabled()) << "a blank request cannot be sent";
    composer()->field()->clear();
    QTest::keyClicks(focused(), "ab");
    EXPECT_TRUE(composer()->sendButton()->isEnabled());
    // The cursor moves between a and b, so the break lands inside the text and gives "a\nb". A
    // break at the end would not show that it goes in at the cursor.
    QTest::keyClick(focused(), Qt::Key_Left);
    QTest::keyClick(focused(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(model.query(), "a\nb");
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::composing);
    // Caps Lock plays no part; Return sends.
    server.respond(suggesting({{"ls", "Lists"}}));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::generating);
    EXPECT_FALSE(composer()) << "the composer leaves while the request runs";
    ASSERT_TRUE(panel());
    EXPECT_EQ(panel()->width(), AICommandFloatingPanel::panelWidth);
    // The panel's right edge stays panelTrailingInset short of the window's right edge, so its
    // left edge is the window's width less the inset and the panel's own width.
    EXPECT_EQ(panel()->x(), window.width() - AICommandAssistantLayer::panelTrailingInset - AICommandFloatingPanel::panelWidth);
    ASSERT_TRUE(waitFor([this] { return model.phase() == AICommandAssistantPhase::review; }));
}

TEST_F(AICommandAssistantPanelTest, TheComposerGrowsToFiveLinesThenScrolls)
{
    model.open(tab);
    ASSERT_TRUE(waitFor([this] { return focused() == composer()->field(); }));
    const int oneLine = composer()->height();
    EXPECT_GE(oneLine, 46);
    // Entry i holds the height for i + 2 lines, because each pass adds one line break to the
    // single line at the start: at(3) is five lines, at(4) six and at(5) seven.
    QList<int> heights;
    for (int line = 2; line <= 7; ++line) {
        QTest::keyClicks(focused(), "x");
        QTest::keyClick(focused(), Qt::Key_Return, Qt::ShiftModifier);
        heights.append(composer()->height());
    }
    EXPECT_GT(heights.at(0), oneLine);
    EXPECT_GT(heights.at(3), heights.at(2)) << "five lines are shown";
    EXPECT_EQ(heights.at(4), heights.at(3)) << "a sixth line scrolls";
    EXPECT_EQ(heights.at(5), heights.at(3));
}

TEST_F(AICommandAssistantPanelTest, EscapeInTheComposerClosesWithTheEndedNotice)
{
    openAndType("anything");
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::hidden);
    ASSERT_TRUE(layer->notice());
    EXPECT_EQ(layer->notice()->text(), L10n::string("ai_command.notice.ended"));
    EXPECT_TRUE(layer->notice()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the terminal";
    // Return now reaches the terminal as usual.
    terminal->setFocus();
    // The text would stay empty if the closed assistant still took Return.
    QTest::keyClick(terminal, Qt::Key_Return);
    EXPECT_EQ(terminal->toPlainText(), "\n");
}

TEST_F(AICommandAssistantPanelTest, ReviewShowsTheSuggestionsAndTypesTheChosenOne)
{
    // The harmless command comes first and the destructive one second, so index 1 picks out both
    // the danger badge and the changed selection below.
    server.respond(suggesting({{"ls -la", "Lists every file."}, {"git reset --hard HEAD~1", "Drops the last commit."}}));
    openAndType("clean up");
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return model.phase() == AICommandAssistantPhase::review; }));
    ASSERT_TRUE(panel());

    ASSERT_EQ(panel()->suggestionRows().size(), 2);
    EXPECT_TRUE(panel()->suggestionRows().at(0)->property("selected").toBool());
    EXPECT_EQ(panel()->explanationLabel()->text(), "Lists every file.");
    const QList<AICommandRiskBadge *> badges = panel()->findChildren<AICommandRiskBadge *>();
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges.at(1)->text(), L10n::string("ai_command.risk.dangerous"));

    QTest::mouseClick(panel()->suggestionRows().at(1), Qt::LeftButton);
    // The label is tested for null before its text is read, because the pointer is fetched afresh
    // on each poll.
    ASSERT_TRUE(waitFor([this] { return panel()->explanationLabel() &&
                                        panel()->explanationLabel()->text() == "Drops the last commit."; }));
    EXPECT_TRUE(panel()->suggestionRows().at(1)->property("selected").toBool());
    QTest::mouseClick(panel()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "git reset --hard HEAD~1");
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::review) << "copying keeps the assistant open";

    QTest::mouseClick(panel()->fillButton(), Qt::LeftButton);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::hidden);
    ASSERT_TRUE(layer->notice());
    EXPECT_EQ(layer->notice()->text(), L10n::string("ai_command.notice.filled"));
    // The shell's echo arrives later through the terminal, so it is awaited; once it is there, an
    // empty block list means that the line was not run.
    ASSERT_TRUE(waitFor([this] { return ptyHost(tab)->output().contains("git reset --hard HEAD~1"); }));
    EXPECT_TRUE(tab->commandBlocks().isEmpty()) << "typed, not run";
    ptyHost(tab)->sendInput("\x15");  // clear the line
}

TEST_F(AICommandAssistantPanelTest, AFailureOffersRetryAndEscapeClosesThePanel)
{
    // Status 429 comes with a message from the provider. The label has to show the provider's
    // words and end with the rate-limit hint.
    server.respond(Response::json(429, R"({"error":{"message":"Rate limit reached"}})"));
    openAndType("show disk usage");
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return model.phase() == AICommandAssistantPhase::failed; }));
    ASSERT_TRUE(panel() && panel()->errorLabel());
    EXPECT_TRUE(panel()->errorLabel()->text().contains("Rate limit reached"));
    EXPECT_TRUE(panel()->errorLabel()->text().endsWith(L10n::string("ai_explain.error.hint.rate_limited")));

    // The next reply is set before the click. The count of two below is the failed request plus
    // the retry, which goes out without the text being typed again.
    server.respond(suggesting({{"df -h", "Shows disk usage."}}));
    QTest::mouseClick(panel()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return model.phase() == AICommandAssistantPhase::review; }));
    EXPECT_EQ(server.requests().size(), 2);

    // The composer is gone by now, so focus is put on the panel for Escape to close the assistant
    // from there.
    panel()->setFocus();
    QTest::keyClick(panel(), Qt::Key_Escape);
    EXPECT_EQ(model.phase(), AICommandAssistantPhase::hidden);
    EXPECT_EQ(*model.notice(), AICommandAssistantNotice::ended());
}

TEST_F(AICommandAssistantPanelTest, AskAgainBringsTheRequestBackToTheComposer)
{
    server.respond(suggesting({{"uptime", "Shows the load."}}));
    openAndType("how busy");
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return model.phase() == AICommandAssistantPhase::review; }));
    // Asking again drops the panel and opens a composer that holds the earlier request, ready to
    // edit.
    QTest::mouseClick(panel()->askAgainButton(), Qt::LeftButton);
    ASSERT_TRUE(composer());
    EXPECT_EQ(composer()->field()->toPlainText(), "how busy");
    EXPECT_FALSE(panel());
}

}  // namespace

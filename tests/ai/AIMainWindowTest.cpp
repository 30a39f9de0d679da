#include "LiveTab.h"
#include "ProviderTestServer.h"
#include "WholeAppTeardown.h"

#include "ai/AICommandAssistantModel.h"
#include "ai/views/AICommandAssistantLayer.h"
#include "ai/views/AICommandComposerBar.h"
#include "ai/views/AICommandFloatingPanel.h"
#include "ai/views/AICommandNoticeView.h"
#include "app/views/ContentView.h"
#include "app/views/TerminalCommands.h"
#include "app/views/TerminalPaneView.h"
#include "app/views/TidewellApp.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "session/TerminalWorkspace.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsTab.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Response = ProviderTestServer::Response;

constexpr int patience = 60000;

// The whole application with a real bash tab, asking a loopback model server; the assistant is
// summoned, used and dismissed with real keys and clicks through the main window.
class AIMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaults.setString("app.updateFeedBaseURL", "");
        app = std::make_unique<TidewellApp>(defaults, QString());
        app->preferences().setAiProvider(AIProviderKind::llamaServer);
        app->preferences().setAiBaseURL(server.baseURL("/v1"));
        app->preferences().setAiModel("local");
        app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return atPrompt(workspace().tabs().value(0)); }, patience));
    }
    void TearDown() override
    {
        endWholeApp(app);
    }

    QMainWindow *window() const { return app->mainWindow(); }
    TerminalWorkspace &workspace() const { return app->contentView()->workspace(); }
    AICommandAssistantModel &assistant() const { return app->contentView()->aiCommandAssistant(); }
    AICommandAssistantLayer *layer() const { return app->contentView()->terminalPane()->aiCommandAssistantLayer(); }
    QWidget *focused() const { return QApplication::focusWidget(); }

    void tapControlTwice()
    {
        for (int tap = 0; tap < 2; ++tap) {
            QTest::keyPress(focused(), Qt::Key_Control);
            QTest::keyRelease(focused(), Qt::Key_Control);
        }
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    ProviderTestServer server;
    std::unique_ptr<TidewellApp> app;
};

TEST_F(AIMainWindowTest, ADoubleControlTapSuggestsCommandsAndTheChosenOneWaitsAtThePrompt)
{
    TerminalSession *tab = workspace().tabs().first();
    const QString marker = folder.filePath("ai-was-here");
    QJsonArray candidates{QJsonObject{{"command", "ls -la"}, {"explanation", "Lists the folder."}},
                          QJsonObject{{"command", "touch " + marker}, {"explanation", "Creates a file."}}};
    server.respond(Response::events(
        {QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content",
             QString::fromUtf8(QJsonDocument(QJsonObject{{"candidates", candidates}}).toJson())}}}}}}})
             .toJson(QJsonDocument::Compact)}).splitEverywhere());

    ASSERT_TRUE(QTest::qWaitFor([this] { return focused() != nullptr; }, patience));
    tapControlTwice();
    ASSERT_EQ(assistant().phase(), AICommandAssistantPhase::composing);
    ASSERT_TRUE(layer()->composer());
    ASSERT_TRUE(QTest::qWaitFor([this] { return focused() == layer()->composer()->field(); }, patience));
    QTest::keyClicks(focused(), "make an empty file");
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return assistant().phase() == AICommandAssistantPhase::review; }, patience))
        << assistant().errorMessage().toStdString();
    EXPECT_TRUE(server.requests().last().body.contains("make an empty file"));
    EXPECT_FALSE(screenOf(tab).contains("make an empty file")) << "the request never reached the shell";

    AICommandFloatingPanel *panel = layer()->panel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->suggestionRows().size(), 2);
    QTest::mouseClick(panel->suggestionRows().at(1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return assistant().selectedSuggestion()->command.startsWith("touch"); }, patience));
    QTest::mouseClick(layer()->panel()->fillButton(), Qt::LeftButton);
    EXPECT_EQ(assistant().phase(), AICommandAssistantPhase::hidden);
    ASSERT_TRUE(layer()->notice());
    EXPECT_EQ(layer()->notice()->text(), L10n::string("ai_command.notice.filled"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return screenOf(tab).contains("touch " + marker); }, patience));
    EXPECT_TRUE(atPrompt(tab)) << "typed at the prompt, nothing started";
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(tab->commandBlocks().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == terminalOf(tab); }, patience)) << "the keys are the terminal's again";
    // The user runs it, from the keyboard, when they choose.
    QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, patience));
}

// Whether the widget, painted now, shows a pixel within `tolerance` of `color` in each channel.
bool paints(QWidget *widget, const QColor &color, int tolerance = 10)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance
                && std::abs(pixel.blue() - color.blue()) <= tolerance)
                return true;
        }
    return false;
}

// The suggested commands are written in the skin's own ink: light on a dark skin's panel, and
// a skin chosen while the panel shows redraws it.
TEST_F(AIMainWindowTest, SuggestionsAreWrittenInTheSkinsInk)
{
    const auto chooseSkin = [this](TerminalVisualSkin skin) {
        SettingsWindowOpener::open(app->preferences());
        SettingsView *view = SettingsWindowOpener::window()->view();
        view->navigation().setSelectedTab(SettingsTab::appearance);
        QCoreApplication::processEvents();
        // The appearance page is the skin grid; each tile is named after its skin.
        QWidget *tile = view->currentPage()->findChild<QWidget *>(rawValue(skin));
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        SettingsWindowOpener::window()->close();
    };
    chooseSkin(TerminalVisualSkin::ember);
    ASSERT_EQ(app->preferences().skin(), TerminalVisualSkin::ember);
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));

    QJsonArray candidates{QJsonObject{{"command", "du -sh MMMMMMMM"}, {"explanation", "Sizes the folder."}}};
    server.respond(Response::events(
        {QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content",
             QString::fromUtf8(QJsonDocument(QJsonObject{{"candidates", candidates}}).toJson())}}}}}}})
             .toJson(QJsonDocument::Compact)}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return focused() != nullptr; }, patience));
    tapControlTwice();
    ASSERT_TRUE(QTest::qWaitFor([this] { return layer()->composer() && focused() == layer()->composer()->field(); }, patience));
    QTest::keyClicks(focused(), "how big is it");
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return assistant().phase() == AICommandAssistantPhase::review; }, patience));
    ASSERT_EQ(layer()->panel()->suggestionRows().size(), 1);
    QPushButton *row = layer()->panel()->suggestionRows().first();
    EXPECT_TRUE(paints(row, TerminalSkinPalette::text(TerminalVisualSkin::ember)));
    EXPECT_FALSE(paints(row, TerminalSkinPalette::text(TerminalVisualSkin::linen))) << "dark text on the dark panel";

    chooseSkin(TerminalVisualSkin::linen);
    ASSERT_EQ(assistant().phase(), AICommandAssistantPhase::review);
    ASSERT_EQ(layer()->panel()->suggestionRows().size(), 1);
    row = layer()->panel()->suggestionRows().first();
    EXPECT_TRUE(paints(row, TerminalSkinPalette::text(TerminalVisualSkin::linen)));
    EXPECT_FALSE(paints(row, TerminalSkinPalette::text(TerminalVisualSkin::ember)));
}

TEST_F(AIMainWindowTest, TheTabMenuOpensItAndEscapeAnywhereEndsIt)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return focused() != nullptr; }, patience));
    // As when the menu opens.
    app->commands()->refresh();
    ASSERT_TRUE(app->commands()->aiCommandAction()->isEnabled());
    app->commands()->aiCommandAction()->trigger();
    ASSERT_EQ(assistant().phase(), AICommandAssistantPhase::composing);
    EXPECT_EQ(assistant().context()->tabID, workspace().tabs().first()->id());
    app->commands()->aiCommandAction()->trigger();
    EXPECT_EQ(assistant().phase(), AICommandAssistantPhase::composing) << "already open: nothing happens";

    QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(assistant().phase(), AICommandAssistantPhase::hidden);
    ASSERT_TRUE(assistant().notice());
    EXPECT_EQ(*assistant().notice(), AICommandAssistantNotice::ended());

    // Switching tabs closes it without a notice.
    app->commands()->aiCommandAction()->trigger();
    ASSERT_TRUE(assistant().isActive());
    workspace().newTab();
    EXPECT_FALSE(assistant().isActive());
    EXPECT_FALSE(assistant().notice());
}

}  // namespace

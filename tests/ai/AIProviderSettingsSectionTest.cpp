/*
 * Drives the AI page of a real settings window against servers on the loopback interface and
 * compares what the page shows with what is stored. SetUp builds preferences over a temporary
 * file, prepares a model list with two ids, shows the window and takes the page from its
 * navigation. Tests then click or type in the page's widgets and read the outcome from the
 * preferences, the window's session or the labels. Whatever arrives over the network is awaited
 * through the event loop. TearDown removes the stored keys, because the keyring is not part of the
 * fixture.
 */
#include "LoopbackOnlyNetwork.h"
#include "ProviderTestServer.h"
#include "TestKeyring.h"

#include "ai/AIProviderSettingsModel.h"
#include "ai/views/AIProviderChoiceView.h"
#include "ai/views/AIProviderSettingsSection.h"
#include "platform/Keychain.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsWindowSession.h"
#include "settings/views/SettingsView.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

using Response = ProviderTestServer::Response;

// The AI page of the settings window, edited with real clicks and keys; keys in the real
// Secret Service, a loopback provider and account service.
class AIProviderSettingsSectionTest : public ::testing::Test
{
protected:
    // The order matters: provider, base URL and the prepared answer are in place before the window
    // is built, so the page's first discovery already finds them. The section can be fetched only
    // when the AI tab is the current page, which is why its network and browser opener are
    // replaced last.
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyring::isRunning());
        // Goes to the standard defaults, not to the fixture's own store, so that the login
        // connector talks to the loopback account server.
        UserDefaults::standard().setString(HalvonBrowserLoginConnector::originKey, account.baseURL());
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.json"));
        preferences = std::make_unique<TerminalPreferences>(*defaults);
        profiles = std::make_unique<TerminalProfileStore>(*defaults);
        preferences->setAiProvider(AIProviderKind::llamaServer);
        preferences->setAiBaseURL(provider.baseURL("/v1"));
        provider.respond(Response::json(200, R"({"data":[{"id":"qwen"},{"id":"llama"}]})"));
        view = std::make_unique<SettingsView>(*preferences, *profiles, session);
        view->setFixedSize(SettingsView::contentSize);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->navigation().setSelectedTab(SettingsTab::ai);
        section = qobject_cast<AIProviderSettingsSection *>(view->currentPage());
        ASSERT_TRUE(section);
        section->model().setNetwork(&network);
        // Reports success as if a browser had opened, so the connect test can go on to the waiting
        // state without starting one.
        section->model().setBrowserOpener([](const QUrl &) { return true; });
    }

    void TearDown() override
    {
        // The window goes first, so no page is still using the keys while they are removed. The
        // loop covers each provider kind, whichever one a test used, so the next test starts
        // without a saved key.
        view.reset();
        for (const AIProviderKind kind : allCases<AIProviderKind>())
            Keychain::remove(TerminalPreferences::aiCredentialService(), TerminalPreferences::aiCredentialAccount(kind));
    }

    // Searches the page's tiles one by one and gives null when none shows this kind. The tests use
    // the result directly, so the kind must be one the page offers.
    AIProviderChoiceView *tile(AIProviderKind kind) const
    {
        for (AIProviderChoiceView *tile : section->providerTiles())
            if (tile->provider() == kind)
                return tile;
        return nullptr;
    }

    QTemporaryDir folder;
    ProviderTestServer provider;
    ProviderTestServer account;
    LoopbackOnlyNetwork network;
    // Members are destroyed in reverse order, so the stores and the session declared before the
    // view outlive it.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<TerminalPreferences> preferences;
    std::unique_ptr<TerminalProfileStore> profiles;
    SettingsWindowSession session;
    std::unique_ptr<SettingsView> view;
    // Belongs to the view and is valid only until the view is reset.
    AIProviderSettingsSection *section = nullptr;
};

TEST_F(AIProviderSettingsSectionTest, ShowsEveryProviderAndTheModelsOfTheChosenOne)
{
    ASSERT_EQ(section->providerTiles().size(), 9);
    EXPECT_TRUE(tile(AIProviderKind::llamaServer)->isSelected());
    EXPECT_FALSE(tile(AIProviderKind::openAI)->isSelected());
    // One chip for each of the two ids in SetUp's answer. The reply is handled in the event loop,
    // hence the wait of up to 60000 ms.
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->modelChips().size() == 2; }, 60000));
    // The answer lists qwen before llama, yet the first chip must read llama: the chips do not
    // follow the server's order, and index 1 is therefore qwen.
    EXPECT_EQ(section->modelChips().at(0)->text(), "llama");
    QTest::mouseClick(section->modelChips().at(1), Qt::LeftButton);
    EXPECT_EQ(preferences->aiModel(), "qwen");
    EXPECT_EQ(section->statusLabel()->text(), L10n::format("settings.ai.models.selected", QStringLiteral("qwen")));
    EXPECT_EQ(section->modelField()->text(), "qwen");
    EXPECT_FALSE(section->customNameField()->isVisibleTo(section));
    // The segments may be absent or merely hidden for this provider. The empty check has to come
    // first, because first() needs an element.
    EXPECT_TRUE(section->presetButtons().isEmpty() || !section->presetButtons().first()->isVisibleTo(section));
}

// Goes through three providers in one window, so each switch has to replace the fields left by the
// one before.
TEST_F(AIProviderSettingsSectionTest, TilesSwitchTheProviderAndItsFields)
{
    QTest::mouseClick(tile(AIProviderKind::azureOpenAI), Qt::LeftButton);
    EXPECT_EQ(preferences->aiProvider(), AIProviderKind::azureOpenAI);
    EXPECT_EQ(section->modelMessageLabel()->text(), L10n::string("settings.ai.models.azure_unavailable"));
    EXPECT_FALSE(section->refreshModelsButton()->isEnabled());

    QTest::mouseClick(tile(AIProviderKind::custom), Qt::LeftButton);
    EXPECT_TRUE(section->customNameField()->isVisibleTo(section));
    section->customNameField()->setFocus();
    QTest::keyClicks(section->customNameField(), "Team LLM");
    EXPECT_EQ(preferences->aiCustomProviderName(), "Team LLM");

    QTest::mouseClick(tile(AIProviderKind::halvon), Qt::LeftButton);
    ASSERT_EQ(section->presetButtons().size(), 2);
    EXPECT_TRUE(section->presetButtons().at(0)->isChecked());
    QTest::mouseClick(section->presetButtons().at(1), Qt::LeftButton);
    // A click on a segment must reach both the stored address and the text field; comparing the
    // field with the stored value ties the two together.
    EXPECT_EQ(preferences->aiBaseURL(), baseURLPresets(AIProviderKind::halvon).at(1).url);
    EXPECT_EQ(section->baseURLField()->text(), preferences->aiBaseURL());
    section->baseURLField()->setFocus();
    // The added characters make the address differ from both presets, so the choice must fall back
    // to no segment at all.
    QTest::keyClicks(section->baseURLField(), "/x");
    EXPECT_FALSE(section->presetButtons().at(0)->isChecked());
    EXPECT_FALSE(section->presetButtons().at(1)->isChecked()) << "no segment for a typed address";
}

TEST_F(AIProviderSettingsSectionTest, TheKeyIsSavedAndClearedThroughTheButtons)
{
    QTest::mouseClick(tile(AIProviderKind::openAI), Qt::LeftButton);
    // SetUp stored its address while llamaServer was chosen. Setting it again after the switch
    // sends this provider's discovery to the test server, where the key can be looked up in the
    // requests.
    preferences->setAiBaseURL(provider.baseURL("/v1"));
    // With neither a draft nor a stored key there is nothing to save or clear. This start state
    // depends on TearDown having removed the keys of earlier tests.
    EXPECT_FALSE(section->saveKeyButton()->isEnabled());
    EXPECT_FALSE(section->clearKeyButton()->isEnabled());
    section->apiKeyField()->setFocus();
    QTest::keyClicks(section->apiKeyField(), "sk-typed-in-the-page");
    EXPECT_EQ(section->apiKeyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(session.aiAPIKeyDraft(), "sk-typed-in-the-page") << "the draft lives in the window's session";
    ASSERT_TRUE(section->saveKeyButton()->isEnabled());
    QTest::mouseClick(section->saveKeyButton(), Qt::LeftButton);
    // Reading through the preferences shows that the key went from the draft into storage. Field
    // and draft are emptied afterwards, so the placeholder is what tells the user that a key
    // exists.
    EXPECT_EQ(preferences->aiAPIKey(), "sk-typed-in-the-page");
    EXPECT_TRUE(section->apiKeyField()->text().isEmpty());
    EXPECT_TRUE(session.aiAPIKeyDraft().isEmpty());
    EXPECT_EQ(section->statusLabel()->text(), L10n::string("settings.ai.api_key.save_success"));
    EXPECT_EQ(section->apiKeyField()->placeholderText(), L10n::string("settings.ai.api_key.placeholder.saved"));
    EXPECT_TRUE(section->clearKeyButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->modelChips().size() == 2; }, 60000));
    // The page's first, silent discovery (llama-server, no key) may reach the server last.
    QList<QByteArray> keys;
    for (const ProviderTestServer::Request &request : provider.requests())
        keys.append(request.header("authorization"));
    EXPECT_TRUE(keys.contains("Bearer sk-typed-in-the-page"));

    // Clearing must lead back to the state the test began with: no key, the plain placeholder and
    // a disabled clear button.
    QTest::mouseClick(section->clearKeyButton(), Qt::LeftButton);
    EXPECT_FALSE(preferences->hasAIAPIKey());
    EXPECT_EQ(section->statusLabel()->text(), L10n::string("settings.ai.api_key.clear_success"));
    EXPECT_EQ(section->apiKeyField()->placeholderText(), L10n::string("settings.ai.api_key.placeholder"));
    EXPECT_FALSE(section->clearKeyButton()->isEnabled());
}

TEST_F(AIProviderSettingsSectionTest, TheAccountCardWaitsAfterConnectAndStopsWhenThePageHides)
{
    // A pending status does not complete the login, so the card keeps waiting until the test
    // leaves the page.
    account.respond(Response::json(200, R"({"status":"pending"})"));
    EXPECT_EQ(section->connectButton()->text(), L10n::string("settings.ai.halvon.connect.open"));
    QTest::mouseClick(section->connectButton(), Qt::LeftButton);
    EXPECT_EQ(section->connectButton()->text(), L10n::string("settings.ai.halvon.connect.waiting"));
    EXPECT_EQ(section->loginMessageLabel()->text(), L10n::string("settings.ai.halvon.connect.waiting_detail"));
    // Waiting for a request first shows that the watch was really under way, which gives the check
    // after the tab change its meaning.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !account.requests().isEmpty(); }, 60000));
    view->navigation().setSelectedTab(SettingsTab::tools);
    EXPECT_FALSE(section->model().isWatchingLogin()) << "leaving the page stops the link";
    // The same section comes back into view and must start afresh, with the opening button text
    // and no message left over.
    view->navigation().setSelectedTab(SettingsTab::ai);
    EXPECT_EQ(section->connectButton()->text(), L10n::string("settings.ai.halvon.connect.open"));
    EXPECT_TRUE(section->loginMessageLabel()->text().isEmpty());
}

// The contrast of two colours (1 to 21) from their relative luminance.
double contrast(const QColor &first, const QColor &second)
{
    const auto luminance = [](const QColor &color) {
        // Undoes the sRGB transfer curve for one channel between 0 and 1: a straight line near
        // black, a power curve above it. A channel of 0.5 becomes about 0.214.
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    // Putting the lighter colour on top makes the argument order irrelevant, and the 0.05 keeps
    // the divisor above zero for black. White on black gives 1.05 / 0.05 = 21, equal colours give
    // 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Every tile's summary is broken between words: each line shown fits the tile, ends where a
// word ends, and the lines follow the summary word for word; text is left out only behind an
// ellipsis.
TEST_F(AIProviderSettingsSectionTest, TileSummariesBreakBetweenWords)
{
    const QString ellipsis(QChar(0x2026));
    // Set once some tile drops text. Without the check after the loop, the ellipsis branch could
    // go unused and the test would still pass.
    bool shortened = false;
    for (AIProviderChoiceView *tile : section->providerTiles()) {
        const QString summary = localizedSummary(tile->provider());
        SCOPED_TRACE(summary.toStdString());
        const QFontMetrics metrics(tile->summaryFont());
        const QStringList lines = tile->shownSummary();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_LE(lines.size(), 2);
        // Index in the summary of the first character not yet matched. For "Fast local models"
        // shown as "Fast local " and "models", the first line moves it to 10, the skipped space to
        // 11, and the second line to 17, the full length.
        qsizetype at = 0;
        for (const QString &line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), tile->textWidth()) << line.toStdString();
            QString words = line;
            if (words.endsWith(ellipsis)) {
                // Compares addresses, not text, so a line with the same words as the last one is
                // not mistaken for it.
                EXPECT_EQ(&line, &lines.last()) << "an ellipsis inside the summary";
                words.chop(1);
                shortened = true;
            }
            // The space a line breaks at may stay at its end.
            words = words.trimmed();
            // An empty string would match at any position, so it has to be ruled out before the
            // comparison.
            ASSERT_FALSE(words.isEmpty()) << "a line without a word";
            EXPECT_EQ(summary.mid(at, words.size()), words);
            at += words.size();
            // The end of the summary is tested first, since at() must not be called with an index
            // equal to the size.
            EXPECT_TRUE(at == summary.size() || summary.at(at) == QLatin1Char(' '))
                << "cut inside a word: " << line.toStdString();
            while (at < summary.size() && summary.at(at) == QLatin1Char(' '))
                ++at;
        }
        if (!lines.last().endsWith(ellipsis)) {
            EXPECT_EQ(at, summary.size()) << "text left out without an ellipsis";
        }
    }
    EXPECT_TRUE(shortened) << "at the window's size some summary needs more than two lines";
}

// The maker's gateway shows its regions as segments, the chosen one painted apart from the
// other; the look follows the user's click.
TEST_F(AIProviderSettingsSectionTest, TheChosenRegionShows)
{
    QTest::mouseClick(tile(AIProviderKind::halvon), Qt::LeftButton);
    // This list is used after the click as well, so the buttons must remain the same objects when
    // the choice changes.
    const QList<QToolButton *> segments = section->presetButtons();
    ASSERT_EQ(segments.size(), 2);
    // The fill near a segment's leading edge, clear of its title, as the window paints it.
    const auto fill = [&](int index) {
        // The grabbed image is measured in device pixels while mapTo gives logical ones, hence the
        // scaling: at a ratio of 2, the point (5, 10) is read at (10, 20).
        const QImage painted = view->grab().toImage();
        const QToolButton *segment = segments.at(index);
        return painted.pixelColor(segment->mapTo(view.get(), QPoint(5, segment->height() / 2))
                                  * painted.devicePixelRatio());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return segments.at(0)->isVisible(); }));
    // Both colours are sampled before the click and serve as references after it. They must differ
    // by at least 1.5 here, so an unchanged picture cannot pass the later limit of 1.1.
    const QColor chosen = fill(0);
    const QColor other = fill(1);
    EXPECT_GE(contrast(chosen, other), 1.5) << chosen.name().toStdString() << " beside " << other.name().toStdString();

    QTest::mouseClick(segments.at(1), Qt::LeftButton);
    ASSERT_EQ(preferences->aiBaseURL(), baseURLPresets(AIProviderKind::halvon).at(1).url);
    // The looks swap (within what the segments' own shading varies).
    EXPECT_TRUE(QTest::qWaitFor([&] { return contrast(fill(1), chosen) < 1.1 && contrast(fill(0), other) < 1.1; }))
        << fill(1).name().toStdString() << " chosen, " << fill(0).name().toStdString() << " left";
}

}  // namespace

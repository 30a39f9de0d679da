/*
 * Checks what the user gets to see after an update check: an offer window, a message or nothing.
 * The controller fetches the feed from the fixture's server and signals the result, and the
 * presenter built on it turns that into windows. The presenter therefore has to exist before the
 * check starts. Message boxes are followed through ModalAnswerer, whose list of seen boxes tells
 * whether one came up.
 */
#include "FeedServer.h"
#include "ModalAnswerer.h"

#include "app/UpdateController.h"
#include "app/views/UpdateOfferDialog.h"
#include "app/views/UpdatePresenter.h"
#include "platform/UserDefaults.h"
#include "preferences/AppVersion.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The update checks as the application runs them: started at launch against a feed on a
// loopback server, with the presenter showing what they find.
class UpdatePresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0);
        defaults.setString(UpdateController::feedBaseURLKey, server.baseURL());
    }

    FeedServer server;
    QTemporaryDir folder;
    // Declared after folder because its path comes from there.
    UserDefaults defaults{folder.filePath("defaults.json")};
};

TEST_F(UpdatePresenterTest, ANewerReleaseIsOfferedInItsWindow)
{
    server.publish(feedOffering("9.0.0"));
    UpdateController controller(defaults, {}, 0ms);
    UpdatePresenter presenter(controller);
    runAutomaticCheck(controller);
    UpdateOfferDialog *offer = presenter.offerDialog();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->item().version, "9.0.0");
    QStringList texts;
    for (const QLabel *label : offer->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("Tidewell 9.0.0 is available")) << texts.join(" | ").toStdString();
    offer->close();
}

TEST_F(UpdatePresenterTest, AnAutomaticCheckThatFindsNothingNewOrFailsShowsNothing)
{
    // One feed ends in "nothing new", the other is cut off in the middle of a tag and ends in a
    // failure.
    for (const QByteArray &feed : {feedOffering(QString::fromLatin1(AppVersion::current)), QByteArray("<rss><chan")}) {
        server.publish(feed);
        UpdateController controller(defaults, {}, 0ms);
        UpdatePresenter presenter(controller);
        ModalAnswerer answerer({"OK"});
        runAutomaticCheck(controller);
        // Gives a window that opens late the time to appear; without the wait the two checks below
        // could pass too early.
        QTest::qWait(200);
        EXPECT_TRUE(answerer.seen.isEmpty());
        EXPECT_EQ(presenter.offerDialog(), nullptr);
    }

    // Asked for by the user, "up to date" is said.
    server.publish(feedOffering(QString::fromLatin1(AppVersion::current)));
    // The long delay keeps the automatic check out of the way, so the message can only come from
    // the call below.
    UpdateController controller(defaults, {}, 1h);
    UpdatePresenter presenter(controller);
    ModalAnswerer answerer({"OK"});
    controller.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.seen.isEmpty(); }, 30000));
    EXPECT_EQ(answerer.seen[0].text, "You’re up to date");
}

}  // namespace

/*
 * Runs update checks against a feed server on this computer and reads the outcome from the
 * controller's signals and from the log. The fixture stores the server's address in a throwaway
 * defaults file, where the controller looks it up. A check ends in updateFound, noUpdateFound or
 * checkFailed, each carrying whether the user asked for it, so a test attaches its spies before it
 * starts the check. Qt's messages are diverted into one shared list, which must be cleared before
 * each check whose log lines are counted.
 */
#include "FeedServer.h"

#include "app/UpdateController.h"
#include "platform/UserDefaults.h"
#include "preferences/AppVersion.h"

#include "ScopedEnvironmentVariable.h"
#include "TestFiles.h"
#include "TestPorts.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Global because a Qt message handler is a plain function pointer and can't carry an object along.
QStringList capturedLog;

// The message type is dropped, so a debug line breaks an "empty log" expectation just as a warning
// does.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message) { capturedLog.append(message); }

class UpdateControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown().
        ASSERT_GT(server.port(), 0);
        defaults.setString(UpdateController::feedBaseURLKey, server.baseURL());
        capturedLog.clear();
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    FeedServer server;
    QTemporaryDir folder;
    // Must stay below folder: members are initialised in the order they are declared, and this
    // path is taken from the folder. Destruction runs the other way round, so the defaults go
    // before their directory is removed.
    UserDefaults defaults{folder.filePath("defaults.json")};
    // Still null if SetUp() stopped at the port check. Installing null in TearDown() then brings
    // back Qt's default handler.
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(UpdateControllerTest, OffersANewerReleaseWithItsNotesAndDownloadLink)
{
    server.publish(feedOffering("1.300.0"));
    UpdateController controller(defaults, {}, 0ms);
    QSignalSpy found(&controller, &UpdateController::updateFound);
    runAutomaticCheck(controller);

    ASSERT_EQ(found.size(), 1);
    // The signal's first argument is the offered release, the second whether the user asked for
    // the check.
    const auto item = found[0][0].value<AppcastItem>();
    EXPECT_EQ(item.version, "1.300.0");
    EXPECT_TRUE(item.notes.contains("<b>scrollback</b>"));
    EXPECT_EQ(item.downloadURL.toString(), "https://downloads.example.com/tidewell-1.300.0.tar.gz");
    EXPECT_FALSE(found[0][1].toBool()) << "an automatic check";
    // The server's own output proves what was requested: the feed path and the three query items
    // added to the base address, answered with 200.
    EXPECT_TRUE(server.output().contains(
        "GET /api/v1/public/app-updates/appcast.xml?app_id=orvex&platform=linux&channel=stable HTTP/1.1\" 200"));
    EXPECT_TRUE(capturedLog.isEmpty()) << capturedLog.join('\n').toStdString();
}

TEST_F(UpdateControllerTest, StaysSilentWhenTheFeedOffersThisVersion)
{
    // The feed offers exactly the running version, the boundary case: equal is not newer.
    server.publish(feedOffering(QString::fromLatin1(AppVersion::current)));
    UpdateController controller(defaults, {}, 0ms);
    QSignalSpy found(&controller, &UpdateController::updateFound);
    QSignalSpy none(&controller, &UpdateController::noUpdateFound);
    runAutomaticCheck(controller);
    EXPECT_EQ(found.size(), 0);
    ASSERT_EQ(none.size(), 1);
    EXPECT_FALSE(none[0][0].toBool());
    EXPECT_TRUE(capturedLog.isEmpty()) << capturedLog.join('\n').toStdString();
}

TEST_F(UpdateControllerTest, AFeedThatCannotBeReadOrReachedLogsOneLine)
{
    struct Case {
        const char *name;
        QByteArray feed;  // empty: nothing published, the server answers 404
        const char *messageKey;
    };
    for (const Case &c : {Case{"malformed", "<rss><channel><item><title>cut", "update.error.malformed"},
                          Case{"an HTML page", "<html><body>maintenance</body></html>", "update.error.malformed"},
                          Case{"missing", {}, "update.error.unreachable"}}) {
        SCOPED_TRACE(c.name);
        // A new server for each case, since "missing" needs one on which nothing was ever
        // published. Its address replaces the one SetUp() stored.
        FeedServer ownServer;
        defaults.setString(UpdateController::feedBaseURLKey, ownServer.baseURL());
        if (!c.feed.isEmpty())
            ownServer.publish(c.feed);
        // SetUp() clears the log once per test, but this loop expects exactly one line per case.
        capturedLog.clear();
        UpdateController controller(defaults, {}, 0ms);
        QSignalSpy found(&controller, &UpdateController::updateFound);
        QSignalSpy failed(&controller, &UpdateController::checkFailed);
        runAutomaticCheck(controller);
        EXPECT_EQ(found.size(), 0);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_FALSE(failed[0][0].toBool());
        // A 404 is reported under the same key as a refused connection. The two differ in the log:
        // the 404 leaves a line, the refused connection in the next test leaves none.
        EXPECT_EQ(failed[0][1].toString(), c.messageKey);
        ASSERT_EQ(capturedLog.size(), 1) << capturedLog.join('\n').toStdString();
        EXPECT_TRUE(capturedLog[0].startsWith("Tidewell update feed load failed: ")) << capturedLog[0].toStdString();
        EXPECT_FALSE(capturedLog[0].contains('\n'));
    }
}

// Offline, or with the feed's host gone, a check fails quietly: the About window says the feed
// cannot be reached, and nothing goes to the log (stderr) at each launch.
TEST_F(UpdateControllerTest, AFeedThatCannotBeReachedFailsWithoutALogLine)
{
    const RefusingLoopbackPort refusing;
    ASSERT_GT(refusing.port(), 0);
    // Two ways of being out of reach: a loopback port that refuses the connection, and a host name
    // that can't be resolved, as the top-level domain "invalid" is reserved for that.
    for (const QString &base : {QStringLiteral("http://127.0.0.1:%1").arg(refusing.port()),
                                QStringLiteral("https://updates.tidewell-feed.invalid")}) {
        SCOPED_TRACE(base.toStdString());
        defaults.setString(UpdateController::feedBaseURLKey, base);
        capturedLog.clear();
        UpdateController controller(defaults, {}, 0ms);
        QSignalSpy failed(&controller, &UpdateController::checkFailed);
        runAutomaticCheck(controller);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][1].toString(), "update.error.unreachable");
        EXPECT_TRUE(capturedLog.isEmpty()) << capturedLog.join('\n').toStdString();
    }
}

TEST_F(UpdateControllerTest, AUserCheckIsReportedAndAnEmptyAddressTurnsChecksOff)
{
    // Has to be no newer than AppVersion::current, or the check would end in updateFound.
    server.publish(feedOffering("1.0.0"));
    UpdateController controller(defaults, {}, 1h);
    QSignalSpy none(&controller, &UpdateController::noUpdateFound);
    controller.checkForUpdates();
    // A check by the user counts as a start, though start() was not called here.
    EXPECT_TRUE(controller.hasStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return none.size() == 1; }, 30000));
    EXPECT_TRUE(none[0][0].toBool()) << "asked for by the user";

    // The same controller is used on purpose: a changed address takes effect at the next check,
    // without a restart.
    defaults.setString(UpdateController::feedBaseURLKey, "");
    QSignalSpy failed(&controller, &UpdateController::checkFailed);
    const QString before = server.output();
    controller.checkForUpdates();
    // No waiting here: a check that is turned off fails before checkForUpdates() returns.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][1].toString(), "update.error.disabled");
    EXPECT_EQ(server.output(), before) << "no request is made";
    EXPECT_TRUE(capturedLog.isEmpty());

    // A plain http address to another computer is refused before anything is sent.
    defaults.setString(UpdateController::feedBaseURLKey, "http://updates.example.com");
    controller.checkForUpdates();
    // The spy still holds the failure for the empty address, hence two. That one logged nothing,
    // so the single log line belongs to the refused http address.
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(capturedLog.size(), 1);
}

TEST(UpdateControllerHarness, StartsNothingInsideATestHarnessRun)
{
    // Set before the controller is built and kept until the test ends, so start() and
    // checkForUpdates() both run under it.
    const ScopedEnvironmentVariable harness("XCTestConfigurationFilePath", "");
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.json"));
    UpdateController controller(defaults, "https://updates.example.com", 0ms);
    QSignalSpy failed(&controller, &UpdateController::checkFailed);
    controller.start();
    controller.checkForUpdates();
    EXPECT_FALSE(controller.hasStarted());
    // Lets the event loop run, so that a check queued with the 0 ms delay would have had time to
    // fail and be seen.
    QTest::qWait(50);
    EXPECT_EQ(failed.size(), 0);
}

}  // namespace

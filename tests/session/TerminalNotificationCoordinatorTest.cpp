#include "session/TerminalNotificationCoordinator.h"

#include "NotificationServerProcess.h"
#include "SessionTestPrinters.h"
#include "WorkspaceTestSupport.h"

#include "platform/DesktopNotifications.h"
#include "preferences/TerminalPreferences.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A workspace and the coordinator attached to it, with the application inactive and a clock
// the test moves.
class CoordinatorTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        preferences = std::make_unique<TerminalPreferences>(*m_defaults);
    }

    // Starts the notification server (unless told not to) and attaches a coordinator.
    void attach(TerminalWorkspace &workspace, bool withServer = true)
    {
        if (withServer) {
            ASSERT_TRUE(server.start());
        }
        coordinator = std::make_unique<TerminalNotificationCoordinator>();
        QSignalSpy checks(coordinator.get(), &TerminalNotificationCoordinator::authorizationStatusChanged);
        coordinator->setApplicationActiveProbe([this] { return applicationIsActive; });
        coordinator->setClock([this] { return now; });
        coordinator->attach(&workspace, preferences.get());
        // One check when the coordinator is made, one when it is attached.
        ASSERT_TRUE(waitFor([&] { return checks.size() >= 2; }));
        EXPECT_EQ(coordinator->canRequestAuthorization(), !withServer);
    }

    TerminalCommandBlock finished(qint32 exitCode, std::chrono::milliseconds duration = 1s)
    {
        TerminalCommandBlock block;
        block.command = QStringLiteral("make <all> & deploy");
        block.startedAt = QDateTime::currentDateTimeUtc();
        block.endedAt = block.startedAt.addMSecs(duration.count());
        block.exitCode = exitCode;
        block.completionSource = TerminalCommandCompletionSource::shellIntegration;
        return block;
    }

    std::unique_ptr<TerminalPreferences> preferences;
    std::unique_ptr<TerminalNotificationCoordinator> coordinator;
    NotificationServerProcess server;
    bool applicationIsActive = false;
    Clock::time_point now = Clock::time_point(1000s);
};

// The titles of everything the coordinator posted so far: a last bell, from a tab in "/"
// that nothing else uses, is posted after the others, and the bus keeps their order.
QStringList postedSummaries(NotificationServerProcess &server, TerminalWorkspace &workspace)
{
    const QString lastBody = QStringLiteral("“/” rang the bell.");
    const auto lastIndex = [&]() -> qsizetype {
        const QList<QJsonObject> posted = server.notifications();
        for (qsizetype i = posted.size() - 1; i >= 0; --i) {
            if (posted[i].value("body").toString() == lastBody)
                return i;
        }
        return -1;
    };
    const qsizetype previous = lastIndex();
    workspace.newTab(QDir::rootPath())->reportBell();
    if (!waitFor([&] { return lastIndex() > previous; }))
        return {QStringLiteral("the last bell never came")};
    QStringList summaries;
    const QList<QJsonObject> posted = server.notifications();
    for (qsizetype i = previous + 1; i < lastIndex(); ++i)
        summaries.append(posted[i].value("summary").toString());
    return summaries;
}

TEST_F(CoordinatorTest, AFailedCommandInAnotherTabPostsOneNotificationWhoseClickSelectsTheTab)
{
    preferences->setFailureNotificationMinimumDurationSeconds(0);
    preferences->setIncludeCommandInNotifications(true);
    auto workspace = make();
    TerminalSession *background = workspace->tabs().first();
    TerminalSession *front = workspace->newTab(QDir::rootPath());
    ASSERT_EQ(workspace->selectedSession(), front);
    attach(*workspace);
    QSignalSpy activated(coordinator.get(), &TerminalNotificationCoordinator::tabActivated);

    PtyTestHost *shell = ptyHost(background);
    ASSERT_TRUE(shell->run("ls /nonexistent-folder && echo '<b>never</b>'"));
    ASSERT_TRUE(shell->run("pwd")) << "a success that ran a moment is no news";
    ASSERT_EQ(postedSummaries(server, *workspace), QStringList{"Command Failed"});
    const QJsonObject posted = server.notifications().first();
    EXPECT_EQ(posted.value("summary").toString(), QStringLiteral("Command Failed"));
    const QRegularExpression body(QStringLiteral(
        "^A command in “home” failed after \\d+\\.\\ds: ls /nonexistent-folder && echo '<b>never</b>'$"));
    EXPECT_TRUE(body.match(posted.value("body").toString()).hasMatch()) << posted.value("body").toString().toStdString();
    EXPECT_TRUE(background->hasUnreadAttention());

    server.invoke(quint32(posted.value("id").toInteger()));
    ASSERT_TRUE(waitFor([&] { return !activated.isEmpty(); }));
    EXPECT_EQ(activated.first().first().toUuid(), background->id());
    EXPECT_EQ(workspace->selectedSession(), background);
    EXPECT_FALSE(background->hasUnreadAttention());
}

// A tab whose folder's name holds a secret: the bodies that name the tab (a failed command,
// the bell, the shell's end) mask it as they mask commands.
TEST_F(CoordinatorTest, BodiesMaskASecretInTheTabsTitle)
{
    preferences->setFailureNotificationMinimumDurationSeconds(0);
    preferences->setNotificationCooldownSeconds(0);
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("token=dirSECRET");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto workspace = make();
    TerminalSession *tab = workspace->newTab(folder);
    workspace->newTab(QDir::rootPath());
    attach(*workspace);
    PtyTestHost *shell = ptyHost(tab);
    ASSERT_TRUE(shell->run("ls /nonexistent-folder"));
    ASSERT_TRUE(tab->tabTitle().contains("dirSECRET"));
    tab->reportBell();
    shell->sendInput("exit 3\n");
    ASSERT_TRUE(server.waitForCalls(QStringLiteral("Notify"), 3));
    QStringList bodies;
    for (const QJsonObject &posted : server.notifications())
        bodies.append(posted.value("body").toString());
    EXPECT_EQ(bodies.size(), 3) << bodies.join('\n').toStdString();
    for (const QString &body : bodies) {
        EXPECT_TRUE(body.contains("“token=[REDACTED]”")) << body.toStdString();
        EXPECT_FALSE(body.contains("dirSECRET")) << body.toStdString();
    }
}

TEST_F(CoordinatorTest, CooldownsRunPerTabAndKindFromTheLastPostedNotification)
{
    auto workspace = make(false);
    TerminalSession *tab = workspace->tabs().first();
    TerminalSession *other = workspace->newTab();
    TerminalSession *selected = workspace->newTab();
    attach(*workspace);
    preferences->setFailureNotificationMinimumDurationSeconds(0);
    preferences->setLongCommandNotificationThresholdSeconds(0);
    const auto at = [&](std::chrono::seconds time) { now = Clock::time_point(1000s + time); };
    const auto command = [&](TerminalSession *session, qint32 status) {
        coordinator->reportAttention(*session, TerminalAttentionEventKind::commandFinished(finished(status)));
    };

    // Bells every 6 s with a 10 s cooldown: posted at 0, 12 and 24 s; exactly 10 s after counts.
    for (int second = 0; second <= 24; second += 6) {
        at(std::chrono::seconds(second));
        tab->reportBell();
    }
    at(34s);
    tab->reportBell();
    // Two failures 4 s apart post one; a success between them has its own key, and so has a
    // failure in another tab.
    at(100s);
    command(tab, 1);
    at(102s);
    command(tab, 0);
    at(104s);
    command(tab, 2);
    command(other, 1);
    // The selected tab's events are posted too while the application is in the background,
    // without a badge.
    command(selected, 1);
    EXPECT_EQ(postedSummaries(server, *workspace),
              (QStringList{"Terminal Bell", "Terminal Bell", "Terminal Bell", "Terminal Bell", "Command Failed",
                           "Command Finished", "Command Failed", "Command Failed"}));
    EXPECT_TRUE(tab->hasUnreadAttention());
    EXPECT_FALSE(selected->hasUnreadAttention());

    // With no cooldown every event is posted.
    preferences->setNotificationCooldownSeconds(0);
    command(tab, 1);
    command(tab, 1);
    EXPECT_EQ(postedSummaries(server, *workspace), (QStringList{"Command Failed", "Command Failed"}));
}

TEST_F(CoordinatorTest, OldDeliveryKeysArePrunedOnlyFromTheSixtyFifth)
{
    auto workspace = make(false);
    attach(*workspace);
    QList<TerminalSession *> tabs;
    for (int i = 0; i < 64; ++i)
        tabs.append(workspace->newTab());
    workspace->select(workspace->tabs().first());
    for (int i = 0; i < 64; ++i) {
        now = Clock::time_point(1000s + std::chrono::seconds(i));
        tabs[i]->reportBell();
    }
    EXPECT_EQ(coordinator->deliveryKeyCount(), 64);
    // At 1070 s the keys of the first 61 bells are older than the 10 s cooldown.
    now = Clock::time_point(1070s);
    workspace->tabs().first()->reportBell();
    EXPECT_EQ(coordinator->deliveryKeyCount(), 4);
}

TEST_F(CoordinatorTest, WhatTheUserSeesDependsOnTheApplicationAndTheService)
{
    auto workspace = make(false);
    TerminalSession *background = workspace->tabs().first();
    TerminalSession *front = workspace->newTab();
    attach(*workspace, false);
    EXPECT_EQ(coordinator->authorizationStatusLabel(), QStringLiteral("Notification service unavailable"));
    EXPECT_TRUE(coordinator->canRequestAuthorization());

    // Without a notification service the badge still shows and nothing is remembered.
    background->reportBell();
    EXPECT_TRUE(background->hasUnreadAttention());
    EXPECT_EQ(coordinator->deliveryKeyCount(), 0);

    // Active: a badge for the tab in the background, nothing for the one in view.
    workspace->select(background);
    EXPECT_FALSE(background->hasUnreadAttention());
    workspace->select(front);
    applicationIsActive = true;
    front->reportBell();
    EXPECT_FALSE(front->hasUnreadAttention());
    background->reportBell();
    EXPECT_TRUE(background->hasUnreadAttention());
    preferences->setShowInactiveTabNotificationBadges(false);
    workspace->select(background);
    workspace->select(front);
    background->reportBell();
    EXPECT_FALSE(background->hasUnreadAttention()) << "badges turned off";

    // A service that appears later is found when asked again.
    ASSERT_TRUE(server.start());
    coordinator->requestAuthorization();
    ASSERT_TRUE(waitFor([&] { return !coordinator->canRequestAuthorization(); }));
    EXPECT_EQ(coordinator->authorizationStatusLabel(), QStringLiteral("Notifications are allowed"));
}

// A desktop may start its notification service after the app: the status follows the service
// on the bus without anyone asking, and the next notification due reaches it.
TEST_F(CoordinatorTest, AServiceThatStartsAfterTheAppGetsTheNextNotification)
{
    auto workspace = make(false);
    TerminalSession *background = workspace->tabs().first();
    workspace->newTab();
    attach(*workspace, false);
    background->reportBell();
    ASSERT_TRUE(waitFor([&] { return coordinator->canRequestAuthorization(); }));

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitFor([&] { return !coordinator->canRequestAuthorization(); }));
    EXPECT_EQ(coordinator->authorizationStatusLabel(), QStringLiteral("Notifications are allowed"));
    background->reportBell();
    ASSERT_TRUE(server.waitForCalls(QStringLiteral("Notify"), 1));
    EXPECT_EQ(server.notifications().size(), 1) << "the bell before the service came is not posted late";
}

TEST_F(CoordinatorTest, TheSelectedTabLosesItsBadgeAndAGoneWorkspaceIgnoresEvents)
{
    auto workspace = make(false);
    TerminalSession *first = workspace->tabs().first();
    TerminalSession *second = workspace->newTab();
    second->markUnreadAttention();
    first->markUnreadAttention();
    attach(*workspace, false);
    EXPECT_FALSE(second->hasUnreadAttention()) << "the selected tab's badge goes at once";
    EXPECT_TRUE(first->hasUnreadAttention());
    workspace->setSelectedID(first->id());
    EXPECT_FALSE(first->hasUnreadAttention());
    second->markUnreadAttention();
    workspace->setSelectedID(QUuid::createUuid());
    EXPECT_TRUE(second->hasUnreadAttention()) << "a selection that names no tab clears nothing";

    TerminalSession detached(99);
    preferences.reset();
    coordinator->reportAttention(detached, TerminalAttentionEventKind::bell());
    EXPECT_FALSE(detached.hasUnreadAttention()) << "without its preferences the coordinator does nothing";
}

}  // namespace

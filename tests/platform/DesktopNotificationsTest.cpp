/*
 * Exercises the desktop notification client with a server process that the test starts itself, or
 * with none. Two helpers turn the callback-based calls into blocking ones by running the event
 * loop until the answer arrives. A server has to be started before the client posts, and the id
 * that posting yields is what later clicks and closes are checked against.
 */
#include "platform/DesktopNotifications.h"

#include "NotificationServerProcess.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int patienceMs = 30000;

bool availability(DesktopNotifications &notifications)
{
    // The optional tells "no answer yet" from an answer of false, so the wait ends on either
    // answer. Running out of time counts as unavailable.
    std::optional<bool> answer;
    notifications.checkAvailability([&](bool available) { answer = available; });
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, patienceMs);  // the answer says it
    return answer.value_or(false);
}

quint32 post(DesktopNotifications &notifications, const QString &title, const QString &body)
{
    // An id of 0 is a real answer and means nothing was posted, so the wait looks for an answer
    // and not for a nonzero id.
    std::optional<quint32> id;
    notifications.notify(title, body, QStringLiteral("Show Tab"), [&](quint32 posted) { id = posted; });
    (void)QTest::qWaitFor([&] { return id.has_value(); }, patienceMs);  // the id says it
    return id.value_or(0);
}

TEST(DesktopNotifications, WithoutAServerNothingIsAvailableOrPosted)
{
    DesktopNotifications notifications;
    EXPECT_FALSE(availability(notifications));
    EXPECT_EQ(post(notifications, QStringLiteral("t"), QStringLiteral("b")), 0u);
}

TEST(DesktopNotifications, BodiesReachTheServerAsTheyShouldBeShown)
{
    const QString body = QStringLiteral("make <b>all</b> && echo 'ok' > \"log\"");
    struct Case {
        QStringList options;
        QString expectedBody;
    };
    // The same body goes to a server without markup and to one with it. Only the second gets
    // ampersands and angle brackets escaped; quotes arrive unchanged in both.
    const Case cases[] = {
        {{}, body},
        {{QStringLiteral("--markup")},
         QStringLiteral("make &lt;b&gt;all&lt;/b&gt; &amp;&amp; echo 'ok' &gt; \"log\"")},
    };
    for (const Case &c : cases) {
        // A new server for each case makes the first recorded notification the one this case
        // posted.
        NotificationServerProcess server(c.options);
        ASSERT_TRUE(server.start());
        DesktopNotifications notifications;
        EXPECT_TRUE(availability(notifications));
        const quint32 id = post(notifications, QStringLiteral("Command Failed"), body);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(server.waitForCalls(QStringLiteral("Notify"), 1));
        const QJsonObject received = server.notifications().first();
        EXPECT_EQ(received.value("id").toInteger(), id);
        EXPECT_EQ(received.value("appName").toString(), QStringLiteral("Tidewell"));
        EXPECT_EQ(received.value("replacesId").toInteger(), 0) << "no notification replaces another";
        EXPECT_EQ(received.value("summary").toString(), QStringLiteral("Command Failed"));
        EXPECT_EQ(received.value("body").toString(), c.expectedBody);
        // Actions travel as one flat list of key and label. The key "default" is what a click
        // reports back; "Show Tab" is the label given to notify.
        EXPECT_EQ(received.value("actions").toArray(), (QJsonArray{"default", "Show Tab"}));
    }
}

TEST(DesktopNotifications, ClicksAndClosesComeOnlyFromTheServer)
{
    NotificationServerProcess server;
    ASSERT_TRUE(server.start());
    NotificationServerProcess stranger({QStringLiteral("--name"), QStringLiteral("org.example.Stranger")});
    ASSERT_TRUE(stranger.start());

    DesktopNotifications notifications;
    QSignalSpy clicks(&notifications, &DesktopNotifications::actionInvoked);
    QSignalSpy closes(&notifications, &DesktopNotifications::notificationClosed);
    const quint32 id = post(notifications, QStringLiteral("t"), QStringLiteral("b"));
    ASSERT_NE(id, 0u);

    // The same signals from another program on the bus are not the server's.
    stranger.invoke(id);
    // Reason 2 differs from the 3 expected for our own close, so a close taken from the stranger
    // would show in the reason as well as in the count.
    stranger.close(id, 2);
    server.invoke(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.size() > 0; }, patienceMs));
    // Closed only after the click has arrived, so the click concerns a notification that is still
    // open.
    notifications.close(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes.size() > 0; }, patienceMs));

    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().at(0).toUInt(), id);
    EXPECT_EQ(clicks.first().at(1).toString(), QStringLiteral("default"));
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes.first().at(0).toUInt(), id);
    EXPECT_EQ(closes.first().at(1).toUInt(), 3u) << "closed by our call";
}

}  // namespace

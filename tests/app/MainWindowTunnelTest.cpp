// A session tunnel as a user runs it from the main window: Tab > Session Tunnel… on a real bash
// tab, the sheet, the mask over the terminal, the inspector at the right edge, a connection
// through the local port, Stop, and the prompt back.
#include "MainWindowFixture.h"
#include "TestPorts.h"

#include "app/views/TerminalCommands.h"
#include "app/views/TerminalPaneView.h"
#include "tunnel/views/SessionTunnelCreateSheet.h"
#include "tunnel/views/SessionTunnelInspectorView.h"
#include "tunnel/views/SessionTunnelMaskContainer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

class MainWindowTunnelTest : public MainWindowFixture
{
protected:
    static void fill(SessionTunnelCreateSheet *sheet, const char *name, const QString &text)
    {
        auto *field = sheet->findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_TRUE(field) << name;
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

TEST_F(MainWindowTunnelTest, TheTabMenuStartsATunnelThatCarriesAConnectionAndStopGivesThePromptBack)
{
    TerminalSession *tab = workspace().tabs()[0];
    QTcpServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&target, &QTcpServer::newConnection, &target, [&] {
        while (QTcpSocket *peer = target.nextPendingConnection())
            peer->write("hello from the target");
    });
    const quint16 localPort = TestPorts::forServer();

    const qsizetype presetsBefore = workspace().sessionTunnelPresets().size();
    ASSERT_TRUE(chooseFromMenu("Tab", "Session Tunnel…"));
    // The menu entry posts its request; the sheet opens once the window has taken it.
    ASSERT_TRUE(waitFor([&] { return app->contentView()->sessionTunnelSheet() != nullptr; }));
    SessionTunnelCreateSheet *sheet = app->contentView()->sessionTunnelSheet();
    EXPECT_EQ(sheet->presetButtons().size(), presetsBefore);
    fill(sheet, "sessionTunnelTargetHost", QStringLiteral("127.0.0.1"));
    fill(sheet, "sessionTunnelTargetPort", QString::number(target.serverPort()));
    fill(sheet, "sessionTunnelLocalPort", QString::number(localPort));
    fill(sheet, "sessionTunnelName", QStringLiteral("web"));
    sheet->findChild<QPushButton *>(QStringLiteral("sessionTunnelStartButton"))->click();
    EXPECT_TRUE(waitFor([&] { return !app->contentView()->sessionTunnelSheet(); }));

    // The mask covers the terminal and the inspector shows the tunnel from the start on.
    ASSERT_TRUE(tab->sessionTunnelStatus());
    EXPECT_EQ(app->contentView()->rightPanel(), TerminalRightPanel::sessionTunnel);
    SessionTunnelInspectorView *inspector = app->contentView()->sessionTunnelInspector();
    ASSERT_TRUE(inspector);
    EXPECT_EQ(inspector->tab(), tab);
    EXPECT_TRUE(pane()->sessionTunnelMask()->mask());
    ASSERT_EQ(workspace().sessionTunnelPresets().size(), presetsBefore + 1);
    EXPECT_EQ(workspace().sessionTunnelPresets().first().configuration(),
              (SessionTunnelConfiguration{QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.serverPort(), localPort}));
    ASSERT_TRUE(waitFor([&] { return tab->sessionTunnelStatus() && tab->sessionTunnelStatus()->phase == SessionTunnelPhase::running; }))
        << (tab->sessionTunnelStatus() ? tab->sessionTunnelStatus()->errorMessage.value_or(QString()).toStdString() : "no status");

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, localPort);
    QByteArray received;
    ASSERT_TRUE(waitFor([&] {
        received += client.readAll();
        return received == "hello from the target";
    }));
    ASSERT_TRUE(waitFor([&] { return inspector->findChild<QLabel *>(QStringLiteral("sessionTunnelConnectionCount"))->text() == u"1"; }));

    // Once the connection ends, the inspector says none is open, not that none came yet.
    client.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return inspector->findChild<QLabel *>(QStringLiteral("sessionTunnelConnectionCount"))->text() == u"0"; }));
    QStringList connectionTexts;
    for (const QLabel *label : inspector->findChild<QWidget *>(QStringLiteral("sessionTunnelConnections"))->findChildren<QLabel *>())
        connectionTexts.append(label->text());
    EXPECT_TRUE(connectionTexts.contains(QStringLiteral("No open connections."))) << connectionTexts.join(" | ").toStdString();

    // Keys typed meanwhile wait, and reach the shell once it is back.
    type(QStringLiteral("echo typed-under-the-mask"));
    press(Qt::Key_Return);

    ASSERT_TRUE(inspector->stopButton());
    inspector->stopButton()->click();
    ASSERT_TRUE(waitFor([&] { return !tab->sessionTunnelStatus(); }));
    ASSERT_TRUE(waitFor([&] { return !app->contentView()->sessionTunnelInspector(); }));
    EXPECT_EQ(app->contentView()->rightPanel(), std::nullopt);
    EXPECT_FALSE(pane()->sessionTunnelMask()->mask());
    ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(waitFor([&] { return hasBlock(tab, QStringLiteral("echo typed-under-the-mask"), 0); }));
    ASSERT_TRUE(waitFor([&] { return atPrompt(tab); }));
    ASSERT_TRUE(run(tab, QStringLiteral("echo after-the-tunnel")));

    // The next sheet offers the configuration just used.
    ASSERT_TRUE(chooseFromMenu("Tab", "Session Tunnel…"));
    ASSERT_TRUE(waitFor([&] { return app->contentView()->sessionTunnelSheet() != nullptr; }));
    EXPECT_EQ(app->contentView()->sessionTunnelSheet()->presetButtons().size(), presetsBefore + 1);
    app->contentView()->sessionTunnelSheet()->reject();
}

}  // namespace

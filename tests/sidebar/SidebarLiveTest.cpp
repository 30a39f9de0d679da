// The sidebar's profile sections in the whole application: profiles made and edited through
// the forms with key and mouse events, then opened in tabs that really connect (to loopback
// sshd instances, through a jump host and with a port forward) or really start a shell.
#include "LiveTab.h"
#include "LoopbackSSHServer.h"
#include "TestPorts.h"
#include "ModalAnswerer.h"
#include "SSHProfileListClicks.h"
#include "SidebarTestPrinters.h"
#include "WholeAppTeardown.h"

#include "app/views/ContentView.h"
#include "app/views/SSHReconnectOverlay.h"
#include "app/views/SidebarView.h"
#include "app/views/TerminalPaneView.h"
#include "app/views/TidewellApp.h"
#include "host/TerminalHostController.h"
#include "host/views/FocusableTerminalView.h"
#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "sidebar/views/TerminalProfileRow.h"
#include "sidebar/views/TerminalProfilesSection.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHConnectionStore.h"
#include "ssh/views/SSHConfigPreviewCommandRow.h"
#include "ssh/views/SSHConfigPreviewProbeSection.h"
#include "ssh/views/SSHConfigPreviewRecommendationCard.h"
#include "ssh/views/SSHConfigPreviewSheet.h"
#include "ssh/views/SSHRouteDiagnosticPlanSheet.h"
#include "ssh/views/SSHRouteDiagnosticStepRow.h"
#include "ssh/views/SSHRouteProbeResultView.h"

#include "ScopedEnvironmentVariable.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace SidebarLiveTestCases {

constexpr int patience = 60000;

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, patience); }

using L10n::text;

QByteArray httpGet(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(30000))
        return {};
    socket.write("GET /hello.txt HTTP/1.0\r\nHost: localhost\r\n\r\n");
    QByteArray response;
    const QDeadlineTimer deadline(60000);
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(200);
        response += socket.readAll();
    }
    return response + socket.readAll();
}

// The application as `make run` starts it, in the test's temporary home, with loopback sshd
// servers. ssh learns the servers' host key from a wrapper first on PATH that adds the test's
// known-hosts file to every ssh it runs, jump hops included (ssh starts its hops with the
// program it was started as): on a real machine the user's own known_hosts plays that part.
class SidebarLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        ASSERT_TRUE(servers.problem().isEmpty()) << servers.problem().toStdString();
        const QString wrapper = tools.filePath(QStringLiteral("ssh"));
        TestFiles::write(wrapper, QStringLiteral("#!/bin/bash\nexec -a \"$0\" /usr/bin/ssh -o UserKnownHostsFile=%1"
                                                 " -o GlobalKnownHostsFile=/dev/null -o StrictHostKeyChecking=yes"
                                                 " -o BatchMode=yes \"$@\"\n")
                                      .arg(servers.knownHosts())
                                      .toUtf8());
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = std::make_unique<ScopedEnvironmentVariable>("PATH", (tools.path() + ":" + qgetenv("PATH")).toUtf8());

        defaults.setString("app.updateFeedBaseURL", "");
        app = std::make_unique<TidewellApp>(defaults, QString());
        app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
        SidebarView *sidebar = app->contentView()->sidebar();
        ssh = sidebar->sshSection();
        local = sidebar->profilesSection();
        for (SidebarSection *section : {static_cast<SidebarSection *>(local), static_cast<SidebarSection *>(ssh)}) {
            QTest::mouseClick(section->header(), Qt::LeftButton);
            ASSERT_TRUE(waitFor([section] { return section->isExpanded() && !section->isAnimating(); }));
        }
    }

    void TearDown() override
    {
        endWholeApp(app);
    }

    TerminalWorkspace &workspace() const { return app->contentView()->workspace(); }

    static void typeInto(QWidget *control, const QString &text)
    {
        control->setFocus();
        for (const QChar c : text) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(control, Qt::Key_Return);
            else
                QTest::keyClicks(control, QString(c));
        }
    }

    // Clicks into the tab's terminal and types a line there.
    static void typeInTab(TerminalSession *tab, const QString &line)
    {
        FocusableTerminalView *view = hostOf(tab)->terminalView();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        for (const QChar c : line)
            QTest::keyClicks(view, QString(c));
        QTest::keyClick(view, Qt::Key_Return);
    }

    SSHProfileEditorSheet *waitForSSHSheet()
    {
        return waitFor([this] { return ssh->editorSheet() && ssh->editorSheet()->isVisible(); }) ? ssh->editorSheet()
                                                                                                 : nullptr;
    }

    // Opens the profile's row and waits until the tab shows the remote shell's answer.
    TerminalSession *connectAndEcho(const QString &name, const QString &token)
    {
        if (!SSHProfileListClicks::waitForRow(*ssh, name, patience))
            return nullptr;
        const qsizetype before = workspace().tabs().size();
        SSHProfileListClicks::clickRow(*ssh, SSHProfileListClicks::rowOf(*ssh, name));
        if (workspace().tabs().size() != before + 1)
            return nullptr;
        TerminalSession *tab = workspace().tabs().last();
        // The remote shell is up once its integration has reported the remote directory.
        if (!waitFor([tab] { return tab->currentDirectory().has_value() && hostOf(tab) != nullptr; }))
            return nullptr;
        typeInTab(tab, QStringLiteral("echo %1-$((6*7))").arg(token));
        return waitFor([&] { return screenOf(tab).contains(token + QStringLiteral("-42")); }) ? tab : nullptr;
    }

    // A profile of the loopback server at `port` that forwards the loopback port `forwarded` to it,
    // on a connection of its own or a shared one; its tab stays down when its connection ends.
    SSHConnectionProfile forwardingProfile(const QString &name, bool shared, quint16 port, quint16 forwarded) const
    {
        SSHConnectionProfile profile;
        profile.name = name;
        profile.host = QStringLiteral("127.0.0.1");
        profile.port = port;
        profile.user = LoopbackSSHServers::userName();
        profile.identityFiles = {servers.clientKey()};
        profile.connectionReuseEnabled = shared;
        profile.automaticReconnectEnabled = false;
        profile.portForwards = {SSHPortForward{QUuid::createUuid(), SSHPortForwardKind::local, QStringLiteral("127.0.0.1"),
                                               forwarded, QStringLiteral("127.0.0.1"), port}};
        return profile;
    }

    LoopbackSSHServers servers;
    QTemporaryDir tools;
    std::unique_ptr<ScopedEnvironmentVariable> path;
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    std::unique_ptr<TidewellApp> app;
    SSHProfilesSection *ssh = nullptr;
    TerminalProfilesSection *local = nullptr;
};

TEST_F(SidebarLiveTest, AProfileMadeInTheFormConnectsThroughAJumpHostWithItsForwardAndAnEditTakesEffect)
{
    const quint16 hop = servers.start();
    const quint16 target = servers.start();
    ASSERT_NE(hop, 0);
    ASSERT_NE(target, 0);
    QTemporaryDir site;
    TestFiles::write(site.filePath("hello.txt"), "carried through the forward\n");
    QProcess web;
    web.setStandardOutputFile(QProcess::nullDevice());
    web.setStandardErrorFile(QProcess::nullDevice());
    const quint16 webPort = TestPorts::startListening(
        web, "python3", {"-m", "http.server", "{port}", "--bind", "127.0.0.1", "--directory", site.path()});
    ASSERT_NE(webPort, 0);
    const quint16 listenPort = TestPorts::forServer();
    const QString user = LoopbackSSHServers::userName();

    QTest::mouseClick(ssh->addButton(), Qt::LeftButton);
    SSHProfileEditorSheet *sheet = waitForSSHSheet();
    ASSERT_TRUE(sheet);
    typeInto(sheet->nameField(), QStringLiteral("through-the-hop"));
    typeInto(sheet->hostField(), QStringLiteral("127.0.0.1"));
    typeInto(sheet->userField(), user);
    sheet->portField()->selectAll();
    typeInto(sheet->portField(), QString::number(target));
    // One connection per tab, so no shared connection outlives the test's servers.
    QTest::mouseClick(sheet->connectionReuseBox(), Qt::LeftButton, {}, QPoint(6, sheet->connectionReuseBox()->height() / 2));
    typeInto(sheet->identityEditor(), servers.clientKey());
    typeInto(sheet->jumpEditor(), QStringLiteral("hop|%1@127.0.0.1:%2|%3").arg(user).arg(hop).arg(servers.clientKey()));
    typeInto(sheet->portForwardEditor(), QStringLiteral("local|127.0.0.1:%1|127.0.0.1:%2").arg(listenPort).arg(webPort));
    typeInto(sheet->optionEditor(), QStringLiteral("StrictHostKeyChecking yes"));
    EXPECT_EQ(sheet->forwardPreviewRows().size(), 1);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return !ssh->editorSheet(); }));

    TerminalSession *tab = connectAndEcho(QStringLiteral("through-the-hop"), QStringLiteral("tw"));
    ASSERT_TRUE(tab) << screenOf(workspace().tabs().last()).toStdString() << servers.log(hop).toStdString();
    EXPECT_TRUE(servers.log(hop).contains(QStringLiteral("target 127.0.0.1 port %1").arg(target)))
        << servers.log(hop).toStdString();
    EXPECT_TRUE(httpGet(listenPort).contains("carried through the forward"));
    EXPECT_EQ(ssh->listModel().groups().first().id, QStringLiteral("__recent"));
    // The forward's port is this tab's until it ends.
    typeInTab(tab, QStringLiteral("exit"));
    ASSERT_TRUE(waitFor([tab] { return tab->state().exited; }));

    // Edited through the form: the next tab of the profile starts in /tmp.
    ASSERT_TRUE(SSHProfileListClicks::choose(*ssh, QStringLiteral("through-the-hop"), "ssh.edit", patience));
    sheet = waitForSSHSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->form().portText, QString::number(target));
    typeInto(sheet->startupEditor(), QStringLiteral("cd /tmp"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return !ssh->editorSheet(); }));
    TerminalSession *second = connectAndEcho(QStringLiteral("through-the-hop"), QStringLiteral("again"));
    ASSERT_TRUE(second) << screenOf(workspace().tabs().last()).toStdString();
    EXPECT_TRUE(waitFor([second] { return second->currentDirectory() == QStringLiteral("/tmp"); }))
        << second->currentDirectory().value_or(QString()).toStdString();
    EXPECT_EQ(ssh->listModel().groups().first().profiles.first().connectionOpenCount, 2);

    typeInTab(second, QStringLiteral("exit"));
    EXPECT_TRUE(waitFor([second] { return second->state().exited; }));
    web.kill();
    web.waitForFinished();
}

TEST_F(SidebarLiveTest, AnImportedOpenSSHConfigurationTreeConnects)
{
    const quint16 port = servers.start();
    ASSERT_NE(port, 0);
    const QString sshFolder = AppPaths::home() + QStringLiteral("/.ssh");
    TestFiles::write(sshFolder + "/config", QStringLiteral("Include hosts/*.conf\nHost *\n  ServerAliveInterval 20\n"
                                                           "Match exec \"true\"\n  User nobody\n")
                                                .toUtf8());
    TestFiles::write(sshFolder + "/hosts/loopback.conf",
                     QStringLiteral("Host loopback-imported\n  HostName 127.0.0.1\n  Port %1\n  User %2\n"
                                    "  IdentityFile %3\n  ControlMaster no\n")
                         .arg(port)
                         .arg(LoopbackSSHServers::userName(), servers.clientKey())
                         .toUtf8());
    {
        ModalAnswerer answers({text("ssh.import")});
        QTest::mouseClick(ssh->importButton(), Qt::LeftButton);
        ASSERT_EQ(answers.seen.size(), 1);
    }
    EXPECT_TRUE(waitFor([this] { return ssh->importButton()->isEnabled(); }));
    EXPECT_TRUE(ssh->statusText().startsWith(L10n::format("ssh.import.success", 1))) << ssh->statusText().toStdString();
    EXPECT_TRUE(ssh->statusText().contains(L10n::format("ssh.import.skipped_match_blocks", 1)));
    TerminalSession *tab = connectAndEcho(QStringLiteral("loopback-imported"), QStringLiteral("imported"));
    ASSERT_TRUE(tab) << screenOf(workspace().tabs().last()).toStdString();
    typeInTab(tab, QStringLiteral("exit"));
    EXPECT_TRUE(waitFor([tab] { return tab->state().exited; }));
}

TEST_F(SidebarLiveTest, ALocalProfileMadeInTheFormShapesTheShellOfItsTab)
{
    QTest::mouseClick(local->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return local->editorSheet() && local->editorSheet()->isVisible(); }));
    TerminalProfileEditorSheet *sheet = local->editorSheet();
    typeInto(sheet->nameField(), QStringLiteral("Checked"));
    typeInto(sheet->environmentEditor(), QStringLiteral("TW_PROFILE_CHECK=from-the-form"));
    typeInto(sheet->workingDirectoryField(), QStringLiteral("/tmp"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return !local->editorSheet(); }));

    TerminalProfileRow *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (TerminalProfileRow *candidate : local->rows())
            if (candidate->profile().name == QLatin1String("Checked"))
                row = candidate;
        return row != nullptr;
    }));
    QTest::mouseClick(row->openButton(), Qt::LeftButton);
    TerminalSession *tab = workspace().tabs().last();
    ASSERT_TRUE(waitFor([tab] { return tab->currentDirectory() == QStringLiteral("/tmp") && hostOf(tab) != nullptr; }));
    typeInTab(tab, QStringLiteral("echo \"[$TW_PROFILE_CHECK]\""));
    EXPECT_TRUE(waitFor([tab] { return screenOf(tab).contains(QStringLiteral("[from-the-form]")); }))
        << screenOf(tab).toStdString();
}

// The route sheets opened from a profile's row run their probes for real: through the jump
// host to the target, and against a closed port; a staged command waits at the local shell's
// prompt until the user presses Return.
TEST_F(SidebarLiveTest, TheRouteSheetsRunRealProbesFromTheProfileRowAndStageIntoTheLocalTab)
{
    const quint16 hop = servers.start();
    const quint16 target = servers.start();
    ASSERT_NE(hop, 0);
    ASSERT_NE(target, 0);
    const QString user = LoopbackSSHServers::userName();
    SSHConnectionProfile probed;
    probed.name = QStringLiteral("probed");
    probed.host = QStringLiteral("127.0.0.1");
    probed.port = target;
    probed.user = user;
    probed.identityFiles = {servers.clientKey()};
    probed.connectionReuseEnabled = false;
    SSHJumpHost jump;
    jump.name = QStringLiteral("hop");
    jump.host = QStringLiteral("127.0.0.1");
    jump.port = hop;
    jump.user = user;
    jump.identityFiles = {servers.clientKey()};
    probed.jumpHosts = {jump};
    app->contentView()->sshStore().upsert(probed);
    TerminalSession *local = workspace().selectedSession();
    ASSERT_TRUE(local && !local->launchConfiguration().isSsh());
    // The shell waits at its prompt once it has reported where it is.
    ASSERT_TRUE(waitFor([local] { return hostOf(local) && local->currentDirectory().has_value(); }))
        << screenOf(local).toStdString();

    QMenu *menu = SSHProfileListClicks::openMenu(*ssh, QStringLiteral("probed"), patience);
    ASSERT_TRUE(menu);
    QAction *diagnose = menu->findChild<QAction *>(QStringLiteral("routeDiagnostics"));
    ASSERT_TRUE(diagnose);
    EXPECT_EQ(diagnose->text(), text("ssh.diagnostic_plan.open"));
    menu->setActiveAction(diagnose);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return ssh->diagnosticPlanSheet() && ssh->diagnosticPlanSheet()->isVisible(); }));
    SSHRouteDiagnosticPlanSheet *plan = ssh->diagnosticPlanSheet();
    EXPECT_EQ(ssh->diagnosticProfile()->id, probed.id);
    // The hop's lookup, port test and login, the configuration, the target's lookup and port
    // test from the hop, and its login.
    ASSERT_EQ(plan->rows().size(), 7);
    QTest::mouseClick(plan->runAllButton(), Qt::LeftButton);
    const SSHRouteProbeSession &probes = plan->model().probes();
    ASSERT_TRUE(waitFor([&] { return probes.results().size() == 7 && !probes.isRunning(); }));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(probes.result(i)->status, SSHRouteDiagnosticResultStatus::passed)
            << i << ": " << probes.runOutput(i).toStdString();
        EXPECT_TRUE(plan->rows().at(i)->resultView()->isVisible());
    }
    EXPECT_TRUE(servers.log(hop).contains(QStringLiteral("target 127.0.0.1 port %1").arg(target)));
    EXPECT_TRUE(plan->summaryLine()->isVisible());

    // Staged into the selected local tab: the command waits at the prompt until Return.
    SSHRouteDiagnosticStepRow *lookup = plan->rows().at(0);
    ASSERT_TRUE(lookup->stageButton()->isEnabled());
    QTest::mouseClick(lookup->stageButton(), Qt::LeftButton);
    EXPECT_EQ(plan->messageLabel()->text(), text("ssh.diagnostic_plan.staged"));
    const QString command = plan->model().steps().at(0).command;
    ASSERT_TRUE(waitFor([&] { return screenOf(local).contains(command); })) << screenOf(local).toStdString();
    EXPECT_FALSE(screenOf(local).contains(QStringLiteral("STREAM")));
    QTest::keyClick(hostOf(local)->terminalView(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return screenOf(local).contains(QStringLiteral("STREAM 127.0.0.1")); }))
        << screenOf(local).toStdString();

    // With an ssh tab selected there is no local shell to stage into.
    TerminalSession *remote = workspace().openTab(probed);
    ASSERT_TRUE(remote);
    EXPECT_TRUE(waitFor([&] { return !lookup->stageButton()->isEnabled(); }));
    EXPECT_EQ(lookup->stageButton()->toolTip(), text("ssh.diagnostic_plan.stage.requires_local"));
    workspace().select(local);
    EXPECT_TRUE(waitFor([&] { return lookup->stageButton()->isEnabled(); }));
    QTest::mouseClick(plan->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([this] { return !ssh->diagnosticPlanSheet(); }));
    EXPECT_FALSE(ssh->diagnosticProfile());

    // The configuration preview of a profile whose port nobody listens on.
    SSHConnectionProfile closed = probed;
    closed.id = QUuid::createUuid();
    closed.name = QStringLiteral("closed");
    closed.jumpHosts.clear();
    const RefusingLoopbackPort refusing;
    closed.port = refusing.port();
    app->contentView()->sshStore().upsert(closed);
    ASSERT_TRUE(SSHProfileListClicks::choose(*ssh, QStringLiteral("closed"), "ssh.config_preview.open", patience));
    ASSERT_TRUE(waitFor([this] { return ssh->configPreviewSheet() && ssh->configPreviewSheet()->isVisible(); }));
    SSHConfigPreviewSheet *sheet = ssh->configPreviewSheet();
    EXPECT_FALSE(QFile::exists(sheet->model().preview().configPath));
    QTest::mouseClick(sheet->probeSection()->runAllButton(), Qt::LeftButton);
    const SSHRouteProbeSession &previewProbes = sheet->model().probes();
    ASSERT_TRUE(waitFor([&] { return previewProbes.results().size() == 4 && !previewProbes.isRunning(); }));
    EXPECT_EQ(previewProbes.result(1)->summary, text("ssh.route_result.tcp.refused"));
    EXPECT_EQ(previewProbes.result(3)->status, SSHRouteDiagnosticResultStatus::failed);
    SSHConfigPreviewRecommendationCard *card = sheet->probeSection()->recommendationCard();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->titleLabel()->text(), text("ssh.diagnostic_recommendation.tcpFailure.title"));
    // The output of a run is there to read behind its toggle.
    SSHRouteProbeResultView *verbose = sheet->probeSection()->rows().at(3)->resultView();
    ASSERT_TRUE(verbose->outputToggle()->isVisible());
    QTest::mouseClick(verbose->outputToggle(), Qt::LeftButton);
    EXPECT_TRUE(verbose->outputView()->toPlainText().contains(QStringLiteral("Connection refused")));
    QTest::mouseClick(sheet->probeSection()->copyResultsButton(), Qt::LeftButton);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("### 2. ")));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([this] { return !ssh->configPreviewSheet(); }));
    EXPECT_FALSE(ssh->configPreviewProfile());
    EXPECT_TRUE(workspace().closeTab(remote, true));
}

// A profile whose host is reached through a proxy command (as imports store some routes): its
// address means something only to the proxy, so neither sheet's Run All looks it up or opens
// its port from here (a listener on that address sees no connection); the sheets say so, and
// the login through the proxy passes.
TEST_F(SidebarLiveTest, TheRouteSheetsNeverContactAHostBehindItsProxyCommand)
{
    const quint16 port = servers.start();
    ASSERT_NE(port, 0);
    QTcpServer internal;
    ASSERT_TRUE(internal.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0)) << internal.errorString().toStdString();
    int contacts = 0;
    QObject::connect(&internal, &QTcpServer::newConnection, &internal, [&] {
        while (QTcpSocket *socket = internal.nextPendingConnection()) {
            ++contacts;
            socket->deleteLater();
        }
    });
    // The proxy reaches the real server whatever the address; ssh checks the key by the alias.
    const QByteArray hostKey = TestFiles::read(QDir(servers.folder()).filePath(QStringLiteral("host_key.pub")));
    const QList<QByteArray> key = hostKey.trimmed().split(' ');
    QFile known(servers.knownHosts());
    ASSERT_TRUE(known.open(QIODevice::Append));
    for (const QByteArray &name : {QByteArray("proxied-target"), "[proxied-target]:" + QByteArray::number(internal.serverPort())})
        known.write(name + ' ' + key.value(0) + ' ' + key.value(1) + '\n');
    known.close();

    SSHConnectionProfile proxied;
    proxied.name = QStringLiteral("proxied");
    proxied.host = QStringLiteral("127.0.0.3");
    proxied.port = internal.serverPort();
    proxied.user = LoopbackSSHServers::userName();
    proxied.identityFiles = {servers.clientKey()};
    proxied.connectionReuseEnabled = false;
    proxied.extraOptions = {QStringLiteral("ProxyCommand nc 127.0.0.1 %1").arg(port), QStringLiteral("HostKeyAlias proxied-target")};
    app->contentView()->sshStore().upsert(proxied);
    const QString note = L10n::format(QStringLiteral("ssh.route_probe.not_probed_proxy"), QStringLiteral("127.0.0.3"));

    ASSERT_TRUE(SSHProfileListClicks::choose(*ssh, QStringLiteral("proxied"), "ssh.diagnostic_plan.open", patience));
    ASSERT_TRUE(waitFor([this] { return ssh->diagnosticPlanSheet() && ssh->diagnosticPlanSheet()->isVisible(); }));
    SSHRouteDiagnosticPlanSheet *plan = ssh->diagnosticPlanSheet();
    auto *planNote = plan->findChild<QLabel *>(QStringLiteral("routeNote"));
    ASSERT_TRUE(planNote);
    EXPECT_TRUE(planNote->isVisible());
    EXPECT_EQ(planNote->text(), note);
    // The configuration and the login through the proxy.
    ASSERT_EQ(plan->rows().size(), 2);
    QTest::mouseClick(plan->runAllButton(), Qt::LeftButton);
    const SSHRouteProbeSession &probes = plan->model().probes();
    ASSERT_TRUE(waitFor([&] { return probes.results().size() == 2 && !probes.isRunning(); }));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(probes.result(i)->status, SSHRouteDiagnosticResultStatus::passed)
            << i << ": " << probes.runOutput(i).toStdString();
    }
    EXPECT_EQ(probes.summary().overallStatus(), SSHRouteDiagnosticResultStatus::passed);
    QTest::mouseClick(plan->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return !ssh->diagnosticPlanSheet(); }));

    ASSERT_TRUE(SSHProfileListClicks::choose(*ssh, QStringLiteral("proxied"), "ssh.config_preview.open", patience));
    ASSERT_TRUE(waitFor([this] { return ssh->configPreviewSheet() && ssh->configPreviewSheet()->isVisible(); }));
    SSHConfigPreviewSheet *sheet = ssh->configPreviewSheet();
    auto *previewNote = sheet->probeSection()->findChild<QLabel *>(QStringLiteral("routeNote"));
    ASSERT_TRUE(previewNote);
    EXPECT_EQ(previewNote->text(), note);
    ASSERT_EQ(sheet->probeSection()->rows().size(), 2);
    QTest::mouseClick(sheet->probeSection()->runAllButton(), Qt::LeftButton);
    const SSHRouteProbeSession &previewProbes = sheet->model().probes();
    ASSERT_TRUE(waitFor([&] { return previewProbes.results().size() == 2 && !previewProbes.isRunning(); }));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(previewProbes.result(i)->status, SSHRouteDiagnosticResultStatus::passed)
            << i << ": " << previewProbes.runOutput(i).toStdString();
    }
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return !ssh->configPreviewSheet(); }));
    EXPECT_EQ(contacts, 0);
}

// The configuration preview of a profile whose tab is open, with and without connection reuse
// (the tab's own ssh, or the master it started, holds the forward's port): Run All does not
// fail the profile for that port, says why, and no result gives a debug line as its evidence.
TEST_F(SidebarLiveTest, ThePreviewOfAProfileWhoseOpenTabHoldsItsForwardPassesIt)
{
    const quint16 port = servers.start();
    ASSERT_NE(port, 0);
    for (const bool reuse : {false, true}) {
        SCOPED_TRACE(reuse ? "connection reuse" : "a connection of its own");
        const SSHConnectionProfile forwarding =
            forwardingProfile(reuse ? QStringLiteral("shared-forward") : QStringLiteral("own-forward"), reuse, port,
                              TestPorts::forServer());
        app->contentView()->sshStore().upsert(forwarding);
        TerminalSession *tab = connectAndEcho(forwarding.name, QStringLiteral("held"));
        ASSERT_TRUE(tab);

        ASSERT_TRUE(SSHProfileListClicks::choose(*ssh, forwarding.name, "ssh.config_preview.open", patience));
        ASSERT_TRUE(waitFor([this] { return ssh->configPreviewSheet() && ssh->configPreviewSheet()->isVisible(); }));
        SSHConfigPreviewSheet *sheet = ssh->configPreviewSheet();
        QTest::mouseClick(sheet->probeSection()->runAllButton(), Qt::LeftButton);
        const SSHRouteProbeSession &probes = sheet->model().probes();
        ASSERT_TRUE(waitFor([&] { return probes.results().size() == 4 && !probes.isRunning(); }));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(probes.result(i)->status, SSHRouteDiagnosticResultStatus::passed)
                << probes.result(i)->evidence.value_or(QString()).toStdString() << "\n"
                << probes.runOutput(i).toStdString();
            EXPECT_FALSE(probes.result(i)->evidence.value_or(QString()).startsWith(QStringLiteral("debug")))
                << probes.result(i)->evidence.value_or(QString()).toStdString();
        }
        EXPECT_TRUE(probes.result(3)->summary.contains(text("ssh.config_preview.forwards_held")))
            << probes.result(3)->summary.toStdString();
        QTest::keyClick(sheet, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([this] { return !ssh->configPreviewSheet(); }));
        EXPECT_TRUE(workspace().closeTab(tab, true));
    }
}

// Whether something takes connections at the loopback port.
bool listens(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(10000);
}

// A profile that shares its connection and forwards a port, edited through the form after its
// tab ended: the connection kept from before the edit gives the port up, so the tab's Reconnect
// and a new tab both come up with the edited profile and its forward.
TEST_F(SidebarLiveTest, AfterAnEditTheForwardsPortIsFreeForReconnectAndANewTab)
{
    const quint16 port = servers.start();
    ASSERT_NE(port, 0);
    const quint16 forwarded = TestPorts::forServer();
    SSHConnectionProfile kept = forwardingProfile(QStringLiteral("kept-forward"), true, port, forwarded);
    kept.connectionReusePersistMinutes = 5;
    app->contentView()->sshStore().upsert(kept);
    const auto endMaster = [](const SSHConnectionProfile &profile) {
        QProcess::execute(QStringLiteral("ssh"), {"-F", SSHConfigMaterializer::configFilePath(profile.normalized()), "-O",
                                                  "exit", SSHConfigMaterializer::hostAliases(profile.normalized()).targetAlias});
    };
    const std::shared_ptr<void> endBefore(nullptr, [&](void *) { endMaster(kept); });
    TerminalSession *tab = connectAndEcho(kept.name, QStringLiteral("before"));
    ASSERT_TRUE(tab) << screenOf(workspace().tabs().last()).toStdString();
    typeInTab(tab, QStringLiteral("exit"));
    ASSERT_TRUE(waitFor([tab] { return tab->canReconnectSSH(); }));
    // The connection stays for its persist time, and holds the forward.
    ASSERT_TRUE(listens(forwarded));

    ASSERT_TRUE(SSHProfileListClicks::choose(*ssh, kept.name, "ssh.edit", patience));
    SSHProfileEditorSheet *sheet = waitForSSHSheet();
    ASSERT_TRUE(sheet);
    sheet->optionEditor()->setFocus();
    QTest::keyClick(sheet->optionEditor(), Qt::Key_End, Qt::ControlModifier);
    typeInto(sheet->optionEditor(), QStringLiteral("\nCompression yes"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return !ssh->editorSheet(); }));
    const std::optional<SSHConnectionProfile> edited = app->contentView()->sshStore().storedProfile(kept.id);
    ASSERT_TRUE(edited && edited->extraOptions.contains(QStringLiteral("Compression yes")));
    const std::shared_ptr<void> endAfter(nullptr, [&](void *) { endMaster(*edited); });
    // Nothing runs on the connection from before the edit: it ends, and its port is free.
    ASSERT_TRUE(waitFor([&] { return !listens(forwarded); }));

    QTest::mouseClick(app->contentView()->terminalPane()->reconnectOverlay()->reconnectButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([tab] { return atPrompt(tab) && tab->didSSHSessionComeUp(); })) << screenOf(tab).toStdString();
    typeInTab(tab, QStringLiteral("echo after-$((6*7))"));
    EXPECT_TRUE(waitFor([tab] { return screenOf(tab).contains(QStringLiteral("after-42")); })) << screenOf(tab).toStdString();
    EXPECT_FALSE(screenOf(tab).contains(QStringLiteral("Address already in use"))) << screenOf(tab).toStdString();
    EXPECT_TRUE(listens(forwarded));

    TerminalSession *second = connectAndEcho(kept.name, QStringLiteral("second"));
    ASSERT_TRUE(second) << screenOf(workspace().tabs().last()).toStdString();
    EXPECT_FALSE(screenOf(second).contains(QStringLiteral("Address already in use"))) << screenOf(second).toStdString();
}

// Two tabs of a profile that forwards a port, each with a connection of its own: the second
// cannot take the port, and its diagnosis says which of the app's own tabs holds it.
TEST_F(SidebarLiveTest, ASecondTabWhoseForwardsPortTheFirstHoldsSaysWhichTabHoldsIt)
{
    const quint16 port = servers.start();
    ASSERT_NE(port, 0);
    const quint16 forwarded = TestPorts::forServer();
    const SSHConnectionProfile twice = forwardingProfile(QStringLiteral("forward-twice"), false, port, forwarded);
    app->contentView()->sshStore().upsert(twice);
    TerminalSession *first = connectAndEcho(twice.name, QStringLiteral("first"));
    ASSERT_TRUE(first) << screenOf(workspace().tabs().last()).toStdString();
    const int number = int(workspace().tabs().indexOf(first)) + 1;

    ASSERT_TRUE(SSHProfileListClicks::waitForRow(*ssh, twice.name, patience));
    SSHProfileListClicks::clickRow(*ssh, SSHProfileListClicks::rowOf(*ssh, twice.name));
    TerminalSession *second = workspace().tabs().last();
    ASSERT_NE(second, first);
    ASSERT_TRUE(waitFor([second] { return second->state().exited; })) << screenOf(second).toStdString();
    const QString held = L10n::format(QStringLiteral("ssh.diagnostic.portForwardFailure.held_by_tab"), forwarded, number,
                                      first->tabTitle());
    const QString screen = hostOf(second)->terminalView()->bufferText();
    EXPECT_TRUE(screen.contains(held)) << screen.toStdString();
    EXPECT_FALSE(screen.contains(localizedSuggestion(SSHConnectionIssueKind::portForwardFailure))) << screen.toStdString();
    EXPECT_TRUE(first->isProcessRunning());
}

}  // namespace SidebarLiveTestCases

/*
 * Tests the route diagnostic sheet, which shows one row per probe step, through copying, pasting,
 * running and staging its commands. The fixture supplies a recording stager and a counting close
 * callback, so no command is typed into a terminal and the sheet stays until the fixture replaces
 * or destroys it. Pasted output travels from the clipboard through a row's parse button into the
 * model, and from there to the row's result view and the summary. One test starts loopback SSH
 * servers and runs the probes for real.
 */
#include "LoopbackSSHServer.h"
#include "SheetTestSupport.h"
#include "TestPorts.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/views/SSHRouteDiagnosticPlanSheet.h"
#include "ssh/views/SSHRouteDiagnosticStepRow.h"
#include "ssh/views/SSHRouteProbeResultView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

using L10n::text;

// A direct route without jump hosts, for which the sheet builds four steps. A blank host gives a
// plan with no steps at all.
SSHConnectionProfile profile(const QString &host = "db1.example")
{
    SSHConnectionProfile made;
    made.name = "db";
    made.host = host;
    made.user = "ops";
    made.environment = TerminalEnvironmentKind::production;
    return made;
}

class SSHRouteDiagnosticPlanSheetTest : public ::testing::Test
{
protected:
    // The copy test expects the configuration file to exist afterwards, which proves nothing if an
    // earlier test's file is still there.
    void SetUp() override { QDir(AppPaths::applicationSupport()).removeRecursively(); }

    // Assigning the new sheet destroys the previous one, so row and label pointers taken from an
    // earlier open() must not be used afterwards. Returns null when the window is not exposed in
    // time.
    SSHRouteDiagnosticPlanSheet *open(const SSHConnectionProfile &shown)
    {
        sheet = std::make_unique<SSHRouteDiagnosticPlanSheet>(shown, &stager, TerminalVisualSkin::seaSalt,
                                                              [this] { ++closeCalls; });
        sheet->show();
        return QTest::qWaitForWindowExposed(sheet.get()) ? sheet.get() : nullptr;
    }

    // Declared before the sheet and therefore destroyed after it, because the sheet is given a
    // plain pointer to it.
    RecordingStager stager;
    std::unique_ptr<SSHRouteDiagnosticPlanSheet> sheet;
    int closeCalls = 0;
};

TEST_F(SSHRouteDiagnosticPlanSheetTest, ShowsTheRouteAndOneNumberedRowPerProbe)
{
    SSHConnectionProfile direct = profile();
    ASSERT_TRUE(open(direct));
    EXPECT_EQ(sheet->size(), QSize(680, 560));
    EXPECT_EQ(sheet->headerSymbol(), "network");
    EXPECT_EQ(sheet->routeLine()->text(), direct.routeSummary());
    EXPECT_FALSE(sheet->summaryLine()->isVisible());
    ASSERT_EQ(sheet->rows().size(), 4);
    EXPECT_EQ(sheet->rows().at(0)->numberBadge()->text(), "1");
    // Badges count from 1 and rows() from 0, so index 3 carries "4".
    EXPECT_EQ(sheet->rows().at(3)->numberBadge()->text(), "4");
    EXPECT_EQ(sheet->rows().at(1)->commandLabel()->text(), sheet->model().steps().at(1).command);
    // The profile sets no port, so 22 is the default. A step without a port, such as the lookup in
    // row 0, has no stepPort label, and findChild() returns null for it.
    EXPECT_EQ(sheet->rows().at(1)->findChild<QLabel *>("stepPort")->text(), ":22");
    EXPECT_FALSE(sheet->rows().at(0)->findChild<QLabel *>("stepPort"));
    EXPECT_FALSE(sheet->copyResultsButton()->isEnabled());
    EXPECT_FALSE(sheet->clearResultsButton()->isEnabled());
    EXPECT_FALSE(sheet->messageLabel()->isVisible());

    SSHJumpHost hop;
    hop.host = "bastion";
    // The sheet already open is not affected by this change; the next open() builds a new one from
    // the changed profile.
    direct.jumpHosts = {hop};
    ASSERT_TRUE(open(direct));
    EXPECT_EQ(sheet->headerSymbol(), "point.3.connected.trianglepath.dotted");
    // The target behind the bastion is looked up and its port tested from the bastion.
    ASSERT_EQ(sheet->rows().size(), 7);
    // One hop raises the count from four rows to seven. Indexes 4 and 5 are the target's lookup
    // and its port test.
    EXPECT_EQ(sheet->rows().at(4)->findChild<QLabel *>("stepHost")->text(), "db1.example");
    EXPECT_EQ(sheet->rows().at(5)->findChild<QLabel *>("stepPort")->text(), ":22");
    // With -W, ssh asks the bastion to connect to the given host and port, so the port is tested
    // from there. The quotes keep the shell from reading the brackets as a file name pattern.
    EXPECT_TRUE(sheet->rows().at(5)->commandLabel()->text().contains(" -W '[db1.example]:22' "))
        << sheet->rows().at(5)->commandLabel()->text().toStdString();
}

TEST_F(SSHRouteDiagnosticPlanSheetTest, AProfileWithoutAHostShowsOnlyTheEmptyNote)
{
    ASSERT_TRUE(open(profile("  ")));
    ASSERT_TRUE(sheet->emptyNote());
    EXPECT_TRUE(sheet->emptyNote()->isVisible());
    EXPECT_EQ(sheet->emptyNote()->text(), text("ssh.diagnostic_plan.empty"));
    EXPECT_TRUE(sheet->rows().isEmpty());
    // For a profile without a host these accessors return null, not a hidden widget, so code using
    // them has to check first.
    EXPECT_FALSE(sheet->copyAllButton());
    EXPECT_FALSE(sheet->routeLine());
    EXPECT_TRUE(sheet->closeButton()->isVisible());
}

TEST_F(SSHRouteDiagnosticPlanSheetTest, CopyAllPutsOneCommandPerLineOnTheClipboard)
{
    ASSERT_TRUE(open(profile()));
    QTest::mouseClick(sheet->copyAllButton(), Qt::LeftButton);
    // The count also shows that no single command contains a newline, since that would add a line.
    const QStringList lines = clipboardText().split('\n');
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines.at(i), sheet->model().steps().at(i).command);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.diagnostic_plan.copied_all"));
    EXPECT_TRUE(sheet->messageLabel()->isVisible());
    // The probes name the configuration file; copying wrote it.
    EXPECT_TRUE(QFile::exists(SSHConfigMaterializer::configFilePath(sheet->model().profile().normalized())));

    QTest::mouseClick(sheet->rows().at(2)->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboardText(), sheet->model().steps().at(2).command);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.diagnostic_plan.copied_step"));
}

TEST_F(SSHRouteDiagnosticPlanSheetTest, PastedOutputBecomesTheRowsResultAndTheSummaryFollows)
{
    ASSERT_TRUE(open(profile()));
    SSHRouteDiagnosticStepRow *first = sheet->rows().at(0);
    // Whitespace alone has to count as an empty clipboard: the row gets a message and no result.
    setClipboardText(" \n\t\n");
    QTest::mouseClick(first->parseButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.diagnostic_plan.parse_clipboard.empty"));
    EXPECT_FALSE(first->resultView()->isVisible());

    // The blank lines around the text must not reach the evidence, which is compared with the bare
    // line below.
    setClipboardText("\n** server can't find db1.example: NXDOMAIN\n\n");
    QTest::mouseClick(first->parseButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.diagnostic_plan.parse_clipboard.parsed"));
    ASSERT_TRUE(first->resultView()->isVisible());
    EXPECT_EQ(first->resultView()->statusLabel()->text(), localizedName(SSHRouteDiagnosticResultStatus::failed));
    EXPECT_EQ(first->resultView()->evidenceLabel()->fullText(), "** server can't find db1.example: NXDOMAIN");
    // The first row's result is stored under position 0.
    EXPECT_TRUE(sheet->model().probes().result(0));
    EXPECT_TRUE(sheet->summaryLine()->isVisible());
    // The arguments are the number of results, the number of steps and then the counts by status,
    // passed first and failed second. Here that is 1 of 4 with one failure.
    EXPECT_EQ(sheet->summaryText()->text(),
              L10n::format(QStringLiteral("ssh.diagnostic_plan.result_summary"), 1, 4, 0, 1, 0, 0));

    // A second paste for the same step replaces its result; another step adds one.
    setClipboardText("db1.example has address 10.0.0.1");
    QTest::mouseClick(first->parseButton(), Qt::LeftButton);
    EXPECT_EQ(first->resultView()->statusLabel()->text(), localizedName(SSHRouteDiagnosticResultStatus::passed));
    EXPECT_FALSE(first->resultView()->outputToggle()->isVisible()) << "a pasted result has no run output";
    setClipboardText("something else");
    QTest::mouseClick(sheet->rows().at(3)->parseButton(), Qt::LeftButton);
    // The first row went from failed to passed, so 0, 1 became 1, 0. "something else" matches no
    // known outcome and lands in the last count. The total is 2 and not 3 because the second paste
    // replaced the first.
    EXPECT_EQ(sheet->summaryText()->text(),
              L10n::format(QStringLiteral("ssh.diagnostic_plan.result_summary"), 2, 4, 1, 0, 0, 1));
    EXPECT_TRUE(sheet->copyResultsButton()->isEnabled());

    QTest::mouseClick(sheet->copyResultsButton(), Qt::LeftButton);
    EXPECT_TRUE(clipboardText().startsWith("# " + text("ssh.diagnostic_report.title")));
    // Only rows 0 and 3 have results, and the last keeps its step number 4 in the report.
    EXPECT_TRUE(clipboardText().contains("### 4. "));
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.diagnostic_plan.results_copied"));

    QTest::mouseClick(sheet->clearResultsButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.diagnostic_plan.results_cleared"));
    EXPECT_FALSE(sheet->summaryLine()->isVisible());
    EXPECT_FALSE(first->resultView()->isVisible());
    EXPECT_FALSE(sheet->copyResultsButton()->isEnabled());
    EXPECT_FALSE(sheet->clearResultsButton()->isEnabled());
}

// Run All against a real bastion whose target's port is closed: the rows of the target's
// lookup and port test, run from the bastion, show the name resolved there and the port refused.
TEST_F(SSHRouteDiagnosticPlanSheetTest, RunAllShowsTheTargetBehindTheBastionProbedFromIt)
{
    LoopbackSSHServers servers;
    // The problem text is checked once before start(), for the setup, and printed again if start()
    // returns port 0.
    ASSERT_TRUE(servers.problem().isEmpty()) << servers.problem().toStdString();
    const quint16 bastion = servers.start();
    ASSERT_NE(bastion, 0) << servers.problem().toStdString();
    // Stays in scope to the end of the test, because the probes reach for its port only during the
    // run.
    const RefusingLoopbackPort closed;
    SSHConnectionProfile route = servers.profile(closed.port());
    // The values are matched by position, so a change of order in SSHJumpHost breaks this line.
    // With StrictHostKeyChecking set to yes, ssh refuses a host missing from the known hosts file
    // instead of asking, so no prompt can hold up the run.
    route.jumpHosts = {SSHJumpHost{QUuid::createUuid(), "bastion", "127.0.0.1", LoopbackSSHServers::userName(), bastion,
                                   {servers.clientKey()},
                                   {"UserKnownHostsFile " + servers.knownHosts(), "StrictHostKeyChecking yes"}}};
    ASSERT_TRUE(open(route));
    ASSERT_EQ(sheet->rows().size(), 7);
    QTest::mouseClick(sheet->runAllButton(), Qt::LeftButton);
    // qWaitFor() keeps processing events, which the running probes need to report back. The 90
    // seconds are only a limit; the wait ends as soon as the run does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model().probes().isRunning(); }, 90000));

    // The same two positions as in the seven-row plan of the first test: the target's lookup, then
    // its port test.
    SSHRouteDiagnosticStepRow *lookup = sheet->rows().at(4);
    SSHRouteDiagnosticStepRow *port = sheet->rows().at(5);
    const QString from = L10n::format(QStringLiteral("ssh.route_probe.dns_via"), "127.0.0.1", 1, "bastion");
    const QList<QLabel *> labels = lookup->findChildren<QLabel *>();
    // Searches all labels of the row, so the test does not depend on which of them names the
    // bastion.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel *label) { return label->text() == from; }));
    ASSERT_TRUE(lookup->resultView()->isVisible());
    EXPECT_EQ(lookup->resultView()->statusLabel()->text(), localizedName(SSHRouteDiagnosticResultStatus::passed));
    ASSERT_TRUE(port->resultView()->isVisible());
    EXPECT_EQ(port->resultView()->statusLabel()->text(), localizedName(SSHRouteDiagnosticResultStatus::failed));
    EXPECT_EQ(port->resultView()->summaryLabel()->text(), text("ssh.route_result.tcp.refused"));
    // This is the ssh client's report of a channel that the bastion could not open, which shows
    // that the refusal was met there and not on the local side.
    EXPECT_EQ(port->resultView()->evidenceLabel()->fullText(), "channel 0: open failed: connect failed: Connection refused");
}

TEST_F(SSHRouteDiagnosticPlanSheetTest, StagingFollowsTheSelectedTabAndSendsTheCommandUnsent)
{
    // Set directly, without a signal, since no sheet exists yet. The rows have to ask canStage()
    // while they are being built.
    stager.available = false;
    ASSERT_TRUE(open(profile()));
    for (SSHRouteDiagnosticStepRow *row : sheet->rows()) {
        EXPECT_FALSE(row->stageButton()->isEnabled());
        EXPECT_EQ(row->stageButton()->toolTip(), text("ssh.diagnostic_plan.stage.requires_local"));
    }
    // Uses the setter this time, because its signal is what tells the open sheet to update the
    // buttons.
    stager.setAvailable(true);
    SSHRouteDiagnosticStepRow *row = sheet->rows().at(1);
    EXPECT_TRUE(row->stageButton()->isEnabled());
    EXPECT_EQ(row->stageButton()->toolTip(), text("ssh.diagnostic_plan.stage.help"));
    QTest::mouseClick(row->stageButton(), Qt::LeftButton);
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(stager.staged.size(), 1);
    EXPECT_EQ(stager.staged.first(), sheet->model().steps().at(1).command);
    // A line break would make the shell run the command at once. Without one it waits at the
    // prompt until the user presses Return.
    EXPECT_FALSE(stager.staged.first().contains('\n') || stager.staged.first().contains('\r'));
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.diagnostic_plan.staged"));
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
}

TEST_F(SSHRouteDiagnosticPlanSheetTest, CloseAndEscapeAskThePresenterOnce)
{
    ASSERT_TRUE(open(profile()));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closeCalls, 1);
    // The click left the sheet open, so Escape is a second request and raises the count from 1 to
    // 2.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closeCalls, 2);
    EXPECT_TRUE(sheet->isVisible()) << "only the presenter closes the sheet";
}

}  // namespace

/*
 * Drives the configuration preview sheet with mouse clicks, key presses and the system clipboard,
 * and compares what its widgets show with what its model holds. The fixture removes the
 * application support directory first and then opens a fresh sheet, so a configuration file found
 * on disk can only come from the test's own actions. Probe output is pasted through the clipboard,
 * and the tests follow it from the model into the result rows, the summary line and the
 * recommendation card.
 */
#include "SheetTestSupport.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "ssh/views/SSHConfigPreviewCommandRow.h"
#include "ssh/views/SSHConfigPreviewProbeSection.h"
#include "ssh/views/SSHConfigPreviewRecommendationCard.h"
#include "ssh/views/SSHConfigPreviewSheet.h"
#include "ssh/views/SSHRouteProbeResultView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using L10n::text;

// The two hops and the target make three host blocks and, as the tests expect, four probe
// commands. Only the address of each hop is set; everything else keeps its default.
SSHConnectionProfile twoJumps()
{
    SSHConnectionProfile made;
    made.name = "app";
    made.host = "app.internal";
    made.user = "ops";
    for (const char *host : {"edge.example", "relay.example"}) {
        SSHJumpHost hop;
        hop.host = QString::fromLatin1(host);
        made.jumpHosts.append(hop);
    }
    return made;
}

class SSHConfigPreviewSheetTest : public ::testing::Test
{
protected:
    // A configuration file left by one test would upset the existence checks of the next.
    void SetUp() override { QDir(AppPaths::applicationSupport()).removeRecursively(); }

    // Returns null when the window is not exposed in time, so callers wrap it in ASSERT_TRUE. The
    // sheet has to be on screen because isVisible() is false for every child of a hidden window.
    SSHConfigPreviewSheet *open(const SSHConnectionProfile &shown)
    {
        // The callback only counts. It neither hides nor destroys the sheet, so a test can ask to
        // close it more than once.
        sheet = std::make_unique<SSHConfigPreviewSheet>(shown, TerminalVisualSkin::midnight, [this] { ++closeCalls; });
        sheet->show();
        return QTest::qWaitForWindowExposed(sheet.get()) ? sheet.get() : nullptr;
    }

    // Dereferences the sheet, so it may be called only after open().
    SSHConfigPreviewProbeSection *probes() const { return sheet->probeSection(); }

    std::unique_ptr<SSHConfigPreviewSheet> sheet;
    int closeCalls = 0;
};

TEST_F(SSHConfigPreviewSheetTest, ShowsTheConfigurationAndItsFiguresWithoutWritingIt)
{
    ASSERT_TRUE(open(twoJumps()));
    const SSHConfigPreview &preview = sheet->model().preview();
    EXPECT_EQ(sheet->size(), QSize(760, 640));
    // One block each for edge.example, relay.example and the target.
    EXPECT_EQ(sheet->hostBlocksTile()->text(), "3");
    // Blank lines do not count: a text of "a", an empty line and "b" would show 2.
    EXPECT_EQ(sheet->linesTile()->text(), QString::number(preview.config.split('\n', Qt::SkipEmptyParts).size()));
    EXPECT_EQ(sheet->targetAliasTile()->fullText(), preview.targetAlias);
    // A long alias is shortened in the middle, never wrapped.
    EXPECT_TRUE(sheet->targetAliasTile()->text() == preview.targetAlias || sheet->targetAliasTile()->text().contains(u'…'));
    EXPECT_EQ(sheet->configurationText()->toPlainText(), preview.config);
    EXPECT_FALSE(sheet->messageLabel()->isVisible());
    EXPECT_FALSE(QFile::exists(preview.configPath));

    QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboardText(), preview.config);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.config_preview.copied"));
    EXPECT_FALSE(QFile::exists(preview.configPath)) << "copying the text writes no file";
}

TEST_F(SSHConfigPreviewSheetTest, CopyingCommandsWritesTheFileAndCountsWhatWasCopied)
{
    ASSERT_TRUE(open(twoJumps()));
    // Fatal, because row 1 is indexed below.
    ASSERT_EQ(probes()->rows().size(), 4);
    QTest::mouseClick(probes()->copyCommandsButton(), Qt::LeftButton);
    // Exactly four parts also means no trailing newline, which would make split() return a fifth,
    // empty one.
    EXPECT_EQ(clipboardText().split('\n').size(), 4);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.config_preview.commands_copied"));
    EXPECT_TRUE(QFile::exists(sheet->model().preview().configPath));

    QTest::mouseClick(probes()->rows().at(1)->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboardText(), sheet->model().commands().at(1).command);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.config_preview.command_copied"));
}

TEST_F(SSHConfigPreviewSheetTest, ResultsBringTheSummaryAndTheRecommendationCard)
{
    ASSERT_TRUE(open(twoJumps()));
    EXPECT_FALSE(probes()->summaryLine()->isVisible());
    EXPECT_FALSE(probes()->recommendationCard()->isVisible());
    EXPECT_FALSE(probes()->copyResultsButton()->isEnabled());
    EXPECT_FALSE(probes()->clearResultsButton()->isEnabled());

    // The clipboard is filled before the click because the parse button takes its input from
    // there. A refused connection is what leads to the tcpFailure advice below.
    setClipboardText("nc: connect to edge.example port 22 (tcp) failed: Connection refused");
    QTest::mouseClick(probes()->rows().at(1)->parseButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.config_preview.parse_clipboard.parsed"));
    EXPECT_TRUE(probes()->summaryLine()->isVisible());
    SSHConfigPreviewRecommendationCard *card = probes()->recommendationCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->titleLabel()->text(), text("ssh.diagnostic_recommendation.tcpFailure.title"));
    // Steps are shown counting from 1, so the command at index 1 is step 2.
    EXPECT_EQ(card->stepLabel()->text(), L10n::format(QStringLiteral("ssh.config_preview.recommendation.step"), 2,
                                                      sheet->model().commands().at(1).title));
    EXPECT_TRUE(card->copyButton()->isVisible());
    EXPECT_EQ(card->commandValue()->fullText(), sheet->model().commands().at(1).command);
    EXPECT_EQ(card->evidenceValue()->fullText(), "nc: connect to edge.example port 22 (tcp) failed: Connection refused");

    // The card's buttons act on the step it names.
    QTest::mouseClick(card->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboardText(), sheet->model().commands().at(1).command);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.config_preview.command_copied"));
    setClipboardText("Connection to edge.example 22 port [tcp/ssh] succeeded!");
    QTest::mouseClick(card->parseButton(), Qt::LeftButton);
    // The result is dereferenced unchecked; the first paste already stored one for index 1, and
    // this paste replaces it.
    EXPECT_EQ(sheet->model().probes().result(1)->status, SSHRouteDiagnosticResultStatus::passed);
    // Every result so far passed: continue with the first command without one.
    EXPECT_EQ(card->titleLabel()->text(), text("ssh.diagnostic_recommendation.continueChecks.title"));
    // Index 0 is the first command without a result, so the card moves back from step 2 to step 1.
    EXPECT_EQ(card->stepLabel()->text(), L10n::format(QStringLiteral("ssh.config_preview.recommendation.step"), 1,
                                                      sheet->model().commands().at(0).title));

    QTest::mouseClick(probes()->copyResultsButton(), Qt::LeftButton);
    // The report numbers a result by its place in the plan: this is the only result, yet its
    // heading says 2.
    EXPECT_TRUE(clipboardText().contains("### 2. " + sheet->model().commands().at(1).title));
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.config_preview.results_copied"));
    QTest::mouseClick(probes()->clearResultsButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->messageLabel()->text(), text("ssh.config_preview.results_cleared"));
    EXPECT_FALSE(probes()->summaryLine()->isVisible());
    // The pointer was taken before clearing, so the section has to hide the card and not replace
    // it.
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(probes()->rows().at(1)->resultView()->isVisible());
    EXPECT_FALSE(probes()->copyResultsButton()->isEnabled());
}

TEST_F(SSHConfigPreviewSheetTest, AProfileWithoutADestinationHasNoCommands)
{
    SSHConnectionProfile noTarget = twoJumps();
    // A single space instead of an empty string checks that a blank host counts as no destination.
    noTarget.host = " ";
    ASSERT_TRUE(open(noTarget));
    EXPECT_TRUE(probes()->rows().isEmpty());
    EXPECT_FALSE(probes()->copyCommandsButton()->isEnabled());
    EXPECT_FALSE(probes()->runAllButton()->isEnabled());
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closeCalls, 1);
    // The sheet is still there after Escape, so the second request gets through and the count
    // reaches 2.
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closeCalls, 2);
}

}  // namespace

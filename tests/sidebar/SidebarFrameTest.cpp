// The shared pieces of the sidebar's sections: the collapsible frame, the timed notice, the
// wrapping layout and the count badges.
#include "sidebar/views/SSHProfileHealthBadges.h"
#include "sidebar/views/SSHProfilePortForwardBadge.h"
#include "sidebar/views/SidebarAlertStrip.h"
#include "sidebar/views/SidebarCountBadge.h"
#include "sidebar/views/SidebarSection.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "sidebar/views/WrappingHStack.h"

#include "SidebarTestPrinters.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

namespace SidebarFrameTestCases {

constexpr int patience = 15000;

// The alpha of one pixel of the widget's own painting, on a transparent ground.
int paintedAlpha(QWidget &widget, QPoint at)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return qAlpha(image.pixel(at));
}

TEST(SidebarSection, AClickOnTheHeaderOpensAndClosesTheContentAndTheCardFollows)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *frame = new SidebarSection(QStringLiteral("Things"), QStringLiteral("folder"), TerminalVisualSkin::seaSalt, false);
    SidebarSection &section = *frame;
    column->addWidget(frame);
    column->addStretch(1);
    auto *content = new QLabel(QStringLiteral("inside"));
    section.contentLayout()->addWidget(content);
    window.resize(240, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(&section, &SidebarSection::expandedChanged);
    EXPECT_FALSE(section.isExpanded());
    EXPECT_FALSE(content->isVisible()) << "a section made collapsed shows only its header";
    const int collapsedAlpha = paintedAlpha(section, QPoint(section.width() / 2, 3));

    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_TRUE(section.isExpanded());
    EXPECT_TRUE(section.isAnimating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isAnimating(); }, patience));
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(section.contentArea()->maximumHeight(), QWIDGETSIZE_MAX);
    // The card is filled more strongly while open (0.72 against 0.42 of the control fill).
    const int expandedAlpha = paintedAlpha(section, QPoint(section.width() / 2, 3));
    EXPECT_NEAR(double(collapsedAlpha) / expandedAlpha, 0.42 / 0.72, 0.05);

    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_FALSE(section.isExpanded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isAnimating(); }, patience));
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(changes.count(), 2);

    // The keyboard reaches the header too.
    section.header()->setFocus();
    QTest::keyClick(section.header(), Qt::Key_Space);
    EXPECT_TRUE(section.isExpanded());
}

TEST(SidebarSection, ASkinChangeRecoloursTheCard)
{
    SidebarSection section(QStringLiteral("Things"), QStringLiteral("folder"), TerminalVisualSkin::seaSalt, true);
    section.resize(200, 60);
    QImage light(section.size(), QImage::Format_ARGB32);
    light.fill(Qt::transparent);
    section.render(&light);
    section.setSkin(TerminalVisualSkin::midnight);
    QImage dark(section.size(), QImage::Format_ARGB32);
    dark.fill(Qt::transparent);
    section.render(&dark);
    EXPECT_NE(light.pixel(100, 3), dark.pixel(100, 3));
}

TEST(SidebarAlertStrip, ANewerNoticeReplacesTheOlderAtOnceAndGetsItsOwnFiveSeconds)
{
    QWidget holder;
    auto *column = new QVBoxLayout(&holder);
    auto *strip = new SidebarAlertStrip(TerminalVisualSkin::seaSalt);
    column->addWidget(strip);
    holder.resize(240, 120);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    QSignalSpy changes(strip, &SidebarAlertStrip::alertChanged);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_EQ(strip->dismissRemainingMs(), -1);

    strip->showAlert(QStringLiteral("Opened ~/src"), SidebarAlertTone::success);
    EXPECT_TRUE(strip->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->dismissRemainingMs() < 4000; }, patience));

    QElapsedTimer sinceSecond;
    sinceSecond.start();
    strip->showAlert(QStringLiteral("~/gone is missing"), SidebarAlertTone::error);
    EXPECT_EQ(strip->alert(), (SidebarStatusAlert{"~/gone is missing", SidebarAlertTone::error}));
    EXPECT_GT(strip->dismissRemainingMs(), 4900);
    EXPECT_EQ(strip->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(), "~/gone is missing");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->alert(); }, patience));
    EXPECT_GE(sinceSecond.elapsed(), qint64(SidebarAlertStrip::dismissDelay.count()))
        << "the first notice's timer must not clear the second";
    EXPECT_EQ(changes.count(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->isVisible(); }, patience));

    // The same text shown again starts the time again.
    strip->showAlert(QStringLiteral("again"), SidebarAlertTone::info);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->dismissRemainingMs() < 4500; }, patience));
    strip->showAlert(QStringLiteral("again"), SidebarAlertTone::info);
    EXPECT_GT(strip->dismissRemainingMs(), 4900);
}

TEST(SidebarAlertStrip, LongTextWrapsAndDarkSkinsTintMoreStrongly)
{
    SidebarAlertStrip strip(TerminalVisualSkin::seaSalt);
    strip.setFixedWidth(200);
    strip.showAlert(QStringLiteral("short"), SidebarAlertTone::warning);
    const int oneLine = strip.heightForWidth(200) > 0 ? strip.heightForWidth(200) : strip.sizeHint().height();
    strip.showAlert(QString(QStringLiteral("a long message that wraps ")).repeated(6), SidebarAlertTone::warning);
    const int wrapped = strip.heightForWidth(200) > 0 ? strip.heightForWidth(200) : strip.sizeHint().height();
    EXPECT_GT(wrapped, oneLine * 2);

    strip.resize(200, wrapped);
    const auto fillAlpha = [&strip] {
        QImage image(strip.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        strip.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return qAlpha(image.pixel(strip.width() - 4, strip.height() / 2));
    };
    // Once faded in.
    const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(strip.graphicsEffect());
    ASSERT_TRUE(fade);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fade->opacity() == 1.0; }, patience));
    const int light = fillAlpha();
    strip.setSkin(TerminalVisualSkin::midnight);
    const int dark = fillAlpha();
    EXPECT_NEAR(light, 0.11 * 255, 3);
    EXPECT_NEAR(dark, 0.20 * 255, 3);
}

struct RowsCase {
    const char *description;
    QList<QSizeF> sizes;
    double width;
    QList<QList<qsizetype>> rows;
    QSizeF size;
};

void PrintTo(const RowsCase &row, std::ostream *out) { *out << row.description; }

class WrappingRows : public ::testing::TestWithParam<RowsCase>
{
};

TEST_P(WrappingRows, BreakWhenTheNextItemWouldPassTheWidth)
{
    const RowsCase &row = GetParam();
    const WrappingHStack::Arrangement arrangement = WrappingHStack::arrangeRows(row.sizes, row.width, 6, 4);
    QList<QList<qsizetype>> rows;
    for (const WrappingHStack::Row &made : arrangement.rows)
        rows.append(made.items);
    EXPECT_EQ(rows, row.rows);
    EXPECT_DOUBLE_EQ(arrangement.width, row.size.width());
    EXPECT_DOUBLE_EQ(arrangement.height, row.size.height());
}

const double infinite = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, WrappingRows,
    ::testing::Values(RowsCase{"no children", {}, 100, {}, {0, 0}},
                      RowsCase{"three of 40 in 100", {{40, 10}, {40, 12}, {40, 9}}, 100, {{0, 1}, {2}}, {86, 12 + 4 + 9}},
                      RowsCase{"a candidate equal to the limit stays", {{47, 10}, {47, 10}}, 100, {{0, 1}}, {100, 10}},
                      RowsCase{"an oversized child sits alone",
                               {{30, 10}, {150, 10}, {30, 10}},
                               100,
                               {{0}, {1}, {2}},
                               {150, 38}},
                      RowsCase{"width 0 counts as 1", {{20, 10}, {20, 10}}, 0, {{0}, {1}}, {20, 24}},
                      RowsCase{"width below 1 counts as 1", {{20, 10}, {20, 10}}, 0.5, {{0}, {1}}, {20, 24}},
                      RowsCase{"an infinite width keeps one row", {{20, 10}, {30, 14}}, infinite, {{0, 1}}, {56, 14}}));

TEST(WrappingHStack, PlacesItemsAtTheirIdealSizeWithTopEdgesShared)
{
    QWidget holder;
    auto *layout = new WrappingHStack(6, 6, &holder);
    QList<QWidget *> items;
    for (const QSize size : {QSize(40, 10), QSize(40, 20), QSize(40, 10)}) {
        auto *item = new QWidget;
        item->setFixedSize(size);
        layout->addWidget(item);
        items.append(item);
    }
    EXPECT_EQ(layout->heightForWidth(100), 20 + 6 + 10);
    holder.resize(100, layout->heightForWidth(100));
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 40, 10));
    EXPECT_EQ(items[1]->geometry(), QRect(46, 0, 40, 20)) << "the shorter item sits at the row's top";
    EXPECT_EQ(items[2]->geometry(), QRect(0, 26, 40, 10));
    EXPECT_EQ(layout->sizeThatFits(std::nullopt), QSizeF(40, 10 + 6 + 20 + 6 + 10));
    layout->setSpacings(0, 0);
    EXPECT_EQ(layout->sizeThatFits(100), QSizeF(80, 30));
}

TEST(SSHProfileBadges, CountFindingsAndForwardsAndTakeNoRoomWithoutThem)
{
    SSHProfileHealthSummary summary;
    summary.preflightIssues = {{SSHProfilePreflightIssueKind::identityFileUnavailable, "~/.ssh/a"},
                               {SSHProfilePreflightIssueKind::identityFileUnavailable, "~/.ssh/b"}};
    summary.securityWarnings = {SSHProfileSecurityWarningKind::agentForwarding};
    SSHProfileHealthBadges badges(summary);
    ASSERT_TRUE(badges.preflightBadge() && badges.securityBadge());
    EXPECT_EQ(badges.preflightBadge()->count, 2);
    EXPECT_EQ(badges.preflightBadge()->symbolName, "checklist.unchecked");
    EXPECT_EQ(badges.preflightBadge()->color, SSHProfileHealthBadges::preflightColor());
    EXPECT_EQ(badges.securityBadge()->count, 1);
    EXPECT_EQ(badges.securityBadge()->symbolName, "exclamationmark.triangle.fill");
    EXPECT_EQ(badges.preflightBadge()->help, summary.localizedDescription());
    EXPECT_EQ(badges.securityBadge()->help, summary.localizedDescription());
    EXPECT_EQ(badges.badges().size(), 2);

    SSHProfileHealthBadges clean{SSHProfileHealthSummary()};
    EXPECT_TRUE(clean.badges().isEmpty());
    EXPECT_FALSE(clean.preflightBadge() || clean.securityBadge());

    const std::optional<SidebarCountBadge> forwards = SSHProfilePortForwardBadge::make(3, "one\ntwo\nthree");
    ASSERT_TRUE(forwards);
    EXPECT_EQ(forwards->count, 3);
    EXPECT_EQ(forwards->symbolName, "arrow.left.arrow.right");
    EXPECT_EQ(forwards->help, "one\ntwo\nthree");
    EXPECT_FALSE(SSHProfilePortForwardBadge::make(0, QString()));
}

}  // namespace SidebarFrameTestCases

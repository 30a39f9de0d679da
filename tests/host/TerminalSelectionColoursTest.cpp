// Selected text stands out in every skin: a line of bash output selected with the mouse is
// painted at least 3:1 from the terminal's background, and text in the terminal's own colour
// stays readable on the selection. Read from the painted tab, at the default opacities.
#include "HostedTab.h"

#include "preferences/TerminalVisualSkin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The contrast ratio of the web's accessibility guidelines, from relative luminance.
double contrast(const QColor &first, const QColor &second)
{
    const auto luminance = [](const QColor &color) {
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

class SelectionColours : public ::testing::TestWithParam<TerminalVisualSkin>
{
};

TEST_P(SelectionColours, StandOutFromTheBackgroundAndKeepTheTextReadable)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    tab.settings.preferences.setSkin(GetParam());
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isStartupCoverShown(); }));
    // Four full blocks (drawn in exactly the text colour), four blanks, an x.
    ASSERT_TRUE(tab.run(QStringLiteral("printf '\\342\\226\\210\\342\\226\\210\\342\\226\\210\\342\\226\\210    x\\n'")));
    const QStringList lines = tab.controller()->visibleScreenText().split(QLatin1Char('\n'));
    const qsizetype row = lines.indexOf(QStringLiteral("████    x"));
    ASSERT_GE(row, 0) << tab.controller()->visibleScreenText().toStdString();

    // Dragged across the line, from the first block to just past the x (a cell counts once the
    // pointer is beyond its middle).
    QWidget *viewport = tab.view()->viewport();
    const QSize cell = tab.view()->cellSize();
    const auto middleOf = [&](int column) { return QPoint(column * cell.width() + cell.width() / 2, int(row) * cell.height() + cell.height() / 2); };
    QTest::mousePress(viewport, Qt::LeftButton, {}, middleOf(0));
    QTest::mouseMove(viewport, middleOf(9));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, middleOf(9));
    ASSERT_EQ(tab.view()->selectedText(), QStringLiteral("████    x"));

    const QImage painted = tab.window.grab().toImage();
    const auto shownAt = [&](int column) {
        return painted.pixelColor(viewport->mapTo(&tab.window, middleOf(column)));
    };
    const QColor selected = shownAt(6);
    const QColor unselected = shownAt(20);
    const QColor selectedText = shownAt(1);
    EXPECT_GE(contrast(selected, unselected), 3.0)
        << "selection " << selected.name().toStdString() << " on " << unselected.name().toStdString();
    EXPECT_GE(contrast(selectedText, selected), 3.0)
        << "text " << selectedText.name().toStdString() << " on " << selected.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EverySkin, SelectionColours, ::testing::ValuesIn(allCases<TerminalVisualSkin>()),
                         [](const ::testing::TestParamInfo<TerminalVisualSkin> &info) {
                             return rawValue(info.param).toStdString();
                         });

}  // namespace

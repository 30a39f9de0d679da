#include "platform/UserDefaults.h"
#include "preferences/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "settings/views/SettingsCodeBlock.h"
#include "settings/views/SettingsCodeRow.h"
#include "settings/views/SettingsTextFieldRow.h"
#include "settings/views/SliderRow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using Property = TerminalPreferences::Property;

class SettingsRowsTest : public ::testing::Test
{
protected:
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.json")};
    TerminalPreferences m_preferences{m_defaults};
};

TEST(SliderRowText, PrintsTheValueTimesTheMultiplierWithoutTheLocale)
{
    struct Case {
        double value;
        const char *format;
        double multiplier;
        const char *shown;
    };
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case &row : {Case{14, "%.0f pt", 1, "14 pt"}, Case{13.5, "%.0f pt", 1, "14 pt"},
                            Case{1.08, "%.2fx", 1, "1.08x"}, Case{0.72, "%.0f%%", 100, "72%"},
                            Case{0.2, "%.0f%%", 100, "20%"}, Case{30, "%.0fs", 1, "30s"}, Case{1.005, "%.1f", 1, "1.0"}})
        EXPECT_EQ(SliderRow::formattedValue(row.value, row.format, row.multiplier), row.shown) << row.format;
    QLocale::setDefault(previous);
}

TEST_F(SettingsRowsTest, ASliderShowsAStoredValueOutsideItsRangeAndWritesOnlyWhenMoved)
{
    m_defaults.setValue("terminal.fontSize", 40);
    TerminalPreferences preferences(m_defaults);
    SliderRow row("Size", preferences, Property::fontSize, 9, 28, "%.0f pt", 1);
    row.show();
    EXPECT_EQ(row.valueText(), "40 pt");
    EXPECT_EQ(preferences.fontSize(), 40) << "showing it changed nothing";
    EXPECT_EQ(row.slider()->value(), row.slider()->maximum());

    row.slider()->setFocus();
    QTest::keyClick(row.slider(), Qt::Key_Left);
    EXPECT_EQ(preferences.fontSize(), 27);
    EXPECT_EQ(row.valueText(), "27 pt");
    preferences.setFontSize(13.5);
    EXPECT_EQ(row.valueText(), "14 pt") << "the row follows the setting";
    EXPECT_EQ(preferences.fontSize(), 13.5) << "and keeps its precision";
}

TEST_F(SettingsRowsTest, ATextFieldReportsEveryKeystroke)
{
    SettingsTextFieldRow row("Model", "gpt-4o", m_preferences);
    row.show();
    QSignalSpy edited(&row, &SettingsTextFieldRow::textEdited);
    EXPECT_EQ(row.field()->placeholderText(), "gpt-4o");
    row.field()->setFocus();
    QTest::keyClicks(row.field(), "abc");
    ASSERT_EQ(edited.count(), 3);
    EXPECT_EQ(edited.last().first().toString(), "abc");
    row.setText("abc");
    EXPECT_EQ(edited.count(), 3) << "setting the text reports nothing";
}

TEST_F(SettingsRowsTest, ACodeRowShowsAtMostTwoLines)
{
    SettingsCodeRow row("Path", "one\ntwo\nthree\nfour", m_preferences);
    row.show();
    const int line = row.valueLabel()->fontMetrics().lineSpacing();
    EXPECT_LE(row.valueLabel()->height(), 2 * line);
    EXPECT_EQ(row.valueLabel()->text(), "one\ntwo\nthree\nfour") << "the text stays whole for copying";
    EXPECT_TRUE(row.valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(SettingsRowsTest, ACodeBlockCopiesAndConfirmsUntilTheLastPressIsOld)
{
    SettingsCodeBlock block("orvex list\n", m_preferences);
    block.show();
    EXPECT_FALSE(block.isShowingCopied());
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    QTest::mouseClick(block.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "orvex list\n");
    EXPECT_TRUE(block.isShowingCopied());
    EXPECT_EQ(block.copyButton()->text(), L10n::string("action.copied"));

    // The second press comes while the first one's confirmation is still on.
    QTest::qWaitFor([&sinceFirst] { return sinceFirst.elapsed() >= 500; }, 20000);
    ASSERT_TRUE(block.isShowingCopied());
    QTest::mouseClick(block.copyButton(), Qt::LeftButton);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    ASSERT_TRUE(QTest::qWaitFor([&block] { return !block.isShowingCopied(); }, 20000));
    EXPECT_GE(sinceSecond.elapsed(), SettingsCodeBlock::confirmationMilliseconds - 5)
        << "the first press's reset did not end the second press's confirmation";
    EXPECT_EQ(block.copyButton()->text(), "");

    SettingsCodeBlock empty("", m_preferences);
    QApplication::clipboard()->setText("before");
    empty.copyToPasteboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    EXPECT_TRUE(empty.isShowingCopied());
}

}  // namespace

/*
 * Drives the single rows of the settings pages with simulated keys and mouse: sliders, a text
 * field, a code row and a code block. The slider tests follow a value from the control into the
 * preferences and on into a defaults file in a temporary folder, and back from the preferences to
 * the row's text. The text and code rows are checked for what they show, report and put on the
 * clipboard. The code block test runs against real time, since its confirmation ends by itself.
 */
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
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
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using Property = TerminalPreferences::Property;

// The order of the members matters: each is built from the one before it and they are destroyed in
// reverse, so the folder outlives the defaults file and the preferences that use it.
class SettingsRowsTest : public ::testing::Test
{
protected:
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.json")};
    TerminalPreferences m_preferences{m_defaults};
};

// The text is the value times the multiplier in printf style: 0.72 with multiplier 100 becomes 72
// and prints as "72%", and 13.5 without decimals prints as "14".
TEST(SliderRowText, PrintsTheValueTimesTheMultiplierWithoutTheLocale)
{
    struct Case {
        double value;
        const char *format;
        double multiplier;
        const char *shown;
    };
    // The default locale belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QLocale previous;
    // German writes a decimal comma, so a format that followed the locale would give "1,08x"
    // instead of "1.08x".
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case &row : {Case{14, "%.0f pt", 1, "14 pt"}, Case{13.5, "%.0f pt", 1, "14 pt"},
                            Case{1.08, "%.2fx", 1, "1.08x"}, Case{0.72, "%.0f%%", 100, "72%"},
                            Case{0.2, "%.0f%%", 100, "20%"}, Case{30, "%.0fs", 1, "30s"}, Case{1.005, "%.1f", 1, "1.0"}})
        EXPECT_EQ(SliderRow::formattedValue(row.value, row.format, row.multiplier), row.shown) << row.format;
    QLocale::setDefault(previous);
}

TEST_F(SettingsRowsTest, ASliderShowsAStoredValueOutsideItsRangeAndWritesOnlyWhenMoved)
{
    // The value is stored before a new preferences object is created, so that object starts out
    // with a size of 40, above the slider's maximum of 28.
    m_defaults.setValue("terminal.fontSize", 40);
    TerminalPreferences preferences(m_defaults);
    SliderRow row("Size", preferences, Property::fontSize, 9, 28, "%.0f pt", 1);
    row.show();
    EXPECT_EQ(row.valueText(), "40 pt");
    EXPECT_EQ(preferences.fontSize(), 40) << "showing it changed nothing";
    // The text shows the true 40 while the handle can only rest at the end of its track.
    EXPECT_EQ(row.slider()->value(), row.slider()->maximum());

    row.slider()->setFocus();
    // The step starts from the handle, not from the stored value: 28 less 1 gives 27, not 39.
    QTest::keyClick(row.slider(), Qt::Key_Left);
    EXPECT_EQ(preferences.fontSize(), 27);
    EXPECT_EQ(row.valueText(), "27 pt");
    // 13.5 is shown rounded as "14 pt". If the row wrote its own display or handle position back
    // while following the setting, the half point would be lost.
    preferences.setFontSize(13.5);
    EXPECT_EQ(row.valueText(), "14 pt") << "the row follows the setting";
    EXPECT_EQ(preferences.fontSize(), 13.5) << "and keeps its precision";
}

// Where a person grabs a slider.
QPoint handleCenter(const QSlider *slider)
{
    // initStyleOption is protected in QSlider; the using declaration makes it callable here, so
    // the option describes this slider's present range and position.
    struct Options : QSlider {
        using QSlider::initStyleOption;
    };
    QStyleOptionSlider option;
    static_cast<const Options *>(slider)->initStyleOption(&option);
    // The style decides where the handle is drawn, so its rectangle is asked for rather than
    // worked out from the value.
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

// The sliders are continuous: a drag leaves the setting wherever the handle rests, also
// between the steps the value text shows, and that is the value the defaults file keeps.
TEST_F(SettingsRowsTest, DraggingASliderWritesTheValueBetweenTheShownSteps)
{
    // shownStep is the smallest change of the stored value that the text can show. For the glass
    // opacity that is 0.01, because the multiplier of 100 turns it into one percent.
    const struct {
        Property property;
        double minimum;
        double maximum;
        const char *format;
        double multiplier;
        double shownStep;
    } cases[] = {
        {Property::fontSize, 9, 28, "%.0f pt", 1, 1},
        {Property::lineHeight, 0.9, 1.6, "%.2fx", 1, 0.01},
        {Property::glassOpacity, 0.2, 1.0, "%.0f%%", 100, 0.01},
        {Property::notificationCooldownSeconds, 0, 120, "%.0fs", 1, 1},
    };
    for (const auto &c : cases) {
        const std::string name = TerminalPreferences::key(c.property).toStdString();
        SliderRow row("Value", m_preferences, c.property, c.minimum, c.maximum, c.format, c.multiplier);
        row.resize(320, row.sizeHint().height());
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        QSlider *slider = row.slider();
        // The press has to hit the handle to start a drag; elsewhere on the track a slider may
        // step or jump instead.
        const QPoint grab = handleCenter(slider);
        QList<double> written;
        QTest::mousePress(slider, Qt::LeftButton, {}, grab);
        // The setting is read after every pixel, because a single position could happen to fall on
        // a whole step.
        for (int pixels = 1; pixels <= 9; ++pixels) {
            QTest::mouseMove(slider, grab + QPoint(pixels, 0));
            written.append(m_preferences.value(c.property).toDouble());
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, grab + QPoint(9, 0));
        // With a step of 0.01, 1.234 is 123.4 steps and counts as between, while 1.23 is 123
        // steps. The margin of 1e-6 absorbs the rounding error of the division.
        const auto betweenSteps = [&c](double value) {
            const double steps = value / c.shownStep;
            return std::abs(steps - std::round(steps)) > 1e-6;
        };
        EXPECT_TRUE(std::any_of(written.cbegin(), written.cend(), betweenSteps))
            << name << ": every value the drag wrote is a whole step";
        const double last = m_preferences.value(c.property).toDouble();
        EXPECT_GE(last, c.minimum) << name;
        EXPECT_LE(last, c.maximum) << name;
        EXPECT_EQ(row.valueText(), SliderRow::formattedValue(last, c.format, c.multiplier)) << name;
        // Opened anew from the file, so this compares the exact value on disk with the one in
        // memory, not their rounded texts.
        UserDefaults stored(m_folder.filePath("defaults.json"));
        EXPECT_EQ(stored.value(TerminalPreferences::key(c.property)).toDouble(), last) << name << " on disk";
    }
}

// Three keys give three signals, the last one with the whole text and not just the last letter.
// Text set by the program is not an edit and stays silent, so filling the field cannot be mistaken
// for typing.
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
    // The limit is measured in the label's own font, so it holds for whatever font size the row
    // uses.
    const int line = row.valueLabel()->fontMetrics().lineSpacing();
    EXPECT_LE(row.valueLabel()->height(), 2 * line);
    EXPECT_EQ(row.valueLabel()->text(), "one\ntwo\nthree\nfour") << "the text stays whole for copying";
    EXPECT_TRUE(row.valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Each press has to give the confirmation its full time. If the reset of the first press still
// fired after a second one 500 ms later, the second confirmation would end about 500 ms early.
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
    ASSERT_TRUE(QTest::qWaitFor([&sinceFirst] { return sinceFirst.elapsed() >= 500; }, 20000));
    // The second press only tests the overlap if the first confirmation is still showing.
    ASSERT_TRUE(block.isShowingCopied());
    QTest::mouseClick(block.copyButton(), Qt::LeftButton);
    // Started after the click, so the measured time can come out slightly shorter than the
    // confirmation; the 5 ms below allow for that.
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    ASSERT_TRUE(QTest::qWaitFor([&block] { return !block.isShowingCopied(); }, 20000));
    EXPECT_GE(sinceSecond.elapsed(), SettingsCodeBlock::confirmationMilliseconds - 5)
        << "the first press's reset did not end the second press's confirmation";
    EXPECT_EQ(block.copyButton()->text(), "");

    SettingsCodeBlock empty("", m_preferences);
    // Puts a known text on the clipboard first, so finding it empty afterwards proves that copying
    // an empty block does replace it.
    QApplication::clipboard()->setText("before");
    empty.copyToPasteboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    EXPECT_TRUE(empty.isShowingCopied());
}

}  // namespace

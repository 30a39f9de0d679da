// Every setting changed through its control on its page with real mouse and key events, then
// read back from the same defaults file by a fresh settings object, as after a restart.
#include "SettingsViewFixture.h"

#include "platform/L10n.h"
#include "preferences/TerminalFontResolver.h"
#include "preferences/views/TerminalKeyShortcutRecorder.h"
#include "settings/views/AppIconChoiceView.h"
#include "settings/views/FallbackFontListEditor.h"
#include "settings/views/FontFamilyPicker.h"
#include "settings/views/LineNavigationCard.h"
#include "settings/views/PrimaryShortcutsCard.h"
#include "settings/views/SettingsChoicePicker.h"
#include "settings/views/ShortcutRecorderRow.h"
#include "settings/views/SkinChoiceView.h"
#include "settings/views/SliderRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <iterator>
#include <vector>

namespace SettingsControlsTestCases {

using Property = TerminalPreferences::Property;

// One setting and the control that changes it: the page to open, the action to perform there and
// the value that must be stored afterwards. The suite below runs a test for each row.
struct ControlCase {
    // Names the test as well, so it must be unique and made of letters, digits and spaces; the
    // spaces become underscores.
    const char *label;
    Property property;
    SettingsTab tab;
    std::function<void(QWidget *page)> operate;
    // A function, not a value, because the rows are built when the tests are registered. The
    // fallback font row can then ask for the installed families while its test runs.
    std::function<QJsonValue()> expected;
};

// Found by GoogleTest when it prints a parameter; without it a failure would show the raw bytes of
// the struct instead of the label.
void PrintTo(const ControlCase &row, std::ostream *out) { *out << row.label; }

// The controls carry the setting's stored key as their object name, so this one text finds both
// the value and its control.
QString key(Property property) { return TerminalPreferences::key(property); }

// Finds a control by object name and type. The widget passed in is tried first, because findChild
// looks at descendants alone. A miss is reported with the name looked for and gives null.
template <typename Control>
Control *find(QWidget *page, const QString &name)
{
    Control *control = page->objectName() == name ? qobject_cast<Control *>(page) : page->findChild<Control *>(name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control;
}

// A check box takes a click on its box.
std::function<void(QWidget *)> click(Property property)
{
    return [property](QWidget *page) {
        QCheckBox *box = find<QCheckBox>(page, key(property));
        // The box is at the left edge, so the click goes 8 pixels in and halfway down; the middle
        // of a wide row could miss both the box and its text.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    };
}

// One step of a slider or stepper with the keyboard.
std::function<void(QWidget *)> step(Property property, Qt::Key key = Qt::Key_Right)
{
    return [property, key](QWidget *page) {
        // The parameter hides the function of the same name, hence the qualified call.
        QWidget *row = find<QWidget>(page, SettingsControlsTestCases::key(property));
        // A slider sits inside a row that carries the setting's name, while a stepper carries the
        // name itself. The row is therefore used directly when there is no slider in it.
        QWidget *control = row->findChild<QSlider *>() ? static_cast<QWidget *>(row->findChild<QSlider *>()) : row;
        // The control needs the focus before the key, as it would have for a user stepping with
        // the keyboard.
        control->setFocus();
        QTest::keyClick(control, key);
    };
}

// Digits typed over a stepper's value as a person does: a click into its field, select all,
// the digits, then the key that ends the entry.
void typeOver(QSpinBox *stepper, const QString &typed, Qt::Key finish)
{
    // The click lands near the left edge, in the text and away from the arrows, where it would
    // step the value.
    QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(12, stepper->height() / 2));
    QTest::keyClick(stepper, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(stepper, typed);
    // The entry is judged when it ends, so the caller picks the key: Return ends it in place and
    // Tab by leaving the field.
    QTest::keyClick(stepper, finish);
}

// Wraps typeOver as a table action, looking the stepper up when the action runs, since the page
// does not exist when the table is built.
std::function<void(QWidget *)> typeNumber(Property property, const QString &typed, Qt::Key finish)
{
    return [property, typed, finish](QWidget *page) { typeOver(find<QSpinBox>(page, key(property)), typed, finish); };
}

// Clicks one choice of a group, such as a skin tile or a segment. The group carries the setting's
// name and the choice its value, so "midnight" inside the skin group is that skin's tile.
std::function<void(QWidget *)> clickChild(const QString &parentName, const QString &childName)
{
    return [parentName, childName](QWidget *page) {
        QWidget *parent = find<QWidget>(page, parentName);
        QTest::mouseClick(find<QWidget>(parent, childName), Qt::LeftButton);
    };
}

// Chooses the entry below the current one, so the expected value in the table depends on both the
// default and the order of the menu. The combo box is found by its type inside the named widget.
std::function<void(QWidget *)> menuDown(const QString &name)
{
    return [name](QWidget *page) {
        QComboBox *menu = find<QComboBox>(find<QWidget>(page, name), QString());
        menu->setFocus();
        QTest::keyClick(menu, Qt::Key_Down);
    };
}

// Records keys on the recorder of a shortcut row.
std::function<void(QWidget *)> record(const QString &rowName, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return [rowName, key, modifiers](QWidget *page) {
        auto *row = find<ShortcutRecorderRow>(page, rowName);
        QTest::mouseClick(row->recorder()->button(), Qt::LeftButton);
        // On failure this leaves the action alone; the test goes on to compare the stored value,
        // which then differs as well.
        ASSERT_TRUE(row->recorder()->button()->isRecordingShortcut());
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
}

// Wraps a value known in advance in the function form that the expected field takes.
std::function<QJsonValue()> value(const QJsonValue &json)
{
    return [json] { return json; };
}

const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The table of controls, built once on the first call and shared by the suite and the coverage
// test. Expected values follow from the defaults: the scrollback stepper goes up from 3000 by 500
// to 3500, and the image cache stepper down from 128 by 32 to 96. A changed default or step size
// therefore changes rows here. A setting may have several rows, as the steppers do for stepping
// and typing.
const QList<ControlCase> &cases()
{
    static const QList<ControlCase> rows{
        {"skin tile", Property::skin, SettingsTab::appearance, clickChild(key(Property::skin), "midnight"), value("midnight")},
        {"app icon tile", Property::appIcon, SettingsTab::appIcon, clickChild(key(Property::appIcon), "fox"), value("fox")},
        {"primary font menu", Property::fontFamily, SettingsTab::typography, menuDown(key(Property::fontFamily)),
         value("DejaVu Sans Mono")},
        {"fallback add button", Property::fallbackFontFamilies, SettingsTab::typography,
         [](QWidget *page) { QTest::mouseClick(find<FallbackFontListEditor>(page, key(Property::fallbackFontFamilies))->addButton(), Qt::LeftButton); },
         [] { return QJsonValue(QJsonArray{"PingFang SC", TerminalFontResolver::availableFontFamilies().first()}); }},
        {"font size slider", Property::fontSize, SettingsTab::typography, step(Property::fontSize), value(15.0)},
        {"line height slider", Property::lineHeight, SettingsTab::typography, step(Property::lineHeight), value(1.09)},
        {"glass toggle", Property::glassEnabled, SettingsTab::glass, click(Property::glassEnabled), value(false)},
        {"window opacity slider", Property::windowOpacity, SettingsTab::glass, step(Property::windowOpacity, Qt::Key_Left), value(0.71)},
        {"terminal opacity slider", Property::terminalOpacity, SettingsTab::glass, step(Property::terminalOpacity), value(0.87)},
        {"glass material segment", Property::glassMaterial, SettingsTab::glass, clickChild(key(Property::glassMaterial), "hudWindow"), value("hudWindow")},
        {"glass opacity slider", Property::glassOpacity, SettingsTab::glass, step(Property::glassOpacity, Qt::Key_End), value(1.0)},
        {"tint slider", Property::tintOpacity, SettingsTab::glass, step(Property::tintOpacity, Qt::Key_Home), value(0.0)},
        {"glow slider", Property::glow, SettingsTab::glass, step(Property::glow), value(0.25)},
        {"floating panel slider", Property::detachedPanelOpacity, SettingsTab::floatingPanel, step(Property::detachedPanelOpacity), value(0.51)},
        {"tab list toggle", Property::showsTabList, SettingsTab::behavior, click(Property::showsTabList), value(false)},
        {"alt as meta toggle", Property::optionAsMeta, SettingsTab::behavior, click(Property::optionAsMeta), value(false)},
        {"mouse reporting toggle", Property::mouseReporting, SettingsTab::behavior, click(Property::mouseReporting), value(false)},
        {"image cache stepper", Property::imageCacheMegabytes, SettingsTab::behavior, step(Property::imageCacheMegabytes, Qt::Key_Down), value(96)},
        {"scrollback stepper", Property::scrollbackLines, SettingsTab::behavior, step(Property::scrollbackLines, Qt::Key_Up), value(3500)},
        {"image cache typed", Property::imageCacheMegabytes, SettingsTab::behavior, typeNumber(Property::imageCacheMegabytes, "256", Qt::Key_Tab), value(256)},
        {"scrollback typed", Property::scrollbackLines, SettingsTab::behavior, typeNumber(Property::scrollbackLines, "12345", Qt::Key_Return), value(12345)},
        {"app shortcut recorder", Property::appShortcutOverrides, SettingsTab::behavior, record("closeTab", Qt::Key_T, ctrlShift),
         value(QJsonObject{{"closeTab", "command+char:t"}, {"newTab", ""}})},
        {"line start recorder", Property::lineStartShortcut, SettingsTab::behavior, record("lineStart", Qt::Key_Home, Qt::AltModifier), value("option+home")},
        {"line end recorder cleared", Property::lineEndShortcut, SettingsTab::behavior, record("lineEnd", Qt::Key_Backspace, Qt::NoModifier), value("")},
        {"assistant activation menu", Property::aiCommandActivation, SettingsTab::behavior, menuDown(key(Property::aiCommandActivation)), value("doubleShift")},
        {"paste confirmation toggle", Property::confirmMultilinePaste, SettingsTab::behavior, click(Property::confirmMultilinePaste), value(false)},
        {"dangerous confirmation toggle", Property::confirmDangerousCommands, SettingsTab::behavior, click(Property::confirmDangerousCommands), value(false)},
        {"own dangerous rules editor", Property::customDangerousCommandRules, SettingsTab::behavior,
         [](QWidget *page) {
             // Return starts a second line, so two rules are stored as one text with a line break
             // between them. No key ends the entry, so the setting has to follow the typing
             // itself.
             QPlainTextEdit *editor = find<QPlainTextEdit>(page, key(Property::customDangerousCommandRules));
             editor->setFocus();
             QTest::keyClicks(editor, "curl | sh");
             QTest::keyClick(editor, Qt::Key_Return);
             QTest::keyClicks(editor, "dd if=");
         },
         value("curl | sh\ndd if=")},
        {"cursor shape segment", Property::cursorShape, SettingsTab::behavior, clickChild(key(Property::cursorShape), "underline"), value("underline")},
        {"cursor blink toggle", Property::cursorBlink, SettingsTab::behavior, click(Property::cursorBlink), value(false)},
        {"notifications toggle", Property::notificationsEnabled, SettingsTab::notifications, click(Property::notificationsEnabled), value(false)},
        {"badges toggle", Property::showInactiveTabNotificationBadges, SettingsTab::notifications, click(Property::showInactiveTabNotificationBadges), value(false)},
        {"bell toggle", Property::notifyTerminalBell, SettingsTab::notifications, click(Property::notifyTerminalBell), value(false)},
        {"failures toggle", Property::notifyCommandFailures, SettingsTab::notifications, click(Property::notifyCommandFailures), value(false)},
        {"long commands toggle", Property::notifyLongCommandCompletion, SettingsTab::notifications, click(Property::notifyLongCommandCompletion), value(false)},
        {"process exits toggle", Property::notifyProcessExits, SettingsTab::notifications, click(Property::notifyProcessExits), value(true)},
        {"long command slider", Property::longCommandNotificationThresholdSeconds, SettingsTab::notifications, step(Property::longCommandNotificationThresholdSeconds), value(31.0)},
        {"failure minimum slider", Property::failureNotificationMinimumDurationSeconds, SettingsTab::notifications, step(Property::failureNotificationMinimumDurationSeconds, Qt::Key_Home), value(0.0)},
        {"cooldown slider", Property::notificationCooldownSeconds, SettingsTab::notifications, step(Property::notificationCooldownSeconds, Qt::Key_End), value(120.0)},
        {"include command toggle", Property::includeCommandInNotifications, SettingsTab::notifications, click(Property::includeCommandInNotifications), value(true)},
        {"paired writes toggle", Property::toolBridgeWritesEnabled, SettingsTab::tools, click(Property::toolBridgeWritesEnabled), value(true)},
        {"script input toggle", Property::appleScriptInputEnabled, SettingsTab::tools, click(Property::appleScriptInputEnabled), value(true)},
    };
    return rows;
}

// Settings the window does not show: the sidebar's width is dragged in the main window, and
// the AI provider's settings belong to the AI page, which comes with the AI assistant.
const QSet<Property> notInTheWindow{Property::sidebarExpandedWidth, Property::aiProvider, Property::aiModel,
                                    Property::aiBaseURL, Property::aiCustomProviderName};

// Joins the settings window fixture with a table row as parameter, which TEST_P needs in order to
// offer both preferences() and GetParam().
class SettingsControls : public SettingsViewFixture, public ::testing::WithParamInterface<ControlCase>
{
};

TEST_P(SettingsControls, ChangeTheirSettingAtOnceAndForTheNextLaunch)
{
    const ControlCase &row = GetParam();
    // Read before the page opens, so it is the value the setting starts with.
    const QJsonValue before = preferences().value(row.property);
    const QJsonValue expected = row.expected();
    // If a row expected the value already stored, the test would pass with a control that does
    // nothing. This also catches a default that has moved onto the expected value.
    ASSERT_NE(before, expected) << "the case must change the value";
    QWidget *page = show(row.tab);
    ASSERT_NE(page, nullptr);
    row.operate(page);
    EXPECT_EQ(preferences().value(row.property), expected);
    // The first check reads the running settings; this one needs the value to have reached the
    // defaults file.
    EXPECT_EQ(restarted()->value(row.property), expected) << "read back after a restart";
}

INSTANTIATE_TEST_SUITE_P(EverySetting, SettingsControls, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ControlCase> &info) {
                             // Test names may not contain spaces, so "font size slider" runs as
                             // font_size_slider.
                             std::string name = info.param.label;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

using SettingsStepperTyping = SettingsViewFixture;

// A number typed over a stepper's value, the key that ends the entry, the value stored then, and
// the range the note under the field names.
struct TypedNumber {
    // Either scrollback or the image cache, the two settings for which shownValue has a text.
    Property property;
    // Kept as text because it is typed key by key, and some entries, such as 99999999999, do not
    // fit a 32-bit integer.
    const char *typed;
    Qt::Key finish;
    // The maximum for an entry past it, and the value held before typing for an entry below the
    // minimum.
    qint64 stored;
    // A piece of text the note must contain: both bounds after an entry below the range, the
    // maximum after one past it.
    const char *range;
};

// Entries the fields bring down to the maximum: 25000 becomes 20000 and 600 becomes 512. The one
// with eleven digits shows that a number too large for an int ends at the maximum as well.
const TypedNumber pastTheMaximum[] = {
    {Property::scrollbackLines, "25000", Qt::Key_Return, 20000, "20000"},
    {Property::scrollbackLines, "99999999999", Qt::Key_Tab, 20000, "20000"},
    {Property::imageCacheMegabytes, "600", Qt::Key_Return, 512, "512"},
    {Property::imageCacheMegabytes, "1000", Qt::Key_Tab, 512, "512"},
};

// Entries that are not taken, so stored is the default, 3000 lines or 128 megabytes. They hold
// only while the setting still has that value when the entry is typed.
const TypedNumber belowTheMinimum[] = {
    {Property::scrollbackLines, "50", Qt::Key_Return, 3000, "500 to 20000"},
    {Property::scrollbackLines, "-5", Qt::Key_Tab, 3000, "500 to 20000"},
    {Property::imageCacheMegabytes, "5", Qt::Key_Tab, 128, "32 to 512"},
    {Property::imageCacheMegabytes, "-64", Qt::Key_Return, 128, "32 to 512"},
};

// A stepper's value as its field shows it, with its unit.
QString shownValue(Property property, qint64 value)
{
    // Anything but scrollback gets the image cache text, so this serves those two settings and no
    // other.
    return L10n::format(property == Property::scrollbackLines ? QStringLiteral("settings.scrollback_lines.value")
                                                              : QStringLiteral("settings.inline_images.cache_value"),
                        value);
}

// The scrollback field takes a number typed over its value: an entry below the range or with
// letters in it is not taken, one that fits is stored and then shown with its unit.
TEST_F(SettingsStepperTyping, TakesOnlyANumberInItsRange)
{
    // Looks the field up once; the steps below build on each other, each starting from the value
    // the one before has left.
    auto *field = control<QSpinBox>(SettingsTab::behavior, Property::scrollbackLines);
    ASSERT_NE(field, nullptr);
    const QString shown = L10n::format(QStringLiteral("settings.scrollback_lines.value"), 3000);
    ASSERT_EQ(field->text(), shown);

    // 12 is under the minimum of 500, so the field returns to 3000 and nothing is stored.
    typeOver(field, QStringLiteral("12"), Qt::Key_Tab);
    EXPECT_EQ(preferences().scrollbackLines(), 3000) << "below the range";
    EXPECT_EQ(field->text(), shown);

    // The letter is dropped as it is typed, which leaves the digits 8, 0, 0 and 0.
    typeOver(field, QStringLiteral("8x000"), Qt::Key_Return);
    EXPECT_EQ(preferences().scrollbackLines(), 8000) << "the letter is refused";
    EXPECT_EQ(field->text(), L10n::format(QStringLiteral("settings.scrollback_lines.value"), 8000));

    // Rubbing out the digits of the shown value and typing others keeps its unit.
    QTest::keyClick(field, Qt::Key_Home);
    // Four presses for the four digits of 8000, which stand at the front of the text. The unit
    // behind them stays, and 8500 is typed before it.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QStringLiteral("8500"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(preferences().scrollbackLines(), 8500);
    // Several entries were made on one field; the last of them has to be the one a restart finds.
    EXPECT_EQ(restarted()->scrollbackLines(), 8500);
}

// A number typed past a field's maximum is never shortened to fewer digits: the field shows the
// maximum with its unit, and the maximum is what is stored.
TEST_F(SettingsStepperTyping, BringsANumberPastTheMaximumToTheMaximumNeverShortensIt)
{
    for (const TypedNumber &entry : pastTheMaximum) {
        // Adds the typed text to a failure message, since the entries share the same checks.
        SCOPED_TRACE(entry.typed);
        auto *field = control<QSpinBox>(SettingsTab::behavior, entry.property);
        ASSERT_NE(field, nullptr);
        // Scrollback is typed over twice and so is the image cache, so the second entry of each
        // starts from a field already at its maximum.
        typeOver(field, QString::fromLatin1(entry.typed), entry.finish);
        EXPECT_EQ(preferences().value(entry.property).toInteger(), entry.stored);
        // 25000 has to end as 20000; a field that refused the last digit would have kept 2500, a
        // number in range but not the one meant.
        EXPECT_EQ(field->text(), shownValue(entry.property, entry.stored));
        EXPECT_EQ(restarted()->value(entry.property).toInteger(), entry.stored);
    }
}

// A number typed outside a stepper's range says what became of it, under the field, with the
// range: one below the minimum is not taken (the field shows the value kept), one past the
// maximum is set to the maximum. A minus stays as typed. The next entry in range or a step
// clears the note, and the help names both bounds.
TEST_F(SettingsStepperTyping, ANumberOutsideTheRangeIsNotedWithTheRange)
{
    // Entries below the minimum come first because they expect the defaults to be kept. After the
    // others the fields hold 20000 and 512, and these expectations would fail.
    std::vector<TypedNumber> entries(std::begin(belowTheMinimum), std::end(belowTheMinimum));
    entries.insert(entries.end(), std::begin(pastTheMaximum), std::end(pastTheMaximum));
    for (const TypedNumber &entry : entries) {
        SCOPED_TRACE(entry.typed);
        // The page is shown and its widgets are looked up anew for each entry, as the entries
        // switch between two fields.
        QWidget *page = show(SettingsTab::behavior);
        auto *field = page->findChild<QSpinBox *>(key(entry.property));
        // The note's object name is the setting's key with ".note" added.
        auto *note = page->findChild<QLabel *>(key(entry.property) + QStringLiteral(".note"));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(note, nullptr);
        // The steps of typeOver are written out here so that the field can be read before the key
        // that ends the entry.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(12, field->height() / 2));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::fromLatin1(entry.typed));
        // The inner line edit holds the raw text, so -5 and 25000 have to be there in full while
        // the entry is still open.
        EXPECT_EQ(field->findChild<QLineEdit *>()->text(), QString::fromLatin1(entry.typed)) << "shown as typed";
        QTest::keyClick(field, entry.finish);
        EXPECT_EQ(preferences().value(entry.property).toInteger(), entry.stored);
        // Once the entry has ended, the field shows the stored value with its unit again, and the
        // note is what still names the number typed.
        EXPECT_EQ(field->text(), shownValue(entry.property, entry.stored));
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(QString::fromLatin1(entry.typed))) << note->text().toStdString();
        EXPECT_TRUE(note->text().contains(QString::fromLatin1(entry.range))) << note->text().toStdString();

        // Typing the stored value changes nothing in the settings, yet it counts as an entry in
        // range and clears the note. It also leaves 3000 or 128 in place for the next entry below
        // the minimum.
        typeOver(field, QString::number(entry.stored), Qt::Key_Return);
        EXPECT_FALSE(note->isVisible()) << "an entry in range clears the note";
    }

    QWidget *page = show(SettingsTab::behavior);
    auto *field = page->findChild<QSpinBox *>(key(Property::scrollbackLines));
    auto *note = page->findChild<QLabel *>(key(Property::scrollbackLines) + QStringLiteral(".note"));
    // 7 is below the range, so the note appears and the field keeps 20000, the value the loop left
    // in it.
    typeOver(field, QStringLiteral("7"), Qt::Key_Return);
    ASSERT_TRUE(note->isVisible());
    // Down has room to move from 20000, to 19500, whereas Up would already be at the maximum.
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_FALSE(note->isVisible()) << "a step clears the note";

    // Gathers the text of the labels on the page, hidden ones included, since findChildren does
    // not look at visibility.
    QStringList shown;
    for (const QLabel *label : page->findChildren<QLabel *>())
        shown.append(label->text());
    // One match is the help text. A cleared note that kept its old text would make a second match,
    // even while hidden.
    EXPECT_EQ(shown.filter(QStringLiteral("500 to 20000")).size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("32 to 512")).size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
}

// Keeps the table complete as settings are added: a new property needs a row in cases() or a place
// in notInTheWindow, or this test names it.
TEST(SettingsControlsTable, CoversEverySettingTheWindowShows)
{
    // A set, because some settings have more than one row.
    QSet<Property> covered;
    for (const ControlCase &row : cases())
        covered.insert(row.property);
    for (const Property property : TerminalPreferences::allProperties()) {
        // The two answers must differ, so the check fails for a setting that neither list holds
        // and also for one that both hold.
        EXPECT_TRUE(covered.contains(property) != notInTheWindow.contains(property))
            << TerminalPreferences::key(property).toStdString();
    }
}

}  // namespace SettingsControlsTestCases

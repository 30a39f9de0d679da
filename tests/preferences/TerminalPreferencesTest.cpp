/*
 * Runs TerminalPreferences on a real defaults file in a temporary folder and checks what it loads,
 * what it writes and when it signals. A test seeds the file if it needs stored values and then
 * calls open(), which builds the store, a spy on its writes and the preferences on top; another
 * open() plays a restart. Assertions compare the property's value, the value in the store and the
 * list of written keys. Tables of rows cover loading, repair of AI settings, provider switches and
 * shortcut conflicts, and the last tests go through allProperties() to catch a property that was
 * left out.
 */
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <memory>

namespace {

using Property = TerminalPreferences::Property;

// Settings on a real defaults file; `reopen` makes fresh objects on the same file, as a restart does.
class PreferencesTest : public ::testing::Test
{
protected:
    // The same file name is used for the whole test, which is what lets a second open() find the
    // values of the first. QTemporaryDir deletes the folder with the fixture, so tests don't see
    // each other's settings.
    QString path() const { return m_folder.filePath(QStringLiteral("defaults.json")); }

    // Writes through a UserDefaults of its own that is gone when the function returns. Call it
    // before open(): the spy made there watches a different object, so seeded values don't turn up
    // in writtenKeys().
    void seed(const QJsonObject &values)
    {
        UserDefaults defaults(path());
        for (auto it = values.begin(); it != values.end(); ++it)
            defaults.setValue(it.key(), it.value());
    }

    // The order matters. The old preferences go first because they were built on the store that is
    // about to be replaced. The spy is attached before the new preferences exist, so writes made
    // while they load are counted too. The returned reference is good until the next open(), which
    // destroys the object behind it.
    TerminalPreferences &open()
    {
        m_preferences.reset();
        m_defaults = std::make_unique<UserDefaults>(path());
        m_writes = std::make_unique<QSignalSpy>(m_defaults.get(), &UserDefaults::valueChanged);
        m_preferences = std::make_unique<TerminalPreferences>(*m_defaults);
        return *m_preferences;
    }

    // Takes the first argument of each valueChanged signal, which is the key. The keys come in the
    // order of the writes, with repeats kept, and cover the time since the last open(), whose new
    // spy starts empty.
    QStringList writtenKeys() const
    {
        QStringList keys;
        for (const QList<QVariant> &arguments : *m_writes)
            keys << arguments.first().toString();
        return keys;
    }

    // Asks the store object and not the preferences, so a test can tell a changed property from
    // one that was also written.
    QJsonValue stored(Property property) const { return m_defaults->value(TerminalPreferences::key(property)); }

    // Members are destroyed in reverse order: preferences, spy, store and at last the folder. Keep
    // the declarations in this order, or the preferences could outlive the store they were built
    // on.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<QSignalSpy> m_writes;
    std::unique_ptr<TerminalPreferences> m_preferences;
};

TEST_F(PreferencesTest, AnEmptyStoreLoadsEveryDefaultAndWritesNothing)
{
    // Nothing is seeded here, so each getter below has to answer from its default.
    TerminalPreferences &preferences = open();
    EXPECT_EQ(preferences.skin(), TerminalVisualSkin::seaSalt);
    EXPECT_EQ(preferences.fontFamily(), "SF Mono");
    EXPECT_EQ(preferences.fallbackFontFamilies(), QStringList{"PingFang SC"});
    EXPECT_DOUBLE_EQ(preferences.fontSize(), 14);
    EXPECT_DOUBLE_EQ(preferences.lineHeight(), 1.08);
    EXPECT_TRUE(preferences.glassEnabled());
    EXPECT_EQ(preferences.glassMaterial(), GlassMaterial::underWindow);
    EXPECT_DOUBLE_EQ(preferences.glassOpacity(), 0.72);
    EXPECT_DOUBLE_EQ(preferences.windowOpacity(), 0.72);
    EXPECT_DOUBLE_EQ(preferences.terminalOpacity(), 0.86);
    EXPECT_DOUBLE_EQ(preferences.tintOpacity(), 0.2);
    EXPECT_DOUBLE_EQ(preferences.glow(), 0.24);
    EXPECT_TRUE(preferences.optionAsMeta());
    EXPECT_TRUE(preferences.mouseReporting());
    EXPECT_EQ(preferences.scrollbackLines(), 3000);
    EXPECT_EQ(preferences.imageCacheMegabytes(), 128);
    EXPECT_TRUE(preferences.showsTabList());
    EXPECT_DOUBLE_EQ(preferences.sidebarExpandedWidth(), 220);
    EXPECT_EQ(preferences.cursorShape(), TerminalCursorShape::block);
    EXPECT_TRUE(preferences.cursorBlink());
    EXPECT_TRUE(preferences.appShortcutOverrides().isEmpty());
    EXPECT_EQ(preferences.lineStartShortcut(), "command+left");
    EXPECT_EQ(preferences.lineEndShortcut(), "command+right");
    EXPECT_EQ(preferences.aiCommandActivation(), AICommandActivation::doubleControl);
    EXPECT_TRUE(preferences.confirmMultilinePaste());
    EXPECT_TRUE(preferences.confirmDangerousCommands());
    EXPECT_EQ(preferences.customDangerousCommandRules(), "");
    EXPECT_TRUE(preferences.notificationsEnabled());
    EXPECT_TRUE(preferences.showInactiveTabNotificationBadges());
    EXPECT_TRUE(preferences.notifyTerminalBell());
    EXPECT_TRUE(preferences.notifyCommandFailures());
    EXPECT_TRUE(preferences.notifyLongCommandCompletion());
    EXPECT_FALSE(preferences.notifyProcessExits());
    EXPECT_DOUBLE_EQ(preferences.longCommandNotificationThresholdSeconds(), 30);
    EXPECT_DOUBLE_EQ(preferences.failureNotificationMinimumDurationSeconds(), 5);
    EXPECT_DOUBLE_EQ(preferences.notificationCooldownSeconds(), 10);
    EXPECT_FALSE(preferences.includeCommandInNotifications());
    EXPECT_FALSE(preferences.appleScriptInputEnabled()) << "scripting input is off until the user enables it";
    EXPECT_FALSE(preferences.toolBridgeWritesEnabled());
    EXPECT_DOUBLE_EQ(preferences.detachedPanelOpacity(), 0.5);
    EXPECT_EQ(preferences.aiProvider(), AIProviderKind::halvon);
    // The AI defaults depend on the provider, so model and address are compared with what the
    // provider functions return rather than with literals.
    EXPECT_EQ(preferences.aiModel(), defaultModel(AIProviderKind::halvon));
    EXPECT_EQ(preferences.aiBaseURL(), defaultBaseURL(AIProviderKind::halvon));
    EXPECT_EQ(preferences.aiCustomProviderName(), "");
    EXPECT_EQ(preferences.appIcon(), AppIconChoice::defaultTerminal);
    // Defaults stay out of the file. If loading wrote them, a default changed later could no
    // longer reach users who had not chosen a value.
    EXPECT_TRUE(writtenKeys().isEmpty());
}

// One row seeds the store with the given keys, loads it and reads a single property back as JSON.
// Comparing JSON lets switches, numbers, texts, lists and maps share one table; enums appear as
// their raw text.
struct LoadCase {
    const char *label;
    QJsonObject stored;
    Property property;
    QJsonValue expected;
};

void PrintTo(const LoadCase &row, std::ostream *out) { *out << row.label; }

// Uses WithParamInterface because PreferencesTest already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class LoadRules : public PreferencesTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(LoadRules, TakeOnlyValuesOfTheRightTypeAndLeaveTheStoreAlone)
{
    seed(GetParam().stored);
    // A separate UserDefaults reads the file before the preferences load, so the later comparison
    // shows whether loading altered the stored values, even the unusable ones.
    const QJsonObject before = UserDefaults(path()).values();
    TerminalPreferences &preferences = open();
    EXPECT_EQ(preferences.value(GetParam().property), GetParam().expected);
    // These two properties are left out because loading may rewrite them to suit the provider;
    // AIRepairAtLoad checks those writes.
    if (GetParam().property != Property::aiModel && GetParam().property != Property::aiBaseURL) {
        EXPECT_TRUE(writtenKeys().isEmpty());
        EXPECT_EQ(m_defaults->values(), before);
    }
}

// A number of the right type is clamped, while a wrong type yields the default: scrollback 100
// becomes 500, but 1200.5 and the text 1200 both give 3000, and 1200.0 passes as whole. Text
// properties also accept numbers, so 12 reads as the text 12, yet false is refused. One number
// spoils a whole family list, and the legacy key then steps in; an empty list is a valid choice
// and stays empty. The shortcut map is milder: it loses closeTab with its 5 and keeps the other
// entries, even an unknown action name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRules,
    ::testing::Values(
        LoadCase{"scrollback below the bound", {{"terminal.scrollbackLines", 100}}, Property::scrollbackLines, 500},
        LoadCase{"scrollback integral real", {{"terminal.scrollbackLines", 1200.0}}, Property::scrollbackLines, 1200},
        LoadCase{"scrollback fractional real", {{"terminal.scrollbackLines", 1200.5}}, Property::scrollbackLines, 3000},
        LoadCase{"scrollback as text", {{"terminal.scrollbackLines", "1200"}}, Property::scrollbackLines, 3000},
        LoadCase{"image cache above the bound", {{"terminal.imageCacheMegabytes", 4096}}, Property::imageCacheMegabytes, 512},
        LoadCase{"sidebar width above the bound", {{"terminal.sidebarExpandedWidth", 900.5}}, Property::sidebarExpandedWidth, 420},
        LoadCase{"sidebar width as a boolean", {{"terminal.sidebarExpandedWidth", true}}, Property::sidebarExpandedWidth, 220},
        LoadCase{"real from an integer", {{"terminal.fontSize", 16}}, Property::fontSize, 16.0},
        LoadCase{"font size of zero", {{"terminal.fontSize", 0}}, Property::fontSize, 6.0},
        LoadCase{"negative font size", {{"terminal.fontSize", -12.5}}, Property::fontSize, 6.0},
        LoadCase{"huge font size", {{"terminal.fontSize", 1e6}}, Property::fontSize, 72.0},
        LoadCase{"largest real as font size", {{"terminal.fontSize", 1e308}}, Property::fontSize, 72.0},
        LoadCase{"fractional font size kept", {{"terminal.fontSize", 11.5}}, Property::fontSize, 11.5},
        LoadCase{"real as text", {{"terminal.fontSize", "16"}}, Property::fontSize, 14.0},
        LoadCase{"switch as text", {{"terminal.glassEnabled", "false"}}, Property::glassEnabled, true},
        LoadCase{"switch as a number", {{"notifications.processExits", 1}}, Property::notifyProcessExits, false},
        LoadCase{"switch stored", {{"tools.writeEnabled", true}}, Property::toolBridgeWritesEnabled, true},
        LoadCase{"unknown skin", {{"terminal.skin", "SeaSalt"}}, Property::skin, "seaSalt"},
        LoadCase{"known skin", {{"terminal.skin", "garnet"}}, Property::skin, "garnet"},
        LoadCase{"skin as a number", {{"terminal.skin", 3}}, Property::skin, "seaSalt"},
        LoadCase{"unknown cursor", {{"terminal.cursorShape", "beam"}}, Property::cursorShape, "block"},
        LoadCase{"unknown icon", {{"app.icon", "robot"}}, Property::appIcon, "defaultTerminal"},
        LoadCase{"capitalised icon", {{"app.icon", "Cat"}}, Property::appIcon, "defaultTerminal"},
        LoadCase{"unknown activation", {{"terminal.aiCommandActivation", "tripleAlt"}}, Property::aiCommandActivation,
                 "doubleControl"},
        LoadCase{"empty font family kept", {{"terminal.fontFamily", ""}}, Property::fontFamily, ""},
        LoadCase{"font family not trimmed", {{"terminal.fontFamily", " Mono "}}, Property::fontFamily, " Mono "},
        LoadCase{"number as text", {{"terminal.fontFamily", 12}}, Property::fontFamily, "12"},
        LoadCase{"fractional number as text", {{"terminal.customDangerousCommandRules", 1.5}},
                 Property::customDangerousCommandRules, "1.5"},
        LoadCase{"text as an array", {{"terminal.shortcut.lineStart", QJsonArray{"x"}}}, Property::lineStartShortcut,
                 "command+left"},
        LoadCase{"empty model kept", {{"ai.model", ""}}, Property::aiModel, ""},
        LoadCase{"model of the wrong type", {{"ai.model", false}}, Property::aiModel, "halvon-auto-flash"},
        LoadCase{"families cleaned",
                 {{"terminal.fallbackFontFamilies", QJsonArray{"  Noto Sans CJK ", "noto sans cjk", "", "Symbola"}}},
                 Property::fallbackFontFamilies, QJsonArray{"Noto Sans CJK", "Symbola"}},
        LoadCase{"families with a number fall back to the legacy key",
                 {{"terminal.fallbackFontFamilies", QJsonArray{"A", 3}}, {"terminal.fallbackFontFamily", " Legacy "}},
                 Property::fallbackFontFamilies, QJsonArray{"Legacy"}},
        LoadCase{"legacy key alone", {{"terminal.fallbackFontFamily", "Legacy"}}, Property::fallbackFontFamilies,
                 QJsonArray{"Legacy"}},
        LoadCase{"blank legacy key", {{"terminal.fallbackFontFamily", "  "}}, Property::fallbackFontFamilies, QJsonArray{}},
        LoadCase{"empty families array", {{"terminal.fallbackFontFamilies", QJsonArray{}}}, Property::fallbackFontFamilies,
                 QJsonArray{}},
        LoadCase{"overrides keep text entries",
                 {{"terminal.shortcuts.app", QJsonObject{{"newTab", "command+char:n"}, {"closeTab", 5}, {"bogus", ""}}}},
                 Property::appShortcutOverrides, QJsonObject{{"newTab", "command+char:n"}, {"bogus", ""}}},
        LoadCase{"overrides not a dictionary", {{"terminal.shortcuts.app", "newTab"}}, Property::appShortcutOverrides,
                 QJsonObject{}}));

// Holds the stored AI settings, the model and address expected after loading, and the keys that
// loading may write, in their exact order. An empty list demands that nothing is written.
struct RepairCase {
    const char *label;
    QJsonObject stored;
    QString model;
    QString baseURL;
    QStringList written;
};

void PrintTo(const RepairCase &row, std::ostream *out) { *out << row.label; }

class AIRepairAtLoad : public PreferencesTest, public ::testing::WithParamInterface<RepairCase>
{
};

// The repair happens inside open(), so no setter is called here. The written keys show that a
// repaired value also reaches the store and is not just corrected in memory.
TEST_P(AIRepairAtLoad, BringsAnotherProvidersBuiltInValuesInLine)
{
    seed(GetParam().stored);
    TerminalPreferences &preferences = open();
    EXPECT_EQ(preferences.aiModel(), GetParam().model);
    EXPECT_EQ(preferences.aiBaseURL(), GetParam().baseURL);
    EXPECT_EQ(writtenKeys(), GetParam().written);
}

// In the first row both values are built-in ones of Anthropic, so they change to those of openAI,
// address first. The model is recognised despite its leading blank and line break, which means it
// is compared trimmed. A custom provider may use anything, so the same address stays there. The
// halvon row stores the second preset of its own provider, which is as valid as the first. Values
// that match no provider count as typed and are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, AIRepairAtLoad,
    ::testing::Values(
        RepairCase{"openAI with the Anthropic URL and model",
                   {{"ai.provider", "openAI"},
                    {"ai.baseURL", defaultBaseURL(AIProviderKind::anthropic)},
                    {"ai.model", " claude-sonnet-4-20250514\n"}},
                   "gpt-4.1",
                   defaultBaseURL(AIProviderKind::openAI),
                   {"ai.baseURL", "ai.model"}},
        RepairCase{"custom keeps everything",
                   {{"ai.provider", "custom"}, {"ai.baseURL", defaultBaseURL(AIProviderKind::anthropic)}, {"ai.model", "gpt-4.1"}},
                   "gpt-4.1",
                   defaultBaseURL(AIProviderKind::anthropic),
                   {}},
        RepairCase{"halvon keeps its global preset",
                   {{"ai.provider", "halvon"}, {"ai.baseURL", baseURLPresets(AIProviderKind::halvon).at(1).url}},
                   "halvon-auto-flash",
                   baseURLPresets(AIProviderKind::halvon).at(1).url,
                   {}},
        RepairCase{"typed values kept",
                   {{"ai.provider", "openAI"}, {"ai.baseURL", "https://proxy.example/v1"}, {"ai.model", "my-model"}},
                   "my-model",
                   "https://proxy.example/v1",
                   {}}));

TEST_F(PreferencesTest, ClampedPropertiesWriteOnlyValuesInsideTheirBounds)
{
    TerminalPreferences &preferences = open();
    QSignalSpy changes(&preferences, &TerminalPreferences::scrollbackLinesChanged);
    // Reads the property from inside the signal handler, so the list records what an observer
    // would see at each notification and not just the final state.
    QList<qint64> seen;
    QObject::connect(&preferences, &TerminalPreferences::scrollbackLinesChanged, &preferences,
            [&] { seen << preferences.scrollbackLines(); });
    // The setter signals 25000, brings it down to the upper bound and signals again with 20000.
    // The store gets a single write with the clamped number, so an out-of-range value doesn't
    // reach the file even for a moment.
    preferences.setScrollbackLines(25000);
    EXPECT_EQ(seen, (QList<qint64>{25000, 20000})) << "observers see the value, then the clamped one";
    EXPECT_EQ(stored(Property::scrollbackLines), 20000);
    EXPECT_EQ(writtenKeys(), QStringList{"terminal.scrollbackLines"});

    // The lower bounds work the same way: 10 megabytes become 32, and a width of 100 becomes 220,
    // which is also the default width.
    preferences.setImageCacheMegabytes(10);
    EXPECT_EQ(preferences.imageCacheMegabytes(), 32);
    EXPECT_EQ(stored(Property::imageCacheMegabytes), 32);
    preferences.setSidebarExpandedWidth(100);
    EXPECT_DOUBLE_EQ(preferences.sidebarExpandedWidth(), 220);
    EXPECT_EQ(stored(Property::sidebarExpandedWidth), 220.0);
    // NaN compares false with any bound, so clamping alone could not catch it. It is refused and
    // the width from before stays.
    preferences.setSidebarExpandedWidth(std::nan(""));
    EXPECT_DOUBLE_EQ(preferences.sidebarExpandedWidth(), 220) << "a width that is no number is refused";
    // Infinity is refused as well and not clamped to the largest size: the result is the old 14,
    // where a finite 1e6 read from the store gives 72.
    preferences.setFontSize(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(preferences.fontSize(), 14);
}

TEST_F(PreferencesTest, FallbackFamiliesAreCleanedAndMirroredToTheLegacyKey)
{
    TerminalPreferences &preferences = open();
    QStringList ten;
    for (int index = 0; index < 10; ++index)
        ten << QStringLiteral("Family %1").arg(index);
    // Ten families are cut to eight, and the first one, Family 0, is copied to the older key that
    // holds a single name. Both keys have to change together, since loading falls back to the
    // older one when the list is unusable.
    preferences.setFallbackFontFamilies(ten);
    EXPECT_EQ(preferences.fallbackFontFamilies(), ten.mid(0, 8));
    EXPECT_EQ(stored(Property::fallbackFontFamilies), QJsonArray::fromStringList(ten.mid(0, 8)));
    EXPECT_EQ(m_defaults->value("terminal.fallbackFontFamily"), "Family 0");

    // An empty list is written as an empty array and an empty text, not removed. A missing key
    // would bring back the default family at the next start.
    preferences.setFallbackFontFamilies({});
    EXPECT_EQ(stored(Property::fallbackFontFamilies), QJsonArray{});
    EXPECT_EQ(m_defaults->value("terminal.fallbackFontFamily"), "");
}

TEST_F(PreferencesTest, AssigningTheCurrentValueStillNotifiesAndWrites)
{
    TerminalPreferences &preferences = open();
    // Both spies are attached after open(), so they count signals of the assignment and none from
    // loading.
    QSignalSpy before(&preferences, &TerminalPreferences::willChange);
    QSignalSpy changed(&preferences, &TerminalPreferences::propertyChanged);
    // Blinking is already true by default. An early return for equal values would break this test,
    // as the two signals and the write have to happen anyway.
    preferences.setCursorBlink(true);
    EXPECT_EQ(before.count(), 1);
    // Must be an ASSERT, because the next line reads the first recorded signal and there would be
    // none in an empty spy.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().value<Property>(), Property::cursorBlink);
    EXPECT_EQ(writtenKeys(), QStringList{"terminal.cursorBlink"});
}

// The first three values are seeded as the state before the switch, then the provider changes to
// the target. Model and address are expected separately because they follow different rules.
struct SwitchCase {
    const char *label;
    AIProviderKind from;
    QString model;
    QString baseURL;
    AIProviderKind to;
    QString expectedModel;
    QString expectedBaseURL;
};

void PrintTo(const SwitchCase &row, std::ostream *out) { *out << row.label; }

class AIProviderSwitch : public PreferencesTest, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(AIProviderSwitch, FollowsTheNewProviderUnlessTheUserTypedTheModel)
{
    const SwitchCase &row = GetParam();
    // Loading applies its own repair before the switch is made. A row should therefore start from
    // values that suit its first provider, or it would test the repair instead.
    seed({{"ai.provider", rawValue(row.from)}, {"ai.model", row.model}, {"ai.baseURL", row.baseURL}});
    TerminalPreferences &preferences = open();
    preferences.setAiProvider(row.to);
    EXPECT_EQ(preferences.aiModel(), row.expectedModel);
    EXPECT_EQ(preferences.aiBaseURL(), row.expectedBaseURL);
    // Checks the store as well, since a model changed as a side effect of the switch has to
    // survive a restart just like the provider.
    EXPECT_EQ(stored(Property::aiProvider), rawValue(row.to));
    EXPECT_EQ(stored(Property::aiModel), row.expectedModel);
}

// gpt-4.1 is a built-in model and gives way to the one of the new provider, while my-model is kept
// as typed. The address is treated more strictly: moving to another provider replaces even a typed
// one, and choosing the same provider again leaves it alone. Azure and custom have no defaults to
// offer, so both values end up empty. The model llama3.1 is recognised with blanks around it, and
// a model of nothing but blanks counts as unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, AIProviderSwitch,
    ::testing::Values(
        SwitchCase{"built in to anthropic", AIProviderKind::openAI, "gpt-4.1", defaultBaseURL(AIProviderKind::openAI),
                   AIProviderKind::anthropic, "claude-sonnet-4-20250514", defaultBaseURL(AIProviderKind::anthropic)},
        SwitchCase{"a typed model is kept, a typed address is not", AIProviderKind::openAI, "my-model",
                   "https://proxy.example/v1", AIProviderKind::anthropic, "my-model",
                   defaultBaseURL(AIProviderKind::anthropic)},
        SwitchCase{"the same provider keeps a typed address", AIProviderKind::custom, "m", "https://proxy.example/v1",
                   AIProviderKind::custom, "m", "https://proxy.example/v1"},
        SwitchCase{"to azure leaves both empty", AIProviderKind::openAI, "gpt-4.1", defaultBaseURL(AIProviderKind::openAI),
                   AIProviderKind::azureOpenAI, "", ""},
        SwitchCase{"to custom leaves both empty", AIProviderKind::ollama, " llama3.1 ", defaultBaseURL(AIProviderKind::ollama),
                   AIProviderKind::custom, "", ""},
        SwitchCase{"blank values take the defaults", AIProviderKind::custom, "  ", "", AIProviderKind::google,
                   "gemini-2.5-pro", defaultBaseURL(AIProviderKind::google)}));

// Each row starts from default shortcuts and runs act on them. The overrides are the complete map
// expected afterwards, so an entry too many fails as well. The last field tells whether the map's
// key must have been written at all.
struct ShortcutCase {
    const char *label;
    std::function<void(TerminalPreferences &)> act;
    QJsonObject overrides;
    QString lineStart;
    QString lineEnd;
    bool overridesWritten;
};

void PrintTo(const ShortcutCase &row, std::ostream *out) { *out << row.label; }

class ShortcutAssignment : public PreferencesTest, public ::testing::WithParamInterface<ShortcutCase>
{
};

TEST_P(ShortcutAssignment, NeverLeavesOneBindingOnTwoActions)
{
    const ShortcutCase &row = GetParam();
    TerminalPreferences &preferences = open();
    row.act(preferences);
    // Compares the map of overrides and not the effective bindings: an action that still uses its
    // default has no entry, and one that lost its keys has an empty text.
    EXPECT_EQ(preferences.value(Property::appShortcutOverrides), row.overrides);
    EXPECT_EQ(preferences.lineStartShortcut(), row.lineStart);
    EXPECT_EQ(preferences.lineEndShortcut(), row.lineEnd);
    EXPECT_EQ(writtenKeys().contains("terminal.shortcuts.app"), row.overridesWritten);
    // Rows that touch line bindings alone leave the map's key unwritten, so there is no stored map
    // to compare.
    if (row.overridesWritten) {
        EXPECT_EQ(stored(Property::appShortcutOverrides), row.overrides);
    }
}

// A binding given to one action is taken away from the one that held it, and how depends on the
// holder. An app action gets an empty override, because removing its entry would bring its default
// back. Line start and line end are properties of their own and are set to empty text, which is
// why the row for command+right empties the line end but adds no second entry to the map.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutAssignment,
    ::testing::Values(
        ShortcutCase{"taking newTab's default for closeTab",
                     [](TerminalPreferences &p) {
                         // newTab holds these keys by default and has no override yet. It gains an
                         // empty one, so the two lookups below give nothing for newTab and the
                         // chord for closeTab.
                         p.setAppShortcutBinding("command+char:t", TerminalAppShortcutAction::closeTab);
                         EXPECT_EQ(p.appShortcutBinding(TerminalAppShortcutAction::newTab), "");
                         EXPECT_EQ(p.appShortcutBinding(TerminalAppShortcutAction::closeTab), "command+char:t");
                     },
                     {{"newTab", ""}, {"closeTab", "command+char:t"}}, "command+left", "command+right", true},
        ShortcutCase{"unassigning takes nothing from others",
                     [](TerminalPreferences &p) { p.setAppShortcutBinding("", TerminalAppShortcutAction::nextTab); },
                     {{"nextTab", ""}}, "command+left", "command+right", true},
        ShortcutCase{"an app binding takes the line end binding",
                     [](TerminalPreferences &p) { p.setAppShortcutBinding("command+right", TerminalAppShortcutAction::nextTab); },
                     {{"nextTab", "command+right"}}, "command+left", "", true},
        ShortcutCase{"line end takes line start's binding",
                     [](TerminalPreferences &p) {
                         // Both actions are line bindings, so the exchange stays outside the
                         // override map and its key is not written.
                         p.setLineNavigationBinding("command+left", TerminalLineNavigationAction::lineEnd);
                     },
                     {}, "", "command+left", false},
        ShortcutCase{"line start takes an app default",
                     [](TerminalPreferences &p) {
                         // The chord is the default of searchCommands, so here a line binding does
                         // cause a write to the override map.
                         p.setLineNavigationBinding("command+char:f", TerminalLineNavigationAction::lineStart);
                     },
                     {{"searchCommands", ""}}, "command+char:f", "command+right", true},
        ShortcutCase{"emptying line start touches nothing else",
                     [](TerminalPreferences &p) { p.setLineNavigationBinding("", TerminalLineNavigationAction::lineStart); },
                     {}, "", "command+right", false},
        ShortcutCase{"a differently spelled binding of the same keys takes them too",
                     [](TerminalPreferences &p) {
                         // Bindings are compared by the keys they stand for, but the text is
                         // stored as given, with its capital letters.
                         p.setAppShortcutBinding("Command+char:T", TerminalAppShortcutAction::closeTab);
                     },
                     {{"newTab", ""}, {"closeTab", "Command+char:T"}}, "command+left", "command+right", true},
        // Ctrl+Shift+P recorded on Linux is "command+char:p"; the palette's default text is
        // "shift+command+char:p", the same keys.
        ShortcutCase{"a recorded chord takes the default held by the same keys",
                     [](TerminalPreferences &p) {
                         p.setAppShortcutBinding("command+char:p", TerminalAppShortcutAction::closeTab);
                         // The second assignment does the same to nextTab, whose default uses the
                         // bracket key. Results add up: the four entries expected below come from
                         // the two calls together.
                         p.setAppShortcutBinding("command+char:]", TerminalAppShortcutAction::previousTab);
                     },
                     {{"commandPalette", ""}, {"closeTab", "command+char:p"}, {"nextTab", ""}, {"previousTab", "command+char:]"}},
                     "command+left", "command+right", true},
        ShortcutCase{"a line binding takes an app default held by the same keys",
                     [](TerminalPreferences &p) {
                         // Control with Shift stands for the same keys as command here, so
                         // previousTab loses its default. The next call finds no other holder and
                         // leaves line start as it is.
                         p.setLineNavigationBinding("control+shift+char:[", TerminalLineNavigationAction::lineStart);
                         p.setLineNavigationBinding("shift+command+right", TerminalLineNavigationAction::lineEnd);
                     },
                     {{"previousTab", ""}}, "control+shift+char:[", "shift+command+right", true},
        ShortcutCase{"line end takes line start's keys spelled otherwise",
                     [](TerminalPreferences &p) {
                         // Line start still has its default command+left, which is the same chord
                         // with Shift left unsaid. It is emptied, and the conflict check agrees
                         // that no clash is left.
                         p.setLineNavigationBinding("shift+command+left", TerminalLineNavigationAction::lineEnd);
                         EXPECT_FALSE(p.lineNavigationBindingsConflict());
                     },
                     {}, "", "shift+command+left", false},
        ShortcutCase{"reset empties a line binding that holds a default's keys",
                     [](TerminalPreferences &p) {
                         // Puts both line bindings on keys that are app defaults, those of newTab
                         // and nextTab. The reset puts the app defaults in force again, so the
                         // line bindings have to give way and end up empty.
                         p.setLineStartShortcut("command+char:t");
                         p.setLineEndShortcut("control+shift+char:]");
                         p.resetShortcuts();
                     },
                     {}, "", "", true},
        ShortcutCase{"reset empties colliding line bindings and the overrides",
                     [](TerminalPreferences &p) {
                         // This call takes the keys from searchCommands. The reset clears that
                         // override and the default returns, so line start is emptied and does not
                         // go back to command+left. The chord option+end clashes with no default
                         // and stays, which shows that a reset leaves harmless line bindings
                         // alone.
                         p.setLineNavigationBinding("command+char:f", TerminalLineNavigationAction::lineStart);
                         p.setLineNavigationBinding("option+end", TerminalLineNavigationAction::lineEnd);
                         p.setAiCommandActivation(AICommandActivation::disabled);
                         p.resetShortcuts();
                         // The AI activation is part of the reset too and returns from disabled to
                         // its default.
                         EXPECT_EQ(p.aiCommandActivation(), AICommandActivation::doubleControl);
                         EXPECT_EQ(p.appShortcutBinding(TerminalAppShortcutAction::searchCommands), "command+char:f");
                     },
                     {}, "", "option+end", true}));

// Controls bound to a property by its key write through setValue, which keeps each
// property's own rules and refuses values of another type.
TEST_F(PreferencesTest, SetValueTakesOnlyValuesOfThePropertysTypeThroughItsRules)
{
    // The result is the value expected after the call, both at once and after a restart. In a
    // refused row it is the default, since each row starts from an empty store.
    struct Case {
        const char *label;
        Property property;
        QJsonValue value;
        bool accepted;
        QJsonValue result;
    };
    // Unlike loading, setValue does not turn a bad value into a default or convert it: it returns
    // false and changes nothing. A value of the right type still goes through the property's rules
    // and counts as accepted, so scrollback 100 returns true and becomes 500, and the family a is
    // dropped as a repeat of A. Raw enum texts must match exactly, which is why Bar is refused.
    // One number in a map refuses the whole map, while loading would drop just that entry.
    for (const Case &row : {
             Case{"real", Property::fontSize, 15.5, true, 15.5},
             Case{"real not finite", Property::fontSize, std::numeric_limits<double>::infinity(), false, 14.0},
             Case{"real as text", Property::fontSize, "15", false, 14.0},
             Case{"integer clamped", Property::scrollbackLines, 100, true, 500},
             Case{"integer with a fraction", Property::scrollbackLines, 3500.5, false, 3000},
             Case{"bool", Property::cursorBlink, false, true, false},
             Case{"bool as number", Property::cursorBlink, 0, false, true},
             Case{"enum", Property::cursorShape, "bar", true, "bar"},
             Case{"unknown raw value", Property::cursorShape, "Bar", false, "block"},
             Case{"text", Property::customDangerousCommandRules, "rm -rf\n", true, "rm -rf\n"},
             Case{"family list cleaned", Property::fallbackFontFamilies, QJsonArray{" A ", "a", "B"}, true,
                  QJsonArray{"A", "B"}},
             Case{"family list with a number", Property::fallbackFontFamilies, QJsonArray{"A", 1}, false,
                  QJsonArray{"PingFang SC"}},
             Case{"text map", Property::appShortcutOverrides, QJsonObject{{"newTab", ""}}, true, QJsonObject{{"newTab", ""}}},
             Case{"text map with a number", Property::appShortcutOverrides, QJsonObject{{"newTab", 1}}, false, QJsonObject{}},
         }) {
        TerminalPreferences &preferences = open();
        EXPECT_EQ(preferences.setValue(row.property, row.value), row.accepted) << row.label;
        EXPECT_EQ(preferences.value(row.property), row.result) << row.label;
        // This open() replaces the object that the local reference names, so the reference must
        // not be used below this line.
        EXPECT_EQ(open().value(row.property), row.result) << row.label << " after a restart";
        // Clears the file for the next row. Otherwise the 500 written by the clamped row would
        // still be there when 3500.5 is refused, and the check for the default 3000 would fail.
        QFile::remove(path());
    }
}

// Only stored settings can put both line bindings on one chord; the settings window warns then.
TEST_F(PreferencesTest, LineBindingsConflictWhenStoredOnTheSameKeys)
{
    // Holds the two stored texts and whether they are expected to clash.
    struct Case {
        const char *start;
        const char *end;
        bool conflict;
    };
    // The same chord clashes even when it is spelled in two ways. Two empty bindings don't,
    // because an empty text means that no keys are assigned. Equal texts that name no known key
    // still count as a conflict.
    for (const Case &row : {Case{"command+left", "command+left", true}, Case{"command+left", "shift+command+left", true},
                            Case{"command+left", "command+right", false}, Case{"", "", false},
                            Case{"bogus", "bogus", true}}) {
        // Each row overwrites both keys, so nothing of the row before remains and the file needs
        // no removal. Loading keeps the clash as stored, which is what lets the check report it.
        seed({{"terminal.shortcut.lineStart", row.start}, {"terminal.shortcut.lineEnd", row.end}});
        EXPECT_EQ(open().lineNavigationBindingsConflict(), row.conflict) << row.start << " / " << row.end;
    }
}

// Every property gets a value other than its default; a restart on the same file sees each one.
TEST_F(PreferencesTest, ARestartSeesEveryAssignedValue)
{
    TerminalPreferences &preferences = open();
    // Has to be attached before the first setter, as the coverage check below relies on having
    // seen each change.
    QSignalSpy changed(&preferences, &TerminalPreferences::propertyChanged);
    preferences.setSkin(TerminalVisualSkin::abyss);
    preferences.setFontFamily("DejaVu Sans Mono");
    preferences.setFallbackFontFamilies({"Noto Color Emoji", "Symbola"});
    preferences.setFontSize(15.5);
    preferences.setLineHeight(1.25);
    preferences.setGlassEnabled(false);
    preferences.setGlassMaterial(GlassMaterial::menu);
    preferences.setGlassOpacity(0.5);
    preferences.setWindowOpacity(0.9);
    preferences.setTerminalOpacity(0.95);
    preferences.setTintOpacity(0.35);
    preferences.setGlow(0.1);
    preferences.setOptionAsMeta(false);
    preferences.setMouseReporting(false);
    preferences.setScrollbackLines(12000);
    preferences.setImageCacheMegabytes(256);
    preferences.setShowsTabList(false);
    preferences.setSidebarExpandedWidth(300.5);
    preferences.setCursorShape(TerminalCursorShape::underline);
    preferences.setCursorBlink(false);
    preferences.setAppShortcutOverrides({{"newTab", "option+char:n"}});
    preferences.setLineStartShortcut("control+home");
    // An empty text is a real choice, meaning no keys, and must not come back as command+right
    // after the restart.
    preferences.setLineEndShortcut("");
    preferences.setAiCommandActivation(AICommandActivation::doubleShift);
    preferences.setConfirmMultilinePaste(false);
    preferences.setConfirmDangerousCommands(false);
    preferences.setCustomDangerousCommandRules("terraform destroy\nkubectl delete");
    preferences.setNotificationsEnabled(false);
    preferences.setShowInactiveTabNotificationBadges(false);
    preferences.setNotifyTerminalBell(false);
    preferences.setNotifyCommandFailures(false);
    preferences.setNotifyLongCommandCompletion(false);
    preferences.setNotifyProcessExits(true);
    preferences.setLongCommandNotificationThresholdSeconds(45.5);
    preferences.setFailureNotificationMinimumDurationSeconds(2);
    // Zero is a valid cooldown and must be kept apart from a missing value, which would load as
    // 10.
    preferences.setNotificationCooldownSeconds(0);
    preferences.setIncludeCommandInNotifications(true);
    preferences.setAppleScriptInputEnabled(true);
    preferences.setToolBridgeWritesEnabled(true);
    preferences.setDetachedPanelOpacity(0.8);
    // The provider comes before model and address because switching it rewrites both. Set later,
    // it would replace the typed address with the provider's default.
    preferences.setAiProvider(AIProviderKind::ollama);
    preferences.setAiModel("qwen2.5-coder");
    preferences.setAiBaseURL("http://127.0.0.1:11435/v1");
    preferences.setAiCustomProviderName("Lab");
    preferences.setAppIcon(AppIconChoice::owl);

    // A set, because some properties signal more than once: switching the provider can change the
    // model and address, which are then assigned again.
    QSet<Property> touched;
    for (const QList<QVariant> &arguments : changed)
        touched.insert(arguments.first().value<Property>());
    // Fails as soon as a property is added without a setter call above, and ends the test there,
    // since the comparison after the restart would then prove less than it claims.
    ASSERT_EQ(touched.size(), TerminalPreferences::allProperties().size()) << "the test must cover every property";

    // The values are copied now because open() destroys the object they come from.
    QMap<Property, QJsonValue> before;
    for (const Property property : TerminalPreferences::allProperties())
        before.insert(property, preferences.value(property));

    TerminalPreferences &restarted = open();
    // Compares as JSON in a loop, so new properties are included without further code; the key is
    // printed to tell which one failed.
    for (const Property property : TerminalPreferences::allProperties())
        EXPECT_EQ(restarted.value(property), before.value(property)) << TerminalPreferences::key(property).toStdString();
    // The loop compares one JSON value with another, so a few typed getters are checked against
    // literals as well.
    EXPECT_EQ(restarted.skin(), TerminalVisualSkin::abyss);
    EXPECT_EQ(restarted.appIcon(), AppIconChoice::owl);
    EXPECT_EQ(restarted.aiModel(), "qwen2.5-coder");
    // The spy is new since the restart, so an empty list means that loading valid stored values
    // wrote nothing back.
    EXPECT_TRUE(writtenKeys().isEmpty());
}

TEST(PreferenceKeys, EveryPropertyHasItsOwnKey)
{
    // Equal keys collapse in a set: if two properties shared one, the size would be 44 and not 45,
    // and each would overwrite the other's stored value. The number has to be raised when a
    // property is added.
    QSet<QString> keys;
    for (const Property property : TerminalPreferences::allProperties())
        keys.insert(TerminalPreferences::key(property));
    EXPECT_EQ(keys.size(), 45);
    // The text of a key is part of the file format and need not match the property's name, as
    // here, where the property says NotificationBadges. Changing a key would make values already
    // stored under it go unread.
    EXPECT_TRUE(keys.contains("notifications.showInactiveTabBadges"));
    EXPECT_TRUE(keys.contains("detachedPanel.opacity"));
}

}  // namespace

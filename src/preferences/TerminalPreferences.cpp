/*
 * Keeps the settings as one list of JSON values, described by a static table that gives each
 * setting its stored key, kind, default, change signal and optional check or clamp. The
 * constructor reads the stored values into the list, brings the AI settings in line with the
 * provider and applies the app icon. Typed getters then read the list, while setters go through
 * assign, which updates the list, emits the signals and writes to the store. Table, list and
 * Property share one order, so an index from one is valid in the others.
 */
#include "preferences/TerminalPreferences.h"

#include "platform/UserDefaults.h"
#include "preferences/AppIconManager.h"
#include "preferences/TerminalFontResolver.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Holds a single family. It is read only when the list key gives nothing, but still written with
// the first family whenever the list is saved.
const QString legacyFallbackFamilyKey = QStringLiteral("terminal.fallbackFontFamily");

// Being a template over the enumeration, it yields plain functions of one signature, so the table
// can hold a check for each enumeration in the same column.
template <typename Enumeration>
bool isRawValueOf(const QString &text)
{
    return fromRawValue<Enumeration>(text).has_value();
}

// The clamp wrappers give the typed bounds the one JSON signature that the table stores. toInteger
// turns a number with a fraction into 0, so only whole numbers may arrive here; loadValue and
// setValue see to that.
QJsonValue clampScrollback(const QJsonValue &value)
{
    return TerminalPreferences::clampedScrollbackLines(value.toInteger());
}

// The bounds for the image cache belong to TerminalGraphicsPolicy, not to this class, so a change
// of limits is made there.
QJsonValue clampImageCache(const QJsonValue &value)
{
    return TerminalGraphicsPolicy::clampImageCacheMegabytes(value.toInteger());
}

QJsonValue clampSidebarWidth(const QJsonValue &value)
{
    return TerminalPreferences::clampedSidebarExpandedWidth(value.toDouble());
}

QJsonValue clampFontSize(const QJsonValue &value)
{
    return TerminalPreferences::clampedFontSize(value.toDouble());
}

// A stored number read as text takes its shortest decimal form ("3", "1.5").
QString decimalText(double number)
{
    // The limit is 2 to the power 53. Below it a whole double converts to qint64 exactly, so
    // 2500000.0 becomes "2500000" in plain digits without an exponent. Larger numbers, infinity
    // and NaN fail the test and take the general path.
    if (std::trunc(number) == number && std::fabs(number) < 9.007199254740992e15)
        return QString::number(static_cast<qint64>(number));
    // The shortest form uses the fewest digits that still read back as the same double, so 0.1
    // gives "0.1" and not a long tail of digits.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// A value that is not an array gives an empty list, and an element that is not a string becomes
// empty text. Callers that must refuse such input have to check it first, as setValue does.
QStringList jsonToStringList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue element : value.toArray())
        list.append(element.toString());
    return list;
}

// Follows the same lenient rules as the list conversion: no object means an empty map, and an
// entry that is not a string keeps its key with empty text.
QMap<QString, QString> jsonToStringMap(const QJsonValue &value)
{
    QMap<QString, QString> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

// The reverse of jsonToStringMap. Keys are unique on both sides, so no entry overwrites another.
QJsonObject stringMapToJson(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

}  // namespace

// How a property's stored value is read (the load rules hang on the JSON type).
enum class TerminalPreferences::Kind {
    // The kind also steers setValue, which is stricter than loading: it takes Text and Enum only
    // as strings, so a number is turned into text only when it comes from the store.
    Text,        // a text, or a number as its decimal text
    Enum,        // a text that must be a raw value of the enumeration
    Real,        // any number
    Integer,     // an integer, or an integral real
    Bool,        // a boolean
    FamilyList,  // the fallback font families with their legacy key
    TextMap,     // a dictionary whose text entries are kept
};

// One setting as data. Code that handles settings in general, such as load, assign and setValue,
// works from these fields, so a plain new setting needs a row, a signal and its accessors but no
// new branch there.
struct TerminalPreferences::Row {
    Property property;
    const char *key;
    Kind kind;
    QJsonValue defaultValue;
    // The setting's own signal, without arguments; assign emits it through this pointer, so
    // listeners fetch the new value from the getter.
    void (TerminalPreferences::*changed)();
    // Must be set in each Enum row, because setValue calls it there without a null test. It is
    // null for the other kinds.
    bool (*isRawValue)(const QString &);
    // Null when the setting has no bounds. The function must leave its own result unchanged,
    // because assign calls itself with the clamped value and stops only when clamping changes
    // nothing.
    QJsonValue (*clamp)(const QJsonValue &);
};

// Built once, on first use, and shared by all objects of the class. A new Property needs its row
// at the same position as its enumerator, since rows are found by index and not by search.
const QList<TerminalPreferences::Row> &TerminalPreferences::table()
{
    static const QList<Row> rows = [] {
        // Row order is also load order: aiProvider has to stand before aiModel and aiBaseURL,
        // because load asks for the loaded provider when one of those two is missing. For the same
        // reason the empty defaults in those two rows are not what load uses.
        QList<Row> list{
        {Property::skin, "terminal.skin", Kind::Enum, QStringLiteral("seaSalt"), &TerminalPreferences::skinChanged, &isRawValueOf<TerminalVisualSkin>, nullptr},
        {Property::fontFamily, "terminal.fontFamily", Kind::Text, QStringLiteral("SF Mono"), &TerminalPreferences::fontFamilyChanged, nullptr, nullptr},
        {Property::fallbackFontFamilies, "terminal.fallbackFontFamilies", Kind::FamilyList, QJsonArray{QStringLiteral("PingFang SC")}, &TerminalPreferences::fallbackFontFamiliesChanged, nullptr, nullptr},
        {Property::fontSize, "terminal.fontSize", Kind::Real, 14.0, &TerminalPreferences::fontSizeChanged, nullptr, &clampFontSize},
        {Property::lineHeight, "terminal.lineHeight", Kind::Real, 1.08, &TerminalPreferences::lineHeightChanged, nullptr, nullptr},
        {Property::glassEnabled, "terminal.glassEnabled", Kind::Bool, true, &TerminalPreferences::glassEnabledChanged, nullptr, nullptr},
        {Property::glassMaterial, "terminal.glassMaterial", Kind::Enum, QStringLiteral("underWindow"), &TerminalPreferences::glassMaterialChanged, &isRawValueOf<GlassMaterial>, nullptr},
        {Property::glassOpacity, "terminal.glassOpacity", Kind::Real, 0.72, &TerminalPreferences::glassOpacityChanged, nullptr, nullptr},
        {Property::windowOpacity, "terminal.windowOpacity", Kind::Real, 0.72, &TerminalPreferences::windowOpacityChanged, nullptr, nullptr},
        {Property::terminalOpacity, "terminal.terminalOpacity", Kind::Real, 0.86, &TerminalPreferences::terminalOpacityChanged, nullptr, nullptr},
        {Property::tintOpacity, "terminal.tintOpacity", Kind::Real, 0.2, &TerminalPreferences::tintOpacityChanged, nullptr, nullptr},
        {Property::glow, "terminal.glow", Kind::Real, 0.24, &TerminalPreferences::glowChanged, nullptr, nullptr},
        {Property::optionAsMeta, "terminal.optionAsMeta", Kind::Bool, true, &TerminalPreferences::optionAsMetaChanged, nullptr, nullptr},
        {Property::mouseReporting, "terminal.mouseReporting", Kind::Bool, true, &TerminalPreferences::mouseReportingChanged, nullptr, nullptr},
        {Property::scrollbackLines, "terminal.scrollbackLines", Kind::Integer, qint64(defaultScrollbackLines), &TerminalPreferences::scrollbackLinesChanged, nullptr, &clampScrollback},
        {Property::imageCacheMegabytes, "terminal.imageCacheMegabytes", Kind::Integer, qint64(defaultImageCacheMegabytes), &TerminalPreferences::imageCacheMegabytesChanged, nullptr, &clampImageCache},
        {Property::showsTabList, "terminal.showsTabList", Kind::Bool, true, &TerminalPreferences::showsTabListChanged, nullptr, nullptr},
        {Property::sidebarExpandedWidth, "terminal.sidebarExpandedWidth", Kind::Real, defaultSidebarExpandedWidth, &TerminalPreferences::sidebarExpandedWidthChanged, nullptr, &clampSidebarWidth},
        {Property::cursorShape, "terminal.cursorShape", Kind::Enum, QStringLiteral("block"), &TerminalPreferences::cursorShapeChanged, &isRawValueOf<TerminalCursorShape>, nullptr},
        {Property::cursorBlink, "terminal.cursorBlink", Kind::Bool, true, &TerminalPreferences::cursorBlinkChanged, nullptr, nullptr},
        {Property::appShortcutOverrides, "terminal.shortcuts.app", Kind::TextMap, QJsonObject{}, &TerminalPreferences::appShortcutOverridesChanged, nullptr, nullptr},
        {Property::lineStartShortcut, "terminal.shortcut.lineStart", Kind::Text, QStringLiteral("command+left"), &TerminalPreferences::lineStartShortcutChanged, nullptr, nullptr},
        {Property::lineEndShortcut, "terminal.shortcut.lineEnd", Kind::Text, QStringLiteral("command+right"), &TerminalPreferences::lineEndShortcutChanged, nullptr, nullptr},
        {Property::aiCommandActivation, "terminal.aiCommandActivation", Kind::Enum, QStringLiteral("doubleControl"), &TerminalPreferences::aiCommandActivationChanged, &isRawValueOf<AICommandActivation>, nullptr},
        {Property::confirmMultilinePaste, "terminal.confirmMultilinePaste", Kind::Bool, true, &TerminalPreferences::confirmMultilinePasteChanged, nullptr, nullptr},
        {Property::confirmDangerousCommands, "terminal.confirmDangerousCommands", Kind::Bool, true, &TerminalPreferences::confirmDangerousCommandsChanged, nullptr, nullptr},
        {Property::customDangerousCommandRules, "terminal.customDangerousCommandRules", Kind::Text, QString(), &TerminalPreferences::customDangerousCommandRulesChanged, nullptr, nullptr},
        {Property::notificationsEnabled, "notifications.enabled", Kind::Bool, true, &TerminalPreferences::notificationsEnabledChanged, nullptr, nullptr},
        {Property::showInactiveTabNotificationBadges, "notifications.showInactiveTabBadges", Kind::Bool, true, &TerminalPreferences::showInactiveTabNotificationBadgesChanged, nullptr, nullptr},
        {Property::notifyTerminalBell, "notifications.terminalBell", Kind::Bool, true, &TerminalPreferences::notifyTerminalBellChanged, nullptr, nullptr},
        {Property::notifyCommandFailures, "notifications.commandFailures", Kind::Bool, true, &TerminalPreferences::notifyCommandFailuresChanged, nullptr, nullptr},
        {Property::notifyLongCommandCompletion, "notifications.longCommandCompletion", Kind::Bool, true, &TerminalPreferences::notifyLongCommandCompletionChanged, nullptr, nullptr},
        {Property::notifyProcessExits, "notifications.processExits", Kind::Bool, false, &TerminalPreferences::notifyProcessExitsChanged, nullptr, nullptr},
        {Property::longCommandNotificationThresholdSeconds, "notifications.longCommandThresholdSeconds", Kind::Real, 30.0, &TerminalPreferences::longCommandNotificationThresholdSecondsChanged, nullptr, nullptr},
        {Property::failureNotificationMinimumDurationSeconds, "notifications.failureMinimumDurationSeconds", Kind::Real, 5.0, &TerminalPreferences::failureNotificationMinimumDurationSecondsChanged, nullptr, nullptr},
        {Property::notificationCooldownSeconds, "notifications.cooldownSeconds", Kind::Real, 10.0, &TerminalPreferences::notificationCooldownSecondsChanged, nullptr, nullptr},
        {Property::includeCommandInNotifications, "notifications.includeCommand", Kind::Bool, false, &TerminalPreferences::includeCommandInNotificationsChanged, nullptr, nullptr},
        {Property::appleScriptInputEnabled, "applescript.inputEnabled", Kind::Bool, false, &TerminalPreferences::appleScriptInputEnabledChanged, nullptr, nullptr},
        {Property::toolBridgeWritesEnabled, "tools.writeEnabled", Kind::Bool, false, &TerminalPreferences::toolBridgeWritesEnabledChanged, nullptr, nullptr},
        {Property::detachedPanelOpacity, "detachedPanel.opacity", Kind::Real, 0.5, &TerminalPreferences::detachedPanelOpacityChanged, nullptr, nullptr},
        {Property::aiProvider, "ai.provider", Kind::Enum, QStringLiteral("halvon"), &TerminalPreferences::aiProviderChanged, &isRawValueOf<AIProviderKind>, nullptr},
        {Property::aiModel, "ai.model", Kind::Text, QString(), &TerminalPreferences::aiModelChanged, nullptr, nullptr},
        {Property::aiBaseURL, "ai.baseURL", Kind::Text, QString(), &TerminalPreferences::aiBaseURLChanged, nullptr, nullptr},
        {Property::aiCustomProviderName, "ai.customProviderName", Kind::Text, QString(), &TerminalPreferences::aiCustomProviderNameChanged, nullptr, nullptr},
        {Property::appIcon, "app.icon", Kind::Enum, QStringLiteral("defaultTerminal"), &TerminalPreferences::appIconChanged, &isRawValueOf<AppIconChoice>, nullptr},
        };
        // Checks that row and index agree for each entry. If the fontSize row at position 3 were
        // left out, lineHeight with index 4 would land on 3 and be caught here.
        for (qsizetype position = 0; position < list.size(); ++position) {
            // Stopping the program is deliberate: with shifted rows, accessors would read and
            // write values under another setting's key and type.
            if (index(list.at(position).property) != position)
                qFatal("TerminalPreferences: the property table is out of order at %lld", qlonglong(position));
        }
        return list;
    }();
    return rows;
}

// The order matters: load fills m_values, which the getters used by the next two steps index into.
// Loading and repairing set the list directly and not through assign, so construction emits none
// of the change signals.
TerminalPreferences::TerminalPreferences(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    load();
    repairAIDefaults();
    // Loading does not go through assign, where a later change of icon is applied, so the stored
    // choice has to be applied here once.
    AppIconManager::apply(appIcon());
}

// Goes straight to the row by index; fontSize, for example, has index 3 and gives
// "terminal.fontSize".
QString TerminalPreferences::key(Property property) { return QString::fromLatin1(table().at(index(property)).key); }

// The result follows the table and so has the order of the enumerators.
QList<TerminalPreferences::Property> TerminalPreferences::allProperties()
{
    QList<Property> properties;
    for (const Row &row : table())
        properties.append(row.property);
    return properties;
}

// Appends one value per row, so the position in m_values equals the row's index. It must run only
// once per object, since a second run would append a second set behind the first.
void TerminalPreferences::load()
{
    for (const Row &row : table()) {
        // Undefined stands both for a missing key and for a stored value that the row's kind
        // rejects. Either way the entry in the store is left as it is.
        QJsonValue value = loadValue(row);
        // Absent model and base URL follow the provider loaded just before them.
        if (value.isUndefined() && row.property == Property::aiModel)
            value = defaultModel(aiProvider());
        else if (value.isUndefined() && row.property == Property::aiBaseURL)
            value = defaultBaseURL(aiProvider());
        // Only a value that was stored, or taken from the provider, can reach the clamp; table
        // defaults are used as they stand. A clamped value is corrected in memory only, and the
        // store keeps the old number until the setting is next assigned.
        if (value.isUndefined())
            value = row.defaultValue;
        else if (row.clamp)
            value = row.clamp(value);
        // Appending inside the loop, and not at the end, is what lets aiProvider() work while the
        // later rows are still being loaded.
        m_values.append(value);
    }
}

// The stored value when the load rule of the row accepts it, else undefined.
QJsonValue TerminalPreferences::loadValue(const Row &row) const
{
    const QString storedKey = QString::fromLatin1(row.key);
    // The raw value serves the text kinds, which also take numbers. The other kinds ask the store
    // again through its typed readers.
    const QJsonValue stored = m_defaults.value(storedKey);
    switch (row.kind) {
    case Kind::Text:
    case Kind::Enum: {
        QString text;
        // A stored number 3 under a text key is read as "3". Booleans, arrays, objects and null
        // are rejected.
        if (stored.isString())
            text = stored.toString();
        else if (stored.isDouble())
            text = decimalText(stored.toDouble());
        else
            return QJsonValue::Undefined;
        // Only Enum rows carry a check. A stored cursor shape that no longer names an enumerator
        // is dropped here, and load then falls back to "block".
        if (row.isRawValue && !row.isRawValue(text))
            return QJsonValue::Undefined;
        return text;
    }
    case Kind::Real:
        if (const std::optional<double> real = m_defaults.realValue(storedKey))
            return *real;
        return QJsonValue::Undefined;
    case Kind::Integer:
        if (const std::optional<qint64> integer = m_defaults.integerValue(storedKey))
            return *integer;
        return QJsonValue::Undefined;
    case Kind::Bool:
        // The condition tests whether a value is present, not whether it is true. A stored false
        // is therefore returned as false and does not fall back to a default of true.
        if (const std::optional<bool> boolean = m_defaults.boolValue(storedKey))
            return *boolean;
        return QJsonValue::Undefined;
    case Kind::FamilyList:
        // Presence decides here as well: a list that reads as empty still wins over the legacy
        // key. Families are normalized on loading, so the list has the same form that assign
        // enforces.
        if (const std::optional<QStringList> list = m_defaults.stringListValue(storedKey))
            return QJsonArray::fromStringList(TerminalFontResolver::normalizedFamilies(*list));
        // The single legacy family is wrapped in a list of one and normalized in the same way, so
        // later code needs no second format.
        if (const std::optional<QString> legacy = m_defaults.stringValue(legacyFallbackFamilyKey))
            return QJsonArray::fromStringList(TerminalFontResolver::normalizedFamilies({*legacy}));
        return QJsonValue::Undefined;
    case Kind::TextMap: {
        const std::optional<QJsonObject> dictionary = m_defaults.dictionaryValue(storedKey);
        if (!dictionary)
            return QJsonValue::Undefined;
        // Entries that are not text are dropped one by one and the rest is kept: {"a":
        // "command+k", "b": 5} loads with "a" alone. setValue, by contrast, refuses such an object
        // as a whole.
        QJsonObject texts;
        for (auto it = dictionary->begin(); it != dictionary->end(); ++it) {
            if (it.value().isString())
                texts.insert(it.key(), it.value());
        }
        return texts;
    }
    }
    // Each kind returns inside the switch; this return only closes the function for a value
    // outside the enumeration.
    return QJsonValue::Undefined;
}

// Brings a stored model and base URL that belong to another provider back in line with the
// loaded provider. Values the user typed (not built in) are kept.
void TerminalPreferences::repairAIDefaults()
{
    const AIProviderKind provider = aiProvider();
    // With a custom provider, whatever model and address are stored stay, even if they are built
    // in for another provider.
    if (provider == AIProviderKind::custom)
        return;
    // Trimmed for the comparison, so spaces around a built-in address do not make it look like one
    // the user typed.
    const QString baseURL = aiBaseURL().trimmed();
    // Both tests are needed: the first leaves typed addresses alone, the second keeps an address
    // that is built in for the loaded provider, even where it is not the default one.
    if (builtInBaseURLs().contains(baseURL) && !isBuiltInBaseURL(baseURL, provider)) {
        // List and store are set side by side here, without assign, because the constructor is
        // still running and there are no listeners to tell.
        m_values[index(Property::aiBaseURL)] = defaultBaseURL(provider);
        write(Property::aiBaseURL, defaultBaseURL(provider));
    }
    const QString model = aiModel().trimmed();
    // Stricter than the address check: a built-in model survives only if it equals the default of
    // the loaded provider.
    if (builtInDefaultModels().contains(model) && model != defaultModel(provider)) {
        m_values[index(Property::aiModel)] = defaultModel(provider);
        write(Property::aiModel, defaultModel(provider));
    }
}

// Touches the store only. The caller must already have put the value into m_values, and signals
// are up to the caller too.
void TerminalPreferences::write(Property property, const QJsonValue &value)
{
    m_defaults.setValue(key(property), value);
}

// The common path of the setters and setValue. It does not compare with the old value, so setting
// the same value again still emits the signals and writes. Checks of type and finiteness must be
// done before the call; only clamping and normalizing happen here.
void TerminalPreferences::assign(Property property, const QJsonValue &value)
{
    const Row &row = table().at(index(property));
    // Has to be read before m_values changes below. When the provider itself is being assigned,
    // the getter would afterwards return the new one, and the switch could no longer tell what it
    // replaced.
    const AIProviderKind previousProvider = aiProvider();

    // Listeners to willChange still read the old value through the getters; listeners to the two
    // later signals read the new one. The store is written after the signals, so a directly
    // connected listener that looks there still finds the old entry.
    emit willChange();
    m_values[index(property)] = value;
    emit (this->*row.changed)();
    emit propertyChanged(property);

    if (row.clamp) {
        // Only a value inside the bounds is ever written.
        const QJsonValue clamped = row.clamp(value);
        // An out-of-range value is assigned again in clamped form, which sends a second round of
        // signals so that listeners end up with the final value. The second pass finds nothing to
        // clamp and writes.
        if (clamped != value)
            assign(property, clamped);
        else
            write(property, value);
        // Rows with a clamp end here, so a case for such a property in the switch below would not
        // run.
        return;
    }
    switch (property) {
    case Property::fallbackFontFamilies: {
        const QStringList families = TerminalFontResolver::normalizedFamilies(jsonToStringList(value));
        // Works like the clamp: a list that changes under normalizing is assigned once more in its
        // normal form, and only that form is written. This relies on normalizing a normalized list
        // changing nothing.
        if (QJsonArray::fromStringList(families) != value.toArray()) {
            assign(property, QJsonArray::fromStringList(families));
            return;
        }
        write(property, value);
        // Keeps the single-family key in step with the list. value(0) gives empty text for an
        // empty list, where at(0) would fail.
        m_defaults.setString(legacyFallbackFamilyKey, families.value(0));
        return;
    }
    case Property::aiProvider:
        // There is no write here, because the switch stores the provider itself before it looks at
        // model and address.
        applyAIProviderSwitch(previousProvider);
        return;
    case Property::appIcon:
        write(property, value);
        // appIcon() already returns the new choice, since m_values was updated at the top.
        AppIconManager::apply(appIcon());
        return;
    default:
        write(property, value);
        return;
    }
}

// The entry for callers that hold a property and an untyped value. False means that nothing
// changed and no signal was sent. True means the type was accepted; the value kept can still
// differ after clamping or normalizing.
bool TerminalPreferences::setValue(Property property, const QJsonValue &value)
{
    const Row &row = table().at(index(property));
    // Generic so that it takes both arrays and objects, whose iterators yield the values. An empty
    // container passes, so a list or dictionary can be cleared this way.
    const auto allStrings = [](const auto &values) {
        return std::all_of(values.begin(), values.end(), [](const QJsonValue &element) { return element.isString(); });
    };
    bool accepted = false;
    switch (row.kind) {
    case Kind::Text: accepted = value.isString(); break;
    case Kind::Enum: accepted = value.isString() && row.isRawValue(value.toString()); break;
    case Kind::Real: accepted = value.isDouble() && std::isfinite(value.toDouble()); break;
    // Accepts 3.0 but not 2.5: toInteger gives 0 for a number that is not whole or does not fit,
    // and 2.5 is not equal to 0.
    case Kind::Integer: accepted = value.isDouble() && value.toDouble() == double(value.toInteger()); break;
    case Kind::Bool: accepted = value.isBool(); break;
    case Kind::FamilyList: accepted = value.isArray() && allStrings(value.toArray()); break;
    case Kind::TextMap: accepted = value.isObject() && allStrings(value.toObject()); break;
    }
    if (!accepted)
        return false;
    // Rewrites an accepted integer in its qint64 form, so the clamp compares and the store
    // receives the same form that the typed setters produce.
    assign(property, row.kind == Kind::Integer ? QJsonValue(value.toInteger()) : value);
    return true;
}

// The typed setters for real numbers come through here, as assign itself has no such check. A
// refused number leaves the old value in place and sends no signal, and the caller is not told.
void TerminalPreferences::assignReal(Property property, double value)
{
    // JSON has no room for NaN or infinity, and no bound can be applied to them.
    if (!std::isfinite(value))
        return;
    assign(property, value);
}

// A model or base URL that was built in follows the provider; one the user typed stays.
void TerminalPreferences::applyAIProviderSwitch(AIProviderKind previous)
{
    // Runs after assign has updated the list, so the getter gives the new provider and the
    // argument the old one.
    const AIProviderKind provider = aiProvider();
    // Stored first, before the setters below run their own full assign with signals and writes;
    // the provider is then already saved when their listeners are called.
    write(Property::aiProvider, rawValue(provider));

    const QString model = aiModel().trimmed();
    // A model name the user typed passes none of the three tests and is kept. This check also runs
    // when the same provider is set again, whereas the address is then replaced only if it is
    // blank.
    if (model.isEmpty() || model == defaultModel(previous) || builtInDefaultModels().contains(model))
        setAiModel(defaultModel(provider));

    // A base URL never outlives its provider: the new provider's key must not go to the
    // address typed for the old one.
    if (provider != previous || aiBaseURL().trimmed().isEmpty())
        setAiBaseURL(defaultBaseURL(provider));
}

// Both limits are inclusive. The table reaches this through clampScrollback, so loading and
// assigning share the same bounds.
qint64 TerminalPreferences::clampedScrollbackLines(qint64 lines)
{
    return std::clamp(lines, minimumScrollbackLines, maximumScrollbackLines);
}

double TerminalPreferences::clampedFontSize(double points)
{
    // std::clamp would hand a NaN back unchanged, because its comparisons are all false, so
    // non-finite numbers have to be refused before a value gets this far.
    return std::clamp(points, minimumFontSize, maximumFontSize);
}

double TerminalPreferences::clampedSidebarExpandedWidth(double width)
{
    return std::clamp(width, minimumSidebarExpandedWidth, maximumSidebarExpandedWidth);
}

// Built from the current family, fallbacks and size on each call and not cached here. A caller
// that holds on to the font must ask again when one of the three changes; line height is not part
// of it.
QFont TerminalPreferences::terminalFont() const
{
    return TerminalFontResolver::font(fontFamily(), fallbackFontFamilies(), fontSize());
}

// Typed accessors over the table.

TerminalVisualSkin TerminalPreferences::skin() const { return fromRawValue<TerminalVisualSkin>(m_values[index(Property::skin)].toString()).value_or(TerminalVisualSkin{}); }
// Enumerations are held as their raw text, the same form as in the store. The getter converts back
// and uses the zero-valued enumerator if the text does not match.
void TerminalPreferences::setSkin(TerminalVisualSkin value) { assign(Property::skin, rawValue(value)); }

QString TerminalPreferences::fontFamily() const { return m_values[index(Property::fontFamily)].toString(); }
// The name is stored as given; whether such a font exists is not checked here.
void TerminalPreferences::setFontFamily(const QString &value) { assign(Property::fontFamily, value); }

QStringList TerminalPreferences::fallbackFontFamilies() const { return jsonToStringList(m_values[index(Property::fallbackFontFamilies)]); }
// The list is normalized in assign, so the getter may return a different list from the one passed
// in.
void TerminalPreferences::setFallbackFontFamilies(const QStringList &value) { assign(Property::fallbackFontFamilies, QJsonArray::fromStringList(value)); }

double TerminalPreferences::fontSize() const { return m_values[index(Property::fontSize)].toDouble(); }
// Passes two filters: assignReal drops non-finite numbers, then the row's clamp brings the rest
// within the bounds.
void TerminalPreferences::setFontSize(double value) { assignReal(Property::fontSize, value); }

double TerminalPreferences::lineHeight() const { return m_values[index(Property::lineHeight)].toDouble(); }
// This row has no clamp, so a finite number is kept as given and any range is up to the caller.
void TerminalPreferences::setLineHeight(double value) { assignReal(Property::lineHeight, value); }

bool TerminalPreferences::glassEnabled() const { return m_values[index(Property::glassEnabled)].toBool(); }
void TerminalPreferences::setGlassEnabled(bool value) { assign(Property::glassEnabled, value); }

GlassMaterial TerminalPreferences::glassMaterial() const { return fromRawValue<GlassMaterial>(m_values[index(Property::glassMaterial)].toString()).value_or(GlassMaterial{}); }
void TerminalPreferences::setGlassMaterial(GlassMaterial value) { assign(Property::glassMaterial, rawValue(value)); }

double TerminalPreferences::glassOpacity() const { return m_values[index(Property::glassOpacity)].toDouble(); }
// The opacity, tint and glow rows have no clamp either, so a caller that needs a certain range
// must apply it.
void TerminalPreferences::setGlassOpacity(double value) { assignReal(Property::glassOpacity, value); }

double TerminalPreferences::windowOpacity() const { return m_values[index(Property::windowOpacity)].toDouble(); }
void TerminalPreferences::setWindowOpacity(double value) { assignReal(Property::windowOpacity, value); }

double TerminalPreferences::terminalOpacity() const { return m_values[index(Property::terminalOpacity)].toDouble(); }
void TerminalPreferences::setTerminalOpacity(double value) { assignReal(Property::terminalOpacity, value); }

double TerminalPreferences::tintOpacity() const { return m_values[index(Property::tintOpacity)].toDouble(); }
void TerminalPreferences::setTintOpacity(double value) { assignReal(Property::tintOpacity, value); }

double TerminalPreferences::glow() const { return m_values[index(Property::glow)].toDouble(); }
void TerminalPreferences::setGlow(double value) { assignReal(Property::glow, value); }

bool TerminalPreferences::optionAsMeta() const { return m_values[index(Property::optionAsMeta)].toBool(); }
void TerminalPreferences::setOptionAsMeta(bool value) { assign(Property::optionAsMeta, value); }

bool TerminalPreferences::mouseReporting() const { return m_values[index(Property::mouseReporting)].toBool(); }
void TerminalPreferences::setMouseReporting(bool value) { assign(Property::mouseReporting, value); }

qint64 TerminalPreferences::scrollbackLines() const { return m_values[index(Property::scrollbackLines)].toInteger(); }
// Stays an integer all the way, and the row's clamp applies, so the getter can return a bound
// instead of the number passed.
void TerminalPreferences::setScrollbackLines(qint64 value) { assign(Property::scrollbackLines, value); }

qint64 TerminalPreferences::imageCacheMegabytes() const { return m_values[index(Property::imageCacheMegabytes)].toInteger(); }
void TerminalPreferences::setImageCacheMegabytes(qint64 value) { assign(Property::imageCacheMegabytes, value); }

bool TerminalPreferences::showsTabList() const { return m_values[index(Property::showsTabList)].toBool(); }
void TerminalPreferences::setShowsTabList(bool value) { assign(Property::showsTabList, value); }

double TerminalPreferences::sidebarExpandedWidth() const { return m_values[index(Property::sidebarExpandedWidth)].toDouble(); }
void TerminalPreferences::setSidebarExpandedWidth(double value) { assignReal(Property::sidebarExpandedWidth, value); }

TerminalCursorShape TerminalPreferences::cursorShape() const { return fromRawValue<TerminalCursorShape>(m_values[index(Property::cursorShape)].toString()).value_or(TerminalCursorShape{}); }
void TerminalPreferences::setCursorShape(TerminalCursorShape value) { assign(Property::cursorShape, rawValue(value)); }

bool TerminalPreferences::cursorBlink() const { return m_values[index(Property::cursorBlink)].toBool(); }
void TerminalPreferences::setCursorBlink(bool value) { assign(Property::cursorBlink, value); }

QMap<QString, QString> TerminalPreferences::appShortcutOverrides() const { return jsonToStringMap(m_values[index(Property::appShortcutOverrides)]); }
// Replaces the whole set of overrides; to change one, take the current map, edit it and pass it
// back.
void TerminalPreferences::setAppShortcutOverrides(const QMap<QString, QString> &value) { assign(Property::appShortcutOverrides, stringMapToJson(value)); }

QString TerminalPreferences::lineStartShortcut() const { return m_values[index(Property::lineStartShortcut)].toString(); }
// Stored as unparsed text in the form of the default "command+left". No check is made here that it
// describes a valid binding.
void TerminalPreferences::setLineStartShortcut(const QString &value) { assign(Property::lineStartShortcut, value); }

QString TerminalPreferences::lineEndShortcut() const { return m_values[index(Property::lineEndShortcut)].toString(); }
void TerminalPreferences::setLineEndShortcut(const QString &value) { assign(Property::lineEndShortcut, value); }

AICommandActivation TerminalPreferences::aiCommandActivation() const { return fromRawValue<AICommandActivation>(m_values[index(Property::aiCommandActivation)].toString()).value_or(AICommandActivation{}); }
void TerminalPreferences::setAiCommandActivation(AICommandActivation value) { assign(Property::aiCommandActivation, rawValue(value)); }

bool TerminalPreferences::confirmMultilinePaste() const { return m_values[index(Property::confirmMultilinePaste)].toBool(); }
void TerminalPreferences::setConfirmMultilinePaste(bool value) { assign(Property::confirmMultilinePaste, value); }

bool TerminalPreferences::confirmDangerousCommands() const { return m_values[index(Property::confirmDangerousCommands)].toBool(); }
void TerminalPreferences::setConfirmDangerousCommands(bool value) { assign(Property::confirmDangerousCommands, value); }

QString TerminalPreferences::customDangerousCommandRules() const { return m_values[index(Property::customDangerousCommandRules)].toString(); }
void TerminalPreferences::setCustomDangerousCommandRules(const QString &value) { assign(Property::customDangerousCommandRules, value); }

bool TerminalPreferences::notificationsEnabled() const { return m_values[index(Property::notificationsEnabled)].toBool(); }
// Changes this one switch only; the separate notification settings below keep their values while
// it is off.
void TerminalPreferences::setNotificationsEnabled(bool value) { assign(Property::notificationsEnabled, value); }

bool TerminalPreferences::showInactiveTabNotificationBadges() const { return m_values[index(Property::showInactiveTabNotificationBadges)].toBool(); }
void TerminalPreferences::setShowInactiveTabNotificationBadges(bool value) { assign(Property::showInactiveTabNotificationBadges, value); }

bool TerminalPreferences::notifyTerminalBell() const { return m_values[index(Property::notifyTerminalBell)].toBool(); }
void TerminalPreferences::setNotifyTerminalBell(bool value) { assign(Property::notifyTerminalBell, value); }

bool TerminalPreferences::notifyCommandFailures() const { return m_values[index(Property::notifyCommandFailures)].toBool(); }
void TerminalPreferences::setNotifyCommandFailures(bool value) { assign(Property::notifyCommandFailures, value); }

bool TerminalPreferences::notifyLongCommandCompletion() const { return m_values[index(Property::notifyLongCommandCompletion)].toBool(); }
void TerminalPreferences::setNotifyLongCommandCompletion(bool value) { assign(Property::notifyLongCommandCompletion, value); }

bool TerminalPreferences::notifyProcessExits() const { return m_values[index(Property::notifyProcessExits)].toBool(); }
// Off by default, unlike the switches for the bell, failures and long commands.
void TerminalPreferences::setNotifyProcessExits(bool value) { assign(Property::notifyProcessExits, value); }

double TerminalPreferences::longCommandNotificationThresholdSeconds() const { return m_values[index(Property::longCommandNotificationThresholdSeconds)].toDouble(); }
// The durations are real numbers of seconds, so fractions such as 2.5 are kept.
void TerminalPreferences::setLongCommandNotificationThresholdSeconds(double value) { assignReal(Property::longCommandNotificationThresholdSeconds, value); }

double TerminalPreferences::failureNotificationMinimumDurationSeconds() const { return m_values[index(Property::failureNotificationMinimumDurationSeconds)].toDouble(); }
void TerminalPreferences::setFailureNotificationMinimumDurationSeconds(double value) { assignReal(Property::failureNotificationMinimumDurationSeconds, value); }

double TerminalPreferences::notificationCooldownSeconds() const { return m_values[index(Property::notificationCooldownSeconds)].toDouble(); }
void TerminalPreferences::setNotificationCooldownSeconds(double value) { assignReal(Property::notificationCooldownSeconds, value); }

bool TerminalPreferences::includeCommandInNotifications() const { return m_values[index(Property::includeCommandInNotifications)].toBool(); }
void TerminalPreferences::setIncludeCommandInNotifications(bool value) { assign(Property::includeCommandInNotifications, value); }

bool TerminalPreferences::appleScriptInputEnabled() const { return m_values[index(Property::appleScriptInputEnabled)].toBool(); }
// Defaults to false, so a missing entry, or one that cannot be read as a boolean, leaves it off
// until it is set.
void TerminalPreferences::setAppleScriptInputEnabled(bool value) { assign(Property::appleScriptInputEnabled, value); }

bool TerminalPreferences::toolBridgeWritesEnabled() const { return m_values[index(Property::toolBridgeWritesEnabled)].toBool(); }
void TerminalPreferences::setToolBridgeWritesEnabled(bool value) { assign(Property::toolBridgeWritesEnabled, value); }

double TerminalPreferences::detachedPanelOpacity() const { return m_values[index(Property::detachedPanelOpacity)].toDouble(); }
void TerminalPreferences::setDetachedPanelOpacity(double value) { assignReal(Property::detachedPanelOpacity, value); }

AIProviderKind TerminalPreferences::aiProvider() const { return fromRawValue<AIProviderKind>(m_values[index(Property::aiProvider)].toString()).value_or(AIProviderKind{}); }
// Can also replace the model and the base URL. To set all three, set the provider first, or a new
// address set before it will be overwritten.
void TerminalPreferences::setAiProvider(AIProviderKind value) { assign(Property::aiProvider, rawValue(value)); }

QString TerminalPreferences::aiModel() const { return m_values[index(Property::aiModel)].toString(); }
// Kept with any surrounding spaces; the provider logic trims its own copy for comparing.
void TerminalPreferences::setAiModel(const QString &value) { assign(Property::aiModel, value); }

QString TerminalPreferences::aiBaseURL() const { return m_values[index(Property::aiBaseURL)].toString(); }
// Does not affect the provider, but the address lasts only until the provider next changes.
void TerminalPreferences::setAiBaseURL(const QString &value) { assign(Property::aiBaseURL, value); }

QString TerminalPreferences::aiCustomProviderName() const { return m_values[index(Property::aiCustomProviderName)].toString(); }
// Not touched by a provider switch, so the name is still there when the user returns to the custom
// provider.
void TerminalPreferences::setAiCustomProviderName(const QString &value) { assign(Property::aiCustomProviderName, value); }

AppIconChoice TerminalPreferences::appIcon() const { return fromRawValue<AppIconChoice>(m_values[index(Property::appIcon)].toString()).value_or(AppIconChoice{}); }
// Takes effect at once: assign stores the choice and then applies the icon.
void TerminalPreferences::setAppIcon(AppIconChoice value) { assign(Property::appIcon, rawValue(value)); }

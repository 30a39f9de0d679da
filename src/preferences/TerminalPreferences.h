#pragma once

#include "preferences/AICommandActivation.h"
#include "preferences/AIProviderKind.h"
#include "preferences/AppIconChoice.h"
#include "preferences/GlassMaterial.h"
#include "preferences/TerminalAppShortcutAction.h"
#include "preferences/TerminalCursorShape.h"
#include "preferences/TerminalGraphicsPolicy.h"
#include "preferences/TerminalLineNavigationAction.h"
#include "preferences/TerminalVisualSkin.h"

#include <QFont>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

class UserDefaults;

// The application's one settings object. Every setting is loaded from the user defaults when
// the object is made and written back under its own key on every assignment; there is no save
// step. One property table (key, kind, default) drives loading, assignment and writing; the
// typed accessors below sit on top of it.
//
// Observers: willChange() comes before any property changes, then the property's own signal
// and propertyChanged() with the property, for every assignment (also of the current value).
class TerminalPreferences : public QObject
{
    Q_OBJECT

public:
    enum class Property {
        skin,
        fontFamily,
        fallbackFontFamilies,
        fontSize,
        lineHeight,
        glassEnabled,
        glassMaterial,
        glassOpacity,
        windowOpacity,
        terminalOpacity,
        tintOpacity,
        glow,
        optionAsMeta,
        mouseReporting,
        scrollbackLines,
        imageCacheMegabytes,
        showsTabList,
        sidebarExpandedWidth,
        cursorShape,
        cursorBlink,
        appShortcutOverrides,
        lineStartShortcut,
        lineEndShortcut,
        aiCommandActivation,
        confirmMultilinePaste,
        confirmDangerousCommands,
        customDangerousCommandRules,
        notificationsEnabled,
        showInactiveTabNotificationBadges,
        notifyTerminalBell,
        notifyCommandFailures,
        notifyLongCommandCompletion,
        notifyProcessExits,
        longCommandNotificationThresholdSeconds,
        failureNotificationMinimumDurationSeconds,
        notificationCooldownSeconds,
        includeCommandInNotifications,
        appleScriptInputEnabled,
        toolBridgeWritesEnabled,
        detachedPanelOpacity,
        aiProvider,
        aiModel,
        aiBaseURL,
        aiCustomProviderName,
        appIcon
    };
    Q_ENUM(Property)

    static constexpr qint64 minimumScrollbackLines = 500;
    static constexpr qint64 defaultScrollbackLines = 3000;
    static constexpr qint64 maximumScrollbackLines = 20000;
    static constexpr qint64 minimumImageCacheMegabytes = TerminalGraphicsPolicy::minimumImageCacheMegabytes;
    static constexpr qint64 defaultImageCacheMegabytes = TerminalGraphicsPolicy::defaultImageCacheMegabytes;
    static constexpr qint64 maximumImageCacheMegabytes = TerminalGraphicsPolicy::maximumImageCacheMegabytes;
    static constexpr qint64 imageCacheMegabytesStep = TerminalGraphicsPolicy::imageCacheMegabytesStep;
    static constexpr double defaultSidebarExpandedWidth = 220;
    // A size outside these leaves the terminal blank or unreadable (a stored 0 or 1e308).
    static constexpr double minimumFontSize = 6;
    static constexpr double maximumFontSize = 72;
    static constexpr double minimumSidebarExpandedWidth = 220;
    static constexpr double maximumSidebarExpandedWidth = 420;
    static constexpr int maximumFallbackFontFamilies = 8;

    // Loads every setting from `defaults`, which must outlive the object.
    explicit TerminalPreferences(UserDefaults &defaults, QObject *parent = nullptr);

    // The user-defaults key of a property.
    static QString key(Property property);
    // Every property in table order.
    static QList<Property> allProperties();
    // A property's value in its stored form (raw value texts for enumerations).
    QJsonValue value(Property property) const { return m_values.at(index(property)); }
    // Assigns a value in stored form through the property's own rules (bounds, cleaning,
    // applying the icon), as its typed setter does; a value of the wrong type, an unknown raw
    // value or a number that is not finite is refused with false. Settings controls bound to
    // a property by its key write through this.
    bool setValue(Property property, const QJsonValue &value);

    TerminalVisualSkin skin() const;
    void setSkin(TerminalVisualSkin value);
    QString fontFamily() const;
    void setFontFamily(const QString &value);
    QStringList fallbackFontFamilies() const;
    void setFallbackFontFamilies(const QStringList &value);
    double fontSize() const;
    void setFontSize(double value);
    double lineHeight() const;
    void setLineHeight(double value);
    bool glassEnabled() const;
    void setGlassEnabled(bool value);
    GlassMaterial glassMaterial() const;
    void setGlassMaterial(GlassMaterial value);
    double glassOpacity() const;
    void setGlassOpacity(double value);
    double windowOpacity() const;
    void setWindowOpacity(double value);
    double terminalOpacity() const;
    void setTerminalOpacity(double value);
    double tintOpacity() const;
    void setTintOpacity(double value);
    double glow() const;
    void setGlow(double value);
    bool optionAsMeta() const;
    void setOptionAsMeta(bool value);
    bool mouseReporting() const;
    void setMouseReporting(bool value);
    qint64 scrollbackLines() const;
    void setScrollbackLines(qint64 value);
    qint64 imageCacheMegabytes() const;
    void setImageCacheMegabytes(qint64 value);
    bool showsTabList() const;
    void setShowsTabList(bool value);
    double sidebarExpandedWidth() const;
    void setSidebarExpandedWidth(double value);
    TerminalCursorShape cursorShape() const;
    void setCursorShape(TerminalCursorShape value);
    bool cursorBlink() const;
    void setCursorBlink(bool value);
    QMap<QString, QString> appShortcutOverrides() const;
    void setAppShortcutOverrides(const QMap<QString, QString> &value);
    QString lineStartShortcut() const;
    void setLineStartShortcut(const QString &value);
    QString lineEndShortcut() const;
    void setLineEndShortcut(const QString &value);
    AICommandActivation aiCommandActivation() const;
    void setAiCommandActivation(AICommandActivation value);
    bool confirmMultilinePaste() const;
    void setConfirmMultilinePaste(bool value);
    bool confirmDangerousCommands() const;
    void setConfirmDangerousCommands(bool value);
    QString customDangerousCommandRules() const;
    void setCustomDangerousCommandRules(const QString &value);
    bool notificationsEnabled() const;
    void setNotificationsEnabled(bool value);
    bool showInactiveTabNotificationBadges() const;
    void setShowInactiveTabNotificationBadges(bool value);
    bool notifyTerminalBell() const;
    void setNotifyTerminalBell(bool value);
    bool notifyCommandFailures() const;
    void setNotifyCommandFailures(bool value);
    bool notifyLongCommandCompletion() const;
    void setNotifyLongCommandCompletion(bool value);
    bool notifyProcessExits() const;
    void setNotifyProcessExits(bool value);
    double longCommandNotificationThresholdSeconds() const;
    void setLongCommandNotificationThresholdSeconds(double value);
    double failureNotificationMinimumDurationSeconds() const;
    void setFailureNotificationMinimumDurationSeconds(double value);
    double notificationCooldownSeconds() const;
    void setNotificationCooldownSeconds(double value);
    bool includeCommandInNotifications() const;
    void setIncludeCommandInNotifications(bool value);
    bool appleScriptInputEnabled() const;
    void setAppleScriptInputEnabled(bool value);
    bool toolBridgeWritesEnabled() const;
    void setToolBridgeWritesEnabled(bool value);
    double detachedPanelOpacity() const;
    void setDetachedPanelOpacity(double value);
    AIProviderKind aiProvider() const;
    void setAiProvider(AIProviderKind value);
    QString aiModel() const;
    void setAiModel(const QString &value);
    QString aiBaseURL() const;
    void setAiBaseURL(const QString &value);
    QString aiCustomProviderName() const;
    void setAiCustomProviderName(const QString &value);
    AppIconChoice appIcon() const;
    void setAppIcon(AppIconChoice value);

    static qint64 clampedScrollbackLines(qint64 lines);
    static double clampedFontSize(double points);
    static double clampedSidebarExpandedWidth(double width);

    // The terminal's font from the family, fallback families and size; made on each call.
    QFont terminalFont() const;

    // Key assignment: one binding text never triggers two actions.
    // The override of the action when there is one (even an empty one), else its default.
    QString appShortcutBinding(TerminalAppShortcutAction action) const;
    // Gives the binding to the action, taking it from every other action first.
    void setAppShortcutBinding(const QString &binding, TerminalAppShortcutAction action);
    // Gives the binding to a line action, taking it from the app actions and the other line action.
    void setLineNavigationBinding(const QString &binding, TerminalLineNavigationAction action);
    // Default app bindings, line bindings that collide with them emptied, double Control for the assistant.
    void resetShortcuts();
    // Whether the two line bindings are pressed with the same keys (only stored settings
    // written by hand or by an older version can hold this).
    bool lineNavigationBindingsConflict() const;

    // The chosen provider's name: the trimmed custom name for a custom provider that has one.
    QString aiProviderDisplayName() const;
    // The API key of the chosen provider, kept in the keyring (never in the defaults). A key
    // found only under the legacy service is moved to the current item on first read.
    QString aiAPIKey() const;
    bool hasAIAPIKey() const;
    // Stores the key of the chosen provider, writing the new item before anything is removed;
    // a blank key removes the current and the legacy item. True when a key reads back.
    bool saveAIAPIKey(const QString &key);
    // Removes the chosen provider's current and legacy item.
    void deleteAIAPIKey();
    // The keyring service and account of a provider's key.
    static QString aiCredentialService();
    static QString aiCredentialAccount(AIProviderKind provider);

signals:
    void willChange();
    // After every save or delete of the AI key, whatever the outcome.
    void aiAPIKeyChanged();
    void propertyChanged(TerminalPreferences::Property property);
    void skinChanged();
    void fontFamilyChanged();
    void fallbackFontFamiliesChanged();
    void fontSizeChanged();
    void lineHeightChanged();
    void glassEnabledChanged();
    void glassMaterialChanged();
    void glassOpacityChanged();
    void windowOpacityChanged();
    void terminalOpacityChanged();
    void tintOpacityChanged();
    void glowChanged();
    void optionAsMetaChanged();
    void mouseReportingChanged();
    void scrollbackLinesChanged();
    void imageCacheMegabytesChanged();
    void showsTabListChanged();
    void sidebarExpandedWidthChanged();
    void cursorShapeChanged();
    void cursorBlinkChanged();
    void appShortcutOverridesChanged();
    void lineStartShortcutChanged();
    void lineEndShortcutChanged();
    void aiCommandActivationChanged();
    void confirmMultilinePasteChanged();
    void confirmDangerousCommandsChanged();
    void customDangerousCommandRulesChanged();
    void notificationsEnabledChanged();
    void showInactiveTabNotificationBadgesChanged();
    void notifyTerminalBellChanged();
    void notifyCommandFailuresChanged();
    void notifyLongCommandCompletionChanged();
    void notifyProcessExitsChanged();
    void longCommandNotificationThresholdSecondsChanged();
    void failureNotificationMinimumDurationSecondsChanged();
    void notificationCooldownSecondsChanged();
    void includeCommandInNotificationsChanged();
    void appleScriptInputEnabledChanged();
    void toolBridgeWritesEnabledChanged();
    void detachedPanelOpacityChanged();
    void aiProviderChanged();
    void aiModelChanged();
    void aiBaseURLChanged();
    void aiCustomProviderNameChanged();
    void appIconChanged();

private:
    enum class Kind;
    struct Row;
    static const QList<Row> &table();
    static qsizetype index(Property property) { return static_cast<qsizetype>(property); }

    void load();
    QJsonValue loadValue(const Row &row) const;
    void repairAIDefaults();
    void assign(Property property, const QJsonValue &value);
    void assignReal(Property property, double value);
    void write(Property property, const QJsonValue &value);
    void applyAIProviderSwitch(AIProviderKind previous);

    UserDefaults &m_defaults;
    QList<QJsonValue> m_values;
};

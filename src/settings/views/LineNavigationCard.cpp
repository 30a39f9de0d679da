/*
 * Puts two shortcut recorders on a card with a restore link and a conflict warning. The recorders
 * read and write the preferences through the callbacks they are given, so the card never handles a
 * recorded key itself. It listens to the change signals of both shortcuts and asks the preferences
 * whether they conflict, which covers recording and restoring alike.
 */
#include "settings/views/LineNavigationCard.h"

#include "platform/L10n.h"
#include "preferences/TerminalKeyBinding.h"
#include "preferences/TerminalPreferences.h"
#include "settings/views/SettingsLabel.h"
#include "settings/views/SettingsLinkButton.h"
#include "settings/views/ShortcutRecorderRow.h"
#include "settings/views/SymbolLabel.h"

#include <QHBoxLayout>

namespace {

// Makes one recorder row for either end of the line. The callbacks keep a reference to the
// preferences, which must therefore outlive the row, and a copy of the action.
ShortcutRecorderRow *lineRow(const QString &titleKey, TerminalLineNavigationAction action, TerminalPreferences &preferences)
{
    return new ShortcutRecorderRow(
        L10n::string(titleKey), preferences,
        [&preferences, action] {
            // Reading needs this choice because each end has its own getter, while the setter
            // takes the action as an argument. An action other than lineStart reads the line end
            // shortcut.
            return action == TerminalLineNavigationAction::lineStart ? preferences.lineStartShortcut()
                                                                     : preferences.lineEndShortcut();
        },
        [&preferences, action](const QString &text) { preferences.setLineNavigationBinding(text, action); });
}

}  // namespace

LineNavigationCard::LineNavigationCard(TerminalPreferences &preferences, QWidget *parent)
    : SettingsCard(preferences, 1.0, 8, 10, 8, parent)
    , m_preferences(preferences)
    , m_lineStart(lineRow(QStringLiteral("settings.line_navigation.line_start"), TerminalLineNavigationAction::lineStart,
                          preferences))
    , m_lineEnd(lineRow(QStringLiteral("settings.line_navigation.line_end"), TerminalLineNavigationAction::lineEnd,
                        preferences))
    , m_restore(new SettingsLinkButton(L10n::string(QStringLiteral("settings.line_navigation.restore_defaults")), preferences))
    , m_conflict(new SymbolLabel(QStringLiteral("exclamationmark.triangle"),
                                 L10n::string(QStringLiteral("settings.line_navigation.conflict")), TextStyle::caption2,
                                 preferences, SettingsLabel::Tone::warning))
{
    m_lineStart->setObjectName(QStringLiteral("lineStart"));
    m_lineEnd->setObjectName(QStringLiteral("lineEnd"));
    auto *header = new QHBoxLayout;
    header->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.line_navigation.title")),
                                        TextStyle::caption, preferences, SettingsLabel::Tone::primary, QFont::DemiBold));
    header->addStretch(1);
    header->addWidget(m_restore);
    column()->addLayout(header);
    auto *description = new SettingsLabel(L10n::string(QStringLiteral("settings.line_navigation.description")),
                                          TextStyle::caption2, preferences, SettingsLabel::Tone::secondary);
    description->setWordWrap(true);
    column()->addWidget(description);
    column()->addWidget(m_lineStart);
    column()->addWidget(m_lineEnd);
    column()->addWidget(m_conflict);

    connect(m_restore, &QPushButton::clicked, this, [this] {
        // The two ends are written one after the other, so they may clash for a moment: if the
        // line end was stored on the default keys of the line start, the first write makes both
        // equal. The second write's change signal brings the warning up to date again.
        m_preferences.setLineNavigationBinding(TerminalKeyBinding::defaultLineStart().storageValue(),
                                               TerminalLineNavigationAction::lineStart);
        m_preferences.setLineNavigationBinding(TerminalKeyBinding::defaultLineEnd().storageValue(),
                                               TerminalLineNavigationAction::lineEnd);
    });
    connect(&preferences, &TerminalPreferences::lineStartShortcutChanged, this, &LineNavigationCard::refreshConflict);
    connect(&preferences, &TerminalPreferences::lineEndShortcutChanged, this, &LineNavigationCard::refreshConflict);
    // The stored keys may already conflict when the card opens, so the warning is set once by
    // hand. It has to be in the column by then, because showing a widget without a parent would
    // open it as a window of its own.
    refreshConflict();
}

// isHidden() tells whether the warning itself was hidden. isVisible() would also be false while
// the card or its window is not on screen, and so would miss a conflict.
bool LineNavigationCard::showsConflict() const { return !m_conflict->isHidden(); }

void LineNavigationCard::refreshConflict() { m_conflict->setVisible(m_preferences.lineNavigationBindingsConflict()); }

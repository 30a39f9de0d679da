/*
 * Builds a card with one recorder row per app shortcut action, followed by a picker for how the AI
 * command is activated. Rows and picker work directly on the preferences, so the card needs no
 * refresh step of its own. The rows come from the list of enum cases and are also kept in m_rows
 * by action.
 */
#include "settings/views/PrimaryShortcutsCard.h"

#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "settings/views/SettingsChoicePicker.h"
#include "settings/views/SettingsDivider.h"
#include "settings/views/SettingsLabel.h"
#include "settings/views/SettingsLinkButton.h"
#include "settings/views/ShortcutRecorderRow.h"

#include <QHBoxLayout>

namespace {

// Makes a small secondary text that wraps, so a long translation grows in height and does not
// widen the card.
SettingsLabel *help(const QString &key, TerminalPreferences &preferences)
{
    auto *label = new SettingsLabel(L10n::string(key), TextStyle::caption2, preferences, SettingsLabel::Tone::secondary);
    label->setWordWrap(true);
    return label;
}

}  // namespace

PrimaryShortcutsCard::PrimaryShortcutsCard(TerminalPreferences &preferences, QWidget *parent)
    : SettingsCard(preferences, 1.0, 8, 10, 8, parent)
    , m_restore(new SettingsLinkButton(L10n::string(QStringLiteral("settings.primary_shortcuts.restore_defaults")), preferences))
{
    auto *header = new QHBoxLayout;
    header->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.primary_shortcuts.title")),
                                        TextStyle::caption, preferences, SettingsLabel::Tone::primary, QFont::DemiBold));
    header->addStretch(1);
    header->addWidget(m_restore);
    column()->addLayout(header);
    column()->addWidget(help(QStringLiteral("settings.primary_shortcuts.description"), preferences));
    // The rows stand in the order of allCases(), so a new action gets its row here without a
    // change to the loop, as long as titleKey() and rawValue() know it.
    for (const TerminalAppShortcutAction action : allCases<TerminalAppShortcutAction>()) {
        auto *row = new ShortcutRecorderRow(
            L10n::string(titleKey(action)), preferences,
            [&preferences, action] { return preferences.appShortcutBinding(action); },
            [&preferences, action](const QString &text) { preferences.setAppShortcutBinding(text, action); });
        // The raw value is a name free of translation, so a row can be found by it in whatever
        // language the title is shown.
        row->setObjectName(rawValue(action));
        column()->addWidget(row);
        m_rows.insert(action, row);
    }
    column()->addWidget(new SettingsDivider(Qt::Horizontal, preferences));

    QList<SettingsChoicePicker::Choice> activations;
    // Each choice pairs the raw value of the activation with its translated title.
    for (const AICommandActivation activation : allCases<AICommandActivation>())
        activations.append({rawValue(activation), L10n::string(settingsTitleKey(activation))});
    m_activation = new SettingsChoicePicker(SettingsChoicePicker::Style::popUp, activations, preferences,
                                            TerminalPreferences::Property::aiCommandActivation);
    // The fixed width keeps the picker the same size whichever title is chosen and however long
    // its translations are.
    m_activation->setFixedWidth(150);
    auto *activationRow = new QHBoxLayout;
    activationRow->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.ai_command.activation.title")),
                                               TextStyle::subheadline, preferences));
    activationRow->addStretch(1);
    activationRow->addWidget(m_activation);
    column()->addLayout(activationRow);
    column()->addWidget(help(QStringLiteral("settings.ai_command.activation.help"), preferences));
    column()->addWidget(help(QStringLiteral("settings.primary_shortcuts.reserved_help"), preferences));

    // The reset goes straight to the preferences, and nothing here touches the rows afterwards;
    // they have to pick up the new bindings from the preferences themselves.
    connect(m_restore, &QPushButton::clicked, &preferences, &TerminalPreferences::resetShortcuts);
}

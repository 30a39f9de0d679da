/*
 * Edits the user's own rules as plain text and keeps the editor and the preferences in step both
 * ways. Typing writes the whole text to the preferences on each change; a change signal from the
 * preferences comes back through refresh(), which replaces the text only if it differs. The
 * m_refreshing flag keeps such a replacement from being written back. Skin changes take a separate
 * path that leaves the text alone.
 */
#include "settings/views/CustomDangerousRulesEditor.h"

#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "settings/views/SettingsLabel.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

CustomDangerousRulesEditor::CustomDangerousRulesEditor(TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_editor(new QPlainTextEdit)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.custom_dangerous_rules")), TextStyle::caption,
                                        preferences, SettingsLabel::Tone::primary, QFont::DemiBold));
    auto *help = new SettingsLabel(L10n::string(QStringLiteral("settings.custom_dangerous_rules.help")),
                                   TextStyle::caption2, preferences, SettingsLabel::Tone::secondary);
    help->setWordWrap(true);
    column->addWidget(help);
    m_editor->setObjectName(TerminalPreferences::key(TerminalPreferences::Property::customDangerousCommandRules));
    m_editor->setAccessibleName(L10n::string(QStringLiteral("settings.custom_dangerous_rules")));
    m_editor->setFont(TextStyles::monospacedFont(TextStyle::caption));
    m_editor->setMinimumHeight(82);
    m_editor->setMaximumHeight(110);
    // Long rules scroll sideways instead of wrapping, so a line on screen is a line of the text.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves the focus on, so keyboard users can leave the editor; it can't be used to type a
    // tab character.
    m_editor->setTabChangesFocus(true);
    column->addWidget(m_editor);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            m_preferences.setCustomDangerousCommandRules(m_editor->toPlainText());
    });
    connect(&preferences, &TerminalPreferences::customDangerousCommandRulesChanged, this, &CustomDangerousRulesEditor::refresh);
    // Refreshing on this signal too updates the enabled state when the confirmation is switched on
    // or off.
    connect(&preferences, &TerminalPreferences::confirmDangerousCommandsChanged, this, &CustomDangerousRulesEditor::refresh);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &CustomDangerousRulesEditor::applySkin);
    refresh();
    applySkin();
}

void CustomDangerousRulesEditor::refresh()
{
    // Disabling this widget disables the editor inside it as well, which brings the :disabled text
    // colour from applySkin() into play.
    setEnabled(m_preferences.confirmDangerousCommands());
    const QString rules = m_preferences.customDangerousCommandRules();
    // After a keystroke the stored text normally equals the editor's, and returning here matters:
    // setPlainText() would move the cursor to the start and clear the undo history while the user
    // types.
    if (m_editor->toPlainText() == rules)
        return;
    // setPlainText() emits textChanged before it returns, so the flag has to be set around the
    // call for the lambda to see it.
    m_refreshing = true;
    m_editor->setPlainText(rules);
    m_refreshing = false;
}

void CustomDangerousRulesEditor::applySkin()
{
    const TerminalVisualSkin skin = m_preferences.skin();
    m_editor->setPalette(TerminalSkinPalette::palette(skin));
    // The style sheet draws the rounded box, so it also names the fill and the text colour
    // (a style sheet's box ignores the palette's base colour).
    const QColor fill = TerminalSkinPalette::opaque(skin, TerminalSkin::controlFill(skin));
    const QColor hairline = TerminalSkinPalette::opaque(skin, TerminalSkin::hairline(skin));
    // QColor::name() writes #RRGGBB and drops the alpha, which is why the fill and the hairline go
    // through opaque() first.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                           "border-radius: 7px; padding: 4px; }"
                                           "QPlainTextEdit:disabled { color: %4; }")
                                .arg(fill.name(), TerminalSkinPalette::text(skin).name(), hairline.name(),
                                     TerminalSkinPalette::tertiaryText(skin).name()));
}

/*
 * Stacks rows from the top of a margin-free column and builds the texts and dividers that derived
 * pages put there. Text given by key is localized here, and new rows go through the column, which
 * makes them children of the page.
 */
#include "settings/views/SettingsPage.h"

#include "platform/L10n.h"
#include "settings/views/SettingsDivider.h"

SettingsPage::SettingsPage(TerminalPreferences &preferences, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    m_column->setAlignment(Qt::AlignTop);
}

SettingsLabel *SettingsPage::addHeadline(const QString &key)
{
    return add(new SettingsLabel(L10n::string(key), TextStyle::headline, m_preferences));
}

SettingsLabel *SettingsPage::helpText(const QString &text, TextStyle style) const
{
    // The label has no parent yet: a caller that doesn't go through addHelp must place it in a
    // layout.
    auto *label = new SettingsLabel(text, style, m_preferences, SettingsLabel::Tone::secondary);
    label->setWordWrap(true);
    return label;
}

SettingsLabel *SettingsPage::addHelp(const QString &key, TextStyle style) { return add(helpText(L10n::string(key), style)); }

void SettingsPage::addDivider(int space)
{
    m_column->addSpacing(space);
    m_column->addWidget(new SettingsDivider(Qt::Horizontal, m_preferences));
    m_column->addSpacing(space);
}

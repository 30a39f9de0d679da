#include "settings/views/ToolsPage.h"

#include "preferences/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "settings/views/SettingsCard.h"
#include "settings/views/SettingsToggle.h"
#include "settings/views/SymbolLabel.h"

using Property = TerminalPreferences::Property;

ToolsPage::ToolsPage(TerminalPreferences &preferences, QWidget *parent) : SettingsPage(preferences, 12, parent)
{
    addHeadline(QStringLiteral("settings.tools"));
    addHelp(QStringLiteral("settings.tools.summary"));

    auto *access = new SettingsCard(preferences, 0.7, 9, 10, 8);
    access->column()->addWidget(new SymbolLabel(QStringLiteral("lock.shield"),
                                                L10n::string(QStringLiteral("settings.tools.access_control")),
                                                TextStyle::subheadline, preferences, SettingsLabel::Tone::primary,
                                                QFont::DemiBold));
    access->column()->addWidget(new SettingsToggle(L10n::string(QStringLiteral("settings.tools.allow_paired_writes")),
                                                   preferences, Property::toolBridgeWritesEnabled));
    access->column()->addWidget(helpText(L10n::string(QStringLiteral("settings.tools.allow_paired_writes_desc"))));
    add(access);

    addDivider(4);
    add(new SettingsToggle(L10n::string(QStringLiteral("settings.tools.applescript_input")), preferences,
                           Property::appleScriptInputEnabled));
    addHelp(QStringLiteral("settings.tools.applescript_input_desc"));
}

/*
 * Fills the typography settings page once, in its constructor: a headline, two font editors, two
 * sliders and a footer, in the order they are added. Both editors and both sliders receive the
 * same preferences object, and the page keeps no state of its own.
 */
#include "settings/views/TypographyPage.h"

#include "platform/L10n.h"
#include "settings/views/FallbackFontListEditor.h"
#include "settings/views/FontFamilyPicker.h"
#include "settings/views/SliderRow.h"

using Property = TerminalPreferences::Property;

TypographyPage::TypographyPage(TerminalPreferences &preferences, QWidget *parent) : SettingsPage(preferences, 12, parent)
{
    addHeadline(QStringLiteral("settings.fonts"));
    add(new FontFamilyPicker(L10n::string(QStringLiteral("settings.primary_font")), preferences));
    add(new FallbackFontListEditor(L10n::string(QStringLiteral("settings.fallback_font")), preferences));
    add(new SliderRow(L10n::string(QStringLiteral("settings.font_size")), preferences, Property::fontSize, 9, 28,
                      QStringLiteral("%.0f pt"), 1));
    // Two decimals keep small steps visible: 1.2 reads "1.20x".
    add(new SliderRow(L10n::string(QStringLiteral("settings.line_height")), preferences, Property::lineHeight, 0.9, 1.6,
                      QStringLiteral("%.2fx"), 1));
    addHelp(QStringLiteral("settings.footer"));
}

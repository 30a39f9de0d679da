/*
 * Lays out the glass settings as toggles, sliders and a material picker, each given the
 * preferences and the property it edits. The page itself looks after what depends on two outside
 * facts, the glass switch and a running compositor. refreshEnabledControls() reads both and sets
 * the note and the two dependent controls; it runs at the end of construction, when the switch
 * changes and at each showing.
 */
#include "settings/views/GlassPage.h"

#include "platform/DesktopCompositor.h"
#include "platform/L10n.h"
#include "settings/views/SettingsChoicePicker.h"
#include "settings/views/SettingsToggle.h"
#include "settings/views/SliderRow.h"

using Property = TerminalPreferences::Property;

namespace {

// A printf-style format without decimals, where the doubled sign prints one percent sign: 20 gives
// "20%".
QString percent() { return QStringLiteral("%.0f%%"); }

}  // namespace

GlassPage::GlassPage(TerminalPreferences &preferences, QWidget *parent) : SettingsPage(preferences, 12, parent)
{
    auto *glass = add(new SettingsToggle(L10n::string(QStringLiteral("settings.glass_enabled")), preferences,
                                         Property::glassEnabled));
    glass->setFont(TextStyles::font(TextStyle::headline));
    addHelp(QStringLiteral("settings.transparency_help"));
    // The note is always created and then shown or hidden by refreshEnabledControls(), so its
    // place in the column stays fixed.
    m_compositorNote = addHelp(QStringLiteral("settings.glass.no_compositor"));
    m_compositorNote->setObjectName(QStringLiteral("glassCompositorNote"));
    add(new SliderRow(L10n::string(QStringLiteral("settings.window_opacity")), preferences, Property::windowOpacity, 0.2,
                      1.0, percent(), 100));
    add(new SliderRow(L10n::string(QStringLiteral("settings.terminal_opacity")), preferences, Property::terminalOpacity,
                      0.1, 1.0, percent(), 100));

    // The title and the picker share one container, so that disabling it greys both in a single
    // call.
    m_material = new QWidget;
    auto *materialColumn = new QVBoxLayout(m_material);
    materialColumn->setContentsMargins(0, 0, 0, 0);
    materialColumn->setSpacing(6);
    materialColumn->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.glass_material")),
                                                TextStyle::subheadline, preferences, SettingsLabel::Tone::primary,
                                                QFont::Medium));
    QList<SettingsChoicePicker::Choice> materials;
    // Each choice pairs the raw value of the material with the name the user reads.
    for (const GlassMaterial material : allCases<GlassMaterial>())
        materials.append({rawValue(material), displayName(material)});
    materialColumn->addWidget(
        new SettingsChoicePicker(SettingsChoicePicker::Style::segmented, materials, preferences, Property::glassMaterial));
    add(m_material);
    m_glassOpacity = add(new SliderRow(L10n::string(QStringLiteral("settings.glass_opacity")), preferences,
                                       Property::glassOpacity, 0.2, 1.0, percent(), 100));
    add(new SliderRow(L10n::string(QStringLiteral("settings.tint_opacity")), preferences, Property::tintOpacity, 0.0, 0.45,
                      percent(), 100));
    add(new SliderRow(L10n::string(QStringLiteral("settings.glow")), preferences, Property::glow, 0.0, 0.6, percent(), 100));
    // Glow is kept with the settings, but no look has been defined for it: rather than a slider
    // that silently changes nothing, the page says so under it.
    addHelp(QStringLiteral("settings.glow.no_effect"))->setObjectName(QStringLiteral("glassGlowNote"));

    connect(&preferences, &TerminalPreferences::glassEnabledChanged, this, &GlassPage::refreshEnabledControls);
    // This must stay after the controls are made: it uses m_compositorNote, m_material and
    // m_glassOpacity, which have no value before they are assigned above.
    refreshEnabledControls();
}

void GlassPage::showEvent(QShowEvent *event)
{
    SettingsPage::showEvent(event);
    // A compositor may have started or stopped since the page was last shown.
    refreshEnabledControls();
}

void GlassPage::refreshEnabledControls()
{
    const bool enabled = preferences().glassEnabled();
    const bool compositor = DesktopCompositor::isActive();
    m_compositorNote->setVisible(!compositor);
    m_material->setEnabled(enabled);
    // The opacity needs both conditions, while the material needs only the switch: with glass on
    // and no compositor, the material can still be chosen but the opacity slider is disabled.
    m_glassOpacity->setEnabled(enabled && compositor);
}

/*
 * Binds one preference to either a pop-up menu or a row of joined buttons. A user's choice is
 * written to the preferences, and the control is set from the stored value whenever that property
 * is reported changed. Only one of m_menu and m_segments is created, and the other stays null,
 * which is how the remaining methods tell the styles apart.
 */
#include "settings/views/SettingsChoicePicker.h"

#include "preferences/views/TerminalSkinPalette.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

SettingsChoicePicker::SettingsChoicePicker(Style style, QList<Choice> choices, TerminalPreferences &preferences,
                                           TerminalPreferences::Property property, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_property(property)
    , m_choices(std::move(choices))
{
    setObjectName(TerminalPreferences::key(property));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (style == Style::popUp) {
        m_menu = new QComboBox;
        // The raw value travels as item data, so the shown title can be translated freely. The
        // loop reads m_choices because the parameter has been moved from.
        for (const Choice &choice : m_choices)
            m_menu->addItem(choice.title, choice.rawValue);
        // activated comes from the user's choice only, not from setCurrentIndex(), so refresh()
        // cannot cause another write. The segments' clicked signal likewise ignores setChecked().
        connect(m_menu, &QComboBox::activated, this,
                [this](int index) { choose(m_menu->itemData(index).toString()); });
        row->addWidget(m_menu);
    } else {
        row->setSpacing(0);
        m_segments = new QButtonGroup(this);
        m_segments->setExclusive(true);
        for (const Choice &choice : m_choices) {
            auto *segment = new QPushButton(choice.title);
            segment->setObjectName(choice.rawValue);
            segment->setCheckable(true);
            segment->setAutoDefault(false);
            m_segments->addButton(segment);
            row->addWidget(segment, 1);
            connect(segment, &QPushButton::clicked, this, [this, raw = choice.rawValue] { choose(raw); });
        }
    }
    connect(&preferences, &TerminalPreferences::propertyChanged, this, [this](TerminalPreferences::Property changed) {
        if (changed == m_property)
            refresh();
    });
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SettingsChoicePicker::applySkin);
    refresh();
    applySkin();
}

void SettingsChoicePicker::applySkin()
{
    if (!m_segments)
        return;
    // Segments of one control: joined boxes, the chosen one filled with the accent.
    const TerminalVisualSkin skin = m_preferences.skin();
    // The colours go into the style sheet through name(), which drops alpha, so translucent skin
    // colours are made opaque first.
    const QColor control = TerminalSkinPalette::opaque(skin, TerminalSkin::controlFill(skin));
    const QColor hairline = TerminalSkinPalette::opaque(skin, TerminalSkin::hairline(skin));
    const QColor accent = TerminalSkin::accent(skin);
    const QList<QAbstractButton *> buttons = m_segments->buttons();
    // Only the outer corners are rounded. With three segments the left and right radii are 6 and
    // 0, then 0 and 0, then 0 and 6; a lone segment gets 6 on both sides. This relies on the group
    // keeping its buttons in the order they were added.
    for (qsizetype index = 0; index < buttons.size(); ++index) {
        const bool first = index == 0;
        const bool last = index + 1 == buttons.size();
        buttons[index]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 3px 8px; "
                           "border-top-left-radius: %5px; border-bottom-left-radius: %5px; "
                           "border-top-right-radius: %6px; border-bottom-right-radius: %6px; }"
                           "QPushButton:checked { background: %4; color: white; border-color: %4; }"
                           "QPushButton:disabled { color: %7; }")
                .arg(control.name(), TerminalSkinPalette::text(skin).name(), hairline.name(), accent.name(),
                     QString::number(first ? 6 : 0), QString::number(last ? 6 : 0),
                     TerminalSkinPalette::tertiaryText(skin).name()));
    }
}

// Null in the pop-up style and for a raw value that has no segment.
QAbstractButton *SettingsChoicePicker::segment(const QString &rawValue) const
{
    if (!m_segments)
        return nullptr;
    for (QAbstractButton *button : m_segments->buttons()) {
        if (button->objectName() == rawValue)
            return button;
    }
    return nullptr;
}

void SettingsChoicePicker::choose(const QString &rawValue) { m_preferences.setValue(m_property, rawValue); }

void SettingsChoicePicker::refresh()
{
    const QString current = m_preferences.value(m_property).toString();
    // findData() gives -1 for a stored value that is not among the choices, which leaves the menu
    // with nothing selected.
    if (m_menu)
        m_menu->setCurrentIndex(m_menu->findData(current));
    if (m_segments) {
        // An exclusive group refuses to uncheck its checked button. Going from the first segment
        // to the second, the first call has no effect, and checking the second then releases the
        // first.
        for (QAbstractButton *button : m_segments->buttons())
            button->setChecked(button->objectName() == current);
    }
}

/*
 * Builds the behaviour page from top to bottom in its constructor; the order of the add() calls is
 * the order of the page. The controls get the preferences and, where they edit a single value, the
 * property to edit, so the page keeps no state and copies no values back. The two numeric settings
 * share stepperBlock(), which puts a title, a stepper, a note and a help text together.
 */
#include "settings/views/BehaviorPage.h"

#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "settings/views/CustomDangerousRulesEditor.h"
#include "settings/views/LineNavigationCard.h"
#include "settings/views/PrimaryShortcutsCard.h"
#include "settings/views/RecommendationBlacklistManagerView.h"
#include "settings/views/SettingsChoicePicker.h"
#include "settings/views/SettingsStepper.h"
#include "settings/views/SettingsToggle.h"

#include <QHBoxLayout>

using Property = TerminalPreferences::Property;

BehaviorPage::BehaviorPage(TerminalPreferences &preferences, QWidget *parent) : SettingsPage(preferences, 10, parent)
{
    // Shortens the rows that are only a switch: the localized label and the property are all that
    // differ between them. It captures by reference, which is fine because it is only called
    // inside this constructor.
    const auto toggle = [&](const char *key, Property property) {
        add(new SettingsToggle(L10n::string(QString::fromLatin1(key)), preferences, property));
    };
    addHeadline(QStringLiteral("settings.behavior"));
    toggle(L10n::key("settings.show_tab_list"), Property::showsTabList);
    toggle(L10n::key("settings.option_as_meta"), Property::optionAsMeta);
    toggle(L10n::key("settings.mouse_reporting"), Property::mouseReporting);

    // This label becomes the caption under the block's title; the scrollback block below passes
    // nullptr and has none.
    auto *protocols = new SettingsLabel(L10n::string(QStringLiteral("settings.inline_images.protocols")), TextStyle::caption2,
                                        preferences, SettingsLabel::Tone::secondary);
    protocols->setMonospaced(true);
    // The stepper and the help text take their limits from the same constants, so the range the
    // user reads is the range handed to the control. The help text gets the default, the minimum
    // and the maximum in that order, and its localized placeholders must match.
    add(stepperBlock(QStringLiteral("settings.inline_images"), protocols,
                     new SettingsStepper(preferences, Property::imageCacheMegabytes,
                                         int(TerminalPreferences::minimumImageCacheMegabytes),
                                         int(TerminalPreferences::maximumImageCacheMegabytes),
                                         int(TerminalPreferences::imageCacheMegabytesStep),
                                         QStringLiteral("settings.inline_images.cache_value")),
                     L10n::format(QStringLiteral("settings.inline_images.help"),
                                  TerminalPreferences::defaultImageCacheMegabytes,
                                  TerminalPreferences::minimumImageCacheMegabytes,
                                  TerminalPreferences::maximumImageCacheMegabytes)));
    add(stepperBlock(QStringLiteral("settings.scrollback_lines"), nullptr,
                     new SettingsStepper(preferences, Property::scrollbackLines,
                                         int(TerminalPreferences::minimumScrollbackLines),
                                         int(TerminalPreferences::maximumScrollbackLines), 500,
                                         QStringLiteral("settings.scrollback_lines.value")),
                     L10n::format(QStringLiteral("settings.scrollback_lines.help"),
                                  TerminalPreferences::defaultScrollbackLines,
                                  TerminalPreferences::minimumScrollbackLines,
                                  TerminalPreferences::maximumScrollbackLines)));

    add(new PrimaryShortcutsCard(preferences));
    add(new LineNavigationCard(preferences));
    toggle(L10n::key("settings.confirm_multiline_paste"), Property::confirmMultilinePaste);
    toggle(L10n::key("settings.confirm_dangerous_commands"), Property::confirmDangerousCommands);
    add(new CustomDangerousRulesEditor(preferences));

    QList<SettingsChoicePicker::Choice> shapes;
    // Each choice pairs the raw value with the name shown to the user, in the order of allCases().
    for (const TerminalCursorShape shape : allCases<TerminalCursorShape>())
        shapes.append({rawValue(shape), displayName(shape)});
    auto *shapeRow = new QWidget;
    auto *shapeLine = new QHBoxLayout(shapeRow);
    shapeLine->setContentsMargins(0, 4, 0, 0);
    shapeLine->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.cursor_shape")), TextStyle::body, preferences));
    shapeLine->addStretch(1);
    auto *shapePicker =
        new SettingsChoicePicker(SettingsChoicePicker::Style::segmented, shapes, preferences, Property::cursorShape);
    // With the width fixed, the stretch before the picker takes up the spare room and keeps it at
    // the right edge.
    shapePicker->setFixedWidth(240);
    shapeLine->addWidget(shapePicker);
    add(shapeRow);
    toggle(L10n::key("settings.cursor_blink"), Property::cursorBlink);
    addDivider(4);
    add(new RecommendationBlacklistManagerView(preferences));
}

// The stepper and the optional caption arrive without a parent; adding the finished line to the
// column, which already belongs to the block, makes the block their parent. The caller then only
// has to place the returned block.
QWidget *BehaviorPage::stepperBlock(const QString &titleKey, QWidget *caption, SettingsStepper *stepper, const QString &help)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new SettingsLabel(L10n::string(titleKey), TextStyle::body, preferences()));
    if (caption)
        titles->addWidget(caption);
    line->addLayout(titles);
    line->addStretch(1);
    line->addWidget(stepper);
    column->addLayout(line);
    // What became of a number typed outside the range, until the next entry or step.
    auto *note = new SettingsLabel(QString(), TextStyle::caption2, preferences(), SettingsLabel::Tone::warning);
    // Derived from the stepper's object name, so the notes of the two blocks can be told apart as
    // long as the steppers' names differ.
    note->setObjectName(stepper->objectName() + QStringLiteral(".note"));
    note->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the help text sits directly below the
    // stepper line until there is something to say.
    note->hide();
    // The note is the connection's context object, so the connection ends when the note is
    // destroyed and the captured pointer is not used after that. An empty text hides the note
    // again.
    connect(stepper, &SettingsStepper::entryNoted, note, [note](const QString &text) {
        note->setText(text);
        note->setVisible(!text.isEmpty());
    });
    column->addWidget(note);
    column->addWidget(helpText(help, TextStyle::caption2));
    return block;
}

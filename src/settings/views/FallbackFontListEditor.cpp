/*
 * Shows the stored fallback list as rows and turns a click in a row into a whole new list. Control
 * runs in a circle: a menu or button has FontFamilyChoices work out the changed list, write() puts
 * it in the preferences, and their change signal runs rebuild(), which drops the old rows and
 * makes new ones. The rows keep no copy of the list, just the index they were built with, so a row
 * is good only until the next rebuild.
 */
#include "settings/views/FallbackFontListEditor.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalFontResolver.h"
#include "preferences/TerminalPreferences.h"
#include "settings/FontFamilyChoices.h"
#include "settings/views/SettingsLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace {

QToolButton *symbolButton(const QString &symbol, const QString &tooltipKey)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(symbol));
    button->setToolTip(L10n::string(tooltipKey));
    button->setAccessibleName(L10n::string(tooltipKey));
    return button;
}

}  // namespace

FallbackFontListEditor::FallbackFontListEditor(const QString &title, TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_empty(new SettingsLabel(L10n::string(QStringLiteral("settings.fallback_font.empty")), TextStyle::caption,
                                preferences, SettingsLabel::Tone::secondary))
    , m_rowsLayout(new QVBoxLayout)
    , m_add(new QPushButton(Icons::icon(QStringLiteral("plus")), L10n::string(QStringLiteral("settings.fallback_font.add"))))
{
    setObjectName(TerminalPreferences::key(TerminalPreferences::Property::fallbackFontFamilies));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SettingsLabel(title, TextStyle::subheadline, preferences, SettingsLabel::Tone::primary, QFont::Medium));
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    column->addLayout(m_rowsLayout);
    m_add->setFlat(true);
    column->addWidget(m_add, 0, Qt::AlignLeft);
    // The list is read from the preferences at the click, not when the button was made, so the new
    // family joins the list as it stands then.
    connect(m_add, &QPushButton::clicked, this, [this] {
        write(FontFamilyChoices::addingFamily(m_preferences.fallbackFontFamilies(),
                                              TerminalFontResolver::availableFontFamilies()));
    });
    connect(&preferences, &TerminalPreferences::fallbackFontFamiliesChanged, this, &FallbackFontListEditor::rebuild);
    // What stands in for a family that is not installed depends on the primary font.
    connect(&preferences, &TerminalPreferences::fontFamilyChanged, this, &FallbackFontListEditor::rebuild);
    rebuild();
}

void FallbackFontListEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // No signal connected here tells of fonts being installed or removed, so each showing reads
    // the installed families again.
    rebuild();
}

void FallbackFontListEditor::write(const std::optional<QStringList> &families)
{
    // An empty optional means there is nothing to change and leaves the preferences alone. An
    // optional that holds an empty list is still written.
    if (families)
        m_preferences.setFallbackFontFamilies(*families);
}

void FallbackFontListEditor::rebuild()
{
    // The rows go later: a row's own button or menu may be what asked for the rebuild.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        // deleteLater() leaves the row alive until control is back in the event loop, so it is
        // hidden now; otherwise it could show among the new rows.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt() hands the layout item to the caller. Deleting the item frees just the item, not
        // the widget it held.
        delete item;
    }
    // These pointers lead to rows about to be deleted. Whoever called rows() before a rebuild has
    // to call it again afterwards.
    m_rows.clear();

    const QStringList families = m_preferences.fallbackFontFamilies();
    const QStringList installed = TerminalFontResolver::availableFontFamilies();
    const QString standIn = TerminalFontResolver::cjkFallbackFamily(m_preferences.fontFamily());
    for (qsizetype index = 0; index < families.size(); ++index) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *position = new SettingsLabel(QString::number(index + 1), TextStyle::caption, m_preferences,
                                           SettingsLabel::Tone::secondary);
        position->setFixedWidth(16);
        position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(position);

        auto *menu = new QComboBox;
        menu->setAccessibleName(families.at(index));
        menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        for (const QString &family : FontFamilyChoices::rowMenuFamilies(families, index, installed)) {
            // Case is ignored: a stored "noto sans" counts as installed when the system lists
            // "Noto Sans".
            const bool installedFamily = installed.contains(family, Qt::CaseInsensitive);
            // The visible text may carry the not-installed wording, so the plain family name
            // travels as item data, which the handler below stores.
            menu->addItem(installedFamily ? family
                                          : L10n::format(QStringLiteral("settings.font.not_installed_item"), family, standIn),
                          family);
        }
        // MatchFixedString ignores case, as the installed check does. If nothing matched,
        // findData() would give -1 and the menu would show no choice.
        menu->setCurrentIndex(menu->findData(families.at(index), Qt::UserRole, Qt::MatchFixedString));
        // activated comes from the user's choice and not from setCurrentIndex() above, so filling
        // a row writes nothing. The index is captured by value because the loop variable is gone
        // by then.
        connect(menu, &QComboBox::activated, this, [this, menu, index](int chosen) {
            write(FontFamilyChoices::replacingFamily(m_preferences.fallbackFontFamilies(), index,
                                                     menu->itemData(chosen).toString()));
        });
        row->addWidget(menu, 1);

        Row buttons{menu, symbolButton(QStringLiteral("chevron.up"), QStringLiteral("settings.fallback_font.move_up")),
                    symbolButton(QStringLiteral("chevron.down"), QStringLiteral("settings.fallback_font.move_down")),
                    symbolButton(QStringLiteral("minus.circle"), QStringLiteral("settings.fallback_font.remove"))};
        buttons.moveUp->setEnabled(index > 0);
        // With three families, the row at index 2 cannot move down, as 2 + 1 < 3 is false; the row
        // at index 0 cannot move up. A single family can do neither.
        buttons.moveDown->setEnabled(index + 1 < families.size());
        connect(buttons.moveUp, &QToolButton::clicked, this, [this, index] {
            write(FontFamilyChoices::movingFamilyUp(m_preferences.fallbackFontFamilies(), index));
        });
        connect(buttons.moveDown, &QToolButton::clicked, this, [this, index] {
            write(FontFamilyChoices::movingFamilyDown(m_preferences.fallbackFontFamilies(), index));
        });
        connect(buttons.remove, &QToolButton::clicked, this, [this, index] {
            write(FontFamilyChoices::removingFamily(m_preferences.fallbackFontFamilies(), index));
        });
        row->addWidget(buttons.moveUp);
        row->addWidget(buttons.moveDown);
        row->addWidget(buttons.remove);
        m_rowsLayout->addWidget(line);
        m_rows.append(buttons);
    }
    m_empty->setVisible(families.isEmpty());
    m_add->setEnabled(FontFamilyChoices::canAddFamily(families, installed));
}

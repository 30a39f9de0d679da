/*
 * Fills a menu with font families and a caption with the family drawn, both worked out afresh by
 * refresh(). A choice in the menu goes to the preferences alone; their change signal then brings
 * it back through refresh(), so menu and caption follow the stored value whoever changed it. Each
 * item carries its plain family name as data, and that name is what gets stored and looked up, not
 * the visible title.
 */
#include "settings/views/FontFamilyPicker.h"

#include "platform/L10n.h"
#include "preferences/TerminalFontResolver.h"
#include "preferences/TerminalPreferences.h"
#include "settings/FontFamilyChoices.h"
#include "settings/views/SettingsLabel.h"

#include <QComboBox>
#include <QVBoxLayout>

FontFamilyPicker::FontFamilyPicker(const QString &title, TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_menu(new QComboBox)
    , m_caption(new SettingsLabel(QString(), TextStyle::caption, preferences, SettingsLabel::Tone::secondary))
{
    setObjectName(TerminalPreferences::key(TerminalPreferences::Property::fontFamily));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SettingsLabel(title, TextStyle::subheadline, preferences, SettingsLabel::Tone::primary, QFont::Medium));
    m_menu->setAccessibleName(title);
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    column->addWidget(m_menu);
    column->addWidget(m_caption);
    // Listening to activated rather than currentIndexChanged matters: refresh() clears and refills
    // the menu, which moves the current index, and that must not be stored as a choice.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        m_preferences.setFontFamily(m_menu->itemData(index).toString());
    });
    connect(&preferences, &TerminalPreferences::fontFamilyChanged, this, &FontFamilyPicker::refresh);
    refresh();
}

QString FontFamilyPicker::caption() const { return m_caption->text(); }

QStringList FontFamilyPicker::menuFamilies() const
{
    QStringList families;
    for (int index = 0; index < m_menu->count(); ++index) {
        // A separator counts as an item of the menu but has no data, so it is left out here.
        if (!m_menu->itemData(index).isNull())
            families.append(m_menu->itemData(index).toString());
    }
    return families;
}

void FontFamilyPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fonts installed while the window was closed appear when it shows again.
    refresh();
}

void FontFamilyPicker::refresh()
{
    const QString selection = m_preferences.fontFamily();
    const QStringList installed = TerminalFontResolver::availableFontFamilies();
    const QStringList families =
        FontFamilyChoices::primaryMenuFamilies(selection, installed, &TerminalFontResolver::isMonospaced);
    // An empty selection is not missing; it skips the lookup of the drawn family too and ends in
    // an empty caption.
    const bool missing = !selection.isEmpty() && !TerminalFontResolver::isInstalled(selection);
    // The family really drawn: a stand-in for one that is not installed, the family a name like
    // "Monospace" stands for.
    const QString drawn = selection.isEmpty() ? selection : TerminalFontResolver::drawnFamily(selection);

    m_menu->clear();
    bool wasMonospaced = true;
    for (const QString &family : families) {
        const bool isInstalledFamily = installed.contains(family);
        const bool monospaced = isInstalledFamily && TerminalFontResolver::isMonospaced(family);
        // A separator goes where installed families turn from monospaced to proportional: for two
        // monospaced families and then a proportional one, it lands before the third. A family
        // that is not installed leaves wasMonospaced as it was, and the count check keeps a
        // separator off the top of the menu.
        if (isInstalledFamily && wasMonospaced && !monospaced && m_menu->count() > 0)
            m_menu->insertSeparator(m_menu->count());
        if (isInstalledFamily)
            wasMonospaced = monospaced;
        // A name can be absent from the installed list and yet accepted by isInstalled(); it is
        // then shown plain, without the not-installed wording.
        const QString title = isInstalledFamily || !missing
                                  ? family
                                  : L10n::format(QStringLiteral("settings.font.not_installed_item"), family, drawn);
        m_menu->addItem(title, family);
    }
    m_menu->setCurrentIndex(m_menu->findData(selection));
    // The order of the tests matters, since a missing family usually differs from the drawn one as
    // well. Case is ignored in the second test, so a mere difference in spelling such as "noto
    // sans" and "Noto Sans" shows the plain name.
    if (missing)
        m_caption->setText(L10n::format(QStringLiteral("settings.primary_font.drawn_instead"), drawn, selection));
    else if (drawn.compare(selection, Qt::CaseInsensitive) != 0)
        m_caption->setText(L10n::format(QStringLiteral("settings.primary_font.drawn_with"), selection, drawn));
    else
        m_caption->setText(selection);
}

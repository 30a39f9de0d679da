/*
 * Shows a search field over a scrolling list of page groups and keeps both in step with the
 * navigation object, which holds the query and the selected tab. Typing sends the query to the
 * navigation, whose change signal comes back and rebuilds the list; a click on a row sets the
 * selected tab there, and its signal moves the highlight. The rows are thus a view of the
 * navigation's state and are thrown away at each rebuild. Colours baked into icons and the field's
 * palette are renewed separately when the skin changes.
 */
#include "settings/views/SettingsSidebar.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "settings/SettingsNavigation.h"
#include "settings/views/SettingsLabel.h"
#include "settings/views/SettingsTabRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace {

// The search field's rounded box: the skin's control fill inside a hairline.
class SearchBox : public QWidget
{
public:
    explicit SearchBox(TerminalPreferences &preferences) : m_preferences(preferences) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const TerminalVisualSkin skin = m_preferences.skin();
        RoundedPanel::paintPlate(painter, rect(), 8, TerminalSkin::controlFill(skin), TerminalSkin::hairline(skin));
    }

private:
    TerminalPreferences &m_preferences;
};

}  // namespace

SettingsSidebar::SettingsSidebar(SettingsNavigation &navigation, TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_preferences(preferences)
    , m_searchBox(new SearchBox(preferences))
    , m_search(new QLineEdit)
    , m_clear(new QToolButton)
    , m_list(new QVBoxLayout)
    , m_noResults(new SettingsLabel(L10n::string(QStringLiteral("settings.search.no_results")), TextStyle::caption,
                                    preferences, SettingsLabel::Tone::secondary))
{
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(9, 7, 9, 7);
    searchRow->setSpacing(7);
    auto *glass = new QLabel;
    glass->setObjectName(QStringLiteral("magnifyingglass"));
    searchRow->addWidget(glass);
    m_search->setFrame(false);
    m_search->setPlaceholderText(L10n::string(QStringLiteral("settings.search.placeholder")));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchRow->addWidget(m_search, 1);
    m_clear->setAutoRaise(true);
    // Without focus of its own, a click on the clear button leaves the cursor in the search field.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setAccessibleName(L10n::string(QStringLiteral("action.clear")));
    m_clear->setToolTip(m_clear->accessibleName());
    m_clear->setCursor(Qt::ArrowCursor);
    searchRow->addWidget(m_clear);
    column->addWidget(m_searchBox);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(12);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    // The groups have a layout of their own, so a rebuild can empty it completely without touching
    // the no-results label and the stretch below it.
    listColumn->addLayout(m_list);
    m_noResults->setAlignment(Qt::AlignCenter);
    m_noResults->setContentsMargins(0, 20, 0, 20);
    listColumn->addWidget(m_noResults);
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    connect(m_search, &QLineEdit::textChanged, &m_navigation, &SettingsNavigation::setSearchQuery);
    // Clearing goes through the field's textChanged signal, so it takes the same path to the
    // navigation as typing.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    connect(&m_navigation, &SettingsNavigation::searchQueryChanged, this, [this](const QString &query) {
        // A query that came from typing is already in the field. Setting it again would move the
        // cursor to the end in the middle of an edit, so the text is replaced just when the query
        // was changed elsewhere.
        if (m_search->text() != query)
            m_search->setText(query);
        rebuild();
    });
    connect(&m_navigation, &SettingsNavigation::selectedTabChanged, this, &SettingsSidebar::refreshSelection);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SettingsSidebar::applySkin);
    // The navigation may already hold a query. An empty one changes nothing in the field and so
    // emits no signal, which is why the list is built explicitly afterwards.
    m_search->setText(m_navigation.searchQuery());
    rebuild();
    applySkin();
}

// The titles are returned as shown, localized and in capitals.
QStringList SettingsSidebar::groupTitles() const
{
    QStringList titles;
    for (const SettingsLabel *title : m_groupTitles)
        titles << title->text();
    return titles;
}

// Asks for the label's own hidden flag, because isVisible would also be false while the window
// itself isn't shown.
bool SettingsSidebar::showsNoResults() const { return !m_noResults->isHidden(); }

void SettingsSidebar::rebuild()
{
    // takeAt hands over the layout item but not its widget, so both are deleted here; it returns
    // null once the layout is empty, which ends the loop. Deleting a group also deletes the title
    // and rows inside it, so the two lists must be cleared before anything reads them, and row
    // pointers obtained earlier from rows() are no longer valid.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    m_groupTitles.clear();
    for (const SettingsNavigation::Section &section : m_navigation.sections()) {
        auto *group = new QWidget;
        auto *groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(4);
        auto *title = new SettingsLabel(L10n::string(titleKey(section.group)).toUpper(), TextStyle::caption2,
                                        m_preferences, SettingsLabel::Tone::secondary, QFont::DemiBold);
        title->setContentsMargins(8, 0, 8, 0);
        groupColumn->addWidget(title);
        m_groupTitles.append(title);
        for (const SettingsTab tab : section.tabs) {
            auto *row = new SettingsTabRow(tab, m_preferences);
            // The click changes the navigation and not the row; the highlight follows through
            // selectedTabChanged.
            connect(row, &SettingsTabRow::clicked, this, [this, tab] { m_navigation.setSelectedTab(tab); });
            groupColumn->addWidget(row);
            m_rows.append(row);
        }
        m_list->addWidget(group);
    }
    // Rows are counted, not groups, so a section without tabs would still leave the message
    // showing.
    m_noResults->setVisible(m_rows.isEmpty());
    m_clear->setVisible(!m_search->text().isEmpty());
    // New rows start unselected, so the highlight has to be put back after each rebuild.
    refreshSelection();
}

void SettingsSidebar::refreshSelection()
{
    for (SettingsTabRow *row : m_rows)
        row->setSelectedRow(row->tab() == m_navigation.selectedTab());
}

void SettingsSidebar::applySkin()
{
    const QColor secondary = TerminalSkinPalette::secondaryText(m_preferences.skin());
    // The magnifier isn't kept in a field and is found by its object name. Its pixmap has the
    // colour drawn in, so it is made again for each skin; at a device pixel ratio of 2, the 14 by
    // 14 point size asks for 28 by 28 pixels.
    if (auto *glass = m_searchBox->findChild<QLabel *>(QStringLiteral("magnifyingglass")))
        glass->setPixmap(Icons::icon(QStringLiteral("magnifyingglass"), secondary).pixmap(QSize(14, 14), devicePixelRatioF()));
    m_clear->setIcon(Icons::icon(QStringLiteral("xmark.circle.fill"), secondary));
    // The field lies on the box's own fill.
    QPalette palette = TerminalSkinPalette::palette(m_preferences.skin());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(palette);
    // The box doesn't listen for skin changes itself, so it has to be told to repaint.
    m_searchBox->update();
}

/*
 * Shows two lists of blacklisted entries, paths and commands, each with a header, its rows and a
 * text for when it is empty. Data flows one way: a remove button calls the blacklist, whose
 * changed signal makes rebuild() replace the rows of both lists. Showing the view asks the
 * blacklist to reload. The rows themselves hold the shown entries in their object names, and the
 * accessors read them back from there.
 */
#include "settings/views/RecommendationBlacklistManagerView.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/OutsideText.h"
#include "settings/RecommendationBlacklist.h"
#include "settings/views/SettingsCard.h"
#include "settings/views/MiddleElidedLabel.h"
#include "settings/views/SettingsLabel.h"

#include <QHBoxLayout>
#include <QToolButton>

RecommendationBlacklistManagerView::RecommendationBlacklistManagerView(TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_blacklist(new RecommendationBlacklist(this))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_column->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.blacklist.title")), TextStyle::caption,
                                          preferences, SettingsLabel::Tone::primary, QFont::DemiBold));
    auto *help = new SettingsLabel(L10n::string(QStringLiteral("settings.blacklist.help")), TextStyle::caption2,
                                   preferences, SettingsLabel::Tone::secondary);
    help->setWordWrap(true);
    m_column->addWidget(help);
    // addSection() appends to m_column, so the order of these calls is the order on screen, and
    // both sections must exist before rebuild() fills them.
    m_paths = addSection(QStringLiteral("settings.blacklist.paths"), QStringLiteral("settings.blacklist.empty_paths"));
    m_commands =
        addSection(QStringLiteral("settings.blacklist.commands"), QStringLiteral("settings.blacklist.empty_commands"));
    connect(m_blacklist, &RecommendationBlacklist::changed, this, &RecommendationBlacklistManagerView::rebuild);
    // The signal reports later changes only; this call fills the lists for the first time and
    // settles whether the empty texts show.
    rebuild();
}

RecommendationBlacklistManagerView::Section RecommendationBlacklistManagerView::addSection(const QString &headerKey,
                                                                                             const QString &emptyKey)
{
    auto *section = new QVBoxLayout;
    section->setSpacing(4);
    section->addWidget(new SettingsLabel(L10n::string(headerKey), TextStyle::caption2, m_preferences,
                                         SettingsLabel::Tone::secondary, QFont::DemiBold));
    // The rows get a layout of their own, apart from the header and the empty text, so fill() can
    // take out everything in it without touching those two.
    auto *rows = new QVBoxLayout;
    rows->setSpacing(4);
    section->addLayout(rows);
    auto *empty = new SettingsLabel(L10n::string(emptyKey), TextStyle::caption2, m_preferences, SettingsLabel::Tone::tertiary);
    section->addWidget(empty);
    // The widgets added so far have no parent; joining the section to the view's column gives them
    // one.
    m_column->addLayout(section);
    return {rows, empty};
}

void RecommendationBlacklistManagerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Picks up changes made while the view was hidden. The rows are not touched here: they are
    // replaced only when the blacklist emits changed.
    m_blacklist->reload();
}

QStringList RecommendationBlacklistManagerView::shownPaths() const { return entriesOf(m_paths); }

QStringList RecommendationBlacklistManagerView::shownCommands() const { return entriesOf(m_commands); }

QStringList RecommendationBlacklistManagerView::entriesOf(const Section &section)
{
    QStringList entries;
    // Works on the layout and not on child widgets, because rows already taken out can remain
    // children until their deferred deletion. Each item here is a row widget, as fill() adds
    // nothing else.
    for (int index = 0; index < section.rows->count(); ++index)
        entries << section.rows->itemAt(index)->widget()->objectName();
    return entries;
}

void RecommendationBlacklistManagerView::rebuild()
{
    fill(m_paths, m_blacklist->paths(), &RecommendationBlacklist::removePath);
    fill(m_commands, m_blacklist->commands(), &RecommendationBlacklist::removeCommand);
}

// Replaces all rows of one section. `remove` is the blacklist method that its buttons call, which
// lets paths and commands share this code.
void RecommendationBlacklistManagerView::fill(const Section &section, const QStringList &entries,
                                              void (RecommendationBlacklist::*remove)(const QString &))
{
    // Rows go later: a row's own button may be what asked for the rebuild.
    while (QLayoutItem *item = section.rows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const QString &entry : entries) {
        auto *row = new SettingsCard(m_preferences, 1.0, 6, 0, 8);
        // Keeps the full entry for entriesOf(), since the label may show it shortened in the
        // middle.
        row->setObjectName(entry);
        row->column()->setContentsMargins(8, 4, 8, 4);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *text = new MiddleElidedLabel(entry, TextStyle::caption, m_preferences);
        text->setMonospaced(true);
        text->setToolTip(OutsideText::toolTip(entry));
        line->addWidget(text, 1);
        auto *button = new QToolButton;
        button->setAutoRaise(true);
        button->setIcon(Icons::icon(QStringLiteral("xmark.circle.fill"),
                                    SettingsLabel::color(SettingsLabel::Tone::secondary, m_preferences)));
        button->setToolTip(L10n::string(QStringLiteral("settings.blacklist.remove")));
        button->setAccessibleName(button->toolTip());
        // The entry is captured by value because the list it comes from is gone by the time of a
        // click. The row is not removed here; it goes when the blacklist signals the change.
        connect(button, &QToolButton::clicked, this, [this, entry, remove] { (m_blacklist->*remove)(entry); });
        line->addWidget(button);
        row->column()->addLayout(line);
        section.rows->addWidget(row);
    }
    // With no entries the loop above adds nothing and the empty text stands in for the rows; a
    // single entry hides it.
    section.empty->setVisible(entries.isEmpty());
}

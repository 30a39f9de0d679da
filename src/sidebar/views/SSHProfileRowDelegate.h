#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "sidebar/views/SidebarCountBadge.h"
#include "sidebar/views/SymbolPixmapCache.h"
#include "ssh/TerminalEnvironmentKind.h"

#include <QStyledItemDelegate>

#include <optional>

class SSHProfileListModel;

// Draws the rows of the SSH profile list without a widget per row. A group header: a chevron,
// the group's name and the number of its profiles in a capsule. A profile: the route symbol,
// then three lines (the favourite star or the recent-use clock with the name; the
// destination; the tags with the health, forward and environment badges at the end), and the
// menu button. Names and destinations that do not fit lose their middle, so the end that
// tells similar hosts apart stays; each part's help shows it whole.
class SSHProfileRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Space under every row, as between the rows of a column.
    static constexpr int rowGap = 6;

    SSHProfileRowDelegate(const SSHProfileListModel &model, TerminalVisualSkin skin, QObject *parent = nullptr);

    void setSkin(TerminalVisualSkin skin);

    // Where the parts of a profile row lie inside the row's rectangle, and what they show.
    struct ProfileLayout {
        QRect card;
        QRect route;
        QRect status;
        QRect name;
        QRect destination;
        QRect tags;
        QRect menu;
        QRect environment;
        QList<std::pair<QRect, SidebarCountBadge>> badges;
        QString statusSymbol;
        QString shownName;
        QString shownDestination;
        QString shownTags;
    };
    ProfileLayout profileLayout(const QRect &rowRect, const QModelIndex &index) const;
    int rowHeight(const QModelIndex &index) const;
    int headerHeight() const;
    int profileHeight() const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    void paintHeader(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintProfile(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QString helpAt(const QRect &rowRect, const QModelIndex &index, const QPoint &point) const;

    // The two heights, for the application's font they were measured with: the list asks
    // for every row's height whenever its rows change.
    struct Heights {
        QFont font;
        int header = 0;
        int profile = 0;
    };
    const Heights &heights() const;

    const SSHProfileListModel &m_model;
    TerminalVisualSkin m_skin;
    mutable SymbolPixmapCache m_symbols;
    mutable std::optional<Heights> m_heights;
};

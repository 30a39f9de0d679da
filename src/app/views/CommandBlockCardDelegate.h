#pragma once

#include "app/views/CommandBlockCard.h"

#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class CommandBlockListModel;
class HistorySearchResultCard;

// Draws the inspector's rows as their cards without a widget per row: one hidden card of each
// kind is filled with a row's content and drawn where the row lies; row heights and the drawn
// cards of recent rows are kept per row revision and width, so scrolling or a change of one
// row draws and measures only that. A live card (a real widget with working buttons and selectable text) is made on
// request as the row's editor; its buttons are reported with the row's block.
class CommandBlockCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Space around the cards: 12 at the edges of the list, 8 between cards.
    static constexpr int edge = 12;
    static constexpr int gap = 8;

    CommandBlockCardDelegate(CommandBlockListModel &model, QList<CommandBlockCard::Action> actions,
                             QWidget *view);
    ~CommandBlockCardDelegate() override;

    void setSkin(TerminalVisualSkin skin);
    // Where the card of a row lies inside the row's rectangle.
    static QRect cardRect(const QRect &rowRect, int row);
    // The hidden card filled with the row's content as it is drawn now; null for a stale row.
    QWidget *drawnCard(const QModelIndex &index) const { return stamp(index, cardWidth()); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // A row that came alive under a resting pointer: the help the list is asked for is that of
    // the live card's part under the pointer (its button).
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void cardAction(const TerminalCommandBlock &block, CommandBlockCard::Action action) const;
    void copyHistorySnippet() const;

private:
    // The hidden card filled with the row's content, sized to `width`; null for a stale row.
    QWidget *stamp(const QModelIndex &index, int width) const;
    int cardWidth() const;

    CommandBlockListModel &m_model;
    QList<CommandBlockCard::Action> m_actions;
    QWidget *m_view;
    TerminalVisualSkin m_skin = TerminalVisualSkin::seaSalt;
    CommandBlockCard *m_blockStamp = nullptr;
    HistorySearchResultCard *m_historyStamp = nullptr;
    // Card heights by row revision, for the width they were measured at.
    mutable QHash<quint64, std::pair<int, int>> m_heights;
    // Drawn cards by row revision (and the width they were drawn at), a few screens' worth.
    struct Picture {
        int width;
        QPixmap pixmap;
    };
    mutable QCache<quint64, Picture> m_pictures{48};
};

#pragma once

#include "app/views/CommandBlockCard.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

class CommandBlockCardDelegate;
class CommandBlockListModel;
class HistorySearchResultCard;

// The inspector's scrolling list of cards (the history match, then the blocks, newest first).
// Rows are drawn, not built as widgets, so a tab's 200 blocks scroll as smoothly as a few; the
// row under the pointer becomes a live card whose buttons work and whose text can be selected.
class CommandBlockListView : public QListView
{
    Q_OBJECT

public:
    CommandBlockListView(CommandBlockListModel &model, QList<CommandBlockCard::Action> actions,
                         QWidget *parent = nullptr);

    void setSkin(TerminalVisualSkin skin);
    CommandBlockCardDelegate *cardDelegate() const { return m_delegate; }

    // Makes the row's card live (as the pointer does) and returns it; null for no such row.
    CommandBlockCard *liveBlockCard(int row);
    HistorySearchResultCard *liveHistoryCard();

signals:
    void cardAction(const TerminalCommandBlock &block, CommandBlockCard::Action action);
    void copyHistorySnippet();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeLive(const QModelIndex &index);
    void askForHelpHere();

    CommandBlockListModel &m_model;
    CommandBlockCardDelegate *m_delegate = nullptr;
    QPersistentModelIndex m_live;
    int m_laidOutWidth = -1;
    // Runs from a move that made another card live until the pointer would have asked for help.
    QTimer m_helpWake;
};

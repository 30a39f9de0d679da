#pragma once

#include "app/views/CommandBlockCard.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

class CommandBlockCardDelegate;
class CommandBlockListModel;
class HistorySearchResultCard;
class QToolButton;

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

    // The buttons a row's card shows, in the order they lie in it (those of the drawn card when
    // `card` is the row's drawn card, those of its live card when it is that).
    static QList<QToolButton *> shownButtons(const QWidget *card);
    // Where the row's card and its shown button `button` are drawn, in the viewport.
    QRect cardPlace(int row) const;
    QRect buttonPlace(int row, int button) const;
    // A button's name for a screen reader: its own name, else its text, else its help.
    static QString buttonName(const QToolButton *button);
    // Presses the row's shown button `button` as a click does, on the row's card made live.
    void pressButton(int row, int button);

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

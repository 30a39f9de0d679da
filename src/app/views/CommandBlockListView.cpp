#include "app/views/CommandBlockListView.h"

#include "app/CommandBlockListModel.h"
#include "app/views/CommandBlockCardDelegate.h"
#include "app/views/CommandBlockListAccessible.h"
#include "app/views/HistorySearchResultCard.h"
#include "preferences/views/TerminalSkinPalette.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

CommandBlockListView::CommandBlockListView(CommandBlockListModel &model, QList<CommandBlockCard::Action> actions,
                                           QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("CommandBlockListView"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    // Rows are measured a batch at a time after the first paint, not all before it.
    setLayoutMode(QListView::Batched);
    setBatchSize(16);
    setSpacing(0);
    setMouseTracking(true);
    installCommandBlockListAccessibility();
    verticalScrollBar()->setSingleStep(24);
    // An opaque list: a scroll moves what is drawn and draws only the strip that comes into
    // view (a see-through list would be drawn whole at every step). The background is filled
    // before each paint, so no picture of a row that moved stays between the cards.
    viewport()->setAutoFillBackground(true);

    m_delegate = new CommandBlockCardDelegate(model, std::move(actions), this);
    setItemDelegate(m_delegate);
    setModel(&model);
    connect(m_delegate, &CommandBlockCardDelegate::cardAction, this, &CommandBlockListView::cardAction);
    connect(m_delegate, &CommandBlockCardDelegate::copyHistorySnippet, this, &CommandBlockListView::copyHistorySnippet);
    // A changed row takes its new height: the layout asks the delegate again.
    connect(&model, &QAbstractItemModel::dataChanged, this, [this] { scheduleDelayedItemsLayout(); });
    m_helpWake.setSingleShot(true);
    connect(&m_helpWake, &QTimer::timeout, this, &CommandBlockListView::askForHelpHere);
}

void CommandBlockListView::setSkin(TerminalVisualSkin skin)
{
    // The colour of the inspector's background where the list lies (the lower end of the
    // sidebar gradient over the skin's backdrop).
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base,
                     TerminalSkinPalette::opaque(skin, TerminalSkin::spec(skin).sidebarStops.back()));
    viewport()->setPalette(palette);
    m_delegate->setSkin(skin);
    if (m_live.isValid())
        m_delegate->setEditorData(indexWidget(m_live), m_live);
    viewport()->update();
}

void CommandBlockListView::makeLive(const QModelIndex &index)
{
    if (index == m_live && (!index.isValid() || isPersistentEditorOpen(index)))
        return;
    if (m_live.isValid() && isPersistentEditorOpen(m_live))
        closePersistentEditor(m_live);
    m_live = index;
    if (index.isValid())
        openPersistentEditor(index);
}

CommandBlockCard *CommandBlockListView::liveBlockCard(int row)
{
    const QModelIndex index = m_model.index(row);
    if (!index.isValid() || m_model.isHistoryRow(row))
        return nullptr;
    makeLive(index);
    return qobject_cast<CommandBlockCard *>(indexWidget(index));
}

HistorySearchResultCard *CommandBlockListView::liveHistoryCard()
{
    if (!m_model.isHistoryRow(0))
        return nullptr;
    makeLive(m_model.index(0));
    return qobject_cast<HistorySearchResultCard *>(indexWidget(m_model.index(0)));
}

QList<QToolButton *> CommandBlockListView::shownButtons(const QWidget *card)
{
    QList<QToolButton *> shown;
    if (!card)
        return shown;
    // The drawn card is never shown itself: what counts is whether a button would show with it.
    for (QToolButton *button : card->findChildren<QToolButton *>())
        if (button->isVisibleTo(card))
            shown.append(button);
    return shown;
}

QRect CommandBlockListView::cardPlace(int row) const
{
    return CommandBlockCardDelegate::cardRect(visualRect(m_model.index(row)), row);
}

QRect CommandBlockListView::buttonPlace(int row, int button) const
{
    const QWidget *card = m_delegate->drawnCard(m_model.index(row));
    const QList<QToolButton *> buttons = shownButtons(card);
    if (button < 0 || button >= buttons.size())
        return {};
    const QToolButton *shown = buttons.at(button);
    return QRect(cardPlace(row).topLeft() + shown->mapTo(card, QPoint(0, 0)), shown->size());
}

QString CommandBlockListView::buttonName(const QToolButton *button)
{
    if (!button->accessibleName().isEmpty())
        return button->accessibleName();
    return button->text().isEmpty() ? button->toolTip() : button->text();
}

void CommandBlockListView::pressButton(int row, int button)
{
    const QModelIndex index = m_model.index(row);
    if (!index.isValid())
        return;
    makeLive(index);
    QWidget *card = indexWidget(index);
    if (card && card->layout())
        card->layout()->activate();
    const QList<QToolButton *> buttons = shownButtons(card);
    // A disabled button ignores the press, as it ignores a click.
    if (button >= 0 && button < buttons.size())
        buttons.at(button)->click();
}

void CommandBlockListView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool another = index.isValid() && index != m_live;
    makeLive(index);
    if (another)
        m_helpWake.start(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, viewport()));
    QListView::mouseMoveEvent(event);
}

void CommandBlockListView::askForHelpHere()
{
    // note: lost-help. The card that stops being live under the pointer is told the pointer
    // left it, and that cancels the help the application was about to ask for after this
    // move: a pointer that came to rest on a button of the new card in one move would never
    // see it. The list asks in its place, for where the pointer rests now; where the
    // application asks too, the second answer is the same help.
    if (!isActiveWindow())
        return;
    const QPoint global = QCursor::pos();
    const QPoint local = viewport()->mapFromGlobal(global);
    if (!viewport()->rect().contains(local))
        return;
    QHelpEvent help(QEvent::ToolTip, local, global);
    QApplication::sendEvent(viewport(), &help);
}

void CommandBlockListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Cards fill the width: a new width measures them anew.
    if (viewport()->width() != m_laidOutWidth) {
        m_laidOutWidth = viewport()->width();
        scheduleDelayedItemsLayout();
    }
}

#include "app/views/CommandBlockCardDelegate.h"

#include "app/CommandBlockListModel.h"
#include "app/views/HistorySearchResultCard.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHelpEvent>
#include <QLayout>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QToolTip>

CommandBlockCardDelegate::CommandBlockCardDelegate(CommandBlockListModel &model,
                                                   QList<CommandBlockCard::Action> actions, QWidget *view)
    : QStyledItemDelegate(view)
    , m_model(model)
    , m_actions(std::move(actions))
    , m_view(view)
{
    // Hidden children of the view: never shown, they are only sized, laid out and drawn.
    m_blockStamp = new CommandBlockCard(m_actions, view);
    m_historyStamp = new HistorySearchResultCard(view);
    m_blockStamp->hide();
    m_historyStamp->hide();
}

CommandBlockCardDelegate::~CommandBlockCardDelegate() = default;

void CommandBlockCardDelegate::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    m_pictures.clear();
}

QRect CommandBlockCardDelegate::cardRect(const QRect &rowRect, int row)
{
    return rowRect.adjusted(edge, row == 0 ? edge : 0, -edge, -gap);
}

int CommandBlockCardDelegate::cardWidth() const
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(m_view);
    const int viewport = area ? area->viewport()->width() : m_view->width();
    return std::max(120, viewport - 2 * edge);
}

QWidget *CommandBlockCardDelegate::stamp(const QModelIndex &index, int width) const
{
    QWidget *card = nullptr;
    if (const std::optional<TerminalHistorySearchResult> history = m_model.historyResult(index.row())) {
        m_historyStamp->setResult(*history, m_skin);
        card = m_historyStamp;
    } else if (const std::optional<CommandBlockCardContent> content = m_model.cardContent(index.row())) {
        m_blockStamp->setContent(*content, m_skin);
        card = m_blockStamp;
    } else {
        return nullptr;
    }
    // Layouts and their items keep measures from the last row (rows shown or hidden, other
    // texts) until they are told: every part of the card is measured afresh.
    for (QWidget *child : card->findChildren<QWidget *>())
        child->updateGeometry();
    for (QLayout *layout : card->findChildren<QLayout *>())
        layout->invalidate();
    card->layout()->invalidate();
    card->resize(width, card->heightForWidth(width));
    card->layout()->activate();
    return card;
}

void CommandBlockCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QRect target = cardRect(option.rect, index.row());
    const quint64 revision = m_model.revision(index.row());
    const qreal ratio = painter->device()->devicePixelRatioF();
    if (const Picture *known = m_pictures.object(revision);
        known && known->width == target.width() && known->pixmap.devicePixelRatio() == ratio) {
        painter->drawPixmap(target.topLeft(), known->pixmap);
        return;
    }
    QWidget *card = stamp(index, target.width());
    if (!card)
        return;
    // Drawn once into a picture (a hidden widget draws into a picture, not into another
    // widget's painting), which the next paints of the row reuse.
    QPixmap picture(card->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawPixmap(target.topLeft(), picture);
    m_pictures.insert(revision, new Picture{target.width(), picture});
}

QSize CommandBlockCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int width = cardWidth();
    const quint64 revision = m_model.revision(index.row());
    const auto known = m_heights.constFind(revision);
    int height = 0;
    if (known != m_heights.constEnd() && known->first == width) {
        height = known->second;
    } else {
        QWidget *card = stamp(index, width);
        height = card ? card->height() : 0;
        m_heights.insert(revision, {width, height});
    }
    return {width + 2 * edge, height + gap + (index.row() == 0 ? edge : 0)};
}

QWidget *CommandBlockCardDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                const QModelIndex &index) const
{
    const QPersistentModelIndex row(index);
    if (m_model.isHistoryRow(index.row())) {
        auto *card = new HistorySearchResultCard(parent);
        connect(card, &HistorySearchResultCard::copySnippet, this, &CommandBlockCardDelegate::copyHistorySnippet);
        return card;
    }
    auto *card = new CommandBlockCard(m_actions, parent);
    connect(card, &CommandBlockCard::actionTriggered, this, [this, row](CommandBlockCard::Action action) {
        // The block as the row holds it now: its output may have grown since the card opened.
        if (const std::optional<CommandBlockCardContent> content = m_model.cardContent(row.row()); content && row.isValid())
            emit cardAction(content->block, action);
    });
    return card;
}

void CommandBlockCardDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *history = qobject_cast<HistorySearchResultCard *>(editor)) {
        if (const std::optional<TerminalHistorySearchResult> result = m_model.historyResult(index.row()))
            history->setResult(*result, m_skin);
    } else if (auto *card = qobject_cast<CommandBlockCard *>(editor)) {
        if (const std::optional<CommandBlockCardContent> content = m_model.cardContent(index.row()))
            card->setContent(*content, m_skin);
    }
}

void CommandBlockCardDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    editor->setGeometry(cardRect(option.rect, index.row()));
}

bool CommandBlockCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // note: live-card-help. The pointer's first move onto a card goes to the list, which makes
    // the card live under it: a pointer that rests there has asked the list for help, not the
    // card's button, so the question is passed on to what now lies under it.
    QWidget *card = index.isValid() && event->type() == QEvent::ToolTip ? view->indexWidget(index) : nullptr;
    // A card made a moment ago may not have placed its parts yet.
    if (card && card->layout())
        card->layout()->activate();
    for (QWidget *part = card ? card->childAt(card->mapFrom(view->viewport(), event->pos())) : nullptr; part && part != card;
         part = part->parentWidget()) {
        if (!part->toolTip().isEmpty()) {
            QToolTip::showText(event->globalPos(), part->toolTip(), part, part->rect(), part->toolTipDuration());
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

/*
 * Turns the inspector's history match and filtered blocks into list rows and works out how the new
 * rows differ from the old ones. Each contentChanged from the inspector leads to refresh(), which
 * compares row keys first and contents second, then announces changed rows, an insertion, a trim
 * with an insertion, or a full reset. Card texts are not stored here: cardContent() asks the
 * inspector for them on each read. A change of the block being explained takes a separate, shorter
 * path that only repaints the cards concerned.
 */
#include "app/CommandBlockListModel.h"

#include "app/CommandInspectorModel.h"

CommandBlockListModel::CommandBlockListModel(CommandInspectorModel &inspector, QObject *parent)
    : QAbstractListModel(parent)
    , m_inspector(&inspector)
{
    connect(&inspector, &CommandInspectorModel::contentChanged, this, &CommandBlockListModel::refresh);
    connect(&inspector, &CommandInspectorModel::explainingBlockChanged, this,
            &CommandBlockListModel::explainingBlockChanged);
    // The signal reports later changes only, so a request already running has to be read here.
    m_explainingBlockID = inspector.explainingBlockID();
    refresh();
}

int CommandBlockListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CommandBlockListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (row.history)
        return row.history->query;
    // What a screen reader says of a card is what it shows: the command masked as shown.
    const std::optional<CommandBlockCardContent> content = cardContent(index.row());
    return content ? content->displayCommand : QString();
}

bool CommandBlockListModel::isHistoryRow(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).history.has_value();
}

std::optional<TerminalHistorySearchResult> CommandBlockListModel::historyResult(int row) const
{
    return isHistoryRow(row) ? m_rows.at(row).history : std::nullopt;
}

std::optional<CommandBlockCardContent> CommandBlockListModel::cardContent(int row) const
{
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).block || !m_inspector)
        return std::nullopt;
    CommandBlockCardContent content = m_inspector->cardContent(*m_rows.at(row).block);
    // The inspector's card leaves isExplaining at false, so the flag is filled in here on every
    // read and a cached card cannot carry an outdated one.
    content.isExplaining = m_explainingBlockID == content.block.id;
    return content;
}

void CommandBlockListModel::explainingBlockChanged()
{
    const std::optional<QUuid> before = m_explainingBlockID;
    m_explainingBlockID = m_inspector ? m_inspector->explainingBlockID() : std::nullopt;
    // Both the card that loses the mark and the one that gains it need a repaint. Either id may be
    // absent, or belong to a block the filter does not list.
    for (const std::optional<QUuid> &id : {before, m_explainingBlockID}) {
        if (!id)
            continue;
        if (const QModelIndex changed = indexOfBlock(*id); changed.isValid())
            emit dataChanged(changed, changed);
    }
}

quint64 CommandBlockListModel::revision(int row) const
{
    // Rows held by the model are numbered from 1, so 0 stands for a row that does not exist.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).revision : 0;
}

QModelIndex CommandBlockListModel::indexOfBlock(const QUuid &id) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).block && m_rows.at(row).block->id == id)
            return index(row);
    return {};
}

QList<CommandBlockListModel::Row> CommandBlockListModel::currentRows() const
{
    QList<Row> rows;
    if (!m_inspector)
        return rows;
    // The history row has no block, so its key is the null id, which refresh() uses to recognise
    // it. The revision 0 is a placeholder until refresh() assigns the real one.
    if (const std::optional<TerminalHistorySearchResult> history = m_inspector->historySearchResult())
        rows.append({history, std::nullopt, 0});
    for (const TerminalCommandBlock &block : m_inspector->filteredBlocks())
        rows.append({std::nullopt, block, 0});
    return rows;
}

void CommandBlockListModel::refresh()
{
    QList<Row> fresh = currentRows();
    // Masking changes every card's text.
    const bool redacting = m_inspector && m_inspector->redactSensitiveData();
    const bool everyRowChanged = redacting != m_redacting;
    m_redacting = redacting;

    const auto keysOf = [](const QList<Row> &rows) {
        QList<QUuid> keys;
        keys.reserve(rows.size());
        for (const Row &row : rows)
            keys.append(row.key());
        return keys;
    };
    const QList<QUuid> oldKeys = keysOf(m_rows);
    const QList<QUuid> newKeys = keysOf(fresh);

    // Rows that stay keep their revision unless their content changed.
    const auto carryOver = [&](int from, int to) {
        // Reads the old row from m_rows, so every call has to come before m_rows is replaced by
        // the fresh list.
        const Row &before = m_rows.at(from);
        Row &after = fresh[to];
        const bool same = !everyRowChanged && before.history == after.history && before.block == after.block;
        after.revision = same ? before.revision : m_nextRevision++;
        return same;
    };

    // The same keys in the same order mean that at most contents changed, so rows are replaced in
    // place and a view keeps its position.
    if (oldKeys == newKeys) {
        for (int row = 0; row < fresh.size(); ++row) {
            if (!carryOver(row, row)) {
                m_rows[row] = fresh.at(row);
                emit dataChanged(index(row), index(row));
            }
        }
        return;
    }
    // New rows on top (a block started, or the history match appeared): the rest stays.
    const qsizetype added = newKeys.size() - oldKeys.size();
    // With old keys B2, B1 and new keys B3, B2, B1, added is 1 and the new keys from index 1 on
    // equal the old ones. An empty old list passes as well, so the first fill is an insertion.
    if (added > 0 && newKeys.mid(added) == oldKeys) {
        for (qsizetype row = 0; row < added; ++row)
            fresh[row].revision = m_nextRevision++;
        QList<int> changed;
        for (int row = 0; row < oldKeys.size(); ++row)
            if (!carryOver(row, int(row + added)))
                changed.append(int(row + added));
        beginInsertRows({}, 0, int(added - 1));
        m_rows = fresh;
        endInsertRows();
        // Announced only after the insertion, because these row numbers count in the new list.
        for (const int row : changed)
            emit dataChanged(index(row), index(row));
        return;
    }
    // New blocks on top while the oldest leave at the bottom (a tab that keeps only its latest
    // blocks): the rows in between stay, so the list does not lay out every card again.
    const bool historyRow = !oldKeys.isEmpty() && oldKeys.first().isNull();
    const qsizetype first = historyRow ? 1 : 0;
    // The number of new blocks above the former newest one. Old B3, B2, B1 and new B4, B3, B2 give
    // top 1 and kept 2, so one row leaves at the bottom and one enters on top. If the former
    // newest block is gone, indexOf gives -1 and top is negative, which rules this case out.
    const qsizetype top = oldKeys.size() > first ? newKeys.indexOf(oldKeys.at(first), first) - first : -1;
    const qsizetype kept = newKeys.size() - first - top;
    if (top > 0 && historyRow == (!newKeys.isEmpty() && newKeys.first().isNull()) && kept < oldKeys.size() - first
        && newKeys.mid(first + top) == oldKeys.mid(first, kept)) {
        // The removal is completed before the insertion begins: each announced step must match the
        // row count the model reports at that moment.
        beginRemoveRows({}, int(first + kept), int(oldKeys.size() - 1));
        m_rows.remove(first + kept, oldKeys.size() - first - kept);
        endRemoveRows();
        for (qsizetype row = first; row < first + top; ++row)
            fresh[row].revision = m_nextRevision++;
        QList<int> changed;
        for (int row = 0; row < m_rows.size(); ++row) {
            // The history row keeps its place, while the blocks below it move down by the number
            // of new ones.
            const int to = row < first ? row : int(row + top);
            if (!carryOver(row, to))
                changed.append(to);
        }
        beginInsertRows({}, int(first), int(first + top - 1));
        m_rows = fresh;
        endInsertRows();
        for (const int row : changed)
            emit dataChanged(index(row), index(row));
        return;
    }
    // Anything else, such as a query that drops a block from the middle, is a reset. Every row
    // then gets a new revision, even where its content is the same.
    for (Row &row : fresh)
        row.revision = m_nextRevision++;
    beginResetModel();
    m_rows = fresh;
    endResetModel();
}

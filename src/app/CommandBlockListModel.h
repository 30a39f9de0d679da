#pragma once

#include "app/CommandBlockCardContent.h"
#include "app/TerminalHistorySearchResult.h"

#include <QAbstractListModel>
#include <QPointer>

#include <optional>

class CommandInspectorModel;

// The rows of the inspector's block list: the history match first when there is one, then one
// row per listed block, newest first. It follows the inspector's lists with the smallest
// change it can announce (a changed row, a block added on top, the match coming or going), so
// a view repaints only what changed; every row carries a revision that grows when its content
// does. The card texts come from the inspector when a row is read.
class CommandBlockListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CommandBlockListModel(CommandInspectorModel &inspector, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    bool isHistoryRow(int row) const;
    std::optional<TerminalHistorySearchResult> historyResult(int row) const;
    std::optional<CommandBlockCardContent> cardContent(int row) const;
    quint64 revision(int row) const;
    QModelIndex indexOfBlock(const QUuid &id) const;

    // Takes in the inspector's current lists.
    void refresh();

private:
    struct Row {
        std::optional<TerminalHistorySearchResult> history;
        std::optional<TerminalCommandBlock> block;
        quint64 revision = 0;

        QUuid key() const { return block ? block->id : QUuid(); }
    };

    QList<Row> currentRows() const;
    void explainingBlockChanged();

    QPointer<CommandInspectorModel> m_inspector;
    QList<Row> m_rows;
    bool m_redacting = true;
    std::optional<QUuid> m_explainingBlockID;
    quint64 m_nextRevision = 1;
};

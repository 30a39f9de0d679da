/*
 * Keeps its own filtered copy of the scanner's ports, and views read only that copy. A scanner
 * signal and a new search text both end in the same refilter, which swaps the copy inside a model
 * reset.
 */
#include "sidebar/LocalListeningPortListModel.h"

#include "sidebar/LocalServiceScanner.h"

LocalListeningPortListModel::LocalListeningPortListModel(const LocalServiceScanner &scanner, QObject *parent)
    : QAbstractListModel(parent)
    , m_scanner(&scanner)
{
    connect(&scanner, &LocalServiceScanner::changed, this, &LocalListeningPortListModel::refilter);
    refilter();
}

void LocalListeningPortListModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    refilter();
}

void LocalListeningPortListModel::refilter()
{
    QList<LocalListeningPort> shown;
    // The pointer turns null when the scanner is destroyed; the next refilter then empties the
    // list.
    if (m_scanner) {
        for (const LocalListeningPort &port : m_scanner->ports()) {
            if (port.matchesSearch(m_searchText))
                shown.append(port);
        }
    }
    // The scanner also signals when a scan merely starts, with its ports unchanged. Returning here
    // spares the views a reset, which would lose their selection.
    if (shown == m_shown)
        return;
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

int LocalListeningPortListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

QVariant LocalListeningPortListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size() || role != Qt::DisplayRole)
        return {};
    const LocalListeningPort &port = m_shown.at(index.row());
    return QLatin1Char(':') + QString::number(port.port) + QLatin1Char(' ') + port.command;
}

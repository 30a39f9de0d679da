#pragma once

#include "sidebar/LocalListeningPort.h"

#include <QAbstractListModel>
#include <QPointer>

class LocalServiceScanner;

// The task panel's list of listening ports: the scanner's ports, in its order, that the search
// text lets through. Follows every scan.
class LocalListeningPortListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit LocalListeningPortListModel(const LocalServiceScanner &scanner, QObject *parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const QList<LocalListeningPort> &ports() const { return m_shown; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QPointer<const LocalServiceScanner> m_scanner;
    QString m_searchText;
    QList<LocalListeningPort> m_shown;
};

#pragma once

#include "app/CommandPaletteModel.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class SSHConnectionStore;
class TerminalWorkspace;

// The command palette's rows as the live models last stood, kept between showings of the
// palette: they are built again (with their folded search texts) only on the first use after
// one of the models changed, so opening the palette or typing a key over tens of thousands of
// SSH profiles costs a pass over the rows and nothing more. The main window's content owns one.
class CommandPaletteCatalog : public QObject
{
    Q_OBJECT

public:
    CommandPaletteCatalog(TerminalWorkspace &workspace, SSHConnectionStore &sshStore, QObject *parent = nullptr);

    // The rows for a query, as `CommandPaletteModel::filteredItems` ranks them.
    QList<CommandPaletteItem> filteredItems(const QString &query);

signals:
    // One of the models the rows are built from changed.
    void changed();

private:
    // One part of the rows with their search texts, folded on the first query after the part
    // was built.
    struct Part {
        QList<CommandPaletteItem> items;
        QList<CommandPaletteModel::SearchText> haystacks;
        bool stale = true;
    };
    enum PartIndex { workspacePart, profilePart, tabPart, partCount };

    void markStale(PartIndex part);
    // A profile only marked (favourite, recent use) changes its own row.
    void takeMarkedProfile(qsizetype index);
    void followTabs();
    // Builds the stale parts, folds the texts a query needs, and ranks the rows again when a
    // part changed.
    void prepare(bool withHaystacks);

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<SSHConnectionStore> m_sshStore;
    QList<QMetaObject::Connection> m_tabConnections;
    // A change of a tab (its title follows the shell) builds its part alone, not the tens of
    // thousands of profiles' rows.
    Part m_parts[partCount];
    // Where the parts' rows go, and the rows of all parts so ranked, with their texts once a
    // query needed them.
    QList<CommandPaletteModel::RowPlace> m_order;
    bool m_orderStale = true;
    // The profile the store is about to report as only marked, else -1.
    qsizetype m_markedProfile = -1;
    QList<CommandPaletteItem> m_items;
    QList<CommandPaletteModel::SearchText> m_haystacks;
};

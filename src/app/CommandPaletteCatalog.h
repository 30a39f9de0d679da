#pragma once

#include "app/CommandPaletteModel.h"
#include "app/CommandPaletteRows.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class SSHConnectionStore;
class TerminalWorkspace;

// The command palette's rows as the live models last stood, kept between showings of the
// palette with their folded search texts and their rank order, in three parts that are made
// again only when their own model changed: the workspace's lists, the SSH profiles, the open
// tabs. A part of a few rows is made when the palette next needs it. A part that may hold
// thousands of rows (tens of thousands of profiles, thousands of learned commands) is made on
// a worker as soon as its model changes, and until it is ready the palette shows the rows that
// part had before; `changed` tells when they arrive. A query that only grows the previous one
// is matched against that one's rows alone. The main window's content owns one.
class CommandPaletteCatalog : public QObject
{
    Q_OBJECT

public:
    // A part whose model holds at least this many entries is made on the worker.
    static constexpr qsizetype backgroundThreshold = 1000;

    CommandPaletteCatalog(TerminalWorkspace &workspace, SSHConnectionStore &sshStore, QObject *parent = nullptr);

    // The rows for a query, as `CommandPaletteModel::filteredItems` ranks them.
    CommandPaletteRows rows(const QString &query);

signals:
    // The rows changed: one of their models changed, or a part made on the worker arrived.
    void changed();

private:
    enum PartIndex { workspacePart, profilePart, tabPart, partCount };
    // One part's rows with their folded texts and their order by rank.
    struct Rows {
        QList<CommandPaletteItem> items;
        QList<CommandPaletteModel::SearchText> haystacks;
        QList<qsizetype> ranked;
    };
    struct Part {
        Rows rows;
        // Counts the changes of the part's model; the rows are those of `madeRevision`.
        quint64 revision = 1;
        quint64 madeRevision = 0;
        bool building = false;
    };

    static Rows made(QList<CommandPaletteItem> items);
    void markStale(PartIndex part);
    bool isLarge(PartIndex part) const;
    void build(PartIndex part);
    void arrived(PartIndex part, quint64 revision, Rows rows);
    // A profile only marked (favourite, recent use) changes its own row.
    void takeMarkedProfile(qsizetype index);
    void followTabs();
    // Makes the stale parts that are not on the worker, and ranks the rows again when a part
    // changed.
    void prepare();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<SSHConnectionStore> m_sshStore;
    QList<QMetaObject::Connection> m_tabConnections;
    Part m_parts[partCount];
    // The profile the store is about to report as only marked, else -1.
    qsizetype m_markedProfile = -1;
    // All rows by rank, unscored (the rows of a blank query).
    QList<CommandPaletteRows::Place> m_ranked;
    bool m_rankedStale = true;
    // The last query's folded text and its matches (positions in `m_ranked`), best first.
    CommandPaletteModel::SearchText m_lastNeedle;
    QList<CommandPaletteModel::Match> m_lastMatches;
    bool m_hasLastMatches = false;
};

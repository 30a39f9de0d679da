#include "app/CommandPaletteCatalog.h"

#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <utility>

CommandPaletteCatalog::CommandPaletteCatalog(TerminalWorkspace &workspace, SSHConnectionStore &sshStore,
                                             QObject *parent)
    : QObject(parent)
    , m_workspace(&workspace)
    , m_sshStore(&sshStore)
{
    for (auto signal : {&TerminalWorkspace::learnedCommandsChanged, &TerminalWorkspace::blacklistedCommandsChanged,
                        &TerminalWorkspace::shortcutsChanged, &TerminalWorkspace::quickPathRecordsChanged,
                        &TerminalWorkspace::blacklistedQuickPathsChanged})
        connect(&workspace, signal, this, [this] { markStale(workspacePart); });
    connect(&sshStore, &SSHConnectionStore::profileMarked, this, [this](qsizetype index) { m_markedProfile = index; });
    connect(&sshStore, &SSHConnectionStore::profilesChanged, this, [this] {
        const qsizetype marked = std::exchange(m_markedProfile, -1);
        if (marked >= 0 && !m_parts[profilePart].stale && marked < m_parts[profilePart].items.size())
            takeMarkedProfile(marked);
        else
            markStale(profilePart);
    });
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &CommandPaletteCatalog::followTabs);
    followTabs();
}

void CommandPaletteCatalog::markStale(PartIndex part)
{
    m_parts[part].stale = true;
    emit changed();
}

void CommandPaletteCatalog::takeMarkedProfile(qsizetype index)
{
    // The part runs in store order, and a marked profile keeps its place there.
    Part &part = m_parts[profilePart];
    const SSHConnectionProfile &profile = m_sshStore->profiles().at(index);
    part.items[index] = CommandPaletteModel::profileItem(profile, CommandPaletteModel::profileKindTitle());
    if (index < part.haystacks.size())
        part.haystacks[index] = CommandPaletteModel::searchText(part.items.at(index).haystack());
    m_orderStale = true;
    emit changed();
}

void CommandPaletteCatalog::followTabs()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_tabConnections))
        disconnect(connection);
    m_tabConnections.clear();
    markStale(tabPart);
    if (!m_workspace)
        return;
    // A tab's row shows its title and where it runs.
    for (TerminalSession *tab : m_workspace->tabs()) {
        for (auto signal : {&TerminalSession::titleChanged, &TerminalSession::executionContextChanged})
            m_tabConnections.append(connect(tab, signal, this, [this] { markStale(tabPart); }));
    }
}

void CommandPaletteCatalog::prepare(bool withHaystacks)
{
    for (int index = 0; index < partCount; ++index) {
        Part &part = m_parts[index];
        if (!part.stale)
            continue;
        if (!m_workspace)
            part.items.clear();
        else if (index == workspacePart)
            part.items = CommandPaletteModel::workspaceItems(*m_workspace);
        else if (index == profilePart)
            part.items = CommandPaletteModel::profileItems(m_sshStore.data());
        else
            part.items = CommandPaletteModel::tabItems(*m_workspace);
        part.haystacks.clear();
        part.stale = false;
        m_orderStale = true;
    }
    if (m_orderStale) {
        m_order = CommandPaletteModel::rankOrder(
            {&m_parts[workspacePart].items, &m_parts[profilePart].items, &m_parts[tabPart].items});
        m_items.clear();
        m_items.reserve(m_order.size());
        for (const CommandPaletteModel::RowPlace &place : std::as_const(m_order))
            m_items.append(m_parts[place.part].items.at(place.row));
        m_haystacks.clear();
        m_orderStale = false;
    }
    if (!withHaystacks || m_haystacks.size() == m_items.size())
        return;
    for (Part &part : m_parts) {
        if (part.haystacks.size() == part.items.size())
            continue;
        part.haystacks.reserve(part.items.size());
        for (const CommandPaletteItem &item : std::as_const(part.items))
            part.haystacks.append(CommandPaletteModel::searchText(item.haystack()));
    }
    m_haystacks.reserve(m_order.size());
    for (const CommandPaletteModel::RowPlace &place : std::as_const(m_order))
        m_haystacks.append(m_parts[place.part].haystacks.at(place.row));
}

QList<CommandPaletteItem> CommandPaletteCatalog::filteredItems(const QString &query)
{
    prepare(!query.trimmed().isEmpty());
    return CommandPaletteModel::filteredItems(m_items, m_haystacks, query);
}

/*
 * Keeps the palette's rows in three parts, each with a pair of revision counters that tell whether
 * its rows still match their model. A model's signal leads to markStale, which raises the counter:
 * a small part then waits for prepare, while a large one goes through build to the worker and
 * comes back through arrived. A query enters at rows, which first lets prepare make what is stale
 * and merge the parts into m_ranked, then scores the folded texts. Matches are kept as positions
 * in m_ranked, so they lose their meaning whenever that list is made again.
 */
#include "app/CommandPaletteCatalog.h"

#include "platform/AppIdentity.h"
#include "platform/SerialQueue.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <memory>
#include <utility>

namespace {

// The queue the large parts are made on.
SerialQueue &buildQueue()
{
    return *SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".command-palette.rows"));
}

}  // namespace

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
        // The index is used up by the first profilesChanged after it, so a later change of the
        // list cannot be taken for a mark.
        const qsizetype marked = std::exchange(m_markedProfile, -1);
        const Part &part = m_parts[profilePart];
        // Replacing one row is right only while the rows still follow the store's order. If the
        // part is stale or was never made, the index could name another profile's row, so the
        // whole part is made again.
        if (marked >= 0 && part.madeRevision == part.revision && marked < part.rows.items.size())
            takeMarkedProfile(marked);
        else
            markStale(profilePart);
    });
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &CommandPaletteCatalog::followTabs);
    followTabs();
    // Long lists start on the worker at once, so the palette's first showing finds them ready.
    for (const PartIndex part : {workspacePart, profilePart}) {
        if (isLarge(part))
            build(part);
    }
}

// The three lists belong together by index: haystacks[i] is the folded text of items[i], and
// ranked holds indices into both. Folding here leaves only the query to be folded on each
// keystroke. It works on its argument alone, so build can run it on the worker.
CommandPaletteCatalog::Rows CommandPaletteCatalog::made(QList<CommandPaletteItem> items)
{
    Rows rows;
    rows.haystacks.reserve(items.size());
    for (const CommandPaletteItem &item : std::as_const(items))
        rows.haystacks.append(CommandPaletteModel::searchText(item.haystack()));
    rows.ranked = CommandPaletteModel::rankedRows(items);
    // Moved last, because the folding and the ranking above still read the items.
    rows.items = std::move(items);
    return rows;
}

// Learned commands and shortcuts count together: 600 of one and 400 of the other reach the
// threshold of 1000. Tabs are never large, and a model that is gone makes its part small.
bool CommandPaletteCatalog::isLarge(PartIndex part) const
{
    if (part == workspacePart)
        return m_workspace
               && m_workspace->learnedCommands().size() + m_workspace->shortcuts().size() >= backgroundThreshold;
    if (part == profilePart)
        return m_sshStore && m_sshStore->profiles().size() >= backgroundThreshold;
    return false;
}

// Raising the revision is enough for a small part, which prepare makes on the next query. During a
// build no second one is started: if it began at revision 4 and two changes follow, arrived finds
// 4 against 6 and starts one build for both.
void CommandPaletteCatalog::markStale(PartIndex index)
{
    Part &part = m_parts[index];
    ++part.revision;
    if (!isLarge(index)) {
        emit changed();
        return;
    }
    // The rows shown stay until the new ones arrive.
    if (!part.building)
        build(index);
}

void CommandPaletteCatalog::build(PartIndex index)
{
    Part &part = m_parts[index];
    part.building = true;
    // The model may change again before the rows arrive, so the job carries the revision its
    // copies were taken at.
    const quint64 revision = part.revision;
    // Taken here, as plain values the worker can read while the models move on.
    std::function<QList<CommandPaletteItem>()> items;
    if (!m_workspace || (index == profilePart && !m_sshStore)) {
        items = [] { return QList<CommandPaletteItem>(); };
    } else if (index == workspacePart) {
        items = [sources = CommandPaletteModel::workspaceSources(*m_workspace)] {
            return CommandPaletteModel::workspaceItems(sources);
        };
    } else {
        items = [profiles = m_sshStore->profiles(), kindTitle = CommandPaletteModel::profileKindTitle()] {
            return CommandPaletteModel::profileItems(profiles, kindTitle);
        };
    }
    // The worker fills this shared result from its captured values and touches no member; arrived
    // then gets the rows moved out of it.
    auto result = std::make_shared<Rows>();
    buildQueue().async([result, items = std::move(items)] { *result = made(items()); }, this,
                       [this, index, revision, result] { arrived(index, revision, std::move(*result)); });
}

void CommandPaletteCatalog::arrived(PartIndex index, quint64 revision, Rows rows)
{
    Part &part = m_parts[index];
    part.building = false;
    // Rows made at once meanwhile are newer than these.
    if (revision > part.madeRevision) {
        Rows replaced = std::exchange(part.rows, std::move(rows));
        part.madeRevision = revision;
        m_rankedStale = true;
        emit changed();
        // The open palette has let go of them: tens of thousands of rows are freed on the
        // worker, where freeing them holds nobody up.
        buildQueue().async([replaced = std::move(replaced)] {});
    }
    // Tested after changed(), because a listener that calls rows may already have had prepare make
    // the part. Otherwise one more build catches up with whatever changed during the last one.
    if (part.madeRevision != part.revision && isLarge(index))
        build(index);
}

// Both revisions stay as they are, so prepare keeps the part and only merges the ranks again. A
// profile that becomes a favourite goes from priority 300 to 480 and moves up among the rows.
void CommandPaletteCatalog::takeMarkedProfile(qsizetype index)
{
    // The part runs in store order, and a marked profile keeps its place there; its text stays
    // as it was, only its rank may change.
    Part &part = m_parts[profilePart];
    // Writing through the index detaches the list from copies still sharing it, so rows handed out
    // earlier do not change.
    part.rows.items[index] =
        CommandPaletteModel::profileItem(m_sshStore->profiles().at(index), CommandPaletteModel::profileKindTitle());
    part.rows.ranked = CommandPaletteModel::rankedRows(part.rows.items);
    m_rankedStale = true;
    emit changed();
}

void CommandPaletteCatalog::followTabs()
{
    // Tabs that stay open would otherwise gain another pair of connections each time the tab list
    // changes, and every title change would mark the part stale several times.
    for (const QMetaObject::Connection &connection : std::as_const(m_tabConnections))
        disconnect(connection);
    m_tabConnections.clear();
    markStale(tabPart);
    if (!m_workspace)
        return;
    // A tab's row shows its title and where it runs.
    for (TerminalSession *tab : m_workspace->tabs() + m_workspace->detachedTabs()) {
        for (auto signal : {&TerminalSession::titleChanged, &TerminalSession::executionContextChanged})
            m_tabConnections.append(connect(tab, signal, this, [this] { markStale(tabPart); }));
    }
}

void CommandPaletteCatalog::prepare()
{
    for (int index = 0; index < partCount; ++index) {
        Part &part = m_parts[index];
        // A part on the worker is skipped even when stale, so its former rows, or none at the very
        // start, take part in the ranking until arrived replaces them.
        if (part.madeRevision == part.revision || part.building)
            continue;
        if (!m_workspace)
            part.rows = {};
        else if (index == workspacePart)
            part.rows = made(CommandPaletteModel::workspaceItems(*m_workspace));
        else if (index == profilePart)
            part.rows = made(CommandPaletteModel::profileItems(m_sshStore.data()));
        else
            part.rows = made(CommandPaletteModel::tabItems(*m_workspace));
        part.madeRevision = part.revision;
        m_rankedStale = true;
    }
    if (!m_rankedStale)
        return;
    // Pointers spare copying the lists; the parts do not change until rankOrder returns. Their
    // order here is the PartIndex order, which the place.part values refer to.
    QList<const QList<CommandPaletteItem> *> items;
    QList<const QList<qsizetype> *> ranked;
    for (const Part &part : m_parts) {
        items.append(&part.rows.items);
        ranked.append(&part.rows.ranked);
    }
    const QList<CommandPaletteModel::RowPlace> order = CommandPaletteModel::rankOrder(items, ranked);
    m_ranked.clear();
    m_ranked.reserve(order.size());
    for (const CommandPaletteModel::RowPlace &place : order)
        m_ranked.append({place.part, place.row, 0});
    m_rankedStale = false;
    // The stored matches point into the former m_ranked, so the next query must look at all rows
    // again.
    m_hasLastMatches = false;
}

CommandPaletteRows CommandPaletteCatalog::rows(const QString &query)
{
    prepare();
    QList<QList<CommandPaletteItem>> parts;
    for (const Part &part : m_parts)
        parts.append(part.rows.items);
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return CommandPaletteRows(parts, m_ranked);

    const CommandPaletteModel::SearchText needle = CommandPaletteModel::searchText(trimmed);
    const auto scored = [&](qsizetype position, QList<CommandPaletteModel::Match> &into) {
        const CommandPaletteRows::Place &place = m_ranked.at(position);
        const std::optional<qint64> score =
            CommandPaletteModel::matchScore(needle, m_parts[place.part].rows.haystacks.at(place.row));
        if (score)
            into.append({*score, m_parts[place.part].rows.items.at(place.row).priority, position});
    };
    QList<CommandPaletteModel::Match> matches;
    // A longer query keeps only rows the shorter one kept.
    if (m_hasLastMatches && CommandPaletteModel::narrows(m_lastNeedle, needle)) {
        // If "gi" kept 40 of 5000 rows, "git" scores only those 40. They are scored anew, since a
        // score belongs to one query.
        for (const CommandPaletteModel::Match &match : std::as_const(m_lastMatches))
            scored(match.position, matches);
    } else {
        for (qsizetype position = 0; position < m_ranked.size(); ++position)
            scored(position, matches);
    }
    std::sort(matches.begin(), matches.end(), CommandPaletteModel::ranksBefore);

    QList<CommandPaletteRows::Place> places;
    places.reserve(matches.size());
    for (const CommandPaletteModel::Match &match : std::as_const(matches)) {
        const CommandPaletteRows::Place &place = m_ranked.at(match.position);
        places.append({place.part, place.row, match.score});
    }
    // A blank query returns before this and leaves the last matches usable. A blank typed after
    // "git" is trimmed away, gives the same needle and goes over the same matches again.
    m_lastNeedle = needle;
    m_lastMatches = std::move(matches);
    m_hasLastMatches = true;
    return CommandPaletteRows(parts, places);
}

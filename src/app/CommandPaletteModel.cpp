/*
 * Turns the workspace, the SSH profiles and the open tabs into palette rows and decides their
 * order. Each row gets a base priority when it is made; rankedRows sorts one part by it and
 * rankOrder merges the sorted parts. For a query, searchText folds both sides, matchScore rates or
 * rejects a row, and ranksBefore orders what is left by score, then priority, then position. The
 * functions keep no state between calls, so a caller can fold texts once and reuse them, and can
 * use narrows to learn whether the previous matches suffice for the next query.
 */
#include "app/CommandPaletteModel.h"

#include "intelligence/LearnedCommandCategory.h"
#include "intelligence/TextFolding.h"
#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>

namespace CommandPaletteModel {
namespace {

QString identifierText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString key(const char *name) { return L10n::string(QString::fromLatin1(name)); }

// The text cut into user-perceived characters, as views into it.
QVarLengthArray<QStringView, 32> graphemes(QStringView text)
{
    // The views point into the caller's text, which must outlive them. Up to 32 characters fit
    // without a heap allocation.
    QVarLengthArray<QStringView, 32> clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // The finder gives -1 once it has passed the end, which stops the loop.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

qsizetype graphemeCount(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString lastPathComponent(const QString &path)
{
    // The file name is empty for a path that ends in a slash, so "/srv/app" gives "app" while "/"
    // is shown whole.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

CommandPaletteItem fixedItem(const char *id, const char *title, const char *subtitle, const char *symbol,
                             qint64 priority, CommandPaletteItem::Action action)
{
    return {QString::fromLatin1(id), key(title), key(subtitle), key("command_palette.kind.action"),
            QString::fromLatin1(symbol), priority, action, 0};
}

}  // namespace

// Copies out of the workspace what the rows need, so that workspaceItems can run later without it.
// Shortcuts and quick paths become finished rows here; learned commands stay records, because
// turning a long list of them into rows is the work worth moving away.
WorkspaceSources workspaceSources(const TerminalWorkspace &workspace)
{
    WorkspaceSources sources{workspace.learnedCommands(), workspace.blacklistedCommands(), {}, {}};
    const QString shortcutKind = key("command_palette.kind.shortcut");
    for (const TerminalShortcut &shortcut : workspace.shortcuts()) {
        const QString where = shortcut.executionContext ? shortcut.executionContext->summaryText()
                                                        : key("command_palette.current_tab");
        sources.shortcutRows.append({QStringLiteral("shortcut:") + identifierText(shortcut.id), shortcut.title, where,
                                     shortcutKind, QStringLiteral("play.rectangle"), 500,
                                     CommandPaletteItem::Shortcut{shortcut.id}, 0});
    }
    const QString pathKind = key("command_palette.kind.path");
    // The cap takes the first records in the workspace's order, before any ranking. Visits raise
    // the priority: with 151 of them a path stands at 501, just above a shortcut's 500.
    for (const TerminalQuickPathRecord &record : workspace.quickPathRecords().mid(0, maxQuickPathItems)) {
        sources.quickPathRows.append({QStringLiteral("path:") + record.path, lastPathComponent(record.path), record.path,
                                      pathKind, QStringLiteral("folder"), 350 + record.visitCount,
                                      CommandPaletteItem::QuickPath{record.path}, 0});
    }
    return sources;
}

QList<CommandPaletteItem> workspaceItems(const TerminalWorkspace &workspace)
{
    return workspaceItems(workspaceSources(workspace));
}

// The order of appending matters, because ranking is stable: among equal priorities the fixed rows
// come first, then learned commands, shortcuts and paths. A learned command seen 200 times has
// 900, the same as the new-tab row, and so stands below it.
QList<CommandPaletteItem> workspaceItems(const WorkspaceSources &sources)
{
    QList<CommandPaletteItem> items;
    items.append(fixedItem("app:new-tab", "action.new_tab", "command_palette.new_tab.subtitle",
                           "plus.rectangle.on.rectangle", 900, CommandPaletteItem::NewTab{}));
    items.append(fixedItem("app:command-inspector", "action.search_commands",
                           "command_palette.command_inspector.subtitle", "magnifyingglass", 600,
                           CommandPaletteItem::CommandInspector{}));
    items.append(fixedItem("app:tasks", "action.show_tasks_ports", "command_palette.tasks.subtitle", "server.rack", 590,
                           CommandPaletteItem::Tasks{}));
    items.append(fixedItem("app:settings", "action.settings", "command_palette.settings.subtitle", "gearshape", 400,
                           CommandPaletteItem::Settings{}));

    // Choosing a learned command runs it by its identifier, never by the masked text shown.
    const QString learnedKind = key("command_palette.kind.learned");
    // Static and given both lists, so no workspace is needed at this point.
    const QList<LearnedCommandRecord> learned =
        TerminalWorkspace::visibleLearnedCommands(sources.learnedCommands, sources.blacklistedCommands);
    for (const LearnedCommandRecord &record : learned) {
        items.append({QStringLiteral("learned:") + record.id, record.shownCommand(), record.subtitle(), learnedKind,
                      LearnedCommandCategories::systemImage(record.category),
                      record.isPinned ? 1000 : 700 + record.observationCount, CommandPaletteItem::Learned{record.id}, 0});
    }
    items.append(sources.shortcutRows);
    items.append(sources.quickPathRows);
    return items;
}

// Used for whole lists and for replacing a single row, so both ways give the same row for a
// profile. The fixed settings row has 400, which puts favourites at 480 above it and other
// profiles at 300 below.
CommandPaletteItem profileItem(const SSHConnectionProfile &profile, const QString &kindTitle)
{
    // The store keeps its profiles cleaned.
    return {QStringLiteral("ssh:") + identifierText(profile.id), profile.displayName(), profile.destination(), kindTitle,
            QStringLiteral("network"), profile.isFavorite ? 480 : 300, CommandPaletteItem::SSH{profile.id}, 0};
}

QString profileKindTitle() { return key("command_palette.kind.ssh"); }

QList<CommandPaletteItem> profileItems(const SSHConnectionStore *sshStore)
{
    // Without a store there are simply no rows. The kind title is looked up once for the whole
    // list.
    return sshStore ? profileItems(sshStore->profiles(), profileKindTitle()) : QList<CommandPaletteItem>();
}

QList<CommandPaletteItem> profileItems(const QList<SSHConnectionProfile> &profiles, const QString &kindTitle)
{
    QList<CommandPaletteItem> items;
    items.reserve(profiles.size());
    for (const SSHConnectionProfile &profile : profiles)
        items.append(profileItem(profile, kindTitle));
    return items;
}

QList<CommandPaletteItem> tabItems(const TerminalWorkspace &workspace)
{
    QList<CommandPaletteItem> items;
    const QString tabKind = key("command_palette.kind.tab");
    // Detached tabs too: choosing one brings its panel forward.
    for (const TerminalSession *tab : workspace.tabs() + workspace.detachedTabs()) {
        // All tabs share priority 250, so without a query they keep the workspace's order,
        // attached tabs before detached ones.
        items.append({QStringLiteral("tab:") + identifierText(tab->id()), tab->tabTitle(),
                      tab->executionContext().summaryText(), tabKind, QStringLiteral("rectangle.stack"), 250,
                      CommandPaletteItem::Tab{tab->id()}, 0});
    }
    return items;
}

// Gives row indices and leaves the items in place: priorities 300, 480, 300 become the order 1, 0,
// 2, where the stable sort keeps row 0 before row 2.
QList<qsizetype> rankedRows(const QList<CommandPaletteItem> &items)
{
    QList<qsizetype> rows(items.size());
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    std::stable_sort(rows.begin(), rows.end(),
                     [&items](qsizetype a, qsizetype b) { return items.at(a).priority > items.at(b).priority; });
    return rows;
}

QList<RowPlace> rankOrder(const QList<const QList<CommandPaletteItem> *> &parts,
                          const QList<const QList<qsizetype> *> &ranked)
{
    // Each part is ranked already: merging them keeps every part's order and puts the earlier
    // part first among equals, as one stable sort of all rows would.
    qsizetype total = 0;
    for (const QList<qsizetype> *rows : ranked)
        total += rows->size();
    QList<RowPlace> order;
    order.reserve(total);
    // One cursor per part, pointing into its ranked list. With priorities 900 and 400 in part 0,
    // 480 and 300 in part 1 and 250 in part 2, the parts are taken in the order 0, 1, 0, 1, 2.
    QList<qsizetype> next(parts.size(), 0);
    while (order.size() < total) {
        qsizetype best = -1;
        for (qsizetype part = 0; part < parts.size(); ++part) {
            if (next.at(part) >= ranked.at(part)->size())
                continue;
            // The comparison must stay strict: with >= a later part would win a tie.
            if (best < 0
                || parts.at(part)->at(ranked.at(part)->at(next.at(part))).priority
                       > parts.at(best)->at(ranked.at(best)->at(next.at(best))).priority)
                best = part;
        }
        // While fewer than total rows are placed, some part still has one left, so best is a valid
        // part here.
        order.append({best, ranked.at(best)->at(next.at(best))});
        ++next[best];
    }
    return order;
}

QList<CommandPaletteItem> allItems(const TerminalWorkspace &workspace, const SSHConnectionStore *sshStore)
{
    // The order of the parts settles ties in rankOrder and is what place.part indexes below.
    const QList<CommandPaletteItem> parts[] = {workspaceItems(workspace), profileItems(sshStore), tabItems(workspace)};
    const QList<qsizetype> ranked[] = {rankedRows(parts[0]), rankedRows(parts[1]), rankedRows(parts[2])};
    QList<CommandPaletteItem> items;
    for (const RowPlace &place : rankOrder({&parts[0], &parts[1], &parts[2]}, {&ranked[0], &ranked[1], &ranked[2]}))
        items.append(parts[place.part].at(place.row));
    return items;
}

SearchText searchText(const QString &text)
{
    SearchText made{TextFolding::folded(text), false};
    // Between 0x20 and 0x7E each unit is one user-perceived character, so plain texts can be
    // measured by size instead of with a boundary finder. Control characters are left out because
    // a carriage return and line feed together form a single character.
    made.plain = std::all_of(made.folded.cbegin(), made.folded.cend(),
                             [](QChar unit) { return unit.unicode() >= 0x20 && unit.unicode() < 0x7F; });
    return made;
}

QList<CommandPaletteItem> filteredItems(const QList<CommandPaletteItem> &items, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        QList<CommandPaletteItem> all = items;
        // Left shared with the rows given when none carries a score.
        if (std::any_of(all.cbegin(), all.cend(), [](const CommandPaletteItem &item) { return item.searchScore != 0; })) {
            for (CommandPaletteItem &item : all)
                item.searchScore = 0;
        }
        return all;
    }
    // Folded once, ahead of the loop; each row's text is folded inside it.
    const SearchText needle = searchText(trimmed);
    // Ranked by position, so only the matching rows are copied, once.
    QList<Match> matches;
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (const std::optional<qint64> score = matchScore(needle, searchText(items.at(index).haystack())))
            matches.append({*score, items.at(index).priority, index});
    }
    std::sort(matches.begin(), matches.end(), ranksBefore);
    QList<CommandPaletteItem> kept;
    kept.reserve(matches.size());
    for (const Match &match : std::as_const(matches)) {
        kept.append(items.at(match.position));
        kept.last().searchScore = match.score;
    }
    return kept;
}

std::optional<qint64> matchScore(const QString &query, const QString &haystack)
{
    return matchScore(searchText(query), searchText(haystack));
}

// Tries three kinds of match, best first: the text starts with the query, contains it, or holds
// its characters in order with gaps. No value means the row does not match. Lengths and positions
// count user-perceived characters, so an accent stored as a separate mark does not lower the
// score.
std::optional<qint64> matchScore(const SearchText &query, const SearchText &haystack)
{
    const QString &q = query.folded;
    const QString &h = haystack.folded;
    const bool plain = query.plain && haystack.plain;
    // The shorter the whole text, the better: "git" against "git status" gives 1000 - 10 = 990.
    if (h.startsWith(q))
        return 1000 - (plain ? h.size() : graphemeCount(h));
    // The earlier the hit, the better: "stat" is found at 4 in "git status" and gives 796.
    if (const qsizetype at = h.indexOf(q); at >= 0)
        return 800 - (plain ? at : graphemeCount(QStringView(h).left(at)));
    // Characters in order need their units in order: most texts fail that cheaper test.
    qsizetype next = 0;
    for (const QChar unit : q) {
        next = h.indexOf(unit, next);
        if (next < 0)
            return std::nullopt;
        // Steps past the unit just used, so a doubled letter in the query needs two in the text.
        ++next;
    }
    if (plain) {
        qint64 score = 0;
        qsizetype cursor = 0;
        // The loop above has shown that every unit is found, so indexOf cannot fail here. A
        // character right at the cursor earns 8, one after a gap 2: "gst" in "git status" gets 8
        // for g, 2 for s and 8 for t, 18 in all.
        for (const QChar character : q) {
            const qsizetype found = h.indexOf(character, cursor);
            score += found == cursor ? 8 : 2;
            cursor = found + 1;
        }
        return score;
    }
    // The haystack's characters are walked once, without being cut out of it.
    const QVarLengthArray<QStringView, 32> wanted = graphemes(q);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, h.data(), h.size());
    qint64 score = 0;
    qsizetype start = 0;
    // The finder is not reset between characters, so each search goes on behind the last hit.
    // Scoring is as for plain text: 8 without a gap, 2 once any character was passed over.
    for (const QStringView character : wanted) {
        bool adjacent = true;
        for (;;) {
            const qsizetype end = finder.toNextBoundary();
            // The units can be in order although the whole characters are not, so the text may
            // still run out here and not match.
            if (end < 0)
                return std::nullopt;
            const QStringView available = QStringView(h).mid(start, end - start);
            start = end;
            if (available == character)
                break;
            adjacent = false;
        }
        score += adjacent ? 8 : 2;
    }
    return score;
}

// Positions differ between rows, so no two matches are equal and an unstable std::sort still gives
// one fixed order.
bool ranksBefore(const Match &a, const Match &b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (a.priority != b.priority)
        return a.priority > b.priority;
    return a.position < b.position;
}

// True when each text that matches the longer query also matches the shorter one, so the shorter
// one's matches are all that need scoring. Growing "gi" to "git" qualifies; deleting back to "gi"
// does not, since rows dropped by "git" may match again.
bool narrows(const SearchText &shorter, const SearchText &longer)
{
    if (!longer.folded.startsWith(shorter.folded))
        return false;
    // A mark joined to the shorter query's last character makes another character of it.
    if (longer.folded.size() == shorter.folded.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, longer.folded);
    finder.setPosition(shorter.folded.size());
    // Without a boundary at the old end, the last character of the shorter query is no longer a
    // character of the longer one, and the caller has to look at all rows.
    return finder.isAtBoundary();
}

}  // namespace CommandPaletteModel

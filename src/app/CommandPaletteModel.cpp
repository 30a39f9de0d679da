#include "app/CommandPaletteModel.h"

#include "intelligence/LearnedCommandCategory.h"
#include "intelligence/TextFolding.h"
#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace CommandPaletteModel {
namespace {

QString identifierText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString key(const char *name) { return L10n::string(QString::fromLatin1(name)); }

// The text cut into user-perceived characters.
QStringList graphemes(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString lastPathComponent(const QString &path)
{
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

QList<CommandPaletteItem> workspaceItems(const TerminalWorkspace &workspace)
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
    for (const LearnedCommandRecord &record : workspace.visibleLearnedCommands()) {
        items.append({QStringLiteral("learned:") + record.id, record.shownCommand(), record.subtitle(), learnedKind,
                      LearnedCommandCategories::systemImage(record.category),
                      record.isPinned ? 1000 : 700 + record.observationCount, CommandPaletteItem::Learned{record.id}, 0});
    }
    const QString shortcutKind = key("command_palette.kind.shortcut");
    for (const TerminalShortcut &shortcut : workspace.shortcuts()) {
        const QString where = shortcut.executionContext ? shortcut.executionContext->summaryText()
                                                        : key("command_palette.current_tab");
        items.append({QStringLiteral("shortcut:") + identifierText(shortcut.id), shortcut.title, where, shortcutKind,
                      QStringLiteral("play.rectangle"), 500, CommandPaletteItem::Shortcut{shortcut.id}, 0});
    }
    const QString pathKind = key("command_palette.kind.path");
    for (const TerminalQuickPathRecord &record : workspace.quickPathRecords().mid(0, maxQuickPathItems)) {
        items.append({QStringLiteral("path:") + record.path, lastPathComponent(record.path), record.path, pathKind,
                      QStringLiteral("folder"), 350 + record.visitCount, CommandPaletteItem::QuickPath{record.path}, 0});
    }
    return items;
}

CommandPaletteItem profileItem(const SSHConnectionProfile &profile, const QString &kindTitle)
{
    // The store keeps its profiles cleaned.
    return {QStringLiteral("ssh:") + identifierText(profile.id), profile.displayName(), profile.destination(), kindTitle,
            QStringLiteral("network"), profile.isFavorite ? 480 : 300, CommandPaletteItem::SSH{profile.id}, 0};
}

QString profileKindTitle() { return key("command_palette.kind.ssh"); }

QList<CommandPaletteItem> profileItems(const SSHConnectionStore *sshStore)
{
    QList<CommandPaletteItem> items;
    if (!sshStore)
        return items;
    items.reserve(sshStore->profiles().size());
    const QString sshKind = profileKindTitle();
    for (const SSHConnectionProfile &profile : sshStore->profiles())
        items.append(profileItem(profile, sshKind));
    return items;
}

QList<CommandPaletteItem> tabItems(const TerminalWorkspace &workspace)
{
    QList<CommandPaletteItem> items;
    const QString tabKind = key("command_palette.kind.tab");
    for (const TerminalSession *tab : workspace.tabs()) {
        items.append({QStringLiteral("tab:") + identifierText(tab->id()), tab->tabTitle(),
                      tab->executionContext().summaryText(), tabKind, QStringLiteral("rectangle.stack"), 250,
                      CommandPaletteItem::Tab{tab->id()}, 0});
    }
    return items;
}

QList<RowPlace> rankOrder(const QList<const QList<CommandPaletteItem> *> &parts)
{
    QList<RowPlace> order;
    for (qsizetype part = 0; part < parts.size(); ++part)
        for (qsizetype row = 0; row < parts.at(part)->size(); ++row)
            order.append({part, row});
    std::stable_sort(order.begin(), order.end(), [&parts](const RowPlace &a, const RowPlace &b) {
        return parts.at(a.part)->at(a.row).priority > parts.at(b.part)->at(b.row).priority;
    });
    return order;
}

QList<CommandPaletteItem> allItems(const TerminalWorkspace &workspace, const SSHConnectionStore *sshStore)
{
    const QList<CommandPaletteItem> parts[] = {workspaceItems(workspace), profileItems(sshStore), tabItems(workspace)};
    QList<CommandPaletteItem> items;
    for (const RowPlace &place : rankOrder({&parts[0], &parts[1], &parts[2]}))
        items.append(parts[place.part].at(place.row));
    return items;
}

SearchText searchText(const QString &text)
{
    SearchText made{TextFolding::folded(text), false};
    made.plain = std::all_of(made.folded.cbegin(), made.folded.cend(),
                             [](QChar unit) { return unit.unicode() >= 0x20 && unit.unicode() < 0x7F; });
    return made;
}

QList<CommandPaletteItem> filteredItems(const QList<CommandPaletteItem> &items, const QString &query)
{
    QList<SearchText> haystacks;
    if (!query.trimmed().isEmpty()) {
        for (const CommandPaletteItem &item : items)
            haystacks.append(searchText(item.haystack()));
    }
    return filteredItems(items, haystacks, query);
}

QList<CommandPaletteItem> filteredItems(const QList<CommandPaletteItem> &items, const QList<SearchText> &haystacks,
                                        const QString &query)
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
    const SearchText needle = searchText(trimmed);
    // Ranked by position, so only the matching rows are copied, once.
    QList<std::pair<qint64, qsizetype>> matches;
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (const std::optional<qint64> score = matchScore(needle, haystacks.at(index)))
            matches.append({*score, index});
    }
    std::stable_sort(matches.begin(), matches.end(), [&items](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return items.at(a.second).priority > items.at(b.second).priority;
    });
    QList<CommandPaletteItem> kept;
    kept.reserve(matches.size());
    for (const auto &[score, index] : std::as_const(matches)) {
        kept.append(items.at(index));
        kept.last().searchScore = score;
    }
    return kept;
}

std::optional<qint64> matchScore(const QString &query, const QString &haystack)
{
    return matchScore(searchText(query), searchText(haystack));
}

std::optional<qint64> matchScore(const SearchText &query, const SearchText &haystack)
{
    const QString &q = query.folded;
    const QString &h = haystack.folded;
    const bool plain = query.plain && haystack.plain;
    if (h.startsWith(q))
        return 1000 - (plain ? h.size() : graphemeCount(h));
    if (const qsizetype at = h.indexOf(q); at >= 0)
        return 800 - (plain ? at : graphemeCount(h.left(at)));
    // Characters in order need their units in order: most texts fail that cheaper test.
    qsizetype next = 0;
    for (const QChar unit : q) {
        next = h.indexOf(unit, next);
        if (next < 0)
            return std::nullopt;
        ++next;
    }
    if (plain) {
        qint64 score = 0;
        qsizetype cursor = 0;
        for (const QChar character : q) {
            const qsizetype found = h.indexOf(character, cursor);
            score += found == cursor ? 8 : 2;
            cursor = found + 1;
        }
        return score;
    }
    const QStringList wanted = graphemes(q);
    const QStringList available = graphemes(h);
    qint64 score = 0;
    qsizetype cursor = 0;
    for (const QString &character : wanted) {
        const qsizetype found = available.indexOf(character, cursor);
        if (found < 0)
            return std::nullopt;
        score += found == cursor ? 8 : 2;
        cursor = found + 1;
    }
    return score;
}

}  // namespace CommandPaletteModel

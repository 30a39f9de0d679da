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

QList<CommandPaletteItem> allItems(const TerminalWorkspace &workspace, const SSHConnectionStore *sshStore)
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
    if (sshStore) {
        const QString sshKind = key("command_palette.kind.ssh");
        for (const SSHConnectionProfile &profile : sshStore->profiles()) {
            items.append({QStringLiteral("ssh:") + identifierText(profile.id), profile.displayName(),
                          profile.normalized().destination(), sshKind, QStringLiteral("network"),
                          profile.isFavorite ? 480 : 300, CommandPaletteItem::SSH{profile.id}, 0});
        }
    }
    const QString tabKind = key("command_palette.kind.tab");
    for (const TerminalSession *tab : workspace.tabs()) {
        items.append({QStringLiteral("tab:") + identifierText(tab->id()), tab->tabTitle(),
                      tab->executionContext().summaryText(), tabKind, QStringLiteral("rectangle.stack"), 250,
                      CommandPaletteItem::Tab{tab->id()}, 0});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const CommandPaletteItem &a, const CommandPaletteItem &b) { return a.priority > b.priority; });
    return items;
}

QList<CommandPaletteItem> filteredItems(const QList<CommandPaletteItem> &items, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        QList<CommandPaletteItem> all = items;
        for (CommandPaletteItem &item : all)
            item.searchScore = 0;
        return all;
    }
    QList<CommandPaletteItem> kept;
    for (const CommandPaletteItem &item : items) {
        if (const std::optional<qint64> score = matchScore(trimmed, item.haystack())) {
            kept.append(item);
            kept.last().searchScore = *score;
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const CommandPaletteItem &a, const CommandPaletteItem &b) {
        if (a.searchScore != b.searchScore)
            return a.searchScore > b.searchScore;
        return a.priority > b.priority;
    });
    return kept;
}

std::optional<qint64> matchScore(const QString &query, const QString &haystack)
{
    const QString q = TextFolding::folded(query);
    const QString h = TextFolding::folded(haystack);
    if (h.startsWith(q))
        return 1000 - graphemeCount(h);
    if (const qsizetype at = h.indexOf(q); at >= 0)
        return 800 - graphemeCount(h.left(at));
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

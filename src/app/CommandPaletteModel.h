#pragma once

#include "app/CommandPaletteItem.h"
#include "intelligence/LearnedCommandRecord.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class SSHConnectionStore;
struct SSHConnectionProfile;
class TerminalWorkspace;

// The rows of the command palette and their ranking. Rows are built afresh from the live
// models on every call of `allItems`: the fixed actions, the visible learned commands, the recorded
// shortcuts, the first 20 quick paths, the SSH profiles and the open tabs, ordered by their
// base rank (stable). A query keeps the rows whose text it matches, best match first.
namespace CommandPaletteModel {

constexpr qsizetype maxQuickPathItems = 20;

QList<CommandPaletteItem> allItems(const TerminalWorkspace &workspace, const SSHConnectionStore *sshStore);

// The same rows in three parts, each in collection order: the fixed actions with the learned
// commands, shortcuts and quick paths; the SSH profiles; the open tabs.
QList<CommandPaletteItem> workspaceItems(const TerminalWorkspace &workspace);
QList<CommandPaletteItem> profileItems(const SSHConnectionStore *sshStore);
QList<CommandPaletteItem> tabItems(const TerminalWorkspace &workspace);

// What the first part is made from, taken from the workspace as it stands: plain values, so
// the rows can be made from them on another thread. The shortcuts and quick paths are few
// (their stores keep a handful) and come as rows already; the learned commands, which may
// run to thousands, come as the workspace's whole list with the blacklist, and the visible
// ones are picked where the rows are made.
struct WorkspaceSources {
    QList<LearnedCommandRecord> learnedCommands;
    QSet<QString> blacklistedCommands;
    QList<CommandPaletteItem> shortcutRows;
    QList<CommandPaletteItem> quickPathRows;
};
WorkspaceSources workspaceSources(const TerminalWorkspace &workspace);
QList<CommandPaletteItem> workspaceItems(const WorkspaceSources &sources);
// The rows of stored profiles, with their kind's title as `profileKindTitle` gives it (looked
// up once for all of them).
QList<CommandPaletteItem> profileItems(const QList<SSHConnectionProfile> &profiles, const QString &kindTitle);
CommandPaletteItem profileItem(const SSHConnectionProfile &profile, const QString &kindTitle);
QString profileKindTitle();

// A row's place among the parts.
struct RowPlace {
    qsizetype part = 0;
    qsizetype row = 0;
};
// The rows of one part by rank, highest first, in collection order within a rank.
QList<qsizetype> rankedRows(const QList<CommandPaletteItem> &items);
// The rows of all parts (given in collection order, each with its `rankedRows`) by rank: a
// row of an earlier part goes before one of a later part with the same rank.
QList<RowPlace> rankOrder(const QList<const QList<CommandPaletteItem> *> &parts,
                          const QList<const QList<qsizetype> *> &ranked);

// A text folded for matching, once for every query it meets.
struct SearchText {
    QString folded;
    // Printable ASCII only: every unit is a user-perceived character of its own, so no
    // character boundaries need finding.
    bool plain = false;
};
SearchText searchText(const QString &text);

// The rows for a query: all of them, unscored, for a blank query; otherwise the matching ones
// with their score, highest score first, then highest rank, then collection order.
QList<CommandPaletteItem> filteredItems(const QList<CommandPaletteItem> &items, const QString &query);

// How well a trimmed, non-empty query matches a haystack, compared without regard to case and
// accents, counting user-perceived characters: a prefix scores 1000 less the haystack's length,
// a substring 800 less its position, characters in order 8 for each adjacent one and 2 for each
// after a gap; nothing when the query's characters do not all occur in order.
std::optional<qint64> matchScore(const QString &query, const QString &haystack);
std::optional<qint64> matchScore(const SearchText &query, const SearchText &haystack);

// A row a query kept: its score, its base rank and its position among all rows by rank.
struct Match {
    qint64 score = 0;
    qint64 priority = 0;
    qsizetype position = 0;
};
// Highest score first, then highest rank, then the earlier position.
bool ranksBefore(const Match &a, const Match &b);
// Whether every row that `longer` matches is among those `shorter` matches: the folded
// `longer` starts with the folded `shorter` and parts from it between two characters.
bool narrows(const SearchText &shorter, const SearchText &longer);

}  // namespace CommandPaletteModel

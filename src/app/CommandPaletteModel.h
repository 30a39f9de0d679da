#pragma once

#include "app/CommandPaletteItem.h"

#include <QList>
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
// The row of one stored profile, with its kind's title as `profileKindTitle` gives it.
CommandPaletteItem profileItem(const SSHConnectionProfile &profile, const QString &kindTitle);
QString profileKindTitle();
QList<CommandPaletteItem> tabItems(const TerminalWorkspace &workspace);
// Where each row of the parts (given in collection order) goes in the ranked rows.
struct RowPlace {
    qsizetype part = 0;
    qsizetype row = 0;
};
QList<RowPlace> rankOrder(const QList<const QList<CommandPaletteItem> *> &parts);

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
// The same with each row's haystack already folded (`haystacks` runs beside `items`).
QList<CommandPaletteItem> filteredItems(const QList<CommandPaletteItem> &items, const QList<SearchText> &haystacks,
                                        const QString &query);

// How well a trimmed, non-empty query matches a haystack, compared without regard to case and
// accents, counting user-perceived characters: a prefix scores 1000 less the haystack's length,
// a substring 800 less its position, characters in order 8 for each adjacent one and 2 for each
// after a gap; nothing when the query's characters do not all occur in order.
std::optional<qint64> matchScore(const QString &query, const QString &haystack);
std::optional<qint64> matchScore(const SearchText &query, const SearchText &haystack);

}  // namespace CommandPaletteModel

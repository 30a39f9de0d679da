#pragma once

#include "app/CommandPaletteItem.h"

#include <QList>
#include <QString>

#include <optional>

class SSHConnectionStore;
class TerminalWorkspace;

// The rows of the command palette and their ranking. Rows are built afresh from the live
// models on every call: the fixed actions, the visible learned commands, the recorded
// shortcuts, the first 20 quick paths, the SSH profiles and the open tabs, ordered by their
// base rank (stable). A query keeps the rows whose text it matches, best match first.
namespace CommandPaletteModel {

constexpr qsizetype maxQuickPathItems = 20;

QList<CommandPaletteItem> allItems(const TerminalWorkspace &workspace, const SSHConnectionStore *sshStore);

// The rows for a query: all of them, unscored, for a blank query; otherwise the matching ones
// with their score, highest score first, then highest rank, then collection order.
QList<CommandPaletteItem> filteredItems(const QList<CommandPaletteItem> &items, const QString &query);

// How well a trimmed, non-empty query matches a haystack, compared without regard to case and
// accents, counting user-perceived characters: a prefix scores 1000 less the haystack's length,
// a substring 800 less its position, characters in order 8 for each adjacent one and 2 for each
// after a gap; nothing when the query's characters do not all occur in order.
std::optional<qint64> matchScore(const QString &query, const QString &haystack);

}  // namespace CommandPaletteModel

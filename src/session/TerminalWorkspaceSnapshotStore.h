#pragma once

#include "session/TerminalWorkspaceSnapshot.h"
#include "session/TerminalWorkspaceSnapshotError.h"

#include <QtGlobal>

#include <optional>

// Keeps the one saved workspace, "last-workspace.json" in Application Support/Tidewell/
// Workspaces. The file holds profiles (their environments may hold secrets), so it is
// private to the user (0600 in a 0700 folder). Every failure goes to the caller; nothing is
// logged.
namespace TerminalWorkspaceSnapshotStore {

// A larger file is refused unread (and kept aside before a save replaces it).
inline constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;

QString fileURL();
// Writes the snapshot atomically: a failed save leaves the previous file whole. A previous
// file that cannot be read is copied aside first.
bool save(const TerminalWorkspaceSnapshot &snapshot, TerminalWorkspaceSnapshotError *error = nullptr);
// The saved snapshot; `missingSnapshot` without a file, a system error for a file that
// cannot be read or decoded.
std::optional<TerminalWorkspaceSnapshot> load(TerminalWorkspaceSnapshotError *error = nullptr);

}  // namespace TerminalWorkspaceSnapshotStore

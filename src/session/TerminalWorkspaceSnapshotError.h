#pragma once

#include <QString>

// Why saving or restoring the workspace failed: no tab to save, no saved file, a saved tab
// that cannot be restored, or a failure of the file system or of reading the file, which
// carries its own description.
struct TerminalWorkspaceSnapshotError {
    enum class Kind { emptyWorkspace, missingSnapshot, unsupportedTab, system };

    Kind kind = Kind::system;
    QString systemDescription;

    static TerminalWorkspaceSnapshotError system(const QString &description) { return {Kind::system, description}; }

    // The text an alert shows.
    QString localizedDescription() const;

    bool operator==(const TerminalWorkspaceSnapshotError &) const = default;
};

/*
 * Gives the text for a failed save or restore: localized for the three fixed kinds, and for a
 * system failure the description it carries, passed on unchanged.
 */
#include "session/TerminalWorkspaceSnapshotError.h"

#include "platform/L10n.h"

QString TerminalWorkspaceSnapshotError::localizedDescription() const
{
    switch (kind) {
    case Kind::emptyWorkspace:
        return L10n::string(QStringLiteral("workspace.error.empty"));
    case Kind::missingSnapshot:
        return L10n::string(QStringLiteral("workspace.error.missing"));
    case Kind::unsupportedTab:
        return L10n::string(QStringLiteral("workspace.error.unsupported_tab"));
    case Kind::system:
        break;
    }
    return systemDescription;
}

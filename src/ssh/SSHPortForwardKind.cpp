/*
 * Maps each kind to the word used in stored records, editor lines and localization keys.
 */
#include "ssh/SSHPortForwardKind.h"

#include "platform/L10n.h"

QString rawValue(SSHPortForwardKind kind)
{
    // parseEditorLine() lowercases its first field before matching, so these texts have to stay
    // lower-case.
    switch (kind) {
    case SSHPortForwardKind::local: return QStringLiteral("local");
    case SSHPortForwardKind::remote: return QStringLiteral("remote");
    case SSHPortForwardKind::dynamic: return QStringLiteral("dynamic");
    }
    return {};
}

QString localizedName(SSHPortForwardKind kind)
{
    const QString key = QStringLiteral("ssh.port_forward.kind.") + rawValue(kind);
    return L10n::string(key);
}

template <>
QList<SSHPortForwardKind> allCases<SSHPortForwardKind>()
{
    return {SSHPortForwardKind::local, SSHPortForwardKind::remote, SSHPortForwardKind::dynamic};
}

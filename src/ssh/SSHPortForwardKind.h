#pragma once

#include "platform/RawValue.h"

// The kind of a port forward: a listener here reaching a destination through the remote
// host, a listener on the remote host reaching back, or a SOCKS proxy listener here.
enum class SSHPortForwardKind { local, remote, dynamic };

QString rawValue(SSHPortForwardKind kind);
QString localizedName(SSHPortForwardKind kind);

template <>
QList<SSHPortForwardKind> allCases<SSHPortForwardKind>();

#pragma once

#include "platform/RawValue.h"

// An extra option of a profile that switches off one of ssh's protections.
enum class SSHProfileSecurityWarningKind { agentForwarding, hostKeyCheckingDisabled, knownHostsDisabled };

QString rawValue(SSHProfileSecurityWarningKind kind);
// "ssh.security_warning.<raw value>.title" and ".summary", looked up.
QString localizedTitle(SSHProfileSecurityWarningKind kind);
QString localizedSummary(SSHProfileSecurityWarningKind kind);

template <>
QList<SSHProfileSecurityWarningKind> allCases<SSHProfileSecurityWarningKind>();

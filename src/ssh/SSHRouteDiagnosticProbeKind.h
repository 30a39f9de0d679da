#pragma once

#include "preferences/RawValue.h"

// The kind of probe a diagnostic step runs; the raw value is the case name.
enum class SSHRouteDiagnosticProbeKind { dnsLookup, tcpPort, generatedConfig, verboseRoute };

QString rawValue(SSHRouteDiagnosticProbeKind kind);

template <>
QList<SSHRouteDiagnosticProbeKind> allCases<SSHRouteDiagnosticProbeKind>();
template <>
std::optional<SSHRouteDiagnosticProbeKind> fromRawValue<SSHRouteDiagnosticProbeKind>(const QString &text);

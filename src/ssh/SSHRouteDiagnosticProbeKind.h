#pragma once

#include "platform/RawValue.h"

// The kind of probe a diagnostic step runs; the raw value is the case name.
enum class SSHRouteDiagnosticProbeKind { dnsLookup, tcpPort, generatedConfig, verboseRoute };

QString rawValue(SSHRouteDiagnosticProbeKind kind);

template <>
QList<SSHRouteDiagnosticProbeKind> allCases<SSHRouteDiagnosticProbeKind>();

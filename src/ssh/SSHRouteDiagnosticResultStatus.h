#pragma once

#include "platform/RawValue.h"

// How the output of one probe reads; the raw value is the case name.
enum class SSHRouteDiagnosticResultStatus { passed, failed, needsAttention, unknown };

QString rawValue(SSHRouteDiagnosticResultStatus status);
// "ssh.route_result.status.<raw value>", looked up.
QString localizedName(SSHRouteDiagnosticResultStatus status);

template <>
QList<SSHRouteDiagnosticResultStatus> allCases<SSHRouteDiagnosticResultStatus>();

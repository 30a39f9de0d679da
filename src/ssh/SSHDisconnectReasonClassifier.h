#pragma once

#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHDisconnectReasonKind.h"

#include <QString>

#include <optional>

// Decides why an ssh connection ended from the exit status, the issue kind seen while it
// was being set up and the output at its end. An unknown exit status is never a clean exit.
namespace SSHDisconnectReasonClassifier {

SSHDisconnectReasonKind classify(std::optional<SSHConnectionIssueKind> issue, std::optional<qint32> exitStatus,
                                 const QString &output);

}  // namespace SSHDisconnectReasonClassifier

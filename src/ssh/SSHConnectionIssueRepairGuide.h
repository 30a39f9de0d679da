#pragma once

#include "ssh/SSHConnectionHostKeyRepairGuide.h"
#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHConnectionProfile.h"

#include <QString>

#include <optional>

// Repair advice built from a failed connection's output.
namespace SSHConnectionIssueRepairGuide {

// The guide for the profile's own host (never a jump host or a generated alias); nothing
// when the profile has no host. The location comes from ssh's "Offending ... key in" line.
std::optional<SSHConnectionHostKeyRepairGuide> hostKeyRepairGuide(const SSHConnectionProfile &profile,
                                                                  const QString &output);
// The repair text for a changed host key; nothing for any other issue or without a guide.
std::optional<QString> message(SSHConnectionIssueKind issue, const SSHConnectionProfile &profile,
                               const QString &output);

}  // namespace SSHConnectionIssueRepairGuide

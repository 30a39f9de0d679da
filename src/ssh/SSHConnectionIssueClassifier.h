#pragma once

#include "ssh/SSHConnectionIssueKind.h"

#include <QString>
#include <QStringList>

#include <optional>

// True when `text` contains any of `candidates` as a plain, case-sensitive substring; false
// for an empty list. Callers lower-case the text and write their candidates in lower case.
bool textContainsAny(const QString &text, const QStringList &candidates);

// Finds the known failure that ssh's output shows. The phrase groups are tried in a fixed
// order and the first that occurs decides, so "too many authentication failures" wins over
// the "permission denied" that ssh prints with it.
namespace SSHConnectionIssueClassifier {

std::optional<SSHConnectionIssueKind> classify(const QString &output);

}  // namespace SSHConnectionIssueClassifier

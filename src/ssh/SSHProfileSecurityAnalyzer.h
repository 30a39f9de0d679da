#pragma once

#include "ssh/SSHProfileSecurityWarningKind.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Finds extra option lines that switch off ssh's protections: agent forwarding, host key
// checking, or the known-hosts file.
namespace SSHProfileSecurityAnalyzer {

// One option line as the rules read it: the lower-cased key, the value words (quotes
// stripped at both ends, lower-cased) and those words joined by blanks.
struct OptionLine {
    QString key;
    QStringList tokens;
    QString value;
};

// Nothing for a blank line, a comment or a line without a value. The separator after the key
// is blanks and tabs with at most one "=", so "ForwardAgent = yes" reads as "yes".
std::optional<OptionLine> readOptionLine(const QString &line);
// Each kind at most once, in the fixed order of the kinds.
QList<SSHProfileSecurityWarningKind> warnings(const QStringList &optionLines);

}  // namespace SSHProfileSecurityAnalyzer

#pragma once

#include <QString>

// Masks secrets in free terminal text (commands, output, notes, paths) wherever it leaves the
// application: fifteen ordered pattern rules, each writing "[REDACTED]" in place of the secret
// while keeping the words that identify it. Safe to call from any thread.
namespace RunbookSensitiveRedactor {

// The text with every rule applied once, in order; each rule sees the previous one's result.
QString redact(const QString &text);
// Whether `redact` would change the text.
bool containsSensitiveData(const QString &text);

}  // namespace RunbookSensitiveRedactor

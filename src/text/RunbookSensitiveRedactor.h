#pragma once

#include <QString>

#include <optional>

// Masks secrets in free terminal text (commands, output, notes, paths) wherever it leaves the
// application: private keys (also cut off before or after their armour lines), then ordered
// pattern rules (authorization headers, key-value pairs and assignments to secret names as
// shells, environment files, JSON and YAML write them, XML elements, secret options, URL
// passwords, netrc entries, vendor token formats), each writing "[REDACTED]" in place of the
// secret (a quoted value with its quotes) while keeping the words that identify it. The work
// grows linearly with the text. When the pattern engine gives up on a text, the whole text is
// masked. Safe to call from any thread.
namespace RunbookSensitiveRedactor {

// The text with every rule applied once, in order; each rule sees the previous one's result.
QString redact(const QString &text);
// An absent text stays absent.
std::optional<QString> redact(const std::optional<QString> &text);
// Whether `redact` would change the text.
bool containsSensitiveData(const QString &text);

}  // namespace RunbookSensitiveRedactor

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Masks secrets in free terminal text (commands, output, notes, paths) wherever it leaves the
// application: private keys (also cut off before or after their armour lines), then ordered
// pattern rules (credentials given to well-known clients as options, authorization and cookie
// headers, key-value pairs and assignments to secret names as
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
// The text with each of `secrets` (texts known to be secret, such as a password the application
// typed) written as the same marker, wherever it stands.
QString redactKnown(const QString &text, const QStringList &secrets);

// A stretch of a text that masking replaces, the words kept around its secret included
// ("DB_PASSWORD=x" of "export DB_PASSWORD=x"): a cut inside it parts a secret from what
// names it, and the part after the cut may no longer look like a secret.
struct Stretch {
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const Stretch &) const = default;
};
// The stretches `redact` replaces, in order and apart (overlapping and touching ones joined);
// the whole text when the pattern engine gives up on it.
QList<Stretch> sensitiveStretches(const QString &text);

}  // namespace RunbookSensitiveRedactor

#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Who may use the bridge's writing actions: one access token per client, kept in the user's
// keyring (service: the bundle identifier and ".tool-access", account: the client ID), and the
// append-only audit log "access-audit.jsonl" in the tool folder that records every attempt.
// Main thread only (the keyring wrapper is).
//
// An audit line is compact JSON with sorted keys and a line feed:
//   {"action":"input","clientID":"orvex-cli","result":"denied","timestamp":"2026-12-13T21:29:07Z"}
// It never holds a token or what a request would have typed.
namespace TerminalToolAccess {

// The client ID of the application's own command-line client.
QString cliClientID();
QString keychainService();
QString auditLogPath();

inline constexpr qsizetype maxClientIDCharacters = 80;
inline constexpr qsizetype maxTokenBytes = 256;

// The ID trimmed of white space; nothing when absent, empty, longer than 80 user-perceived
// characters, or holding anything but letters, marks and digits of any script, ".", "_"
// and "-".
std::optional<QString> normalizedClientID(const std::optional<QString> &clientID);

// These three take the client ID as it is, without normalizing it.
bool isPaired(const QString &clientID);
// A fresh token of 32 random bytes (64 lower-case hexadecimal digits) replaces the client's
// previous one; false when the random source or the keyring failed. The token is never
// handed out here: the client reads it from the keyring.
bool pair(const QString &clientID);
void revoke(const QString &clientID);

// Whether the token is the one stored for the (normalized) client ID; compared in constant
// time over the longer of the two lengths. A keyring that cannot be asked denies, with one
// log line.
bool verify(const std::optional<QString> &clientID, const std::optional<QString> &token);

// Compares two byte strings in time that depends only on the longer length.
bool constantTimeEquals(QByteArrayView first, QByteArrayView second);

// Appends one line for an attempt; a failure is logged, never reported.
void recordAudit(const std::optional<QString> &clientID, const QString &action, bool authorized);

// The action of the audit line that records a refused symbolic link, followed by where the
// link stands in the tool folder ("requests").
inline constexpr char refusedLinkAction[] = "refused_symbolic_link:";
// Logs a symbolic link found at a folder of the tool folder, and audits it ("unpaired",
// denied) unless the link stands in place of the tool folder itself.
void recordRefusedLink(const QString &path);

}  // namespace TerminalToolAccess

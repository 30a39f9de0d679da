#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// AES-256-GCM for the protected-input vault (OpenSSL). A sealed box in combined form is the
// 12-byte nonce, the ciphertext and the 16-byte tag; the vault account is the additional
// authenticated data, so an entry moved to another account does not open.
namespace TerminalShortcutVaultCipher {

inline constexpr int keyBytes = 32;
inline constexpr int nonceBytes = 12;
inline constexpr int tagBytes = 16;

// `bytes` of secure random data, or nothing when the system's generator fails.
std::optional<QByteArray> randomBytes(int bytes);
// Seals with a fresh random nonce; nothing (and why) on failure.
std::optional<QByteArray> seal(const QByteArray &plain, const QByteArray &key, const QByteArray &associatedData,
                               QString *error = nullptr);
// Opens a combined box; nothing (and why) when it is too short, damaged, sealed under another
// key or for other associated data.
std::optional<QByteArray> open(const QByteArray &box, const QByteArray &key, const QByteArray &associatedData,
                               QString *error = nullptr);

}  // namespace TerminalShortcutVaultCipher

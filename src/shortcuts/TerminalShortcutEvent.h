#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// One step of a terminal shortcut: a group of bytes typed into a tab and the pause before
// it. A step typed while the terminal did not echo (a password) is protected: its bytes
// never live in the step's stored form, only in memory right after recording
// (`transientProtectedBytes`) and then in the encrypted vault under `protectedBytesReference`.
struct TerminalShortcutEvent {
    // Vault accounts of protected steps all start with this; no other account is ever read.
    static inline const QString accountNamespace = QStringLiteral("terminal-shortcut/");

    QUuid id;
    // Pause before this step, counted from the end of the previous one.
    qint64 delayMilliseconds = 0;
    // The bytes to send; always empty for a protected step.
    QByteArray bytes;
    bool requiresEchoOff = false;
    std::optional<QString> protectedBytesReference;
    // A just-recorded protected step's bytes, before the store moves them into the vault.
    QByteArray transientProtectedBytes;

    TerminalShortcutEvent() = default;
    // A negative delay becomes 0; an ordinary step keeps `bytes` and no transient bytes, a
    // protected step keeps only `transientBytes`.
    TerminalShortcutEvent(const QUuid &id, qint64 delayMilliseconds, const QByteArray &bytes, bool requiresEchoOff,
                          const std::optional<QString> &protectedBytesReference, const QByteArray &transientBytes);

    // An ordinary step with bytes, or a protected step with transient bytes or a reference.
    bool hasPayload() const;

    // The stored form: "id", "delayMilliseconds", "requiresEchoOff", "bytes" (and "text" for
    // an ordinary step, both in the text codec's form; an empty array for a protected step)
    // and "protectedBytesReference" when there is one. Transient bytes are never written.
    QJsonObject toJson() const;
    // Reads the stored form; "text" wins over "bytes", and "bytes" may also be an array of
    // byte values. A reference outside the vault's namespace fails the read.
    static std::optional<TerminalShortcutEvent> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalShortcutEvent &) const = default;
};

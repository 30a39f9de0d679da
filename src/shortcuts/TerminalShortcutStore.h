#pragma once

#include "shortcuts/TerminalShortcut.h"
#include "shortcuts/TerminalShortcutProtectedInput.h"

#include <QList>
#include <QString>

#include <optional>

// The user's shortcut macros in one JSON file, "shortcuts.json" in Application Support's
// "Fernwick/terminal-shortcuts" (0700; the file 0600), beside the protected-input vault.
// Protected input never reaches the file: saving first seals it in the vault and keeps only
// the vault account in the step. The stored list is cleaned, newest first and at most 24
// long. Synchronous; main thread only, except `loadFile`.
namespace TerminalShortcutStore {

inline constexpr qsizetype maxShortcuts = 24;

QString directoryPath();
// Where earlier releases kept the file ("Tidewell/TerminalShortcuts"); only read, once.
QString legacyDirectoryPath();
// Replaces the folder of the file and the vault (tests); none restores the real one. Setting
// it also forgets the vault's cached key.
void setDirectoryOverride(const std::optional<QString> &path);
QString effectiveDirectoryPath();
QString filePath();

struct Loaded {
    QList<TerminalShortcut> shortcuts;
    // What could not be read (empty when the file read whole or is missing).
    QString problem;
    // Readable shortcuts left out because the list holds at most 24.
    qsizetype droppedOverLimit = 0;
    // The file's bytes as they were read (empty without a file).
    QByteArray bytes;
};

// The readable shortcuts of the file, cleaned and ordered. A file of earlier releases is
// moved into the current one when there is none. Nothing fails: a file that does not read
// whole loses only what cannot be read, logs one line, and is kept aside before the next
// save writes over it.
Loaded load();
// What `load` reads from the file at `path` alone (no earlier release's file is moved); any
// thread. Nothing when there is no file.
std::optional<Loaded> loadFile(const QString &path);
// Writes the list (cleaned, newest first, at most 24, protected input sealed in the vault)
// and then removes vault entries that neither a shortcut of `shortcuts` nor a kept-aside
// unreadable copy of the file refers to. False, with one log line, when the file could not
// be written; the file then stays as it was.
bool save(const QList<TerminalShortcut> &shortcuts);

// One shortcut as stored: cleaned, every protected step's bytes sealed in the vault under
// its account, which the step then names.
TerminalShortcut prepareForStorage(const TerminalShortcut &shortcut);
// Cleaned, without empty shortcuts, newest first (stable), at most 24; `dropped` learns how
// many were left out for the limit.
QList<TerminalShortcut> sortedShortcuts(const QList<TerminalShortcut> &shortcuts, qsizetype *dropped = nullptr);

// The JSON text the editor shows (in-memory protected input goes to the vault first).
QString encodeJSONText(const QList<TerminalShortcut> &shortcuts);
// Reads edited text; nothing (and why, for the user) when any part of it is invalid.
std::optional<QList<TerminalShortcut>> decodeJSONText(const QString &text, QString *error = nullptr,
                                                      qsizetype *droppedOverLimit = nullptr);

QList<TerminalShortcutProtectedInput> protectedInputs(const QList<TerminalShortcut> &shortcuts);
std::optional<QList<TerminalShortcutProtectedInput>> protectedInputsInJSONText(const QString &text,
                                                                              QString *error = nullptr);

}  // namespace TerminalShortcutStore

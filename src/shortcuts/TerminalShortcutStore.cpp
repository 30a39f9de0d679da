/*
 * Reads and writes the list of shortcuts as a JSON array and keeps the vault in step with it.
 * Saving normalizes, sorts and cuts the list, seals input still in memory while the text is built,
 * writes the file, and only then sweeps vault entries that nothing refers to. Loading takes the
 * current file or, when there is none, brings the list over from the legacy folder. The text
 * functions for the JSON editor share the same sorting and encoding but read more strictly than
 * the file does.
 */
#include "shortcuts/TerminalShortcutStore.h"

#include "intelligence/StoreFile.h"
#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/StrictUtf8.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutVaultKey.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace TerminalShortcutStore {
namespace {

const QString fileName = QStringLiteral("shortcuts.json");

// Held inside the function so that it is built on first use, independent of the order in which
// other static objects start.
std::optional<QString> &directoryOverride()
{
    static std::optional<QString> path;
    return path;
}

std::optional<TerminalShortcut> decodeEntry(const QJsonValue &value, QString *error)
{
    return TerminalShortcut::fromJson(value, error);
}

StoreFile::DecodedList<TerminalShortcut> decodeFile(const QByteArray &bytes)
{
    return StoreFile::decodeArray<TerminalShortcut>(bytes, decodeEntry);
}

void logLoadFailure(const QString &path, const QString &problem)
{
    Log::line(QStringLiteral("Tidewell shortcut load failed at %1: %2").arg(path, problem));
}

// The readable shortcuts of one file; `exists` says whether there was a file, `bytes` (when
// asked) learns what it held.
StoreFile::DecodedList<TerminalShortcut> readFile(const QString &path, bool *exists, QByteArray *bytes = nullptr)
{
    const StoreFile::Contents contents = StoreFile::read(path);
    *exists = contents.exists;
    if (bytes && contents.exists)
        *bytes = contents.bytes;
    StoreFile::DecodedList<TerminalShortcut> decoded;
    // A missing file is an empty list without a problem, and nothing is logged.
    if (!contents.exists)
        return decoded;
    decoded = contents.error.isEmpty() ? decodeFile(contents.bytes) : StoreFile::DecodedList<TerminalShortcut>{{}, contents.error};
    if (!decoded.problem.isEmpty())
        logLoadFailure(path, decoded.problem);
    return decoded;
}

// Texts of the unreadable copies kept beside the file: their vault entries must outlive a
// sweep, so that restoring a copy brings its passwords back. Nothing when a copy cannot be
// read (one kept aside for its size, say): no entry can then be known to be unreferenced.
std::optional<QByteArray> keptAsideCopies()
{
    // The copies are only searched for account names, so their texts are joined without being
    // parsed. With no copies the text is empty, which still allows a sweep.
    QByteArray text;
    QDirIterator copies(effectiveDirectoryPath(), {fileName + QStringLiteral(".unreadable-*")}, QDir::Files);
    while (copies.hasNext()) {
        const StoredFileContents copy = StoredFileContents::read(copies.next(), StoreFile::maximumFileBytes);
        if (!copy.error.isEmpty())
            return std::nullopt;
        text += copy.bytes;
    }
    return text;
}

// Has a side effect: prepareForStorage writes protected input to the vault while the text is being
// built, so encodeJSONText touches the vault too.
QByteArray encode(const QList<TerminalShortcut> &shortcuts)
{
    QJsonArray array;
    for (const TerminalShortcut &shortcut : shortcuts)
        array.append(prepareForStorage(shortcut).toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

}  // namespace

QString directoryPath()
{
    return AppPaths::applicationSupport({QString::fromLatin1(AppIdentity::diagnosticsProductWord), QStringLiteral("terminal-shortcuts")});
}

QString legacyDirectoryPath()
{
    return AppPaths::applicationSupport({QString::fromLatin1(AppIdentity::productName), QStringLiteral("TerminalShortcuts")});
}

void setDirectoryOverride(const std::optional<QString> &path)
{
    directoryOverride() = path;
    // The vault lies in the same folder, so a key remembered for the former one must not be
    // carried over.
    TerminalShortcutVaultKey::forget();
}

QString effectiveDirectoryPath() { return directoryOverride().value_or(directoryPath()); }

QString filePath() { return QDir(effectiveDirectoryPath()).filePath(fileName); }

// Nothing means there is no file. A file that exists but cannot be read gives a result with its
// problem set, and load then does not turn to the legacy folder.
std::optional<Loaded> loadFile(const QString &path)
{
    Loaded loaded;
    bool exists = false;
    const StoreFile::DecodedList<TerminalShortcut> decoded = readFile(path, &exists, &loaded.bytes);
    if (!exists)
        return std::nullopt;
    loaded.problem = decoded.problem;
    loaded.shortcuts = sortedShortcuts(decoded.items, &loaded.droppedOverLimit);
    return loaded;
}

Loaded load()
{
    if (std::optional<Loaded> loaded = loadFile(filePath()))
        return *loaded;
    Loaded loaded;
    // With an override the legacy folder is left alone, so its shortcuts do not appear in the
    // chosen directory.
    if (directoryOverride())
        return loaded;
    bool exists = false;
    const StoreFile::DecodedList<TerminalShortcut> decoded = readFile(QDir(legacyDirectoryPath()).filePath(fileName), &exists);
    if (!exists || decoded.items.isEmpty())
        return loaded;
    loaded.problem = decoded.problem;
    // Writes to the current folder; once that file exists, the next load returns it and does not
    // come here again.
    save(decoded.items);
    loaded.shortcuts = sortedShortcuts(decoded.items, &loaded.droppedOverLimit);
    return loaded;
}

bool save(const QList<TerminalShortcut> &shortcuts)
{
    QString error;
    // The text is encoded before the write starts, so the vault is updated ahead of the file that
    // refers to it.
    const bool written =
        AtomicFile::ensureFolder(effectiveDirectoryPath(), AtomicFile::privateFolderMode, &error)
        && StoreFile::write(filePath(), encode(sortedShortcuts(shortcuts)),
                            [](const QByteArray &bytes) { return decodeFile(bytes).problem.isEmpty(); }, &error);
    // Returns before the sweep: the file on disk may still name accounts that the new list no
    // longer has.
    if (!written) {
        Log::line(QStringLiteral("Tidewell shortcut save failed: ") + error);
        return false;
    }
    // Taken from the list as passed in, not from the sorted one, so the entries of shortcuts cut
    // by the limit are not swept in this save.
    const QStringList accounts = TerminalShortcutProtectedVault::protectedInputAccounts(shortcuts);
    QSet<QString> referenced(accounts.cbegin(), accounts.cend());
    const std::optional<QByteArray> copies = keptAsideCopies();
    // The shortcuts themselves are saved by now, so leaving out the sweep is still a success.
    if (!copies)
        return true;
    // Accounts are plain ASCII with no character JSON escapes, so they appear verbatim.
    static const QRegularExpression account(QStringLiteral("terminal-shortcut/[^\"\\\\\\s]+"));
    // In a copy holding "terminal-shortcut/ab/cd" the match ends at the closing quote and gives
    // terminal-shortcut/ab/cd. Damaged UTF-8 becomes replacement characters, so the rest of the
    // copy is still searched.
    for (const QRegularExpressionMatch &match : account.globalMatch(QString::fromUtf8(*copies)))
        referenced.insert(match.captured());
    TerminalShortcutProtectedVault::sweepUnreferenced(referenced);
    return true;
}

TerminalShortcut prepareForStorage(const TerminalShortcut &shortcut)
{
    TerminalShortcut prepared = shortcut.normalized();
    for (TerminalShortcutEvent &event : prepared.events) {
        if (!event.requiresEchoOff)
            continue;
        const QString account = prepared.accountOf(event);
        // A step loaded from the file has no bytes in memory. Writing its empty bytes would remove
        // the entry it refers to, so such a step only keeps its reference.
        if (!event.transientProtectedBytes.isEmpty())
            TerminalShortcutProtectedVault::writeBytes(event.transientProtectedBytes, account);
        event.protectedBytesReference = account;
        event.transientProtectedBytes.clear();
        // Cleared so that the JSON made from this copy carries the account and not the input; the
        // caller's shortcut is unchanged.
        event.bytes.clear();
    }
    return prepared;
}

QList<TerminalShortcut> sortedShortcuts(const QList<TerminalShortcut> &shortcuts, qsizetype *dropped)
{
    QList<TerminalShortcut> sorted;
    for (const TerminalShortcut &shortcut : shortcuts) {
        TerminalShortcut normalized = shortcut.normalized();
        // Shortcuts without steps are left out here and do not count towards the limit.
        if (normalized.hasEvents())
            sorted.append(std::move(normalized));
    }
    // Newest first, with equal times left in their given order. Sorting has to precede the cut
    // below, so that the oldest are the ones to go: at two over the limit, the last two are cut
    // and dropped is 2.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TerminalShortcut &a, const TerminalShortcut &b) { return a.updatedAt > b.updatedAt; });
    if (dropped)
        *dropped = std::max<qsizetype>(sorted.size() - maxShortcuts, 0);
    if (sorted.size() > maxShortcuts)
        sorted.resize(maxShortcuts);
    return sorted;
}

QString encodeJSONText(const QList<TerminalShortcut> &shortcuts)
{
    return strictUtf8(encode(sortedShortcuts(shortcuts))).value_or(QStringLiteral("[]"));
}

// All or nothing: one bad entry refuses the whole text, so an edit is not applied in part.
std::optional<QList<TerminalShortcut>> decodeJSONText(const QString &text, QString *error, qsizetype *droppedOverLimit)
{
    const auto fail = [&](const QString &why) -> std::optional<QList<TerminalShortcut>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isArray())
        return fail(QStringLiteral("the text is not a JSON array of shortcuts"));
    QList<TerminalShortcut> shortcuts;
    const QJsonArray array = document.array();
    for (qsizetype index = 0; index < array.size(); ++index) {
        QString entryError;
        std::optional<TerminalShortcut> shortcut = TerminalShortcut::fromJson(array.at(index), &entryError);
        // Counted from 1 for the reader, so the entry at index 0 is reported as shortcut 1.
        if (!shortcut)
            return fail(QStringLiteral("shortcut %1: %2").arg(index + 1).arg(entryError));
        shortcuts.append(std::move(*shortcut));
    }
    return sortedShortcuts(shortcuts, droppedOverLimit);
}

// Sorted as encodeJSONText sorts, so the inputs follow the order of the shortcuts in the text. The
// index counts ordinary steps as well: protected steps in second and fourth place get 1 and 3.
QList<TerminalShortcutProtectedInput> protectedInputs(const QList<TerminalShortcut> &shortcuts)
{
    QList<TerminalShortcutProtectedInput> inputs;
    for (const TerminalShortcut &shortcut : sortedShortcuts(shortcuts)) {
        for (qsizetype index = 0; index < shortcut.events.size(); ++index) {
            const TerminalShortcutEvent &event = shortcut.events.at(index);
            if (event.requiresEchoOff)
                inputs.append({shortcut.id, shortcut.title, event.id, index, shortcut.accountOf(event)});
        }
    }
    return inputs;
}

std::optional<QList<TerminalShortcutProtectedInput>> protectedInputsInJSONText(const QString &text, QString *error)
{
    const std::optional<QList<TerminalShortcut>> shortcuts = decodeJSONText(text, error);
    // Text that cannot be decoded gives nothing, while valid text without protected steps gives an
    // empty list.
    if (!shortcuts)
        return std::nullopt;
    return protectedInputs(*shortcuts);
}

}  // namespace TerminalShortcutStore

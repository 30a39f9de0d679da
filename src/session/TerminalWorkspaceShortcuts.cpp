// Shortcuts of TerminalWorkspace: the list, recording, playing, editing and its file.

#include "intelligence/StoreFile.h"
#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutStore.h"

#include <QDir>
#include <QFileSystemWatcher>

namespace {

// Changes of the file arrive in bursts (an editor writes, renames, sets modes); the list
// reads it once they settle.
constexpr int fileSettleMilliseconds = 150;

// A missing file and an empty one both come back as empty bytes; takeInShortcutsFileChange treats
// the two alike.
QByteArray shortcutsFileBytes()
{
    const StoreFile::Contents contents = StoreFile::read(TerminalShortcutStore::filePath());
    return contents.exists ? contents.bytes : QByteArray();
}

}  // namespace

// Takes over a list that was read elsewhere, or loads it here when none is handed in. It sets
// m_shortcuts directly, so shortcutsChanged is not emitted.
void TerminalWorkspace::takeLoadedShortcuts(const std::optional<TerminalShortcutStore::Loaded> &read)
{
    const TerminalShortcutStore::Loaded loaded = read ? *read : TerminalShortcutStore::load();
    m_shortcuts = loaded.shortcuts;
    // These bytes must belong to the list just taken: takeInShortcutsFileChange compares the file
    // with them to tell whether it has changed since.
    m_shortcutsFileBytes = read ? loaded.bytes : shortcutsFileBytes();
    if (!loaded.problem.isEmpty())
        announceShortcuts(L10n::format(QStringLiteral("shortcut.notice.file_unreadable"), loaded.problem));
    announceDroppedShortcuts(loaded.droppedOverLimit);
}

void TerminalWorkspace::watchShortcuts()
{
    // Starting a running timer begins its interval again, so a burst ends in one timeout. Events
    // at 0, 40 and 100 ms lead to a single read at about 250 ms.
    m_shortcutsFileSettle.setSingleShot(true);
    m_shortcutsFileSettle.setInterval(fileSettleMilliseconds);
    connect(&m_shortcutsFileSettle, &QTimer::timeout, this, &TerminalWorkspace::takeInShortcutsFileChange);
    watchShortcutsFile();
}

void TerminalWorkspace::watchShortcutActivity(TerminalSession *session)
{
    connect(session, &TerminalSession::shortcutRecordingChanged, this, &TerminalWorkspace::shortcutActivityChanged);
    connect(session, &TerminalSession::isPlayingShortcutChanged, this, &TerminalWorkspace::shortcutActivityChanged);
    connect(session, &TerminalSession::shortcutPlaybackFailed, this, &TerminalWorkspace::shortcutPlaybackFailed);
}

// The folder is watched too: editors and our own saves replace the file by renaming.
void TerminalWorkspace::watchShortcutsFile()
{
    // The watcher is made and connected once; later calls only add the paths it has lost or could
    // not watch before.
    if (!m_shortcutsFileWatcher) {
        m_shortcutsFileWatcher = new QFileSystemWatcher(this);
        // The watcher's signals carry a path, which the argument-free overload of start ignores;
        // it uses the interval set in watchShortcuts.
        connect(m_shortcutsFileWatcher, &QFileSystemWatcher::fileChanged, &m_shortcutsFileSettle, qOverload<>(&QTimer::start));
        connect(m_shortcutsFileWatcher, &QFileSystemWatcher::directoryChanged, &m_shortcutsFileSettle,
                qOverload<>(&QTimer::start));
    }
    for (const QString &path : {TerminalShortcutStore::effectiveDirectoryPath(), TerminalShortcutStore::filePath()}) {
        // A path that does not exist cannot be watched. While the folder is watched, a file
        // created later is noticed through it, and the next call adds the file itself.
        if (QFileInfo::exists(path) && !m_shortcutsFileWatcher->files().contains(path)
            && !m_shortcutsFileWatcher->directories().contains(path))
            m_shortcutsFileWatcher->addPath(path);
    }
}

// Brings the list in line with the file when its bytes differ from the remembered ones. The
// methods that edit or export the list call this first, without waiting for the settle timer, so
// that an outside edit is not overwritten by a save based on an older list.
void TerminalWorkspace::takeInShortcutsFileChange()
{
    // The bytes compared with are those the lists were read from.
    waitUntilListsLoaded();
    // A file replaced by renaming drops out of the watcher. Adding it again before the read means
    // that a change made after the read still raises an event.
    watchShortcutsFile();
    const QByteArray bytes = shortcutsFileBytes();
    // Our own saves usually end here: writeShortcutsFile has already remembered the bytes it left
    // in the file.
    if (bytes == m_shortcutsFileBytes)
        return;
    // Remembered before decoding, so an unreadable file is announced once and not again at each
    // call while it stays the same.
    m_shortcutsFileBytes = bytes;
    // A removed file takes nothing away: the next save writes the list again.
    if (bytes.isEmpty())
        return;
    const TerminalShortcutStore::Loaded loaded = TerminalShortcutStore::load();
    if (!loaded.problem.isEmpty())
        announceShortcuts(L10n::format(QStringLiteral("shortcut.notice.file_unreadable"), loaded.problem));
    // A file that cannot be read at all (an edit in progress) leaves the list as it is; the
    // next save keeps that file aside before writing the list.
    if (!loaded.problem.isEmpty() && loaded.shortcuts.isEmpty())
        return;
    // A file with a problem also gets here if some shortcuts could be read from it; those then
    // replace the list.
    announceDroppedShortcuts(loaded.droppedOverLimit);
    setShortcuts(loaded.shortcuts);
}

// An equal list emits nothing, so listeners hear only of real changes.
void TerminalWorkspace::setShortcuts(const QList<TerminalShortcut> &shortcuts)
{
    if (shortcuts == m_shortcuts)
        return;
    m_shortcuts = shortcuts;
    emit shortcutsChanged();
}

// There is one notice at a time and a new one replaces it. The signal is sent even for the same
// text, so a repeated failure is reported again.
void TerminalWorkspace::announceShortcuts(const QString &notice)
{
    m_shortcutNotice = notice;
    emit shortcutNoticeChanged();
}

void TerminalWorkspace::announceDroppedShortcuts(qsizetype dropped)
{
    if (dropped > 0)
        announceShortcuts(L10n::format(QStringLiteral("shortcut.notice.limit"), TerminalShortcutStore::maxShortcuts, dropped));
}

// The edits of single shortcuts end here: entries are normalized, those left without events are
// dropped, and the list is cut at its end. With three entries too many the last three go;
// addShortcut puts new ones in front, so a fresh recording is kept.
void TerminalWorkspace::saveShortcutList(const QList<TerminalShortcut> &shortcuts)
{
    QList<TerminalShortcut> cleaned;
    for (const TerminalShortcut &shortcut : shortcuts) {
        TerminalShortcut normalized = shortcut.normalized();
        if (normalized.hasEvents())
            cleaned.append(std::move(normalized));
    }
    if (cleaned.size() > TerminalShortcutStore::maxShortcuts) {
        announceDroppedShortcuts(cleaned.size() - TerminalShortcutStore::maxShortcuts);
        cleaned.resize(TerminalShortcutStore::maxShortcuts);
    }
    // The list must be set first, because writeShortcutsFile saves m_shortcuts.
    setShortcuts(cleaned);
    writeShortcutsFile();
}

void TerminalWorkspace::writeShortcutsFile()
{
    TerminalShortcutStore::save(m_shortcuts);
    // Read back from the file rather than assumed, so that the watcher event caused by this save
    // finds no difference.
    m_shortcutsFileBytes = shortcutsFileBytes();
    // The save may have created the file or replaced it by renaming; either way it has to be added
    // to the watcher again.
    watchShortcutsFile();
}

void TerminalWorkspace::persistShortcuts()
{
    takeInShortcutsFileChange();
    saveShortcutList(m_shortcuts);
}

// Looks at every tab, not only the selected one; startShortcutRecording relies on this to refuse a
// second recording.
bool TerminalWorkspace::isRecordingShortcut() const
{
    return std::any_of(m_tabs.cbegin(), m_tabs.cend(), [](const TerminalSession *tab) { return tab->isRecordingShortcut(); });
}

void TerminalWorkspace::startShortcutRecording()
{
    if (isRecordingShortcut())
        return;
    TerminalSession *tab = selectedSession();
    if (!tab)
        return;
    // The tab may not have a process yet, so one is started before the recording begins.
    tab->startProcessIfNeeded();
    tab->startShortcutRecording();
    emit shortcutActivityChanged();
}

void TerminalWorkspace::stopShortcutRecording()
{
    // The selection may have moved since the recording started, so the tab is found by its state.
    const auto recording =
        std::find_if(m_tabs.cbegin(), m_tabs.cend(), [](const TerminalSession *tab) { return tab->isRecordingShortcut(); });
    if (recording == m_tabs.cend())
        return;
    // A recording can finish without a shortcut; the list is then left alone, but the end of the
    // activity is still signalled.
    if (const std::optional<TerminalShortcut> shortcut = (*recording)->finishShortcutRecording())
        addShortcut(*shortcut);
    emit shortcutActivityChanged();
}

// Puts the shortcut in front and removes an entry with the same id, so ids stay unique: adding a
// new B to A, B, C gives B, A, C.
void TerminalWorkspace::addShortcut(const TerminalShortcut &shortcut)
{
    takeInShortcutsFileChange();
    QList<TerminalShortcut> list = m_shortcuts;
    for (const TerminalShortcut &existing : std::as_const(m_shortcuts)) {
        if (existing.id == shortcut.id)
            TerminalShortcutProtectedVault::deleteProtectedInputs(existing);
    }
    list.removeIf([&](const TerminalShortcut &existing) { return existing.id == shortcut.id; });
    list.prepend(shortcut.normalized());
    saveShortcutList(list);
}

// A shortcut without a context plays in the selected tab, one with a context in the tab
// openTabForContext returns. False means only that this tab could not be had; without a context
// the result is true even if a recording is running or no tab is selected.
bool TerminalWorkspace::playShortcut(const TerminalShortcut &shortcut, const QList<SSHConnectionProfile> &sshProfiles,
                                     TerminalContextExecutionError *error)
{
    if (!shortcut.executionContext) {
        if (isRecordingShortcut())
            return true;
        if (TerminalSession *tab = selectedSession())
            tab->playShortcut(shortcut);
        emit shortcutActivityChanged();
        return true;
    }
    TerminalSession *tab = openTabForContext(*shortcut.executionContext, sshProfiles, error);
    if (!tab)
        return false;
    tab->playShortcutInContext(shortcut, *shortcut.executionContext);
    return true;
}

void TerminalWorkspace::renameShortcut(const QUuid &id, const QString &title)
{
    takeInShortcutsFileChange();
    QList<TerminalShortcut> list = m_shortcuts;
    // Searched by id after the file was taken in, since an outside edit may have moved or removed
    // the entry. If it is gone, nothing is written.
    const auto found = std::find_if(list.begin(), list.end(), [&](const TerminalShortcut &s) { return s.id == id; });
    if (found == list.end())
        return;
    found->title = title;
    found->updatedAt = QDateTime::currentDateTimeUtc();
    *found = found->normalized();
    saveShortcutList(list);
}

void TerminalWorkspace::deleteShortcut(const QUuid &id)
{
    takeInShortcutsFileChange();
    // The protected inputs are deleted while the entry is still in the list, because the vault is
    // handed the shortcut itself to find them.
    for (const TerminalShortcut &shortcut : std::as_const(m_shortcuts)) {
        if (shortcut.id == id)
            TerminalShortcutProtectedVault::deleteProtectedInputs(shortcut);
    }
    QList<TerminalShortcut> list = m_shortcuts;
    list.removeIf([&](const TerminalShortcut &shortcut) { return shortcut.id == id; });
    saveShortcutList(list);
}

QString TerminalWorkspace::shortcutsJSONText()
{
    takeInShortcutsFileChange();
    return TerminalShortcutStore::encodeJSONText(m_shortcuts);
}

bool TerminalWorkspace::replaceShortcutsFromJSON(const QString &text, QString *error)
{
    takeInShortcutsFileChange();
    qsizetype dropped = 0;
    // Decoding comes before any deletion, so text that cannot be decoded costs no protected input
    // and leaves the list as it is.
    const std::optional<QList<TerminalShortcut>> decoded = TerminalShortcutStore::decodeJSONText(text, error, &dropped);
    if (!decoded)
        return false;
    // Needs the old list beside the new one, so it has to run before setShortcuts replaces
    // m_shortcuts.
    TerminalShortcutProtectedVault::deleteRemovedProtectedInputs(m_shortcuts, *decoded);
    announceDroppedShortcuts(dropped);
    setShortcuts(*decoded);
    writeShortcutsFile();
    return true;
}

#pragma once

#include "intelligence/LearnedCommandIndex.h"
#include "intelligence/LearnedCommandRecord.h"
#include "intelligence/TerminalQuickPathRecord.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfile.h"
#include "preferences/TerminalProfileStore.h"
#include "session/TerminalContextExecutionError.h"
#include "session/TerminalSession.h"
#include "session/TerminalShellStartupFiles.h"
#include "session/TerminalTabCloseConfirming.h"
#include "session/TerminalToolError.h"
#include "session/TerminalWorkspaceSnapshot.h"
#include "session/TerminalWorkspaceSnapshotError.h"
#include "shortcuts/TerminalShortcut.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "tunnel/SessionTunnelPreset.h"
#include "tunnel/SessionTunnelStartFailure.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DebouncedSave;
class QFileSystemWatcher;
class SerialQueue;

// The main window's model: the tabs in order, the selected tab, one prewarmed tab kept ready
// for the next new tab, and the per-user lists built from what the tabs do (learned commands
// and the command blacklist). It makes, selects, closes, detaches, re-attaches, saves and
// restores tabs. Main thread only.
//
// Ownership: the workspace owns its tabs and the prepared tab (as their QObject parent); a
// detached tab belongs to whoever took it until it is attached again. The profile store,
// the preferences and the attention reporter are held weakly.
class TerminalWorkspace : public QObject
{
    Q_OBJECT

public:
    using HostFactory = TerminalSession::HostFactory;
    // Seconds since some fixed point that only moves forward (the system's uptime).
    using UptimeSource = std::function<double()>;

    static constexpr std::chrono::milliseconds prepareNextTabDelay{1000};
    static constexpr std::chrono::milliseconds revalidationDelay{1200};
    // A new-tab or close-tab shortcut this soon after the last accepted one is a key repeat.
    static constexpr double shortcutRepeatSeconds = 0.2;

    // How the shortcuts, quick paths and learned commands are read: at once, or on a worker
    // while the window shows (tens of thousands of entries take longer than a frame to read
    // and rank). Read on a worker, the three lists are empty until they are read; every change
    // of one waits for them, and a folder visited meanwhile is counted once they are read.
    enum class ListReading { atOnce, onWorker };

    // Opens the first tab at once: a local shell with the default profile, in its directory
    // when that exists, else in the home folder. `hostFactory` makes each tab's terminal host;
    // without a confirmer, running tabs close without a question.
    TerminalWorkspace(HostFactory hostFactory, std::unique_ptr<TerminalTabCloseConfirming> tabCloseConfirmer,
                      TerminalProfileStore *profileStore = nullptr, bool automaticallyStartProcesses = true,
                      ListReading listReading = ListReading::atOnce, QObject *parent = nullptr);
    // Saves the quick paths and the learned commands at once (once they are read) and ends the
    // prepared tab.
    ~TerminalWorkspace() override;

    // Whether the shortcuts, quick paths and learned commands are still being read.
    bool isLoadingLists() const { return m_listLoad != nullptr; }
    // Returns once the lists are read and taken in (each announced as changed).
    void waitUntilListsLoaded();
    // The queue the lists are read on when they are read on a worker (tests hold it).
    static SerialQueue &listLoadQueue();

    // Published state.
    const QList<TerminalSession *> &tabs() const { return m_tabs; }
    // Tabs taken out into panels of their own, oldest first, until they come back or end. They
    // are still the window's tabs to the lists that name them (the sidebar, the palette,
    // scripting), which bring them forward through `select`. `tabsChanged` tells of changes.
    QList<TerminalSession *> detachedTabs() const;
    bool isDetached(const TerminalSession *session) const;
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    // Every write runs the selection hook (a change re-arms the prepared tab's revalidation).
    void setSelectedID(const std::optional<QUuid> &id);
    const QList<LearnedCommandRecord> &learnedCommands() const { return m_learnedCommands; }
    const QList<TerminalQuickPathRecord> &quickPathRecords() const { return m_quickPathRecords; }
    const QSet<QString> &blacklistedQuickPaths() const { return m_blacklistedQuickPaths; }
    const QSet<QString> &blacklistedCommands() const { return m_blacklistedCommands; }

    // Services.
    QObject *attentionReporter() const { return m_attentionReporter; }
    // Hands the reporter on to every tab and the prepared tab; tabs made later get it too.
    void setAttentionReporter(QObject *reporter);
    // Called after the last tab was closed (not when the last one was detached).
    void setOnAllTabsClosed(std::function<void()> callback) { m_onAllTabsClosed = std::move(callback); }
    TerminalProfileStore *profileStore() const { return m_profileStore; }
    // Remembers the store and revalidates the prepared tab on its later changes.
    void setProfileStore(TerminalProfileStore *store);
    TerminalPreferences *preferences() const { return m_preferences; }
    void setPreferences(TerminalPreferences *preferences) { m_preferences = preferences; }
    bool automaticallyStartProcesses() const { return m_automaticallyStartProcesses; }
    // For tests of the shortcut debounce.
    void setUptimeSource(UptimeSource source) { m_uptime = std::move(source); }

    // Selection.
    // The selected tab; the first tab when the selection names none; null without tabs.
    TerminalSession *selectedSession() const;
    // A detached tab is not selected here: whoever holds it is asked to bring it forward.
    void select(TerminalSession *session);
    void selectTab(qsizetype index);
    void selectNextTab() { selectRelativeTab(1); }
    void selectPreviousTab() { selectRelativeTab(-1); }

    // Opening tabs.
    // A local tab in `directory` (else the profile's, the selected local tab's, or home) with
    // `profile` (else the default profile); selected and returned. The prepared tab is used
    // when it was started for the same directory and profile and its shell still runs.
    TerminalSession *newTab(const std::optional<QString> &directory = {},
                            const std::optional<TerminalProfile> &profile = {});
    TerminalSession *openTab(const SSHConnectionProfile &profile);
    void newTabFromShortcut(std::optional<double> eventTime = {});
    std::optional<QString> resolveNewTabDirectory(const std::optional<QString> &directory,
                                                  const std::optional<TerminalProfile> &profile) const;
    // The prewarmed next tab (not one of the tabs); null while none stands ready.
    TerminalSession *preparedTab() const { return m_preparedTab; }

    // Tabs by selector, detached ones too: absent, blank or "selected" is the selected tab;
    // then a position from 1 (the window's tabs, then the detached ones), an identifier, an
    // identifier prefix, a displayed or terminal title. A prefix or title that more than one
    // tab has is refused as ambiguous.
    TerminalSession *resolveTab(const std::optional<QString> &selector, TerminalToolError *error = nullptr) const;
    // Types the bytes into the tab as they are (nothing added) and selects it; asks for its
    // process start when needed. Null (and why) when no tab matches or its process cannot
    // take input (also when it was only just asked to start).
    TerminalSession *sendInput(const std::optional<QString> &selector, const QByteArray &bytes,
                               TerminalToolError *error = nullptr);
    // Asks for the tab's process start, selects it and plays the shortcut there (the tab
    // plays only while it runs, records nothing and plays nothing else).
    TerminalSession *playShortcutOnTab(const TerminalShortcut &shortcut, const std::optional<QString> &selector,
                                       TerminalToolError *error = nullptr);
    // The tabs as the tool state publishes them, in tab order (detached tabs last), numbered
    // from 1; a tab without a host yet gets one (its process is not started).
    QList<TerminalToolTabSnapshot> toolTabSnapshots(qsizetype historyLimit);

    // Session tunnels. The presets are the configurations tunnels were started with, most
    // recently used first (kept in the standard user defaults).
    const QList<SessionTunnelPreset> &sessionTunnelPresets() const { return m_sessionTunnelPresets; }
    // Starts a tunnel on the tab, records the configuration as used and selects the tab. Null
    // when no tab matches (`toolError`) or the tunnel did not start (`failure`); nothing is
    // recorded or selected then.
    TerminalSession *startSessionTunnelOnTab(const SessionTunnelConfiguration &configuration,
                                             const std::optional<QString> &selector, TerminalToolError *toolError,
                                             std::optional<SessionTunnelStartFailure> *failure);
    // Asks the tab's tunnel to stop and selects the tab; null when no tab matches or the tab
    // shows no tunnel (a failed one counts: the request is passed on).
    TerminalSession *stopSessionTunnelOnTab(const std::optional<QString> &selector, TerminalToolError *error = nullptr);
    void recordSessionTunnelPresetUse(const SessionTunnelConfiguration &configuration);

    // File transfers on the selected tab, when its process runs (its host reports every step
    // and refusal as the tab's file-transfer status); cancel reaches the tab whatever its state.
    void uploadFiles(const QStringList &files);
    void downloadFile(const QString &remotePath, const QString &destinationFile);
    void cancelFileTransfer();

    // Closing, detaching, attaching.
    // Asks the confirmer unless forced; false when refused, busy, or not one of the tabs. A
    // detached tab is closed by its holder (see `setDetachedTabCloser`).
    bool closeTab(TerminalSession *session, bool force = false);
    bool closeSelectedTabFromShortcut(std::optional<double> eventTime = {});
    bool closeSelectedTab();
    // Takes the tab out of the workspace, still running; the caller owns it from then on.
    // Detaching the only tab opens a fresh one. Null when it is not one of the tabs.
    TerminalSession *detachTab(TerminalSession *session);
    // Adds a detached tab at the end and selects it; the workspace owns it again.
    bool attachTab(TerminalSession *session);
    // Who holds the detached tabs closes them for `closeTab`: it asks (unless forced) where the
    // tab is shown and ends it with what shows it; true when the tab was closed.
    void setDetachedTabCloser(std::function<bool(TerminalSession &tab, bool force)> closer)
    {
        m_detachedTabCloser = std::move(closer);
    }

    // Saving and restoring.
    bool saveSnapshot(TerminalWorkspaceSnapshotError *error = nullptr);
    // Replaces the tabs with the saved ones (without asking); the open tabs stay untouched
    // when the snapshot cannot be read or one of its tabs cannot be made.
    bool restoreSnapshot(TerminalWorkspaceSnapshotError *error = nullptr);

    // Quick paths.
    // Records a visit to the directory and saves the list at once; nothing for a path that
    // names no existing directory. The blacklist does not apply here.
    std::optional<TerminalQuickPathRecord> touchQuickPath(const QString &path);
    // A new tab in the record's directory; a directory that is gone is removed instead.
    void openQuickPath(const TerminalQuickPathRecord &record);
    void newTabInDirectory(const QString &path);
    void removeQuickPath(const QString &path);
    void blacklistQuickPath(const QString &path);
    // At most three, most recently visited first, none blacklisted.
    QList<TerminalQuickPathRecord> recentQuickPathRecords() const;
    // The most visited (at least five visits), none blacklisted or in `excluded`.
    QList<TerminalQuickPathRecord> rankedQuickPaths(qsizetype limit, const QSet<QString> &excluded = {}) const;

    // Learned commands.
    void learnFromCompletedBlock(const TerminalCommandBlock &block, TerminalSession &session);
    // The records offered for recall: suggestible and not blacklisted.
    // At most `limit` of them (all when negative), in rank order.
    QList<LearnedCommandRecord> visibleLearnedCommands(qsizetype limit = -1) const;
    // The same rule over given records and blacklist (plain values another thread may hold).
    static QList<LearnedCommandRecord> visibleLearnedCommands(const QList<LearnedCommandRecord> &records,
                                                              const QSet<QString> &blacklistedCommands,
                                                              qsizetype limit = -1);
    void setLearnedCommandPinned(const QString &id, bool pinned);
    void dismissLearnedCommand(const QString &id);
    void removeLearnedCommand(const QString &id);
    void blacklistLearnedCommand(const QString &id);
    // Opens a new tab where the context ran: the SSH profile of the list with the context's
    // id and target (with remote shell integration on, so the tab reports where it is), or a
    // local tab in the context's directory with its stored local profile. Null (and why) when
    // the directory or profile is gone; no tab is opened then.
    TerminalSession *openTabForContext(const TerminalExecutionContext &context,
                                       const QList<SSHConnectionProfile> &sshProfiles,
                                       TerminalContextExecutionError *error = nullptr);
    // Opens a tab for the record's context and types its command there once the shell has
    // said where it is. False (and why) when no tab could be opened or the command, its
    // directory or user hold text that is never typed for the user (and then no tab opens).
    // A command that later cannot be typed in its tab is reported by learnedCommandFailed.
    bool runLearnedCommand(const LearnedCommandRecord &record, const QList<SSHConnectionProfile> &sshProfiles,
                           TerminalContextExecutionError *error = nullptr);
    // Rereads both blacklist files; done on every "TidewellRecommendationBlacklistChanged"
    // notification (the settings window changed them).
    void reloadBlacklists();

    // Shortcuts: recorded input macros, newest first, at most 24 once saved. The list follows
    // its file: a change made there (an external editor) is taken in, and every operation
    // below first takes in such a change, so a save never writes stale data over it.
    const QList<TerminalShortcut> &shortcuts() const { return m_shortcuts; }
    // shortcuts() once they are read, for a caller that must find any of them (one played by
    // name).
    const QList<TerminalShortcut> &allShortcuts()
    {
        waitUntilListsLoaded();
        return m_shortcuts;
    }
    bool isRecordingShortcut() const;
    // Records in the selected tab unless some tab records already.
    void startShortcutRecording();
    // Ends the recording and puts its shortcut at the front of the list.
    void stopShortcutRecording();
    void addShortcut(const TerminalShortcut &shortcut);
    // Plays in the selected tab, or, for a shortcut that knows where it was recorded, in a
    // new tab opened there. False (and why) when that tab cannot be opened.
    bool playShortcut(const TerminalShortcut &shortcut, const QList<SSHConnectionProfile> &sshProfiles,
                      TerminalContextExecutionError *error = nullptr);
    void renameShortcut(const QUuid &id, const QString &title);
    // Also removes its protected inputs from the vault.
    void deleteShortcut(const QUuid &id);
    // The list as the JSON editor shows it (protected input only named, never shown).
    QString shortcutsJSONText();
    // Replaces the whole list from edited JSON text; false (and why) when it does not read,
    // and then nothing changes.
    bool replaceShortcutsFromJSON(const QString &text, QString *error = nullptr);
    // Cleans, bounds and saves the list (taking in a change of the file first).
    void persistShortcuts();
    // The last announcement about the list (shortcuts left out for the limit, a file that
    // could not be read); empty when there is none.
    QString shortcutNotice() const { return m_shortcutNotice; }

signals:
    void tabsChanged();
    // `select` of a detached tab: its holder brings it to the front.
    void detachedTabShowRequested(TerminalSession *session);
    void selectedIDChanged();
    void learnedCommandsChanged();
    void quickPathRecordsChanged();
    void blacklistedQuickPathsChanged();
    void blacklistedCommandsChanged();
    void shortcutsChanged();
    // A tab started or ended a shortcut recording, or a play or stop request was handled.
    void shortcutActivityChanged();
    void shortcutNoticeChanged();
    // A tab's playback stopped before its end; the message says why.
    void shortcutPlaybackFailed(const QString &message);
    // A learned command waiting in its tab for the shell was dropped untyped; the message
    // says why.
    void learnedCommandFailed(const QString &message);
    void sessionTunnelPresetsChanged();

private:
    TerminalSession *makeSession(const TerminalLaunchConfiguration &configuration);
    void adoptSession(TerminalSession *session);
    void selectRelativeTab(int offset);
    void selectionDidChange(const std::optional<QUuid> &previous);
    // Whoever asked a tool to act on a tab sees it: selected in the window, or its panel
    // brought forward.
    void showToolTab(TerminalSession *tab);
    qsizetype indexOf(const TerminalSession *session) const;
    // Where the tab's process starts: after the current work, once the view allows.
    void queueProcessStart(TerminalSession *session);
    // Takes the tab at `index` out of the list and its directory tracking, then moves the
    // selection to its neighbour when it was selected; false when no tab is left.
    bool removeTab(qsizetype index);

    std::optional<TerminalProfile> defaultProfile() const;
    static std::optional<TerminalProfile> launchProfile(const std::optional<TerminalProfile> &profile);
    void schedulePrepareNextTab();
    void prepareNextTab();
    TerminalSession *takePreparedTab(const QString &directory, const std::optional<TerminalProfile> &profile);
    void scheduleNextTabRevalidation();
    void revalidatePreparedTab();
    void discardPreparedTab();
    static void endSession(TerminalSession *session);

    // Null (and why) when the saved tab cannot be made.
    TerminalSession *makeSessionForSnapshotTab(const TerminalWorkspaceSnapshot::Tab &tab,
                                               TerminalWorkspaceSnapshotError *error);
    std::optional<TerminalProfile> storeProfileForSnapshot(const QUuid &id) const;

    void trackTabDirectory(TerminalSession *session);
    void untrackTabDirectory(const QUuid &id);
    void recordTabDirectory(const std::optional<QString> &path, const TerminalSession &session);
    void setQuickPathRecords(const QList<TerminalQuickPathRecord> &records);
    void flushQuickPaths();
    QString quickPathRemovalKey(const QString &path) const;

    void refreshLearnedCommands();

    // The lists as read from their files (on any thread), and their taking in.
    struct ListFiles {
        QString shortcuts;
        QString quickPaths;
        QString learnedCommands;
    };
    struct Lists {
        // None without a shortcuts file: an earlier release's file is then moved in, on the
        // main thread.
        std::optional<TerminalShortcutStore::Loaded> shortcuts;
        QList<TerminalQuickPathRecord> quickPathRecords;
        LearnedCommandIndex learnedCommandIndex;
        QList<LearnedCommandRecord> learnedCommands;
    };
    static Lists readLists(const ListFiles &files);
    void takeLists(Lists &&lists);

    void watchShortcuts();
    // Takes in the shortcuts as read; without a file, moves in an earlier release's.
    void takeLoadedShortcuts(const std::optional<TerminalShortcutStore::Loaded> &read);
    void watchShortcutActivity(TerminalSession *session);
    void watchShortcutsFile();
    // Takes in the file when it changed since the list last read or wrote it.
    void takeInShortcutsFileChange();
    void setShortcuts(const QList<TerminalShortcut> &shortcuts);
    // The common step: clean the list, keep the first 24, publish it and write it.
    void saveShortcutList(const QList<TerminalShortcut> &shortcuts);
    void writeShortcutsFile();
    void announceShortcuts(const QString &notice);
    void announceDroppedShortcuts(qsizetype dropped);

    HostFactory m_hostFactory;
    std::unique_ptr<TerminalTabCloseConfirming> m_tabCloseConfirmer;
    const bool m_automaticallyStartProcesses;

    QList<TerminalSession *> m_tabs;
    QList<QPointer<TerminalSession>> m_detachedTabs;
    std::optional<QUuid> m_selectedID;
    QPointer<QObject> m_attentionReporter;
    std::function<void()> m_onAllTabsClosed;
    std::function<bool(TerminalSession &, bool)> m_detachedTabCloser;
    QPointer<TerminalProfileStore> m_profileStore;
    QMetaObject::Connection m_profileStoreConnection;
    QPointer<TerminalPreferences> m_preferences;
    UptimeSource m_uptime;

    int m_nextSequence = 1;
    TerminalSession *m_preparedTab = nullptr;
    std::optional<QString> m_preparedTabWarmDirectory;
    std::optional<TerminalProfile> m_preparedTabWarmProfile;
    // The user's shell startup files as they were when the prepared tab's shell started.
    TerminalShellStartupFiles::Snapshot m_preparedTabStartupFiles;
    QTimer m_prewarmRearm;
    bool m_isPreparingNextTab = false;

    double m_lastShortcutNewTabUptime = -std::numeric_limits<double>::infinity();
    std::optional<double> m_lastShortcutNewTabEventTimestamp;
    double m_lastShortcutCloseTabUptime = -std::numeric_limits<double>::infinity();
    std::optional<double> m_lastShortcutCloseTabEventTimestamp;
    bool m_isClosingTab = false;

    // The lists being read on the worker; null once they are taken in.
    std::shared_ptr<Lists> m_listLoad;
    // Folders visited while the quick paths were being read, with the time of each visit.
    QList<std::pair<QString, QDateTime>> m_quickPathVisitsWhileLoading;

    QList<TerminalQuickPathRecord> m_quickPathRecords;
    QHash<QUuid, QMetaObject::Connection> m_quickPathConnections;
    QHash<QUuid, QString> m_lastRecordedQuickPathByTab;
    DebouncedSave *m_quickPathSave = nullptr;

    LearnedCommandIndex m_learnedCommandIndex;
    QList<LearnedCommandRecord> m_learnedCommands;
    QSet<QString> m_blacklistedQuickPaths;
    QSet<QString> m_blacklistedCommands;
    DebouncedSave *m_learnedCommandSave = nullptr;

    QList<SessionTunnelPreset> m_sessionTunnelPresets;

    QList<TerminalShortcut> m_shortcuts;
    // The file's bytes as the list last read or wrote them.
    QByteArray m_shortcutsFileBytes;
    QFileSystemWatcher *m_shortcutsFileWatcher = nullptr;
    QTimer m_shortcutsFileSettle;
    QString m_shortcutNotice;
};

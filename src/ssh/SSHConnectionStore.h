#pragma once

#include "platform/UserDefaults.h"
#include "ssh/SSHConfigImportError.h"
#include "ssh/SSHConfigImportSummary.h"
#include "ssh/SSHConnectionProfile.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonObject>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SerialQueue;

// The user's saved SSH profiles, kept in the user defaults under "ssh.connectionProfiles.v1"
// as compact JSON text. The list holds only cleaned profiles with a host, sorted by display
// name; every change rewrites the stored value. The main window owns one store.
//
// A stored value that cannot be read whole keeps its readable profiles, and the raw value is
// kept beside it in the defaults before the first write replaces it.
//
// A change made while the stored list is still read is kept under "changesKey", in the file
// before the change returns, and made to the list once it is read: in this run, or in the next when this one ends first (a
// quit does not wait seconds for a long read, and loses no change). The kept changes go when
// the list written with them is in the defaults.
class SSHConnectionStore : public QObject
{
    Q_OBJECT

public:
    static constexpr char storageKey[] = "ssh.connectionProfiles.v1";
    static constexpr char changesKey[] = "ssh.connectionProfiles.changesWhileReading.v1";
    // With this launch argument the store starts with one sample profile and never writes, so
    // interface tests cannot touch the user's own profiles.
    static constexpr char fixtureArgument[] = "-ui-testing-ssh-fixture";

    // Up to this many profiles the list is written at once, as every other setting is; a
    // longer list takes more than a frame to encode and write, so it is written on the save
    // queue, and the defaults take it when it is written.
    static constexpr qsizetype backgroundWriteThreshold = 1000;

    // How the stored list is read: at once, or on a worker while the window shows (tens of
    // thousands of profiles take seconds to read and sort). Read on a worker, the list is
    // empty until it is read, and every change made meanwhile is made once it is read, in
    // order (the window never waits for the read).
    enum class Reading { atOnce, onWorker };
    explicit SSHConnectionStore(UserDefaults &defaults, Reading reading = Reading::atOnce, QObject *parent = nullptr);
    // A write still on the queue is waited for, and the last list written at once; a stored
    // list still being read is abandoned (the changes made meanwhile are kept for the next
    // read).
    ~SSHConnectionStore() override;

    const QList<SSHConnectionProfile> &profiles() const { return m_profiles; }
    // The positions of profiles() in the order lists show them (see nameOrder below).
    const QList<qsizetype> &listOrder() const { return m_nameOrder; }

    // Whether the stored list is still being read; profiles() is empty until then.
    bool isLoading() const { return m_load != nullptr; }
    // Runs `work` once the stored list is read (at once when it is), after the changes made
    // before it, unless `context` is gone by then: for a caller that must find any profile (one
    // opened by name, the profile of a command's context).
    void whenLoaded(QObject *context, std::function<void()> work);

    // The profile with this id as it was last saved; nothing when none is stored (deleted, or
    // the stored list not read yet).
    std::optional<SSHConnectionProfile> storedProfile(const QUuid &id) const;

    // Saves a new or edited profile (cleaned) in its sorted place; a profile without a host
    // changes nothing.
    void upsert(const SSHConnectionProfile &profile);
    void deleteProfile(const QUuid &id);
    // Flips the flag as the given copy has it.
    void toggleFavorite(const SSHConnectionProfile &profile);
    void setFavorite(const QUuid &id, bool favorite);
    // Counts one connection at `date` and returns the stored profile; a profile that is no
    // longer stored comes back cleaned and unchanged, as does one given while the list is read
    // (counted once it is).
    SSHConnectionProfile recordConnection(const SSHConnectionProfile &profile, const QDateTime &date);
    void clearRecent(const QUuid &id);
    // Writes the list to the user defaults.
    void persist();
    // The queue long lists are written on (tests wait for it).
    static SerialQueue &saveQueue();
    // The queue a stored list is read on when it is read on a worker (tests hold it).
    static SerialQueue &loadQueue();

    // Keeps hosts imported while the stored list is read, as the changes made meanwhile are
    // kept: a run that ends before its read leaves them to the next one, which merges them. The
    // caller merges them itself once the list is read (beginImport); they stay kept until the
    // list written with them is in the defaults.
    void keepImport(const QList<SSHConnectionProfile> &imported);
    // Reads ~/.ssh/config with everything it includes and merges its hosts in. A missing or
    // unreadable file changes nothing and reports why in `error`.
    std::optional<SSHConfigImportSummary> importDefaultSSHConfig(SSHConfigImportError *error = nullptr);
    // Merges imported profiles and says what it did. A stored profile that matches an import
    // (same name ignoring case when both have one, else the same host, user and port) is
    // updated in place: it keeps its id and everything only the application knows (favourite,
    // recent use, startup commands, reconnect and shell integration settings, environment,
    // safety policy, group, tags), and takes the connection settings from the configuration.
    // When several stored profiles match one import, only the first (in store order) takes it
    // and the others stay as they were; each stored profile takes at most one import. Imports
    // that match nothing are added.
    SSHConfigImportSummary mergeImportedProfiles(const QList<SSHConnectionProfile> &imported);

    // The same merge for thousands of hosts, whose merging, sorting and writing take far
    // longer than a frame: `beginImport` takes the list and the defaults as they stand,
    // `mergeImport` does the work on a worker, and `finishImport` makes the result the
    // store's list. Finishing fails, and changes nothing, when the list or the defaults
    // changed in between; the merge is then done again from a new beginning.
    struct ImportMerge {
        QList<SSHConnectionProfile> profiles;
        // Each profile's stored form and the order lists show them in, made with the merge.
        QList<QByteArray> records;
        QList<qsizetype> nameOrder;
        SSHConfigImportSummary summary;
        quint64 revision = 0;
        // None for the sample store, which never writes.
        std::optional<UserDefaults::BackgroundWrite> write;
    };
    ImportMerge beginImport();
    static void mergeImport(ImportMerge &merge, const QList<SSHConnectionProfile> &imported);
    bool finishImport(const ImportMerge &merge);

    // The stored profiles: cleaned, without those lacking a host, in store order. Sets
    // `unreadable` when the stored value or one of its elements could not be read.
    static QList<SSHConnectionProfile> loadProfiles(const UserDefaults &defaults, bool *unreadable = nullptr);
    // Ascending by display name, case-insensitively for the user's locale; stable. These take
    // a while at tens of thousands of profiles: a `stop` set meanwhile ends them early, with a
    // result of no use.
    static void sortProfiles(QList<SSHConnectionProfile> &profiles, const std::atomic<bool> *stop = nullptr);
    // The positions of the profiles in that order, and the display names' sort keys.
    static QList<qsizetype> displayNameOrder(const QList<SSHConnectionProfile> &profiles,
                                             std::vector<QCollatorSortKey> *keys = nullptr,
                                             const std::atomic<bool> *stop = nullptr);
    // The positions of the profiles by name as lists show them: display name, then
    // destination, then the identifier's text.
    static QList<qsizetype> nameOrder(const QList<SSHConnectionProfile> &profiles, const std::atomic<bool> *stop = nullptr);

signals:
    // After every change of the list; read profiles() for the new value.
    void profilesChanged();
    // After the profile with this id was saved (new or edited) or deleted; storedProfile()
    // tells which.
    void profileSaved(const QUuid &id);
    // Just before the profilesChanged() of a change that only marked the profile at `index`
    // as a favourite or not, or its recent use: its name, tags and place are as they were.
    void profileMarked(qsizetype index);

private:
    // A stored list read on the worker.
    struct Load {
        QList<SSHConnectionProfile> profiles;
        QList<QByteArray> records;
        QList<qsizetype> nameOrder;
        bool unreadable = false;
        // Set when the store no longer wants the list (it went away): the read stops early.
        std::atomic<bool> abandoned = false;
    };
    static void read(const UserDefaults::Stored &stored, Load &load);
    // Whether the first of two profiles of an equal display name is listed first.
    static bool sameNameBefore(const QCollator &collator, const SSHConnectionProfile &first,
                               const SSHConnectionProfile &second);
    static QList<SSHConnectionProfile> profilesIn(const UserDefaults::Stored &stored, bool *unreadable,
                                                  const std::atomic<bool> *abandoned = nullptr);
    void take(Load &load);
    // Keeps a change made while the list is read, and makes the ones kept by an earlier run
    // that ended before its read did.
    void keepChange(const QJsonObject &change);
    void makeKeptChanges();
    void makeChange(const QJsonObject &change);
    // Writes the list and tells it changed (the profile at `marked` alone, when given), or, while
    // the kept changes are made, notes it for finishKeptChanges() to do once.
    void announceChange(qsizetype marked = -1);
    void finishKeptChanges();
    // The list in the defaults holds every kept change now.
    void forgetKeptChanges();
    // The same after a kept import's merge was written.
    void forgetKeptImport();
    // Takes the list read on the worker, then runs the work that waited for it.
    void takeLoad();
    // Waits for the worker's read: for the imports made at once, and a store that goes away
    // with changes made meanwhile.
    void waitUntilLoaded();
    // Makes the records and the order after the list changed otherwise than in one profile.
    void relist();

    qsizetype indexOf(const QUuid &id) const;
    void removeProfiles(const QUuid &id);
    // Cleans the profile at `index` after `change`, keeps its place and persists. The change
    // touches only the favourite flag or the recent use.
    template <typename Change>
    void update(qsizetype index, Change change);
    static SSHConnectionProfile fixtureProfile();
    // The saved profiles with the imported ones merged in, sorted when anything was imported.
    static QList<SSHConnectionProfile> merged(QList<SSHConnectionProfile> saved,
                                              const QList<SSHConnectionProfile> &imported,
                                              SSHConfigImportSummary *summary);
    // A profile's stored form (compact JSON), and the stored value the records make: the
    // records are kept with the list, so a write never holds the profiles themselves and a
    // change made while a long list is written copies no profile.
    static QByteArray record(const SSHConnectionProfile &profile);
    static QList<QByteArray> records(const QList<SSHConnectionProfile> &profiles, const std::atomic<bool> *stop = nullptr);
    static QString storedText(const QList<QByteArray> &records);
    void keepUnreadableValueBeforeWriting();
    void persistInBackground();

    UserDefaults &m_defaults;
    QList<SSHConnectionProfile> m_profiles;
    QList<QByteArray> m_records;
    QList<qsizetype> m_nameOrder;
    // The stored list being read, else null, and the work waiting for it.
    std::shared_ptr<Load> m_load;
    struct AfterLoad {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    QList<AfterLoad> m_afterLoad;
    // The changes kept under changesKey, and how many of them an earlier run kept.
    QJsonArray m_keptChanges;
    qsizetype m_changesFromEarlierRuns = 0;
    bool m_makingKeptChanges = false;
    // Imports kept while the list was read whose merge this run has not finished yet.
    qsizetype m_keptImports = 0;
    // A change was made while making the kept ones, and is yet to be written and told.
    bool m_keptChangesMade = false;
    bool m_storedValueUnreadable = false;
    bool m_fixture = false;
    // Counts the changes of the list, so an import merged meanwhile knows it is out of date.
    quint64 m_revision = 0;
    // A long list being written on the queue, and whether it changed again meanwhile.
    std::shared_ptr<UserDefaults::BackgroundWrite> m_write;
    bool m_writing = false;
    bool m_writeAgain = false;
};

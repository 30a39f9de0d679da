#pragma once

#include "preferences/TerminalProfile.h"

#include <QList>
#include <QObject>

#include <optional>

class UserDefaults;

// The user's local shell profiles, kept in the user defaults under "terminal.localProfiles.v1"
// as compact JSON text. The list is never empty and always has a default profile; every change
// made through the operations re-sorts the list (default first, then favourites, then by sort
// index and name) and rewrites the stored value.
//
// A stored value that cannot be read whole keeps its readable profiles, and the raw value is
// kept beside it in the defaults before the first write replaces it.
class TerminalProfileStore : public QObject
{
    Q_OBJECT

public:
    static constexpr char storageKey[] = "terminal.localProfiles.v1";

    explicit TerminalProfileStore(UserDefaults &defaults, QObject *parent = nullptr);

    // The application's one store, on the standard user defaults, made on first use.
    static TerminalProfileStore &shared();

    const QList<TerminalProfile> &profiles() const { return m_profiles; }
    // The first flagged profile, else the first profile; a fresh built-in one for an empty list.
    TerminalProfile defaultProfile() const;
    std::optional<TerminalProfile> profileWithID(const QUuid &id) const;

    // Stores the cleaned profile: replaces the one with its id in place, or appends it with the
    // next sort index. A flagged profile becomes the only default.
    void upsertProfile(const TerminalProfile &profile);
    // Makes the profile with this id the only default; an unknown id changes nothing.
    void setDefaultProfile(const QUuid &id);
    // Removes the profile with this id, unless it is the default profile.
    void deleteProfile(const QUuid &id);
    void toggleFavorite(const QUuid &id);

signals:
    // After every change of the list; read profiles() for the new value.
    void profilesChanged();

private:
    void load();
    void save();
    void ensureDefaultProfile();
    void applyDefault(std::optional<QUuid> id);
    void sortProfiles();
    void commit();
    static TerminalProfile builtInDefaultProfile();

    UserDefaults &m_defaults;
    QList<TerminalProfile> m_profiles;
    bool m_storedValueUnreadable = false;
};

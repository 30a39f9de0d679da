#pragma once

#include "settings/views/SettingsPage.h"

class ProfileRow;
class TerminalProfileStore;

// The profiles page: the local shell profiles of the store in its order, each of which can be
// made the default or deleted; the list follows every change of the store.
class ProfilesPage : public SettingsPage
{
    Q_OBJECT

public:
    ProfilesPage(TerminalPreferences &preferences, TerminalProfileStore &store, QWidget *parent = nullptr);

    QList<ProfileRow *> rows() const { return m_rows; }

private:
    void rebuild();

    TerminalProfileStore &m_store;
    QVBoxLayout *m_list;
    QList<ProfileRow *> m_rows;
};

#pragma once

#include "preferences/TerminalProfile.h"
#include "settings/views/SettingsPage.h"

#include <QPointer>

#include <optional>

class ProfileRow;
class QPushButton;
class TerminalProfileEditorSheet;
class TerminalProfileStore;

// The profiles page: the local shell profiles of the store in its order, each of which can be
// made the default, edited or deleted, and a button that adds one; the list follows every
// change of the store. Adding and editing happen in the profile editor sheet over the
// settings window, on a copy: only its Save reaches the store.
class ProfilesPage : public SettingsPage
{
    Q_OBJECT

public:
    ProfilesPage(TerminalPreferences &preferences, TerminalProfileStore &store, QWidget *parent = nullptr);

    QList<ProfileRow *> rows() const { return m_rows; }
    QPushButton *addButton() const { return m_add; }
    // The profile in the editor sheet while one is open.
    std::optional<TerminalProfile> editingProfile() const { return m_editingProfile; }
    TerminalProfileEditorSheet *editorSheet() const;

    // Opens the sheet on a new blank profile, or on a copy of `profile`.
    void addProfile();
    void editProfile(const TerminalProfile &profile);

private:
    void rebuild();
    void finishEditing();

    TerminalProfileStore &m_store;
    QPushButton *m_add;
    QVBoxLayout *m_list;
    QList<ProfileRow *> m_rows;
    std::optional<TerminalProfile> m_editingProfile;
    QPointer<TerminalProfileEditorSheet> m_sheet;
};

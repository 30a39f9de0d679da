#pragma once

#include "preferences/TerminalProfile.h"
#include "sidebar/views/SidebarSection.h"

#include <QPointer>

#include <optional>

class QToolButton;
class QVBoxLayout;
class TerminalProfileEditorSheet;
class TerminalProfileRow;
class TerminalProfileStore;
class TerminalWorkspace;

// The sidebar section of local shell profiles: an add button, then one row per profile in the
// store's order. A row opens a new local tab with its profile; its menu makes it the default,
// edits it in the profile editor sheet or deletes it (after asking). The section changes the
// profiles only through the store; it keeps nothing but the profile being edited.
class TerminalProfilesSection : public SidebarSection
{
    Q_OBJECT

public:
    TerminalProfilesSection(TerminalWorkspace &workspace, TerminalProfileStore &store, TerminalVisualSkin skin,
                            QWidget *parent = nullptr);

    QToolButton *addButton() const { return m_addButton; }
    QList<TerminalProfileRow *> rows() const;
    std::optional<TerminalProfile> editingProfile() const { return m_editingProfile; }
    TerminalProfileEditorSheet *editorSheet() const;

    void setSkin(TerminalVisualSkin skin) override;

    // What the controls do.
    void startAdding();
    void startEditing(const TerminalProfile &profile);
    void openProfile(const TerminalProfile &profile);
    void confirmDelete(const TerminalProfile &profile);

private:
    void rebuildRows();
    void finishEditing();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalProfileStore> m_store;
    QToolButton *m_addButton = nullptr;
    QVBoxLayout *m_rows = nullptr;
    std::optional<TerminalProfile> m_editingProfile;
    QPointer<TerminalProfileEditorSheet> m_sheet;
};

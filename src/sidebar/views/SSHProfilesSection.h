#pragma once

#include "sidebar/views/SidebarSection.h"
#include "ssh/SSHConnectionProfile.h"

#include <QPointer>
#include <QStringList>

#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class SidebarCard;
class SidebarTagChip;
class SSHConnectionStore;
class SSHConfigPreviewSheet;
class SSHProfileEditorSheet;
class SSHProfileListModel;
class SSHProfileListView;
class SSHProfileSidebarActions;
class SSHRouteDiagnosticPlanSheet;
class TerminalWorkspace;
class WrappingHStack;

// The sidebar section of saved SSH profiles: add and import buttons with one status line
// under them, a search field, tag chips, and the profiles in groups (favourites, recently
// used, then by group name). A click on a profile opens a new ssh tab for it; each row's menu
// holds the profile's other actions. Adding and editing use the SSH profile editor sheet;
// deleting and importing ask first. Every change goes through the store. Escape in the search
// field empties it and hands the keys back to the terminal.
class SSHProfilesSection : public SidebarSection
{
    Q_OBJECT

public:
    SSHProfilesSection(TerminalWorkspace &workspace, SSHConnectionStore &store, TerminalVisualSkin skin,
                       QWidget *parent = nullptr);

    SSHProfileListModel &listModel() const { return *m_model; }
    SSHProfileSidebarActions &actions() const { return *m_actions; }

    // What is shown, for tests that look at the section as a person would.
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *importButton() const { return m_importButton; }
    QString statusText() const;
    bool showsEmptyNote() const;
    // The saved profiles are still being read (the list fills when they are).
    bool showsReadingNote() const;
    bool showsNoMatchNote() const;
    QLineEdit *searchField() const { return m_searchField; }
    QToolButton *clearSearchButton() const { return m_clearSearch; }
    QToolButton *expandAllButton() const { return m_expandAll; }
    QToolButton *collapseAllButton() const { return m_collapseAll; }
    QList<SidebarTagChip *> tagChips() const;
    SSHProfileListView *listView() const { return m_listView; }
    // The menu of a row while it shows.
    QMenu *rowMenu() const;
    std::optional<SSHConnectionProfile> editingProfile() const { return m_editingProfile; }
    SSHProfileEditorSheet *editorSheet() const;
    std::optional<SSHConnectionProfile> configPreviewProfile() const { return m_configPreviewProfile; }
    SSHConfigPreviewSheet *configPreviewSheet() const;
    std::optional<SSHConnectionProfile> diagnosticProfile() const { return m_diagnosticProfile; }
    SSHRouteDiagnosticPlanSheet *diagnosticPlanSheet() const;

    void setSkin(TerminalVisualSkin skin) override;

    // What the controls do.
    void startAdding();
    void startEditing(const SSHConnectionProfile &profile);
    void confirmImport();
    void confirmDelete(const SSHConnectionProfile &profile);
    // The configuration preview and the route diagnostic plan of a profile; one of each at a time.
    void showConfigPreview(const SSHConnectionProfile &profile);
    void showRouteDiagnostics(const SSHConnectionProfile &profile);
    void showRowMenu(const SSHConnectionProfile &profile, const QPoint &globalPosition);

signals:
    // Escape was pressed in the search field: the keys go back to the terminal.
    void searchDismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeSearchBar();
    void rebuildList();
    void rebuildChips();
    void clearLayout(QLayout *layout);
    void finishEditing();
    void presentSheet(QDialog *sheet);
    void finishConfigPreview();
    void finishRouteDiagnostics();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<SSHConnectionStore> m_store;
    SSHProfileListModel *m_model = nullptr;
    SSHProfileSidebarActions *m_actions = nullptr;

    QToolButton *m_addButton = nullptr;
    QToolButton *m_importButton = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_emptyNote = nullptr;
    QWidget *m_browser = nullptr;
    SidebarCard *m_searchBar = nullptr;
    QLabel *m_searchSymbol = nullptr;
    QLineEdit *m_searchField = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QToolButton *m_expandAll = nullptr;
    QToolButton *m_collapseAll = nullptr;
    QWidget *m_chips = nullptr;
    WrappingHStack *m_chipLayout = nullptr;
    // What the chips show, so they are made again only when it changes.
    QStringList m_chipTags;
    std::optional<QString> m_chipSelection;
    SSHProfileListView *m_listView = nullptr;
    QPointer<QMenu> m_rowMenu;
    QLabel *m_noMatchNote = nullptr;

    std::optional<SSHConnectionProfile> m_editingProfile;
    QPointer<SSHProfileEditorSheet> m_sheet;
    std::optional<SSHConnectionProfile> m_configPreviewProfile;
    QPointer<SSHConfigPreviewSheet> m_previewSheet;
    std::optional<SSHConnectionProfile> m_diagnosticProfile;
    QPointer<SSHRouteDiagnosticPlanSheet> m_diagnosticSheet;
};

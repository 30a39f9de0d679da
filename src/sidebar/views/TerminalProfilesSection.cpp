/*
 * Shows the stored terminal profiles as a list of rows under an add button and carries out what
 * the rows ask for. The store is the single source: actions change it, its profilesChanged signal
 * leads to rebuildRows, and no row is updated in place. Adding and editing share one editor sheet,
 * of which at most one is open at a time; startEditing opens it and finishEditing closes it.
 */
#include "sidebar/views/TerminalProfilesSection.h"

#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/TerminalProfileStore.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/SidebarConfirmation.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/TerminalProfileRow.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

TerminalProfilesSection::TerminalProfilesSection(TerminalWorkspace &workspace, TerminalProfileStore &store,
                                                 TerminalVisualSkin skin, QWidget *parent)
    : SidebarSection(L10n::string(QStringLiteral("profile.section")), QStringLiteral("person.crop.rectangle.stack"), skin,
                     false, parent)
    , m_workspace(&workspace)
    , m_store(&store)
{
    setObjectName(QStringLiteral("TerminalProfilesSection"));
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    m_addButton = new QToolButton;
    m_addButton->setText(L10n::string(QStringLiteral("profile.add")));
    m_addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addRow->addWidget(m_addButton);
    addRow->addStretch(1);
    contentLayout()->addLayout(addRow);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(7);
    contentLayout()->addLayout(m_rows);

    connect(m_addButton, &QToolButton::clicked, this, &TerminalProfilesSection::startAdding);
    connect(&store, &TerminalProfileStore::profilesChanged, this, &TerminalProfilesSection::rebuildRows);
    // Comes last because it styles the add button and fills m_rows, so both must exist. This is
    // also what creates the first rows.
    setSkin(skin);
}

// Reads the rows from the layout, so those that rebuildRows has taken out but not yet deleted are
// not included.
QList<TerminalProfileRow *> TerminalProfilesSection::rows() const
{
    QList<TerminalProfileRow *> result;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (auto *row = qobject_cast<TerminalProfileRow *>(m_rows->itemAt(index)->widget()))
            result.append(row);
    }
    return result;
}

// The base class gets the skin first, since rebuildRows asks it for the skin when it creates the
// rows.
void TerminalProfilesSection::setSkin(TerminalVisualSkin skin)
{
    SidebarSection::setSkin(skin);
    SidebarStyle::styleFillButton(m_addButton, skin, QStringLiteral("plus"));
    rebuildRows();
}

void TerminalProfilesSection::rebuildRows()
{
    // Rows go later: one of them may be running the menu action that changed the store.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // Out of the layout the row is still a child of the section and would stay on screen
            // until its deferred deletion.
            row->hide();
            row->deleteLater();
        }
        // takeAt passes the layout item to the caller. Deleting it does not delete the widget it
        // refers to.
        delete item;
    }
    if (!m_store)
        return;
    // The order has to match the fields of Actions: open, setDefault, edit, remove. All four have
    // the same type, so the compiler would not notice a swap.
    const TerminalProfileRow::Actions actions{
        [this](const TerminalProfile &profile) { openProfile(profile); },
        [this](const TerminalProfile &profile) {
            // Checked again when the action runs, which can be long after the rows were made.
            if (m_store)
                m_store->setDefaultProfile(profile.id);
        },
        [this](const TerminalProfile &profile) { startEditing(profile); },
        [this](const TerminalProfile &profile) { confirmDelete(profile); },
    };
    for (const TerminalProfile &profile : m_store->profiles())
        m_rows->addWidget(new TerminalProfileRow(profile, skin(), actions));
}

void TerminalProfilesSection::openProfile(const TerminalProfile &profile)
{
    if (m_workspace)
        m_workspace->newTab(std::nullopt, profile);
}

// Refuses the default profile even though its menu entry is disabled, so the rule does not depend
// on the menu.
void TerminalProfilesSection::confirmDelete(const TerminalProfile &profile)
{
    if (!m_store || profile.isDefault)
        return;
    const bool confirmed = SidebarConfirmation::ask(
        window(), L10n::format("profile.delete.confirm.title", profile.displayName()),
        L10n::string(QStringLiteral("profile.delete.confirm.message")), L10n::string(QStringLiteral("profile.delete")),
        SidebarConfirmation::Consequence::destructive);
    // The store is checked a second time because it may have gone while the question was open.
    if (confirmed && m_store)
        m_store->deleteProfile(profile.id);
}

void TerminalProfilesSection::startAdding()
{
    // A new profile enters the store only when the sheet is saved.
    TerminalProfile profile;
    profile.shell = ProfileShellKind::login;
    profile.promptStyle = PromptStyle::system;
    startEditing(profile);
}

// A request made while a sheet is open is ignored, so the edits in progress are not lost.
void TerminalProfilesSection::startEditing(const TerminalProfile &profile)
{
    if (m_sheet)
        return;
    m_editingProfile = profile;
    // The first callback closes the sheet without storing anything; the second stores the edited
    // profile and then closes it. Storing also rebuilds the rows through profilesChanged.
    m_sheet = new TerminalProfileEditorSheet(
        profile, [this] { finishEditing(); },
        [this](const TerminalProfile &edited) {
            if (m_store)
                m_store->upsertProfile(edited);
            finishEditing();
        },
        window());
    // The sheet is a window of its own: it takes the skin's colours from here.
    m_sheet->setPalette(TerminalSkinPalette::palette(skin()));
    m_sheet->setWindowModality(Qt::WindowModal);
    // Returns at once instead of waiting for the user, so the outcome arrives only through the two
    // callbacks.
    m_sheet->open();
}

void TerminalProfilesSection::finishEditing()
{
    m_editingProfile.reset();
    if (!m_sheet)
        return;
    TerminalProfileEditorSheet *sheet = m_sheet;
    // Cleared before the sheet is closed: should closing lead back here, the check above ends the
    // second call.
    m_sheet = nullptr;
    // The result is the same after saving, because the profile is already in the store by then and
    // the code is not used here.
    sheet->done(QDialog::Rejected);
    // Deletion is deferred because this runs inside a callback that the sheet itself has called.
    sheet->deleteLater();
}

TerminalProfileEditorSheet *TerminalProfilesSection::editorSheet() const { return m_sheet; }

/*
 * Lists the store's profiles as rows and runs the editor sheet for adding and editing. A change of
 * the store or of the skin rebuilds the whole list, since rows do not update themselves. The sheet
 * reports back through two callbacks: cancel just ends the editing, save first writes the edited
 * profile to the store.
 */
#include "settings/views/ProfilesPage.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "settings/views/ProfileRow.h"

#include <QHBoxLayout>
#include <QPushButton>

ProfilesPage::ProfilesPage(TerminalPreferences &preferences, TerminalProfileStore &store, QWidget *parent)
    : SettingsPage(preferences, 12, parent)
    , m_store(store)
    , m_add(new QPushButton(Icons::icon(QStringLiteral("plus")), L10n::string(QStringLiteral("profile.add"))))
    , m_list(new QVBoxLayout)
{
    setObjectName(QString::fromLatin1(TerminalProfileStore::storageKey));
    auto *header = new QHBoxLayout;
    header->addWidget(new SettingsLabel(L10n::string(QStringLiteral("profile.section")), TextStyle::headline, preferences));
    header->addStretch(1);
    m_add->setAutoDefault(false);
    header->addWidget(m_add);
    column()->addLayout(header);
    addHelp(QStringLiteral("settings.profiles.summary"));
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    column()->addLayout(m_list);
    connect(m_add, &QPushButton::clicked, this, &ProfilesPage::addProfile);
    connect(&store, &TerminalProfileStore::profilesChanged, this, &ProfilesPage::rebuild);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &ProfilesPage::rebuild);
    rebuild();
}

TerminalProfileEditorSheet *ProfilesPage::editorSheet() const { return m_sheet; }

void ProfilesPage::addProfile() { editProfile(TerminalProfile{}); }

void ProfilesPage::editProfile(const TerminalProfile &profile)
{
    // One sheet at a time: a request made while one is open is dropped and the open one keeps its
    // profile.
    if (m_sheet)
        return;
    m_editingProfile = profile;
    m_sheet = new TerminalProfileEditorSheet(
        profile, [this] { finishEditing(); },
        [this](const TerminalProfile &edited) {
            m_store.upsertProfile(edited);
            finishEditing();
        },
        window());
    m_sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the outcome arrives only through the callbacks above.
    m_sheet->open();
}

void ProfilesPage::finishEditing()
{
    m_editingProfile.reset();
    if (!m_sheet)
        return;
    TerminalProfileEditorSheet *sheet = m_sheet;
    // Cleared before done(), so that if closing the sheet leads back here, the nested call stops
    // at the null check. The sheet is deleted later because its own callback may still be running.
    m_sheet = nullptr;
    sheet->done(QDialog::Rejected);
    sheet->deleteLater();
}

void ProfilesPage::rebuild()
{
    // Rows go later: a row's own button may be what changed the store.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    // The old rows are about to be deleted, so rows() must not hand out their pointers.
    m_rows.clear();
    for (const TerminalProfile &profile : m_store.profiles()) {
        auto *row = new ProfileRow(profile, m_store, preferences());
        connect(row, &ProfileRow::editRequested, this, &ProfilesPage::editProfile);
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

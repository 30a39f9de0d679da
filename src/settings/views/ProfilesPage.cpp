#include "settings/views/ProfilesPage.h"

#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "settings/views/ProfileRow.h"

ProfilesPage::ProfilesPage(TerminalPreferences &preferences, TerminalProfileStore &store, QWidget *parent)
    : SettingsPage(preferences, 12, parent)
    , m_store(store)
    , m_list(new QVBoxLayout)
{
    setObjectName(QString::fromLatin1(TerminalProfileStore::storageKey));
    addHeadline(QStringLiteral("profile.section"));
    addHelp(QStringLiteral("settings.profiles.summary"));
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    column()->addLayout(m_list);
    connect(&store, &TerminalProfileStore::profilesChanged, this, &ProfilesPage::rebuild);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &ProfilesPage::rebuild);
    rebuild();
}

void ProfilesPage::rebuild()
{
    // Rows go later: a row's own button may be what changed the store.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    m_rows.clear();
    for (const TerminalProfile &profile : m_store.profiles()) {
        auto *row = new ProfileRow(profile, m_store, preferences());
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

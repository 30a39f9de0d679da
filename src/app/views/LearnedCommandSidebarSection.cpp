/*
 * Lists the workspace's learned commands as rows and carries out what the user picks on them. The
 * workspace holds the data: row actions only call it, and its change signals lead back to
 * rebuildRows, which replaces all rows instead of updating them. Running a command takes a longer
 * path, through the confirmation and the loading of the saved SSH profiles, and a failure ends up
 * in the alert strip at the top. The workspace and the store are checked before use, since they
 * may be gone by then.
 */
#include "app/views/LearnedCommandSidebarSection.h"

#include "app/views/LearnedCommandConfirmation.h"
#include "app/views/LearnedCommandRow.h"
#include "intelligence/LearnedCommandStore.h"
#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/SidebarAlertStrip.h"
#include "sidebar/views/SidebarStyle.h"
#include "ssh/SSHConnectionStore.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

LearnedCommandSidebarSection::LearnedCommandSidebarSection(TerminalWorkspace &workspace, SSHConnectionStore &sshStore,
                                                           TerminalVisualSkin skin, QWidget *parent)
    : SidebarSection(L10n::string(QStringLiteral("learned_command.section")), QStringLiteral("bolt.fill"), skin, true,
                     parent)
    , m_workspace(&workspace)
    , m_sshStore(&sshStore)
{
    setObjectName(QStringLiteral("LearnedCommandSidebarSection"));
    m_alert = new SidebarAlertStrip(skin);
    contentLayout()->addWidget(m_alert);
    m_empty = new QLabel(L10n::string(QStringLiteral("learned_command.empty")));
    m_empty->setWordWrap(true);
    contentLayout()->addWidget(m_empty);
    m_storeFull = new QLabel;
    m_storeFull->setWordWrap(true);
    m_storeFull->setTextFormat(Qt::PlainText);
    contentLayout()->addWidget(m_storeFull);
    // Holds nothing but the rows, so rebuildRows can empty it without touching the alert and the
    // notes above.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    contentLayout()->addLayout(m_rows);
    connect(&workspace, &TerminalWorkspace::learnedCommandsChanged, this, &LearnedCommandSidebarSection::rebuildRows);
    connect(&workspace, &TerminalWorkspace::blacklistedCommandsChanged, this,
            &LearnedCommandSidebarSection::rebuildRows);
    // Also builds the rows for the first time, through rebuildRows.
    setSkin(skin);
}

QList<LearnedCommandRecord> LearnedCommandSidebarSection::records() const
{
    return m_workspace ? m_workspace->visibleLearnedCommands(maxRows) : QList<LearnedCommandRecord>();
}

QList<LearnedCommandRow *> LearnedCommandSidebarSection::rows() const
{
    QList<LearnedCommandRow *> result;
    for (int index = 0; index < m_rows->count(); ++index) {
        // The cast gives null for an item that holds no row, and such items are left out.
        if (auto *row = qobject_cast<LearnedCommandRow *>(m_rows->itemAt(index)->widget()))
            result.append(row);
    }
    return result;
}

void LearnedCommandSidebarSection::setSkin(TerminalVisualSkin skin)
{
    // The base class takes the skin first, because rebuildRows passes skin() on to the new rows.
    SidebarSection::setSkin(skin);
    m_alert->setSkin(skin);
    SidebarStyle::styleNote(m_empty, skin);
    SidebarStyle::styleNote(m_storeFull, skin);
    rebuildRows();
}

void LearnedCommandSidebarSection::rebuildRows()
{
    // Rows go later: one of them may be running the menu action that changed the list.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // The old row stays a child of the section until it is deleted, so it is hidden now to
            // keep it from showing among the new ones.
            row->hide();
            row->deleteLater();
        }
        // takeAt hands over the layout item, which is separate from its widget and can go at once.
        delete item;
    }
    const QList<LearnedCommandRecord> shown = records();
    m_empty->setVisible(shown.isEmpty());
    // Pins are counted over all learned commands, as the shown ones stop at maxRows and could miss
    // some. The note appears once pinned records alone reach the store's limit; unpinned ones
    // don't count towards it.
    const QList<LearnedCommandRecord> all = m_workspace ? m_workspace->learnedCommands() : QList<LearnedCommandRecord>();
    const auto pinned = std::count_if(all.cbegin(), all.cend(), [](const LearnedCommandRecord &record) { return record.isPinned; });
    const bool storeFull = pinned >= LearnedCommandStore::recordLimit;
    if (storeFull)
        m_storeFull->setText(L10n::format(QStringLiteral("learned_command.store_full"), qlonglong(pinned),
                                          qlonglong(LearnedCommandStore::recordLimit)));
    m_storeFull->setVisible(storeFull);
    // Every row gets a copy of this one set, in the order the struct declares: run, togglePin,
    // dismiss, forget, blacklist. The entries are matched by position and share a type, so a
    // swapped pair would still compile.
    const LearnedCommandRow::Actions actions{
        [this](const LearnedCommandRecord &record) { run(record); },
        [this](const LearnedCommandRecord &record) {
            if (m_workspace)
                m_workspace->setLearnedCommandPinned(record.id, !record.isPinned);
        },
        [this](const LearnedCommandRecord &record) {
            if (m_workspace)
                m_workspace->dismissLearnedCommand(record.id);
        },
        [this](const LearnedCommandRecord &record) {
            if (m_workspace)
                m_workspace->removeLearnedCommand(record.id);
        },
        [this](const LearnedCommandRecord &record) {
            if (m_workspace)
                m_workspace->blacklistLearnedCommand(record.id);
        },
    };
    for (const LearnedCommandRecord &record : shown)
        m_rows->addWidget(new LearnedCommandRow(record, skin(), actions));
}

void LearnedCommandSidebarSection::run(const LearnedCommandRecord &record)
{
    // The question is modal and runs its own event loop, in which the section or the workspace may
    // be destroyed. After it, self has to be tested before m_workspace, because m_workspace is a
    // member of the section.
    QPointer<LearnedCommandSidebarSection> self(this);
    if (!m_workspace || !LearnedCommandConfirmation::ask(this, record) || !self || !m_workspace)
        return;
    // Keeps its own copy of the record, as it may be called after run has returned. For the same
    // reason it looks at the store and the workspace again.
    const auto runIt = [this, record] {
        TerminalContextExecutionError error;
        // Without a store the command is tried with an empty profile list.
        const QList<SSHConnectionProfile> profiles = m_sshStore ? m_sshStore->profiles() : QList<SSHConnectionProfile>();
        if (m_workspace && !m_workspace->runLearnedCommand(record, profiles, &error))
            showFailure(error.localizedDescription());
    };
    // Its place may be a saved profile: run once they are read, the window going on meanwhile.
    if (m_sshStore)
        m_sshStore->whenLoaded(this, runIt);
    else
        runIt();
}

void LearnedCommandSidebarSection::showFailure(const QString &message)
{
    // The beep draws attention to the strip, which may be out of view when the sidebar is
    // scrolled.
    QApplication::beep();
    m_alert->showAlert(message, SidebarAlertTone::error);
}

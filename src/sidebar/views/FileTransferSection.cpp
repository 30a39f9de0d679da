/*
 * Keeps one FileTransferControls in step with the workspace's selected tab. The workspace's two
 * signals both lead to followSelection(), which compares the tab selected now with the one the
 * controls were made for and replaces them when they differ. Controls are never moved to another
 * tab.
 */
#include "sidebar/views/FileTransferSection.h"

#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/FileTransferControls.h"
#include "sidebar/views/SidebarStyle.h"

#include <QLabel>
#include <QVBoxLayout>

FileTransferSection::FileTransferSection(TerminalWorkspace &workspace, TerminalVisualSkin skin, QWidget *parent)
    : SidebarSection(L10n::string(QStringLiteral("file_transfer.section")), QStringLiteral("arrow.up.arrow.down.square"),
                     skin, false, parent)
    , m_workspace(&workspace)
{
    setObjectName(QStringLiteral("FileTransferSection"));
    m_noTabNote = new QLabel(L10n::string(QStringLiteral("file_transfer.no_tab")));
    m_noTabNote->setObjectName(QStringLiteral("fileTransferNoTab"));
    SidebarStyle::styleNote(m_noTabNote, skin);
    contentLayout()->addWidget(m_noTabNote);
    connect(&workspace, &TerminalWorkspace::selectedIDChanged, this, &FileTransferSection::followSelection);
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &FileTransferSection::followSelection);
    // The signals report later changes only, so the tab selected already is picked up here.
    followSelection();
}

void FileTransferSection::followSelection()
{
    TerminalSession *tab = m_workspace ? m_workspace->selectedSession() : nullptr;
    m_noTabNote->setVisible(!tab);
    // The list of tabs can change while the selection stays. Keeping the controls then keeps their
    // connections, so an open prompt's answer still arrives.
    if (m_controls && m_controls->tab() == tab)
        return;
    // Deleted at once, before new ones are made, so two sets never share the layout. The QPointer
    // turns null by itself, and deleting null does nothing.
    delete m_controls.data();
    if (tab) {
        m_controls = new FileTransferControls(*m_workspace, *tab, skin());
        contentLayout()->addWidget(m_controls);
        m_controls->show();
    }
}

void FileTransferSection::setSkin(TerminalVisualSkin skin)
{
    SidebarSection::setSkin(skin);
    SidebarStyle::styleNote(m_noTabNote, skin);
    if (m_controls)
        m_controls->setSkin(skin);
}

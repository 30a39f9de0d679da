#pragma once

#include "sidebar/views/FileTransferControls.h"
#include "sidebar/views/SidebarSection.h"

#include <QPointer>

class QLabel;
class TerminalWorkspace;

// The sidebar section that uploads files to and downloads a file from the remote side of the
// selected tab (ZMODEM through the tab's terminal), with that tab's transfer status. Without a
// tab it only says so. Starts closed.
class FileTransferSection : public SidebarSection
{
    Q_OBJECT

public:
    FileTransferSection(TerminalWorkspace &workspace, TerminalVisualSkin skin, QWidget *parent = nullptr);

    // The controls of the selected tab; null while there is no tab.
    FileTransferControls *controls() const { return m_controls; }
    QLabel *noTabNote() const { return m_noTabNote; }

    void setSkin(TerminalVisualSkin skin) override;

private:
    // Shows the controls of whichever tab is selected now.
    void followSelection();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<FileTransferControls> m_controls;
    QLabel *m_noTabNote = nullptr;
};

#pragma once

#include "sidebar/LocalListeningPort.h"
#include "sidebar/views/TaskPanelCard.h"

#include <functional>

class ClampedLabel;
class QLabel;
class QToolButton;

// A local listening port in the task panel: ":port", its service, the process and its pid;
// the address as lsof printed it; the process's folder; and buttons that open the port in the
// browser, copy the address and type a kill command for the process into the tab. The panel
// binds the three actions to the row's port.
class ListeningPortRow : public TaskPanelCard
{
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openLocalURL;
        std::function<void()> copyEndpoint;
        std::function<void()> stageKill;
    };

    ListeningPortRow(const LocalListeningPort &port, TerminalVisualSkin skin, Actions actions, QWidget *parent = nullptr);

    const LocalListeningPort &port() const { return m_port; }
    QToolButton *openButton() const { return m_open; }
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *killButton() const { return m_kill; }
    QString portText() const;
    // Empty when the port has no service name.
    QString serviceText() const;
    QString processText() const;
    QString pidText() const;
    // Empty when the process's folder is unknown.
    QString folderText() const;

private:
    LocalListeningPort m_port;
    Actions m_actions;
    QLabel *m_portLabel = nullptr;
    QLabel *m_service = nullptr;
    QLabel *m_process = nullptr;
    QLabel *m_pid = nullptr;
    ClampedLabel *m_endpoint = nullptr;
    QLabel *m_folder = nullptr;
    QToolButton *m_open = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_kill = nullptr;
};

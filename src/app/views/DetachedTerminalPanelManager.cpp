#include "app/views/DetachedTerminalPanelManager.h"

#include "app/views/DetachedTerminalPanelController.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// A controller may be the one whose button started the operation: it goes after it returns.
void releaseLater(DetachedTerminalPanelController *controller)
{
    if (controller)
        controller->deleteLater();
}

}  // namespace

DetachedTerminalPanelManager &DetachedTerminalPanelManager::shared()
{
    // Lives as long as the process; its panels (and their tabs) end with the application.
    static auto *manager = [] {
        auto *made = new DetachedTerminalPanelManager;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, made, [made] {
            for (const auto &[id, controller] : made->m_controllers)
                delete controller;
            made->m_controllers.clear();
        });
        return made;
    }();
    return *manager;
}

DetachedTerminalPanelManager::DetachedTerminalPanelManager() = default;

DetachedTerminalPanelManager::~DetachedTerminalPanelManager()
{
    for (const auto &[id, controller] : m_controllers)
        delete controller;
}

DetachedTerminalPanelController *DetachedTerminalPanelManager::controller(const QUuid &tabID) const
{
    const auto found = m_controllers.find(tabID);
    return found == m_controllers.end() ? nullptr : found->second;
}

std::unique_ptr<DetachedTerminalPanelController, void (*)(DetachedTerminalPanelController *)>
DetachedTerminalPanelManager::take(const QUuid &tabID)
{
    DetachedTerminalPanelController *taken = nullptr;
    if (const auto found = m_controllers.find(tabID); found != m_controllers.end()) {
        taken = found->second;
        m_controllers.erase(found);
        emit panelsChanged();
    }
    return {taken, releaseLater};
}

void DetachedTerminalPanelManager::detach(TerminalSession *session, TerminalWorkspace *workspace,
                                          TerminalPreferences *preferences)
{
    if (!session || !workspace || !preferences)
        return;
    if (DetachedTerminalPanelController *existing = controller(session->id())) {
        existing->bringToFront();
        return;
    }
    TerminalSession *detached = workspace->detachTab(session);
    if (!detached)
        return;
    // The workspace still lists the tab: a close from there (a script) goes to its panel.
    workspace->setDetachedTabCloser([manager = QPointer<DetachedTerminalPanelManager>(this)](TerminalSession &tab, bool force) {
        DetachedTerminalPanelController *panel = manager ? manager->controller(tab.id()) : nullptr;
        return panel && panel->closeWhenAsked(force);
    });
    auto *made = new DetachedTerminalPanelController(detached, workspace, preferences, this);
    m_controllers.emplace(detached->id(), made);
    emit panelsChanged();
    made->showWindow();
}

void DetachedTerminalPanelManager::reattach(const TerminalSession *session)
{
    if (!session)
        return;
    DetachedTerminalPanelController *panel = controller(session->id());
    // Without the workspace it came from the tab has nowhere to go: the panel stays, and with
    // it the tab's process.
    if (!panel || !panel->workspace())
        return;
    const auto taken = take(session->id());
    taken->tearDown();
    TerminalWorkspace *workspace = taken->workspace();
    workspace->attachTab(taken->releaseSession());
    emit reattached(workspace);
}

void DetachedTerminalPanelManager::close(const TerminalSession *session)
{
    if (!session)
        return;
    const auto taken = take(session->id());
    if (!taken)
        return;
    taken->tearDown();
    taken->session()->terminate();
}

void DetachedTerminalPanelManager::forget(const QUuid &tabID) { take(tabID); }

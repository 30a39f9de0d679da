#pragma once

#include "SessionTestDoubles.h"
#include "WorkspaceTestSupport.h"

#include "preferences/TerminalPreferences.h"
#include "ssh/SSHConnectionStore.h"

#include <memory>

// A workspace of three tabs on fake hosts over fresh stores, the first tab selected and no
// process running yet, with the settings and the SSH profiles the automation services read.
// A fixture that needs hosts that do more overrides `makeHost`.
class FakeHostWorkspaceTest : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        preferences = std::make_unique<TerminalPreferences>(*m_defaults);
        ssh = std::make_unique<SSHConnectionStore>(*m_defaults);
        workspace = make(false, [this](TerminalSession &session) -> std::unique_ptr<TerminalHostControlling> {
            std::unique_ptr<FakeHost> host = makeHost(session);
            hosts.append(host.get());
            return host;
        });
        workspace->setPreferences(preferences.get());
        workspace->newTab();
        workspace->newTab();
        tabs = workspace->tabs();
        ASSERT_EQ(tabs.size(), 3);
        workspace->select(tabs.at(0));
    }

    virtual std::unique_ptr<FakeHost> makeHost(TerminalSession &session) { return std::make_unique<FakeHost>(session); }

    FakeHost *host(int index) { return static_cast<FakeHost *>(tabs.at(index)->controller()); }

    std::unique_ptr<TerminalPreferences> preferences;
    std::unique_ptr<SSHConnectionStore> ssh;
    std::unique_ptr<TerminalWorkspace> workspace;
    QList<FakeHost *> hosts;
    QList<TerminalSession *> tabs;
};

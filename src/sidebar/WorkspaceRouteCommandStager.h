#pragma once

#include "ssh/SSHRouteCommandStager.h"

#include <QPointer>

class TerminalWorkspace;

// Types route probe commands into the workspace's selected tab when that tab runs a local
// shell (never into an ssh tab, where the command would run on the remote host). Text the
// shell's line editor would act on (control or invisible characters), a running command and
// a full-screen program refuse it, as for every text typed on the user's behalf.
class WorkspaceRouteCommandStager : public SSHRouteCommandStager
{
    Q_OBJECT

public:
    explicit WorkspaceRouteCommandStager(TerminalWorkspace &workspace, QObject *parent = nullptr);

    bool canStage() const override;
    std::optional<QString> stage(const QString &command) override;

private:
    QPointer<TerminalWorkspace> m_workspace;
};

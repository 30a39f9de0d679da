#pragma once

#include "records/TerminalExecutionContext.h"
#include "tunnel/SessionTunnelStatus.h"

#include <QObject>
#include <QString>

#include <optional>

// The tab a session tunnel runs through, as the tunnel's views see it: what they show of the
// tab, the changes they follow and the stop they offer. The tab's session implements it, so
// these views never reach above their own folder.
class SessionTunnelTab : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString tabTitle() const = 0;
    virtual const TerminalExecutionContext &executionContext() const = 0;
    virtual std::optional<SessionTunnelStatus> sessionTunnelStatus() const = 0;
    virtual void setSessionTunnelStatus(const std::optional<SessionTunnelStatus> &status) = 0;
    virtual void stopSessionTunnel() = 0;

signals:
    void titleChanged();
    void executionContextChanged();
    void sessionTunnelStatusChanged();
};

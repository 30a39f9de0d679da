#pragma once

#include "session/TerminalAttentionEventKind.h"

#include <QObject>

class TerminalSession;

// The receiver of the tabs' attention events (the notification coordinator). Sessions hold
// it weakly: it is a QObject that declares this interface with Q_INTERFACES.
class TerminalAttentionReporting
{
public:
    virtual ~TerminalAttentionReporting() = default;
    // Called on the main thread.
    virtual void reportAttention(TerminalSession &session, const TerminalAttentionEventKind &event) = 0;
};

Q_DECLARE_INTERFACE(TerminalAttentionReporting, "app.tidewell.Tidewell.TerminalAttentionReporting")

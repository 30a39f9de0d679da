#pragma once

#include "tunnel/SessionTunnelBridge.h"
#include "tunnel/SessionTunnelFrameCodec.h"
#include "tunnel/SessionTunnelRemoteHelper.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// A bridge whose remote end is played by the test: what it types is collected (and taken by the
// terminal at once, unless the test says otherwise), frames are fed to it as if the remote end
// printed them, and its statuses and end are recorded, all on the test's (main) thread.
class BridgeHarness
{
public:
    static inline const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    // What the probe and the loader print their first frames with, before the loader has the
    // token ("platform", "loader_ready").
    static inline const QString tag = SessionTunnelRemoteHelper::loaderTag(token);

    explicit BridgeHarness(const SessionTunnelConfiguration &configuration, SessionTunnelBridge::Options options = {});
    ~BridgeHarness();

    SessionTunnelBridge &bridge() { return *m_bridge; }
    void release() { m_bridge.reset(); }

    // A frame as the remote end prints it: with the tag for the frames printed before the
    // loader has the token, else with the token.
    static QByteArray frame(const QString &type, std::optional<quint32> channel = {},
                            std::optional<QString> data = {});
    void remote(const QByteArray &output)
    {
        outputGiven += output;
        m_bridge->receive(output);
    }
    void remoteFrame(const QString &type, std::optional<quint32> channel = {}, std::optional<QString> data = {})
    {
        remote(frame(type, channel, std::move(data)));
    }

    // The frames among the typed bytes (after the bootstrap's commands), in order.
    QList<SessionTunnelProtocolMessage> typedFrames() const;
    bool waitForTypedFrame(const QString &type, std::optional<quint32> channel = {});
    int countTypedFrames(const QString &type, std::optional<quint32> channel = {}) const;
    // The payload bytes typed for a channel in "data" frames.
    QByteArray typedPayload(quint32 channel) const;

    bool waitForPhase(SessionTunnelPhase phase);
    bool waitForEnd() { return waitFor([this] { return finished.has_value(); }); }
    const SessionTunnelStatus &status() const { return statuses.last(); }

    // Plays a remote end through the bootstrap with the fallback script, up to "ready".
    void bootToRunning();

    QByteArray typed;
    // Everything given to the bridge as the remote side's output.
    QByteArray outputGiven;
    // Whether the terminal takes what is typed as soon as it is typed (as a terminal with a
    // reader does); when not, the test reports what it takes.
    bool terminalTakesEverything = true;
    QList<SessionTunnelStatus> statuses;
    std::optional<std::optional<QString>> finished;
    int finishCount = 0;
    // Where the bridge said the shell is back, in the output given to it.
    std::optional<qint64> shellBackAt;

private:
    std::unique_ptr<SessionTunnelBridge> m_bridge;
};

// A local client of the tunnel's listener.
std::unique_ptr<QTcpSocket> connectLocal(quint16 port);
// Whether anything accepts connections on the loopback port now.
bool isListening(quint16 port);
// Whether a listener holds the loopback port now. Unlike a probe connection, this does not
// depend on what the listener does with connections: a starting tunnel resets them at once,
// which a probe can see before it sees the connection made.
bool isBound(quint16 port);

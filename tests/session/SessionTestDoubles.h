#pragma once

#include "session/TerminalAttentionReporting.h"
#include "session/TerminalHostControlling.h"
#include "session/TerminalSession.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <utility>

// A terminal host that records what the session asks of it. Input it is asked to send goes
// back through the session's trackInput, as the real send path does.
class FakeHost : public TerminalHostControlling
{
public:
    explicit FakeHost(TerminalSession &session)
        : m_session(session)
    {
    }

    void requestProcessStart() override { ++startRequests; }
    bool isProcessRunning() const override { return running; }
    void prewarm(TerminalPreferences *) override { ++prewarms; }
    void releasePrewarmWindow() override {}
    void terminate() override { ++terminations; }
    void restartSSHConnection() override { ++restarts; }
    void sendInput(const QByteArray &bytes) override
    {
        sent.append(bytes);
        m_session.recordInput(bytes, !awaitingSecretInput);
        m_session.trackInput(bytes, !awaitingSecretInput);
        if (!nextAnswer.isEmpty() && bytes.endsWith('\r'))
            m_session.receiveOutput(bytes.chopped(1) + "\r\n" + std::exchange(nextAnswer, {}));
    }
    bool sendInputChecked(const QByteArray &bytes, TerminalToolError *error) override
    {
        if (!running) {
            if (error)
                *error = {TerminalToolError::Kind::processUnavailable, {}};
            return false;
        }
        sendInput(bytes);
        return true;
    }
    bool isAwaitingSecretInput() const override { return awaitingSecretInput; }
    void showStatusLine(const QString &text) override { statusLines.append(text); }
    TerminalToolTabSnapshot toolTabSnapshot(qint64 index, bool selected, qsizetype historyLimit) override
    {
        return TerminalToolTabSnapshot::make(&m_session, index, selected, terminal, historyLimit);
    }
    int contentRevision() const override { return revision; }

    bool confirmTypingAtUnreportedPrompt(const QString &text) override
    {
        typingQuestions.append(text);
        return typeAtUnreportedPrompt;
    }
    bool isRunningForegroundProgram() const override { return foregroundProgram; }
    bool isShowingAlternateScreen() const override { return alternateScreen; }
    void beginZModemUpload(const QStringList &files) override { uploads.append(files); }
    void beginZModemDownload(const QString &remotePath, const QString &destinationFile) override
    {
        downloads.append({remotePath, destinationFile});
    }
    void cancelFileTransfer() override { ++transferCancels; }

    QList<QByteArray> sent;
    QList<QStringList> uploads;
    QList<QStringList> downloads;
    int transferCancels = 0;
    QStringList statusLines;
    // The texts the session asked about typing where no shell reported its prompt, and the
    // answer given.
    QStringList typingQuestions;
    bool typeAtUnreportedPrompt = false;
    // What toolTabSnapshot reports of the terminal, and the content revision.
    TerminalToolTabSnapshot::Terminal terminal;
    int revision = 0;
    bool awaitingSecretInput = false;
    // What the program in the tab writes after the next line it is sent (once that line's
    // echo came back): a password prompt, say. Written once.
    QByteArray nextAnswer;
    bool running = false;
    bool foregroundProgram = false;
    bool alternateScreen = false;
    int startRequests = 0;
    int prewarms = 0;
    int terminations = 0;
    int restarts = 0;

private:
    TerminalSession &m_session;
};

// A session with a FakeHost; `host()` makes and returns it.
struct HostedSession {
    explicit HostedSession(TerminalLaunchConfiguration launch = {})
        : session(1, std::move(launch), [this](TerminalSession &owner) {
            auto made = std::make_unique<FakeHost>(owner);
            host = made.get();
            return made;
        })
    {
    }
    FakeHost &fakeHost()
    {
        session.controller();
        return *host;
    }

    FakeHost *host = nullptr;
    TerminalSession session;
};

// Records the attention events of the tabs it is given to.
class RecordingReporter : public QObject, public TerminalAttentionReporting
{
    Q_OBJECT
    Q_INTERFACES(TerminalAttentionReporting)

public:
    void reportAttention(TerminalSession &, const TerminalAttentionEventKind &event) override { events.append(event); }

    QList<TerminalAttentionEventKind> events;
};

#pragma once

#include "ssh/RemoteSessionReadiness.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// Types an ssh tab's startup text (the shell announcement, the bootstrap, the profile's
// startup commands) once the remote session is up, one piece at a time: after ssh has put
// the local terminal into raw mode and the output has been quiet for a moment, the first
// piece only once the remote shell shows its prompt, and never while the screen asks for a
// password, a passphrase or a host-key answer. Each later piece waits for the session to
// settle again, so a startup command that asks a question holds the rest back until it is
// answered; once the remote shell reports its prompts, each startup command also waits until
// the one before it has run, and the first one waits until the shell has run the whole
// bootstrap. The announcement and the bootstrap go to the silent-input reader that the first
// piece starts, only once it says the echo is off; a shell that never starts it gets only the
// reader's end line. Before the reader a shell probe that every shell reads alike asks which
// shell the login runs: a shell the reader is not written for gets none of it. Keys the user
// sends before the reader is typed end the typing: the reader would land in whatever the keys
// started.
class SSHStartupTyper : public QObject
{
    Q_OBJECT

public:
    // Whether the local terminal is raw (canonical input off); none while no process runs.
    using RawModeProbe = std::function<std::optional<bool>()>;
    // Writes the bytes to the process as trusted input of our own.
    using Sender = std::function<void(const QByteArray &)>;

    static constexpr int pollMilliseconds = 50;
    static constexpr int pieceSpacingMilliseconds = 450;

    SSHStartupTyper(RawModeProbe rawMode, Sender sender, QObject *parent = nullptr);

    // Forgets any earlier run and waits to type `pieces`, each followed by a line feed.
    // With no pieces, finished is emitted at once. Reports count only with the launch's
    // `reportNonce`; `bootstrapPiece` is the index of the piece that hooks the prompt
    // reports in (none when negative). With `silentPieces` above 0 the first piece is the
    // silent-input reader line and that many pieces after it are for the reader.
    void start(const QStringList &pieces, const QByteArray &reportNonce = {}, qsizetype bootstrapPiece = -1,
               qsizetype silentPieces = 0);
    // Every chunk of the process's output while the typer runs.
    void noteOutput(QByteArrayView bytes);
    // Input the user (or the app for them) sent to the process while the typer runs.
    void noteUserInput(QByteArrayView bytes);
    // Stops without typing the rest (the process ended, the tab closes); no finished signal.
    void cancel();
    bool isActive() const { return m_active; }

    // Why the remote shell integration was left out for a login.
    enum class Skip {
        shellNotRead,  // the probe named a shell the reader is not written for
        noAnswer,      // the probe was never answered
        inputFirst,    // keys were sent first: nothing more is typed, startup commands neither
    };

signals:
    // The remote session came up: the first piece is about to be typed. From here on the
    // output is the remote side's, not ssh's own.
    void sessionUp();
    // Every piece has been typed (or left out).
    void finished();
    // The reader and what it takes were not typed; `shell` is the probe's answer, if any.
    void integrationSkipped(SSHStartupTyper::Skip reason, const QString &shell);

private:
    void check();
    // The shell probe's turn (before the reader); false when the typer waits or stopped.
    bool probeShell(qint64 at);
    void skipIntegration(Skip reason, const QString &shell);
    void emitSessionUp();
    void send(const QByteArray &line, qint64 at, bool echoed);
    qint64 now() const { return m_clock.elapsed(); }

    RawModeProbe m_rawMode;
    Sender m_sender;
    RemoteSessionReadiness m_readiness;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QStringList m_pieces;
    qsizetype m_next = 0;
    qsizetype m_bootstrapPiece = -1;
    qsizetype m_silentPieces = 0;
    std::optional<qint64> m_lastTypedAt;
    bool m_active = false;
    bool m_sessionUpEmitted = false;
    bool m_probeTyped = false;
    bool m_userTyped = false;
};

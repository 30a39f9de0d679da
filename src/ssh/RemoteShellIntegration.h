#pragma once

#include "ssh/SSHConnectionProfile.h"

#include <QString>
#include <QStringList>

// The text typed into a remote shell after ssh starts, so the remote shell reports what local
// shells report through their startup files: the shell, each command's start (zsh), its exit
// status and the context (directory, user, user id, host, shell). Every report carries the
// launch's nonce: ESC "]777;Tidewell;" nonce ";" payload BEL.
namespace RemoteShellIntegration {

// A nonce must be a run of ASCII letters, digits, "-" or "_": it is written into printf
// formats inside single quotes. The texts below are empty for any other nonce.
bool isUsableNonce(const QString &nonce);

// The shell announcement: prints the "shell=" report with $SHELL.
QString shellAnnouncementCommand(const QString &nonce);
// The bootstrap script (37 lines, no final line feed): defines the report functions, hooks
// them into zsh (preexec and precmd) or bash (PROMPT_COMMAND), and reports the context once.
// Typed again it redefines the functions and leaves one hook of each kind.
QString bootstrapScript(const QString &nonce);
// The script as the only element when the profile's remote integration is on, else empty.
QStringList bootstrapLines(const SSHConnectionProfile &profile, const QString &nonce);

// The one line the remote shell shows of the startup text: it turns the terminal's echo off,
// prints `silentInputMarker` once it is off, and has the shell run the lines typed after it,
// up to the line `silentInputEnd`, without showing them; then the echo is back on.
QString silentInputCommand();
// The escape string the reader prints, between ESC and BEL.
inline constexpr char silentInputMarker[] = "]777;";
// The line that ends the text the reader takes (typed with a blank before it).
inline constexpr char silentInputEnd[] = "#end";

// The line typed before anything else: a plain command that every shell the app may meet
// reads alike (one word in single quotes, one in double quotes) and that holds no nonce. It
// prints `shellProbeAnswer` followed by $SHELL between ESC and BEL, so the reader line and
// the bootstrap, written for POSIX shells, go only to a shell that reads them.
QString shellProbeCommand();
inline constexpr char shellProbeAnswer[] = "]777;shell=";
// Whether the shell at `shellPath` (as the probe printed it) reads the reader line and the
// bootstrap: bash, zsh and the plain POSIX shells, not fish, the C shells or anything else.
bool readsBootstrap(QStringView shellPath);
// The shell's name in a path the probe printed: its last component without a login dash.
QString shellNameOf(QStringView shellPath);

// What the host types once the session is up and the probe said the shell reads it, in order,
// each piece followed by a line feed: the reader line, the announcement and the bootstrap (when on) for the reader, the last of
// them followed by the end line, then the profile's startup commands. Without a usable nonce
// only the startup commands. Every line of a piece begins with a blank, so shells that ignore
// such lines keep them out of their history.
QStringList typedPieces(const SSHConnectionProfile &profile, const QString &nonce);
// How many pieces after the first (the reader line) the reader takes; 0 when none.
qsizetype silentPieceCount(const SSHConnectionProfile &profile, const QString &nonce);
// The index in typedPieces of the bootstrap, or -1 when it is not typed.
qsizetype bootstrapPieceIndex(const SSHConnectionProfile &profile, const QString &nonce);
// `text` with a blank in front of every line.
QString withHistoryBlank(const QString &text);

}  // namespace RemoteShellIntegration

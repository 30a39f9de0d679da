#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Every text a session tunnel types into a remote shell, and what the remote side prints back:
// the platform probe, the loader of a helper build (which checks the build's SHA-256 before it
// runs it), the fallback loader that starts the helper script with python3 (whose stub checks
// the script's SHA-256 before it runs it), and the payloads. Pure functions.
//
// note: the token stays off the remote host's lists. Whatever is typed may be kept in the
// shell's history, so the typed texts carry only the tunnel's tag, made from the token by a
// one-way hash; and the arguments of every process there can be seen by every user, so the tag
// reaches sh in its environment, which only its own user can read, never as an argument. The
// probe and the loader print their first frames with the tag; once the loader reads the
// terminal, the first line the application sends it is the token, and from then on every frame
// carries the token, which only the tunnel's own stream ever held. So a frame another program
// writes to the terminal is not taken, before the token went out or after.
namespace SessionTunnelRemoteHelper {

// Printed with the tag by the fallback loader when the remote shell finds no python3.
inline constexpr char missingPythonMarker[] = "__TIDEWELL_TUNNEL_PYTHON_MISSING__";
// The loader's exit status, sent in its "shell_ready" frame, when the uploaded build does not
// match its SHA-256 (or nothing on the remote host can compute one); the build is not run.
inline constexpr int checksumMismatchStatus = 76;
// The loader's exit status when the terminal hung up (128 + SIGHUP): the shell's session ended.
inline constexpr int hangUpStatus = 129;
// The "data" of the "error" frame the fallback stub prints when the script does not match.
inline constexpr char checksumMismatchData[] = "checksum";
// The fallback payload's base64 text is cut into lines of this many characters.
inline constexpr qsizetype pythonPayloadLineLength = 2048;

// How every typed line begins, after one blank, right before the tag: the shell-integration
// files keep lines that begin so out of the shell's history.
inline constexpr char historyMark[] = "_tdw=";
// The environment variable the build's loader hands the token to the helper in.
inline constexpr char helperTokenVariable[] = "TIDEWELL_TUNNEL_TOKEN";

// The text's UTF-8 bytes, a final line feed turned into a carriage return (a typed Return).
QByteArray terminalInputBytes(const QString &text);

// The tunnel's tag: 16 lower-case hexadecimal digits, from which the token cannot be had back.
QString loaderTag(const QString &token);

// Makes the remote shell print a "platform" frame, with the tag, of `uname -s` and `uname -m`.
QString platformProbeCommand(const QString &tag);
QByteArray platformProbeBytes(const QString &tag);

// Saves the terminal's mode, switches it to raw (keeping the interrupt key, which ends the
// loader at any step with its clean-up), prints "loader_ready" with the tag, reads the token
// (tokenLine), then `payloadLength` bytes of base64 (of a gzip stream when `compressed`) in
// blocks, each after a line with its length (a first line that is no length ends the loader
// with status 0, a later one with an error), printing "loader_ack" with the bytes still to
// come after each, writes the build to a private file, runs it with the target when its
// SHA-256 is `sha256` (lower-case hex), the token in its environment, then restores the mode,
// removes the file and prints "shell_ready" with the exit status. It prints "shell_ready" on
// every way out, also from a step that failed before it read the token (then with the tag).
QString staticLoaderCommand(const QString &targetHost, qint64 targetPort, const QString &tag,
                            qint64 payloadLength, bool compressed, const QString &sha256);
QByteArray staticLoaderBytes(const QString &targetHost, qint64 targetPort, const QString &tag,
                             qint64 payloadLength, bool compressed, const QString &sha256);
// The build as one line of standard base64, no line end.
QByteArray staticPayloadBytes(const QByteArray &artifact);
// One block of the build's payload as the loader reads it: its length on a line, then the block.
QByteArray staticUploadBlock(QByteArrayView block);
// What either loader reads first once it said "loader_ready": the token on a line.
QByteArray tokenLine(const QString &token);
// What is sent on "loader_ready", after the token, in place of the payload when the tunnel was
// stopped before:
// a length (or count of lines) of 0, on which either loader ends at once with the terminal
// restored, saying so ("shell_ready" with "0" from the build's loader, "stopped" from the stub).
QByteArray loaderStopBytes();

// The one-line python3 program that switches the terminal to raw mode, prints "loader_ready"
// with the tag, reads the token, then the payload, checks it and runs it (the token in its
// globals).
QString pythonLoaderStub();
// The fallback helper script.
QByteArray pythonHelperScript();
// Runs the stub with python3 (with the target and the script's SHA-256 as arguments, the tag in
// its environment), or prints the missing-python3 marker and the tag.
QString pythonLoaderCommand(const QString &targetHost, qint64 targetPort, const QString &tag);
QByteArray pythonLoaderBytes(const QString &targetHost, qint64 targetPort, const QString &tag);
// The script as a count of lines and its base64 in lines of pythonPayloadLineLength, each
// ending in a line feed.
QList<QByteArray> pythonPayloadLines();
QByteArray pythonPayloadBytes();

}  // namespace SessionTunnelRemoteHelper

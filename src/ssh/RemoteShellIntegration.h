#pragma once

#include "ssh/SSHConnectionProfile.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// How an ssh tab's remote shell gets the integration local shells get from their startup
// files, without anything typed into the login: ssh's remote command is a short launcher that
// turns the terminal's echo off and says it reads (`launcherMarker`). The app then writes the
// setup text through the terminal: the rest of the launcher, the integration files and the
// report nonce, which never stands on a command line. The launcher makes a private folder for
// the files, says which login shell it starts and whether with them (`loginReport`,
// `plainReport`), starts it as a login shell and removes the folder when it ends.
namespace RemoteShellIntegration {

// A nonce must be a run of ASCII letters and digits: it is written on a line of its own.
bool isUsableNonce(const QByteArray &nonce);

// The remote command: one word in single quotes handed to `sh`, which every login shell (bash,
// zsh, fish, dash, tcsh, rc, elvish, busybox ash) reads alike. It holds no quote, backslash,
// exclamation mark or line break, which some of them read differently inside the quotes.
QString launcherCommand();
// The escape strings the launcher prints, between ESC and BEL: it reads now; it starts the
// login shell with the files; it starts it plainly (a shell they are not written for, or no
// private folder could be made). The last two are followed by the shell's path.
inline constexpr char launcherMarker[] = "]777;Tidewell;launch";
inline constexpr char loginReport[] = "]777;Tidewell;login=";
inline constexpr char plainReport[] = "]777;Tidewell;plain=";

// The text written once the launcher reads: `script` (the rest of the launcher, read whole
// and run, without its comment lines), the nonce, the folders the files go in, then the files
// (each a path in the private folder, without blanks, and its bytes) in one piece after its
// size in bytes. Every line is printable ASCII
// and far shorter than a terminal's line limit, so the terminal's line discipline passes it
// unchanged; nothing in it is echoed. Empty for an unusable nonce.
QByteArray setupText(const QByteArray &script, const QList<QPair<QString, QByteArray>> &files, const QByteArray &nonce);
// `bytes` as lines of printf formats that print them back, each ending in a line feed, none
// empty or starting with "-".
QByteArray printfLines(const QByteArray &bytes);

// The shell's name in a path the launcher reported: its last component.
QString shellName(QStringView shellPath);
// Whether the integration files are written for the shell at `shellPath` (bash, zsh, fish).
bool hasIntegrationFiles(QStringView shellPath);

// Whether the profile's own options give ssh a remote command (a RemoteCommand other than
// "none"): its session is started as the profile says, without the launcher.
bool hasOwnRemoteCommand(const SSHConnectionProfile &profile);

}  // namespace RemoteShellIntegration

#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The startup files that make a local shell report its commands to the tab: a wrapper set
// for zsh picked up through ZDOTDIR, an rc file for bash and a file that fish runs after its
// own configuration. Each first runs the user's own startup files. The files are shared by
// every tab and rewritten only when their text changed. The launch's nonce reaches them in a
// file of its own, which each startup file reads into a shell variable that is not exported
// and then removes: the nonce never stands in the shell's start environment, which any
// program of the user can read (/proc/<pid>/environ). The files and their folders are
// private (0600, 0700). A file that cannot be written leaves that launch without
// integration, never without a shell.
namespace TerminalShellIntegrationFiles {

using Environment = QMap<QString, QString>;

// The variable that names the file holding the launch's nonce for the startup files.
inline constexpr char nonceFileVariable[] = "TIDEWELL_SHELL_INTEGRATION_NONCE_FILE";

// Application Support/Tidewell/ShellIntegration/<shell word>; not created here.
QString integrationDirectory(const QString &shellWord);

// For a shell whose file name is exactly "zsh": writes the four wrappers and points ZDOTDIR
// at them, keeping the user's own folder in TIDEWELL_REAL_ZDOTDIR. Any other shell: nothing.
void prepareZshIntegration(const QString &shellPath, Environment &environment, const QByteArray &nonce);
// Writes the bash rc file and sets its variables; the file, or none when it could not be
// written (the environment is then unchanged).
std::optional<QString> prepareBashIntegration(Environment &environment, const QByteArray &nonce);
std::optional<QString> prepareFishIntegration(Environment &environment, const QByteArray &nonce);

// The file in the shell's folder that hands the launch's nonce over; named after a digest of
// the nonce, so preparing one launch twice names one file.
QString nonceFile(const QString &shellWord, const QByteArray &nonce);

// What an ssh tab's launcher reads once it runs (RemoteShellIntegration::setupText): the rest
// of the launcher, the same startup files local shells get, placed where the remote shells
// find them in the launcher's private folder (a ZDOTDIR for zsh, a vendor configuration folder
// for fish, the rc file for bash), and the nonce.
QByteArray remoteSetupText(const QByteArray &nonce);

// Caches/Tidewell/ShellCache, created on demand, emptied of old instant-prompt caches.
QString shellCacheDirectory();

// Writes `text` atomically as a private file (0600) unless the file already holds exactly it
// with that mode, so an unchanged file keeps its modification time. False (and `error`)
// when it could not be written.
bool writeIfChanged(const QString &path, const QByteArray &text, QString *error = nullptr);

}  // namespace TerminalShellIntegrationFiles

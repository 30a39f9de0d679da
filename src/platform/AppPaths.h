#pragma once

#include <QString>
#include <QStringList>

// Where the application keeps its files. Every folder is derived from the environment on
// each call (XDG variables, then HOME), so tests can point a process at a temporary home.
namespace AppPaths {

QString home();
// $XDG_DATA_HOME, else ~/.local/share: the Application Support folder.
QString applicationSupport();
// $XDG_CACHE_HOME, else ~/.cache: the Caches folder.
QString caches();
// $XDG_CONFIG_HOME, else ~/.config.
QString config();
// $XDG_RUNTIME_DIR when set; empty otherwise.
QString runtime();

// Application Support followed by the given folder words ("Tidewell", "SSH").
QString applicationSupport(const QStringList &words);
// Caches followed by the given folder words.
QString caches(const QStringList &words);

// The typed user-defaults file: config/Tidewell/defaults.json.
QString defaultsFile();
// The command-line tool folder: Application Support/Orvex/Tools.
QString toolFolder();

}  // namespace AppPaths

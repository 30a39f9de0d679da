/*
 * Builds the variable map for a new tab's process in steps whose order matters: the inherited
 * values are copied, leftovers of another tab's integration are removed, and only then are the
 * terminal's own values written, with the zsh preparation last. The profile is applied by a
 * separate call that overwrites what is there, so it belongs after the build. The map stays a
 * sorted name-to-value map until it is flattened into "NAME=value" entries.
 */
#include "host/TerminalLaunchEnvironment.h"

#include "host/TerminalShellIntegrationFiles.h"
#include "preferences/AppVersion.h"
#include "preferences/TerminalGraphicsPolicy.h"

#include <QDir>

namespace TerminalLaunchEnvironment {
namespace {

// Set by our startup files and launches for one shell; never meant to reach another tab.
const QStringList integrationState{
    QStringLiteral("TIDEWELL_SHELL_INTEGRATION"),    QString::fromLatin1(TerminalShellIntegrationFiles::nonceFileVariable),
    QStringLiteral("TIDEWELL_REAL_ZDOTDIR"),         QStringLiteral("TIDEWELL_REAL_HOME"),
    QStringLiteral("TIDEWELL_BASH_CONFIG_LOADED"),   QStringLiteral("TIDEWELL_PROFILE_PROMPT_STYLE"),
    QStringLiteral("TIDEWELL_PROFILE_CUSTOM_PROMPT"), QStringLiteral("TIDEWELL_REMOTE_LAUNCH"),
    QStringLiteral("TIDEWELL_ORIGINAL_ZDOTDIR"),      QStringLiteral("TIDEWELL_ORIGINAL_XDG_DATA_DIRS"),
};

// ZDOTDIR is repaired before the state variables are removed, because the user's real directory is
// read from one of them.
void dropInheritedIntegration(Environment &environment)
{
    const QString zdotdir = QStringLiteral("ZDOTDIR");
    const QString wrappers = QDir::cleanPath(TerminalShellIntegrationFiles::integrationDirectory(QStringLiteral("zsh")));
    // Both sides are cleaned, so a trailing slash or a doubled separator does not hide that
    // ZDOTDIR points at our wrappers. A ZDOTDIR of the user's own does not match and stays.
    if (environment.contains(zdotdir) && QDir::cleanPath(environment.value(zdotdir)) == wrappers) {
        const QString real = environment.value(QStringLiteral("TIDEWELL_REAL_ZDOTDIR"));
        // A real directory that is missing, or is the wrapper directory itself, would lead the
        // shell back to the wrappers, so the variable is removed and zsh falls back to the home
        // directory.
        if (!real.isEmpty() && QDir::cleanPath(real) != wrappers)
            environment.insert(zdotdir, real);
        else
            environment.remove(zdotdir);
    }
    for (const QString &name : integrationState)
        environment.remove(name);
}

}  // namespace

Environment build(const QProcessEnvironment &inherited, const std::optional<QString> &shellPath, const QByteArray &nonce)
{
    Environment environment;
    for (const QString &name : inherited.keys())
        environment.insert(name, inherited.value(name));
    dropInheritedIntegration(environment);

    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    if (!environment.contains(QStringLiteral("LANG")))
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("TIDEWELL_TERMINAL"), QStringLiteral("1"));
    for (const auto &[name, value] : TerminalGraphicsPolicy::environment(QString::fromLatin1(AppVersion::current)))
        environment.insert(name, value);
    if (!environment.contains(QStringLiteral("POWERLEVEL9K_INSTANT_PROMPT")))
        environment.insert(QStringLiteral("POWERLEVEL9K_INSTANT_PROMPT"), QStringLiteral("off"));
    // The old value is saved before the next statement replaces it. If XDG_CACHE_HOME was not set,
    // the saved variable exists but is empty.
    environment.insert(QStringLiteral("TIDEWELL_ORIGINAL_XDG_CACHE_HOME"),
                       environment.value(QStringLiteral("XDG_CACHE_HOME")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), TerminalShellIntegrationFiles::shellCacheDirectory());
    if (shellPath)
        TerminalShellIntegrationFiles::prepareZshIntegration(*shellPath, environment, nonce);
    return environment;
}

void applyProfile(const std::optional<TerminalProfile> &profile, Environment &environment)
{
    if (!profile)
        return;
    for (auto it = profile->environment.cbegin(); it != profile->environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    // Written after the profile's own variables, so the chosen style wins over a profile variable
    // of the same name.
    if (profile->promptStyle != PromptStyle::system)
        environment.insert(QStringLiteral("TIDEWELL_PROFILE_PROMPT_STYLE"), rawValue(profile->promptStyle));
    if (profile->promptStyle == PromptStyle::custom && !profile->customPrompt.isEmpty())
        environment.insert(QStringLiteral("TIDEWELL_PROFILE_CUSTOM_PROMPT"), profile->customPrompt);
}

QStringList list(const Environment &environment)
{
    QStringList entries;
    entries.reserve(environment.size());
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        entries.append(it.key() + QLatin1Char('=') + it.value());
    return entries;
}

}  // namespace TerminalLaunchEnvironment

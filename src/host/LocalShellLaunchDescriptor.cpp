/*
 * Turns a profile into everything needed to start a local shell. The executable is resolved first,
 * since its file name picks the integration and the name the shell is started under. The
 * environment is then built in layers, and is flattened into a list only after the last of them.
 */
#include "host/LocalShellLaunchDescriptor.h"

#include "host/TerminalLaunchEnvironment.h"
#include "host/TerminalShellIntegrationFiles.h"
#include "host/TerminalShellPath.h"
#include "ssh/ShellQuoting.h"

#include <QFileInfo>

LocalShellLaunchDescriptor LocalShellLaunchDescriptor::make(const std::optional<TerminalProfile> &profile,
                                                            const QByteArray &nonce, const QProcessEnvironment &inherited)
{
    std::optional<TerminalProfile> normalized;
    if (profile)
        normalized = profile->normalized();

    LocalShellLaunchDescriptor descriptor;
    descriptor.executable = normalized ? TerminalShellPath::resolve(normalized->shell, normalized->customShellPath)
                                       : TerminalShellPath::resolve(ProfileShellKind::login);
    descriptor.shellName = QFileInfo(descriptor.executable).fileName();
    // For /bin/zsh this gives "-zsh"; the leading dash is what tells a shell to act as a login
    // shell.
    descriptor.execName = QLatin1Char('-') + descriptor.shellName;

    TerminalLaunchEnvironment::Environment environment =
        TerminalLaunchEnvironment::build(inherited, descriptor.executable, nonce);
    environment.insert(QStringLiteral("SHELL"), descriptor.executable);
    TerminalLaunchEnvironment::applyProfile(normalized, environment);

    // After the profile's variables, so a profile cannot point bash or fish elsewhere.
    if (descriptor.shellName == QLatin1String("bash")) {
        // If no file could be prepared, args stay empty and the name stays "-bash", so bash starts
        // as a plain login shell.
        if (const std::optional<QString> file = TerminalShellIntegrationFiles::prepareBashIntegration(environment, nonce)) {
            descriptor.args = {QStringLiteral("--rcfile"), *file, QStringLiteral("-i")};
            // Without the dash, because a login bash reads its login files and ignores --rcfile.
            descriptor.execName = QStringLiteral("bash");
        }
    } else if (descriptor.shellName == QLatin1String("fish")) {
        // The name keeps its dash here: fish runs the -C command after its own configuration, as a
        // login shell too.
        if (const std::optional<QString> file = TerminalShellIntegrationFiles::prepareFishIntegration(environment, nonce))
            descriptor.args = {QStringLiteral("-C"), fishSourceCommand(*file)};
    }
    const QString nonceFile = QString::fromLatin1(TerminalShellIntegrationFiles::nonceFileVariable);
    // Looked up only after the integration step; with no such entry nonceFile stays unset.
    if (environment.contains(nonceFile))
        descriptor.nonceFile = environment.value(nonceFile);
    descriptor.environment = TerminalLaunchEnvironment::list(environment);
    return descriptor;
}

QString LocalShellLaunchDescriptor::fishSourceCommand(const QString &path)
{
    // fish parses the whole argument as code, so an unquoted blank in the path would split it into
    // two words.
    return QStringLiteral("source ") + singleQuotedShellWord(path);
}

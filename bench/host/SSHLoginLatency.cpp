// From opening an ssh tab to an integrated prompt, beside a plain `ssh host true` to the same
// host: a loopback sshd, and (run as root, which may add users) users whose login shells draw
// the prompts people use: robbyrussell's "➜  ~ ", a right prompt, two lines, "➤ ". Without root
// the current user's own login shell and prompt are measured. Run offscreen or on a display:
//
//   QT_QPA_PLATFORM=offscreen bench_host_ssh_login_latency [RUNS]      (default 7 of each)
//
// A tab counts as at its integrated prompt once its shell has named itself, reported its
// first prompt, and the prompt shows on the screen. Each figure is the median of the runs; the
// start gate (the tab waits for its size to hold before it starts ssh) is shown on its own.
#include "host/TerminalHostController.h"
#include "host/views/FocusableTerminalView.h"
#include "host/views/TerminalHostView.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalSession.h"
#include "ssh/SSHConfigMaterializer.h"

#include "LoopbackSSHServer.h"
#include "ScopedSystemUser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

struct Prompt {
    const char *name;
    const char *shell;
    const char *file;
    const char *text;
    const char *shown;  // in the prompt's last line
};

const Prompt prompts[] = {
    {"zsh robbyrussell", "zsh", ".zshrc", "PROMPT='%F{green}\u279c  %F{cyan}%c%f '\n", "\u279c  "},
    {"zsh right prompt", "zsh", ".zshrc", "PROMPT='%n %# '\nRPROMPT='%T'\n", " % "},
    {"bash two lines", "bash", ".bashrc", "PS1='\\w\\n> '\n", ">"},
    {"bash arrow", "bash", ".bashrc", "PS1='\u27a4 '\n", "\u27a4"},
    {"fish", "fish", "", "", ">"},
};

qint64 median(std::vector<qint64> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of one plain `ssh host true` with the profile's own configuration.
qint64 plainSSH(const SSHConnectionProfile &profile)
{
    const std::optional<SSHLaunchDescriptor> descriptor = SSHConfigMaterializer::launchDescriptor(profile);
    if (!descriptor)
        return -1;
    QElapsedTimer clock;
    clock.start();
    QProcess ssh;
    ssh.start(descriptor->executable, {QStringLiteral("-F"), descriptor->args.at(2), descriptor->args.at(3),
                                       QStringLiteral("true")});
    if (!ssh.waitForFinished(30000) || ssh.exitCode() != 0)
        return -1;
    return clock.elapsed();
}

struct TabTimes {
    qint64 started = -1;  // ssh started, once the tab's start gate opened
    qint64 prompt = -1;   // the integrated prompt
};

// Milliseconds from opening the tab to ssh's start and to its integrated prompt, -1 after 30 s.
TabTimes tabToPrompt(const SSHConnectionProfile &profile, const QString &shell, const QString &shown,
                     TerminalPreferences &preferences)
{
    QWidget window;
    window.resize(1400, 480);
    QElapsedTimer clock;
    clock.start();
    TerminalSession session(1, TerminalLaunchConfiguration::ssh(profile), TerminalHostController::factory());
    auto *view = new TerminalHostView(&session, &preferences, true, &window);
    view->setGeometry(0, 0, 1400, 480);
    window.show();
    auto *host = dynamic_cast<TerminalHostController *>(session.controller());
    TabTimes times;
    QObject::connect(host, &TerminalHostController::processLaunched, [&] { times.started = clock.elapsed(); });
    const bool reached = QTest::qWaitFor(
        [&] {
            if (session.shellName() != shell || session.contextReportCount() < 2)
                return false;
            const QString text = host->visibleScreenText().trimmed();
            return text.section(QLatin1Char('\n'), -1).contains(shown);
        },
        30000);
    if (reached)
        times.prompt = clock.elapsed();
    session.terminate();
    (void)QTest::qWaitFor([&] { return !session.isProcessRunning(); }, 10000);
    return times;
}

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    for (const char *folder : {"/.config", "/.local/share", "/.cache", "/run"})
        QDir().mkpath(home.path() + QString::fromLatin1(folder));
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    TerminalPreferences preferences(UserDefaults::standard());

    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    if (port == 0) {
        std::printf("no loopback sshd: %s\n", qPrintable(servers.problem()));
        return 1;
    }
    struct Login {
        QString name;
        SSHConnectionProfile profile;
        QString shell;
        QString shown;
    };
    std::vector<std::unique_ptr<ScopedSystemUser>> users;
    std::vector<Login> logins;
    if (getuid() == 0) {
        for (const Prompt &prompt : prompts) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(prompt.shell));
            if (path.isEmpty())
                continue;
            users.push_back(std::make_unique<ScopedSystemUser>(56, path));
            ScopedSystemUser &user = *users.back();
            if (!user.problem().isEmpty()) {
                std::printf("%s: %s\n", prompt.name, qPrintable(user.problem()));
                continue;
            }
            if (*prompt.file)
                user.write(QString::fromLatin1(prompt.file), prompt.text, QFile::ReadOwner | QFile::WriteOwner);
            SSHConnectionProfile profile = servers.profile(port);
            profile.user = user.name();
            logins.push_back({QString::fromUtf8(prompt.name), profile, QString::fromLatin1(prompt.shell),
                              QString::fromUtf8(prompt.shown)});
        }
    } else {
        const passwd *entry = getpwuid(getuid());
        const QString shell = entry ? QFileInfo(QString::fromLocal8Bit(entry->pw_shell)).fileName() : QString();
        logins.push_back({QStringLiteral("own login shell"), servers.profile(port), shell, QString()});
    }

    // "start gate": from opening the tab to ssh's start (the tab's size must hold a moment);
    // "extra": the tab's time to its prompt beyond `ssh host true`.
    std::printf("%-18s %12s %16s %11s %9s\n", "login", "ssh true ms", "tab to prompt ms", "start gate", "extra ms");
    for (const Login &login : logins) {
        std::vector<qint64> plain, tab, gate;
        // One of each first, not counted: the host's caches and the app's files settle.
        plainSSH(login.profile);
        tabToPrompt(login.profile, login.shell, login.shown, preferences);
        for (int run = 0; run < runs; ++run) {
            plain.push_back(plainSSH(login.profile));
            const TabTimes times = tabToPrompt(login.profile, login.shell, login.shown, preferences);
            tab.push_back(times.prompt);
            gate.push_back(times.started);
        }
        const qint64 plainMedian = median(plain);
        const qint64 tabMedian = median(tab);
        std::printf("%-18s %12lld %16lld %11lld %9lld\n", qPrintable(login.name), plainMedian, tabMedian, median(gate),
                    plainMedian < 0 || tabMedian < 0 ? -1 : tabMedian - plainMedian);
    }
    return 0;
}

#include "AppBenchmark.h"

#include "host/TerminalHostController.h"
#include "host/views/FocusableTerminalView.h"
#include "session/TerminalSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace AppBenchmark {

void useThrowawayHome(const QTemporaryDir &home)
{
    for (const char *folder : {"", "/.config", "/.local/share", "/.cache", "/run"})
        QDir().mkpath(home.path() + QString::fromLatin1(folder));
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile rc(home.path() + "/.bashrc");
    if (rc.open(QIODevice::WriteOnly))
        rc.write("PS1='$ '\n");
    rc.close();
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    qputenv("SHELL", "/bin/bash");
}

bool atPrompt(TerminalSession *tab)
{
    auto *host = tab ? dynamic_cast<TerminalHostController *>(tab->controller()) : nullptr;
    if (!host || !host->terminalView()->isProcessRunning())
        return false;
    terminal::PseudoTerminal &pty = host->terminalView()->pseudoTerminal();
    const auto modes = pty.terminalModes();
    return modes && !modes->canonical && pty.foregroundProcessGroup() == pty.processId();
}

}  // namespace AppBenchmark

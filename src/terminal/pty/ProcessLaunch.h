#pragma once

#include <QString>
#include <QStringList>

namespace terminal {

// What a child process is started with: the program, its argument list, the name it sees
// itself started as, its whole environment and its working directory.
struct ProcessLaunch {
    // Path of the program; it is not looked up on PATH.
    QString executable;
    // The arguments after argument zero.
    QStringList arguments;
    // Argument zero ("-zsh" starts zsh as a login shell); empty means the executable path.
    QString execName;
    // The child's entire environment as "NAME=value" entries; nothing else is inherited.
    QStringList environment;
    // Folder the child starts in; empty means the current folder of this process.
    QString workingDirectory;
};

}  // namespace terminal

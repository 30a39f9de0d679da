#pragma once

#include "preferences/TerminalProfile.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// How a local tab's shell is started: the program, its arguments, the name it sees itself
// started as, and its whole environment (sorted "NAME=value" entries). Preparing one writes
// the shell's integration startup files.
struct LocalShellLaunchDescriptor {
    QString executable;
    QStringList args;
    QString execName;
    QStringList environment;
    QString shellName;
    // The file that hands the launch's nonce to the shell's startup file, which removes it
    // once read; none without integration.
    std::optional<QString> nonceFile;

    // The launch of `profile` (none: the login shell), with the launch's nonce, on top of
    // `inherited` (the application's environment). zsh, fish and every other shell start as
    // login shells ("-" and the name); bash starts as an interactive shell that reads our rc
    // file, which reads the user's login files.
    static LocalShellLaunchDescriptor make(const std::optional<TerminalProfile> &profile, const QByteArray &nonce,
                                           const QProcessEnvironment &inherited = QProcessEnvironment::systemEnvironment());

    // The argument after fish's -C: sources the file, quoted for fish.
    static QString fishSourceCommand(const QString &path);

    bool operator==(const LocalShellLaunchDescriptor &) const = default;
};

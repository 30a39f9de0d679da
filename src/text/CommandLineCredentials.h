#pragma once

#include <QList>
#include <QStringView>

#include <utility>

// Finds credentials that well-known clients take as command-line options, wherever a command
// line stands in a text (typed, echoed, in `ps` output): "-p<password>" after mysql and its
// kin, "-u user:password" and cookies after curl, "-p password" after sshpass, and the like.
// An option counts only after its client's name in the same command (up to a line break, ";",
// "|", "&" or a bracket), so ordinary options ("mkdir -p", "ssh -p 22", "tar -xpf", "-u
// root") stay. Each character is looked at a bounded number of times. Safe on any thread.
namespace CommandLineCredentials {

// The stretches (start, end) of the text that are credentials' secret parts, in order: the
// value, or the part after "user:" (a quoted value's closing quote stays outside).
QList<std::pair<qsizetype, qsizetype>> secrets(QStringView text);

}  // namespace CommandLineCredentials

#pragma once

#include <QList>
#include <QStringView>

// Finds credentials that well-known clients take as command-line options, wherever a command
// line stands in a text (typed, echoed, in `ps` output, quoted as another command's argument:
// `ssh host 'mysql -pX'`, `bash -c "..."`): "-p<password>" after mysql and its kin, "-u
// user:password" and cookies after curl, "-p password" after sshpass, "-u user,password" after
// lftp, and the like. An option counts only after its client's name in the same command (up to
// a line break, ";", "|", "&" or a bracket), so ordinary options ("mkdir -p", "ssh -p 22", "tar
// -xpf", "-u root") stay. Each character is looked at a bounded number of times. Safe on any
// thread.
namespace CommandLineCredentials {

struct Credential {
    // Where the client's name starts: a text cut between it and the secret no longer shows
    // the secret as one.
    qsizetype clientStart = 0;
    // The secret part: the value, or the part after "user:" (a quoted value's closing quote
    // stays outside).
    qsizetype start = 0;
    qsizetype end = 0;
};

// The credentials of the text, in order and apart.
QList<Credential> credentials(QStringView text);

}  // namespace CommandLineCredentials

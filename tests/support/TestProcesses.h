#pragma once

#include <QList>
#include <QString>

// What /proc tells about a process the tests started, directly or through a shell.

// Whether a process with this id exists and is not a zombie.
bool processIsAlive(qint64 pid);
// The process's working directory; empty when it is gone.
QString processWorkingDirectory(qint64 pid);
// The processes that are alive and have `argument` as one of their command-line words.
QList<qint64> livingProcessesWithArgument(const QString &argument);

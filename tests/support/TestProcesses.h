#pragma once

#include <QString>

// What /proc tells about a process the tests started, directly or through a shell.

// Whether a process with this id exists and is not a zombie.
bool processIsAlive(qint64 pid);
// The process's working directory; empty when it is gone.
QString processWorkingDirectory(qint64 pid);

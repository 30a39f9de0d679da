#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What /proc tells about a running process: enough to know which program has a terminal.
// Everything answers empty for a process that has gone or cannot be read.
namespace ProcessInfo {

// The command name the kernel keeps (the executable's file name, at most 15 bytes).
QString name(qint64 pid);
// The arguments it was started with, without the program itself.
QStringList arguments(qint64 pid);
// The processes it started that still run.
QList<qint64> children(qint64 pid);
// Its children, their children and so on, `depth` generations down, nearest first.
QList<qint64> descendants(qint64 pid, int depth);
// The foreground process group of its controlling terminal; 0 when it has none.
qint64 terminalForegroundGroup(qint64 pid);

}  // namespace ProcessInfo

/*
 * Reads the state of other processes from Linux's /proc, afresh on each call, so an answer can be
 * out of date once returned. The argument search walks the numeric entries and passes matches
 * through the liveness check.
 */
#include "TestProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool processIsAlive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return false;
    // An ended process keeps its status file until its parent reaps it, so the State line decides.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("State:"))
            return !line.contains("zombie") && !line.contains("dead");
    }
    return true;
}

QString processWorkingDirectory(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
}

QList<qint64> livingProcessesWithArgument(const QString &argument)
{
    QList<qint64> found;
    const QByteArray wanted = argument.toUtf8();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!number || !commandLine.open(QIODevice::ReadOnly))
            continue;
        // Arguments are separated by NUL bytes, so "80" does not match "8080".
        if (commandLine.readAll().split('\0').contains(wanted) && processIsAlive(pid))
            found.append(pid);
    }
    return found;
}

/*
 * Answers questions about a process from the text files the kernel keeps under /proc, reading them
 * afresh on each call. File contents come through one small reader that turns a failure into empty
 * bytes, so a process that exits midway gives an empty or zero answer, not an error. The walk over
 * descendants repeats the child lookup generation by generation, so its result is not a snapshot
 * of one moment.
 */
#include "platform/ProcessInfo.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace ProcessInfo {

namespace {

QByteArray readProcFile(qint64 pid, const QString &relativePath)
{
    if (pid <= 0)
        return {};
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString name(qint64 pid) { return QString::fromUtf8(readProcFile(pid, QStringLiteral("comm"))).trimmed(); }

QStringList arguments(qint64 pid)
{
    QByteArray command = readProcFile(pid, QStringLiteral("cmdline"));
    // Each argument ends with a NUL, so the split would otherwise add an empty last word. Only one
    // NUL goes, so an empty last argument survives.
    if (command.endsWith('\0'))
        command.chop(1);
    QStringList words;
    for (const QByteArray &word : command.split('\0'))
        words.append(QString::fromLocal8Bit(word));
    // Splitting empty bytes still gives one empty word, so an unreadable process also ends with an
    // empty list here.
    if (!words.isEmpty())
        words.removeFirst();
    return words;
}

QList<qint64> children(qint64 pid)
{
    QList<qint64> found;
    if (pid <= 0)
        return found;
    // Each thread keeps its own list of the processes it started.
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        const QByteArray list = readProcFile(pid, QStringLiteral("task/%1/children").arg(thread));
        for (const QByteArray &word : list.split(' ')) {
            bool ok = false;
            const qint64 child = word.trimmed().toLongLong(&ok);
            // An empty piece, as after a trailing blank, fails the conversion and is dropped.
            if (ok && child > 0)
                found.append(child);
        }
    }
    return found;
}

QList<qint64> descendants(qint64 pid, int depth)
{
    QList<qint64> found;
    QList<qint64> generation{pid};
    for (int level = 0; level < depth && !generation.isEmpty(); ++level) {
        QList<qint64> next;
        for (const qint64 parent : generation)
            next += children(parent);
        // If 10 started 11 and 12, and 11 started 13, depth 2 gives 11, 12, 13 and depth 1 stops
        // at 12.
        found += next;
        generation = next;
    }
    return found;
}

qint64 terminalForegroundGroup(qint64 pid)
{
    // "pid (comm) state ppid pgrp session tty_nr tpgid ...": the name may hold blanks and
    // parentheses, so the fields are counted after its closing parenthesis.
    const QByteArray stat = readProcFile(pid, QStringLiteral("stat"));
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(end + 1).simplified().split(' ');
    // Counted from zero after the parenthesis: state 0, ppid 1, pgrp 2, session 3, tty_nr 4, tpgid
    // 5. A process without a terminal has -1 there, which becomes 0.
    constexpr qsizetype tpgidField = 5;
    return fields.size() > tpgidField ? std::max<qint64>(0, fields.at(tpgidField).toLongLong()) : 0;
}

}  // namespace ProcessInfo

/*
 * Answers each question by asking the system on every call; nothing is cached.
 */
#include "records/TerminalLocalMachine.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace TerminalLocalMachine {

QString loginName()
{
    // A missing entry, a null name and an empty name all fall through to the environment.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

qint64 userID() { return qint64(getuid()); }

QString hostName() { return QSysInfo::machineHostName(); }

}  // namespace TerminalLocalMachine

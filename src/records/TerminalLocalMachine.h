#pragma once

#include <QString>
#include <QStringList>

// Facts about this computer and the user running the application, as the execution context
// and the tab titles need them.
namespace TerminalLocalMachine {

// The login name from the password database, else $USER.
QString loginName();
// The real user id of the application process.
qint64 userID();
// This machine's host name.
QString hostName();

}  // namespace TerminalLocalMachine

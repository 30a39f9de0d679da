#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Finds the local ZMODEM tools (`sz` to send, `rz` to receive): the folders of the
// application's PATH first, then the usual fixed folders.
namespace ZModemLocalTool {

// The folders searched, in order, each once.
QStringList searchDirectories();
// The first executable file of that name in the search folders.
std::optional<QString> executablePath(const QString &name);

}  // namespace ZModemLocalTool

#pragma once

#include <QString>
#include <QStringList>

// Words for a transfer tool that ended without success, read from what it said on its way
// out: a file name the receiving tool refused because it leads out of the folder it writes
// to, else the tool's own last message, else its exit status.
namespace ZModemToolFailure {

QString reason(const QStringList &messages, qint32 exitStatus);

}  // namespace ZModemToolFailure

// ZMODEM transfers: the tab's requests, handed to its transfer support.
#include "host/TerminalHostController.h"

#include "host/TerminalZModemSupport.h"

void TerminalHostController::beginZModemUpload(const QStringList &files) { m_zmodem->beginZModemUpload(files); }

void TerminalHostController::beginZModemDownload(const QString &remotePath, const QString &destinationFile)
{
    m_zmodem->beginZModemDownload(remotePath, destinationFile);
}

void TerminalHostController::cancelFileTransfer() { m_zmodem->cancelFileTransfer(); }

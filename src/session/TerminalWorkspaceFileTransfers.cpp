// The file transfers the sidebar starts on the selected tab; the tab's host runs them and
// publishes every step, refusals included, as the tab's file-transfer status.

#include "session/TerminalWorkspace.h"

void TerminalWorkspace::uploadFiles(const QStringList &files)
{
    TerminalSession *tab = selectedSession();
    if (!tab || tab->state().exited)
        return;
    tab->startProcessIfNeeded();
    if (TerminalHostControlling *host = tab->controller())
        host->beginZModemUpload(files);
}

void TerminalWorkspace::downloadFile(const QString &remotePath, const QString &destinationFile)
{
    TerminalSession *tab = selectedSession();
    if (!tab || tab->state().exited)
        return;
    tab->startProcessIfNeeded();
    if (TerminalHostControlling *host = tab->controller())
        host->beginZModemDownload(remotePath, destinationFile);
}

void TerminalWorkspace::cancelFileTransfer()
{
    if (TerminalSession *tab = selectedSession()) {
        if (TerminalHostControlling *host = tab->controller())
            host->cancelFileTransfer();
    }
}

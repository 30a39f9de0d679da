/*
 * Builds a folder chooser, configured but not yet shown, and hands it to the caller.
 */
#include "host/views/ZModemDownloadPanel.h"

#include "platform/L10n.h"

#include <QFileDialog>
#include <QStandardPaths>

QFileDialog *ZModemDownloadPanel::create(QWidget *parent)
{
    auto *panel = new QFileDialog(parent, L10n::string(QStringLiteral("file_transfer.download.folder_panel_title")),
                                  QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    panel->setFileMode(QFileDialog::Directory);
    // Qt honours this option only in Directory mode, so it depends on the file mode set just
    // above.
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("file_transfer.download.save_here")));
    panel->setWindowModality(Qt::ApplicationModal);
    return panel;
}

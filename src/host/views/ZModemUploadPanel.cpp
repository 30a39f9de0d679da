/*
 * Builds a multi-file chooser, configured but not yet shown, for the caller to run.
 */
#include "host/views/ZModemUploadPanel.h"

#include "platform/L10n.h"

#include <QFileDialog>

QFileDialog *ZModemUploadPanel::create(QWidget *parent)
{
    auto *panel = new QFileDialog(parent, L10n::string(QStringLiteral("file_transfer.upload.panel_title")));
    // This mode accepts one or more names and refuses names that do not exist.
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("file_transfer.upload")));
    panel->setWindowModality(Qt::ApplicationModal);
    return panel;
}

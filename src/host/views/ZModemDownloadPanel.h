#pragma once

class QFileDialog;
class QWidget;

// The panel that asks where to save the files a remote `sz` sends: one existing folder.
namespace ZModemDownloadPanel {

// A new modal panel, opening at the user's download folder; the caller runs it and deletes it.
QFileDialog *create(QWidget *parent);

}  // namespace ZModemDownloadPanel

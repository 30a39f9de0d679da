#pragma once

class QFileDialog;
class QWidget;

// The open panel that asks which files to upload: several existing files, no folders.
namespace ZModemUploadPanel {

// A new modal panel; the caller runs it and deletes it.
QFileDialog *create(QWidget *parent);

}  // namespace ZModemUploadPanel

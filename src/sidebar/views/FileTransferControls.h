#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "session/TerminalFileTransferProgress.h"
#include "sidebar/views/ClampedLabel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;
class TerminalSession;
class TerminalWorkspace;

// The file-transfer controls for one tab: upload and download buttons (cancel while a
// transfer is under way), the tab's transfer status line, and while it runs a progress bar
// with the file and percentage. The buttons ask their questions in window-modal prompts and
// hand the answers to the workspace; the tab's host does the rest and publishes each step,
// which this view redraws at once.
class FileTransferControls : public QWidget
{
    Q_OBJECT

public:
    FileTransferControls(TerminalWorkspace &workspace, TerminalSession &tab, TerminalVisualSkin skin,
                         QWidget *parent = nullptr);

    TerminalSession *tab() const { return m_tab; }
    QToolButton *uploadButton() const { return m_uploadButton; }
    QToolButton *downloadButton() const { return m_downloadButton; }
    QToolButton *cancelButton() const { return m_cancelButton; }
    QLabel *statusLine() const { return m_statusLine; }
    QProgressBar *progressBar() const { return m_progressBar; }
    ClampedLabel *detailLine() const { return m_detailLine; }
    // The prompt waiting for the user's answer; null while none is open.
    QDialog *openPrompt() const { return m_prompt; }

    // The detail line for a progress report: the file with its whole percentage (halves
    // rounded away from zero), the file alone, else the tool's status line.
    static QString detailText(const TerminalFileTransferProgress &progress);

    // Recolours the controls in place: an open prompt and the transfer's state stay.
    void setSkin(TerminalVisualSkin skin);

    // What the buttons do.
    void promptUpload();
    void promptDownload();
    void cancelTransfer();

private:
    void refresh();
    void askRemotePath(const QString &destination);
    void showPrompt(QDialog *prompt);

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalSession> m_tab;
    TerminalVisualSkin m_skin;
    QToolButton *m_uploadButton = nullptr;
    QToolButton *m_downloadButton = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QLabel *m_statusLine = nullptr;
    QProgressBar *m_progressBar = nullptr;
    ClampedLabel *m_detailLine = nullptr;
    QPointer<QDialog> m_prompt;
};

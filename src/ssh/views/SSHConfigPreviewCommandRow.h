#pragma once

#include "preferences/views/RoundedPanel.h"
#include "ssh/SSHConfigPreview.h"
#include "ssh/SSHRouteDiagnosticStepResult.h"

#include <optional>

class ElidedLabel;
class QAbstractButton;
class QLabel;
class SSHRouteProbeResultView;

// One probe command of the configuration preview: its title and command line, the buttons
// that copy it, read the clipboard as its output or run it here, and its result.
class SSHConfigPreviewCommandRow : public RoundedPanel
{
    Q_OBJECT

public:
    SSHConfigPreviewCommandRow(int position, const SSHConfigPreviewCommand &command, QWidget *parent = nullptr);

    void setResult(const std::optional<SSHRouteDiagnosticStepResult> &result, const QString &runOutput);
    void setRunning(bool running);

    int position() const { return m_position; }
    ElidedLabel *commandLabel() const { return m_command; }
    QAbstractButton *copyButton() const { return m_copy; }
    QAbstractButton *parseButton() const { return m_parse; }
    QAbstractButton *runButton() const { return m_run; }
    SSHRouteProbeResultView *resultView() const { return m_result; }

signals:
    void copyRequested();
    void parseClipboardRequested();
    void runRequested();
    void copyOutputRequested();

private:
    int m_position;
    ElidedLabel *m_command = nullptr;
    QLabel *m_running = nullptr;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_parse = nullptr;
    QAbstractButton *m_run = nullptr;
    SSHRouteProbeResultView *m_result = nullptr;
};

#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "preferences/views/RoundedPanel.h"
#include "ssh/SSHRouteDiagnosticPlanStep.h"
#include "ssh/SSHRouteDiagnosticStepResult.h"

#include <optional>

class ElidedLabel;
class QAbstractButton;
class QLabel;
class SSHRouteProbeResultView;

// One probe of the route diagnostic plan: its number on the kind's colour, title, kind, host,
// port and alias, the buttons that copy, read the clipboard as its output, type it into the
// selected local tab or run it here, the command itself, and its result once there is one.
class SSHRouteDiagnosticStepRow : public RoundedPanel
{
    Q_OBJECT

public:
    // `index` is the 1-based number shown.
    SSHRouteDiagnosticStepRow(int index, const SSHRouteDiagnosticPlanStep &step, TerminalVisualSkin skin,
                              QWidget *parent = nullptr);

    void setResult(const std::optional<SSHRouteDiagnosticStepResult> &result, const QString &runOutput);
    void setStaging(bool canStage, const QString &help);
    void setRunning(bool running);

    int index() const { return m_index; }
    QLabel *numberBadge() const { return m_number; }
    QLabel *commandLabel() const { return m_command; }
    QAbstractButton *copyButton() const { return m_copy; }
    QAbstractButton *parseButton() const { return m_parse; }
    QAbstractButton *stageButton() const { return m_stage; }
    QAbstractButton *runButton() const { return m_run; }
    SSHRouteProbeResultView *resultView() const { return m_result; }

signals:
    void copyRequested();
    void parseClipboardRequested();
    void stageRequested();
    void runRequested();
    void copyOutputRequested();

private:
    int m_index;
    QLabel *m_number = nullptr;
    QLabel *m_command = nullptr;
    QLabel *m_running = nullptr;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_parse = nullptr;
    QAbstractButton *m_stage = nullptr;
    QAbstractButton *m_run = nullptr;
    SSHRouteProbeResultView *m_result = nullptr;
};

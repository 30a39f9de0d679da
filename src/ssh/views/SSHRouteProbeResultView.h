#pragma once

#include "preferences/views/RoundedPanel.h"
#include "ssh/SSHRouteDiagnosticStepResult.h"

#include <optional>

class ElidedLabel;
class QLabel;
class QPlainTextEdit;
class QToolButton;

// The result of one probe under its row: the status in its colour beside the summary, the
// evidence line, and for a probe the application ran, its (masked) output behind a toggle with
// a copy button. Tinted with the status colour; hidden while the step has no result.
class SSHRouteProbeResultView : public RoundedPanel
{
    Q_OBJECT

public:
    explicit SSHRouteProbeResultView(int padding, QWidget *parent = nullptr);

    // `runOutput` is empty for a pasted result.
    void setResult(const std::optional<SSHRouteDiagnosticStepResult> &result, const QString &runOutput);

    QLabel *statusLabel() const { return m_status; }
    QLabel *summaryLabel() const { return m_summary; }
    ElidedLabel *evidenceLabel() const { return m_evidence; }
    QToolButton *outputToggle() const { return m_outputToggle; }
    QToolButton *copyOutputButton() const { return m_copyOutput; }
    QPlainTextEdit *outputView() const { return m_output; }

signals:
    void copyOutputRequested();

private:
    QLabel *m_status = nullptr;
    QLabel *m_summary = nullptr;
    ElidedLabel *m_evidence = nullptr;
    QWidget *m_outputBar = nullptr;
    QToolButton *m_outputToggle = nullptr;
    QToolButton *m_copyOutput = nullptr;
    QPlainTextEdit *m_output = nullptr;
    QString m_shownOutput;
};

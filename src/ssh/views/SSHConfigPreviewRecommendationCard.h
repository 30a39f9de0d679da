#pragma once

#include "preferences/views/RoundedPanel.h"
#include "ssh/SSHRouteDiagnosticRecommendation.h"
#include "ssh/SSHRouteDiagnosticRecommendationDetail.h"

#include <optional>

class ElidedLabel;
class QAbstractButton;
class QLabel;

// The advisor's next step in the configuration preview: its status symbol and title, the step
// it is about (with buttons to copy that command or read the clipboard as its output), why,
// what to do, and the step's evidence and command. Hidden while there is no recommendation.
class SSHConfigPreviewRecommendationCard : public RoundedPanel
{
    Q_OBJECT

public:
    explicit SSHConfigPreviewRecommendationCard(QWidget *parent = nullptr);

    // `commandCount`: the preview's commands, which the step buttons need to point into.
    void setRecommendation(const std::optional<SSHRouteDiagnosticRecommendation> &recommendation,
                           const SSHRouteDiagnosticRecommendationDetail &detail, int commandCount);

    QLabel *titleLabel() const { return m_title; }
    QLabel *stepLabel() const { return m_step; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *actionLabel() const { return m_action; }
    ElidedLabel *evidenceValue() const { return m_evidence; }
    ElidedLabel *commandValue() const { return m_command; }
    QAbstractButton *copyButton() const { return m_copy; }
    QAbstractButton *parseButton() const { return m_parse; }

signals:
    void copyCommandRequested(int position);
    void parseOutputRequested(int position);

private:
    QWidget *detailLine(const char *titleKey, const char *symbol, bool monospaced, ElidedLabel **value);

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_step = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_action = nullptr;
    QWidget *m_evidenceLine = nullptr;
    QWidget *m_commandLine = nullptr;
    ElidedLabel *m_evidence = nullptr;
    ElidedLabel *m_command = nullptr;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_parse = nullptr;
    int m_position = -1;
};

#pragma once

#include "preferences/views/RoundedPanel.h"

#include <QMargins>

class QLabel;
struct SSHRouteDiagnosticResultSummary;

// The line above a probe list that counts its results (how many read back, passed, failed,
// need attention or are unknown) on a tint of the worst status's colour, with that status's
// symbol. It hides itself until a result has been read.
class SSHRouteResultSummaryLine : public RoundedPanel
{
    Q_OBJECT

public:
    SSHRouteResultSummaryLine(double radius, const QMargins &margins, QWidget *parent = nullptr);

    void setSummary(const SSHRouteDiagnosticResultSummary &summary);

    QLabel *text() const { return m_text; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};

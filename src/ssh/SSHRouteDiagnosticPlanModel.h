#pragma once

#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHRouteDiagnosticPlan.h"
#include "ssh/SSHRouteProbeSession.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class SSHRouteCommandStager;

// What the route diagnostic plan sheet shows and does, without widgets: the probe plan of one
// profile (made as for a timed-out connection, so every hop gets its verbose probe), the
// results pasted back or run, and the status line every action writes. Copy actions return
// the text for the clipboard; the sheet puts it there. Copying, staging or running a command
// first writes the configuration file the probes name.
class SSHRouteDiagnosticPlanModel : public QObject
{
    Q_OBJECT

public:
    SSHRouteDiagnosticPlanModel(const SSHConnectionProfile &profile, SSHRouteCommandStager *stager,
                                QObject *parent = nullptr);

    const SSHConnectionProfile &profile() const { return m_profile; }
    // Nothing for a profile without a host.
    const std::optional<SSHRouteDiagnosticPlan> &plan() const { return m_plan; }
    QList<SSHRouteDiagnosticPlanStep> steps() const;
    SSHRouteProbeSession &probes() { return m_probes; }
    const SSHRouteProbeSession &probes() const { return m_probes; }
    QString message() const { return m_message; }

    bool canStage() const;
    // The stage buttons' help: how staging works, or that it needs a local tab.
    QString stageHelpText() const;

    std::optional<QString> copyStepCommand(int position);
    std::optional<QString> copyAllCommands();
    void parseClipboard(int position, const std::optional<QString> &clipboardText);
    // Types the step's command into the selected local tab, unsent.
    void stageCommand(int position);
    std::optional<QString> copyResults();
    void clearResults();
    void runStep(int position);
    void runAllSteps();
    // The masked output of the step's last run; nothing for a pasted result.
    std::optional<QString> copyRunOutput(int position);

signals:
    void changed();

private:
    bool writeConfiguration();
    void setMessage(const QString &message);
    bool isStep(int position) const { return position >= 0 && position < steps().size(); }

    SSHConnectionProfile m_profile;
    QPointer<SSHRouteCommandStager> m_stager;
    std::optional<SSHRouteDiagnosticPlan> m_plan;
    SSHRouteProbeSession m_probes;
    QString m_message;
};

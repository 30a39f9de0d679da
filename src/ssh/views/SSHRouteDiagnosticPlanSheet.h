#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHRouteDiagnosticPlanModel.h"
#include "ssh/views/SSHRouteResultSummaryLine.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SSHRouteCommandStager;
class SSHRouteDiagnosticStepRow;

// The sheet that walks through the probe plan of one SSH profile: a numbered row per probe
// with its command, which the user copies, types into the selected local tab (unsent), or
// runs here; output copied from a terminal is read back as the step's result. It shows the
// results with a summary line and copies them as a Markdown report. Close (or Escape) calls
// `onClose`; the presenter closes the sheet. Nothing outlives it.
class SSHRouteDiagnosticPlanSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 680;
    static constexpr int sheetHeight = 560;

    SSHRouteDiagnosticPlanSheet(const SSHConnectionProfile &profile, SSHRouteCommandStager *stager,
                                TerminalVisualSkin skin, std::function<void()> onClose, QWidget *parent = nullptr);

    SSHRouteDiagnosticPlanModel &model() { return m_model; }

    // What is shown, for tests that look at the sheet as a person would.
    QString headerSymbol() const { return m_headerSymbol; }
    QLabel *routeLine() const { return m_route; }
    QWidget *summaryLine() const { return m_summary; }
    QLabel *summaryText() const { return m_summary->text(); }
    QLabel *emptyNote() const { return m_empty; }
    QLabel *messageLabel() const { return m_message; }
    QList<SSHRouteDiagnosticStepRow *> rows() const { return m_rows; }
    QPushButton *copyAllButton() const { return m_copyAll; }
    QPushButton *runAllButton() const { return m_runAll; }
    QPushButton *copyResultsButton() const { return m_copyResults; }
    QPushButton *clearResultsButton() const { return m_clearResults; }
    QPushButton *closeButton() const { return m_close; }

    // Escape asks the presenter to close, as the Close button does.
    void reject() override;

private:
    QWidget *makeBody(TerminalVisualSkin skin);
    void refresh();

    SSHRouteDiagnosticPlanModel m_model;
    std::function<void()> m_onClose;
    QString m_headerSymbol;
    QLabel *m_route = nullptr;
    SSHRouteResultSummaryLine *m_summary = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_message = nullptr;
    QList<SSHRouteDiagnosticStepRow *> m_rows;
    QPushButton *m_copyAll = nullptr;
    QPushButton *m_runAll = nullptr;
    QPushButton *m_copyResults = nullptr;
    QPushButton *m_clearResults = nullptr;
    QPushButton *m_close = nullptr;
};

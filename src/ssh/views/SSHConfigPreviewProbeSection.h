#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "preferences/views/RoundedPanel.h"
#include "ssh/views/SSHRouteResultSummaryLine.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class SSHConfigPreviewCommandRow;
class SSHConfigPreviewModel;
class SSHConfigPreviewRecommendationCard;

// The middle of the configuration preview: the probe commands of the profile's first hop
// with copy, run and read-back buttons, the summary of their results, the advisor's card,
// and the buttons that copy every command, run them all, copy the report or clear the results.
class SSHConfigPreviewProbeSection : public RoundedPanel
{
    Q_OBJECT

public:
    SSHConfigPreviewProbeSection(SSHConfigPreviewModel &model, TerminalVisualSkin skin, QWidget *parent = nullptr);

    QPushButton *copyCommandsButton() const { return m_copyCommands; }
    QPushButton *runAllButton() const { return m_runAll; }
    QPushButton *copyResultsButton() const { return m_copyResults; }
    QAbstractButton *clearResultsButton() const { return m_clearResults; }
    QWidget *summaryLine() const { return m_summary; }
    QLabel *summaryText() const { return m_summary->text(); }
    SSHConfigPreviewRecommendationCard *recommendationCard() const { return m_card; }
    QList<SSHConfigPreviewCommandRow *> rows() const { return m_rows; }

private:
    void refresh();
    void copyCommands(int position);
    void parseClipboard(int position);

    SSHConfigPreviewModel &m_model;
    QPushButton *m_copyCommands = nullptr;
    QPushButton *m_runAll = nullptr;
    QPushButton *m_copyResults = nullptr;
    QAbstractButton *m_clearResults = nullptr;
    SSHRouteResultSummaryLine *m_summary = nullptr;
    SSHConfigPreviewRecommendationCard *m_card = nullptr;
    QList<SSHConfigPreviewCommandRow *> m_rows;
};

/*
 * Shows the result counts as one tinted line, refreshed as a whole by setSummary. The constructor
 * sets neither text nor visibility, so call setSummary once even before there are results, and
 * after the line has a parent: a widget without one would open as a window.
 */
#include "ssh/views/SSHRouteResultSummaryLine.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"
#include "ssh/SSHRouteDiagnosticResultSummary.h"
#include "ssh/views/SSHRouteDiagnosticStyle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace Style = SSHRouteDiagnosticStyle;

SSHRouteResultSummaryLine::SSHRouteResultSummaryLine(double radius, const QMargins &margins, QWidget *parent)
    : RoundedPanel(Qt::transparent, radius, parent)
{
    setObjectName(QStringLiteral("summaryLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(margins);
    m_icon = new QLabel;
    m_text = new QLabel;
    m_text->setWordWrap(true);
    m_text->setFont(TextStyles::font(TextStyle::caption));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

void SSHRouteResultSummaryLine::setSummary(const SSHRouteDiagnosticResultSummary &summary)
{
    setVisible(summary.hasParsedResults());
    // The overall status drives tint, symbol and text colour together, so the three agree.
    const QColor color = Style::statusColor(summary.overallStatus(), palette());
    setFill(Style::faded(color, 0.1));
    m_icon->setPixmap(Icons::icon(Style::statusSymbol(summary.overallStatus()), color).pixmap(14, 14));
    // The order of the arguments is part of the contract with the translated string's
    // placeholders.
    m_text->setText(L10n::format(QStringLiteral("ssh.diagnostic_plan.result_summary"), summary.parsedSteps,
                                 summary.totalSteps, summary.passed, summary.failed, summary.needsAttention,
                                 summary.unknown));
    TextStyles::setColor(m_text, color);
}

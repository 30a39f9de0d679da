/*
 * Shows a step's result as a tinted panel that stays hidden while there is none. The constructor
 * builds the widgets once, and setResult refills them on each update. The output pane has two
 * controls: the toggle opens and closes it, and setResult closes it through that same toggle when
 * there is no output, so the arrow and the pane stay in step. m_shownOutput remembers the text
 * last put into the pane, to spot a real change.
 */
#include "ssh/views/SSHRouteProbeResultView.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TextStyle.h"
#include "ssh/views/SSHRouteDiagnosticStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace Style = SSHRouteDiagnosticStyle;

// The fill starts transparent because the tint depends on a status that only setResult knows.
SSHRouteProbeResultView::SSHRouteProbeResultView(int padding, QWidget *parent)
    : RoundedPanel(Qt::transparent, 6, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(4);

    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("resultStatus"));
    QFont statusFont = TextStyles::font(TextStyle::caption2, QFont::Bold);
    m_status->setFont(statusFont);
    // Keeps the status level with the first line of a summary that wraps over several.
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("resultSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setFont(TextStyles::font(TextStyle::caption2));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    head->addWidget(m_status, 0, Qt::AlignTop);
    head->addWidget(m_summary, 1);
    column->addLayout(head);

    m_evidence = new ElidedLabel(Qt::ElideMiddle);
    m_evidence->setObjectName(QStringLiteral("resultEvidence"));
    m_evidence->setFont(TextStyles::monospacedFont(TextStyle::caption2));
    m_evidence->setForegroundRole(QPalette::PlaceholderText);
    m_evidence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_evidence);

    // A widget of its own rather than a bare layout, so that the toggle and the copy button can be
    // hidden together.
    m_outputBar = new QWidget;
    auto *bar = new QHBoxLayout(m_outputBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    m_outputToggle = new QToolButton;
    m_outputToggle->setObjectName(QStringLiteral("outputToggle"));
    m_outputToggle->setText(L10n::string(QStringLiteral("ssh.route_probe.output")));
    m_outputToggle->setCheckable(true);
    m_outputToggle->setAutoRaise(true);
    m_outputToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_outputToggle->setIcon(Icons::icon(QStringLiteral("chevron.right")));
    m_outputToggle->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    m_copyOutput = new QToolButton;
    m_copyOutput->setObjectName(QStringLiteral("copyOutput"));
    m_copyOutput->setIcon(Icons::icon(QStringLiteral("doc.on.doc")));
    m_copyOutput->setAutoRaise(true);
    m_copyOutput->setToolTip(L10n::string(QStringLiteral("ssh.route_probe.copy_output")));
    bar->addWidget(m_outputToggle);
    bar->addWidget(m_copyOutput);
    bar->addStretch(1);
    column->addWidget(m_outputBar);

    m_output = new QPlainTextEdit;
    m_output->setObjectName(QStringLiteral("runOutput"));
    m_output->setReadOnly(true);
    // Long lines scroll sideways instead of wrapping, which keeps each line of output in one
    // piece.
    m_output->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_output->setFont(TextStyles::monospacedFont(TextStyle::caption2));
    m_output->setFixedHeight(140);
    m_output->hide();
    column->addWidget(m_output);

    // Runs for setChecked as well as for clicks, because toggled reports each change of state;
    // setResult relies on this. Opening jumps to the end, where the latest output is.
    connect(m_outputToggle, &QToolButton::toggled, this, [this](bool shown) {
        m_output->setVisible(shown);
        m_outputToggle->setIcon(Icons::icon(shown ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")));
        if (shown)
            m_output->moveCursor(QTextCursor::End);
    });
    connect(m_copyOutput, &QToolButton::clicked, this, &SSHRouteProbeResultView::copyOutputRequested);
    // Being hidden explicitly, the panel does not appear along with its parent; setResult decides
    // from here on.
    hide();
}

void SSHRouteProbeResultView::setResult(const std::optional<SSHRouteDiagnosticStepResult> &result,
                                        const QString &runOutput)
{
    setVisible(result.has_value());
    // The old contents, m_shownOutput and the toggle are left as they are behind the hidden panel.
    // If the next result brings the same output, the pane returns as it was, open or closed.
    if (!result)
        return;
    const QColor color = Style::statusColor(result->status, palette());
    // A tenth of the colour's opacity tints the panel while the status text, in the full colour,
    // stays readable on it.
    setFill(Style::faded(color, 0.1));
    m_status->setText(localizedName(result->status));
    TextStyles::setColor(m_status, color);
    m_summary->setText(result->summary);
    // Missing evidence becomes an empty string, so both cases hide the line and clear its tooltip.
    const QString evidence = result->evidence.value_or(QString());
    m_evidence->setFullText(evidence);
    m_evidence->setToolTip(OutsideText::toolTip(evidence));
    m_evidence->setVisible(!evidence.isEmpty());
    m_outputBar->setVisible(!runOutput.isEmpty());
    // Replaced only when it changed, so a refresh keeps the reader's scroll position.
    if (m_shownOutput != runOutput) {
        m_shownOutput = runOutput;
        m_output->setPlainText(runOutput);
    }
    // With the bar hidden, nothing would be left to close an open pane. Unchecking the toggle
    // fires its handler, which hides the pane and turns the arrow back.
    if (runOutput.isEmpty())
        m_outputToggle->setChecked(false);
}

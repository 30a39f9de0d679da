/*
 * Builds one row for a probe command and shows the state it is handed. The row runs and copies
 * nothing itself: its buttons and its result view only raise signals, and the owner answers them
 * and pushes the outcome back through setResult and setRunning. The signals carry no position, so
 * the owner has to bind it when connecting.
 */
#include "ssh/views/SSHConfigPreviewCommandRow.h"

#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TextStyle.h"
#include "ssh/views/SSHRouteDiagnosticStyle.h"
#include "ssh/views/SSHRouteProbeResultView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Style = SSHRouteDiagnosticStyle;

SSHConfigPreviewCommandRow::SSHConfigPreviewCommandRow(int position, const SSHConfigPreviewCommand &command,
                                                       QWidget *parent)
    : RoundedPanel(Qt::transparent, 6, parent)
    , m_position(position)
{
    setObjectName(QStringLiteral("commandRow%1").arg(position));
    // Set here and not in the base initializer, where the panel starts transparent, because
    // palette() needs the widget to be constructed.
    setFill(Style::faded(palette().color(QPalette::WindowText), 0.04));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 7, 8, 7);
    column->setSpacing(6);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(Qt::ElideRight);
    title->setFullText(command.title);
    title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    // Elided in the middle, so both the program at the start and the target at the end of a long
    // command stay in view; the tooltip is built from the whole command.
    m_command = new ElidedLabel(Qt::ElideMiddle);
    m_command->setObjectName(QStringLiteral("commandText"));
    m_command->setFullText(command.command);
    m_command->setToolTip(OutsideText::toolTip(command.command));
    m_command->setFont(TextStyles::monospacedFont(TextStyle::caption2));
    m_command->setForegroundRole(QPalette::PlaceholderText);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(title);
    texts->addWidget(m_command);
    head->addLayout(texts, 1);
    head->addSpacing(8);

    m_running = new QLabel(L10n::string(QStringLiteral("ssh.route_probe.running")));
    m_running->setFont(TextStyles::font(TextStyle::caption2));
    m_running->setForegroundRole(QPalette::PlaceholderText);
    // Hidden explicitly, so it stays out of sight when the row is shown, until setRunning(true).
    m_running->hide();
    head->addWidget(m_running);
    const QSize size(24, 22);
    m_copy = Style::iconButton(QStringLiteral("doc.on.doc"), L10n::string(QStringLiteral("ssh.diagnostic_plan.copy_step")), size);
    m_parse = Style::iconButton(QStringLiteral("doc.text.magnifyingglass"),
                                L10n::string(QStringLiteral("ssh.config_preview.parse_clipboard")), size);
    m_run = Style::iconButton(QStringLiteral("play.fill"), L10n::string(QStringLiteral("ssh.route_probe.run.help")), size);
    // The object names are the same in each row; the row's own name, such as commandRow0, tells
    // them apart in a lookup.
    m_copy->setObjectName(QStringLiteral("copyCommand"));
    m_parse->setObjectName(QStringLiteral("parseClipboard"));
    m_run->setObjectName(QStringLiteral("runCommand"));
    for (QAbstractButton *button : {m_copy, m_parse, m_run})
        head->addWidget(button);
    // The labels and buttons were made without a parent; joining the row's installed layout makes
    // the row their parent, which then deletes them.
    column->addLayout(head);

    // Sits below the head, across the full width of the row.
    m_result = new SSHRouteProbeResultView(7);
    column->addWidget(m_result);

    connect(m_copy, &QAbstractButton::clicked, this, &SSHConfigPreviewCommandRow::copyRequested);
    connect(m_parse, &QAbstractButton::clicked, this, &SSHConfigPreviewCommandRow::parseClipboardRequested);
    connect(m_run, &QAbstractButton::clicked, this, &SSHConfigPreviewCommandRow::runRequested);
    connect(m_result, &SSHRouteProbeResultView::copyOutputRequested, this, &SSHConfigPreviewCommandRow::copyOutputRequested);
}

void SSHConfigPreviewCommandRow::setResult(const std::optional<SSHRouteDiagnosticStepResult> &result,
                                           const QString &runOutput)
{
    m_result->setResult(result, runOutput);
}

void SSHConfigPreviewCommandRow::setRunning(bool running)
{
    m_running->setVisible(running);
    // Only the run button is blocked during a run, so this row cannot ask for a second one;
    // copying and parsing stay available.
    m_run->setEnabled(!running);
}

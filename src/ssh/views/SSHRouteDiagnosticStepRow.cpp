/*
 * Builds the row for one step from the plan data, then lets later calls change only what varies:
 * the result, whether staging is possible, and whether the step is running. The row carries out no
 * action itself. Button clicks and the result view's copy request leave as signals without
 * arguments, and whoever handles them reports back through setResult, setStaging and setRunning.
 * Title, facts and command are fixed at construction, so a changed step needs a new row.
 */
#include "ssh/views/SSHRouteDiagnosticStepRow.h"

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

// Most children are created without a parent. They become the row's when their layout is attached
// to `column`, so a widget or nested layout left out of that chain would neither show nor be
// deleted with the row.
SSHRouteDiagnosticStepRow::SSHRouteDiagnosticStepRow(int index, const SSHRouteDiagnosticPlanStep &step,
                                                     TerminalVisualSkin skin, QWidget *parent)
    : RoundedPanel(TerminalSkin::controlFill(skin), 7, parent)
    , m_index(index)
{
    // Carries the index so that rows can be told apart by name: index 3 gives "stepRow3".
    setObjectName(QStringLiteral("stepRow%1").arg(index));
    const QColor kindColor = Style::kindColor(step.kind);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_number = new QLabel(QString::number(index));
    m_number->setObjectName(QStringLiteral("stepNumber"));
    m_number->setFixedSize(22, 22);
    m_number->setAlignment(Qt::AlignCenter);
    QFont numberFont = font();
    numberFont.setPointSizeF(8.5);
    numberFont.setBold(true);
    m_number->setFont(numberFont);
    // The radius is half of the fixed 22 pixel side, which makes the badge a circle; change both
    // together. The name is written with its alpha first, the order Qt style sheets expect of
    // eight digits.
    m_number->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 11px; }")
                                .arg(kindColor.name(QColor::HexArgb)));
    head->addWidget(m_number, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new QLabel(step.title);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    texts->addWidget(title);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(5);
    auto *kind = new QLabel(Style::kindLabel(step.kind));
    QFont kindFont = TextStyles::font(TextStyle::caption2, QFont::Medium);
    kind->setFont(kindFont);
    TextStyles::setColor(kind, kindColor);
    facts->addWidget(kind);
    const QFont mono = TextStyles::monospacedFont(TextStyle::caption2);
    // Adds one monospaced fact to the line and returns its label so the caller can name it. An
    // elided label gets its text through setFullText and stretch 1, so it takes the spare width
    // and is shortened in the middle; the others keep their natural width.
    const auto fact = [&](const QString &text, double opacity, bool elided) -> QLabel * {
        QLabel *label = elided ? new ElidedLabel(Qt::ElideMiddle) : new QLabel;
        if (auto *elidedLabel = qobject_cast<ElidedLabel *>(label))
            elidedLabel->setFullText(text);
        else
            label->setText(text);
        label->setTextFormat(Qt::PlainText);
        label->setFont(mono);
        TextStyles::setColor(label, Style::faded(palette().color(QPalette::PlaceholderText), opacity));
        facts->addWidget(label, elided ? 1 : 0);
        return label;
    };
    // An absent host and an empty one are treated alike: no label is added.
    if (step.host && !step.host->isEmpty())
        fact(*step.host, 1, false)->setObjectName(QStringLiteral("stepHost"));
    // The colon belongs to the port's label, so port 22 reads ":22" and no stray colon remains
    // when there is no port.
    if (step.port)
        fact(QLatin1Char(':') + QString::number(*step.port), 1, false)->setObjectName(QStringLiteral("stepPort"));
    // Either the alias or a plain stretch takes the remaining width, which keeps the kind, host
    // and port packed to the left.
    if (step.alias)
        fact(*step.alias, 0.85, true)->setObjectName(QStringLiteral("stepAlias"));
    else
        facts->addStretch(1);
    texts->addLayout(facts);
    head->addLayout(texts, 1);

    m_running = new QLabel(L10n::string(QStringLiteral("ssh.route_probe.running")));
    m_running->setFont(TextStyles::font(TextStyle::caption2));
    m_running->setForegroundRole(QPalette::PlaceholderText);
    // Hidden explicitly, so that showing the row does not show it too; setRunning reveals it.
    m_running->hide();
    head->addWidget(m_running, 0, Qt::AlignTop);
    const QSize buttonSize(24, 22);
    m_copy = Style::iconButton(QStringLiteral("doc.on.doc"), L10n::string(QStringLiteral("ssh.diagnostic_plan.copy_step")), buttonSize);
    m_parse = Style::iconButton(QStringLiteral("doc.text.magnifyingglass"),
                                L10n::string(QStringLiteral("ssh.diagnostic_plan.parse_clipboard")), buttonSize);
    // Created without a tooltip because setStaging supplies the text along with the enabled state.
    m_stage = Style::iconButton(QStringLiteral("terminal"), QString(), buttonSize);
    m_run = Style::iconButton(QStringLiteral("play.fill"), L10n::string(QStringLiteral("ssh.route_probe.run.help")), buttonSize);
    m_copy->setObjectName(QStringLiteral("copyStep"));
    m_parse->setObjectName(QStringLiteral("parseClipboard"));
    m_stage->setObjectName(QStringLiteral("stageStep"));
    m_run->setObjectName(QStringLiteral("runStep"));
    for (QAbstractButton *button : {m_copy, m_parse, m_stage, m_run})
        head->addWidget(button, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *commandPlate = new RoundedPanel(QColor::fromRgbF(0, 0, 0, 0.05f), 6);
    auto *commandLayout = new QVBoxLayout(commandPlate);
    commandLayout->setContentsMargins(8, 8, 8, 8);
    m_command = new QLabel(step.command);
    m_command->setObjectName(QStringLiteral("stepCommand"));
    m_command->setTextFormat(Qt::PlainText);
    m_command->setWordWrap(true);
    m_command->setFont(mono);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At most four lines; the whole command stays selectable and in the tooltip.
    m_command->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 4 + 2);
    // Qt tooltips render text that looks like markup as rich text and have no plain text setting
    // as the label does, hence the detour through OutsideText.
    m_command->setToolTip(OutsideText::toolTip(step.command));
    commandLayout->addWidget(m_command);
    column->addWidget(commandPlate);

    // Takes up no room at first: the view hides itself in its constructor until it is given a
    // result.
    m_result = new SSHRouteProbeResultView(8);
    column->addWidget(m_result);

    connect(m_copy, &QAbstractButton::clicked, this, &SSHRouteDiagnosticStepRow::copyRequested);
    connect(m_parse, &QAbstractButton::clicked, this, &SSHRouteDiagnosticStepRow::parseClipboardRequested);
    connect(m_stage, &QAbstractButton::clicked, this, &SSHRouteDiagnosticStepRow::stageRequested);
    connect(m_run, &QAbstractButton::clicked, this, &SSHRouteDiagnosticStepRow::runRequested);
    connect(m_result, &SSHRouteProbeResultView::copyOutputRequested, this, &SSHRouteDiagnosticStepRow::copyOutputRequested);
}

// Passing no result hides the result view again.
void SSHRouteDiagnosticStepRow::setResult(const std::optional<SSHRouteDiagnosticStepResult> &result,
                                          const QString &runOutput)
{
    m_result->setResult(result, runOutput);
}

// The tooltip is replaced whether or not staging is possible, so `help` can explain a disabled
// button as well as an enabled one.
void SSHRouteDiagnosticStepRow::setStaging(bool canStage, const QString &help)
{
    m_stage->setEnabled(canStage);
    m_stage->setToolTip(help);
}

// Only the run button is blocked during a run, which prevents a second click from asking for
// another; copying, parsing and staging keep their state.
void SSHRouteDiagnosticStepRow::setRunning(bool running)
{
    m_running->setVisible(running);
    m_run->setEnabled(!running);
}

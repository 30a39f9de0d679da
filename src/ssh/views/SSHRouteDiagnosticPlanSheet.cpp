/*
 * Shows a probe plan as a list of rows and connects every control to the model the sheet owns. A
 * click calls the model with the row's step position; the model's change signal then leads to
 * refresh(), which copies results, staging state and running state back into the rows. Text to be
 * copied is returned by the model and put on the clipboard here. If the model has no plan, the
 * body is a single note, and only the message and Close remain in use.
 */
#include "ssh/views/SSHRouteDiagnosticPlanSheet.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TextStyle.h"
#include "ssh/views/PlainTextPasteboard.h"
#include "ssh/views/SSHRouteDiagnosticStepRow.h"
#include "ssh/views/SSHProfileSheetHeader.h"
#include "ssh/views/SSHRouteDiagnosticStyle.h"
#include "ssh/views/SSHRouteResultSummaryLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using L10n::text;

// Auto-default is turned off so that Enter in the dialog does not press one of these buttons.
QPushButton *button(const char *key, const char *symbol)
{
    auto *result = new QPushButton(Icons::icon(QLatin1String(symbol)), text(key));
    result->setAutoDefault(false);
    return result;
}

// No value leaves the clipboard as it was; a value that is present is written even if it is an
// empty string.
void copyIfAny(const std::optional<QString> &text)
{
    if (text)
        PlainTextPasteboard::write(*text);
}

}  // namespace

// The stager is passed on to the model and not kept by the sheet itself. The body has to be built
// before refresh() runs, because refresh() uses the summary line and the buttons without checking
// them for null.
SSHRouteDiagnosticPlanSheet::SSHRouteDiagnosticPlanSheet(const SSHConnectionProfile &profile,
                                                         SSHRouteCommandStager *stager, TerminalVisualSkin skin,
                                                         std::function<void()> onClose, QWidget *parent)
    : QDialog(parent)
    , m_model(profile, stager)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("SSHRouteDiagnosticPlanSheet"));
    setWindowTitle(text("ssh.diagnostic_plan.title"));
    setFixedSize(sheetWidth, sheetHeight);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(14);
    // A route without jump hosts gets the plain network symbol, any other the one with connected
    // points. The name is kept so that it can be read back later.
    m_headerSymbol = profile.jumpHosts.isEmpty() ? QStringLiteral("network")
                                                 : QStringLiteral("point.3.connected.trianglepath.dotted");
    stack->addWidget(new SSHProfileSheetHeader(m_headerSymbol, text("ssh.diagnostic_plan.title"),
                                               text("ssh.diagnostic_plan.subtitle"), profile, skin));
    stack->addWidget(makeBody(skin), 1);

    auto *footer = new QHBoxLayout;
    m_message = SSHRouteDiagnosticStyle::footerMessage();
    footer->addWidget(m_message, 1);
    // Keeps the buttons at the trailing edge while there is no message.
    footer->addStretch(0);
    m_close = new QPushButton(text("action.close"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    footer->addWidget(m_close);
    stack->addLayout(footer);

    connect(&m_model, &SSHRouteDiagnosticPlanModel::changed, this, &SSHRouteDiagnosticPlanSheet::refresh);
    // Sets the first state of the message, rows and buttons, which no change signal has announced.
    refresh();
}

// Replaces the base behaviour without calling it, so the dialog stays open until the callback's
// owner closes it. Close and Escape both arrive here.
void SSHRouteDiagnosticPlanSheet::reject()
{
    if (m_onClose)
        m_onClose();
}

// Builds everything between the header and the footer. The returned widget has no parent until the
// caller adds it to its layout.
QWidget *SSHRouteDiagnosticPlanSheet::makeBody(TerminalVisualSkin skin)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // On this path the route, the summary and the action buttons stay null and the row list stays
    // empty. refresh() makes the same test on the plan before it touches them.
    if (!m_model.plan()) {
        m_empty = new QLabel(text("ssh.diagnostic_plan.empty"));
        m_empty->setObjectName(QStringLiteral("emptyNote"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setWordWrap(true);
        m_empty->setFont(TextStyles::font(TextStyle::caption));
        m_empty->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(m_empty, 1);
        return body;
    }

    auto *routePlate = new RoundedPanel(TerminalSkin::controlFill(skin), 7);
    auto *routeRow = new QHBoxLayout(routePlate);
    routeRow->setContentsMargins(10, 8, 10, 8);
    auto *routeIcon = new QLabel;
    routeIcon->setPixmap(Icons::icon(QStringLiteral("point.3.connected.trianglepath.dotted"),
                                     palette().color(QPalette::PlaceholderText))
                             .pixmap(14, 14));
    m_route = new QLabel(m_model.plan()->routeSummary);
    m_route->setObjectName(QStringLiteral("routeLine"));
    // Plain text shows the route literally, even where it contains characters that look like
    // markup.
    m_route->setTextFormat(Qt::PlainText);
    m_route->setWordWrap(true);
    m_route->setFont(TextStyles::font(TextStyle::caption));
    m_route->setForegroundRole(QPalette::PlaceholderText);
    routeRow->addWidget(routeIcon, 0, Qt::AlignTop);
    routeRow->addWidget(m_route, 1);
    column->addWidget(routePlate);
    for (const QString &note : m_model.plan()->notes)
        column->addWidget(SSHRouteDiagnosticStyle::routeNote(note));

    m_summary = new SSHRouteResultSummaryLine(7, QMargins(10, 8, 10, 8));
    column->addWidget(m_summary);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(8);
    // The rows are made once from this list, and refresh() adds or removes none, so a row's
    // position must keep meaning the same step while the sheet lives.
    const QList<SSHRouteDiagnosticPlanStep> steps = m_model.steps();
    for (int position = 0; position < steps.size(); ++position) {
        // Rows are numbered from 1 for the reader, while the model counts from 0: the row numbered
        // 1 passes position 0. The handlers capture the position by value, since the loop variable
        // changes and is gone by the time of a click.
        auto *row = new SSHRouteDiagnosticStepRow(position + 1, steps.at(position), skin);
        connect(row, &SSHRouteDiagnosticStepRow::copyRequested, this, [this, position] { copyIfAny(m_model.copyStepCommand(position)); });
        // The clipboard is read at the click, and its text goes to the model as the output of this
        // step.
        connect(row, &SSHRouteDiagnosticStepRow::parseClipboardRequested, this,
                [this, position] { m_model.parseClipboard(position, PlainTextPasteboard::read()); });
        connect(row, &SSHRouteDiagnosticStepRow::stageRequested, this, [this, position] { m_model.stageCommand(position); });
        connect(row, &SSHRouteDiagnosticStepRow::runRequested, this, [this, position] { m_model.runStep(position); });
        connect(row, &SSHRouteDiagnosticStepRow::copyOutputRequested, this,
                [this, position] { copyIfAny(m_model.copyRunOutput(position)); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    // The list is stretched to fill the viewport, so without this a short plan would have its rows
    // spread over the spare height.
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("stepList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // Only the list scrolls and takes the spare height; the route, the summary and the buttons
    // stay in view.
    column->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_copyAll = button("ssh.diagnostic_plan.copy_all", "doc.on.doc");
    m_runAll = button("ssh.route_probe.run_all", "play.fill");
    m_runAll->setToolTip(text("ssh.route_probe.run_all.help"));
    m_copyResults = button("ssh.diagnostic_plan.copy_results", "checklist.checked");
    m_clearResults = button("ssh.diagnostic_plan.clear_results", "xmark.circle");
    actions->addWidget(m_copyAll);
    actions->addWidget(m_runAll);
    // Separates the buttons that act on commands from those that act on results.
    actions->addStretch(1);
    actions->addWidget(m_copyResults);
    actions->addWidget(m_clearResults);
    column->addLayout(actions);
    connect(m_copyAll, &QPushButton::clicked, this, [this] { copyIfAny(m_model.copyAllCommands()); });
    // These handlers change no widget themselves. Their effect on the rows and the summary comes
    // back through the model's change signal.
    connect(m_runAll, &QPushButton::clicked, this, [this] { m_model.runAllSteps(); });
    connect(m_copyResults, &QPushButton::clicked, this, [this] { copyIfAny(m_model.copyResults()); });
    connect(m_clearResults, &QPushButton::clicked, this, [this] { m_model.clearResults(); });
    return body;
}

// Brings the widgets in line with the model in one pass, whatever it was that changed. It runs on
// each change signal, so it sets state outright and does not depend on earlier calls.
void SSHRouteDiagnosticPlanSheet::refresh()
{
    m_message->setText(m_model.message());
    m_message->setVisible(!m_model.message().isEmpty());
    // The message above applies with or without a plan; everything below needs the widgets that
    // exist only with one.
    if (!m_model.plan())
        return;
    const SSHRouteProbeSession &probes = m_model.probes();
    m_summary->setSummary(probes.summary());

    // Staging is asked about once per pass, because the answer and its help text are the same for
    // all rows.
    const bool canStage = m_model.canStage();
    const QString help = m_model.stageHelpText();
    for (SSHRouteDiagnosticStepRow *row : m_rows) {
        // Undoes the numbering from makeBody(): the row with index 3 reads the result, output and
        // running state of position 2.
        const int position = row->index() - 1;
        row->setResult(probes.result(position), probes.runOutput(position));
        row->setStaging(canStage, help);
        row->setRunning(probes.isRunning(position));
    }
    // Copying and clearing need at least one result. The copy-all and run-all buttons are left
    // alone here and stay enabled.
    const bool hasResults = !probes.results().isEmpty();
    m_copyResults->setEnabled(hasResults);
    m_clearResults->setEnabled(hasResults);
}

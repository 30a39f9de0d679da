/*
 * Lays out the probe part of the configuration preview and ties its buttons to the model. Clicks
 * go to the model, directly or through copyCommands and parseClipboard, and the model's changed
 * signal leads to refresh, which reads the probe state again and hands it to the summary, the card
 * and the rows. Rows are built once, from the commands present at construction, and a command's
 * index in that list is the key for its row, result and output. The model is held by reference, so
 * it must outlive the section.
 */
#include "ssh/views/SSHConfigPreviewProbeSection.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"
#include "ssh/SSHConfigPreviewModel.h"
#include "ssh/views/PlainTextPasteboard.h"
#include "ssh/views/SSHConfigPreviewCommandRow.h"
#include "ssh/views/SSHConfigPreviewRecommendationCard.h"
#include "ssh/views/SSHRouteDiagnosticStyle.h"
#include "ssh/views/SSHRouteResultSummaryLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using L10n::text;

QPushButton *button(const QString &title, const char *symbol)
{
    auto *result = new QPushButton(Icons::icon(QLatin1String(symbol)), title);
    // In a dialog a push button is auto-default, so Enter could press it; this turns that off.
    result->setAutoDefault(false);
    return result;
}

void copy(const std::optional<QString> &text)
{
    // With no text the clipboard keeps what it held, since write would clear it first.
    if (text)
        PlainTextPasteboard::write(*text);
}

}  // namespace

SSHConfigPreviewProbeSection::SSHConfigPreviewProbeSection(SSHConfigPreviewModel &model, TerminalVisualSkin skin,
                                                           QWidget *parent)
    : RoundedPanel(TerminalSkin::controlFill(skin), 7, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("probeSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(text("ssh.config_preview.commands"));
    title->setFont(TextStyles::font(TextStyle::subheadline, QFont::DemiBold));
    auto *help = new QLabel(text("ssh.config_preview.commands.help"));
    help->setWordWrap(true);
    help->setFont(TextStyles::font(TextStyle::caption2));
    help->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(help);
    header->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(7);
    m_copyCommands = button(text("ssh.config_preview.copy_commands"), "terminal");
    m_runAll = button(text("ssh.route_probe.run_all"), "play.fill");
    m_runAll->setToolTip(text("ssh.route_probe.run_all.help"));
    m_copyResults = button(text("ssh.config_preview.copy_results"), "checklist.checked");
    // Has an icon but no title, so the tooltip is its only wording.
    auto *clear = button(QString(), "xmark.circle");
    clear->setToolTip(text("ssh.config_preview.clear_results"));
    m_clearResults = clear;
    // Aligned to the top, so the buttons stay level with the title when the help text wraps over
    // several lines.
    for (QPushButton *each : {m_copyCommands, m_runAll, m_copyResults, clear})
        buttons->addWidget(each, 0, Qt::AlignTop);
    header->addLayout(buttons);
    column->addLayout(header);
    // Notes are added once and are not touched by refresh.
    for (const QString &note : m_model.preview().notes)
        column->addWidget(SSHRouteDiagnosticStyle::routeNote(note));

    m_summary = new SSHRouteResultSummaryLine(6, QMargins(8, 6, 8, 6));
    column->addWidget(m_summary);

    m_card = new SSHConfigPreviewRecommendationCard;
    column->addWidget(m_card);
    // The card passes the position of the command it means, which is why both slots check the
    // range before using it.
    connect(m_card, &SSHConfigPreviewRecommendationCard::copyCommandRequested, this, &SSHConfigPreviewProbeSection::copyCommands);
    connect(m_card, &SSHConfigPreviewRecommendationCard::parseOutputRequested, this, &SSHConfigPreviewProbeSection::parseClipboard);

    const QList<SSHConfigPreviewCommand> &commands = m_model.commands();
    // The index becomes the row's position and is captured by value in each lambda; by reference,
    // the lambdas would use the loop variable after its end.
    for (int position = 0; position < commands.size(); ++position) {
        auto *row = new SSHConfigPreviewCommandRow(position, commands.at(position));
        connect(row, &SSHConfigPreviewCommandRow::copyRequested, this, [this, position] { copyCommands(position); });
        connect(row, &SSHConfigPreviewCommandRow::parseClipboardRequested, this, [this, position] { parseClipboard(position); });
        connect(row, &SSHConfigPreviewCommandRow::runRequested, this, [this, position] { m_model.runCommand(position); });
        connect(row, &SSHConfigPreviewCommandRow::copyOutputRequested, this,
                [this, position] { copy(m_model.copyRunOutput(position)); });
        column->addWidget(row);
        // Kept in command order for refresh; the layout makes this section the row's parent and so
        // its owner.
        m_rows.append(row);
    }

    // Hands over the whole command list, while the member copyCommands hands over a list of one.
    connect(m_copyCommands, &QPushButton::clicked, this, [this] { copy(m_model.copyCommands(m_model.commands())); });
    connect(m_runAll, &QPushButton::clicked, this, [this] { m_model.runAllCommands(); });
    connect(m_copyResults, &QPushButton::clicked, this, [this] { copy(m_model.copyResultsReport()); });
    connect(clear, &QPushButton::clicked, this, [this] { m_model.clearResults(); });
    connect(&m_model, &SSHConfigPreviewModel::changed, this, &SSHConfigPreviewProbeSection::refresh);
    // Gives the buttons, summary, card and rows their first state. It must come last, as it uses
    // all of them.
    refresh();
}

void SSHConfigPreviewProbeSection::copyCommands(int position)
{
    // With three commands, positions 0 to 2 pass; -1 or 3 does nothing and leaves the clipboard
    // alone.
    if (position >= 0 && position < m_model.commands().size())
        copy(m_model.copyCommands({m_model.commands().at(position)}));
}

void SSHConfigPreviewProbeSection::parseClipboard(int position)
{
    if (position >= 0 && position < m_model.commands().size())
        m_model.parseClipboard(position, PlainTextPasteboard::read());
}

void SSHConfigPreviewProbeSection::refresh()
{
    // The state is read afresh on each call and nothing from it is kept here, so calling refresh
    // again is harmless.
    const SSHRouteProbeSession &probes = m_model.probes();
    const bool hasCommands = !m_model.commands().isEmpty();
    const bool hasResults = !probes.results().isEmpty();
    m_copyCommands->setEnabled(hasCommands);
    m_runAll->setEnabled(hasCommands);
    // Copying and clearing results need at least one result, while the two buttons above need only
    // a command.
    m_copyResults->setEnabled(hasResults);
    m_clearResults->setEnabled(hasResults);

    m_summary->setSummary(probes.summary());
    m_card->setRecommendation(probes.recommendation(), probes.detail(), int(m_model.commands().size()));
    for (SSHConfigPreviewCommandRow *row : m_rows) {
        // Each row is looked up by its own position, so a result for command 1 appears in that row
        // whatever order the probes finish in.
        row->setResult(probes.result(row->position()), probes.runOutput(row->position()));
        row->setRunning(probes.isRunning(row->position()));
    }
}

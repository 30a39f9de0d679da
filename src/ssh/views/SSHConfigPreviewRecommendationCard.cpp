/*
 * Builds a card whose widgets are created once in the constructor and then refilled, shown or
 * hidden by setRecommendation(), so nothing is rebuilt when the advice changes. The status of the
 * recommendation picks one colour, which tints the fill, the icon and the action text. The two
 * buttons do no work themselves: they emit the step position held in m_position, and the receiver
 * decides what to copy or read. That position is refreshed with each recommendation, so
 * connections made once stay right.
 */
#include "ssh/views/SSHConfigPreviewRecommendationCard.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TextStyle.h"
#include "ssh/views/SSHRouteDiagnosticStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Style = SSHRouteDiagnosticStyle;

namespace {

// The label is made without a parent; the layout it is added to supplies one. Plain text keeps
// anything that looks like markup in the advice from being rendered.
QLabel *wrapping(QFont font)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

}  // namespace

// The transparent fill holds until the first recommendation sets a tint. The row in `head` has no
// parent widget until addLayout() joins it to the column, which is when its labels and buttons
// become children of the card.
SSHConfigPreviewRecommendationCard::SSHConfigPreviewRecommendationCard(QWidget *parent)
    : RoundedPanel(Qt::transparent, 6, parent)
{
    setObjectName(QStringLiteral("recommendationCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(5);

    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    m_icon = new QLabel;
    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("recommendationTitle"));
    m_title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    m_step = new QLabel;
    m_step->setObjectName(QStringLiteral("recommendationStep"));
    m_step->setTextFormat(Qt::PlainText);
    m_step->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    m_step->setForegroundRole(QPalette::PlaceholderText);
    head->addWidget(m_icon);
    head->addWidget(m_title);
    head->addWidget(m_step);
    // The stretch pushes the buttons to the trailing edge. It can shrink to nothing, and the fixed
    // 8 pixels after it then still separate them from the step text.
    head->addStretch(1);
    head->addSpacing(8);
    const QSize size(22, 20);
    m_copy = Style::iconButton(QStringLiteral("doc.on.doc"),
                               L10n::string(QStringLiteral("ssh.config_preview.recommendation.copy_command")), size);
    m_parse = Style::iconButton(QStringLiteral("doc.text.magnifyingglass"),
                                L10n::string(QStringLiteral("ssh.config_preview.recommendation.parse_output")), size);
    m_copy->setObjectName(QStringLiteral("recommendationCopy"));
    m_parse->setObjectName(QStringLiteral("recommendationParse"));
    head->addWidget(m_copy);
    head->addWidget(m_parse);
    column->addLayout(head);

    m_summary = wrapping(TextStyles::font(TextStyle::caption2));
    m_summary->setObjectName(QStringLiteral("recommendationSummary"));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    m_action = wrapping(TextStyles::font(TextStyle::caption2, QFont::Medium));
    m_action->setObjectName(QStringLiteral("recommendationAction"));
    column->addWidget(m_summary);
    column->addWidget(m_action);
    // Each call returns the whole line and stores its value label through the last argument. Both
    // pointers are kept because the text is set on the label, while hiding the line takes its icon
    // and title along.
    m_evidenceLine = detailLine("ssh.config_preview.recommendation.evidence", "text.magnifyingglass", false, &m_evidence);
    m_commandLine = detailLine("ssh.config_preview.recommendation.command", "terminal", true, &m_command);
    column->addWidget(m_evidenceLine);
    column->addWidget(m_commandLine);

    // The position is read when the button is clicked, not when the connection is made, so the
    // signal carries the step shown at that moment.
    connect(m_copy, &QAbstractButton::clicked, this, [this] { emit copyCommandRequested(m_position); });
    connect(m_parse, &QAbstractButton::clicked, this, [this] { emit parseOutputRequested(m_position); });
    // An explicit hide() keeps the card hidden when its parent is shown, until setRecommendation()
    // has something to show.
    hide();
}

QWidget *SSHConfigPreviewRecommendationCard::detailLine(const char *titleKey, const char *symbol, bool monospaced,
                                                        ElidedLabel **value)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // A pixmap needs a concrete colour, so it is taken from the palette here, while the labels
    // name a palette role.
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::icon(QLatin1String(symbol), secondary).pixmap(11, 11));
    auto *title = new QLabel(L10n::string(QLatin1String(titleKey)));
    title->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    title->setForegroundRole(QPalette::PlaceholderText);
    *value = new ElidedLabel(Qt::ElideMiddle);
    (*value)->setFont(monospaced ? TextStyles::monospacedFont(TextStyle::caption2) : TextStyles::font(TextStyle::caption2));
    (*value)->setForegroundRole(QPalette::PlaceholderText);
    (*value)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(icon);
    row->addWidget(title);
    // The value takes all the width the icon and title leave, and elides its middle when that is
    // too little.
    row->addWidget(*value, 1);
    return line;
}

void SSHConfigPreviewRecommendationCard::setRecommendation(
    const std::optional<SSHRouteDiagnosticRecommendation> &recommendation,
    const SSHRouteDiagnosticRecommendationDetail &detail, int commandCount)
{
    // Without a recommendation the card is hidden and the old contents stay in place, out of
    // sight; `detail` is not read in that case.
    setVisible(recommendation.has_value());
    if (!recommendation)
        return;
    const QColor color = Style::statusColor(recommendation->status, palette());
    setFill(Style::faded(color, 0.1));
    m_icon->setPixmap(Icons::icon(Style::statusSymbol(recommendation->status), color).pixmap(14, 14));
    m_title->setText(recommendation->title);
    // The step text depends on the one-based index alone, so it can show while the buttons below
    // are hidden. A step without a title gets the localized "none" text.
    m_step->setVisible(detail.oneBasedStepIndex.has_value());
    if (detail.oneBasedStepIndex) {
        m_step->setText(L10n::format(
            QStringLiteral("ssh.config_preview.recommendation.step"), *detail.oneBasedStepIndex,
            detail.stepTitle.value_or(L10n::string(QStringLiteral("ssh.diagnostic_recommendation.step.none")))));
    }
    // -1 stands for no step. With a commandCount of 3, positions 0 to 2 show both buttons, while 3
    // and -1 hide them, so a visible button emits a position within the commands.
    m_position = detail.zeroBasedStepIndex.value_or(-1);
    const bool pointsAtCommand = m_position >= 0 && m_position < commandCount;
    m_copy->setVisible(pointsAtCommand);
    m_parse->setVisible(pointsAtCommand);
    m_summary->setText(recommendation->summary);
    m_action->setText(recommendation->action);
    TextStyles::setColor(m_action, color);
    // Missing and empty evidence are treated alike: the line disappears and leaves no bare title
    // behind. The command below follows the same rule.
    const QString evidence = detail.evidence.value_or(QString());
    m_evidenceLine->setVisible(!evidence.isEmpty());
    m_evidence->setFullText(evidence);
    // The tool tip is made from the whole text, since the label may cut out its middle.
    m_evidence->setToolTip(OutsideText::toolTip(evidence));
    const QString command = detail.command.value_or(QString());
    m_commandLine->setVisible(!command.isEmpty());
    m_command->setFullText(command);
    m_command->setToolTip(OutsideText::toolTip(command));
}

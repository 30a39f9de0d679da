/*
 * Shows one terminal command block as a card. The constructor builds the layout once, with buttons
 * only for the actions it is given, and setContent() then fills, colours, shows or hides the
 * parts, so the same card can take one block after another. Each button carries its symbol name as
 * a property: setContent() draws the icon from it, and button() uses it to find the button's
 * action in the spec table. A click only leaves the card as actionTriggered with that action.
 */
#include "app/views/CommandBlockCard.h"

#include "ai/views/AIActivityIndicator.h"
#include "platform/L10n.h"
#include "preferences/views/OutsideText.h"
#include "sidebar/views/ClampedLabel.h"
#include "intelligence/RunbookMarkdownExporter.h"
#include "platform/Icons.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int padding = 10;

const QColor failureRed(0xff, 0x3b, 0x30);
const QColor successGreen(0x34, 0xc7, 0x59);
const QColor warningOrange(0xff, 0x95, 0x00);

// Works on a copy, so the shared colours above keep their full opacity.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// What one button needs: the symbol names its icon, and the two texts are localization keys,
// looked up when a card is built.
struct ButtonSpec {
    CommandBlockCard::Action action;
    const char *symbol;
    const char *tooltip;
    const char *accessibleName;
};

// The buttons appear in this order, whatever the order of the actions passed to the card. Each
// symbol has to stay unique, because button() recognises a button by it alone. An action without a
// row here gets no button.
constexpr ButtonSpec buttonSpecs[] = {
    {CommandBlockCard::Action::copyCommand, "doc.on.doc", "command_inspector.tooltip.copy_command",
     "command_inspector.copy_command"},
    {CommandBlockCard::Action::copyOutput, "text.page", "command_inspector.tooltip.copy_output",
     "command_inspector.copy_output"},
    {CommandBlockCard::Action::copyAIContext, "sparkles", "command_inspector.tooltip.copy_ai_context",
     "command_inspector.copy_ai_context"},
    {CommandBlockCard::Action::copyOutputSummary, "text.badge.checkmark",
     "command_inspector.tooltip.copy_output_summary", "command_inspector.copy_output_summary"},
    {CommandBlockCard::Action::stageCommand, "arrow.turn.down.right", "command_inspector.tooltip.stage_command",
     "runbook.stage_command"},
    {CommandBlockCard::Action::explainCommand, "wand.and.stars", "command_inspector.tooltip.explain_command",
     "ai_explain.button"},
};

// A fixed 12 by 12 box, in which the 11 pixel pictures set by setContent() sit centred.
QLabel *iconLabel()
{
    auto *label = new QLabel;
    label->setFixedSize(12, 12);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A rounded plate behind its children (the output), filled with one colour.
class Plate : public QWidget
{
public:
    Plate(double radius)
        : m_radius(radius)
    {
    }
    void setFill(const QColor &fill)
    {
        m_fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_fill);
    }

private:
    double m_radius;
    QColor m_fill;
};

// A label on a capsule of its own colour (an insight chip).
class ChipLabel : public QLabel
{
public:
    // Room between the text and the capsule's edge. A label counts these margins in its size hint,
    // so a chip is 12 wider and 6 taller than its text.
    ChipLabel() { setContentsMargins(6, 3, 6, 3); }
    void setFill(const QColor &fill)
    {
        m_fill = fill;
        update();
    }

protected:
    // The inner block ends this painter before QLabel opens its own, since a widget can have only
    // one active painter at a time. The capsule comes first so that the text lies on top of it.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // Half the height makes the ends full half circles: a chip 20 high gets a radius of
            // 10.
            const double radius = height() / 2.0;
            path.addRoundedRect(QRectF(rect()), radius, radius);
            painter.fillPath(path, m_fill);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

}  // namespace

CommandBlockCard::CommandBlockCard(QList<Action> actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("CommandBlockCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);

    // Header: status dot, command, status.
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_dot = new QLabel;
    // The box is as tall as a line of the card's font and aligned to the top, so the centred dot
    // sits beside the first line of the command even when the command takes two.
    m_dot->setFixedSize(7, fontMetrics().height());
    m_dot->setAlignment(Qt::AlignCenter);
    header->addWidget(m_dot, 0, Qt::AlignTop);
    m_command = new ClampedLabel(2);
    m_command->setObjectName(QStringLiteral("commandText"));
    m_command->setFont(TextStyles::monospacedFont(TextStyle::caption));
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(m_command, 1);
    header->addSpacing(4);
    m_status = new QLabel;
    m_status->setFont(TextStyles::font(TextStyle::caption2));
    header->addWidget(m_status, 0, Qt::AlignTop);
    column->addLayout(header);

    m_sensitiveText = new ClampedLabel(2);
    m_sensitiveText->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    m_sensitive = makeIconRow(QStringLiteral("exclamationmark.shield"), m_sensitiveText, &m_sensitiveIcon);
    column->addWidget(m_sensitive);

    m_diagnosticText = new ClampedLabel(2);
    m_diagnosticText->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    m_diagnosticText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_diagnostic = makeIconRow(QStringLiteral("exclamationmark.triangle.fill"), m_diagnosticText, &m_diagnosticIcon);
    column->addWidget(m_diagnostic);

    // Where and how long.
    m_context = new QWidget;
    auto *context = new QHBoxLayout(m_context);
    context->setContentsMargins(0, 0, 0, 0);
    context->setSpacing(4);
    m_folderIcon = iconLabel();
    m_folder = new QLabel;
    m_folder->setTextFormat(Qt::PlainText);
    m_timerIcon = iconLabel();
    m_duration = new QLabel;
    for (QLabel *label : {m_folder, m_duration})
        label->setFont(TextStyles::font(TextStyle::caption2));
    // Ignored makes the layout disregard the width of the text, so a long path takes the room that
    // is left instead of widening the card.
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    context->addWidget(m_folderIcon);
    context->addWidget(m_folder, 1);
    context->addSpacing(4);
    context->addWidget(m_timerIcon);
    context->addWidget(m_duration);
    column->addWidget(m_context);

    m_chips = new QWidget;
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(5);
    // This stretch has to stay the last item: setContent() inserts a new chip at the index equal
    // to the number of chips, which is the place just before it.
    m_chipRow->addStretch(1);
    column->addWidget(m_chips);

    m_outputPlate = new Plate(6);
    m_outputPlate->setObjectName(QStringLiteral("outputPlate"));
    auto *plate = new QVBoxLayout(m_outputPlate);
    plate->setContentsMargins(8, 8, 8, 8);
    m_output = new ClampedLabel(6);
    m_output->setObjectName(QStringLiteral("outputText"));
    m_output->setFont(TextStyles::monospacedFont(TextStyle::caption2));
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse);
    plate->addWidget(m_output);
    column->addWidget(m_outputPlate);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (const ButtonSpec &spec : buttonSpecs) {
        if (!m_actions.contains(spec.action))
            continue;
        auto *button = new QToolButton;
        button->setAutoRaise(true);
        button->setFixedSize(24, 22);
        button->setIconSize(QSize(14, 14));
        button->setToolTip(L10n::string(QString::fromLatin1(spec.tooltip)));
        button->setAccessibleName(L10n::string(QString::fromLatin1(spec.accessibleName)));
        button->setProperty("symbol", QString::fromLatin1(spec.symbol));
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        const Action action = spec.action;
        connect(button, &QToolButton::clicked, this, [this, action] { emit actionTriggered(action); });
        buttons->addWidget(button);
        m_buttons.append(button);
        // The indicator exists only on a card that offers this action, so other code has to check
        // for the button or for a null m_explaining before using it.
        if (action == Action::explainCommand) {
            // In the same 24 by 22 place as the button it stands for.
            auto *frame = new QWidget;
            frame->setFixedSize(24, 22);
            auto *centre = new QHBoxLayout(frame);
            centre->setContentsMargins(0, 0, 0, 0);
            m_explaining = new AIActivityIndicator(10, TerminalSkin::accent(m_skin));
            centre->addWidget(m_explaining, 0, Qt::AlignCenter);
            frame->hide();
            buttons->addWidget(frame);
        }
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// Puts an icon and a text into one widget, so that setContent() can show or hide both together.
// The icon label is handed back through the out parameter still without a picture, because its
// colour is only chosen in setContent().
QWidget *CommandBlockCard::makeIconRow(const QString &symbol, ClampedLabel *text, QLabel **icon)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    *icon = iconLabel();
    (*icon)->setProperty("symbol", symbol);
    layout->addWidget(*icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// Goes from a button's symbol property to its row in the spec table and compares that row's
// action. The result is null for an action the card was not given, which setContent() relies on to
// skip the steps for absent buttons.
QToolButton *CommandBlockCard::button(Action action) const
{
    for (QToolButton *candidate : m_buttons) {
        const auto spec = std::find_if(std::begin(buttonSpecs), std::end(buttonSpecs), [&](const ButtonSpec &s) {
            return QString::fromLatin1(s.symbol) == candidate->property("symbol").toString();
        });
        if (spec != std::end(buttonSpecs) && spec->action == action)
            return candidate;
    }
    return nullptr;
}

// Takes the exporter's wording, so the card and an exported runbook name a status alike.
QString CommandBlockCard::statusLabel(const TerminalCommandBlock &block)
{
    return RunbookMarkdownExporter::statusText(block);
}

// A block without an end time gets the skin's accent, whatever its exit code. Once ended, an exit
// code of 127 gives red and 0 gives green; a block that ended without an exit code is green too.
QColor CommandBlockCard::statusColor(const TerminalCommandBlock &block, TerminalVisualSkin skin)
{
    if (!block.endedAt)
        return TerminalSkin::accent(skin);
    if (block.exitCode && *block.exitCode != 0)
        return withAlpha(failureRed, 0.82);
    return withAlpha(successGreen, 0.78);
}

// Replaces all that the card shows. The card may have held another block before, so each optional
// part has its visibility set both ways, and a text that is left unchanged belongs to a row that
// is hidden.
void CommandBlockCard::setContent(const CommandBlockCardContent &content, TerminalVisualSkin skin)
{
    m_content = content;
    m_skin = skin;
    const TerminalCommandBlock &block = content.block;
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);
    const QColor status = statusColor(block, skin);
    TextStyles::setColor(this, TerminalSkinPalette::text(skin));

    m_dot->setPixmap(Icons::icon(QStringLiteral("circle.fill"), status).pixmap(7, 7));
    m_command->setFullText(content.displayCommand);
    m_status->setText(statusLabel(block));
    TextStyles::setColor(m_status, status);

    m_sensitive->setVisible(content.hasSensitiveOutput);
    if (content.hasSensitiveOutput) {
        m_sensitiveText->setFullText(L10n::string(QStringLiteral("safety.sensitive_output.card")));
        TextStyles::setColor(m_sensitiveText, warningOrange);
        m_sensitiveIcon->setPixmap(Icons::icon(QStringLiteral("exclamationmark.shield"), warningOrange).pixmap(11, 11));
    }
    // A diagnosis needs a nonzero exit code as well as a line, so a line that comes with exit code
    // 0, or with no code yet, is not shown.
    const bool failed = block.exitCode && *block.exitCode != 0;
    const bool showsDiagnosis = content.diagnosticLine && failed;
    m_diagnostic->setVisible(showsDiagnosis);
    if (showsDiagnosis) {
        const QColor red = withAlpha(failureRed, 0.9);
        m_diagnosticText->setFullText(*content.diagnosticLine);
        TextStyles::setColor(m_diagnosticText, red);
        m_diagnosticIcon->setPixmap(Icons::icon(QStringLiteral("exclamationmark.triangle.fill"), red).pixmap(11, 11));
    }

    const QString &directory = content.displayDirectory;
    m_folderIcon->setVisible(!directory.isEmpty());
    m_folder->setVisible(!directory.isEmpty());
    m_folder->setText(directory);
    // The label can be squeezed to less than the width of its text, so the tooltip carries the
    // directory as well.
    m_folder->setToolTip(OutsideText::toolTip(directory));
    m_folderIcon->setPixmap(Icons::icon(QStringLiteral("folder"), secondary).pixmap(11, 11));
    // Only a missing duration hides the icon and the text; 0 milliseconds is a value and is shown.
    const std::optional<qint64> duration = block.durationMilliseconds();
    m_timerIcon->setVisible(duration.has_value());
    m_duration->setVisible(duration.has_value());
    if (duration)
        m_duration->setText(L10n::format(QStringLiteral("command_inspector.duration_ms"), *duration));
    m_timerIcon->setPixmap(Icons::icon(QStringLiteral("timer"), secondary).pixmap(11, 11));
    for (QLabel *label : {m_folder, m_duration})
        TextStyles::setColor(label, secondary);

    // Chips: reuse the labels there are, add or hide the rest.
    while (m_chipLabels.size() < content.insightKinds.size()) {
        auto *chip = new ChipLabel;
        chip->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
        m_chipRow->insertWidget(int(m_chipLabels.size()), chip);
        m_chipLabels.append(chip);
    }
    const QColor chipFill = TerminalSkin::selectionFill(skin);
    // Labels are kept once made: after a block with three kinds, a block with one fills the first
    // label and hides the other two.
    for (qsizetype i = 0; i < m_chipLabels.size(); ++i) {
        QLabel *chip = m_chipLabels.at(i);
        const bool used = i < content.insightKinds.size();
        chip->setVisible(used);
        if (!used)
            continue;
        chip->setText(L10n::string(localizationKey(content.insightKinds.at(i))));
        // The list holds plain QLabel pointers. The cast is valid because the loop above appends
        // nothing but ChipLabel objects, and that has to stay so.
        static_cast<ChipLabel *>(chip)->setFill(chipFill);
        TextStyles::setColor(chip, TerminalSkinPalette::text(skin));
    }
    m_chips->setVisible(!content.insightKinds.isEmpty());

    m_outputPlate->setVisible(!content.outputPreview.isEmpty());
    m_output->setFullText(content.outputPreview);
    // Scales the opacity the skin gives the panel instead of replacing it: a fill at 0.5 ends up
    // at 0.36.
    const QColor plateFill = withAlpha(TerminalSkin::panelFill(skin), TerminalSkin::panelFill(skin).alphaF() * 0.72);
    static_cast<Plate *>(m_outputPlate)->setFill(plateFill);

    // The icons are pictures drawn in the skin's secondary colour, so they are made again with
    // each content. Each button starts out enabled, and the three checks below then decide for the
    // buttons that depend on the block.
    for (QToolButton *button : m_buttons) {
        button->setIcon(Icons::icon(button->property("symbol").toString(), secondary));
        button->setEnabled(true);
    }
    // The test looks at the block's output tail, not at the preview, so this button does not
    // depend on whether the output plate is visible.
    if (QToolButton *copyOutput = button(Action::copyOutput))
        copyOutput->setEnabled(!block.outputTail.isEmpty());
    if (QToolButton *copySummary = button(Action::copyOutputSummary))
        copySummary->setEnabled(!content.displaySummary.isEmpty());
    // The button and the indicator trade places, one shown while the other is hidden. The
    // indicator is switched through its parent, the frame of the button's size, so the row keeps
    // its width. Finding the button also means that m_explaining is set, as the constructor makes
    // them together.
    if (QToolButton *explain = button(Action::explainCommand)) {
        explain->setEnabled(!content.isExplaining);
        explain->setVisible(!content.isExplaining);
        m_explaining->setColor(TerminalSkin::accent(skin));
        m_explaining->parentWidget()->setVisible(content.isExplaining);
    }
    // Hidden rows and new texts change the height the card needs, so the layout around it has to
    // ask again.
    updateGeometry();
}

// Returns the frame and not the indicator inside it, because the frame is what setContent() shows
// and hides.
QWidget *CommandBlockCard::explainingIndicator() const { return m_explaining ? m_explaining->parentWidget() : nullptr; }

// Leaves the answer to the layout, so the height follows from how the texts wrap at the given
// width.
int CommandBlockCard::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

// Uses the skin stored by the last setContent(). A widget paints before its children, so the plate
// lies behind the labels and buttons.
void CommandBlockCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RoundedPanel::paintPlate(painter, rect(), 8, TerminalSkinPalette::opaque(m_skin, TerminalSkin::controlFill(m_skin)),
                             TerminalSkin::hairline(m_skin));
}

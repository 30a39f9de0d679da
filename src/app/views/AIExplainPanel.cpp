/*
 * Shows an AI explanation as a view over its model. The constructor builds the labels and buttons
 * once, and refresh() then turns the model's display state into texts and visibility each time the
 * model signals a change. setSkin() recolours the parts and ends with a refresh, which is also how
 * the constructor fills the panel for the first time. The model is held weakly, so the close
 * button and refresh() do nothing once it is gone.
 */
#include "app/views/AIExplainPanel.h"

#include "ai/views/AIActivityIndicator.h"
#include "app/AIExplainPanelModel.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The format is fixed to plain text so that markup in a command, an explanation or an error shows
// as written instead of being rendered.
QLabel *selectableLabel(const QFont &font)
{
    auto *label = new QLabel;
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

}  // namespace

AIExplainPanel::AIExplainPanel(AIExplainPanelModel &model, TerminalVisualSkin skin, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_skin(skin)
{
    setObjectName(QStringLiteral("AIExplainPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_sparkles = new QLabel;
    header->addWidget(m_sparkles);
    m_title = new QLabel(L10n::string(QStringLiteral("ai_explain.title")));
    m_title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    header->addWidget(m_title);
    header->addStretch(1);
    m_progress = new AIActivityIndicator(11, TerminalSkin::accent(skin));
    header->addWidget(m_progress);
    m_close = new QToolButton;
    m_close->setObjectName(QStringLiteral("AIExplainCloseButton"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(20, 20);
    m_close->setToolTip(L10n::string(QStringLiteral("action.close")));
    m_close->setAccessibleName(L10n::string(QStringLiteral("action.close")));
    header->addWidget(m_close);
    column->addLayout(header);

    m_command = selectableLabel(TextStyles::monospacedFont(TextStyle::caption2));
    m_command->setObjectName(QStringLiteral("AIExplainCommand"));
    // Room for two lines. The metrics are those of the label's own font, so the font has to be set
    // before this, as selectableLabel() does.
    m_command->setMaximumHeight(2 * m_command->fontMetrics().lineSpacing());
    column->addWidget(m_command);

    m_explanation = selectableLabel(TextStyles::font(TextStyle::caption));
    m_explanation->setObjectName(QStringLiteral("AIExplainText"));
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_explanationArea = new QScrollArea;
    m_explanationArea->setFrameShape(QFrame::NoFrame);
    m_explanationArea->setWidgetResizable(true);
    m_explanationArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_explanationArea->setWidget(m_explanation);
    m_explanationArea->viewport()->setAutoFillBackground(false);
    // setWidget() switches the label's background filling on, so this has to come after it. With
    // the viewport unfilled too, the plate from paintEvent() shows through behind the text.
    m_explanation->setAutoFillBackground(false);
    column->addWidget(m_explanationArea);

    m_error = selectableLabel(TextStyles::font(TextStyle::caption2));
    m_error->setObjectName(QStringLiteral("AIExplainError"));
    column->addWidget(m_error);
    m_status = new QLabel;
    m_status->setFont(TextStyles::font(TextStyle::caption2));
    column->addWidget(m_status);

    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->close();
    });
    connect(&model, &AIExplainPanelModel::changed, this, &AIExplainPanel::refresh);
    setSkin(skin);
}

void AIExplainPanel::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    const QColor accent = TerminalSkin::accent(skin);
    m_sparkles->setPixmap(Icons::icon(QStringLiteral("sparkles"), accent).pixmap(12, 12));
    TextStyles::setColor(m_title, accent);
    m_close->setIcon(Icons::icon(QStringLiteral("xmark"), accent));
    m_progress->setColor(accent);
    TextStyles::setColor(m_command, TerminalSkinPalette::text(skin));
    TextStyles::setColor(m_explanation, TerminalSkinPalette::text(skin));
    // The error red is the same for each skin; the other colours here come from the skin.
    QColor red(0xd9, 0x30, 0x25);
    red.setAlphaF(0.88);
    TextStyles::setColor(m_error, red);
    TextStyles::setColor(m_status, TerminalSkinPalette::secondaryText(skin));
    refresh();
    update();
}

void AIExplainPanel::refresh()
{
    if (!m_model)
        return;
    const AIExplainPanelModel::Display display = m_model->display();
    setVisible(display != AIExplainPanelModel::Display::hidden);
    const bool running = m_model->isRunning();
    m_progress->setVisible(running);
    m_close->setVisible(!running);
    m_command->setText(m_model->shownCommand());
    m_command->setVisible(!m_model->explainedCommand().isEmpty());

    m_error->setText(m_model->error());
    m_error->setVisible(display == AIExplainPanelModel::Display::failed);
    const bool explaining = display == AIExplainPanelModel::Display::explaining;
    const QScrollBar *scroll = m_explanationArea->verticalScrollBar();
    // Read before the new text changes the scroll range. With a maximum of 120, positions 118 to
    // 120 count as the end and keep following the stream, while a reader who scrolled further up
    // is not pulled down. Before there is anything to scroll, value and maximum are both 0, so a
    // fresh explanation is followed as well.
    const bool followsEnd = scroll->value() >= scroll->maximum() - 2;
    m_explanation->setText(m_model->explanation());
    m_explanationArea->setVisible(explaining);
    // The area grows with the text up to its limit, then scrolls.
    const int textHeight = m_explanation->heightForWidth(std::max(1, m_explanationArea->viewport()->width()));
    // A text 95 high gives an area of 97, and one 300 high gives the limit of 180. The inner
    // maximum turns a negative answer, Qt's way of saying that there is no height for a width,
    // into 0.
    m_explanationArea->setFixedHeight(std::min(maximumExplanationHeight, std::max(textHeight, 0) + 2));
    if (followsEnd)
        m_explanationArea->verticalScrollBar()->setValue(m_explanationArea->verticalScrollBar()->maximum());

    // A finished explanation, a failure and the hidden state leave the line empty, and an empty
    // line is hidden below so that it takes no room in the column.
    if (explaining && running)
        m_status->setText(L10n::string(QStringLiteral("ai_explain.streaming")));
    else if (display == AIExplainPanelModel::Display::waiting)
        m_status->setText(L10n::string(QStringLiteral("ai_explain.loading")));
    else
        m_status->clear();
    m_status->setVisible(!m_status->text().isEmpty());
}

// Reads m_skin at paint time, which is why setSkin() stores the skin and asks for a repaint.
void AIExplainPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RoundedPanel::paintPlate(painter, rect(), 8, TerminalSkinPalette::opaque(m_skin, TerminalSkin::controlFill(m_skin)),
                             TerminalSkin::hairline(m_skin));
}

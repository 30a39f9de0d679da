/*
 * Builds the bar where the user types a request for the assistant and keeps its height fitted to
 * the text. Typing goes to the model through setQuery, and the model's changed signal leads to
 * refresh, which updates the context summary and the send button. When the text or the bar's width
 * changes, fitField sets the field's height and emits heightChanged, so that the owner can place
 * the bar again using preferredHeight. The send button and the key monitor's callback both lead to
 * send.
 */
#include "ai/views/AICommandComposerBar.h"

#include "ai/AICommandAssistantModel.h"
#include "ai/AICommandComposerKeyResolver.h"
#include "ai/views/AICommandComposerKeyMonitor.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int sideInset = 14;

// Returned without a parent; the layout it is added to gives it one. It takes no focus, so a click
// leaves the keyboard with the text field. The help text doubles as the accessible name because
// the button shows only an icon.
QToolButton *symbolButton(const QString &symbol, const QColor &color, int side, const QString &help)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(symbol, color));
    button->setIconSize(QSize(side, side));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

AICommandComposerField::AICommandComposerField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("AICommandComposerField"));
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the next widget instead of entering a tab character.
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
}

int AICommandComposerField::fittingHeight() const
{
    int lines = 0;
    // Counts wrapped lines rather than paragraphs, and a block not yet laid out counts as one.
    // With two lines, a line spacing of 17 and the zero margin set in the constructor, the result
    // is 2 * 17 + 0 + 4 = 38. Text past maximumVisibleLines scrolls.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, AICommandComposerLayout::maximumVisibleLines);
    return lines * fontMetrics().lineSpacing() + 2 * qRound(document()->documentMargin()) + 4;
}

void AICommandComposerField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape ends here, so neither the editor's own handling nor a parent widget gets the key
        // press.
        emit escapePressed();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

AICommandComposerBar::AICommandComposerBar(AICommandAssistantModel &model, TerminalPreferences &preferences,
                                           QWidget *parent)
    : AIRoundedSurface(10, parent)
    , m_model(&model)
    , m_preferences(preferences)
{
    setObjectName(QStringLiteral("AICommandComposerBar"));
    const TerminalVisualSkin skin = preferences.skin();
    setPalette(TerminalSkinPalette::palette(skin));
    QColor border = TerminalSkin::accent(skin);
    border.setAlphaF(0.32);
    setColors(TerminalSkinPalette::opaque(skin, TerminalSkin::panelFill(skin)), border);
    setShadow(0.16, 14, 6);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(sideInset, AICommandComposerLayout::verticalInset, sideInset,
                            AICommandComposerLayout::verticalInset);
    row->setSpacing(10);
    auto *sparkles = new QLabel;
    sparkles->setPixmap(Icons::icon(QStringLiteral("sparkles"), TerminalSkin::accent(skin)).pixmap(16, 16));
    sparkles->setContentsMargins(0, 2, 0, 0);
    row->addWidget(sparkles, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(AICommandComposerLayout::fieldToStatusSpacing);
    m_field = new AICommandComposerField;
    m_field->setPlaceholderText(L10n::string(QStringLiteral("ai_command.input.placeholder")));
    m_field->setToolTip(L10n::string(QStringLiteral("ai_command.input.keyboard_help")));
    // Filled before textChanged is connected, so the model's query is not written back to it. A
    // bar made anew for another skin thus shows the text typed so far.
    m_field->setPlainText(model.query());
    column->addWidget(m_field);

    auto *status = new QHBoxLayout;
    status->setSpacing(10);
    m_summary = new QLabel;
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setObjectName(QStringLiteral("AICommandComposerSummary"));
    m_summary->setFont(TextStyles::font(TextStyle::caption2));
    // The Ignored width keeps a long summary from widening the bar; refresh shortens the text to
    // the width the label gets.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette secondary = m_summary->palette();
    secondary.setColor(QPalette::WindowText, TerminalSkinPalette::secondaryText(skin));
    m_summary->setPalette(secondary);
    status->addWidget(m_summary, 1);
    m_send = symbolButton(QStringLiteral("arrow.up.circle.fill"), TerminalSkin::accent(skin), 20,
                          L10n::string(QStringLiteral("ai_command.generate")));
    m_send->setObjectName(QStringLiteral("AICommandSendButton"));
    status->addWidget(m_send);
    m_close = symbolButton(QStringLiteral("xmark"), TerminalSkinPalette::secondaryText(skin), 12,
                           L10n::string(QStringLiteral("ai_command.close_help")));
    m_close->setObjectName(QStringLiteral("AICommandComposerCloseButton"));
    status->addWidget(m_close);
    column->addLayout(status);
    row->addLayout(column, 1);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_model)
            m_model->setQuery(m_field->toPlainText());
        fitField();
    });
    connect(m_field, &AICommandComposerField::escapePressed, this, [this] {
        if (m_model)
            m_model->close(true);
    });
    connect(m_send, &QToolButton::clicked, this, &AICommandComposerBar::send);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->close(true);
    });
    connect(&model, &AICommandAssistantModel::changed, this, &AICommandComposerBar::refresh);
    m_keyMonitor = new AICommandComposerKeyMonitor(m_field, [this] { send(); }, this);
    refresh();
    // This first fit runs before the owner can connect to heightChanged, so the owner has to place
    // the bar itself after creating it.
    fitField();
    // The field takes the keys as soon as the bar is on screen.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

void AICommandComposerBar::send()
{
    if (m_model)
        m_model->generate(m_preferences);
}

void AICommandComposerBar::refresh()
{
    if (!m_model)
        return;
    const std::optional<AICommandContext> &context = m_model->context();
    const QString summary = context ? context->displaySummary() : QString();
    m_summary->setToolTip(OutsideText::toolTip(summary));
    // The shortened text depends on the label's width, so it is worked out again on each resize;
    // the tool tip is made from the full summary.
    m_summary->setText(m_summary->fontMetrics().elidedText(summary, Qt::ElideMiddle, std::max(0, m_summary->width())));
    // A query of nothing but white space counts as empty.
    m_send->setEnabled(!m_model->query().trimmed().isEmpty());
}

void AICommandComposerBar::fitField()
{
    const int height = m_field->fittingHeight();
    // This also ends a loop: placing the bar can resize it, which calls fitField again, and only a
    // changed height is announced.
    if (m_field->height() == height && m_field->minimumHeight() == height)
        return;
    m_field->setFixedHeight(height);
    emit heightChanged();
}

int AICommandComposerBar::preferredHeight() const
{
    // Counted from the parts, so it follows the field at once, before Qt redoes the layout.
    const int statusRow = std::max({m_summary->sizeHint().height(), m_send->sizeHint().height(),
                                    m_close->sizeHint().height()});
    // The field's minimum height is the value setFixedHeight last stored, so fitField must have
    // run before this sum is right.
    const int content = m_field->minimumHeight() + AICommandComposerLayout::fieldToStatusSpacing + statusRow;
    return std::max(AICommandComposerLayout::minimumBarHeight, content + 2 * AICommandComposerLayout::verticalInset);
}

void AICommandComposerBar::resizeEvent(QResizeEvent *event)
{
    // A new width can change both where the summary is cut and how many lines the text wraps to,
    // so both are worked out again.
    AIRoundedSurface::resizeEvent(event);
    refresh();
    fitField();
}

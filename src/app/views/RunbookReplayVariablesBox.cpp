/*
 * Edits two paths of a CommandInspectorModel and shows a line of values the model derives. Typing
 * goes straight to the model through textEdited, the reset button calls the model as well, and the
 * model's stateChanged or contentChanged brings the result back through refresh(). While the box
 * is hidden refresh() does no work, so showEvent() catches up on what was missed. The plate behind
 * the fields is painted by hand from the skin last given to setSkin().
 */
#include "app/views/RunbookReplayVariablesBox.h"

#include "app/CommandInspectorModel.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

RunbookReplayVariablesBox::RunbookReplayVariablesBox(CommandInspectorModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("RunbookReplayVariablesBox"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *title = new QLabel(L10n::string(QStringLiteral("runbook.variables")));
    title->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    title->setForegroundRole(QPalette::PlaceholderText);
    m_reset = new QToolButton;
    m_reset->setAutoRaise(true);
    m_reset->setFixedSize(16, 16);
    m_reset->setIconSize(QSize(12, 12));
    m_reset->setToolTip(L10n::string(QStringLiteral("runbook.reset_variables")));
    m_reset->setAccessibleName(L10n::string(QStringLiteral("runbook.reset_variables")));
    m_reset->setFocusPolicy(Qt::NoFocus);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_reset);
    column->addLayout(header);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(6);
    m_home = new QLineEdit;
    m_home->setPlaceholderText(L10n::string(QStringLiteral("runbook.home_path")));
    m_workdir = new QLineEdit;
    m_workdir->setPlaceholderText(L10n::string(QStringLiteral("runbook.workdir_path")));
    for (QLineEdit *field : {m_home, m_workdir}) {
        field->setFont(TextStyles::font(TextStyle::caption));
        field->setClearButtonEnabled(false);
        fields->addWidget(field);
    }
    column->addLayout(fields);
    m_defaults = new ElidedLabel(Qt::ElideMiddle);
    m_defaults->setObjectName(QStringLiteral("replayDefaultsLine"));
    m_defaults->setFont(TextStyles::font(TextStyle::caption2));
    m_defaults->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_defaults);

    // textEdited reports only what the user types, unlike textChanged, so the setText() calls in
    // refresh() are not sent back to the model as edits.
    connect(m_home, &QLineEdit::textEdited, &model, &CommandInspectorModel::setRunbookHomePath);
    connect(m_workdir, &QLineEdit::textEdited, &model, &CommandInspectorModel::setRunbookWorkingDirectory);
    connect(m_reset, &QToolButton::clicked, &model, &CommandInspectorModel::resetReplayVariables);
    connect(&model, &CommandInspectorModel::stateChanged, this, &RunbookReplayVariablesBox::refresh);
    connect(&model, &CommandInspectorModel::contentChanged, this, &RunbookReplayVariablesBox::refresh);
    // Returns at once here, since the box is not yet visible; the first real fill comes from
    // showEvent().
    refresh();
}

// The reset button gets its symbol only here, so the owner has to call this once after
// construction.
void RunbookReplayVariablesBox::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    m_reset->setIcon(Icons::icon(QStringLiteral("arrow.counterclockwise"), TerminalSkinPalette::secondaryText(skin)));
    update();
}

// Pulls the model's values into the fields. isVisible() is also false while a parent is hidden,
// which spares the model from working out the defaults line for a box nobody sees.
void RunbookReplayVariablesBox::refresh()
{
    if (!m_model || !isVisible())
        return;
    // setText() moves the cursor to the end and drops the undo history. An edit comes straight
    // back here through the model's signals, so an unchanged text must be left alone, or typing in
    // the middle of a path would make the cursor jump.
    if (m_home->text() != m_model->runbookHomePath())
        m_home->setText(m_model->runbookHomePath());
    if (m_workdir->text() != m_model->runbookWorkingDirectory())
        m_workdir->setText(m_model->runbookWorkingDirectory());
    const QString defaults = m_model->replayDefaultsLine();
    m_defaults->setFullText(defaults);
    m_defaults->setToolTip(OutsideText::toolTip(defaults));
}

// Qt marks the widget visible before it sends this event, so refresh() gets past its visibility
// check.
void RunbookReplayVariablesBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void RunbookReplayVariablesBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    QColor fill = TerminalSkin::controlFill(m_skin);
    // Scales the skin's own alpha instead of replacing it: a fill with alpha 0.5 is painted at
    // 0.36.
    fill.setAlphaF(fill.alphaF() * 0.72f);
    painter.fillPath(plate, fill);
}

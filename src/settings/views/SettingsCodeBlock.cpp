/*
 * Lays a copy button over a code box and confirms each copy for a short time. m_copied decides how
 * the button looks and applyState() redraws it, so a skin change during the confirmation keeps the
 * check mark. Each copy makes a new token, and a timer may end the confirmation only if its token
 * is still the current one.
 */
#include "settings/views/SettingsCodeBlock.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TextStyle.h"
#include "settings/views/SettingsCodeBox.h"
#include "settings/views/SettingsLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>

SettingsCodeBlock::SettingsCodeBlock(const QString &text, TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_text(text)
    , m_box(new SettingsCodeBox(text, preferences))
    , m_button(new QToolButton)
{
    // The trailing margin keeps the button off the text.
    m_box->setContentsMargins(10, 10, 10 + 64, 10);
    m_button->setAutoRaise(true);
    m_button->setCursor(Qt::PointingHandCursor);
    // The button can be reached with Tab, but a click does not take the focus.
    m_button->setFocusPolicy(Qt::TabFocus);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setFont(TextStyles::font(TextStyle::caption2));
    m_button->setToolTip(L10n::string(QStringLiteral("action.copy")));
    m_button->setAccessibleName(L10n::string(QStringLiteral("action.copy")));
    auto *corner = new QWidget;
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(4, 4, 4, 4);
    cornerLayout->addWidget(m_button);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box, 0, 0);
    // Both widgets share one grid cell. The corner is added last, so it lies above the box, and
    // its alignment keeps it at its own size instead of covering the text.
    layout->addWidget(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
    connect(m_button, &QToolButton::clicked, this, &SettingsCodeBlock::copyToPasteboard);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SettingsCodeBlock::applyState);
    applyState();
}

void SettingsCodeBlock::copyToPasteboard()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_text);
    const QUuid token = QUuid::createUuid();
    m_copyResetToken = token;
    m_copied = true;
    applyState();
    // Presses at 0 and 1000 ms start two timers. The one at 1600 ms finds a newer token and does
    // nothing; the one at 2600 ms ends the confirmation. With `this` as context, no timer fires
    // after the block is destroyed.
    QTimer::singleShot(confirmationMilliseconds, this, [this, token] { resetCopiedState(token); });
}

void SettingsCodeBlock::resetCopiedState(const QUuid &token)
{
    if (token != m_copyResetToken)
        return;
    m_copied = false;
    applyState();
}

void SettingsCodeBlock::applyState()
{
    const SettingsLabel::Tone tone = m_copied ? SettingsLabel::Tone::success : SettingsLabel::Tone::secondary;
    const QColor color = SettingsLabel::color(tone, m_preferences);
    m_button->setIcon(Icons::icon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), color));
    m_button->setText(m_copied ? L10n::string(QStringLiteral("action.copied")) : QString());
    m_button->setToolButtonStyle(m_copied ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    QPalette palette = m_button->palette();
    palette.setColor(QPalette::ButtonText, color);
    m_button->setPalette(palette);
}

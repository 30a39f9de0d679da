/*
 * Shows one notice at a time and takes it away again. showAlert stores it in m_alert, colours it
 * through setSkin, fades the opacity effect up and starts the timer; the timeout runs dismiss,
 * which empties m_alert and fades down, and the end of that fade hides the widget. Painting, the
 * symbol and the hiding all go by m_alert, not by whether the widget is visible.
 */
#include "sidebar/views/SidebarAlertStrip.h"

#include "platform/Icons.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr double cornerRadius = 8.0;
constexpr int barWidth = 3;
constexpr int symbolSide = 12;

// Replaces the colour's own alpha rather than scaling it.
QColor tinted(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The strip's fill: a faint tint of its tone.
QColor fillOf(const QColor &tone, TerminalVisualSkin skin) { return tinted(tone, TerminalSkin::isDark(skin) ? 0.20 : 0.11); }

}  // namespace

SidebarAlertStrip::SidebarAlertStrip(TerminalVisualSkin skin, QWidget *parent)
    : QWidget(parent)
    , m_skin(skin)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The left margin comes to 8 + 3 + 7 = 18 px: a gap, the bar, a gap. paintEvent draws the bar
    // at x = 8 with the same width, so the two change together.
    auto *row = new QHBoxLayout(this);
    // The tone bar is painted in the left margin, as tall as the row.
    row->setContentsMargins(8 + barWidth + 7, 6, 8, 6);
    row->setSpacing(7);
    m_symbol = new QLabel;
    // One pixel taller than the symbol: with the bottom alignment, a 12 px picture in a 13 px
    // label sits one pixel lower.
    m_symbol->setFixedSize(symbolSide, symbolSide + 1);
    m_symbol->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("alertMessage"));
    // Markup in a message is shown as typed, not interpreted.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_message, 1, Qt::AlignTop);

    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0.0);
    setGraphicsEffect(m_opacity);
    m_fade = new QVariantAnimation(this);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_opacity->setOpacity(value.toDouble()); });
    // Both fades end here. After a fade-in m_alert is set and the strip stays; after a fade-out it
    // is empty and the strip gives up its place in the layout.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_alert)
            hide();
    });

    m_dismissTimer.setSingleShot(true);
    m_dismissTimer.setTimerType(Qt::PreciseTimer);
    m_dismissTimer.setInterval(dismissDelay);
    connect(&m_dismissTimer, &QTimer::timeout, this, &SidebarAlertStrip::dismiss);
    hide();
}

void SidebarAlertStrip::showAlert(const QString &message, SidebarAlertTone tone)
{
    // A pending dismissal belongs to the older notice: it must never clear this one.
    m_dismissTimer.stop();
    m_alert = SidebarStatusAlert{message, tone};
    m_message->setText(message);
    // Must follow the assignment to m_alert, because setSkin draws the symbol from the stored tone
    // and skips it when there is none.
    setSkin(m_skin);
    show();
    fade(1.0, std::chrono::milliseconds(150));
    // The time runs from the start of the fade-in, so a notice is at full strength for about 4850
    // of the 5000 ms.
    m_dismissTimer.start();
    emit alertChanged();
}

void SidebarAlertStrip::dismiss()
{
    m_alert.reset();
    fade(0.0, std::chrono::milliseconds(250));
    emit alertChanged();
}

void SidebarAlertStrip::fade(double to, std::chrono::milliseconds duration)
{
    // Starting from the present opacity keeps an interrupted fade smooth: a notice that arrives
    // when a fade-out has reached 0.4 rises from 0.4, without a jump to 0.
    m_fade->stop();
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(to);
    m_fade->setDuration(int(duration.count()));
    m_fade->start();
}

void SidebarAlertStrip::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, TerminalSkinPalette::text(skin));
    m_message->setPalette(palette);
    if (m_alert) {
        // The symbol in the tone, as dark or light as it takes to read on the strip's tint.
        const QColor tone = SidebarAlertTones::color(m_alert->tone);
        const QColor color = TerminalSkinPalette::readable(skin, tone, fillOf(tone, skin));
        m_symbol->setPixmap(Icons::icon(SidebarAlertTones::symbolName(m_alert->tone), color).pixmap(QSize(symbolSide, symbolSide)));
    }
    update();
}

void SidebarAlertStrip::paintEvent(QPaintEvent *)
{
    if (!m_alert)
        return;
    const bool dark = TerminalSkin::isDark(m_skin);
    const QColor color = SidebarAlertTones::color(m_alert->tone);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half pixel inset centres the 1 px border on whole pixels and keeps it inside the widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.setClipPath(outline);
    painter.fillPath(outline, fillOf(color, m_skin));
    const QMargins margins = layout()->contentsMargins();
    QPainterPath bar;
    bar.addRoundedRect(QRectF(8, margins.top(), barWidth, height() - margins.top() - margins.bottom()), 1.5, 1.5);
    painter.fillPath(bar, color);
    // The border straddles the outline, so the clip would cut off its outer half.
    painter.setClipping(false);
    painter.setPen(QPen(tinted(color, dark ? 0.46 : 0.28), 1.0));
    painter.drawPath(outline);
}

/*
 * Stacks a clickable header over a content area and folds that area by animating its maximum
 * height. setExpanded records the new state before it starts the slide, and the slide's end reads
 * that state to decide whether the content stays or is hidden. The same state sets how strongly
 * the plate behind both is painted.
 */
#include "sidebar/views/SidebarSection.h"

#include "preferences/views/RoundedPanel.h"
#include "sidebar/views/SidebarSectionHeader.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr double sectionCornerRadius = 8.0;

// Scales the alpha the colour already has: 0.5 at an opacity of 0.72 becomes 0.36.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace

SidebarSection::SidebarSection(const QString &title, const QString &systemImage, TerminalVisualSkin skin,
                               bool isExpanded, QWidget *parent)
    : QWidget(parent)
    , m_skin(skin)
    , m_expanded(isExpanded)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(7);
    m_header = new SidebarSectionHeader(title, systemImage, skin);
    m_header->setExpanded(isExpanded);
    column->addWidget(m_header);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("sidebarSectionContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(7);
    m_content->setVisible(isExpanded);
    column->addWidget(m_content);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // The content slides in from under the header: its height grows from nothing to what it
    // needs, then the cap is lifted so it follows its own changes again.
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(animationMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_content->setMaximumHeight(value.toInt()); });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        // The cap is lifted in both cases, since one left at 0 would outlast the hiding. Hidden
        // content also frees the column's spacing.
        if (m_expanded) {
            m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            m_content->hide();
            m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    });
    connect(m_header, &QAbstractButton::clicked, this, &SidebarSection::toggle);
}

bool SidebarSection::isAnimating() const { return m_slide->state() == QAbstractAnimation::Running; }

void SidebarSection::setExpanded(bool expanded)
{
    // An unchanged state starts no slide and sends no signal.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_header->setExpanded(expanded);
    // A slide turned round midway goes on from where it is: content caught at 60 px while closing
    // opens again from 60. Hidden content counts as 0, whatever height it last had.
    const int current = m_content->isVisible() ? m_content->height() : 0;
    m_slide->stop();
    if (expanded) {
        // The cap comes before show, or the content could appear at full height before the first
        // step of the slide.
        m_content->setMaximumHeight(current);
        m_content->show();
        m_slide->setStartValue(current);
        // At least 1, even when the content reports no height or an invalid one.
        m_slide->setEndValue(std::max(1, m_content->sizeHint().height()));
    } else {
        m_slide->setStartValue(current);
        m_slide->setEndValue(0);
    }
    m_slide->start();
    update();
    // Sent as the slide starts, so a listener that needs the final height has to wait until
    // isAnimating turns false.
    emit expandedChanged(expanded);
}

void SidebarSection::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    m_header->setSkin(skin);
    update();
}

void SidebarSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A collapsed section has a fainter fill and border than an open one.
    RoundedPanel::paintPlate(painter, rect(), sectionCornerRadius,
                             withOpacity(TerminalSkin::controlFill(m_skin), m_expanded ? 0.72 : 0.42),
                             withOpacity(TerminalSkin::hairline(m_skin), m_expanded ? 0.82 : 0.48));
}

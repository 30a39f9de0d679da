#include "ai/views/AIProviderChoiceView.h"

#include "platform/Icons.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int padding = 10;
constexpr int spacing = 8;
constexpr int symbolSide = 18;

}  // namespace

AIProviderChoiceView::AIProviderChoiceView(AIProviderKind provider, TerminalVisualSkin skin, QWidget *parent)
    : QAbstractButton(parent)
    , m_provider(provider)
    , m_skin(skin)
{
    setObjectName(QStringLiteral("AIProviderChoiceView"));
    setText(localizedName(provider));
    setToolTip(localizedSummary(provider));
    setAccessibleName(localizedName(provider));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AIProviderChoiceView::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void AIProviderChoiceView::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    update();
}

QString AIProviderChoiceView::symbolName(AIProviderKind provider)
{
    switch (provider) {
    case AIProviderKind::openAI: return QStringLiteral("circle.hexagongrid");
    case AIProviderKind::anthropic: return QStringLiteral("text.alignleft");
    case AIProviderKind::google: return QStringLiteral("sparkle.magnifyingglass");
    case AIProviderKind::azureOpenAI: return QStringLiteral("cloud");
    case AIProviderKind::openRouter: return QStringLiteral("arrow.triangle.branch");
    case AIProviderKind::halvon: return QStringLiteral("globe.asia.australia");
    case AIProviderKind::ollama: return QStringLiteral("desktopcomputer");
    case AIProviderKind::llamaServer: return QStringLiteral("server.rack");
    case AIProviderKind::custom: return QStringLiteral("slider.horizontal.3");
    }
    return {};
}

QSize AIProviderChoiceView::sizeHint() const { return {minimumTileWidth, minimumTileHeight}; }

QSize AIProviderChoiceView::minimumSizeHint() const { return {minimumTileWidth, minimumTileHeight}; }

void AIProviderChoiceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor accent = TerminalSkin::accent(m_skin);
    QColor outline = TerminalSkin::hairline(m_skin);
    if (m_selected) {
        outline = accent;
        outline.setAlphaF(0.55);
    }
    const QColor fill = m_selected ? TerminalSkin::selectionFill(m_skin) : TerminalSkin::controlFill(m_skin);
    RoundedPanel::paintPlate(painter, rect(), 8, TerminalSkinPalette::opaque(m_skin, fill), outline);

    const QRect content = rect().adjusted(padding, padding, -padding, -padding);
    painter.drawPixmap(content.left(), content.top(),
                       Icons::icon(symbolName(m_provider), accent).pixmap(symbolSide, symbolSide));
    if (m_selected)
        painter.drawPixmap(content.right() - symbolSide + 1, content.top(),
                           Icons::icon(QStringLiteral("checkmark.circle.fill"), accent).pixmap(symbolSide, symbolSide));

    int y = content.top() + symbolSide + spacing;
    const QFont nameFont = TextStyles::font(TextStyle::subheadline, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(TerminalSkinPalette::text(m_skin));
    const QFontMetrics nameMetrics(nameFont);
    painter.drawText(QRect(content.left(), y, content.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(localizedName(m_provider), Qt::ElideRight, content.width()));
    y += nameMetrics.height() + spacing;

    // The summary on at most two lines, the second shortened.
    const QFont summaryFont = TextStyles::font(TextStyle::caption);
    const QFontMetrics summaryMetrics(summaryFont);
    painter.setFont(summaryFont);
    painter.setPen(TerminalSkinPalette::secondaryText(m_skin));
    QTextLayout layout(localizedSummary(m_provider), summaryFont);
    layout.beginLayout();
    for (int lineNumber = 0; lineNumber < 2; ++lineNumber) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(content.width());
        const QString rest = localizedSummary(m_provider).mid(line.textStart());
        const bool last = lineNumber == 1;
        const QString text = last ? summaryMetrics.elidedText(rest, Qt::ElideRight, content.width())
                                  : rest.left(line.textLength());
        painter.drawText(QRect(content.left(), y, content.width(), summaryMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        y += summaryMetrics.lineSpacing();
    }
    layout.endLayout();
}

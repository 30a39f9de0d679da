/*
 * Draws a provider as a selectable tile: symbol, name and at most two lines of summary on a
 * rounded plate. Provider, skin and selection are the whole state; the setters store a value and
 * ask for a repaint, and paintEvent works everything out afresh from them. The summary is wrapped
 * by shownSummary with the same font and width that paintEvent draws with, so each line it returns
 * fits its place.
 */
#include "ai/views/AIProviderChoiceView.h"

#include "platform/Icons.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QPainter>
#include <QTextLayout>

namespace {

// The padding is used by both textWidth and paintEvent, which keeps measuring and drawing in step.
constexpr int padding = 10;
constexpr int spacing = 8;
constexpr int symbolSide = 18;
constexpr int summaryLineCount = 2;

}  // namespace

// The name is also set as the button's text and accessible name, though paintEvent draws it from
// the provider and not from text().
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

// Changes the look only and emits nothing. An unchanged value returns early and saves a repaint.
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
    // Without a default case a compiler can warn about an enumerator that is not listed; such a
    // value would end here with an empty name.
    return {};
}

QFont AIProviderChoiceView::summaryFont() const { return TextStyles::font(TextStyle::caption); }

// The width inside the padding: a tile 200 wide leaves 180 for text.
int AIProviderChoiceView::textWidth() const { return width() - 2 * padding; }

// Wraps the summary at word ends and returns up to two lines, the last one ending in an ellipsis
// if text was left over. An empty summary gives an empty list.
QStringList AIProviderChoiceView::shownSummary() const
{
    const QString summary = localizedSummary(m_provider);
    const int width = textWidth();
    QTextLayout layout(summary, summaryFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    int end = 0;
    layout.beginLayout();
    // A third line may be created before the size test stops the loop. It is neither added nor
    // counted, so end stays just behind the second line.
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < summaryLineCount;
         line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(summary.mid(line.textStart(), line.textLength()).trimmed());
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Only blanks remaining after the last shown line means that nothing was cut, so no ellipsis
    // is needed.
    if (lines.isEmpty() || summary.mid(end).trimmed().isEmpty())
        return lines;
    // Shortened by whole words, never inside one: the tooltip holds the whole summary.
    const QString ellipsis(QChar(0x2026));
    const QFontMetrics metrics(summaryFont());
    QString last = lines.last();
    // Drops the last word until the ellipsis fits too: "runs on your" becomes "runs on", then
    // "runs". A single word that is too wide leaves an empty string, so the line shows the
    // ellipsis alone and the loop ends.
    while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) {
        const qsizetype space = last.lastIndexOf(QLatin1Char(' '));
        last = space < 0 ? QString() : last.left(space).trimmed();
    }
    lines.last() = last + ellipsis;
    return lines;
}

QSize AIProviderChoiceView::sizeHint() const { return {minimumTileWidth, minimumTileHeight}; }

QSize AIProviderChoiceView::minimumSizeHint() const { return {minimumTileWidth, minimumTileHeight}; }

// Paints from back to front, then downwards: plate, symbols, name, summary. The y position moves
// on by each part's height plus the spacing.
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
    // QRect::right() is the last pixel inside, hence the + 1: with content from 10 to 189 the mark
    // starts at 172 and ends flush at 189.
    if (m_selected)
        painter.drawPixmap(content.right() - symbolSide + 1, content.top(),
                           Icons::icon(QStringLiteral("checkmark.circle.fill"), accent).pixmap(symbolSide, symbolSide));

    // With the tile's top at 0 the name starts at 10 + 18 + 8 = 36.
    int y = content.top() + symbolSide + spacing;
    const QFont nameFont = TextStyles::font(TextStyle::subheadline, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(TerminalSkinPalette::text(m_skin));
    const QFontMetrics nameMetrics(nameFont);
    // The name stays on one line and is shortened by characters, unlike the summary, which is cut
    // at whole words.
    painter.drawText(QRect(content.left(), y, content.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(localizedName(m_provider), Qt::ElideRight, content.width()));
    y += nameMetrics.height() + spacing;

    painter.setFont(summaryFont());
    painter.setPen(TerminalSkinPalette::secondaryText(m_skin));
    const QFontMetrics summaryMetrics(summaryFont());
    // The lines are already wrapped and shortened, so each is drawn as it is, one line spacing
    // below the last.
    for (const QString &line : shownSummary()) {
        painter.drawText(QRect(content.left(), y, content.width(), summaryMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += summaryMetrics.lineSpacing();
    }
}

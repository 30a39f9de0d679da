#include "sidebar/views/ClampedLabel.h"

#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

ClampedLabel::ClampedLabel(int maximumLines, QWidget *parent)
    : QLabel(parent)
    , m_maximumLines(std::max(1, maximumLines))
{
    setTextFormat(Qt::PlainText);
    // The lines are broken here, where the limit is known; the label only shows them.
    setWordWrap(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ClampedLabel::setFullText(const QString &text)
{
    if (text == m_fullText && m_laidOutWidth == contentsRect().width())
        return;
    m_fullText = text;
    m_laidOutWidth = -1;
    refresh();
    updateGeometry();
}

std::pair<QString, int> ClampedLabel::clamped(int width) const
{
    return clampedText(m_fullText, font(), width, m_maximumLines);
}

std::pair<QString, int> ClampedLabel::clampedText(const QString &fullText, const QFont &font, int width, int maximumLines)
{
    if (fullText.isEmpty() || width <= 0)
        return {fullText, fullText.isEmpty() ? 0 : 1};
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QString shown;
    int lines = 0;
    // Line ends at the very end show nothing, so they never make the last line end in "…".
    QString text = fullText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // Paragraph by paragraph, so the layout never sees more text than the lines it may show.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size() && lines < maximumLines; ++p) {
        QTextLayout layout(paragraphs.at(p), font);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList taken;
        bool more = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (lines == maximumLines) {
                more = true;
                break;
            }
            line.setLineWidth(width);
            taken.append(paragraphs.at(p).mid(line.textStart(), line.textLength()));
            ++lines;
        }
        layout.endLayout();
        if (taken.isEmpty())
            ++lines;  // an empty paragraph is an empty line
        const bool lastShown = lines == maximumLines && (more || p + 1 < paragraphs.size());
        if (lastShown && !taken.isEmpty())
            taken.last() = QFontMetrics(font).elidedText(taken.last() + QChar(0x2026), Qt::ElideRight, width);
        if (p > 0)
            shown.append(QLatin1Char('\n'));
        shown.append(taken.join(QLatin1Char('\n')));
    }
    return {shown, std::max(lines, 1)};
}

int ClampedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return shownHeight(clamped(width - margins.left() - margins.right()).first) + margins.top() + margins.bottom();
}

int ClampedLabel::shownHeight(const QString &shown) const
{
    // Measured as the label lays its text out: whole lines of the font's unrounded height,
    // taller than the rounded line spacing, so that the last line keeps what is drawn below
    // its baseline (an underscore sits there).
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font());
    document.setPlainText(shown);
    return qCeil(document.size().height());
}

QSize ClampedLabel::sizeHint() const
{
    const int width = std::clamp(QLabel::sizeHint().width(), 40, 320);
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const { return {20, shownHeight(QString())}; }

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void ClampedLabel::refresh()
{
    const int width = contentsRect().width();
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;
    setText(clamped(width).first);
}

#include "sidebar/views/ClampedLabel.h"

#include <QFontMetrics>
#include <QTextLayout>

ClampedLabel::ClampedLabel(int maximumLines, QWidget *parent)
    : QLabel(parent)
    , m_maximumLines(maximumLines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ClampedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    refresh();
}

QStringList ClampedLabel::layOut(int width) const
{
    const QFontMetrics metrics(font());
    const int limit = qMax(width, 1);
    QStringList lines;
    bool cut = false;
    const QStringList paragraphs = m_fullText.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size() && !cut; ++p) {
        QTextLayout layout(paragraphs[p], font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(limit);
            if (lines.size() == m_maximumLines) {
                cut = true;
                break;
            }
            lines.append(paragraphs[p].mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (lines.size() == m_maximumLines && p + 1 < paragraphs.size())
            cut = true;
    }
    if (cut && !lines.isEmpty())
        lines.last() = metrics.elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, limit);
    return lines;
}

void ClampedLabel::refresh()
{
    m_shownLines = layOut(contentsRect().width() > 0 ? contentsRect().width() : 280);
    setText(m_shownLines.join(QLatin1Char('\n')));
    updateGeometry();
}

int ClampedLabel::heightForWidth(int width) const
{
    const int lines = qMax<qsizetype>(1, layOut(width).size());
    return QFontMetrics(font()).lineSpacing() * lines + contentsMargins().top() + contentsMargins().bottom();
}

QSize ClampedLabel::sizeHint() const
{
    return QSize(QLabel::sizeHint().width(), heightForWidth(contentsRect().width() > 0 ? contentsRect().width() : 280));
}

QSize ClampedLabel::minimumSizeHint() const { return QSize(0, QFontMetrics(font()).lineSpacing()); }

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    const QStringList lines = layOut(contentsRect().width());
    if (lines != m_shownLines) {
        m_shownLines = lines;
        setText(lines.join(QLatin1Char('\n')));
        updateGeometry();
    }
}

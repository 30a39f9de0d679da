/*
 * Draws a selectable tile coloured from its own skin, not from the one in use. The preferences
 * hold the choice: a click only writes the skin there, and skinChanged then makes each tile
 * compare itself with the stored skin and set its selection, check mark and border. The tile that
 * loses the choice is thus updated the same way as the one that gains it. The swatch strip paints
 * from a colour table it takes at construction.
 */
#include "settings/views/SkinChoiceView.h"

#include "platform/Icons.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <array>

namespace {

// The skin's sixteen terminal colours in two rows of eight.
class SkinSwatches : public QWidget
{
public:
    explicit SkinSwatches(TerminalVisualSkin skin) : m_colors(TerminalSkin::ansiPreviewColors(skin))
    {
        // 22 pixels: 2 above, two rows of 9 and the gap of 2 between them. The offsets in
        // paintEvent rely on the same numbers, so change both together.
        setFixedHeight(2 + 9 * 2 + 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr int columns = 8;
        constexpr qreal gap = 2;
        const qreal width = (this->width() - gap * (columns - 1)) / columns;
        for (int index = 0; index < int(m_colors.size()); ++index) {
            // The remainder picks the column and the whole quotient the row. In a strip 174 wide a
            // cell is (174 - 14) / 8 = 20 wide, so colour 10 lies in column 2, row 1, at x = 2 *
            // 22 = 44 and y = 2 + 11 = 13.
            const QRectF cell(index % columns * (width + gap), 2 + index / columns * (9 + gap), width, 9);
            QPainterPath swatch;
            swatch.addRoundedRect(cell, 2, 2);
            painter.fillPath(swatch, m_colors[size_t(index)]);
        }
    }

private:
    std::array<QColor, 16> m_colors;
};

QLabel *textIn(const QString &text, TextStyle style, QFont::Weight weight, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    // Inside a button a label would take the button's text role.
    label->setForegroundRole(QPalette::WindowText);
    label->setFont(TextStyles::font(style, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

SkinChoiceView::SkinChoiceView(TerminalVisualSkin skin, TerminalPreferences &preferences, QWidget *parent)
    : ChoiceTile(120, parent)
    , m_skin(skin)
    , m_preferences(preferences)
    , m_checkMark(new QLabel)
{
    setObjectName(rawValue(skin));
    setAccessibleName(TerminalSkin::localizedName(skin));
    // The tile shows its skin's selection tint when chosen, and the accent must read on it.
    const QColor accent = TerminalSkinPalette::readable(skin, TerminalSkin::accent(skin), TerminalSkin::selectionFill(skin));
    const QColor ink = TerminalSkin::terminalForeground(skin);
    auto *header = new QHBoxLayout;
    auto *symbol = new QLabel;
    symbol->setPixmap(Icons::icon(TerminalSkin::symbolName(skin), accent).pixmap(QSize(16, 16), devicePixelRatioF()));
    m_checkMark->setPixmap(Icons::icon(QStringLiteral("checkmark.circle.fill"), accent).pixmap(QSize(16, 16), devicePixelRatioF()));
    header->addWidget(symbol);
    header->addStretch(1);
    header->addWidget(m_checkMark);
    column()->addLayout(header);
    column()->addWidget(textIn(TerminalSkin::localizedName(skin), TextStyle::subheadline, QFont::DemiBold, ink));
    QLabel *summary = textIn(TerminalSkin::localizedSummary(skin), TextStyle::caption, QFont::Normal, ink);
    summary->setWordWrap(true);
    // Room for two lines of text; a longer summary is cut off instead of stretching the tile.
    summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2);
    column()->addWidget(summary);
    column()->addWidget(new SkinSwatches(skin));
    column()->addStretch(1);

    setColors({TerminalSkin::terminalBackground(skin), TerminalSkin::selectionFill(skin), QColor()});
    connect(this, &QAbstractButton::clicked, this, [this] { m_preferences.setSkin(m_skin); });
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SkinChoiceView::refresh);
    refresh();
}

// isHidden tells only whether the mark itself was hidden, so the answer holds while the page or
// window is not on screen; isVisible would be false then.
bool SkinChoiceView::showsCheckMark() const { return !m_checkMark->isHidden(); }

void SkinChoiceView::refresh()
{
    const bool selected = m_preferences.skin() == m_skin;
    setSelected(selected);
    m_checkMark->setVisible(selected);
    QColor border = selected ? TerminalSkin::accent(m_skin) : TerminalSkin::hairline(m_skin);
    // The accent border of the chosen tile is softened to 55 % opacity; the hairline of the others
    // keeps its own.
    if (selected)
        border.setAlphaF(0.55f);
    setColors({TerminalSkin::terminalBackground(m_skin), TerminalSkin::selectionFill(m_skin), border});
}

/*
 * Builds one icon tile and repaints it from the preferences. A click only writes the choice to the
 * preferences; the check mark, colours and preview change in refresh(), which runs once at
 * construction and again on each appIconChanged or skinChanged signal. The tile therefore keeps no
 * selection of its own that could drift from the stored choice.
 */
#include "settings/views/AppIconChoiceView.h"

#include "platform/Icons.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The picture scaled to the preview's side with rounded corners (radius 12), or a rounded
// square in the skin's control fill with the "app" symbol when the picture is missing.
QPixmap previewPixmap(const std::optional<QIcon> &image, TerminalVisualSkin skin, qreal ratio)
{
    const int side = AppIconChoiceView::previewSide;
    // The pixmap is allocated in device pixels but painted in logical ones: at ratio 2 it is 108
    // pixels wide, while the drawing below still uses 0 to 54.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, side, side), 12, 12);
    // The clip rounds the corners of the picture, which drawPixmap would otherwise paint square.
    painter.setClipPath(shape);
    if (image) {
        painter.drawPixmap(QRect(0, 0, side, side), image->pixmap(QSize(side, side), ratio));
    } else {
        painter.fillPath(shape, TerminalSkin::controlFill(skin));
        const QIcon symbol = Icons::icon(QStringLiteral("app"), TerminalSkinPalette::secondaryText(skin));
        // Centres the 24-wide symbol: 54 / 2 - 12 = 15, which leaves 15 on each side.
        painter.drawPixmap(QRect(side / 2 - 12, side / 2 - 12, 24, 24), symbol.pixmap(QSize(24, 24), ratio));
    }
    return pixmap;
}

}  // namespace

AppIconChoiceView::AppIconChoiceView(AppIconChoice choice, TerminalPreferences &preferences, QWidget *parent)
    : ChoiceTile(128, parent)
    , m_choice(choice)
    , m_preferences(preferences)
    , m_preview(new QLabel)
    , m_checkMark(new QLabel)
{
    setObjectName(rawValue(choice));
    setAccessibleName(localizedName(choice));
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_preview->setFixedSize(previewSide, previewSide);
    header->addWidget(m_preview, 0, Qt::AlignTop);
    header->addStretch(1);
    header->addWidget(m_checkMark, 0, Qt::AlignTop);
    column()->addLayout(header);
    auto *name = new QLabel(localizedName(choice));
    name->setFont(TextStyles::font(TextStyle::subheadline, QFont::DemiBold));
    auto *summary = new QLabel(localizedSummary(choice));
    summary->setFont(TextStyles::font(TextStyle::caption));
    summary->setWordWrap(true);
    // Caps the wrapped summary at two lines of its own font, so the font has to be set before
    // this.
    summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2);
    for (QLabel *label : {name, summary}) {
        label->setTextFormat(Qt::PlainText);
        // Inside a button a label would take the button's text role.
        label->setForegroundRole(QPalette::WindowText);
        column()->addWidget(label);
        // The name goes in first and the summary second; refresh() picks their colours by this
        // index.
        m_texts.append(label);
    }
    column()->addStretch(1);
    connect(this, &QAbstractButton::clicked, this, [this] { m_preferences.setAppIcon(m_choice); });
    connect(&preferences, &TerminalPreferences::appIconChanged, this, &AppIconChoiceView::refresh);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &AppIconChoiceView::refresh);
    refresh();
}

// isHidden() reports the explicit hide state, so the answer is right even before the window is
// shown, when isVisible() would be false.
bool AppIconChoiceView::showsCheckMark() const { return !m_checkMark->isHidden(); }

void AppIconChoiceView::refresh()
{
    const TerminalVisualSkin skin = m_preferences.skin();
    const bool selected = m_preferences.appIcon() == m_choice;
    const std::optional<QIcon> image = previewImage(m_choice);
    m_placeholder = !image;
    m_preview->setPixmap(previewPixmap(image, skin, devicePixelRatioF()));
    m_checkMark->setPixmap(Icons::icon(QStringLiteral("checkmark.circle.fill"), TerminalSkin::accent(skin))
                               .pixmap(QSize(16, 16), devicePixelRatioF()));
    m_checkMark->setVisible(selected);
    // One ink per label, in the order of m_texts; a third label would need a third entry here.
    const QList<QColor> inks{TerminalSkinPalette::text(skin), TerminalSkinPalette::secondaryText(skin)};
    for (qsizetype index = 0; index < m_texts.size(); ++index) {
        QPalette palette = m_texts[index]->palette();
        palette.setColor(QPalette::WindowText, inks.at(index));
        m_texts[index]->setPalette(palette);
    }
    setSelected(selected);
    QColor border = selected ? TerminalSkin::accent(skin) : TerminalSkin::hairline(skin);
    if (selected)
        border.setAlphaF(0.55f);
    // The middle colour is the overlay. It is left invalid, so ChoiceTile::paintEvent skips it and
    // the selection shows through the background and border instead.
    setColors({selected ? TerminalSkin::selectionFill(skin) : TerminalSkin::controlFill(skin), QColor(), border});
}

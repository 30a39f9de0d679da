/*
 * Paints a rounded, tinted plate and stacks rows on it in one vertical layout. Rows come from
 * addFinding() or are put straight into rows(); clear() empties the layout so that it can be
 * filled again.
 */
#include "sidebar/views/SSHProfileEditorPanel.h"

#include "platform/Icons.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SSHProfileEditorPanel::SSHProfileEditorPanel(const QColor &tint, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(9, 7, 9, 7);
    m_rows->setSpacing(spacing);
}

void SSHProfileEditorPanel::clear()
{
    // Taking an item out of the layout leaves its widget alive as a child of the panel, so the
    // widget needs its own deletion. deleteLater() postpones that until control is back in the
    // event loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *layout = item->layout())
            layout->deleteLater();
        delete item;
    }
}

void SSHProfileEditorPanel::addFinding(const QString &symbol, const QString &title, const QString &summary,
                                       const QColor &color)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::icon(symbol, color).pixmap(QSize(11, 11)));
    // Top alignment keeps the icon beside the title when the summary wraps onto several lines.
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Only the text colour is set here; the other palette roles are still inherited from the
    // parent.
    QPalette palette;
    palette.setColor(QPalette::WindowText, color);
    auto *heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    heading->setPalette(palette);
    auto *detail = new QLabel(summary);
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    detail->setFont(TextStyles::font(TextStyle::caption2));
    detail->setPalette(palette);
    texts->addWidget(heading);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    m_rows->addWidget(row);
}

void SSHProfileEditorPanel::paintEvent(QPaintEvent *)
{
    // A widget paints before its children, so the plate lies behind the rows.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(plate, m_tint);
}

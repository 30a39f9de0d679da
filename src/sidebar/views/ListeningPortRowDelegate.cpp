/*
 * Measures, lays out and paints a port's row directly from the model's list, and finds the tooltip
 * under the mouse. The view first asks sizeHint() for a height, then hands paint() and helpEvent()
 * a rectangle of that size, from which rowLayout() places the parts. Because both use rowLayout(),
 * tooltips appear where things are drawn. rowHeight() adds up the same pieces without building a
 * layout, so a change to one must be made in the other. Font measurements and symbol pixmaps are
 * kept between calls.
 */
#include "sidebar/views/ListeningPortRowDelegate.h"

#include "platform/L10n.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "records/TerminalPathText.h"
#include "sidebar/LocalListeningPortListModel.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/TaskPanelCard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

// These distances go into both the height sum and the placement of the parts, so changing one here
// keeps the two in step.
constexpr int portMargin = 9;
constexpr int portSpacing = 7;
constexpr int portHeadingSpacing = 8;
constexpr int portEndpointLines = 2;
constexpr int portFolderSymbol = 9;
constexpr int portFolderGap = 3;
constexpr int portButtonWidth = 24;
constexpr int portButtonHeight = 22;
constexpr int portButtonSymbol = 13;
constexpr int portButtonSpacing = 8;

// Measuring and drawing both take their fonts from these functions; a text drawn in another font
// than it was measured in would not fit its rectangle.
QFont portNumberFont() { return TextStyles::font(TextStyle::callout, QFont::DemiBold); }
QFont portServiceFont() { return TextStyles::monospacedFont(TextStyle::caption2, QFont::DemiBold); }
QFont portProcessFont() { return TextStyles::font(TextStyle::caption, QFont::DemiBold); }
QFont portSmallFont() { return TextStyles::font(TextStyle::caption2); }
QFont portEndpointFont() { return TextStyles::monospacedFont(TextStyle::caption2); }

// rowHeight() and rowLayout() must agree on whether there is a folder line, so both ask here. An
// unset value and an empty one both count as none.
bool portHasFolder(const LocalListeningPort &port) { return port.workingDirectory && !port.workingDirectory->isEmpty(); }
bool portHasService(const LocalListeningPort &port) { return port.serviceName && !port.serviceName->isEmpty(); }

// The heading's texts stand on one baseline; the service's chip reaches one point beyond its text.
std::pair<int, int> portHeadingAscentDescent()
{
    // Ascent and descent are maximised separately because the texts share a baseline. Fonts of 12
    // over 3 and 10 over 5 need 12 + 5 = 17 pixels, more than the 15 that either takes alone.
    int ascent = 0;
    int descent = 0;
    for (const QFont &font : {portNumberFont(), portProcessFont(), portSmallFont()}) {
        const QFontMetrics metrics(font);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    const QFontMetrics service(portServiceFont());
    return {std::max(ascent, service.ascent() + 1), std::max(descent, service.descent() + 1)};
}

// The address as it is shown at this width: one line when it fits, which is cheap to tell.
std::pair<QString, int> portShownEndpoint(const QString &endpoint, const QFontMetrics &metrics, int width)
{
    // The advance says nothing about line breaks, so a short text with a newline must still take
    // the slower path. The metrics passed in have to be those of portEndpointFont(), the font used
    // for clamping below.
    if (metrics.horizontalAdvance(endpoint) <= width && !endpoint.contains(QLatin1Char('\n')))
        return {endpoint, 1};
    return ClampedLabel::clampedText(endpoint, portEndpointFont(), width, portEndpointLines);
}

}  // namespace

// The model is held by reference and must outlive the delegate.
ListeningPortRowDelegate::ListeningPortRowDelegate(const LocalListeningPortListModel &model, TerminalVisualSkin skin,
                                                   QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_skin(skin)
{
}

// Only the colours depend on the skin, so the kept measurements stay valid; the view still has to
// be repainted by the caller.
void ListeningPortRowDelegate::setSkin(TerminalVisualSkin skin) { m_skin = skin; }

QString ListeningPortRowDelegate::buttonHelp(Button button)
{
    switch (button) {
    case Button::open: return L10n::string(QStringLiteral("task_panel.open_localhost"));
    case Button::copy: return L10n::string(QStringLiteral("task_panel.copy_endpoint"));
    case Button::kill: return L10n::string(QStringLiteral("task_panel.stage_kill"));
    }
    return {};
}

QRect ListeningPortRowDelegate::buttonRect(const RowLayout &layout, Button button)
{
    switch (button) {
    case Button::open: return layout.open;
    case Button::copy: return layout.copy;
    case Button::kill: return layout.kill;
    }
    return {};
}

const ListeningPortRowDelegate::Metrics &ListeningPortRowDelegate::metrics() const
{
    const QFont font = QApplication::font();
    // The measurements are made on first use and again when the application's font differs from
    // the one they were made with. The returned reference points into this cache, so such a
    // renewal changes what it refers to.
    if (!m_metrics || m_metrics->font != font) {
        const auto [ascent, descent] = portHeadingAscentDescent();
        m_metrics = Metrics{font, ascent, descent, QFontMetrics(portEndpointFont()).lineSpacing(),
                            std::max(portFolderSymbol, QFontMetrics(portSmallFont()).height()), QFontMetrics(portEndpointFont())};
    }
    return *m_metrics;
}

// With ascent 12, descent 4, an endpoint line of 13 and a folder line of 12, one endpoint line
// gives 9 + 16 + 7 + 13 + 7 = 52. The folder adds 12 + 7, making 71, and the buttons, lower margin
// and gap add 22 + 9 + 8, making 110. In rowLayout() the buttons of that row start at the same 71.
int ListeningPortRowDelegate::rowHeight(const LocalListeningPort &port, int width) const
{
    const Metrics &measured = metrics();
    // Taking off both margins gives the width of the content rectangle in rowLayout(). At any
    // other width the endpoint could break into a different number of lines than is drawn.
    const int lines = portShownEndpoint(port.endpoint, measured.endpoint, width - 2 * portMargin).second;
    int height = portMargin + measured.ascent + measured.descent + portSpacing + lines * measured.endpointLine + portSpacing;
    if (portHasFolder(port))
        height += measured.folderLine + portSpacing;
    return height + portButtonHeight + portMargin + rowGap;
}

QSize ListeningPortRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The endpoint may wrap, so the height depends on this width, and hints taken before a resize
    // may no longer fit.
    const int width = view ? view->viewport()->width() : option.rect.width();
    if (!index.isValid() || index.row() >= m_model.ports().size())
        return {width, 0};
    return {width, rowHeight(m_model.ports().at(index.row()), width)};
}

ListeningPortRowDelegate::RowLayout ListeningPortRowDelegate::rowLayout(const QRect &rowRect, const LocalListeningPort &port) const
{
    RowLayout layout;
    // The gap belongs to the row but not to the card, so it stays unpainted beneath the plate.
    layout.card = rowRect.adjusted(0, 0, 0, -rowGap);
    const QRect content = layout.card.adjusted(portMargin, portMargin, -portMargin, -portMargin);
    const Metrics &measured = metrics();
    const int ascent = measured.ascent;
    const int descent = measured.descent;
    layout.baseline = content.top() + ascent;
    // Each rectangle starts its own font's ascent above the common baseline, so larger and smaller
    // texts line up at their feet and not at their tops.
    const auto textRect = [&](const QFont &font, int left, int width) {
        const QFontMetrics metrics(font);
        return QRect(left, layout.baseline - metrics.ascent(), width, metrics.height());
    };

    layout.portText = QLatin1Char(':') + QString::number(port.port);
    int left = content.left();
    layout.port = textRect(portNumberFont(), left, QFontMetrics(portNumberFont()).horizontalAdvance(layout.portText));
    // QRect::right() is the last pixel inside, hence the + 1. A port text at 9 that is 40 wide
    // ends at 48, and the next part starts at 48 + 1 + 8 = 57.
    left = layout.port.right() + 1 + portHeadingSpacing;
    if (portHasService(port)) {
        layout.serviceText = *port.serviceName;
        const QFontMetrics metrics(portServiceFont());
        // The extra 10 is 5 pixels on either side of the text, matching the offset in paint(); the
        // extra 2 is one pixel above and one below, which the heading's ascent and descent allow
        // for.
        layout.service = QRect(left, layout.baseline - metrics.ascent() - 1, metrics.horizontalAdvance(layout.serviceText) + 10,
                               metrics.height() + 2);
        left = layout.service.right() + 1 + portHeadingSpacing;
    }
    layout.pidText = QStringLiteral("PID ") + QString::number(port.pid);
    const int pidWidth = QFontMetrics(portSmallFont()).horizontalAdvance(layout.pidText);
    // The pid is set against the right edge before the process is placed, because the process gets
    // what remains between them.
    layout.pid = textRect(portSmallFont(), content.right() + 1 - pidWidth, pidWidth);
    layout.processText = port.command.isEmpty() ? L10n::string(QStringLiteral("task_panel.unknown_process")) : port.command;
    // With left at 57 and the pid at 200, the process gets 200 - 8 - 57 = 135 pixels. In a very
    // narrow row the difference turns negative, and the width is held at 0.
    layout.process = textRect(portProcessFont(), left, std::max(0, layout.pid.left() - portHeadingSpacing - left));
    layout.shownProcess = QFontMetrics(portProcessFont()).elidedText(layout.processText, Qt::ElideRight, layout.process.width());

    int top = content.top() + ascent + descent + portSpacing;
    const auto [shown, lines] = portShownEndpoint(port.endpoint, measured.endpoint, content.width());
    layout.shownEndpoint = shown;
    layout.endpoint = QRect(content.left(), top, content.width(), lines * measured.endpointLine);
    top = layout.endpoint.bottom() + 1 + portSpacing;
    if (portHasFolder(port)) {
        layout.folderText = TerminalPathText::lastPathComponent(*port.workingDirectory);
        layout.folder = QRect(content.left(), top, content.width(), measured.folderLine);
        top = layout.folder.bottom() + 1 + portSpacing;
    }
    layout.open = QRect(content.left(), top, portButtonWidth, portButtonHeight);
    // Each button starts 24 + 8 = 32 pixels after the one before: with open at 9, copy is at 41
    // and kill at 73.
    layout.copy = layout.open.translated(portButtonWidth + portButtonSpacing, 0);
    layout.kill = layout.copy.translated(portButtonWidth + portButtonSpacing, 0);
    const int protocolWidth = QFontMetrics(portSmallFont()).horizontalAdvance(port.protocolName);
    layout.protocol = QRect(content.right() + 1 - protocolWidth, top, protocolWidth, portButtonHeight);
    return layout;
}

void ListeningPortRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The same test as in sizeHint(), where such a row gets no height; here it keeps at() within
    // the list.
    if (!index.isValid() || index.row() >= m_model.ports().size())
        return;
    const LocalListeningPort &port = m_model.ports().at(index.row());
    const RowLayout layout = rowLayout(option.rect, port);
    const QColor accent = TerminalSkin::accent(m_skin);
    const QColor ink = TerminalSkinPalette::text(m_skin);
    const QColor secondary = TerminalSkinPalette::secondaryText(m_skin);
    const qreal pixelRatio = painter->device()->devicePixelRatioF();
    // The view uses one painter for many rows, so the font, pen, brush and render hint set below
    // must be put back by the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    TaskPanelCard::paintPlate(*painter, layout.card, m_skin);

    painter->setFont(portNumberFont());
    painter->setPen(accent);
    // Given a point, drawText() takes its y as the baseline, so the heading uses layout.baseline
    // and not the top of the rectangles.
    painter->drawText(QPoint(layout.port.left(), layout.baseline), layout.portText);
    // rowLayout() fills serviceText only when there is a service, so the empty text doubles as the
    // sign that there is no chip. The accent pen set for the port number still applies to the
    // chip's text.
    if (!layout.serviceText.isEmpty()) {
        QPainterPath chip;
        chip.addRoundedRect(QRectF(layout.service), 4, 4);
        painter->fillPath(chip, SidebarStyle::withOpacity(accent, 0.12));
        painter->setFont(portServiceFont());
        painter->drawText(QPoint(layout.service.left() + 5, layout.baseline), layout.serviceText);
    }
    painter->setFont(portProcessFont());
    painter->setPen(ink);
    painter->drawText(QPoint(layout.process.left(), layout.baseline), layout.shownProcess);
    painter->setFont(portSmallFont());
    painter->setPen(secondary);
    painter->drawText(QPoint(layout.pid.left(), layout.baseline), layout.pidText);

    painter->setFont(portEndpointFont());
    // No wrapping flag is given, so the painter breaks lines only at newlines already in the text.
    // The pen is still the secondary colour set for the pid.
    painter->drawText(layout.endpoint, Qt::AlignLeft | Qt::AlignTop, layout.shownEndpoint);
    if (!layout.folderText.isEmpty()) {
        painter->drawPixmap(QRect(layout.folder.left(), layout.folder.center().y() - portFolderSymbol / 2, portFolderSymbol, portFolderSymbol),
                            m_symbols.pixmap(QStringLiteral("folder"), secondary, portFolderSymbol, pixelRatio));
        painter->setFont(portSmallFont());
        // The text begins 9 + 3 = 12 pixels in, past the symbol and its gap, and is shortened to
        // the width left after that.
        const QRect text = layout.folder.adjusted(portFolderSymbol + portFolderGap, 0, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(portSmallFont()).elidedText(layout.folderText, Qt::ElideRight, text.width()));
    }
    const std::pair<QRect, const char *> buttons[] = {
        {layout.open, "safari"}, {layout.copy, "doc.on.doc"}, {layout.kill, "xmark.octagon"}};
    for (const auto &[place, name] : buttons) {
        // The halves are whole numbers: a button from 9 to 32 has its centre at 20, so the 13
        // pixel icon covers 14 to 26, with 5 pixels free on the left and 6 on the right.
        const QRect icon(place.center().x() - portButtonSymbol / 2, place.center().y() - portButtonSymbol / 2, portButtonSymbol, portButtonSymbol);
        painter->drawPixmap(icon, m_symbols.pixmap(QString::fromLatin1(name), ink, portButtonSymbol, pixelRatio));
    }
    painter->setFont(portSmallFont());
    painter->setPen(TerminalSkinPalette::tertiaryText(m_skin));
    painter->drawText(layout.protocol, Qt::AlignRight | Qt::AlignVCenter, port.protocolName);

    if (option.state & QStyle::State_HasFocus) {
        // Half of the 1.5 pen falls outside the path, so moving the frame in by 1 keeps it within
        // the card.
        painter->setPen(QPen(accent, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(layout.card).adjusted(1, 1, -1, -1), 8, 8);
    }
    painter->restore();
}

bool ListeningPortRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // Other kinds of help and rows outside the list go to the base class.
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.row() >= m_model.ports().size())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const LocalListeningPort &port = m_model.ports().at(index.row());
    // The layout is computed afresh from the row's rectangle, which is in viewport coordinates
    // like the event's position, so the two can be compared directly.
    const RowLayout layout = rowLayout(option.rect, port);
    QString help;
    QRect place;
    for (const Button button : {Button::open, Button::copy, Button::kill}) {
        if (buttonRect(layout, button).contains(event->pos())) {
            help = buttonHelp(button);
            place = buttonRect(layout, button);
        }
    }
    // The whole folder line answers, including its symbol and the blank space after the name, and
    // gives the full path where the row shows only its last part.
    if (!layout.folderText.isEmpty() && layout.folder.contains(event->pos())) {
        help = *port.workingDirectory;
        place = layout.folder;
    }
    // Over a part without help, a tip left from elsewhere is taken down, and true tells the view
    // that the event has been handled.
    if (help.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // The rectangle is relative to the viewport passed with it; Qt hides the tip once the mouse
    // leaves that area, so moving to the next button asks for help anew.
    QToolTip::showText(event->globalPos(), OutsideText::toolTip(help), view->viewport(), place);
    return true;
}

/*
 * Shows the model's ports as rows drawn by a delegate and turns clicks, keys, menu choices and
 * pressButton() into one signal, buttonClicked, with the port and the button. Hit testing and
 * shown texts both come from the delegate's rowLayout() for the row's present rectangle. The
 * list's height is the sum of its row heights, worked out again when the model is reset or the
 * width changes. The model is held by reference and must outlive the view.
 */
#include "sidebar/views/ListeningPortListView.h"

#include "platform/Icons.h"
#include "sidebar/LocalListeningPortListModel.h"
#include "sidebar/views/ListeningPortListAccessible.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>

ListeningPortListView::ListeningPortListView(LocalListeningPortListModel &model, TerminalVisualSkin skin, QWidget *parent)
    : DrawnRowListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("portList"));
    // Without tracking, moves arrive only while a mouse button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    installListeningPortAccessibility();

    m_delegate = new ListeningPortRowDelegate(model, skin, this);
    setItemDelegate(m_delegate);
    setModel(&model);
    // The height is refitted on a reset; a model that changed its rows in another way would need
    // its own connection here.
    connect(&model, &QAbstractItemModel::modelReset, this, &ListeningPortListView::fitHeight);
    fitHeight();
}

void ListeningPortListView::setSkin(TerminalVisualSkin skin)
{
    m_delegate->setSkin(skin);
    // The delegate is not a widget, so the view has to ask for the repaint.
    viewport()->update();
}

QRect ListeningPortListView::rowRect(int row) const { return visualRect(m_model.index(row)); }

// The rectangle is in viewport coordinates and moves with scrolling. A row out of range gives an
// empty one, which contains no point.
QRect ListeningPortListView::buttonRect(int row, Button button) const
{
    if (row < 0 || row >= m_model.ports().size())
        return {};
    return ListeningPortRowDelegate::buttonRect(m_delegate->rowLayout(rowRect(row), m_model.ports().at(row)), button);
}

QStringList ListeningPortListView::shownTexts(int row) const
{
    if (row < 0 || row >= m_model.ports().size())
        return {};
    const ListeningPortRowDelegate::RowLayout layout = m_delegate->rowLayout(rowRect(row), m_model.ports().at(row));
    return {layout.portText, layout.serviceText, layout.processText, layout.pidText, layout.folderText};
}

// Sends the same signal as a click, without the mouse. A row that no longer exists is ignored.
void ListeningPortListView::pressButton(int row, Button button)
{
    if (row >= 0 && row < m_model.ports().size())
        emit buttonClicked(m_model.ports().at(row), button);
}

void ListeningPortListView::fitHeight()
{
    // Summed in 64 bits so that a very long list cannot overflow before the cap below.
    qint64 height = 0;
    const int width = viewport()->width();
    for (const LocalListeningPort &port : m_model.ports())
        height += m_delegate->rowHeight(port, width);
    // Past the largest height a widget may take, the list scrolls on its own.
    setFixedHeight(int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
}

void ListeningPortListView::resizeEvent(QResizeEvent *event)
{
    // fitHeight() changes the height and so brings another resize event. Its width is the same, so
    // the check below keeps the two from calling each other again.
    DrawnRowListView::resizeEvent(event);
    // A narrower row may wrap its address onto a second line.
    if (event->oldSize().width() != event->size().width())
        fitHeight();
}

// Gives nullopt beside the buttons and for an invalid index, such as a point below the last row.
std::optional<ListeningPortListView::Button> ListeningPortListView::buttonAt(const QModelIndex &index, const QPoint &point) const
{
    for (const Button button : {Button::open, Button::copy, Button::kill}) {
        if (index.isValid() && buttonRect(index.row(), button).contains(point))
            return button;
    }
    return std::nullopt;
}

// A press only notes where it began; the signal waits for the release. The base class is not
// called, so a click does not move the current row.
void ListeningPortListView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressed = index;
    m_pressedButton = event->button() == Qt::LeftButton ? buttonAt(index, event->position().toPoint()) : std::nullopt;
}

void ListeningPortListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Copied and cleared before anything is emitted, so a slot that leads back here finds no old
    // press. Releasing another mouse button also ends the press.
    const QModelIndex pressed = m_pressed;
    const std::optional<Button> button = m_pressedButton;
    m_pressed = QPersistentModelIndex();
    m_pressedButton.reset();
    // The pressed row is a persistent index, which a model reset makes invalid; a release after
    // that does nothing.
    if (event->button() != Qt::LeftButton || !button || !pressed.isValid())
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Press and release must meet on the same button of the same row: pressing Copy and letting go
    // over Kill emits nothing.
    if (index == pressed && buttonAt(index, event->position().toPoint()) == button)
        emit buttonClicked(m_model.ports().at(index.row()), *button);
}

void ListeningPortListView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // Only the buttons take clicks.
    const QModelIndex index = indexAt(event->position().toPoint());
    viewport()->setCursor(buttonAt(index, event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Qt delivers the second press here instead of to mousePressEvent(); unless it is noted, the
// release that follows would find no button.
void ListeningPortListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Each click of a double click counts, as on a button.
    mousePressEvent(event);
}

void ListeningPortListView::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even where there is no row, so the event does not travel on to the panel around the
    // list.
    event->accept();
    showMenu(indexAt(event->pos()), event->globalPos());
}

void ListeningPortListView::showMenu(const QModelIndex &index, const QPoint &globalPosition)
{
    if (!index.isValid() || index.row() >= m_model.ports().size())
        return;
    // Copied, because the model may be reset while the menu is open. The actions then still name
    // the port the menu was opened on, not whichever has moved into its row.
    const LocalListeningPort port = m_model.ports().at(index.row());
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::pair<Button, const char *> entries[] = {
        {Button::open, "safari"}, {Button::copy, "doc.on.doc"}, {Button::kill, "xmark.octagon"}};
    for (const auto &[button, symbol] : entries) {
        connect(menu->addAction(Icons::icon(QString::fromLatin1(symbol)), ListeningPortRowDelegate::buttonHelp(button)),
                &QAction::triggered, this, [this, port, button] { emit buttonClicked(port, button); });
    }
    // Returns at once; the choice arrives later through the actions, and the menu deletes itself
    // on closing.
    menu->popup(globalPosition);
}

void ListeningPortListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool menuKey = event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (current.isValid() && current.row() < m_model.ports().size()) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            emit buttonClicked(m_model.ports().at(current.row()), Button::open);
            return;
        }
        if (menuKey) {
            event->accept();
            // There is no pointer position to go by, so the menu opens at the middle of the row.
            showMenu(current, viewport()->mapToGlobal(rowRect(current.row()).center()));
            return;
        }
    }
    // Other keys, the arrows among them, go to the base class, which moves the current row.
    DrawnRowListView::keyPressEvent(event);
}

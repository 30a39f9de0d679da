/*
 * Turns mouse and keyboard input on delegate-drawn rows into profileActivated, menuRequested or a
 * group toggle in the model. Presses, releases and keys find a model index first, and activate()
 * and requestMenu() then decide by whether its row holds a profile or is a group header. Hit areas
 * come from the delegate's layout, so clicks match what is painted. A model reset runs through
 * rememberCurrent(), fitHeight() and restoreCurrent(), in that order, to keep the height and the
 * keyboard's row right.
 */
#include "sidebar/views/SSHProfileListView.h"

#include "sidebar/SSHProfileListModel.h"
#include "sidebar/views/SSHProfileRowDelegate.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// The bounds check comes before the lookup, since at() must not get a row past the end. A group
// header has no profile and gives false.
bool isProfileRow(const SSHProfileListModel &model, const QModelIndex &index)
{
    return index.isValid() && index.row() < model.rows().size() && model.rows().at(index.row()).profile;
}

}  // namespace

SSHProfileListView::SSHProfileListView(SSHProfileListModel &model, TerminalVisualSkin skin, QWidget *parent)
    : DrawnRowListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("SSHProfileListView"));
    viewport()->setCursor(Qt::PointingHandCursor);

    m_delegate = new SSHProfileRowDelegate(model, skin, this);
    setItemDelegate(m_delegate);
    setModel(&model);
    // The old rows still have to be there when the current one is noted, hence the signal before
    // the reset.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, &SSHProfileListView::rememberCurrent);
    // Connected after setModel(), so the view's own reset, which drops the current index, has
    // already run when restoreCurrent() sets it again.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        fitHeight();
        restoreCurrent();
    });
    fitHeight();
}

void SSHProfileListView::setSkin(TerminalVisualSkin skin)
{
    m_delegate->setSkin(skin);
    viewport()->update();
}

QRect SSHProfileListView::rowRect(int row) const { return visualRect(m_model.index(row)); }

QRect SSHProfileListView::menuButtonRect(int row) const
{
    const QModelIndex index = m_model.index(row);
    return isProfileRow(m_model, index) ? m_delegate->profileLayout(visualRect(index), index).menu : QRect();
}

QStringList SSHProfileListView::shownTexts(int row) const
{
    const QModelIndex index = m_model.index(row);
    if (!isProfileRow(m_model, index))
        return {};
    const SSHProfileRowDelegate::ProfileLayout layout = m_delegate->profileLayout(visualRect(index), index);
    return {layout.shownName, layout.shownDestination, layout.shownTags};
}

void SSHProfileListView::fitHeight()
{
    // Summed in 64 bits, as very long lists could overflow an int before the limit below applies.
    qint64 height = 0;
    const int header = m_delegate->headerHeight();
    const int profile = m_delegate->profileHeight();
    for (const SSHProfileListModel::Row &row : m_model.rows())
        height += row.profile ? profile : header;
    // Past the largest height a widget may take, the list scrolls on its own.
    setFixedHeight(int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
}

void SSHProfileListView::rememberCurrent()
{
    m_currentGroup.clear();
    m_currentProfile.reset();
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() >= m_model.rows().size())
        return;
    const SSHProfileListModel::Row &row = m_model.rows().at(current.row());
    m_currentGroup = row.groupID;
    if (row.profile)
        m_currentProfile = row.profile->id;
}

void SSHProfileListView::restoreCurrent()
{
    // Only for the keyboard: the row it was on stays its row when a group opens or a profile
    // changes.
    if (m_currentGroup.isEmpty() || !hasFocus())
        return;
    const QList<SSHProfileListModel::Row> &rows = m_model.rows();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const SSHProfileListModel::Row &row = rows.at(index);
        // A profile is found again by its id alone, even if it moved to another group; a header by
        // its group. If neither is left, no row becomes current.
        const bool same = m_currentProfile ? row.profile && row.profile->id == *m_currentProfile
                                           : !row.profile && row.groupID == m_currentGroup;
        if (same) {
            setCurrentIndex(m_model.index(int(index)));
            return;
        }
    }
}

void SSHProfileListView::activate(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_model.rows().size())
        return;
    const SSHProfileListModel::Row &row = m_model.rows().at(index.row());
    if (!row.profile) {
        // Passes a copy of the ID, because toggling can rebuild the rows and with them the string
        // that row refers to.
        m_model.toggleGroup(QString(row.groupID));
        return;
    }
    // A copy: opening it changes the store, and with it the rows.
    const SSHConnectionProfile profile = *row.profile;
    emit profileActivated(profile);
}

void SSHProfileListView::requestMenu(const QModelIndex &index, const QPoint &globalPosition)
{
    if (!isProfileRow(m_model, index))
        return;
    const SSHConnectionProfile profile = *m_model.rows().at(index.row()).profile;
    emit menuRequested(profile, globalPosition);
}

// Doesn't call the base class, so a click neither selects a row nor moves the keyboard's current
// row. A press on the menu button leaves m_pressed invalid, and the release after it then does
// nothing.
void SSHProfileListView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_pressed = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const QRect menu = isProfileRow(m_model, index) ? menuButtonRect(index.row()) : QRect();
    // The menu opens on the press, as a menu button's does.
    if (menu.contains(point)) {
        requestMenu(index, viewport()->mapToGlobal(menu.bottomLeft()));
        return;
    }
    m_pressed = index;
}

void SSHProfileListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Taken and cleared first, so one press activates at most once. The release counts only over
    // the row that was pressed; a model reset in between invalidates the persistent index and
    // cancels the click.
    const QModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton && pressed.isValid() && indexAt(event->position().toPoint()) == pressed)
        activate(pressed);
}

void SSHProfileListView::mouseMoveEvent(QMouseEvent *event)
{
    // Nothing is selected or dragged.
    event->accept();
}

void SSHProfileListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Each click of a double click counts, as on a button.
    mousePressEvent(event);
}

void SSHProfileListView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    requestMenu(indexAt(event->pos()), event->globalPos());
}

void SSHProfileListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a current row the key goes on to the base class.
        if (current.isValid()) {
            event->accept();
            activate(current);
            return;
        }
        break;
    case Qt::Key_Menu:
        event->accept();
        // On a header, or without a current row, the rectangle is empty and requestMenu() returns
        // without a signal, but the key still counts as handled.
        requestMenu(current, viewport()->mapToGlobal(menuButtonRect(current.row()).bottomLeft()));
        return;
    case Qt::Key_F10:
        // Shift alone: with further modifiers the key goes to the base class.
        if (event->modifiers() == Qt::ShiftModifier) {
            event->accept();
            requestMenu(current, viewport()->mapToGlobal(menuButtonRect(current.row()).bottomLeft()));
            return;
        }
        break;
    default:
        break;
    }
    DrawnRowListView::keyPressEvent(event);
}

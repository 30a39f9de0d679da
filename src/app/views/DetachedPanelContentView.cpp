/*
 * Stacks the panel's layers by hand and keeps them in step with two sources. Signals of the chrome
 * state drive the pin icon and the capsule's fade; signals of the preferences recolour the
 * palette, the glass and the icons. Clicks on the buttons go out through the std::function
 * members, which the owner fills in after construction. Each resize places the layers again and
 * restores their stacking order.
 */
#include "app/views/DetachedPanelContentView.h"

#include "app/DetachedPanelChromeState.h"
#include "app/views/DetachedDragArea.h"
#include "app/views/DetachedGlassBackground.h"
#include "app/views/IconButton.h"
#include "host/TerminalHostController.h"
#include "host/views/TerminalHostView.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "session/TerminalSession.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {

constexpr int capsuleTopPadding = 6;
constexpr int capsuleTrailingPadding = 8;

// The capsule's own look: a translucent pill with a faint light border.
class ControlCapsule : public QWidget
{
public:
    explicit ControlCapsule(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 0.5 pen width, so the whole border falls inside the widget: a capsule
        // 30 high gives bounds 29.5 high and a radius of 14.75.
        const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        const qreal radius = bounds.height() / 2;
        // Inherited from the content view, which sets its palette by skin, so a skin change
        // recolours the pill as well.
        QColor fill = palette().color(QPalette::Window);
        fill.setAlphaF(0.72f);
        painter.setBrush(fill);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 0.5));
        painter.drawRoundedRect(bounds, radius, radius);
    }
};

}  // namespace

DetachedPanelContentView::DetachedPanelContentView(TerminalSession &session, TerminalPreferences &preferences,
                                                   DetachedPanelChromeState &chrome, QWidget *parent)
    : QWidget(parent)
    , m_preferences(&preferences)
    , m_chrome(&chrome)
{
    setObjectName(QStringLiteral("DetachedPanelContentView"));
    setPalette(TerminalSkinPalette::palette(preferences.skin()));
    m_glass = new DetachedGlassBackground(preferences.skin(), preferences.glassOpacity(), this);
    m_hostView = new TerminalHostView(&session, &preferences, true, this);
    m_dragArea = new DetachedDragArea(this);

    m_capsule = new ControlCapsule(this);
    m_capsule->setObjectName(QStringLiteral("DetachedPanelCapsule"));
    auto *row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);
    // Takes the address of the callback member and not its value: the members are still empty
    // while the constructor runs, and a click looks up what the owner has set by then. An empty
    // one is skipped.
    const auto makeButton = [this, row](const QString &symbol, const QString &help, std::function<void()> *action) {
        auto *button = new IconButton(symbol, L10n::string(help), m_capsule);
        button->setFixedSize(buttonSide, buttonSide);
        button->setIconSize(QSize(12, 12));
        button->setSymbolColor(TerminalSkinPalette::secondaryText(m_preferences->skin()));
        connect(button, &IconButton::clicked, this, [action] {
            if (*action)
                (*action)();
        });
        row->addWidget(button);
        return button;
    };
    // The symbol and help text are only a start; refreshPinButton() replaces them by the actual
    // pin state before the constructor ends.
    m_pinButton = makeButton(QStringLiteral("pin.fill"), QStringLiteral("detached_panel.pin.on"), &onTogglePin);
    m_reattachButton = makeButton(QStringLiteral("arrow.down.right.and.arrow.up.left.rectangle"),
                                  QStringLiteral("detached_panel.reattach"), &onReattach);
    m_closeButton = makeButton(QStringLiteral("xmark"), QStringLiteral("detached_panel.close"), &onClose);
    m_capsuleOpacity = new QGraphicsOpacityEffect(m_capsule);
    m_capsule->setGraphicsEffect(m_capsuleOpacity);
    m_capsuleFade = new QPropertyAnimation(m_capsuleOpacity, "opacity", this);
    m_capsuleFade->setDuration(capsuleFadeMilliseconds);
    m_capsuleFade->setEasingCurve(QEasingCurve::InOutQuad);

    connect(&chrome, &DetachedPanelChromeState::pinnedChanged, this, &DetachedPanelContentView::refreshPinButton);
    connect(&chrome, &DetachedPanelChromeState::hoveringChanged, this, &DetachedPanelContentView::refreshHover);
    connect(&preferences, &TerminalPreferences::glassOpacityChanged, this, [this] {
        if (m_preferences)
            m_glass->setOpacity(m_preferences->glassOpacity());
    });
    connect(&preferences, &TerminalPreferences::skinChanged, this, [this] {
        if (!m_preferences)
            return;
        setPalette(TerminalSkinPalette::palette(m_preferences->skin()));
        m_glass->setSkin(m_preferences->skin());
        for (IconButton *button : {m_pinButton, m_reattachButton, m_closeButton})
            button->setSymbolColor(TerminalSkinPalette::secondaryText(m_preferences->skin()));
    });
    refreshPinButton();
    // The first state is applied without animation; later changes fade through refreshHover().
    m_capsuleOpacity->setOpacity(chrome.isHovering() ? 1 : 0);
    m_capsule->setAttribute(Qt::WA_TransparentForMouseEvents, !chrome.isHovering());
}

double DetachedPanelContentView::capsuleOpacity() const { return m_capsuleOpacity->opacity(); }

void DetachedPanelContentView::refreshPinButton()
{
    if (!m_chrome || !m_preferences)
        return;
    const bool pinned = m_chrome->pinned();
    const QString symbol = pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin.slash");
    const QString help = L10n::string(pinned ? QStringLiteral("detached_panel.pin.on") : QStringLiteral("detached_panel.pin.off"));
    m_pinButton->setIcon(Icons::icon(symbol, TerminalSkinPalette::secondaryText(m_preferences->skin())));
    // The object name follows the state, "pin.fill" or "pin.slash", so a lookup by name has to
    // allow for both.
    m_pinButton->setObjectName(symbol);
    m_pinButton->setToolTip(help);
    m_pinButton->setAccessibleName(help);
}

void DetachedPanelContentView::refreshHover()
{
    if (!m_chrome)
        return;
    const bool shown = m_chrome->isHovering();
    // Switched at once, not when the fade ends: a capsule that is still fading out already lets
    // presses through to the widgets beneath it.
    m_capsule->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    m_capsuleFade->stop();
    // Starts from the opacity reached so far, so a fade reversed at 0.4 goes back from 0.4 without
    // a jump. The way back still takes the full duration.
    m_capsuleFade->setStartValue(m_capsuleOpacity->opacity());
    m_capsuleFade->setEndValue(shown ? 1.0 : 0.0);
    m_capsuleFade->start();
}

void DetachedPanelContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void DetachedPanelContentView::placeChildren()
{
    m_glass->setGeometry(rect());
    m_hostView->setGeometry(rect());
    m_dragArea->setGeometry(0, 0, width(), DetachedDragArea::stripHeight);
    const QSize capsule = m_capsule->sizeHint();
    // Three buttons of 20, two gaps of 6 and margins of 8 make the capsule 88 wide, so in a panel
    // 560 wide it starts at 560 - 8 - 88 = 464.
    m_capsule->setGeometry(width() - capsuleTrailingPadding - capsule.width(), capsuleTopPadding, capsule.width(),
                           capsule.height());
    // The strip must lie above the terminal to get its presses, and the capsule above the strip,
    // or the strip would take the clicks meant for the buttons.
    m_dragArea->raise();
    m_capsule->raise();
}

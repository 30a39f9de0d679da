#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class DetachedDragArea;
class DetachedGlassBackground;
class DetachedPanelChromeState;
class IconButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class TerminalHostView;
class TerminalPreferences;
class TerminalSession;

// What a detached panel shows, back to front: the tinted glass background, the tab's terminal
// (active, so it takes the keys), and along the top the strip that moves the panel with the
// control capsule (pin, re-attach, close) at its right end. The capsule fades in while the
// pointer is inside the panel and takes clicks only then.
class DetachedPanelContentView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int capsuleFadeMilliseconds = 150;
    static constexpr int buttonSide = 20;

    DetachedPanelContentView(TerminalSession &session, TerminalPreferences &preferences,
                             DetachedPanelChromeState &chrome, QWidget *parent = nullptr);

    std::function<void()> onClose;
    std::function<void()> onReattach;
    std::function<void()> onTogglePin;

    TerminalHostView *hostView() const { return m_hostView; }
    DetachedGlassBackground *glassBackground() const { return m_glass; }
    DetachedDragArea *dragArea() const { return m_dragArea; }
    QWidget *capsule() const { return m_capsule; }
    IconButton *pinButton() const { return m_pinButton; }
    IconButton *reattachButton() const { return m_reattachButton; }
    IconButton *closeButton() const { return m_closeButton; }
    // The capsule's opacity now (0 hidden, 1 shown).
    double capsuleOpacity() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshPinButton();
    void refreshHover();
    void placeChildren();

    QPointer<TerminalPreferences> m_preferences;
    QPointer<DetachedPanelChromeState> m_chrome;
    DetachedGlassBackground *m_glass = nullptr;
    TerminalHostView *m_hostView = nullptr;
    DetachedDragArea *m_dragArea = nullptr;
    QWidget *m_capsule = nullptr;
    IconButton *m_pinButton = nullptr;
    IconButton *m_reattachButton = nullptr;
    IconButton *m_closeButton = nullptr;
    QGraphicsOpacityEffect *m_capsuleOpacity = nullptr;
    QPropertyAnimation *m_capsuleFade = nullptr;
};

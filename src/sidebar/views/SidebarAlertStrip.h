#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "sidebar/SidebarStatusAlert.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

// The small coloured notice a sidebar section shows in its content after an action: a tone
// bar, the tone's symbol and the message, wrapping as far as it needs. A newer notice replaces
// the shown one at once and gets its own full time; each goes away by itself 5 s after it
// was shown. The strip takes no clicks and is absent while there is no notice.
class SidebarAlertStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds dismissDelay{5000};

    explicit SidebarAlertStrip(TerminalVisualSkin skin, QWidget *parent = nullptr);

    // Shows the notice and restarts the dismissal time.
    void showAlert(const QString &message, SidebarAlertTone tone);
    std::optional<SidebarStatusAlert> alert() const { return m_alert; }
    // How long the shown notice still stays; -1 while none is shown.
    int dismissRemainingMs() const { return m_dismissTimer.isActive() ? m_dismissTimer.remainingTime() : -1; }
    // Only the skin's darkness matters: dark skins get a stronger tint and border.
    void setSkin(TerminalVisualSkin skin);

signals:
    // The notice was shown, replaced or cleared.
    void alertChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void dismiss();
    void fade(double to, std::chrono::milliseconds duration);

    TerminalVisualSkin m_skin;
    std::optional<SidebarStatusAlert> m_alert;
    QTimer m_dismissTimer;
    QLabel *m_symbol = nullptr;
    QLabel *m_message = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QVariantAnimation *m_fade = nullptr;
};

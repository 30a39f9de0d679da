#pragma once

#include <QObject>
#include <QString>

// Process-wide notifications by name ("TidewellRecommendationBlacklistChanged"): a sender
// that does not know who listens posts one, and every subscriber hears it. Posts carry no
// object and no data; the name is the message. Main thread only.
class AppNotifications : public QObject
{
    Q_OBJECT

public:
    // The settings window changed the quick-path or command blacklist files.
    static inline const QString recommendationBlacklistChanged = QStringLiteral("TidewellRecommendationBlacklistChanged");
    // Menu commands, the keyboard bridge, the palette and the sidebar ask the main window to
    // show or hide its panels and overlays.
    static inline const QString toggleCommandInspector = QStringLiteral("TidewellToggleCommandInspector");
    static inline const QString toggleTaskPortPanel = QStringLiteral("TidewellToggleTaskPortPanel");
    // The selected tab's session tunnel: its panel when it has one, else the sheet that starts one.
    static inline const QString showSessionTunnel = QStringLiteral("TidewellShowSessionTunnel");
    static inline const QString showCommandPalette = QStringLiteral("TidewellShowCommandPalette");
    static inline const QString showAICommandAssistant = QStringLiteral("TidewellShowAICommandAssistant");
    static inline const QString commandPaletteKeyboardAction = QStringLiteral("TidewellCommandPaletteKeyboardAction");

    static AppNotifications &shared();

    void post(const QString &name) { emit posted(name); }

signals:
    void posted(const QString &name);
};

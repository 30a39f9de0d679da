#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The process-wide notification centre: a name posted anywhere reaches every observer of that
// name on the main thread. Posts carry no object and no data; the name is the message. Menu
// commands, the keyboard bridge, the palette, the sidebar and the settings window reach the
// main window this way.
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    static NotificationCenter &defaultCenter();

    // Safe from any thread; observers run on the main thread.
    void post(const QString &name);
    // Runs `handler` for every later post of `name` while `context` lives.
    QMetaObject::Connection observe(const QString &name, const QObject *context, std::function<void()> handler);

signals:
    void posted(const QString &name);

private:
    NotificationCenter() = default;
};

// The names the application posts.
namespace TidewellNotification {

inline const QString toggleCommandInspector = QStringLiteral("TidewellToggleCommandInspector");
inline const QString toggleTaskPortPanel = QStringLiteral("TidewellToggleTaskPortPanel");
inline const QString showCommandPalette = QStringLiteral("TidewellShowCommandPalette");
inline const QString showAICommandAssistant = QStringLiteral("TidewellShowAICommandAssistant");
inline const QString commandPaletteKeyboardAction = QStringLiteral("TidewellCommandPaletteKeyboardAction");
inline const QString recommendationBlacklistChanged = QStringLiteral("TidewellRecommendationBlacklistChanged");

}  // namespace TidewellNotification

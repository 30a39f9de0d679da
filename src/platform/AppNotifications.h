#pragma once

#include <QObject>
#include <QString>

// Process-wide notifications by name ("TidewellRecommendationBlacklistChanged"): a sender
// that does not know who listens posts one, and every subscriber hears it. Main thread only.
class AppNotifications : public QObject
{
    Q_OBJECT

public:
    // The settings window changed the quick-path or command blacklist files.
    static inline const QString recommendationBlacklistChanged = QStringLiteral("TidewellRecommendationBlacklistChanged");

    static AppNotifications &shared();

    void post(const QString &name) { emit posted(name); }

signals:
    void posted(const QString &name);
};

#pragma once

#include <QObject>
#include <QStringList>

// The two lists of recommendations the user has hidden (quick-path folders and learned
// commands), as the settings show them: copies of the blacklist stores' files, sorted by
// code point. Removing an entry reads the store afresh, saves it without the entry and tells
// the application ("TidewellRecommendationBlacklistChanged"), so the workspace reloads its
// blacklists; it never adds anything.
class RecommendationBlacklist : public QObject
{
    Q_OBJECT

public:
    explicit RecommendationBlacklist(QObject *parent = nullptr);

    QStringList paths() const { return m_paths; }
    QStringList commands() const { return m_commands; }

    // Reads both stores again.
    void reload();
    void removePath(const QString &path);
    void removeCommand(const QString &command);

signals:
    void changed();

private:
    QStringList m_paths;
    QStringList m_commands;
};

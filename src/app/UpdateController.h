#pragma once

#include "platform/AppcastFeed.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class UserDefaults;

// Keeps the application up to date: once started it fetches the update feed a short while
// after launch and then once a day, and on request when the user asks. A release newer
// than this build is offered with its notes and a link to get it; nothing is downloaded or
// run here. A feed that cannot be reached or read logs one line; automatic checks are
// otherwise silent, while a check the user asked for also reports "up to date" or the
// failure.
class UpdateController : public QObject
{
    Q_OBJECT

public:
    // The user default holding the update service's base address; an empty text turns
    // update checks off, an absent key means the build's default.
    static inline const QString feedBaseURLKey = QStringLiteral("app.updateFeedBaseURL");
    static constexpr std::chrono::hours checkInterval{24};
    // The largest feed read; a bigger answer is a failure, not a memory hog.
    static constexpr qint64 maximumFeedBytes = 2 * 1024 * 1024;

    UpdateController(UserDefaults &defaults, QString defaultFeedBaseURL, std::chrono::milliseconds firstCheckDelay,
                     QObject *parent = nullptr);
    ~UpdateController() override;

    // Starts the automatic checks once. Inside a test run of the platform's test harness
    // (the environment holds "XCTestConfigurationFilePath") nothing starts.
    void start();
    bool hasStarted() const { return m_hasStarted; }
    // A check the user asked for: starts the automatic checks first when they are not.
    void checkForUpdates();

    // The feed address as the settings give it now; empty when checks are off or the base
    // address is not acceptable.
    QUrl feedURL() const;
    QString feedBaseURL() const;
    QString currentVersion() const { return m_currentVersion; }
    // For tests: the version this build compares releases with.
    void setCurrentVersion(const QString &version) { m_currentVersion = version; }

signals:
    void updateFound(const AppcastItem &item, bool userInitiated);
    void noUpdateFound(bool userInitiated);
    // `messageKey` is the localization key of what went wrong.
    void checkFailed(bool userInitiated, const QString &messageKey);

private:
    static bool runsUnderTestHarness();
    void check(bool userInitiated);
    void finish(QNetworkReply *reply);
    void fail(const QString &messageKey, const QString &logDescription);
    void scheduleNextCheck(std::chrono::milliseconds delay);

    UserDefaults &m_defaults;
    const QString m_defaultFeedBaseURL;
    const std::chrono::milliseconds m_firstCheckDelay;
    QString m_currentVersion;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_replyIsUserInitiated = false;
    bool m_feedTooLarge = false;
    bool m_hasStarted = false;
    QTimer m_nextCheck;
};

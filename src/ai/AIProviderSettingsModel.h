#pragma once

#include "ai/AIExplainError.h"
#include "ai/HalvonBrowserLoginConnector.h"
#include "preferences/AIProviderKind.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class HalvonStatusPoll;
class QNetworkAccessManager;
class TerminalPreferences;
class UserDefaults;

// The state and actions of the AI page of the settings: the provider, base URL and model in
// the preferences; the key being typed (the draft) and the page's status line, which belong
// to the settings window and outlive the page; and what lives only while the page is shown:
// the model list the provider reports, and the account link with the maker's service.
//
// Models are discovered when the page is shown, on the refresh button, after a key is saved,
// and 0.8 s after the provider or base URL stopped changing (never per keystroke). A typed
// key is tried before it is saved; it is dropped when the provider changes, so it never
// reaches another provider's server. The account link polls only after the user pressed
// connect. Main thread only.
class AIProviderSettingsModel : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds discoverySettleDelay{800};
    static constexpr std::chrono::milliseconds loginPollInterval{2000};
    static constexpr std::chrono::seconds loginWatchLimit{600};

    using BrowserOpener = std::function<bool(const QUrl &)>;

    AIProviderSettingsModel(TerminalPreferences &preferences, UserDefaults &defaults, QObject *parent = nullptr);
    ~AIProviderSettingsModel() override;

    TerminalPreferences &preferences() const { return m_preferences; }

    // The settings window's session state; the window may keep them in step with its own.
    const QString &apiKeyDraft() const { return m_apiKeyDraft; }
    void setAPIKeyDraft(const QString &draft);
    const QString &statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const QString &message);
    // What Save does with the draft (the settings window stores it through its session); true
    // when stored or when there was nothing to store.
    void setSaveAPIKeyHandler(std::function<bool()> handler) { m_saveAPIKey = std::move(handler); }
    void setBrowserOpener(BrowserOpener opener) { m_openBrowser = std::move(opener); }
    void setNetwork(QNetworkAccessManager *network) { m_network = network; }

    // The page's own state.
    const QStringList &modelCandidates() const { return m_modelCandidates; }
    const QString &modelDiscoveryMessage() const { return m_modelDiscoveryMessage; }
    bool isLoadingModels() const { return m_isLoadingModels; }
    const std::optional<HalvonBrowserLoginConnector::LoginRequest> &loginRequest() const { return m_loginRequest; }
    const QString &loginMessage() const { return m_loginMessage; }
    bool isWatchingLogin() const { return m_isWatchingLogin; }

    // The page came on screen: fresh page state, a login request made, a silent discovery.
    void pageShown();
    // The page left the screen: the account link stops.
    void pageHidden();

    void refreshModels(bool clearFirst, bool reportProblems);
    void selectProvider(AIProviderKind provider);
    void selectModel(const QString &model);
    void saveAPIKeyDraft();
    void clearAPIKey();

    void prepareBrowserLogin();
    // Opens the sign-in page in the browser and starts watching for the sign-in to finish.
    void openBrowserLogin();
    void startBrowserLoginWatch(const HalvonBrowserLoginConnector::LoginRequest &request);
    void finishBrowserLogin();

signals:
    void changed();

private:
    void endpointChanged();
    void applyDiscovery(AIProviderKind provider, const QString &baseURL, const QStringList &models,
                        const std::optional<AIExplainError> &error);
    void pollLoginStatus();
    void loginStatusArrived(const HalvonBrowserLoginConnector::LoginStatus &status);
    void storeReceivedKey(const QString &key);
    QNetworkAccessManager &network() const;

    TerminalPreferences &m_preferences;
    UserDefaults &m_defaults;
    QNetworkAccessManager *m_network = nullptr;
    std::function<bool()> m_saveAPIKey;
    BrowserOpener m_openBrowser;
    AIProviderKind m_lastProvider;

    QString m_apiKeyDraft;
    QString m_statusMessage;
    QStringList m_modelCandidates;
    QString m_modelDiscoveryMessage;
    bool m_isLoadingModels = false;
    QTimer m_discoveryDelay;

    std::optional<HalvonBrowserLoginConnector::LoginRequest> m_loginRequest;
    QString m_loginMessage;
    bool m_isWatchingLogin = false;
    QDeadlineTimer m_loginDeadline;
    QTimer m_loginPause;
    QPointer<HalvonStatusPoll> m_loginPoll;
};

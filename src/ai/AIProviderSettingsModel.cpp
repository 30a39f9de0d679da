/*
 * Drives model discovery and the browser sign-in behind the AI settings, and emits changed when
 * the state to show moves. Provider and base URL changes go through endpointChanged to a settle
 * timer that ends in refreshModels, whose answer comes back through applyDiscovery. The sign-in
 * loops between pollLoginStatus and loginStatusArrived, with m_loginPause between rounds, until a
 * key arrives, the service reports expiry or the deadline passes. finishBrowserLogin ends that
 * loop and drops the login request, so a later sign-in needs prepareBrowserLogin again.
 */
#include "ai/AIProviderSettingsModel.h"

#include "ai/AIModelDiscovery.h"
#include "ai/AIModelDiscoveryRequest.h"
#include "ai/HalvonStatusPoll.h"
#include "platform/HttpSession.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"

#include <QDesktopServices>

using namespace HalvonBrowserLoginConnector;

AIProviderSettingsModel::AIProviderSettingsModel(TerminalPreferences &preferences, UserDefaults &defaults,
                                                 QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_defaults(defaults)
    , m_openBrowser([](const QUrl &url) { return QDesktopServices::openUrl(url); })
    , m_lastProvider(preferences.aiProvider())
{
    // A single-shot timer restarted on each change acts as a debounce: with changes at 0 and 500
    // ms, discovery runs once, at about 1300 ms.
    m_discoveryDelay.setSingleShot(true);
    m_discoveryDelay.setInterval(discoverySettleDelay);
    connect(&m_discoveryDelay, &QTimer::timeout, this, [this] { refreshModels(true, false); });
    m_loginPause.setSingleShot(true);
    m_loginPause.setInterval(loginPollInterval);
    connect(&m_loginPause, &QTimer::timeout, this, &AIProviderSettingsModel::pollLoginStatus);
    connect(&preferences, &TerminalPreferences::aiProviderChanged, this, &AIProviderSettingsModel::endpointChanged);
    connect(&preferences, &TerminalPreferences::aiBaseURLChanged, this, &AIProviderSettingsModel::endpointChanged);
    // These three only refresh the view; the model list depends on the provider and base URL, so
    // only those two go through endpointChanged.
    connect(&preferences, &TerminalPreferences::aiModelChanged, this, &AIProviderSettingsModel::changed);
    connect(&preferences, &TerminalPreferences::aiCustomProviderNameChanged, this, &AIProviderSettingsModel::changed);
    connect(&preferences, &TerminalPreferences::aiAPIKeyChanged, this, &AIProviderSettingsModel::changed);
}

AIProviderSettingsModel::~AIProviderSettingsModel()
{
    // Its view may be half gone already: the link stops without telling anyone.
    blockSignals(true);
    finishBrowserLogin();
}

QNetworkAccessManager &AIProviderSettingsModel::network() const
{
    // The injected manager is a plain pointer that is not deleted here, so it must outlive its use
    // by this object.
    return m_network ? *m_network : HttpSession::shared();
}

void AIProviderSettingsModel::setAPIKeyDraft(const QString &draft)
{
    // Returning on an equal value also ends the echo when a listener writes the same draft back in
    // answer to changed.
    if (draft == m_apiKeyDraft)
        return;
    m_apiKeyDraft = draft;
    emit changed();
}

void AIProviderSettingsModel::setStatusMessage(const QString &message)
{
    if (message == m_statusMessage)
        return;
    m_statusMessage = message;
    emit changed();
}

void AIProviderSettingsModel::pageShown()
{
    m_modelCandidates.clear();
    m_modelDiscoveryMessage.clear();
    m_isLoadingModels = false;
    // Cleared before prepareBrowserLogin, which may put its own failure text here.
    m_loginMessage.clear();
    // The old request has to go first, because prepareBrowserLogin keeps one that exists and the
    // page would show a stale login.
    finishBrowserLogin();
    prepareBrowserLogin();
    refreshModels(false, false);
    emit changed();
}

void AIProviderSettingsModel::pageHidden()
{
    m_discoveryDelay.stop();
    finishBrowserLogin();
}

void AIProviderSettingsModel::endpointChanged()
{
    // A key typed for one provider is never tried on another provider's server.
    if (m_preferences.aiProvider() != m_lastProvider) {
        // This slot also serves base URL changes, and those must keep the draft; comparing with
        // the last provider tells the two apart.
        m_lastProvider = m_preferences.aiProvider();
        m_apiKeyDraft.clear();
    }
    // The list belongs to the old endpoint at once; a new one is asked for once typing settles.
    m_modelCandidates.clear();
    m_modelDiscoveryMessage.clear();
    m_discoveryDelay.start();
    emit changed();
}

// Starts a discovery at once with the current endpoint. reportProblems only decides whether a
// missing key or base URL is explained to the user; a request that was sent and failed is shown
// either way, by applyDiscovery.
void AIProviderSettingsModel::refreshModels(bool clearFirst, bool reportProblems)
{
    // A delayed discovery still pending would only ask the same thing again.
    m_discoveryDelay.stop();
    if (clearFirst) {
        m_modelCandidates.clear();
        m_modelDiscoveryMessage.clear();
    }
    const AIProviderKind provider = m_preferences.aiProvider();
    const QString baseURL = m_preferences.aiBaseURL();
    const auto report = [this](bool shows, const char *key) {
        if (shows)
            m_modelDiscoveryMessage = L10n::string(QString::fromLatin1(key));
        emit changed();
    };
    // No request is made for Azure OpenAI, and the explanation appears even on a silent refresh.
    if (provider == AIProviderKind::azureOpenAI) {
        report(true, L10n::key("settings.ai.models.azure_unavailable"));
        return;
    }
    // The trimmed draft wins over the saved key: with "xyz" saved, a draft of " abc " sends "abc",
    // while a draft of blanks falls back to "xyz".
    const QString draft = m_apiKeyDraft.trimmed();
    const QString key = draft.isEmpty() ? m_preferences.aiAPIKey() : draft;
    if (!isLocal(provider) && key.isEmpty()) {
        report(reportProblems, L10n::key("settings.ai.models.needs_key"));
        return;
    }
    if (baseURL.trimmed().isEmpty()) {
        report(reportProblems, L10n::key("settings.ai.models.needs_base_url"));
        return;
    }
    m_isLoadingModels = true;
    AIModelDiscoveryRequest *request = AIModelDiscovery{provider, baseURL, key}.fetchModels(network(), this);
    // Provider and base URL are captured by value, so applyDiscovery can compare what was asked
    // with what is set when the answer comes. Connecting after the fetch is soon enough, as the
    // request reports only from the event loop.
    connect(request, &AIModelDiscoveryRequest::finished, this, [this, provider, baseURL](const QStringList &models) {
        applyDiscovery(provider, baseURL, models, std::nullopt);
    });
    connect(request, &AIModelDiscoveryRequest::failed, this, [this, provider, baseURL](const AIExplainError &error) {
        applyDiscovery(provider, baseURL, {}, error);
    });
    emit changed();
}

void AIProviderSettingsModel::applyDiscovery(AIProviderKind provider, const QString &baseURL,
                                             const QStringList &models, const std::optional<AIExplainError> &error)
{
    // A list for another endpoint than the one now set is of no use.
    if (m_preferences.aiProvider() != provider || m_preferences.aiBaseURL() != baseURL)
        return;
    m_isLoadingModels = false;
    // A failure arrives with an empty list, so it also removes candidates left from an earlier
    // discovery.
    m_modelCandidates = models;
    if (error)
        m_modelDiscoveryMessage = L10n::format(QStringLiteral("settings.ai.models.failed"), error->localizedDescription());
    else if (models.isEmpty())
        m_modelDiscoveryMessage = L10n::string(QStringLiteral("settings.ai.models.empty"));
    else
        m_modelDiscoveryMessage.clear();
    emit changed();
}

void AIProviderSettingsModel::selectProvider(AIProviderKind provider)
{
    m_preferences.setAiProvider(provider);
    setStatusMessage({});
    // Comes after the preference is set, so it reads the new provider and also stops the delay
    // that endpointChanged may just have started.
    refreshModels(true, false);
}

void AIProviderSettingsModel::selectModel(const QString &model)
{
    m_preferences.setAiModel(model);
    setStatusMessage(L10n::format(QStringLiteral("settings.ai.models.selected"), model));
}

void AIProviderSettingsModel::saveAPIKeyDraft()
{
    // Without a handler nothing happens, and a false result leaves the list and its message as
    // they were.
    if (m_saveAPIKey && m_saveAPIKey())
        refreshModels(true, true);
}

void AIProviderSettingsModel::clearAPIKey()
{
    m_preferences.deleteAIAPIKey();
    m_apiKeyDraft.clear();
    // Set directly rather than through setStatusMessage, so the single changed below covers the
    // whole reset.
    m_statusMessage = L10n::string(QStringLiteral("settings.ai.api_key.clear_success"));
    m_modelCandidates.clear();
    m_modelDiscoveryMessage.clear();
    emit changed();
}

void AIProviderSettingsModel::prepareBrowserLogin()
{
    // An existing request is reused, so the one made when the page was shown is the one the
    // browser opens.
    if (m_loginRequest)
        return;
    Error error;
    m_loginRequest = makeLoginRequest(origin(m_defaults), &error);
    if (!m_loginRequest)
        m_loginMessage = L10n::format(QStringLiteral("settings.ai.halvon.connect.failed"), error.description());
    emit changed();
}

void AIProviderSettingsModel::openBrowserLogin()
{
    prepareBrowserLogin();
    // A request that could not be made has already left its reason in m_loginMessage.
    if (!m_loginRequest)
        return;
    // Opening again during a watch only brings the page back; the running watch keeps its request
    // and its deadline.
    m_openBrowser(m_loginRequest->url);
    // The service is asked only once the user went to sign in.
    if (!m_isWatchingLogin)
        startBrowserLoginWatch(*m_loginRequest);
}

void AIProviderSettingsModel::startBrowserLoginWatch(const LoginRequest &request)
{
    // Ends the pause and poll of an earlier watch, so two polling loops never run side by side.
    m_loginPause.stop();
    if (m_loginPoll)
        m_loginPoll->cancel();
    m_loginRequest = request;
    m_isWatchingLogin = true;
    m_loginMessage = L10n::string(QStringLiteral("settings.ai.halvon.connect.waiting_detail"));
    m_loginDeadline = QDeadlineTimer(loginWatchLimit);
    emit changed();
    // The first poll goes out at once; the pause applies only between polls.
    pollLoginStatus();
}

void AIProviderSettingsModel::finishBrowserLogin()
{
    // A stopped watch ends quietly: its poll is cancelled and reports nothing, so it can never
    // end or overwrite a newer sign-in.
    m_loginPause.stop();
    if (m_loginPoll)
        m_loginPoll->cancel();
    m_loginPoll.clear();
    // Taken before the fields are reset, so finishing when nothing was active emits no signal.
    const bool changes = m_isWatchingLogin || m_loginRequest;
    m_isWatchingLogin = false;
    m_loginRequest.reset();
    if (changes)
        emit changed();
}

void AIProviderSettingsModel::pollLoginStatus()
{
    if (!m_isWatchingLogin || !m_loginRequest)
        return;
    // Checked before each poll starts, not while one is running. With a 2 s pause and a 600 s
    // limit, a watch makes about 300 polls at most.
    if (m_loginDeadline.hasExpired()) {
        // finishBrowserLogin leaves m_loginMessage alone, so this text stays visible after the
        // watch ends.
        m_loginMessage = L10n::string(QStringLiteral("settings.ai.halvon.connect.expired"));
        finishBrowserLogin();
        emit changed();
        return;
    }
    m_loginPoll = new HalvonStatusPoll(network(), origin(m_defaults), *m_loginRequest, this);
    connect(m_loginPoll, &HalvonStatusPoll::finished, this, &AIProviderSettingsModel::loginStatusArrived);
    connect(m_loginPoll, &HalvonStatusPoll::failed, this, [this](const Error &error) {
        m_loginPoll.clear();
        // A failed poll is reported and the watch goes on.
        m_loginMessage = L10n::format(QStringLiteral("settings.ai.halvon.connect.failed"), error.description());
        emit changed();
        // The pause starts only after the answer, so a slow poll delays the next one instead of
        // overlapping it.
        m_loginPause.start();
    });
}

void AIProviderSettingsModel::loginStatusArrived(const LoginStatus &status)
{
    m_loginPoll.clear();
    switch (status.state) {
    case LoginStatus::State::connected:
        // Being connected is not enough: without a key there is nothing to store, and the watch
        // ends with a message.
        if (status.apiKey && !status.apiKey->isEmpty()) {
            storeReceivedKey(*status.apiKey);
            return;
        }
        m_loginMessage = L10n::string(QStringLiteral("settings.ai.halvon.connect.missing_credentials"));
        finishBrowserLogin();
        emit changed();
        return;
    case LoginStatus::State::expired:
        m_loginMessage = L10n::string(QStringLiteral("settings.ai.halvon.connect.expired"));
        finishBrowserLogin();
        emit changed();
        return;
    case LoginStatus::State::pending:
    case LoginStatus::State::unknown:
        // Both states wait for another round; a watch that stays here is ended by the deadline.
        m_loginPause.start();
        return;
    }
}

void AIProviderSettingsModel::storeReceivedKey(const QString &key)
{
    // The provider, base URL and model are switched before the key is saved, and they stay
    // switched when saving fails.
    m_preferences.setAiProvider(AIProviderKind::halvon);
    m_preferences.setAiBaseURL(defaultBaseURL(AIProviderKind::halvon));
    m_preferences.setAiModel(defaultModel(AIProviderKind::halvon));
    if (m_preferences.saveAIAPIKey(key)) {
        m_apiKeyDraft.clear();
        m_modelCandidates.clear();
        m_modelDiscoveryMessage.clear();
        m_statusMessage = L10n::string(QStringLiteral("settings.ai.api_key.save_success"));
        m_loginMessage = L10n::string(QStringLiteral("settings.ai.halvon.connect.connected"));
    } else {
        m_loginMessage = L10n::string(QStringLiteral("settings.ai.api_key.save_failed"));
    }
    // Either way nothing polls any more, so the card shows the idle state again.
    finishBrowserLogin();
    emit changed();
}

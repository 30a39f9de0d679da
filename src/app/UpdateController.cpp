/*
 * Fetches the update feed on a timer or at the user's request, compares its releases with the
 * current version and reports the outcome through signals. The timer and checkForUpdates both lead
 * to check, which keeps at most one request under way. The end of that request leads to finish,
 * which emits updateFound or noUpdateFound, or calls fail. m_replyIsUserInitiated carries who
 * asked through to those signals, so check sets it before anything can fail.
 */
#include "app/UpdateController.h"

#include "app/HalvonUpdateConfiguration.h"
#include "platform/L10n.h"
#include "platform/Log.h"
#include "platform/SoftwareVersion.h"
#include "platform/UserDefaults.h"
#include "preferences/AppVersion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int transferTimeoutMilliseconds = 30000;

void logFailure(const QString &description)
{
    Log::loadFailed(QStringLiteral("Tidewell"), QStringLiteral("update feed"), description);
}

}  // namespace

UpdateController::UpdateController(UserDefaults &defaults, QString defaultFeedBaseURL,
                                   std::chrono::milliseconds firstCheckDelay, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_defaultFeedBaseURL(std::move(defaultFeedBaseURL))
    , m_firstCheckDelay(firstCheckDelay)
    , m_currentVersion(QString::fromLatin1(AppVersion::current))
{
    // The timer fires once per start and check arms it again, so a check the user asks for also
    // pushes the daily one back.
    m_nextCheck.setSingleShot(true);
    connect(&m_nextCheck, &QTimer::timeout, this, [this] { check(false); });
}

UpdateController::~UpdateController() = default;

bool UpdateController::runsUnderTestHarness()
{
    return qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
}

void UpdateController::start()
{
    if (m_hasStarted || runsUnderTestHarness())
        return;
    m_hasStarted = true;
    scheduleNextCheck(m_firstCheckDelay);
}

void UpdateController::checkForUpdates()
{
    if (runsUnderTestHarness())
        return;
    // On the first call this arms the timer with the short first delay; check then re-arms it for
    // a day, so no automatic check follows right behind this one.
    start();
    check(true);
}

QString UpdateController::feedBaseURL() const
{
    // Only an absent key falls back to the default; a stored empty or blank text is kept and trims
    // to empty, which check reports as disabled.
    return m_defaults.stringValue(feedBaseURLKey).value_or(m_defaultFeedBaseURL).trimmed();
}

QUrl UpdateController::feedURL() const { return HalvonUpdateConfiguration::feedURL(feedBaseURL()); }

void UpdateController::scheduleNextCheck(std::chrono::milliseconds delay)
{
    m_nextCheck.stop();
    m_nextCheck.start(delay);
}

void UpdateController::check(bool userInitiated)
{
    if (m_reply) {
        // A check is under way: its answer serves the user's request as well.
        m_replyIsUserInitiated = m_replyIsUserInitiated || userInitiated;
        return;
    }
    m_replyIsUserInitiated = userInitiated;
    // Armed before the early failures below, so after a disabled or refused address the next check
    // still comes a day later and reads the setting anew.
    if (m_hasStarted)
        scheduleNextCheck(checkInterval);
    const QString base = feedBaseURL();
    if (base.isEmpty()) {
        fail(L10n::key("update.error.disabled"), {});
        return;
    }
    const QUrl url = feedURL();
    if (url.isEmpty()) {
        fail(L10n::key("update.error.unreachable"),
             QStringLiteral("the update service address must be https (plain http only to this computer): ") + base);
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects are followed only to addresses that could serve the feed themselves.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMilliseconds);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Tidewell/%1").arg(QString::fromLatin1(AppVersion::current)));
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    m_feedTooLarge = false;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // The total is -1 while the size is unknown, so the received bytes are tested too. The
        // flag must be set before abort, which emits finished and so leads to finish.
        if (received > maximumFeedBytes || total > maximumFeedBytes) {
            m_feedTooLarge = true;
            reply->abort();
        }
    });
    // Under this policy Qt waits for redirectAllowed before it follows a redirect; aborting
    // instead ends in finish as a failed check.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (HalvonUpdateConfiguration::isAcceptableBase(target))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void UpdateController::finish(QNetworkReply *reply)
{
    reply->deleteLater();
    // Cleared before the signals below, so a slot that asks for a new check starts one instead of
    // joining this finished one.
    m_reply.clear();
    const bool userInitiated = m_replyIsUserInitiated;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Reading one byte past the limit tells a feed of exactly 2097152 bytes, which is accepted,
    // from a larger one.
    const QByteArray body = m_feedTooLarge ? QByteArray() : reply->read(maximumFeedBytes + 1);
    if (m_feedTooLarge || body.size() > maximumFeedBytes) {
        fail(L10n::key("update.error.malformed"),
             QStringLiteral("the feed is larger than %1 bytes").arg(maximumFeedBytes));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // Offline, or the feed's host is not there: the About window says so, and a launch
        // without a network has nothing to log. A server that answers wrongly is logged.
        const QString description = status == 0                                ? QString()
                                    : reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                               : QStringLiteral("HTTP status %1").arg(status);
        fail(L10n::key("update.error.unreachable"), description);
        return;
    }
    const AppcastFeed::ParseResult feed =
        AppcastFeed::parse(body, QString::fromLatin1(HalvonUpdateConfiguration::platform));
    if (!feed.error.isEmpty()) {
        fail(L10n::key("update.error.malformed"), feed.error);
        return;
    }
    const auto current = SoftwareVersion::parse(m_currentVersion);
    // A current version that does not parse gives no update to offer and ends in noUpdateFound.
    const auto newest = current ? AppcastFeed::newestUpdate(feed.items, *current) : std::nullopt;
    if (newest)
        emit updateFound(*newest, userInitiated);
    else
        emit noUpdateFound(userInitiated);
}

void UpdateController::fail(const QString &messageKey, const QString &logDescription)
{
    if (!logDescription.isEmpty())
        logFailure(logDescription);
    emit checkFailed(m_replyIsUserInitiated, messageKey);
}

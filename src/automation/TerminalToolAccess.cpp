/*
 * Decides whether a client's token is good and writes the audit trail of attempts. Tokens live in
 * the keyring and no copy is kept here, so verify asks the keyring anew each time it gets a usable
 * ID and token. recordAudit and recordRefusedLink share appendAuditLine, but only recordAudit
 * prepares the folders first. Audit failures end in the application log, so callers cannot tell
 * that a line was lost.
 */
#include "automation/TerminalToolAccess.h"

#include "automation/TerminalToolPaths.h"
#include "intelligence/PerceivedCharacters.h"
#include "platform/AppIdentity.h"
#include "platform/IsoDate.h"
#include "platform/Log.h"
#include "platform/SystemError.h"
#include "platform/TidewellKeychain.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TerminalToolAccess {
namespace {

constexpr int tokenBytes = 32;
constexpr char auditLogName[] = "access-audit.jsonl";

// Takes a whole code point, so letters outside the basic plane are judged as one character and not
// as two surrogates. Spaces, control characters and other punctuation fall to the default:
// "orvex-cli" passes, "a/b" does not.
bool isClientIDCharacter(char32_t scalar)
{
    if (scalar == U'.' || scalar == U'_' || scalar == U'-')
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

void logAuditFailure(const QString &description)
{
    Log::line(QStringLiteral("Orvex tool access audit failed: ") + description);
}

// Appends one audit line to the log in the tool folder, which must exist.
void appendAuditLine(const QString &clientID, const QString &action, bool authorized)
{
    const QJsonObject record{
        {QStringLiteral("timestamp"), IsoDate::secondsText(QDateTime::currentDateTimeUtc())},
        {QStringLiteral("clientID"), clientID},
        {QStringLiteral("action"), action},
        {QStringLiteral("result"), authorized ? QStringLiteral("authorized") : QStringLiteral("denied")},
    };
    // Compact, and QJsonObject keeps its keys sorted.
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // Joined before the write, so that record and line feed leave in a single call.
    line.append('\n');

    // The log is opened relative to this descriptor, so replacing the folder's path afterwards
    // cannot redirect the append.
    const TerminalToolPaths::OpenFolder folder = TerminalToolPaths::openFolder(TerminalToolPaths::rootPath());
    if (!folder) {
        logAuditFailure(folder.error());
        return;
    }
    // Created 0600; a link standing at the name is never written through, and a FIFO never
    // blocks the open.
    const int descriptor = ::openat(folder.descriptor(), auditLogName,
                                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        logAuditFailure(systemError(errno));
        return;
    }
    struct stat info {};
    // Asks about the file actually opened, not about its name. A FIFO that has a reader opens
    // without error and is turned away here.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        logAuditFailure(QStringLiteral("%1 is not a regular file").arg(auditLogPath()));
        return;
    }
    // One write of the whole line: appends of one line never interleave with another's.
    const ssize_t written = ::write(descriptor, line.constData(), size_t(line.size()));
    // Saved at once, because the calls below may overwrite errno.
    const int writeError = errno;
    // The mode goes back to 0600 after every append, whoever changed it.
    const bool modeSet = ::fchmod(descriptor, 0600) == 0;
    const int modeError = errno;
    const bool closed = ::close(descriptor) == 0;
    // Reports only the first step that failed. A partial write, say 60 of 100 bytes, sets no errno
    // and so gets its own text.
    if (written != line.size())
        logAuditFailure(written < 0 ? systemError(writeError) : QStringLiteral("short write"));
    else if (!modeSet)
        logAuditFailure(systemError(modeError));
    else if (!closed)
        logAuditFailure(systemError(errno));
}

}  // namespace

QString cliClientID() { return QStringLiteral("orvex-cli"); }
QString keychainService() { return AppIdentity::bundleIdentifierString() + QStringLiteral(".tool-access"); }
QString auditLogPath() { return TerminalToolPaths::rootPath() + QLatin1Char('/') + QLatin1String(auditLogName); }

std::optional<QString> normalizedClientID(const std::optional<QString> &clientID)
{
    if (!clientID)
        return std::nullopt;
    const QString trimmed = clientID->trimmed();
    // The limit applies after trimming: 80 letters between spaces pass, 81 do not. A letter with
    // its combining accent counts once.
    if (trimmed.isEmpty() || PerceivedCharacters::count(trimmed) > maxClientIDCharacters)
        return std::nullopt;
    for (const char32_t scalar : trimmed.toUcs4()) {
        if (!isClientIDCharacter(scalar))
            return std::nullopt;
    }
    return trimmed;
}

// An empty stored token counts as not paired.
bool isPaired(const QString &clientID) { return !TidewellKeychain::read(clientID, keychainService()).isEmpty(); }

// Pass the ID in its normalized form: verify looks under the trimmed ID, so a token saved for "
// cli " would not be found for "cli".
bool pair(const QString &clientID)
{
    unsigned char bytes[tokenBytes];
    // Any result but 1 means the buffer may not hold random bytes, so no token is made from it.
    if (RAND_bytes(bytes, tokenBytes) != 1)
        return false;
    // Two digits for each byte give 64 characters, well under the maxTokenBytes limit that verify
    // applies.
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), tokenBytes).toHex());
    ::memset(bytes, 0, sizeof bytes);
    return TidewellKeychain::save(token, clientID, keychainService());
}

void revoke(const QString &clientID) { TidewellKeychain::deleteItem(clientID, keychainService()); }

bool constantTimeEquals(QByteArrayView first, QByteArrayView second)
{
    // note: constant-time. Every position up to the longer length is combined into the flag;
    // the loop never ends early and the lengths only decide the flag's starting value.
    const qsizetype length = std::max(first.size(), second.size());
    // Being volatile, each update is really carried out, so the loop cannot be cut short once a
    // difference is known.
    volatile unsigned char difference = first.size() == second.size() ? 0 : 1;
    for (qsizetype i = 0; i < length; ++i) {
        // Zero stands in past the end of the shorter string. "a" against "a" plus a zero byte
        // therefore adds no difference here, and only the starting value of 1 tells them apart.
        const unsigned char a = i < first.size() ? static_cast<unsigned char>(first[i]) : 0;
        const unsigned char b = i < second.size() ? static_cast<unsigned char>(second[i]) : 0;
        // Bits are only ever added. For "ab" and "ac" the first pair gives 0 and the second 0x62 ^
        // 0x63 = 1, which later equal bytes cannot clear.
        difference = difference | (a ^ b);
    }
    return difference == 0;
}

bool verify(const std::optional<QString> &clientID, const std::optional<QString> &token)
{
    const std::optional<QString> normalized = normalizedClientID(clientID);
    if (!normalized || !token)
        return false;
    const QByteArray given = token->toUtf8();
    // Measured in UTF-8 bytes, and before the keyring is asked, so an oversized token costs no
    // lookup.
    if (given.isEmpty() || given.size() > maxTokenBytes)
        return false;
    QString failure;
    const QByteArray stored = TidewellKeychain::read(*normalized, keychainService(), &failure).toUtf8();
    if (!failure.isEmpty())
        Log::line(QStringLiteral("Orvex tool access: the keyring could not be asked: ") + failure);
    // With nothing stored there is nothing to match, whatever the client sent.
    if (stored.isEmpty())
        return false;
    return constantTimeEquals(stored, given);
}

void recordAudit(const std::optional<QString> &clientID, const QString &action, bool authorized)
{
    QString error;
    if (!TerminalToolPaths::prepareDirectories(&error)) {
        logAuditFailure(error);
        return;
    }
    // An ID that fails normalization is logged as "unpaired", not as received. A well-formed ID
    // keeps its name even if it was never paired.
    appendAuditLine(normalizedClientID(clientID).value_or(QStringLiteral("unpaired")), action, authorized);
}

void recordRefusedLink(const QString &path)
{
    Log::line(QStringLiteral("Orvex tool folder refused a symbolic link: ") + path);
    // The audited action names the place relative to the root: with root "/r", a link at
    // "/r/requests" is recorded as "requests", the extra 1 skipping the slash.
    const QString root = TerminalToolPaths::rootPath();
    // A link at the tool folder itself leaves no log of ours to write into.
    if (path != root)
        appendAuditLine(QStringLiteral("unpaired"), QLatin1String(refusedLinkAction) + path.mid(root.size() + 1), false);
}

}  // namespace TerminalToolAccess

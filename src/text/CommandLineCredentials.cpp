#include "text/CommandLineCredentials.h"

#include <QLatin1StringView>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace CommandLineCredentials {
namespace {

// What of an option's value is secret.
enum class Secret {
    whole,          // the password itself
    afterColon,     // "user:password"; a value without a colon names only a user
    afterComma,     // "user,password", as lftp takes it
    afterPercent,   // "user%password", as Samba's clients take it
    cookie,         // "name=value" pairs; a value without "=" names a cookie file
    afterPassWord,  // "pass:password"; "env:NAME" and "file:path" name where it is kept
};

struct Option {
    const char *name;
    Secret secret;
    // Whether the value may also be the next word ("-u user:pw"); a short option always
    // takes a glued value ("-uuser:pw"), a long one a value after "=".
    bool separate = true;
};

enum class Family { none, mysql, curl, httpie, sshpass, redis, mongo, samba, openssl, registryLogin, lftp, sqlcmd };

struct Client {
    const char *name;
    Family family;
};

// note: client-names. The programs as their users run them; "-p" is a password only for these.
constexpr Client clients[] = {
    {"mysql", Family::mysql},          {"mysqldump", Family::mysql},      {"mysqladmin", Family::mysql},
    {"mysqlimport", Family::mysql},    {"mysqlcheck", Family::mysql},     {"mysqlshow", Family::mysql},
    {"mysqlpump", Family::mysql},      {"mysqlslap", Family::mysql},      {"mysqlbinlog", Family::mysql},
    {"mariadb", Family::mysql},        {"mariadb-dump", Family::mysql},   {"mariadb-admin", Family::mysql},
    {"mariadb-import", Family::mysql}, {"mariadb-check", Family::mysql},  {"mariadb-show", Family::mysql},
    {"curl", Family::curl},            {"http", Family::httpie},          {"https", Family::httpie},
    {"xh", Family::httpie},            {"sshpass", Family::sshpass},      {"redis-cli", Family::redis},
    {"mongo", Family::mongo},          {"mongosh", Family::mongo},        {"mongodump", Family::mongo},
    {"mongorestore", Family::mongo},   {"mongoexport", Family::mongo},    {"mongoimport", Family::mongo},
    {"smbclient", Family::samba},      {"rpcclient", Family::samba},      {"smbcacls", Family::samba},
    {"openssl", Family::openssl},      {"docker", Family::registryLogin}, {"podman", Family::registryLogin},
    {"nerdctl", Family::registryLogin}, {"buildah", Family::registryLogin}, {"skopeo", Family::registryLogin},
    {"helm", Family::registryLogin},   {"oras", Family::registryLogin},  {"az", Family::registryLogin},
    {"lftp", Family::lftp},            {"sqlcmd", Family::sqlcmd},
};

constexpr Option mysqlOptions[] = {{"-p", Secret::whole, false}};
constexpr Option curlOptions[] = {{"-u", Secret::afterColon},           {"--user", Secret::afterColon},
                                  {"-U", Secret::afterColon},           {"--proxy-user", Secret::afterColon},
                                  {"-b", Secret::cookie},               {"--cookie", Secret::cookie}};
constexpr Option httpieOptions[] = {{"-a", Secret::afterColon}, {"--auth", Secret::afterColon},
                                    {"--proxy-auth", Secret::afterColon}};
constexpr Option sshpassOptions[] = {{"-p", Secret::whole}};
constexpr Option redisOptions[] = {{"-a", Secret::whole}, {"--pass", Secret::whole}};
constexpr Option mongoOptions[] = {{"-p", Secret::whole}};
constexpr Option sambaOptions[] = {{"-U", Secret::afterPercent}, {"--user", Secret::afterPercent}};
constexpr Option opensslOptions[] = {{"-passin", Secret::afterPassWord},
                                     {"-passout", Secret::afterPassWord},
                                     {"-pass", Secret::afterPassWord},
                                     {"-k", Secret::whole}};
constexpr Option loginOptions[] = {{"-p", Secret::whole}};
// lftp's "-p" is a port.
constexpr Option lftpOptions[] = {{"-u", Secret::afterComma}, {"--user", Secret::afterComma}};
// sqlcmd's "-p" (lower case) asks for statistics.
constexpr Option sqlcmdOptions[] = {{"-P", Secret::whole}};

std::pair<const Option *, const Option *> optionsOf(Family family)
{
    const auto all = [](const auto &options) { return std::pair(std::begin(options), std::end(options)); };
    switch (family) {
    case Family::mysql: return all(mysqlOptions);
    case Family::curl: return all(curlOptions);
    case Family::httpie: return all(httpieOptions);
    case Family::sshpass: return all(sshpassOptions);
    case Family::redis: return all(redisOptions);
    case Family::mongo: return all(mongoOptions);
    case Family::samba: return all(sambaOptions);
    case Family::openssl: return all(opensslOptions);
    case Family::registryLogin: return all(loginOptions);
    case Family::lftp: return all(lftpOptions);
    case Family::sqlcmd: return all(sqlcmdOptions);
    case Family::none: break;
    }
    return {nullptr, nullptr};
}

bool endsCommand(QChar c)
{
    switch (c.unicode()) {
    case u'\n': case u'\r': case u';': case u'|': case u'&': case u'(': case u')': case u'`':
        return true;
    default:
        return false;
    }
}

bool isQuote(QChar c) { return c == u'\'' || c == u'"'; }

// The word's text without its quotes: enough to tell a program's name.
QString unquoted(QStringView word)
{
    QString out;
    for (const QChar c : word)
        if (!isQuote(c))
            out += c;
    return out;
}

Family clientNamedBare(QStringView word)
{
    const QStringView base = word.sliced(word.lastIndexOf(u'/') + 1);
    // Most words are no client's: the length and the first letter rule them out cheaply.
    if (base.size() < 2 || base.size() > 14)
        return Family::none;
    for (const Client &client : clients) {
        const QLatin1StringView name(client.name);
        if (name.size() == base.size() && name.front() == base.front() && base == name)
            return client.family;
    }
    return Family::none;
}

Family clientNamed(QStringView word)
{
    if (!word.contains(u'\'') && !word.contains(u'"'))
        return clientNamedBare(word);
    return clientNamedBare(unquoted(word));
}

// Whether a client's name stands anywhere in the text; most texts hold none, and are not read
// word by word.
bool mentionsAClient(QStringView text)
{
    for (const char *part : {"mysql", "mariadb", "curl", "http", "xh", "sshpass", "redis", "mongo", "smb", "rpcclient",
                             "openssl", "docker", "podman", "nerdctl", "buildah", "skopeo", "helm", "oras", "az", "lftp",
                             "sqlcmd"})
        if (text.contains(QLatin1StringView(part)))
            return true;
    return false;
}

// How deep command lines quoted inside command lines are read ("ssh h 'bash -c \"mysql -pX\"'").
constexpr int deepestQuoting = 4;

class Scanner
{
public:
    Scanner(QStringView text, qsizetype offset, int depth)
        : m_text(text)
        , m_offset(offset)
        , m_depth(depth)
    {
    }

    QList<Credential> run()
    {
        qsizetype at = 0;
        while (at < m_text.size()) {
            const QChar c = m_text.at(at);
            if (endsCommand(c)) {
                m_family = Family::none;
                m_pending.reset();
                ++at;
            } else if (c.isSpace()) {
                ++at;
            } else {
                const qsizetype start = at;
                at = wordEnd(at);
                word(start, at);
            }
        }
        return m_found;
    }

private:
    // A word runs to a blank or the end of the command outside quotes; a quote runs to its
    // closing quote on the same line (or the line's end), so each character is read once.
    qsizetype wordEnd(qsizetype at) const
    {
        while (at < m_text.size()) {
            const QChar c = m_text.at(at);
            if (c.isSpace() || endsCommand(c))
                break;
            if (isQuote(c)) {
                ++at;
                while (at < m_text.size() && m_text.at(at) != c && m_text.at(at) != u'\n')
                    ++at;
                if (at == m_text.size() || m_text.at(at) == u'\n')
                    break;
            }
            ++at;
        }
        return at;
    }

    // A quoted part holding a blank may be a command line handed to another program ("ssh
    // host 'mysql -pX'", "bash -c \"...\""): it is read as one.
    void quotedCommandLines(QStringView word, qsizetype start)
    {
        if (m_depth >= deepestQuoting)
            return;
        for (qsizetype at = 0; at < word.size(); ++at) {
            if (!isQuote(word.at(at)))
                continue;
            const qsizetype close = word.indexOf(word.at(at), at + 1);
            const qsizetype end = close < 0 ? word.size() : close;
            const QStringView inside = word.sliced(at + 1, end - at - 1);
            if (inside.contains(u' ') || inside.contains(u'\t'))
                m_found += Scanner(inside, m_offset + start + at + 1, m_depth + 1).run();
            at = end;
        }
    }

    void word(qsizetype start, qsizetype end)
    {
        const QStringView word = m_text.sliced(start, end - start);
        quotedCommandLines(word, start);
        if (m_pending) {
            const Secret secret = *m_pending;
            m_pending.reset();
            take(start, end, secret);
            return;
        }
        if (const Family family = clientNamed(word); family != Family::none) {
            m_family = family;
            m_clientStart = start;
            m_loggingIn = false;
            return;
        }
        if (m_family == Family::none)
            return;
        if (!word.startsWith(u'-')) {
            // Past sshpass's options starts the command it runs; a registry's password
            // belongs to its "login".
            if (m_family == Family::sshpass)
                m_family = Family::none;
            else if (m_family == Family::registryLogin && word == QLatin1StringView("login"))
                m_loggingIn = true;
            return;
        }
        if (m_family == Family::registryLogin && !m_loggingIn)
            return;
        const auto [first, last] = optionsOf(m_family);
        for (const Option *option = first; option != last; ++option) {
            const QLatin1StringView name(option->name);
            const bool isLong = name.startsWith(QLatin1StringView("--"));
            if (word == name) {
                if (option->separate)
                    m_pending = option->secret;
                return;
            }
            if (isLong && word.startsWith(name) && word.size() > name.size() && word.at(name.size()) == u'=') {
                take(start + name.size() + 1, end, option->secret);
                return;
            }
        }
        // Glued short options ("-pSECRET", "-uuser:pw") after the long ones ("-passin").
        for (const Option *option = first; option != last; ++option) {
            const QLatin1StringView name(option->name);
            if (name.size() == 2 && word.size() > 2 && word.startsWith(name)) {
                take(start + 2, end, option->secret);
                return;
            }
        }
    }

    // Records the secret part of a value that runs from `start` to `end`.
    void take(qsizetype start, qsizetype end, Secret secret)
    {
        QStringView value = m_text.sliced(start, end - start);
        // A quoted value keeps its quotes around the marker when only a part of it is secret.
        const bool quoted = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
        switch (secret) {
        case Secret::whole:
            break;
        case Secret::cookie:
            if (!value.contains(u'='))
                return;
            break;
        case Secret::afterColon:
        case Secret::afterComma:
        case Secret::afterPercent:
        case Secret::afterPassWord: {
            if (quoted) {
                ++start;
                --end;
                value = m_text.sliced(start, end - start);
            }
            qsizetype cut = -1;
            if (secret == Secret::afterColon)
                cut = value.indexOf(u':');
            else if (secret == Secret::afterComma)
                cut = value.indexOf(u',');
            else if (secret == Secret::afterPercent)
                cut = value.indexOf(u'%');
            else if (value.startsWith(QLatin1StringView("pass:")))
                cut = 4;
            if (cut < 0)
                return;
            start += cut + 1;
            break;
        }
        }
        const QStringView secretPart = m_text.sliced(start, end - start);
        // Nothing to hide, or hidden before: masked text stays as it is.
        if (secretPart.isEmpty() || secretPart == QLatin1StringView("[REDACTED]"))
            return;
        m_found.append({m_offset + m_clientStart, m_offset + start, m_offset + end});
    }

    QStringView m_text;
    // Where the text stands in the text first read.
    qsizetype m_offset;
    int m_depth;
    Family m_family = Family::none;
    qsizetype m_clientStart = 0;
    bool m_loggingIn = false;
    std::optional<Secret> m_pending;
    QList<Credential> m_found;
};

}  // namespace

QList<Credential> credentials(QStringView text)
{
    if (!mentionsAClient(text))
        return {};
    QList<Credential> found = Scanner(text, 0, 0).run();
    // A quoted command line's secrets come before the words around it, and one may lie inside
    // another's value ("curl -u 'u:mysql -pX'"): in order, and apart.
    std::sort(found.begin(), found.end(), [](const Credential &a, const Credential &b) { return a.start < b.start; });
    QList<Credential> apart;
    for (const Credential &credential : std::as_const(found)) {
        if (!apart.isEmpty() && credential.start < apart.back().end) {
            apart.back().clientStart = std::min(apart.back().clientStart, credential.clientStart);
            apart.back().end = std::max(apart.back().end, credential.end);
        } else {
            apart.append(credential);
        }
    }
    return apart;
}

}  // namespace CommandLineCredentials

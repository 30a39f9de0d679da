#include "intelligence/LearnedCommandClassifier.h"

#include <QStringList>

#include <initializer_list>

namespace LearnedCommandClassifier {
namespace {

using Names = std::initializer_list<const char *>;

// Split at every Unicode white-space character, dropping empty pieces.
QStringList words(const QString &command)
{
    QStringList pieces;
    QString current;
    for (const QChar c : command) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                pieces.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

bool isOneOf(const QString &name, Names names)
{
    for (const char *candidate : names) {
        if (name == QLatin1String(candidate))
            return true;
    }
    return false;
}

constexpr Names developmentTools = {"go", "swift", "xcodebuild", "yarn", "npm", "pnpm", "ruby", "cargo"};

}  // namespace

QString executableName(const QString &command)
{
    const QStringList pieces = words(command);
    if (pieces.isEmpty())
        return {};
    if (pieces.first() == QLatin1String("sudo")) {
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            if (!pieces.at(i).startsWith(QLatin1Char('-')))
                return pieces.at(i).toLower();
        }
        return QStringLiteral("sudo");
    }
    const QString &first = pieces.first();
    return first.mid(first.lastIndexOf(QLatin1Char('/')) + 1).toLower();
}

LearnedCommandCategory classify(const QString &command)
{
    using C = LearnedCommandCategory;
    const QString name = executableName(command);
    const QString lowered = command.toLower();
    if (name == QLatin1String("git"))
        return C::git;
    if (isOneOf(name, developmentTools)) {
        if (lowered.contains(QLatin1String(" test")) || lowered.contains(QLatin1String("spec")))
            return C::test;
        if (lowered.contains(QLatin1String(" build")) || name == QLatin1String("xcodebuild"))
            return C::build;
        return C::development;
    }
    if (isOneOf(name, {"systemctl", "launchctl", "service", "docker", "podman", "kubectl"}))
        return C::service;
    if (isOneOf(name, {"deploy", "helm", "scp", "rsync", "terraform", "ansible-playbook"})
        || lowered.contains(QLatin1String("deploy")))
        return C::deploy;
    if (isOneOf(name, {"mysql", "psql", "sqlite3", "mongosh", "redis-cli", "migrate", "goose"}))
        return C::database;
    if (isOneOf(name, {"curl", "dig", "host", "lsof", "netstat", "ping", "ss", "traceroute"}))
        return C::network;
    if (isOneOf(name, {"chmod", "chown", "defaults", "df", "du", "kill", "ps", "uname"}))
        return C::system;
    return C::custom;
}

}  // namespace LearnedCommandClassifier

#pragma once

#include "ssh/SSHConfigImportError.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHPortForward.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Turns the user's OpenSSH client configuration into SSH profiles, one per host alias that
// the Host lines name. Where a simpler reading would make an imported profile connect
// differently from `ssh <alias>`, the configuration is read the way ssh reads it: the first
// value obtained for an option wins, every Host block whose patterns match the alias applies
// (patterns compared case-sensitively), lines before the first Host line apply to all hosts,
// relative Include paths lie under ~/.ssh, included files are taken in byte order and an
// Include inside a Host block only applies for that block's hosts. Match blocks cannot be
// evaluated here; they are skipped and counted so the user can be told.
namespace OpenSSHConfigImporter {

// Includes nested deeper than this are not read (ssh refuses such a configuration).
inline constexpr int maximumIncludeDepth = 16;

// What an import takes at most; a configuration beyond any of these is refused with
// `tooLarge`, so the work of an import stays in proportion to a configuration people write.
// The text of the file and everything it includes:
inline constexpr qint64 maximumConfigurationBytes = 16 * 1024 * 1024;
// Host aliases (each becomes a profile):
inline constexpr qsizetype maximumHosts = 50000;
// Steps of matching Host lines to hosts and applying their options, as the work is done: one
// per Host line tried for a host, one per wildcard pattern tried and per turn of its matcher
// (about the host's length for the patterns people write, up to the product of both lengths),
// and one per option applied. A Host line that names hosts outright is tried only for its own
// hosts, so only wildcard blocks and options add up across hosts. The bound is on the whole
// import (minutes of work), projected from the hosts done so far once a hundredth of it was
// spent, so that a configuration beyond it is refused early:
inline constexpr qint64 maximumSteps = 50LL * 1000 * 1000 * 1000;
// Hops of one ProxyJump chain, counting the hops the first hop's own ProxyJump adds:
inline constexpr qsizetype maximumJumpHops = 32;

// One configuration line: the keyword as written, the arguments with quotes and escapes
// removed, and the option as ssh would read it again (keyword, a blank, and the value as
// written up to a comment) for options that are kept as they stand.
struct ParsedLine {
    QString key;
    QStringList args;
    QString originalOption;

    bool operator==(const ParsedLine &) const = default;
};

// Lines that apply together: those after a Host line up to the next Host or Match line, or
// those before the first Host line of a file.
struct HostBlock {
    // The arguments of the block's own Host line; empty for lines before a file's first one.
    QStringList aliases;
    // The Host lines an alias must match for the block to apply, outermost first: those
    // around the Include that brought the file in, then the block's own.
    QList<QStringList> conditions;
    QList<ParsedLine> options;

    bool appliesTo(const QString &alias) const;
    bool operator==(const HostBlock &) const = default;
};

// A whole configuration in the order ssh reads it.
struct Configuration {
    QList<HostBlock> blocks;
    // Match lines met; their sections are not imported.
    int skippedMatchBlocks = 0;
};

// What an import yields.
struct ImportResult {
    QList<SSHConnectionProfile> profiles;
    int skippedMatchBlocks = 0;
};

// Line and block rules.
std::optional<ParsedLine> parseLine(QStringView line);
// The blocks of one text. Include lines are left out: there is no file to resolve them from.
Configuration hostBlocks(const QString &text);
// The file and everything it includes. A missing file gives `missingDefaultConfig`; a file
// that exists but cannot be read as UTF-8 text gives `unreadableFile`. Include arguments that
// match nothing, unreadable folders and Include cycles contribute nothing.
std::optional<Configuration> readConfiguration(const QString &path, SSHConfigImportError *error = nullptr);
// The regular files one Include argument names, in the order ssh reads them.
QStringList includeFiles(const QString &argument);

// Host names and patterns.
bool isConcreteAlias(const QString &argument);
// The concrete aliases among a Host line's arguments, trimmed, each once, in order.
QStringList concreteAliases(const QStringList &arguments);
// "*" any run, "?" one character, everything else itself; the whole alias must match.
bool hostPatternMatches(const QString &pattern, const QString &alias);
// As hostPatternMatches for a pattern and an alias already trimmed and not empty, adding the
// steps it takes to `steps`; past `stepLimit` it gives up, saying no match.
bool wildcardMatches(QStringView pattern, QStringView text, qint64 &steps, qint64 stepLimit);
// A Host line matches when one of its patterns does and none of its "!" patterns does.
bool hostLineMatches(const QStringList &patterns, const QString &alias);

// Value readers.
// One hop of a ProxyJump value, "[user@]host[:port]" or "ssh://[user@]host[:port]"; a port
// that is not given is left to the hop's own configuration.
struct JumpEntry {
    QString user;
    QString host;
    std::optional<qint64> port;

    bool operator==(const JumpEntry &) const = default;
};
JumpEntry parseJumpEntry(const QString &piece);
// The hops of a ProxyJump value in order; "none" and an empty value give none.
QList<JumpEntry> parseProxyJump(const QString &value);
// A forward endpoint "[host:]port" (the bare port only when `bareportAccepted`), with IPv6
// hosts in brackets; nothing when it does not read.
std::optional<SSHForwardEndpoint> parseEndpoint(const QString &argument, bool bareportAccepted);
// A lower-cased ControlPersist value in OpenSSH's time format ("90", "10m", "1h30m", "2d") as
// minutes, rounded up; nothing for "yes" and "0" (kept open), or for a value that does not read.
std::optional<qint64> persistMinutes(const QString &value);
// Replaces %% %h %n %r %d; any other token stays for ssh to expand.
QString expandTokens(const QString &text, const QString &alias, const QString &hostName, const QString &user);

// Profiles, one per concrete alias in the order the aliases first appear, each normalized;
// nothing (and `tooLarge`) for a configuration beyond the bounds above.
std::optional<QList<SSHConnectionProfile>> profiles(const Configuration &configuration,
                                                    SSHConfigImportError *error = nullptr);
// ~/.ssh/config, where imports start.
QString defaultConfigPath();
// Reads the file with its includes and makes its profiles.
std::optional<ImportResult> importProfiles(const QString &path, SSHConfigImportError *error = nullptr);

}  // namespace OpenSSHConfigImporter

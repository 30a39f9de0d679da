#include "ssh/RemoteShellIntegration.h"

#include <QRegularExpression>

#include <utility>

namespace RemoteShellIntegration {
namespace {

// The script with "@NONCE@" where the nonce goes. The nonce is kept in a shell variable that
// is never exported, so programs the remote shell starts do not see it. User, user id and
// host are read once; each prompt then runs builtins only: the hexadecimal encoding takes
// the value apart byte by byte (LC_ALL=C) into the positional parameters and prints them
// with one printf. The zsh arrays are rebuilt with `set -A` rather than `name=(...)`: a
// POSIX shell parses the whole if-block before it runs any of it, and the parenthesised
// form is a syntax error there, which would lose the context report. The zsh preexec hook
// skips the script's own calls, so typing it never reports a command.
constexpr char scriptTemplate[] =
    R"script(case $- in *a*) set +a; _tidewell_remote_nonce=@NONCE@; set -a ;; *) _tidewell_remote_nonce=@NONCE@ ;; esac
_tidewell_remote_user=$(id -un 2>/dev/null); _tidewell_remote_uid=$(id -u 2>/dev/null); _tidewell_remote_host=$(hostname 2>/dev/null)
_tidewell_remote_hex() {
  local LC_ALL=C tide_text tide_rest
  tide_text=$1
  set --
  while [ -n "$tide_text" ]; do
    tide_rest=${tide_text#?}
    set -- "$@" "'${tide_text%"$tide_rest"}"
    tide_text=$tide_rest
  done
  [ $# -eq 0 ] || printf '%02x' "$@"
}
_tidewell_remote_report() { printf '\033]777;Tidewell;%s;%s' "$_tidewell_remote_nonce" "$1"; }
_tidewell_remote_emit_context() {
  _tidewell_remote_report context=; _tidewell_remote_hex "${PWD:-}"
  printf ','; _tidewell_remote_hex "$_tidewell_remote_user"; printf ',%s,' "$_tidewell_remote_uid"
  _tidewell_remote_hex "$_tidewell_remote_host"; printf ','; _tidewell_remote_hex "${SHELL:-}"; printf '\a'
}
if [ -n "${ZSH_VERSION:-}" ]; then
  _tidewell_remote_emit_start() { _tidewell_remote_report start=; _tidewell_remote_hex "$1"; printf '\a'; }
  _tidewell_remote_preexec() { case "$1" in _tidewell_remote_*|" "_tidewell_remote_*) ;; *) _tidewell_remote_emit_start "$1" ;; esac; }
  _tidewell_remote_precmd() { local tide_status=$?; _tidewell_remote_report "end=$tide_status"; printf '\a'; _tidewell_remote_emit_context; return $tide_status; }
  typeset -ga preexec_functions
  set -A preexec_functions ${preexec_functions:#_tidewell_remote_preexec}
  set -A preexec_functions _tidewell_remote_preexec $preexec_functions
  typeset -ga precmd_functions
  set -A precmd_functions ${precmd_functions:#_tidewell_remote_precmd}
  set -A precmd_functions _tidewell_remote_precmd $precmd_functions
elif [ -n "${BASH_VERSION:-}" ]; then
  _tidewell_remote_prompt_command() { local tide_status=$?; _tidewell_remote_report "end=$tide_status"; printf '\a'; _tidewell_remote_emit_context; return $tide_status; }
  case ";${PROMPT_COMMAND:-};" in
    *";_tidewell_remote_prompt_command;"*) ;;
    *) PROMPT_COMMAND="_tidewell_remote_prompt_command${PROMPT_COMMAND:+;$PROMPT_COMMAND}" ;;
  esac
fi
_tidewell_remote_emit_context)script";

QString withNonce(const char *text, const QString &nonce)
{
    return QString::fromLatin1(text).replace(QStringLiteral("@NONCE@"), nonce);
}

// note: silent-input. The remote shell would echo the announcement and the bootstrap, nonce
// and all, and a line editor draws every line it reads, echo or not (zsh's ignores the
// terminal's echo setting; bash's prints a line feed and a continuation prompt per line).
// So one short line has a command substitution read them instead: it turns the terminal's
// echo off, prints the marker, and reads up to the end line, which the shell then runs. The
// echo comes back when the reader ends, also when the user interrupts it. The end line is
// matched with the blank that every typed line starts with; the pattern is quoted, as zsh
// with extended globbing would take it for a file pattern.
constexpr char silentInputTemplate[] =
    R"line( eval "$(trap 'stty echo' 0 2;stty -echo;printf '\33]777;\a'>&2;sed '/^ @END@$/q')")line";

constexpr char shellProbeText[] = R"line( printf '\033]777;shell=%s\a' "$SHELL")line";

}  // namespace

QString shellProbeCommand() { return QString::fromLatin1(shellProbeText); }

QString shellNameOf(QStringView shellPath)
{
    // rc keeps the double quotes as text.
    QStringView name = shellPath.trimmed();
    while (name.startsWith(u'"') || name.startsWith(u'\''))
        name = name.sliced(1);
    while (name.endsWith(u'"') || name.endsWith(u'\''))
        name.chop(1);
    name = name.sliced(name.lastIndexOf(u'/') + 1);
    while (name.startsWith(u'-'))
        name = name.sliced(1);
    return name.toString();
}

bool readsBootstrap(QStringView shellPath)
{
    // The bootstrap needs POSIX function definitions, `local` and `$(...)`; the reader line
    // needs `trap ... 0 2`. ksh93 has no `local` in such functions.
    static const QStringList readers{QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("dash"),
                                     QStringLiteral("sh"), QStringLiteral("ash")};
    return readers.contains(shellNameOf(shellPath));
}

QString silentInputCommand()
{
    return QString::fromLatin1(silentInputTemplate).replace(QStringLiteral("@END@"), QLatin1String(silentInputEnd));
}

bool isUsableNonce(const QString &nonce)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return shape.match(nonce).hasMatch();
}

QString shellAnnouncementCommand(const QString &nonce)
{
    if (!isUsableNonce(nonce))
        return {};
    return withNonce(R"(printf '\033]777;Tidewell;@NONCE@;shell=%s\a' "$SHELL")", nonce);
}

QString bootstrapScript(const QString &nonce)
{
    if (!isUsableNonce(nonce))
        return {};
    return withNonce(scriptTemplate, nonce);
}

QStringList bootstrapLines(const SSHConnectionProfile &profile, const QString &nonce)
{
    if (!profile.normalized().remoteShellIntegrationEnabled || !isUsableNonce(nonce))
        return {};
    return {bootstrapScript(nonce)};
}

QStringList typedPieces(const SSHConnectionProfile &profile, const QString &nonce)
{
    QStringList pieces;
    if (isUsableNonce(nonce)) {
        QStringList hidden = QStringList{shellAnnouncementCommand(nonce)} + bootstrapLines(profile, nonce);
        hidden.last() += QLatin1Char('\n') + QLatin1String(silentInputEnd);
        pieces.append(silentInputCommand());
        for (const QString &piece : std::as_const(hidden))
            pieces.append(withHistoryBlank(piece));
    }
    for (const QString &command : profile.normalized().startupCommands)
        pieces.append(withHistoryBlank(command));
    return pieces;
}

qsizetype silentPieceCount(const SSHConnectionProfile &profile, const QString &nonce)
{
    if (!isUsableNonce(nonce))
        return 0;
    return 1 + bootstrapLines(profile, nonce).size();
}

qsizetype bootstrapPieceIndex(const SSHConnectionProfile &profile, const QString &nonce)
{
    // The reader and the announcement come first whenever the bootstrap is typed: all three
    // need a usable nonce.
    return bootstrapLines(profile, nonce).isEmpty() ? -1 : 2;
}

QString withHistoryBlank(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line.prepend(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace RemoteShellIntegration

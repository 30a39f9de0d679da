/*
 * Works out what a piece of selected terminal text could be: a URL, a port, a process id, a commit
 * hash, JSON or a path. The factory fills in these readings once, and several may hold for the
 * same text. The const methods then combine them to classify the selection or to produce text from
 * it, such as an encoded form or a command. Path questions are not stored: each call looks at the
 * file system again, so the answers can change during the life of one context.
 */
#include "host/TerminalSelectionContext.h"

#include "platform/L10n.h"
#include "session/TerminalShellArgumentEscaper.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace {

// Covers line feed, vertical tab, form feed and carriage return, then the Unicode next-line, line
// separator and paragraph separator.
bool isNewline(char32_t c)
{
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Accepts ASCII digits only, so digits of other scripts do not pass. Empty text is not a number.
bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// QUrl gives -1 when the URL names no port, which is fine here; an explicit port 0 is refused.
bool validPort(const QUrl &url) { return url.port() == -1 || (url.port() >= 1 && url.port() <= 65535); }

}  // namespace

// The set holds lower-case names and the lookup is exact, so the caller lowers the extension
// first.
bool TerminalSelectionContext::isSourceFileExtension(const QString &extension)
{
    static const QSet<QString> extensions{
        "bash", "c",  "cc",   "cpp", "css",   "cxx", "fish", "go",  "h",    "hpp",    "html", "java", "js",
        "json", "jsx", "kt",  "kts", "m",     "md",  "mm",   "php", "py",   "rb",     "rs",   "scss", "sh",
        "sql",  "svelte", "swift", "toml", "ts", "tsx", "txt", "vue", "yaml", "yml", "zsh"};
    return extensions.contains(extension);
}

std::optional<TerminalSelectionContext> TerminalSelectionContext::make(const std::optional<QString> &selectedText,
                                                                       ShellSyntax shellSyntax)
{
    if (!selectedText)
        return std::nullopt;
    const QString trimmed = selectedText->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    TerminalSelectionContext context;
    context.shellSyntax = shellSyntax;
    context.rawText = *selectedText;
    context.trimmedText = trimmed;
    // The trimmed text is examined, so a line selected together with its final line break still
    // counts as a single line.
    bool singleLine = true;
    for (const char32_t c : trimmed.toUcs4())
        if (isNewline(c))
            singleLine = false;
    if (singleLine)
        context.singleLineText = trimmed;
    // A selection that names an existing file as it stands is that file, also when it would
    // read as shell syntax too (a name holding quotes or backslashes).
    context.escapedPathArgument = QFileInfo::exists(trimmed) ? TerminalShellArgumentEscaper::quotedPath(trimmed, shellSyntax)
                                                             : TerminalShellArgumentEscaper::escapedPath(trimmed, shellSyntax);
    context.normalizedURL = normalizeURL(context.singleLineText);
    // Needs the normalized URL from the step before, since a port named there comes first.
    context.port = detectPort(context.singleLineText, context.normalizedURL);
    // Bare digits are read as a process id, while ":8080" is left to the port. Zero and numbers
    // beyond 32 bits give no id.
    if (context.singleLineText && !context.singleLineText->startsWith(QLatin1Char(':'))
        && isDigits(*context.singleLineText)) {
        bool ok = false;
        const qint32 value = context.singleLineText->toInt(&ok);
        if (ok && value > 0)
            context.pid = value;
    }
    // Digits are hexadecimal too, so "1234567" ends up as both a process id and a hash.
    static const QRegularExpression hash(QStringLiteral("^[0-9a-fA-F]{7,40}$"));
    if (context.singleLineText && hash.match(*context.singleLineText).hasMatch())
        context.gitHash = context.singleLineText;
    context.prettyJSON = prettyPrintedJSON(trimmed);
    return context;
}

std::optional<QUrl> TerminalSelectionContext::normalizeURL(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // "localhost:8080" does not pass as a web address here, because the part before the colon is
    // read as the scheme. The host pattern further down picks it up.
    const QUrl url(*text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()
        && validPort(url))
        return url;
    // "main.c:12" and "app.py:3:7" are positions in source files.
    const QStringList pieces = text->split(QLatin1Char(':'));
    if (pieces.size() == 2 || pieces.size() == 3) {
        bool numbers = true;
        for (qsizetype i = 1; i < pieces.size(); ++i)
            numbers = numbers && isDigits(pieces.at(i));
        // This has to come before the host pattern, which "main.c:12" would fit as well. There the
        // extension is "c" and the rest is digits, so it is no URL; "example.com:80" goes on, as
        // "com" is not a source extension.
        const qsizetype dot = pieces.first().lastIndexOf(QLatin1Char('.'));
        if (numbers && dot >= 0 && dot + 1 < pieces.first().size()
            && isSourceFileExtension(pieces.first().mid(dot + 1).toLower()))
            return std::nullopt;
    }
    // The pattern only limits the port to five digits. "localhost:0" and "localhost:70000" match
    // it and are turned down by the checks on the built URL.
    static const QRegularExpression hostAndPort(
        QStringLiteral("^(?:localhost|127(?:\\.\\d{1,3}){3}|\\[::1\\]|[a-zA-Z0-9.-]+):\\d{1,5}(?:/.*)?$"));
    if (hostAndPort.match(*text).hasMatch()) {
        const QUrl made(QStringLiteral("http://") + *text, QUrl::StrictMode);
        if (made.isValid() && !made.host().isEmpty() && validPort(made))
            return made;
    }
    return std::nullopt;
}

std::optional<int> TerminalSelectionContext::detectPort(const std::optional<QString> &text, const std::optional<QUrl> &url)
{
    if (url && url->port() != -1)
        return url->port();
    if (text && text->startsWith(QLatin1Char(':')) && isDigits(QStringView(*text).mid(1))) {
        bool ok = false;
        const int value = text->mid(1).toInt(&ok);
        if (ok && value >= 1 && value <= 65535)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> TerminalSelectionContext::prettyPrintedJSON(const QString &trimmedText)
{
    // Only objects and arrays are tried, so a selected number or quoted word is not presented as
    // JSON.
    if (!trimmedText.startsWith(QLatin1Char('{')) && !trimmedText.startsWith(QLatin1Char('[')))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmedText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    // Qt writes object keys sorted.
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed();
}

std::optional<QString> TerminalSelectionContext::expandPath(const QString &text)
{
    // Tried before any unquoting, so a file whose name really holds quotes or backslashes is found
    // under that name.
    if (QFileInfo::exists(text))
        return text;
    if (text.startsWith(QLatin1String("$'")))
        return std::nullopt;
    QString path = text;
    // An opening quote or a backslash marks the text as shell syntax, so text that cannot be
    // unquoted gives no path.
    if (text.startsWith(QLatin1Char('\'')) || text.contains(QLatin1Char('\\'))) {
        const std::optional<QString> unquoted = shellWordValue(text);
        if (!unquoted)
            return std::nullopt;
        path = *unquoted;
    } else if (text.contains(QLatin1Char('\''))) {
        // A quote further in may be a plain apostrophe, so here the text itself is the fallback.
        path = shellWordValue(text).value_or(text);
    }
    if (path.isEmpty())
        return std::nullopt;
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // Dropping only the tilde keeps the slash: "~/src" becomes the home directory followed by
    // "/src".
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

bool TerminalSelectionContext::looksLikeFileName(const QString &text)
{
    if (text.contains(QLatin1Char(':')))
        return false;
    // Names such as ".bashrc" need a letter and no white space, so "..." and ".5" are not taken
    // for files.
    if (text.startsWith(QLatin1Char('.'))) {
        const QString rest = text.mid(1);
        bool letter = false;
        for (const QChar c : rest) {
            if (c.isSpace())
                return false;
            letter = letter || c.isLetter();
        }
        return letter;
    }
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString stem = text.left(dot);
    const QString extension = text.mid(dot + 1);
    if (stem.trimmed().isEmpty() || extension.isEmpty() || extension.size() > 12)
        return false;
    for (const QChar c : extension)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    // Keeps numbers and versions out: "3.14" and "1.2.3" have a numeric stem and extension.
    // "2024.txt" still passes, because its extension is not numeric.
    static const QRegularExpression versionLike(QStringLiteral("^[0-9.]+$"));
    bool numericExtension = true;
    for (const QChar c : extension)
        numericExtension = numericExtension && c.isNumber();
    return !(versionLike.match(stem).hasMatch() && numericExtension);
}

// The order decides ambiguous text. An existing file named "1234" is a path although it also reads
// as a process id, and a slash outweighs those readings too. They rule out a path only before the
// last guess by file name.
bool TerminalSelectionContext::looksLikePath() const
{
    if (!singleLineText || !escapedPathArgument)
        return false;
    const QString lowered = singleLineText->toLower();
    if (normalizedURL || lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://")))
        return false;
    if (pathExists())
        return true;
    for (const char *start : {"/", "./", "../", "~/", "'", "$'"})
        if (singleLineText->startsWith(QLatin1String(start)))
            return true;
    if (singleLineText->contains(QLatin1Char('\\')) || singleLineText->contains(QLatin1Char('/')))
        return true;
    if (port || pid || gitHash)
        return false;
    return looksLikeFileName(*singleLineText);
}

// A selection of several lines has no path, so the existence and directory checks below are false
// for it.
std::optional<QString> TerminalSelectionContext::expandedPath() const
{
    return singleLineText ? expandPath(*singleLineText) : std::nullopt;
}

bool TerminalSelectionContext::pathExists() const
{
    const std::optional<QString> path = expandedPath();
    return path && QFileInfo::exists(*path);
}

bool TerminalSelectionContext::isExistingDirectory() const
{
    const std::optional<QString> path = expandedPath();
    return path && QFileInfo(*path).isDir();
}

std::optional<QString> TerminalSelectionContext::urlEncodedText() const
{
    // The characters a URL query may hold as they are.
    static const QByteArray queryAllowed = QByteArrayLiteral("!$&'()*+,-./:;=?@_~");
    // Separators such as "&" and "=" stay, so this suits a whole query rather than one value in
    // it: "a b&c=d" becomes "a%20b&c=d". A percent sign is encoded.
    return QString::fromLatin1(trimmedText.toUtf8().toPercentEncoding(queryAllowed));
}

std::optional<QString> TerminalSelectionContext::urlDecodedText() const
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(trimmedText.toUtf8());
    // Without state kept between calls, a UTF-8 sequence cut off at the end counts as an error.
    // The error flag is meaningful only after the decoding below.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    // Text that decoding leaves unchanged has nothing to offer, so it gives none. A plus sign is
    // not turned into a space.
    if (decoder.hasError() || decoded == trimmedText)
        return std::nullopt;
    return decoded;
}

QString TerminalSelectionContext::base64EncodedText() const { return QString::fromLatin1(trimmedText.toUtf8().toBase64()); }

std::optional<QString> TerminalSelectionContext::base64DecodedText() const
{
    // White space is dropped first, so Base64 wrapped over several lines can be decoded.
    QString compact;
    for (const QChar c : trimmedText)
        if (!c.isSpace())
            compact.append(c);
    // At least eight characters in whole groups of four are required, which keeps short words out.
    // A longer word such as "password" gets through here but decodes to invalid UTF-8 and is
    // refused below.
    if (compact.size() <= 7 || compact.size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : compact)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('+') && c != QLatin1Char('/')
            && c != QLatin1Char('='))
            return std::nullopt;
    // Padding may only be one or two signs at the very end. In "aGVsbG8=" the first is at index 7
    // of 8, so the tail is one character and all padding; the result is "hello".
    const qsizetype padding = compact.indexOf(QLatin1Char('='));
    if (padding >= 0 && (compact.size() - padding > 2 || compact.mid(padding).count(QLatin1Char('=')) != compact.size() - padding))
        return std::nullopt;
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(*bytes);
    if (decoder.hasError() || !isPlausibleDecodedText(decoded, trimmedText))
        return std::nullopt;
    return decoded;
}

// Tabs and line breaks are ordinary text here. Escape, delete and the range 0x80 to 0x9f are not,
// apart from the next-line character, so decoded text carrying terminal sequences is not offered.
bool TerminalSelectionContext::containsControlCharacters(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c == '\t' || isNewline(c))
            continue;
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return true;
    }
    return false;
}

bool TerminalSelectionContext::isPlausibleDecodedText(const QString &decoded, const QString &original)
{
    return !decoded.trimmed().isEmpty() && decoded != original && !containsControlCharacters(decoded);
}

QString TerminalSelectionContext::markdownCodeBlock() const
{
    // The JSON reading only chooses the label; the block holds the selection as it was, not the
    // indented form.
    return QStringLiteral("```") + (prettyJSON ? QStringLiteral("json") : QStringLiteral("text")) + QLatin1Char('\n')
           + trimmedText + QStringLiteral("\n```");
}

std::optional<QString> TerminalSelectionContext::removeCommand() const
{
    // The "--" ends the options, so a name starting with a dash is taken as a file, and "-i" makes
    // rm ask first.
    return escapedPathArgument ? std::optional<QString>(QStringLiteral("rm -i -- ") + *escapedPathArgument) : std::nullopt;
}

std::optional<QString> TerminalSelectionContext::searchArgument() const
{
    // Text with a more specific reading is not offered as a search, nor is anything over 240
    // UTF-16 units.
    if (!singleLineText || singleLineText->size() > 240 || normalizedURL || port || pid || gitHash || prettyJSON)
        return std::nullopt;
    const QString lowered = singleLineText->toLower();
    if (lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://")))
        return std::nullopt;
    return TerminalShellArgumentEscaper::escapedPath(singleLineText, shellSyntax);
}

QString TerminalSelectionContext::aiPrompt() const
{
    return L10n::format(QStringLiteral("terminal.context.ai_prompt_template"), trimmedText);
}

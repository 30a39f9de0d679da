#pragma once

#include "ssh/ShellQuoting.h"

#include <QString>
#include <QUrl>

#include <optional>

// What a selection in the terminal looks like (a path, a web address, a port, a process id,
// a git hash, JSON, Base64 or percent-encoded text) and the ready-made forms the context
// menu copies or types, quoted for the tab's shell. Pure, except for the facts that ask
// whether a path exists.
struct TerminalSelectionContext {
    // The shell the typed and copied forms are quoted for.
    ShellSyntax shellSyntax = ShellSyntax::unknown;
    QString rawText;
    QString trimmedText;  // never empty
    std::optional<QString> singleLineText;
    std::optional<QString> escapedPathArgument;
    std::optional<QUrl> normalizedURL;
    std::optional<int> port;
    std::optional<qint32> pid;
    std::optional<QString> gitHash;
    std::optional<QString> prettyJSON;

    bool operator==(const TerminalSelectionContext &) const = default;

    // None for no text or only blanks and line breaks.
    static std::optional<TerminalSelectionContext> make(const std::optional<QString> &selectedText,
                                                        ShellSyntax shellSyntax);

    bool looksLikePath() const;
    bool pathExists() const;
    bool isExistingDirectory() const;
    std::optional<QString> expandedPath() const;
    std::optional<QString> urlEncodedText() const;
    std::optional<QString> urlDecodedText() const;
    QString base64EncodedText() const;
    std::optional<QString> base64DecodedText() const;
    QString markdownCodeBlock() const;
    std::optional<QString> removeCommand() const;
    std::optional<QString> searchArgument() const;
    QString aiPrompt() const;

    // Lower-case extensions of source files: "main.c:12" is a position in one, not a host.
    static bool isSourceFileExtension(const QString &extension);
    // The path a shell word names, quotes and backslashes removed and "~" expanded.
    static std::optional<QString> expandPath(const QString &text);
    static bool looksLikeFileName(const QString &text);
    static std::optional<QUrl> normalizeURL(const std::optional<QString> &singleLineText);
    static std::optional<int> detectPort(const std::optional<QString> &singleLineText, const std::optional<QUrl> &url);
    static std::optional<QString> prettyPrintedJSON(const QString &trimmedText);
    // Control characters other than tab and line breaks.
    static bool containsControlCharacters(const QString &text);
    static bool isPlausibleDecodedText(const QString &decoded, const QString &original);
};

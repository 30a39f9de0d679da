#pragma once

#include <QString>

// The failures of the scripting commands on the session bus, each with its number (always
// -31000 to -31010) and a localized message. On the bus a failure is answered with the
// error name `errorName()` and the text "<number>: <message>", so scripts can match either.
struct TidewellScriptError {
    enum class Code {
        noWorkspace = -31000,
        tabNotFound = -31001,
        inputDisabled = -31002,
        unknownKey = -31003,
        sendFailed = -31004,
        profileNotFound = -31005,
        shortcutNotFound = -31006,
        shortcutProtected = -31007,
        timeout = -31008,
        emptyInput = -31009,
        closeCancelled = -31010,
    };

    Code code = Code::noWorkspace;
    QString message;

    int number() const { return int(code); }
    // "app.tidewell.Tidewell.Error.TabNotFound" and so on.
    QString errorName() const;
    // "-31001: No tab matches “selected”."
    QString text() const;

    // The error with its message key's text; `argument` fills the keys that take one.
    static TidewellScriptError make(Code code, const QString &argument = {});
    // A refused send (-31004) carries the refusal's own description.
    static TidewellScriptError sendFailed(const QString &description) { return {Code::sendFailed, description}; }

    bool operator==(const TidewellScriptError &) const = default;
};

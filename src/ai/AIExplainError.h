#pragma once

#include <QMetaType>
#include <QString>

// Why a request to an AI provider (an explanation, the command assistant's suggestions or a
// model list) failed, with the message shown to the user. Messages that come from outside
// (a provider's error text, a transport error) are stored with URLs and secrets masked.
struct AIExplainError {
    enum class Kind {
        missingAPIKey,     // `text`: the provider's name
        requestFailed,     // `status`, `text`: the start of the error body, may be empty
        missingModel,
        missingBaseURL,
        invalidURL,
        invalidResponse,
        emptyResponse,
        decodeFailed,
        insecureURL,       // a key would travel over plain http to another computer
        transportFailed,   // `text`: what the network layer said
        streamFailed,      // `text`: the error the provider sent inside the stream
        streamUndecodable, // `text`: what could not be read in a stream line
    };

    Kind kind = Kind::invalidResponse;
    int status = 0;
    QString text;

    static AIExplainError missingAPIKey(const QString &providerName) { return {Kind::missingAPIKey, 0, providerName}; }
    static AIExplainError requestFailed(int status, const QString &message);
    static AIExplainError transportFailed(const QString &message);
    static AIExplainError streamFailed(const QString &message);
    static AIExplainError streamUndecodable(const QString &detail) { return {Kind::streamUndecodable, 0, detail}; }
    static AIExplainError of(Kind kind) { return {kind, 0, {}}; }

    QString localizedDescription() const;

    bool operator==(const AIExplainError &) const = default;
};

Q_DECLARE_METATYPE(AIExplainError)

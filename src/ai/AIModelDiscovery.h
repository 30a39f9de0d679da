#pragma once

#include "ai/AIExplainError.h"
#include "preferences/AIProviderKind.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QStringList>

#include <optional>

class AIModelDiscoveryRequest;
class QNetworkAccessManager;
class QObject;

// Asks a provider which models it offers: one plain GET per attempt, the answer format chosen
// by the provider's family, the ids cleaned (trimmed, unique, sorted by code point). Ollama
// gets a second try at its own tag list when the OpenAI-style list fails. Azure deployments
// cannot be listed. The key goes only to the given base URL, over https or to this computer.
struct AIModelDiscovery {
    enum class Format { openAIModels, googleModels, ollamaTags };

    static constexpr int requestTimeoutMilliseconds = 60000;
    static constexpr qsizetype errorMessageCharacters = 500;
    // A longer answer is not a model list.
    static constexpr qint64 maximumAnswerBytes = 16 * 1024 * 1024;

    AIProviderKind provider = AIProviderKind::openAI;
    QString baseURL;
    QString apiKey;

    // Starts the discovery; the request reports `finished` or `failed` later.
    AIModelDiscoveryRequest *fetchModels(QObject *parent = nullptr) const;
    AIModelDiscoveryRequest *fetchModels(QNetworkAccessManager &network, QObject *parent = nullptr) const;

    struct Attempt {
        QNetworkRequest request;
        Format format = Format::openAIModels;
    };
    // The first request to send; nothing (and why) when it cannot or need not be sent. For
    // Azure it is nothing with no error: the list is empty.
    std::optional<Attempt> firstAttempt(AIExplainError *error) const;
    // Ollama's own tag list, at the base URL without a final "/v1".
    std::optional<Attempt> ollamaTagsAttempt(AIExplainError *error) const;

    // The ids of a decoded answer, or nothing when it does not decode as the format.
    static std::optional<QStringList> modelIDs(Format format, const QByteArray &body);
    static QStringList normalizedModelIDs(const QStringList &ids);
    // The provider's own message in an error body shaped {"error": {"message": text}}, cut to
    // 500 characters; empty for any other body.
    static QString errorMessage(const QByteArray &body);
};

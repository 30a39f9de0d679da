/*
 * Runs an explain request inside a test and records what its signals report, so that tests can
 * examine the outcome as plain values. The static complete() starts a request, attaches a run
 * through watch() and spins the event loop until an end is recorded. The configuration() helper
 * supplies client settings in which only provider and address must be given.
 */
#pragma once

#include "ai/AIExplainClient.h"
#include "ai/AIExplainRequest.h"

#include <QPointer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// One request of the explain client driven to its end: the pieces in order, the answer or
// the error, and whether a piece arrived before the end.
struct ExplainRun {
    QStringList pieces;
    std::optional<QString> answer;
    std::optional<AIExplainError> error;
    // Turns null by itself when the request is destroyed, so it can be checked without owning the
    // request.
    QPointer<AIExplainRequest> request;

    // An empty answer counts as an end too, because the optional is tested and not its text.
    bool ended() const { return answer || error; }

    // The connections write into this object, so it must stay in place while the request can still
    // emit. Signals sent before this call are not recorded.
    void watch(AIExplainRequest *started)
    {
        request = started;
        QObject::connect(started, &AIExplainRequest::delta, [this](const QString &piece) { pieces.append(piece); });
        QObject::connect(started, &AIExplainRequest::finished, [this](const QString &text) { answer = text; });
        QObject::connect(started, &AIExplainRequest::failed, [this](const AIExplainError &e) { error = e; });
    }

    static ExplainRun complete(const AIExplainClient &client, const QString &system = QStringLiteral("system"),
                               const QString &user = QStringLiteral("user"))
    {
        ExplainRun run;
        run.watch(client.complete(system, user));
        EXPECT_TRUE(QTest::qWaitFor([&run] { return run.ended(); }, 60000)) << "the request never ended";
        return run;
    }
};

inline AIExplainClient::Configuration configuration(AIProviderKind provider, const QString &baseURL,
                                                    const QString &key = QStringLiteral("sk-test-key"),
                                                    const QString &model = QStringLiteral("model-1"))
{
    AIExplainClient::Configuration c;
    c.provider = provider;
    c.providerName = localizedName(provider);
    c.model = model;
    c.baseURL = baseURL;
    c.apiKey = key;
    return c;
}

#pragma once

#include "platform/HttpSession.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

// An HTTP client for tests that reaches only this computer: any other host goes to a proxy
// that does not exist, so a test can never talk to a real service by mistake.
class LoopbackOnlyNetwork : public QNetworkAccessManager
{
public:
    LoopbackOnlyNetwork()
    {
        class Factory : public QNetworkProxyFactory
        {
        public:
            QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
            {
                if (HttpSession::isLoopbackHost(query.peerHostName()))
                    return {QNetworkProxy::NoProxy};
                return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9)};
            }
        };
        setProxyFactory(new Factory);
    }
};

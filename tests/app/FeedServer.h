#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "app/UpdateController.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

// A real HTTP server on loopback (python's), serving a folder; it logs each request line.
class FeedServer
{
public:
    FeedServer()
    {
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start("python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", m_root.path()});
        const QRegularExpression portPattern("port (\\d+)");
        QRegularExpressionMatch match;
        while (!(match = portPattern.match(QString::fromUtf8(m_output))).hasMatch() && m_server.waitForReadyRead(20000))
            m_output += m_server.readAll();
        m_port = match.captured(1).toInt();
    }
    ~FeedServer()
    {
        m_server.kill();
        m_server.waitForFinished(10000);
    }

    int port() const { return m_port; }
    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    void publish(const QByteArray &feed)
    {
        TestFiles::write(m_root.path() + "/api/v1/public/app-updates/appcast.xml", feed);
    }
    // Everything the server printed so far (its request log among it).
    QString output()
    {
        m_server.waitForReadyRead(200);
        m_output += m_server.readAll();
        return QString::fromUtf8(m_output);
    }

private:
    QTemporaryDir m_root;
    QProcess m_server;
    QByteArray m_output;
    int m_port = 0;
};

// A feed that offers one release of the given version, with notes and a download.
inline QByteArray feedOffering(const QString &version)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:u="http://example.com/ns">
 <channel>
  <item>
   <title>Tidewell %1</title>
   <u:version>%1</u:version>
   <description><![CDATA[<p>Tabs remember their <b>scrollback</b>.</p>]]></description>
   <enclosure url="https://downloads.example.com/tidewell-%1.tar.gz" u:os="linux"/>
  </item>
 </channel>
</rss>)")
        .arg(version)
        .toUtf8();
}


// Starts the controller's automatic checks (the first at once) and waits until the first ended.
inline void runAutomaticCheck(UpdateController &controller)
{
    QSignalSpy found(&controller, &UpdateController::updateFound);
    QSignalSpy none(&controller, &UpdateController::noUpdateFound);
    QSignalSpy failed(&controller, &UpdateController::checkFailed);
    controller.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.size() + none.size() + failed.size() > 0; }, 30000));
}

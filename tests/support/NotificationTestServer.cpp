// A desktop notification server for tests: owns org.freedesktop.Notifications on the session
// bus, writes every call it receives to standard output as one JSON line, and emits the
// user's clicks and dismissals when told on standard input:
//   invoke <id> <action>     emits ActionInvoked
//   close <id> <reason>      emits NotificationClosed
// Options: --markup (the server reads markup in bodies), --name NAME (own another name, to
// act as a stranger on the bus that sends the same signals).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

namespace {

// The flush is needed because standard output into a pipe is buffered in blocks, and the parent
// would wait for a line still held here.
void emitLine(const QJsonObject &object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

// Q_CLASSINFO sets the interface name that clients call, in place of one Qt would derive from the
// class. The public slots become the bus methods. emitSignal() stands outside the slots section,
// so ExportAllSlots does not offer it on the bus.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationServer(bool markup)
        : m_markup(markup)
    {
    }

public slots:
    QStringList GetCapabilities()
    {
        emitLine({{"call", "GetCapabilities"}});
        QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
        // Lets a test see how a client formats the body for servers with and without markup.
        if (m_markup)
            capabilities << QStringLiteral("body-markup");
        return capabilities;
    }

    // Qt sends the return value as the first output argument and the reference parameters after
    // it, in their order here.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notification-test-server");
    }

    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        // Incremented before use, so the first id is 1; the protocol does not allow 0.
        const uint id = ++m_lastId;
        QJsonObject hintObject;
        // Values are flattened to text: true becomes "true", and a value with no text form, such
        // as a structure, becomes an empty string.
        for (auto it = hints.cbegin(); it != hints.cend(); ++it)
            hintObject.insert(it.key(), it.value().toString());
        // QJsonValue has no constructor for uint, and qint64 holds its whole range.
        emitLine({{"call", "Notify"},
                  {"id", qint64(id)},
                  {"appName", appName},
                  {"replacesId", qint64(replacesId)},
                  {"appIcon", appIcon},
                  {"summary", summary},
                  {"body", body},
                  {"actions", QJsonArray::fromStringList(actions)},
                  {"hints", hintObject},
                  {"expireTimeout", expireTimeout}});
        return id;
    }

    void CloseNotification(uint id)
    {
        emitLine({{"call", "CloseNotification"}, {"id", qint64(id)}});
        // 3 is the protocol's reason for a notification closed by this call.
        emitSignal(QStringLiteral("NotificationClosed"), {id, 3u});
    }

public:
    void emitSignal(const QString &name, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                          QStringLiteral("org.freedesktop.Notifications"), name);
        // The arguments go out with the types they have in the list, so ids and reasons have to be
        // uint. A plain int would change the signature from u to i, and a receiver expecting u
        // would not match it.
        message.setArguments(arguments);
        QDBusConnection::sessionBus().send(message);
    }

private:
    bool m_markup;
    uint m_lastId = 0;
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool markup = arguments.contains(QStringLiteral("--markup"));
    QString name = QStringLiteral("org.freedesktop.Notifications");
    // The option counts only with a value after it; as the last argument it is ignored and the
    // default name stays.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--name")); at >= 0 && at + 1 < arguments.size())
        name = arguments.at(at + 1);

    NotificationServer server(markup);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes before the name, so a client that sees the name appear finds the object
    // already in place. On failure the process exits without a "ready" line, which ends the wait
    // in the parent's start().
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(name)) {
        std::fprintf(stderr, "notification test server: cannot own %s\n", qPrintable(name));
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffer;
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char chunk[512];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero means the parent closed its end of the pipe, which is how its destructor stops this
        // process.
        if (count <= 0) {
            application.quit();
            return;
        }
        buffer.append(chunk, count);
        qsizetype end;
        // One read may bring several commands or only part of one, so whole lines are taken out
        // and the rest waits for the next read.
        while ((end = buffer.indexOf('\n')) >= 0) {
            // Runs of whitespace collapse into one space: "invoke 7 default" gives three words. An
            // action containing a space gives four, and then no signal is sent.
            const QList<QByteArray> words = buffer.left(end).simplified().split(' ');
            buffer.remove(0, end + 1);
            if (words.size() == 3 && words[0] == "invoke")
                server.emitSignal(QStringLiteral("ActionInvoked"), {words[1].toUInt(), QString::fromUtf8(words[2])});
            else if (words.size() == 3 && words[0] == "close")
                server.emitSignal(QStringLiteral("NotificationClosed"), {words[1].toUInt(), words[2].toUInt()});
            // Written for every line, also one that is not understood, and only after the signal
            // was handed to the bus connection. The parent's command() waits for exactly this.
            emitLine({{"done", QString::fromUtf8(words.value(0))}});
        }
    });
    // Printed last, when the name is owned and the input is being watched, because the parent may
    // send commands as soon as it reads this.
    emitLine({{"ready", name}});
    return application.exec();
}

#include "NotificationTestServer.moc"

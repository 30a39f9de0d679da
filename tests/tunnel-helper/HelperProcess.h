#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The built tunnel helper running as a child process, spoken to in frames over its standard
// input and output exactly as the terminal carries them. Every wait has a generous time-out, so
// a slow machine makes a test slower, never wrong.
class HelperProcess {
public:
    static constexpr int kTimeoutMs = 30000;
    static constexpr const char *kToken = "0123456789abcdef0123456789abcdef";

    static QString path();
    // One frame line with the test token; absent channel and empty payload are left out.
    static QByteArray frame(const QString &type, std::optional<std::uint32_t> channel = {}, const QByteArray &payload = {});
    // "data" frames carrying `payload` in chunks of at most 12288 bytes.
    static QByteArray dataFrames(std::uint32_t channel, const QByteArray &payload);

    explicit HelperProcess(const QStringList &arguments);
    // `descriptorLimit` > 0 starts the helper under that limit of open descriptors (ulimit -n).
    HelperProcess(const QString &host, quint16 port, int descriptorLimit = 0);
    ~HelperProcess();

    // Returns once the helper has taken all of `bytes`.
    void write(const QByteArray &bytes);
    void closeInput();

    // The next line of standard output without its line feed, or nothing when the output ended
    // or the time-out passed.
    std::optional<QByteArray> nextLine();
    // The next line parsed as a JSON object (an empty object when there is none); every frame
    // read is also kept in frames().
    QJsonObject nextFrame();
    // The first frame of `type` (and `channel`, when given) read so far, else reads frames until
    // one arrives; an empty object when the output ends first. Payloads of "data" frames read on
    // the way are kept per channel.
    QJsonObject waitForFrame(const QString &type, std::optional<std::uint32_t> channel = {});
    // Reads frames until `size` payload bytes have arrived for `channel`; returns them all.
    QByteArray receive(std::uint32_t channel, qsizetype size);
    // Reads frames up to and including "stopped" (or the end of output).
    void readUntilStopped();

    const std::vector<QJsonObject> &frames() const { return m_frames; }
    QByteArray received(std::uint32_t channel) const;
    bool sawFrame(const QString &type, std::optional<std::uint32_t> channel) const;

    bool waitForExit();
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QByteArray standardError() { return m_process.readAllStandardError(); }

private:
    void start(const QStringList &arguments, int descriptorLimit = 0);

    QProcess m_process;
    std::vector<QJsonObject> m_frames;
    std::map<std::uint32_t, QByteArray> m_received;
};

// Random bytes for payloads, the same for a given seed.
QByteArray randomBytes(qsizetype size, std::uint32_t seed);

/*
 * Drives the helper from a test: it builds JSON frame lines, writes them to the child's input and
 * reads its output one line at a time. All reading of standard output goes through nextLine and
 * nextFrame, which records each frame and adds decoded "data" payloads to a per-channel total. The
 * waiting methods are loops over nextFrame, so a frame read while looking for another one is still
 * found later. An empty object signals the end of output or a time-out to those loops.
 */
#include "HelperProcess.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>

#include <algorithm>
#include <random>
#include <sys/resource.h>

namespace {
// A multiple of three, so a full chunk becomes 16384 base64 characters without padding. It also
// bounds the payloads that nextFrame accepts from the helper.
constexpr qsizetype kChunkSize = 12288;
}

QString HelperProcess::path()
{
    return QStringLiteral(TUNNEL_HELPER_DIR "/" TUNNEL_HELPER_NAME);
}

QByteArray HelperProcess::frame(const QString &type, std::optional<std::uint32_t> channel, const QByteArray &payload)
{
    QJsonObject object{{"v", 1}, {"token", QString::fromLatin1(kToken)}, {"type", type}};
    if (channel)
        object.insert("channel", static_cast<qint64>(*channel));
    if (!payload.isEmpty())
        object.insert("data", QString::fromLatin1(payload.toBase64()));
    // Compact JSON holds no raw line feed, and one inside a string is escaped, so the appended one
    // can only mean the end of the frame.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray HelperProcess::dataFrames(std::uint32_t channel, const QByteArray &payload)
{
    QByteArray frames;
    // A payload of 12289 bytes gives two frames, of 12288 bytes and 1 byte; an empty payload gives
    // none.
    for (qsizetype offset = 0; offset < payload.size(); offset += kChunkSize)
        frames += frame("data", channel, payload.mid(offset, kChunkSize));
    return frames;
}

HelperProcess::HelperProcess(const QStringList &arguments)
{
    start(arguments);
}

HelperProcess::HelperProcess(const QString &host, quint16 port, int descriptorLimit)
{
    start({host, QString::number(port), QString::fromLatin1(kToken)}, descriptorLimit);
}

HelperProcess::~HelperProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kTimeoutMs);
    }
}

void HelperProcess::start(const QStringList &arguments, int descriptorLimit)
{
    if (descriptorLimit > 0) {
        // The modifier runs in the child before the helper is executed, so the test process keeps
        // its own limit. Soft and hard limits are both set, which stops an unprivileged helper
        // from raising its limit again.
        m_process.setChildProcessModifier([descriptorLimit] {
            const rlimit limit{static_cast<rlim_t>(descriptorLimit), static_cast<rlim_t>(descriptorLimit)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    }
    m_process.start(path(), arguments);
    if (!m_process.waitForStarted(kTimeoutMs))
        ADD_FAILURE() << "the helper did not start: " << m_process.errorString().toStdString();
}

void HelperProcess::write(const QByteArray &bytes)
{
    // Hand everything to the helper now: tests go on to wait on servers, not on the process.
    // While it writes, QProcess also takes in the helper's output, so neither side can block.
    m_process.write(bytes);
    QDeadlineTimer deadline(kTimeoutMs);
    // One wait may cover only part of the data, so the loop repeats it, with a single deadline for
    // the whole write.
    while (m_process.bytesToWrite() > 0 && !deadline.hasExpired()
           && m_process.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
    }
    EXPECT_EQ(m_process.bytesToWrite(), 0) << "the helper did not take its input";
}

void HelperProcess::closeInput()
{
    m_process.closeWriteChannel();
}

std::optional<QByteArray> HelperProcess::nextLine()
{
    QDeadlineTimer deadline(kTimeoutMs);
    for (;;) {
        if (m_process.canReadLine()) {
            QByteArray line = m_process.readLine();
            // canReadLine() has promised a complete line, so the last byte is the line feed.
            line.chop(1);
            return line;
        }
        // Waiting for output also keeps our own pending input flowing into the helper.
        if (deadline.hasExpired() || !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // The wait can fail because the helper has exited while its last lines are already
            // buffered; they are handed out before the end is reported.
            if (m_process.canReadLine())
                continue;
            return std::nullopt;
        }
    }
}

QJsonObject HelperProcess::nextFrame()
{
    const std::optional<QByteArray> line = nextLine();
    if (!line)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*line, &error);
    EXPECT_TRUE(document.isObject()) << "not a frame: " << line->left(200).toStdString();
    const QJsonObject object = document.object();
    // Recorded ahead of the payload checks, so sawFrame also finds a frame whose payload fails
    // them. A line that is not an object fails the test and comes back empty, which ends the
    // callers' loops.
    m_frames.push_back(object);
    if (object.value("type") == QLatin1String("data")) {
        const auto decoded = QByteArray::fromBase64Encoding(object.value("data").toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        EXPECT_TRUE(decoded) << "bad base64 in a data frame";
        EXPECT_GE(decoded.decoded.size(), 1);
        EXPECT_LE(decoded.decoded.size(), kChunkSize);
        m_received[static_cast<std::uint32_t>(object.value("channel").toInteger())] += decoded.decoded;
    }
    return object;
}

namespace {
bool matches(const QJsonObject &object, const QString &type, std::optional<std::uint32_t> channel)
{
    // A frame without a channel yields -1, which equals no channel, not even 4294967295, because
    // the comparison is made in 64 bits.
    return object.value("type") == type && (!channel || object.value("channel").toInteger(-1) == *channel);
}
}  // namespace

QJsonObject HelperProcess::waitForFrame(const QString &type, std::optional<std::uint32_t> channel)
{
    // The search starts at the oldest frame, so asking twice for the same type and channel returns
    // the same frame again, not a second one.
    for (const QJsonObject &object : m_frames) {
        if (matches(object, type, channel))
            return object;
    }
    for (;;) {
        const QJsonObject object = nextFrame();
        if (object.isEmpty() || matches(object, type, channel))
            return object;
    }
}

QByteArray HelperProcess::receive(std::uint32_t channel, qsizetype size)
{
    // The size counts from the start of the channel, not from this call: after 11 bytes have been
    // received, asking for 5 returns at once with all 11.
    while (m_received[channel].size() < size) {
        if (nextFrame().isEmpty())
            break;
    }
    return m_received[channel];
}

void HelperProcess::readUntilStopped()
{
    waitForFrame("stopped");
}

QByteArray HelperProcess::received(std::uint32_t channel) const
{
    const auto found = m_received.find(channel);
    return found == m_received.end() ? QByteArray() : found->second;
}

bool HelperProcess::sawFrame(const QString &type, std::optional<std::uint32_t> channel) const
{
    return std::any_of(m_frames.begin(), m_frames.end(),
                       [&](const QJsonObject &object) { return matches(object, type, channel); });
}

bool HelperProcess::waitForExit()
{
    // waitForFinished() returns false for a process that has already ended, hence the check of the
    // state first.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(kTimeoutMs);
}

QByteArray randomBytes(qsizetype size, std::uint32_t seed)
{
    // The standard fixes the sequence of this generator, so a seed gives the same bytes on every
    // machine.
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

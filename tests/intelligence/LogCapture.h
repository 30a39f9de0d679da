#pragma once

#include <QStringList>
#include <QtGlobal>

#include <mutex>

// Collects the lines the code logs while it exists (from any thread), so tests can check that a
// failure was logged once, with the right words, or not at all.
class LogCapture
{
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        std::lock_guard lock(s_mutex);
        s_lines.clear();
    }
    QStringList lines() const
    {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }
    QStringList linesContaining(const QString &text) const { return lines().filter(text); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        std::lock_guard lock(s_mutex);
        s_lines.append(message);
    }
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

#pragma once

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP server on a loopback address for the helper to dial. Each accepted connection runs the
// handler on a thread of its own; when the handler returns the server closes the connection.
// The destructor shuts every connection down and joins every thread.
class LoopbackServer {
public:
    using Handler = std::function<void(int fd)>;

    // `receiveBuffer` > 0 sets a small receive buffer, so that a handler that does not read
    // soon stops the helper's writes.
    explicit LoopbackServer(Handler handler, const std::string &address = "127.0.0.1", int receiveBuffer = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    bool listening() const { return m_listenFd >= 0; }
    quint16 port() const { return m_port; }
    // Waits until `count` handlers have returned (their connections closed).
    bool waitForFinished(int count);
    int accepted();

    // A handler that sends back whatever arrives until the peer ends the connection.
    static void echo(int fd);

private:
    void acceptLoop();

    Handler m_handler;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
    std::vector<int> m_connections;  // -1 once closed
    int m_finished = 0;
};

// Bytes a handler has read, shared with the test that waits for them.
class ReceivedBytes {
public:
    void append(const char *bytes, std::size_t size);
    // Waits until at least `size` bytes have arrived; returns what arrived.
    QByteArray waitFor(qsizetype size);
    // Reads `fd` to its end into this record.
    void readAll(int fd);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_bytes;
};

// A one-way gate a handler can wait at until the test opens it.
class Gate {
public:
    void open();
    void wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A loopback port that is bound but not listening: connections to it are refused, and no other
// socket can take the port while this object lives. Opening it makes it listen: connections
// then succeed (nobody accepts them, which a dial does not need).
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    quint16 port() const { return m_port; }
    bool open();

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A listening socket whose accept queue is full and never served, so that a connection attempt
// to it hangs until the caller gives up.
class UnansweredListener {
public:
    UnansweredListener();
    ~UnansweredListener();
    quint16 port() const { return m_port; }

private:
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

// Writes all of `bytes`; false when the peer went away.
bool writeAll(int fd, const char *bytes, std::size_t size);
// Hands each chunk read from `fd` to `consume` until the end of the stream or until it returns false.
void readEach(int fd, const std::function<bool(const char *, std::size_t)> &consume);

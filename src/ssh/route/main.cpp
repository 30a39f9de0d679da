// tidewell-ssh-route PROGRAM [ARGUMENT...]
//
// Runs the first hop of a shared connection's jump route (an `ssh -W`, as ProxyCommand) for as
// long as an ssh uses the route, and no longer. The route is started by the tab whose ssh opens
// the profile's master; the master takes it over when it detaches from the tab, so the tab's
// hang-up must not end it (this program and the route ignore SIGHUP, and stay in the tab's
// process group, where the route can still ask for a jump host's password). Instead the route
// ends with the last ssh that holds the other end of its standard input and output: the master
// when it closes, or an attempt that failed, was killed or ended with its tab before any master
// took the route over. Whatever the route itself started ends with it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The processes whose parent is this one (the route, and what it started and left behind:
// orphans come back here, as this process is their subreaper).
std::vector<pid_t> children()
{
    std::vector<pid_t> found;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    const pid_t self = ::getpid();
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string path = "/proc/" + std::string(entry->d_name) + "/stat";
        FILE *file = std::fopen(path.c_str(), "re");
        if (!file)
            continue;
        char buffer[512];
        const size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
        std::fclose(file);
        buffer[length] = '\0';
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const char *close = std::strrchr(buffer, ')');
        char state = 0;
        long parent = 0;
        if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            found.push_back(pid_t(pid));
    }
    ::closedir(proc);
    return found;
}

// Kills the route and everything it started, and reaps them.
void endAll()
{
    for (;;) {
        for (const pid_t child : children())
            ::kill(child, SIGKILL);
        int status = 0;
        if (::waitpid(-1, &status, 0) < 0 && errno == ECHILD)
            return;
    }
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The other end of a pipe is gone: no writer for standard input, or no reader for output.
bool peerGone(const pollfd &stream) { return (stream.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    std::signal(SIGHUP, SIG_IGN);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Ended by the route's end, or asked to end: told through a descriptor, never by a handler.
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGTERM);
    sigaddset(&watched, SIGINT);
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &watched, &previous);
    const int signals = ::signalfd(-1, &watched, SFD_CLOEXEC);
    if (signals < 0) {
        std::perror("signalfd");
        return 255;
    }

    const pid_t route = ::fork();
    if (route < 0) {
        std::perror("fork");
        return 255;
    }
    if (route == 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[1], std::strerror(errno));
        ::_exit(127);
    }

    for (;;) {
        // No events asked for the streams: only their hang-up or error is reported, and their
        // data stays for the route to read.
        pollfd watch[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {signals, POLLIN, 0}};
        if (::poll(watch, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (peerGone(watch[0]) || peerGone(watch[1]))
            break;
        if (!(watch[2].revents & POLLIN))
            continue;
        signalfd_siginfo signal{};
        if (::read(signals, &signal, sizeof signal) != sizeof signal || signal.ssi_signo != SIGCHLD)
            break;
        int status = 0;
        pid_t ended;
        while ((ended = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (ended == route) {
                endAll();
                return exitCodeOf(status);
            }
        }
    }
    endAll();
    return 255;
}

// vtreplay: feeds a file of terminal output to the engine and prints the resulting screen
// as text, one line per row with trailing blanks trimmed; with --history the scrollback
// comes first.
//
//   vtreplay --cols C --rows R [--scrollback N] [--history] FILE
#include "emulator/TerminalEmulator.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int usage(const char *message)
{
    if (message)
        std::cerr << "vtreplay: " << message << '\n';
    std::cerr << "usage: vtreplay --cols C --rows R [--scrollback N] [--history] FILE\n";
    return 2;
}

// The whole of `fd`: one read of the size the file has, then reads until the end for what a
// pipe or a growing file still holds. False with errno set when a read fails.
bool readAll(int fd, std::string &bytes)
{
    struct stat info {};
    const std::size_t expected = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? std::size_t(info.st_size) : 0;
    bytes.resize(std::max<std::size_t>(expected + 1, 1 << 16));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    bytes.resize(filled);
    return true;
}

bool parseNumber(const char *text, int &value)
{
    const char *end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, value);
    return error == std::errc() && last == end && value > 0;
}

}  // namespace

int main(int argc, char **argv)
{
    int columns = 0, rows = 0, scrollback = 10000;
    bool history = false;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto number = [&](int &target) {
            if (i + 1 >= argc || !parseNumber(argv[i + 1], target))
                return false;
            ++i;
            return true;
        };
        if (argument == "--cols") {
            if (!number(columns))
                return usage("--cols needs a positive number");
        } else if (argument == "--rows") {
            if (!number(rows))
                return usage("--rows needs a positive number");
        } else if (argument == "--scrollback") {
            if (!number(scrollback))
                return usage("--scrollback needs a positive number");
        } else if (argument == "--history") {
            history = true;
        } else if (argument == "--help" || argument == "-h") {
            return usage(nullptr);
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            return usage(("unknown option " + argument).c_str());
        } else if (path) {
            return usage("only one file can be replayed");
        } else {
            path = argv[i];
        }
    }
    if (columns == 0 || rows == 0 || !path)
        return usage("--cols, --rows and a file are required");

    std::string bytes;
    const bool standardInput = std::strcmp(path, "-") == 0;
    const int fd = standardInput ? STDIN_FILENO : ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !readAll(fd, bytes)) {
        std::cerr << "vtreplay: cannot read " << path << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    if (!standardInput)
        ::close(fd);

    terminal::TerminalEmulator emulator({columns, rows}, scrollback);
    emulator.feed(bytes);
    for (const std::string &line : emulator.screen().textRows(history))
        std::cout << line << '\n';
    return 0;
}

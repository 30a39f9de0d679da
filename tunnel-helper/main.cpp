#include "HelperArguments.h"
#include "TunnelHelper.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void writeError(const std::string &message)
{
    const std::string line = message + '\n';
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // A closed output must show up as a write error (and exit status 1), not kill the process.
    std::signal(SIGPIPE, SIG_IGN);

    HelperArguments arguments;
    std::string error;
    if (!HelperArguments::parse(std::vector<std::string>(argv + 1, argv + argc), std::getenv(HelperArguments::tokenVariable),
                                arguments, error)) {
        writeError(error);
        return 2;
    }
    // Never destroyed: after a decode error the channel tasks are not waited for, and the
    // process ends under them.
    auto *helper = new TunnelHelper(arguments, STDOUT_FILENO);
    error = helper->run(STDIN_FILENO);
    if (!error.empty())
        writeError(error);
    std::_Exit(error.empty() ? 0 : 1);
}

#pragma once

#include <string>
#include <vector>

// The helper's command line: target host, target port and session token, checked in that order.
// The token may come from the environment instead (the loader hands it over that way, so that
// it never shows in the process list); the command line then holds the host and the port.
struct HelperArguments {
    std::string host;   // trimmed of white space
    std::string port;   // plain decimal, 1 to 65535
    std::string token;  // 1 to 128 ASCII letters or digits

    // The environment variable that may hold the token.
    static constexpr const char *tokenVariable = "TIDEWELL_TUNNEL_TOKEN";

    // Checks the arguments (without the program name), with the token from `environmentToken`
    // (null when the variable is not set) when there are two. On failure returns false and
    // sets `error` to the message for standard error.
    static bool parse(const std::vector<std::string> &arguments, const char *environmentToken, HelperArguments &out,
                      std::string &error);
};
